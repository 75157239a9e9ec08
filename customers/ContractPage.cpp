/*
 * Builds the contracts page of the partner form and carries one contract at a time between its
 * database row and the controls. Selecting a contract in the tree loads its row into the controls
 * and records each tracked control's value as its original; edits are then judged against those
 * originals, and a save gathers the controls into one TContractSave for the partner store.
 * FContractChanged, FNewContract and FDiscountsChanged hold what is pending, while
 * FForm.FLoadingPage silences the change handlers during fills. The combos have to be filled
 * before a contract is loaded, since loading selects items by their stored values.
 */
#include "customers/ContractPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Constants.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLocale.h"
#include "core/ProgramLogs.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/Vocabulary.h"
#include "core/db/RowAccess.h"
#include "customers/ContractDiscounts.h"
#include "customers/ContractItems.h"
#include "customers/ContractMailboxes.h"
#include "customers/ContractNetwork.h"
#include "customers/FormWidgets.h"
#include "customers/PartnerRules.h"
#include "customers/PartnersForm.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/PartnerDataObject.h"
#include "data/billing/BillableLocations.h"
#include "data/clients/ClientData.h"
#include "data/clients/PartnerList.h"
#include "data/clients/PartnerStore.h"
#include "data/clients/ServicePackages.h"

namespace ledvik {

namespace {

using D = TControlDescriptor;
using customers::Changed;
using customers::Edit;
using customers::Named;
namespace cc = contract_col;

QCheckBox* Box(QWidget* parent, const char* name, const QString& text) {
  return Named(new QCheckBox(text, parent), name);
}

void Row(QGridLayout* grid, int row, QLabel* label, QWidget* control) {
  grid->addWidget(label, row, 0);
  grid->addWidget(control, row, 1);
}

// The date a date edit holds as "no date".
const QDate kNoDate(1899, 12, 30);

// Takes the first ten characters, so a date with a time behind it reads the same as a bare date.
// Empty or unreadable text, and years up to and including 1900, all give kNoDate: "2024-03-05
// 10:00:00" becomes 5 March 2024, "1900-01-01" becomes no date.
QDate DateOf(const QString& text) {
  const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
  return d.isValid() && d.year() > 1900 ? d : kNoDate;
}

}  // namespace

// Enters the control twice: in FContractControls, which the save walks to find invalid fields, and
// in the form's descriptors, which hold the originals and call ValidateContractControl. A control
// left out here is neither checked nor seen as changed. The label may be null, as it is for the
// checkboxes.
void TContractPage::TrackContract(QLabel* label, QWidget* control, int kind) {
  FContractControls.push_back(control);
  FForm.AddControlDescriptor(label, control, kind, [this](D* d) { return ValidateContractControl(d); },
                             [this, control](QObject*) {
                               // Loading sets the controls by code, which fires the same change
                               // signals as typing; without this test every load would mark the
                               // contract as changed.
                               if (FForm.FLoadingPage) return;
                               // The duration filters the packages, so the list is rebuilt before
                               // the change is reported and the states are refreshed. A package
                               // that doesn't fit the new duration is then already deselected.
                               if (control == cbCtrDuration) FillPackages();
                               ContractChanged();
                             });
}

// Creates the controls first, then registers them for tracking, then connects the signals. Several
// combos carry meaning in the order of their items, and the two data tabs in their position, so
// reordering either changes what is saved or shown.
TContractPage::TContractPage(TPartnersForm& form, TMySQLHandler& handler) : FForm(form), FHandler(handler) {
  setObjectName(QStringLiteral("tsLocations"));
  auto* layout = new QHBoxLayout(this);
  tvLocations = Named(new QTreeWidget(this), "tvLocations");
  tvLocations->setHeaderLabel(QStringLiteral("Szerződések"));
  tvLocations->setMaximumWidth(180);
  btnNewContract = Named(new QPushButton(QStringLiteral("Új szerződés"), this), "btnNewContract");
  btnNewContract->setMaximumWidth(180);
  auto* left = new QVBoxLayout;
  left->addWidget(tvLocations, 1);
  left->addWidget(btnNewContract);
  layout->addLayout(left);
  auto* right = new QVBoxLayout;
  layout->addLayout(right, 1);
  pNoContract = Named(new QLabel(QStringLiteral("NINCS SZERZŐDÉS KIVÁLASZTVA"), this), "pNoContract");
  pNoContract->setAlignment(Qt::AlignCenter);
  right->addWidget(pNoContract);
  pgCtr = Named(new QTabWidget(this), "pgCtr");
  right->addWidget(pgCtr, 1);

  // "Szerződés adatai": general and billing.
  auto* main = new QWidget;
  auto* mainLayout = new QVBoxLayout(main);
  auto* inner = new QTabWidget(main);
  mainLayout->addWidget(inner);
  auto* general = new QWidget;
  auto* g = new QGridLayout(general);
  const auto label = [](const QString& text, QWidget* parent) { return new QLabel(text, parent); };
  lCTRNR = label(QStringLiteral("Szerződés szám:"), general);
  edCTRNR = Edit(general, "edCTRNR", 32);
  lNick = label(QStringLiteral("Végpont elnevezése:"), general);
  edNick = Edit(general, "edNick", 60);
  lCtrAddress = label(QStringLiteral("Telepítés címe:"), general);
  edCtrAddress = Edit(general, "edCtrAddress", 60);
  lCtrDate = label(QStringLiteral("Szerződéskötés dátuma:"), general);
  dtpCtrDate = Named(new QDateEdit(general), "dtpCtrDate");
  dtpCtrDate->setMinimumDate(kNoDate);
  dtpCtrDate->setCalendarPopup(true);
  dtpCtrDate->setDisplayFormat(ShortDateForm());
  lCtrDuration = label(QStringLiteral("Szerződés érvényessége:"), general);
  cbCtrDuration = Named(new QComboBox(general), "cbCtrDuration");
  lCtrPackage = label(QStringLiteral("Előfizetett csomag:"), general);
  cbCtrPackage = Named(new QComboBox(general), "cbCtrPackage");
  lKoltsegViselo = label(QStringLiteral("Költségviselő:"), general);
  cbKoltsegViselo = Named(new QComboBox(general), "cbKoltsegViselo");
  lCtrComment = label(QStringLiteral("Megjegyzés:"), general);
  meCtrComment = Named(new QPlainTextEdit(general), "meCtrComment");
  meCtrComment->setMaximumHeight(70);
  chkCommentOnInvoice = Box(general, "chkCommentOnInvoice", QStringLiteral("Fenti megjegyzés feltüntetése a számlán"));
  int r = 0;
  // The first pair is spelled out so that the compiler can deduce the list's type; the other
  // braces follow it. The order here is the order of the grid's rows.
  for (auto [l, w] : {std::pair<QLabel*, QWidget*>{lCTRNR, edCTRNR}, {lNick, edNick}, {lCtrAddress, edCtrAddress},
                      {lCtrDate, dtpCtrDate}, {lCtrDuration, cbCtrDuration}, {lCtrPackage, cbCtrPackage},
                      {lKoltsegViselo, cbKoltsegViselo}, {lCtrComment, meCtrComment}})
    Row(g, r++, l, w);
  g->addWidget(chkCommentOnInvoice, r++, 1);
  inner->addTab(general, QStringLiteral("Általános"));

  auto* billing = new QWidget;
  auto* b = new QGridLayout(billing);
  chkBillingOmit = Box(billing, "chkBillingOmit", QStringLiteral("Szerződés figyelmen kívül hagyása"));
  chkPostINV = Box(billing, "chkPostINV", QStringLiteral("Számla előző hónapra készül"));
  chkEUPartner = Box(billing, "chkEUPartner", QStringLiteral("EU partner (0% ÁFA)"));
  chkHideLocationInfo =
      Box(billing, "chkHideLocationInfo", QStringLiteral("Felh. név, szerződés szám elrejtése a számlán"));
  lInvMode = label(QStringLiteral("Számla típus:"), billing);
  cbInvMode = Named(new QComboBox(billing), "cbInvMode");
  // The item's index is the stored invoice mode: 0, 1 or 2 goes to the save unchanged, and
  // validation and the e-invoice check test these indexes.
  cbInvMode->addItems({QStringLiteral("Normál számla"), QStringLiteral("Távszámla"), QStringLiteral("E-számla")});
  lPayModeLoc = label(QStringLiteral("Fizetési mód:"), billing);
  cbPayModeLoc = Named(new QComboBox(billing), "cbPayModeLoc");
  // The first item stands for the partner's own payment mode and is stored as -1, so a stored mode
  // is the index minus one: "Csekk" at index 2 is stored as 1.
  cbPayModeLoc->addItems({QStringLiteral("Partner fizetési módja"), QStringLiteral("Átutalás"), QStringLiteral("Csekk"),
                          QStringLiteral("Készpénz"), QStringLiteral("Csop. beszedés")});
  lCsopBeszKod = label(QStringLiteral("Csoportos besz. kód:"), billing);
  edCsopBeszKod = Edit(billing, "edCsopBeszKod", 24);
  lCsopBeszNev = label(QStringLiteral("Csoportos besz. név:"), billing);
  edCsopBeszNev = Edit(billing, "edCsopBeszNev", 24);
  lCsopBeszMegjegyzes = label(QStringLiteral("Csop. besz. megjegyzés:"), billing);
  edCsopBeszMegjegyzes = Edit(billing, "edCsopBeszMegjegyzes", 24);
  lInvComment = label(QStringLiteral("Számla megjegyzés:"), billing);
  meInvComment = Named(new QPlainTextEdit(billing), "meInvComment");
  meInvComment->setMaximumHeight(50);
  chkPayModeDisc = Box(billing, "chkPayModeDisc", QStringLiteral("Fizetési módra nem jár kedvezmény/díj"));
  chkInvModeDisc = Box(billing, "chkInvModeDisc", QStringLiteral("Számlázási módra nem jár kedvezmény/díj"));
  chkInvTermDisc = Box(billing, "chkInvTermDisc", QStringLiteral("Többhavi számlázásra nem jár kedvezmény/díj"));
  lFirstInv = label(QStringLiteral("Első számla ekkortól:"), billing);
  dtFirstInv = Named(new QDateEdit(billing), "dtFirstInv");
  dtFirstInv->setMinimumDate(kNoDate);
  // Qt shows this text when the date equals the minimum, which is kNoDate, so a contract without a
  // first invoice date shows a blank field instead of a day in 1899.
  dtFirstInv->setSpecialValueText(QStringLiteral(" "));
  dtFirstInv->setCalendarPopup(true);
  dtFirstInv->setDisplayFormat(ShortDateForm());
  r = 0;
  for (QCheckBox* box : {chkBillingOmit, chkPostINV, chkEUPartner, chkHideLocationInfo}) b->addWidget(box, r++, 0, 1, 2);
  for (auto [l, w] : {std::pair<QLabel*, QWidget*>{lInvMode, cbInvMode}, {lPayModeLoc, cbPayModeLoc},
                      {lCsopBeszKod, edCsopBeszKod}, {lCsopBeszNev, edCsopBeszNev},
                      {lCsopBeszMegjegyzes, edCsopBeszMegjegyzes}})
    Row(b, r++, l, w);
  auto* invoiceNote = new QVBoxLayout;
  invoiceNote->addWidget(lInvComment);
  invoiceNote->addWidget(new QLabel(QStringLiteral("(Megjelenik a számlán!)"), billing));
  // The label and its note share one cell beside the memo, so r moves on only after the memo is
  // placed.
  b->addLayout(invoiceNote, r, 0, Qt::AlignTop);
  b->addWidget(meInvComment, r++, 1, Qt::AlignTop);
  Row(b, r++, lFirstInv, dtFirstInv);
  for (QCheckBox* box : {chkPayModeDisc, chkInvModeDisc, chkInvTermDisc}) b->addWidget(box, r++, 0, 1, 2);
  inner->addTab(billing, QStringLiteral("Számlázás"));
  auto* mainButtons = new QHBoxLayout;
  btnPrintCtr = Named(new QPushButton(QStringLiteral("Nyomtat"), main), "btnPrintCtr");
  btnNext = Named(new QPushButton(QStringLiteral("Tovább >>"), main), "btnNext");
  btnSaveCtr1 = Named(new QPushButton(QStringLiteral("Rögzít"), main), "btnSaveCtr1");
  btnCancelCtr1 = Named(new QPushButton(QStringLiteral("Elvet"), main), "btnCancelCtr1");
  mainButtons->addWidget(btnPrintCtr);
  mainButtons->addStretch();
  for (QPushButton* button : {btnNext, btnSaveCtr1, btnCancelCtr1}) mainButtons->addWidget(button);
  mainLayout->addLayout(mainButtons);
  pgCtr->addTab(main, QStringLiteral("Szerződés adatai"));

  // "Műszaki adatok": Nodrel's network data, read-only but for state and password.
  auto* tech = new QWidget;
  auto* t = new QGridLayout(tech);
  lCtrState = label(QStringLiteral("Státusz:"), tech);
  cbCtrState = Named(new QComboBox(tech), "cbCtrState");
  // The order of ContractStateItems has to match LocationStatusCode and ContractStateWord, as the
  // load turns the status into an index and the save turns the index back into a word.
  cbCtrState->addItems(ContractStateItems());
  lCtrPPPUser = label(QStringLiteral("Felhasználó név (PPPOE, PPTP):"), tech);
  edCtrPPPUser = Edit(tech, "edCtrPPPUser", 64);
  lCtrPPPPass = label(QStringLiteral("Jelszó (PPPOE, PPTP):"), tech);
  edCtrPPPPass = Edit(tech, "edCtrPPPPass", 50);
  btnGeneratePassword = Named(new QPushButton(QStringLiteral("Jelszó generálása"), tech), "btnGeneratePassword");
  Row(t, 0, lCtrState, cbCtrState);
  Row(t, 1, lCtrPPPUser, edCtrPPPUser);
  Row(t, 2, lCtrPPPPass, edCtrPPPPass);
  t->addWidget(btnGeneratePassword, 3, 1);
  // Rows 0 to 3 are taken by the controls above, so the network rows begin at 4.
  Network = new TContractNetwork(FHandler, t, 4);
  // Read after the network controls are in, so the stretch row and the buttons below it land under
  // them however many rows they took. A fixed number would overlap once a network row is added.
  const int techRows = t->rowCount();
  t->setRowStretch(techRows, 1);
  auto* techButtons = new QHBoxLayout;
  btnBack = Named(new QPushButton(QStringLiteral("<< Vissza"), tech), "btnBack");
  btnSaveCtr2 = Named(new QPushButton(QStringLiteral("Rögzít"), tech), "btnSaveCtr2");
  btnCancelCtr2 = Named(new QPushButton(QStringLiteral("Elvet"), tech), "btnCancelCtr2");
  techButtons->addWidget(btnBack);
  techButtons->addStretch();
  techButtons->addWidget(btnSaveCtr2);
  techButtons->addWidget(btnCancelCtr2);
  t->addLayout(techButtons, techRows + 1, 0, 1, 2);
  // The user name can't be edited here and isn't tracked, but its text still travels with the save
  // as userEditText.
  edCtrPPPUser->setEnabled(false);
  pgCtr->addTab(tech, QStringLiteral("Műszaki adatok"));
  // These three receive this page while its constructor is still running, so they can rely on
  // pgCtr and the controls created above, but not on the tracking and connections made below.
  TabSheet1 = new TContractDiscounts(FForm, *this, FHandler);
  Items = std::make_unique<TContractItems>(FForm, *this, FHandler, pgCtr);
  TabSheet3 = new TContractMailboxes(FForm, *this, FHandler);

  using K = D::Kind;
  TrackContract(lCTRNR, edCTRNR, K::ckEdit);
  TrackContract(lNick, edNick, K::ckEdit);
  TrackContract(lCtrAddress, edCtrAddress, K::ckEdit);
  TrackContract(lCtrDate, dtpCtrDate, K::ckDateTime);
  TrackContract(lCtrDuration, cbCtrDuration, K::ckCombo);
  TrackContract(lCtrPackage, cbCtrPackage, K::ckCombo);
  TrackContract(lKoltsegViselo, cbKoltsegViselo, K::ckCombo);
  TrackContract(lCtrComment, meCtrComment, K::ckMemo);
  TrackContract(lInvMode, cbInvMode, K::ckCombo);
  TrackContract(lPayModeLoc, cbPayModeLoc, K::ckCombo);
  TrackContract(lCsopBeszKod, edCsopBeszKod, K::ckEdit);
  TrackContract(lCsopBeszNev, edCsopBeszNev, K::ckEdit);
  TrackContract(lCsopBeszMegjegyzes, edCsopBeszMegjegyzes, K::ckEdit);
  TrackContract(lInvComment, meInvComment, K::ckMemo);
  TrackContract(lFirstInv, dtFirstInv, K::ckDateTime);
  TrackContract(lCtrState, cbCtrState, K::ckCombo);
  TrackContract(lCtrPPPPass, edCtrPPPPass, K::ckEdit);
  // Checkboxes have no separate label, so the save names a faulty one by the box's own text.
  for (QCheckBox* box : {chkCommentOnInvoice, chkBillingOmit, chkPostINV, chkEUPartner, chkHideLocationInfo,
                         chkPayModeDisc, chkInvModeDisc, chkInvTermDisc})
    TrackContract(nullptr, box, K::ckCheckBox);

  // The item's position in the tree serves as the contract's index in the partner's locations,
  // which holds because ListContracts adds them in that order. The bounds are tested as the tree
  // and the partner may not match at the moment of the signal; then the page is cleared.
  connect(tvLocations, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    TPartnerDataObject* partner = FForm.PartnerOf(FForm.FocusedRow());
    const int index = item ? tvLocations->indexOfTopLevelItem(item) : -1;
    if (partner && index >= 0 && index < partner->LocationCount())
      LoadContractPage(partner->GetLocation(index));
    else
      ClearContractPage();
    // The right is one letter, Q, in the user's rights, found in either case. It opens the
    // contract's date and number, and is part of what opens the package and duration.
    // UpdateContractState leaves these four controls alone, so their state is set here, after the
    // load.
    const bool dateWritable = UserRights().toUpper().contains(u'Q');
    dtpCtrDate->setEnabled(dateWritable);
    edCTRNR->setEnabled(dateWritable);
    // Package and duration open for a user with the date right when isp_name_id is 0, or for
    // anyone in new supplier mode.
    const bool choose = (dateWritable && FHandler.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() == 0) ||
                        FForm.NewSupplierMode;
    cbCtrPackage->setEnabled(choose);
    cbCtrDuration->setEnabled(choose);
  });
  connect(edCtrPPPPass, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QString clean = CleanIdentifier(text);
    // setText fires textChanged again and this handler runs a second time; it stops there because
    // the cleaned text no longer differs. CleanIdentifier therefore has to leave its own result
    // unchanged, or this would recurse without end.
    if (clean != text) edCtrPPPPass->setText(clean);
  });
  // Setting the text goes through the same signals as typing, so a generated password is cleaned
  // and counted as a change too.
  connect(btnGeneratePassword, &QPushButton::clicked, this, [this] { edCtrPPPPass->setText(RandomPassword(8)); });
  // Index 1 is the technical tab and 0 the contract data tab, by the order of the addTab calls
  // above.
  connect(btnNext, &QPushButton::clicked, this, [this] { pgCtr->setCurrentIndex(1); });
  connect(btnBack, &QPushButton::clicked, this, [this] { pgCtr->setCurrentIndex(0); });
  for (QPushButton* save : {btnSaveCtr1, btnSaveCtr2})
    connect(save, &QPushButton::clicked, this, &TContractPage::btnSaveCtr1Click);
  for (QPushButton* cancel : {btnCancelCtr1, btnCancelCtr2})
    connect(cancel, &QPushButton::clicked, this, &TContractPage::btnCancelCtr1Click);
  connect(btnNewContract, &QPushButton::clicked, this,
          [this] { FForm.NewContract(FForm.PartnerOf(FForm.FocusedRow())); });
  connect(btnPrintCtr, &QPushButton::clicked, this, [this] {
    // A contract that isn't stored yet has no id above 0, so there is nothing to print.
    if (FCurrentLocationId > 0) FetchContractPdf(FCurrentLocationId);
  });
}

// Defined here, where TContractItems is a complete type, so that the pointer in Items can delete
// it.
TContractPage::~TContractPage() = default;

// Refills the lists and leaves the duration and package without their former selection, so a load
// has to follow to select the contract's values and take new originals. FLoadingPage is set to
// false at the end whatever it was before, so this must not be called from inside another load.
void TContractPage::FillContractCombos() {
  FForm.FLoadingPage = true;
  {
    const QSignalBlocker block(cbCtrDuration);
    cbCtrDuration->clear();
    QStringList values;
    // Each item carries the months as its data; FillPackages filters by that number and the save
    // stores it, while the text is for display. If the query fails, the list stays empty.
    if (FHandler.BillableLocations().LoadContractDurations(values))
      for (int months : ContractDurations(values)) cbCtrDuration->addItem(ContractDurationText(months), months);
  }
  {
    const QSignalBlocker block(cbKoltsegViselo);
    cbKoltsegViselo->clear();
    // Id 0 means the contract's own partner pays. It is the first item so that index 0 is a valid
    // choice even when the client names can't be loaded.
    cbKoltsegViselo->addItem(QStringLiteral("Számla tulajdonos"), 0);
    FPayerRows.clear();
    if (FHandler.ClientData().LoadActiveClientNames(&FPayerRows))
      for (const auto& row : FPayerRows)
        cbKoltsegViselo->addItem(TextAt(row.get(), client_name_col::kName), IntAt(row.get(), client_name_col::kId));
    cbKoltsegViselo->setCurrentIndex(0);
  }
  Network->FillNetworkCombos();
  // Comes after the durations, because it reads the selected one.
  FillPackages();
  FForm.FLoadingPage = false;
}

// Lists the packages of the selected duration, plus those belonging to the current contract, and
// keeps the earlier choice if it is still listed. It depends on FCurrentLocationId and
// cbCtrDuration being set first, so callers that change either one have to call it again.
void TContractPage::FillPackages() {
  const QVariant chosen = cbCtrPackage->currentData();
  // Clearing and refilling moves the current index; blocked signals keep that from counting as an
  // edit by the user.
  const QSignalBlocker block(cbCtrPackage);
  cbCtrPackage->clear();
  FPackagePrices.clear();
  // With no duration selected, -1 turns the filter off and all packages are listed. A duration of
  // 0 is a value like the others and filters to packages with duration 0.
  const int months = cbCtrDuration->currentIndex() >= 0 ? cbCtrDuration->currentData().toInt() : -1;
  const auto set = FHandler.ServicePackages().Query(false, false, FCurrentLocationId);
  if (set)
    for (const auto& row : set->Rows()) {
      const TMySQLRow* p = row.get();
      // A package tied to this contract stays in the list whatever its duration. With 12 months
      // selected, a 24-month package is dropped, but not if its location id is the current
      // contract's.
      const bool own = FCurrentLocationId > 0 && IntAt(p, pkg_col::kPLocationId) == FCurrentLocationId;
      if (months >= 0 && IntAt(p, pkg_col::kDuration) != months && !own) continue;
      cbCtrPackage->addItem(TextAt(p, pkg_col::kName) + QStringLiteral(" [") + TextAt(p, pkg_col::kTxLimit) +
                                QStringLiteral(" / ") + TextAt(p, pkg_col::kRxLimit) + QStringLiteral("] - ") +
                                FormatMoney(FloatAt(p, pkg_col::kPrice)) + QStringLiteral(" Ft/hó (nettó)"),
                            IntAt(p, pkg_col::kId));
      // Prices are kept by package id as the list is built, so PackageMonthlyFee needs no query. A
      // package that was filtered out has no price here.
      FPackagePrices[IntAt(p, pkg_col::kId)] = FloatAt(p, pkg_col::kPrice);
    }
  // findData gives -1 if the earlier package was filtered out, which leaves nothing selected;
  // validation then reports the package as invalid until one is chosen.
  cbCtrPackage->setCurrentIndex(cbCtrPackage->findData(chosen));
}

// Prepares the page each time it is opened: fills the combos, blanks the controls, then loads the
// contract selected in the tree. Without a selection, or with a new contract under way, it hides
// the tabs and shows the notice instead.
void TContractPage::ShowContractsPage() {
  FForm.Panel1->hide();
  FillContractCombos();
  QTreeWidgetItem* selected = tvLocations->currentItem();
  // Blanking the controls doesn't touch the tree, so the item noted above still stands and decides
  // what is loaded next.
  ClearContractPage();
  if (selected && !FNewContract) {
    TPartnerDataObject* partner = FForm.PartnerOf(FForm.FocusedRow());
    const int index = tvLocations->indexOfTopLevelItem(selected);
    if (partner && index >= 0 && index < partner->LocationCount()) LoadContractPage(partner->GetLocation(index));
  } else {
    pgCtr->hide();
    pNoContract->show();
  }
  pgCtr->setCurrentIndex(0);
}

// Finds the row behind the tree's current item by its position among the partner's locations.
// Gives null without a focused partner or a selected item; callers have to test for it. The row
// belongs to the partner, so it must not be freed or kept across a reload of the list.
TMySQLRow* TContractPage::SelectedContract() const {
  TPartnerDataObject* partner = FForm.PartnerOf(FForm.FocusedRow());
  QTreeWidgetItem* item = tvLocations->currentItem();
  if (!partner || !item) return nullptr;
  return partner->GetLocation(tvLocations->indexOfTopLevelItem(item));
}

namespace {

// A contract's values in the form the controls take them, with combo indexes already worked out
// where the list is fixed. The defaults are those of an empty page.
struct TContractView {
  QString ctrNr, nick, address, comment, csopKod, csopNev, csopComment, invComment, password, user;
  QDate date, firstInv;
  int duration = 0, package = 0, payer = 0, invMode = 0, payMode = 0, state = 0;
  bool commentOnInvoice = false, omit = false, postInv = false, eu = false, hide = false, noPay = false,
       noMode = false, noTerm = false;
};

// Turns a row into control values. A null row gives an empty page with today as the contract date
// and no first invoice date.
TContractView ViewOf(const TMySQLRow* c) {
  TContractView v;
  if (!c) {
    v.date = QDate::currentDate();
    v.firstInv = kNoDate;
    return v;
  }
  v.ctrNr = TextAt(c, cc::kCtrNr);
  v.nick = TextAt(c, cc::kNick);
  v.address = TextAt(c, cc::kAddress);
  v.comment = TextAt(c, cc::kComment);
  v.csopKod = TextAt(c, cc::kCsopBeszKod);
  v.csopNev = TextAt(c, cc::kCsopBeszNev);
  v.csopComment = TextAt(c, cc::kCsopBeszComment);
  v.invComment = TextAt(c, cc::kExtraComment);
  v.password = TextAt(c, cc::kPassword);
  v.user = TextAt(c, cc::kUserName);
  v.date = DateOf(TextAt(c, cc::kLocationDate));
  v.firstInv = DateOf(TextAt(c, cc::kFirstInv));
  v.duration = IntAt(c, cc::kDuration);
  v.package = IntAt(c, cc::kPackageId);
  v.payer = IntAt(c, cc::kDefrayerId);
  // Kept within the combo's three items, so a stored value outside 0 to 2 selects the nearest one
  // instead of leaving the combo empty.
  v.invMode = qBound(0, IntAt(c, cc::kEInvoice), 2);
  // Stored modes run from -1 to 3 and the combo from 0 to 4. A stored 2 selects index 3,
  // "Készpénz", and the save takes one off again to store 2; a stored -1 selects the partner's own
  // mode.
  v.payMode = qBound(0, IntAt(c, cc::kPayMode) + 1, 4);
  v.state = LocationStatusCode(TextAt(c, cc::kStatus));
  v.commentOnInvoice = IntAt(c, cc::kCommentOnInvoice) != 0;
  v.omit = IntAt(c, cc::kBillingOmit) != 0;
  v.postInv = IntAt(c, cc::kPostInv) != 0;
  v.eu = IntAt(c, cc::kEuPartner) != 0;
  v.hide = IntAt(c, cc::kHideLocationInfo) != 0;
  v.noPay = IntAt(c, cc::kNoPaymodeDisc) != 0;
  v.noMode = IntAt(c, cc::kNoInvmodeDisc) != 0;
  v.noTerm = IntAt(c, cc::kNoInvtermDisc) != 0;
  return v;
}

}  // namespace

// Shows the given contract, or an empty page for null. The order matters: change handling is
// stopped, the controls are filled, the originals are read back from them, and only then is
// handling started again and the flags cleared. Taking the originals earlier would compare the new
// contract with the one before it.
void TContractPage::LoadContractPage(TMySQLRow* contract) {
  FForm.FLoadingPage = true;
  // The timer and the descriptors rest while the page is half filled, so no control is judged
  // against the previous contract's originals.
  FForm.ControlHandlerTimer->stop();
  FForm.EnableDescriptors(false);
  // Set before the lists are filled, since FillPackages uses it to ask for the contract's own
  // packages and to keep them in the list.
  FCurrentLocationId = contract ? IntAt(contract, cc::kLocationId) : -1;
  if (contract) {
    pgCtr->show();
    pNoContract->hide();
  }
  FillPackages();
  const TContractView v = ViewOf(contract);
  edCTRNR->setText(v.ctrNr);
  edNick->setText(v.nick);
  edCtrAddress->setText(v.address);
  dtpCtrDate->setDate(v.date);
  // A stored duration that isn't in the list leaves the combo without a selection, which
  // validation treats as invalid. An empty page starts with the first duration, if there is one.
  cbCtrDuration->setCurrentIndex(contract ? cbCtrDuration->findData(v.duration) : (cbCtrDuration->count() ? 0 : -1));
  // The duration was set under FLoadingPage, so its handler returned without refilling the
  // packages. They are filled here for the new duration, before the contract's package is looked
  // up among them.
  FillPackages();
  cbCtrPackage->setCurrentIndex(contract ? cbCtrPackage->findData(v.package) : -1);
  // A payer who isn't among the active clients is not found; -1 is raised to 0, so the first item
  // is shown rather than none.
  cbKoltsegViselo->setCurrentIndex(qMax(0, cbKoltsegViselo->findData(v.payer)));
  meCtrComment->setPlainText(v.comment);
  chkCommentOnInvoice->setChecked(v.commentOnInvoice);
  chkBillingOmit->setChecked(v.omit);
  chkPostINV->setChecked(v.postInv);
  chkEUPartner->setChecked(v.eu);
  chkHideLocationInfo->setChecked(v.hide);
  cbInvMode->setCurrentIndex(v.invMode);
  cbPayModeLoc->setCurrentIndex(v.payMode);
  edCsopBeszKod->setText(v.csopKod);
  edCsopBeszNev->setText(v.csopNev);
  edCsopBeszMegjegyzes->setText(v.csopComment);
  meInvComment->setPlainText(v.invComment);
  chkPayModeDisc->setChecked(v.noPay);
  chkInvModeDisc->setChecked(v.noMode);
  chkInvTermDisc->setChecked(v.noTerm);
  dtFirstInv->setDate(v.firstInv);
  cbCtrState->setCurrentIndex(v.state);
  edCtrPPPUser->setText(v.user);
  edCtrPPPPass->setText(v.password);
  // The session value may be missing, hence the null test. Unless it is there and equals 1, the
  // password is shown masked.
  const bool showPassword = [&] {
    const TSettingElement* shown = FHandler.Settings().GetSessionValue(QStringLiteral("vpass"));
    return shown && shown->AsInteger() == 1;
  }();
  edCtrPPPPass->setEchoMode(showPassword ? QLineEdit::Normal : QLineEdit::Password);
  // An access type other than exactly "pppoe" counts as DHCP, where the user name and password are
  // labelled as those of the customer portal. With no contract the PPPoE labels are used.
  const bool dhcp = contract && TextAt(contract, cc::kAccessType) != u"pppoe";
  lCtrPPPUser->setText(dhcp ? QStringLiteral("Felhasználó név (Ügyfélkapu):")
                            : QStringLiteral("Felhasználó név (PPPOE, PPTP):"));
  lCtrPPPPass->setText(dhcp ? QStringLiteral("Jelszó (Ügyfélkapu):") : QStringLiteral("Jelszó (PPPOE, PPTP):"));
  Network->LoadNetworkControls(contract);
  TabSheet1->LoadDiscounts(contract ? FCurrentLocationId : -1);
  if (contract) Items->LoadExtraItemCatalogue();
  Items->LoadContractExtraServices();
  Items->LoadPendingOneOffItems();
  TabSheet3->LoadMailboxList();
  FForm.EnableDescriptors(true);
  // The originals come from the controls and not from the row, so whatever a control does to a
  // value, such as cutting it to its maximum length, doesn't show up as an edit.
  for (QLineEdit* e : {edCTRNR, edNick, edCtrAddress, edCsopBeszKod, edCsopBeszNev, edCsopBeszMegjegyzes, edCtrPPPPass})
    FForm.SetOriginalText(e, e->text());
  FForm.SetOriginalText(meCtrComment, meCtrComment->toPlainText());
  FForm.SetOriginalText(meInvComment, meInvComment->toPlainText());
  // Dates are kept as Julian day numbers, whole numbers that a floating-point value holds exactly;
  // validation casts them back before comparing.
  FForm.SetOriginalFloat(dtpCtrDate, dtpCtrDate->date().toJulianDay());
  FForm.SetOriginalFloat(dtFirstInv, dtFirstInv->date().toJulianDay());
  // These combos are compared by index, so their originals hold only until the list is refilled in
  // another order or number.
  for (QComboBox* c : {cbCtrDuration, cbCtrPackage, cbInvMode, cbPayModeLoc, cbCtrState})
    FForm.SetOriginalInteger(c, c->currentIndex());
  // The payer is compared by client id instead of index, and ValidateContractControl has to read
  // it the same way.
  FForm.SetOriginalInteger(cbKoltsegViselo, cbKoltsegViselo->currentData().toInt());
  for (QCheckBox* b : {chkCommentOnInvoice, chkBillingOmit, chkPostINV, chkEUPartner, chkHideLocationInfo,
                       chkPayModeDisc, chkInvModeDisc, chkInvTermDisc})
    FForm.SetOriginalChecked(b, b->isChecked());
  FForm.ControlHandlerTimer->start();
  FForm.FLoadingPage = false;
  FForm.RefreshControlStates();
  FContractChanged = false;
  FDiscountsChanged = false;
  if (contract) SetContractPageMode(2);
}

// Leaves the visibility of the tabs and the notice as it is; ShowContractsPage hides the tabs when
// nothing is selected.
void TContractPage::ClearContractPage() {
  LoadContractPage(nullptr);
  FCurrentLocationId = -1;
}

// Mode 2 shows the save and cancel buttons of the first tab. Mode 1 hides them and opens the
// contract's date and number, and other values just hide them. The second tab's buttons aren't
// affected.
void TContractPage::SetContractPageMode(int mode) {
  btnSaveCtr1->hide();
  btnCancelCtr1->hide();
  if (mode == 1) {
    dtpCtrDate->setEnabled(true);
    edCTRNR->setEnabled(true);
  } else if (mode == 2) {
    btnSaveCtr1->show();
    btnCancelCtr1->show();
  }
}

void TContractPage::ContractChanged() {
  // A change on a page that can't be edited isn't recorded, but the states are refreshed all the
  // same.
  if (FForm.FieldsEditable()) FContractChanged = true;
  FForm.RefreshControlStates();
}

// Derives what is enabled from the selection, the settings and the pending flags, so it can be
// called again at any time with the same result. Each widget is compared first and touched only if
// its state differs.
void TContractPage::UpdateContractState() {
  // The fields open for a selected or new contract when isp_name_id is 0; new supplier mode opens
  // them on its own, even with nothing selected.
  const bool on = ((tvLocations->currentItem() || FNewContract) &&
                   FHandler.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() == 0) ||
                  FForm.NewSupplierMode;
  for (QWidget* w : std::initializer_list<QWidget*>{
           edNick, edCtrAddress, edCsopBeszKod, edCsopBeszNev, edCsopBeszMegjegyzes, cbKoltsegViselo, meCtrComment,
           chkHideLocationInfo, meInvComment, chkCommentOnInvoice, chkBillingOmit, chkPayModeDisc, chkInvModeDisc,
           chkInvTermDisc, chkPostINV, chkEUPartner, cbInvMode, dtFirstInv, cbPayModeLoc, cbCtrState, edCtrPPPPass,
           btnGeneratePassword})
    if (w->isEnabled() != on) w->setEnabled(on);
  for (QPushButton* b : {btnSaveCtr1, btnCancelCtr1, btnSaveCtr2, btnCancelCtr2})
    if (b->isEnabled() != FContractChanged) b->setEnabled(FContractChanged);
  // The tree is locked while a contract is new or changed, since picking another one would load
  // over the unsaved edits.
  const bool tree = !FContractChanged && !FNewContract;
  if (tvLocations->isEnabled() != tree) tvLocations->setEnabled(tree);
  // A new contract can be started with nothing pending, outside the supplier list, with invoicing
  // right level 2, isp_name_id 0 and a focused partner.
  const bool add = tree && !FForm.SupplierListMode && InvoicingRightLevel() == 2 &&
                   FHandler.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() == 0 &&
                   FForm.PartnerOf(FForm.FocusedRow());
  if (btnNewContract->isEnabled() != add) btnNewContract->setEnabled(add);
}

// Judges one control as unchanged, changed, invalid or not applicable. The early returns come
// first, so a disabled control or an untouched contract is never reported as invalid and can't
// hold up a save.
int TContractPage::ValidateContractControl(TControlDescriptor* d) {
  if (!FContractChanged && !FNewContract) return D::dsUnchanged;
  QWidget* c = d->FControl;
  if (!c->isEnabled()) return D::dsUnchanged;
  TSystemSettings& s = FHandler.Settings();
  // With a supplier set but no clients table for it, the contract fields don't apply, except in
  // new supplier mode.
  if (!FForm.NewSupplierMode && s.GetSetting(QStringLiteral("isp_name_id")).AsInteger() > 0 &&
      s.GetSetting(QStringLiteral("clients_table")).AsString().isEmpty())
    return D::dsNotApplicable;
  if (auto* e = qobject_cast<QLineEdit*>(c)) {
    const QString t = e->text();
    const int changed = Changed(t != d->FOriginalText);
    // The contract number is required even if it was empty when loaded.
    if (e == edCTRNR) return t.isEmpty() ? D::dsInvalid : changed;
    // An address can't be erased, but one that was already empty may stay so; older contracts
    // without an address can then still be saved.
    if (e == edCtrAddress) return t.isEmpty() && !d->FOriginalText.isEmpty() ? D::dsInvalid : changed;
    if (e == edCtrPPPPass)
      return !d->FOriginalText.isEmpty() && !IsValidContractPassword(t) ? D::dsInvalid : changed;
    return changed;
  }
  if (auto* m = qobject_cast<QPlainTextEdit*>(c)) return Changed(m->toPlainText() != d->FOriginalText);
  if (auto* b = qobject_cast<QCheckBox*>(c)) return Changed(b->isChecked() != d->FOriginalChecked);
  if (auto* dt = qobject_cast<QDateEdit*>(c)) {
    // Refuses everything up to 31 December 1899, which includes kNoDate, so the contract date
    // can't be left at "no date". The first invoice date may be.
    if (dt == dtpCtrDate && dt->date() <= QDate(1899, 12, 31)) return D::dsInvalid;
    return Changed(dt->date().toJulianDay() != qint64(d->FOriginalFloat));
  }
  if (auto* cb = qobject_cast<QComboBox*>(c)) {
    if (cb == cbKoltsegViselo)
      return cb->currentIndex() < 0 ? D::dsInvalid : Changed(cb->currentData().toInt() != d->FOriginalInteger);
    const int changed = Changed(cb->currentIndex() != d->FOriginalInteger);
    // No selection is invalid here. Changing the duration from 12 to 24 months can drop the chosen
    // 12-month package from the list, and the save is then refused until another is picked.
    if (cb == cbCtrDuration || cb == cbCtrPackage || cb == cbCtrState)
      return cb->currentIndex() < 0 ? D::dsInvalid : changed;
    if (cb == cbPayModeLoc) {
      const int mode = cb->currentIndex() - 1;
      // Invoice mode 1, "Távszámla", can't be combined with payment by cheque or cash. "Csekk" is
      // index 2, so mode is 1 and the result invalid; "Átutalás" gives 0 and passes, as does the
      // partner's own mode with -1.
      return cbInvMode->currentIndex() == 1 && (mode == 1 || mode == 2) ? D::dsInvalid : changed;
    }
    return changed;
  }
  return D::dsUnchanged;
}

// Checks first and writes after: fields, e-invoice permission and discount lines all have to pass
// before the contract is stored. The contract is saved before its discounts because a new one gets
// its id from that save.
void TContractPage::btnSaveCtr1Click() {
  if (!FContractChanged && !FNewContract) {
    // When the discounts are the one thing changed, they are saved alone and the contract's row
    // stays untouched.
    if (FDiscountsChanged) TabSheet1->SaveDiscountsOnly();
    return;
  }
  // Only the contract's own fields decide: the partner page is saved apart.
  QStringList invalid;
  for (QWidget* control : FContractControls) {
    TControlDescriptor* d = FForm.FindDescriptorForControl(control);
    // The label's colour is updated along with the check, so the loop goes through all controls
    // and marks each faulty one instead of stopping at the first.
    if (d->UpdateLabelColor() != D::dsInvalid) continue;
    // Drops the colon at the end of the label: "Szerződés szám:" is listed as "Szerződés szám".
    // Labels of tracked controls therefore have to end in one character that can be cut.
    if (d->FLabel) invalid << d->FLabel->text().chopped(1);
    else if (auto* box = qobject_cast<QCheckBox*>(control)) invalid << box->text();
  }
  if (!invalid.isEmpty()) {
    ShowWarningMessage(QStringLiteral("A következő mező(k) tartalma nem megfelelő: ") + invalid.join(QStringLiteral(", ")));
    return;
  }
  // Index 2 is the e-invoice, which the eszamla setting has to allow. This is tested at the save,
  // so the item can be picked before it is refused.
  if (cbInvMode->currentIndex() >= 2 && !FHandler.Settings().GetSetting(QStringLiteral("eszamla")).AsBoolean()) {
    ShowErrorMessage(QStringLiteral("Nincs engedélyezve az E-számla számlázási mód! Kérem, válasszon másikat!"));
    return;
  }
  // Tested before anything is written, as a fault found later would leave the contract saved
  // without its discounts.
  if (!TabSheet1->CheckDiscountLines()) return;
  TContractSave s;
  // A new contract has no row yet, though the tree may still have a current item, so the selection
  // is not consulted. For an existing one a missing row ends the save without a message.
  TMySQLRow* contract = FNewContract ? nullptr : SelectedContract();
  if (!FNewContract && !contract) return;
  s.locationId = contract ? IntAt(contract, cc::kLocationId) : 0;
  // The partner's id comes from this field and not from the focused row, so it has to be set
  // before a save, for new contracts as well.
  s.clientId = FContractClientId;
  s.ctrNr = edCTRNR->text();
  // The row's last date as it was loaded goes along with the save, which can answer
  // ChangedMeanwhile; a new contract has none and sends an empty text.
  s.lastDate = contract ? TextAt(contract, cc::kLastDate) : QString();
  s.fields.address = edCtrAddress->text();
  s.fields.ctrDuration = cbCtrDuration->currentData().toInt();
  s.fields.status = ContractStateWord(cbCtrState->currentIndex());
  s.fields.locationDate = dtpCtrDate->date();
  s.fields.packageId = cbCtrPackage->currentData().toInt();
  s.fields.password = edCtrPPPPass->text();
  s.fields.comment = meCtrComment->toPlainText();
  s.fields.locationNick = edNick->text();
  s.fields.commentOnInvoice = chkCommentOnInvoice->isChecked() ? 1 : 0;
  s.fields.billingOmit = chkBillingOmit->isChecked() ? 1 : 0;
  s.billing.defrayerId = cbKoltsegViselo->currentData().toInt();
  s.billing.postInv = chkPostINV->isChecked() ? 1 : 0;
  // Undoes the shift made in ViewOf: index 0 is stored as -1, the partner's own mode.
  s.billing.paymode = cbPayModeLoc->currentIndex() - 1;
  s.billing.euPartner = chkEUPartner->isChecked() ? 1 : 0;
  s.billing.extraComment = meInvComment->toPlainText();
  s.billing.hideLocationInfo = chkHideLocationInfo->isChecked() ? 1 : 0;
  s.einvoice = cbInvMode->currentIndex();
  s.userEditText = edCtrPPPUser->text();
  s.csopBeszKod = edCsopBeszKod->text();
  s.csopBeszNev = edCsopBeszNev->text();
  s.csopBeszComment = edCsopBeszMegjegyzes->text();
  s.noPaymodeDisc = chkPayModeDisc->isChecked();
  s.noInvmodeDisc = chkInvModeDisc->isChecked();
  s.noInvtermDisc = chkInvTermDisc->isChecked();
  // kNoDate serves the control alone; the store gets a null date when no first invoice date is
  // set.
  s.firstInv = dtFirstInv->date() > kNoDate ? dtFirstInv->date() : QDate();

  TPartnerStore& store = FHandler.PartnerStore();
  int id = 0;
  const TContractSaveResult result = store.SaveContract(s, id);
  AddAppLog(QStringLiteral("location saved"), 2);
  // On this result and on a failure the method returns with the flags still up, so the page keeps
  // the edits and they can be saved again or dropped.
  if (result == TContractSaveResult::ChangedMeanwhile) {
    ShowErrorMessage(QStringLiteral("A szerződést időközben módosították! A mentés nem lehetséges!"));
    return;
  }
  if (result == TContractSaveResult::Failed) {
    ShowErrorMessage(QStringLiteral("Sikertelen volt a mentés!"));
    return;
  }
  // The contract stands; its discounts follow in a unit of their own.
  const bool discounts = TabSheet1->SaveDiscounts(id);
  AddAppLog(QStringLiteral("location and discounts saved"), 2);
  // Noted before the flag is cleared, as the printing at the end depends on it.
  const bool wasNew = FNewContract;
  // The contract counts as saved even if its discounts failed; their flag then stays up by itself,
  // which is the case the first test of this method handles.
  FDiscountsChanged = !discounts;
  FContractChanged = false;
  FNewContract = false;
  SetContractPageMode(2);
  // Set before LoadList, so the saved contract's partner is known as the selected one while the
  // list is rebuilt. The contract pointer from before isn't used past this point.
  FForm.FSelectedId = FContractClientId;
  FForm.LoadList();
  FForm.btnCancelClick();
  // Nodrel's contract page is on the server; in local mode there is none to
  // ask, and its refusal would read as a failed save.
  if (wasNew && !FHandler.DataContext().Program().localMode) FetchContractPdf(id);
}

// Drops the pending edits by clearing the flags and loading the row again. A new contract is
// abandoned, and the page returns to the contract selected in the tree, or to an empty one.
void TContractPage::btnCancelCtr1Click() {
  FForm.FDataChanged = false;
  FContractChanged = false;
  FNewContract = false;
  FDiscountsChanged = false;
  SetContractPageMode(2);
  if (TMySQLRow* contract = SelectedContract())
    LoadContractPage(contract);
  else
    ClearContractPage();
}

void TContractPage::FetchContractPdf(int locationId) {
  const QString fileName = QDir(DocumentsFolder(QDir::currentPath()))
                               .filePath(QStringLiteral("ledvik_szerzodes_") + QString::number(locationId) +
                                         QStringLiteral(".pdf"));
  // A file left from an earlier print would satisfy the existence test below and be opened as if
  // it were new, so it is removed before the download.
  QFile::remove(fileName);
  // Both have to hold: the download reports success and the file is there. Otherwise the error
  // message is shown and nothing is opened.
  if (FHandler.ClientData().DownloadContractPdf(locationId, fileName) && QFile::exists(fileName)) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    return;
  }
  ShowErrorMessage(QStringLiteral("Sikertelen a szerződés nyomtatható változatának elkérése a szervertől!"));
}

// The net monthly price of the package selected on the page, saved or not, from the prices
// FillPackages gathered. Gives 0 with no package selected or no price known for it.
double TContractPage::PackageMonthlyFee() const {
  const auto price = FPackagePrices.find(cbCtrPackage->currentData().toInt());
  return cbCtrPackage->currentIndex() < 0 || price == FPackagePrices.end() ? 0 : price->second;
}

// Rebuilds the tree in the order of the partner's locations, which the selection handler and
// SelectedContract rely on to find a row by its position. The partner must not be null. Signals
// are blocked, so clearing the tree doesn't load or clear the page; the caller has to see to that.
void TContractPage::ListContracts(TPartnerDataObject* partner) {
  const QSignalBlocker block(tvLocations);
  tvLocations->clear();
  for (int i = 0; i < partner->LocationCount(); ++i)
    new QTreeWidgetItem(tvLocations, {TextAt(partner->GetLocation(i), cc::kCtrNr)});
}

}  // namespace ledvik
