/*
 * Runs a window that lists partners with their contracts as sub rows and edits one partner on two
 * tabs. LoadList reads partners and contracts, merges them into a two-level tree and builds
 * FOwners, the index by which PartnerOf leads a contract row back to its partner until the next
 * load. Opening a row fills the tabs from that partner, and SaveItem or SaveNewItem hands the
 * partner page's values to the partner store. FIsNew, FDataChanged and FLastPage tie the steps
 * together: they decide whether a tab may be left and which one is put back.
 */
#include "customers/PartnersForm.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/ProgramLocale.h"
#include "core/MessageBoxes.h"
#include "core/ProgramLogs.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/Vocabulary.h"
#include "core/db/RowAccess.h"
#include "customers/CityForm.h"
#include "customers/FormWidgets.h"
#include "customers/PartnerRules.h"
#include "customers/PartnersListPainting.h"
#include "data/MySQLHandler.h"
#include "data/PartnerDataObject.h"
#include "data/clients/ClientData.h"
#include "data/clients/PartnerList.h"
#include "data/clients/PartnerStore.h"
#include "data/clients/ServicePackages.h"
#include "ui/DragObjects.h"

namespace ledvik {

namespace {

using D = TControlDescriptor;
using customers::Named;
namespace pc = partner_col;

// A QPointer turns null by itself when the window is destroyed, so PartnersForm() then returns
// null instead of a dangling pointer. The window constructed last is the one it names.
QPointer<TPartnersForm> gPartnersForm;

const QString kCaption = QStringLiteral("Partnerek/Előfizetők");


}  // namespace

TPartnersForm* PartnersForm() { return gPartnersForm.data(); }

TPartnersForm::TPartnersForm(TMySQLHandler& handler, bool editable, QWidget* parent)
    : TAncientListForm(QStringLiteral("PartnersForm"), parent), FHandler(handler) {
  gPartnersForm = this;
  setWindowTitle(kCaption);
  FEditable = editable;
  FIndexField = pc::kId;
  SetColumnTable({{QStringLiteral("Azonosító"), 0, {}, TSortKind::Text, 60},
                  {QStringLiteral("Név"), 1, {}, TSortKind::Text, 180},
                  {QStringLiteral("Utca"), 2, {}, TSortKind::Text, 150},
                  {QStringLiteral("Város"), 3, {}, TSortKind::Text, 120},
                  {QStringLiteral("Típus"), 4, {}, TSortKind::Text, 90},
                  {QStringLiteral("Anyja neve"), 5, {}, TSortKind::Text, 100},
                  {QStringLiteral("Születési hely"), 6, {}, TSortKind::Text, 90},
                  {QStringLiteral("Születési idő"), 7, {}, TSortKind::Text, 90},
                  {QStringLiteral("Telefonszám"), 8, {}, TSortKind::Text, 100},
                  {QStringLiteral("Kapcsolattartó tel."), 9, {}, TSortKind::Text, 100},
                  {QStringLiteral("Kapcsolattartó email"), 10, {}, TSortKind::Text, 120},
                  {QStringLiteral("Kapcsolattartó"), 11, {}, TSortKind::Text, 100},
                  {QStringLiteral("Megjegyzés"), 12, {}, TSortKind::Text, 120},
                  {QStringLiteral("Állapot"), 13, {}, TSortKind::Text, 70},
                  {QStringLiteral("Partner fiz. mód"), 14, {}, TSortKind::Text, 110},
                  {QStringLiteral("Bankszámlaszám"), 15, {}, TSortKind::Text, 160}});
  BuildListPage();
  auto* dataLayout = new QVBoxLayout(Panel2);
  dataLayout->setContentsMargins(0, 0, 0, 0);
  pgPartners = Named(new QTabWidget(Panel2), "pgPartners");
  dataLayout->addWidget(pgPartners);
  tsPartner = new TPartnerPage(*this, FHandler);
  tsLocations = new TContractPage(*this, FHandler);
  pgPartners->addTab(tsPartner, QStringLiteral("Partner adatok"));
  pgPartners->addTab(tsLocations, QStringLiteral("Szerződések"));
  // Connected after both tabs are in, so the change signalled by adding the first tab does not
  // reach this handler.
  connect(pgPartners, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == FLastPage) return;
    if (!CanSwitchPages()) {
      // The tab has already changed when the signal arrives, so a refused switch has to be undone.
      // The blocker keeps that step back from entering the handler again.
      const QSignalBlocker block(pgPartners);
      pgPartners->setCurrentIndex(FLastPage);
      return;
    }
    FLastPage = index;
    if (index == 1) {
      tsLocations->ShowContractsPage();
    } else {
      Panel1->show();
      // A new partner is not reloaded: the focused row is still an earlier one of the list, and
      // its data would replace what was typed.
      if (TPartnerDataObject* p = PartnerOf(FocusedRow()); p && !FIsNew) tsPartner->LoadPartnerPage(p);
    }
  });

  // Back on the list after a new partner was saved: the list gaining the
  // focus picks its first row, but the saved partner is the one to focus.
  connect(PageControl1, &QStackedWidget::currentChanged, this, [this] {
    if (PageControl1->currentWidget() != tsList || FSavedPartnerId <= 0) return;
    // The saved id serves once. Without the reset below, each later return to the list would pull
    // the focus back to this partner.
    FSelectedId = FSavedPartnerId;
    FSavedPartnerId = 0;
  });

  // Before a partner is edited its row is read again, so the page shows current data.
  FUseBeforeEditHook = true;
  FOnBeforeEditRow = [this](const QModelIndex&, TMySQLRow* row) {
    // The fresh values go into the existing object, so the pointers held by the tree and by
    // FOwners stay valid. If the read fails or finds no row, the page opens with the values
    // already loaded.
    TPartnerDataObject* partner = PartnerOf(row);
    if (!partner) return;
    TRowList fresh;
    if (FHandler.ClientData().LoadClients(&fresh, chkShowDeleted->isChecked(), false, SupplierListMode, QString(),
                                          false, IntAt(partner, pc::kId)) &&
        !fresh.empty())
      partner->Assign(*fresh.front());
  };
  // Pick mode: the partner is handed over instead of being edited.
  FOnEditRow = [this](TMySQLRow* row) {
    // PartnerOf resolves both kinds of row, so picking a contract hands over the partner it
    // belongs to.
    if (OnPartnerPicked)
      if (TPartnerDataObject* p = PartnerOf(row)) OnPartnerPicked(p);
  };

  // An item view gets its mouse events on the viewport, so the drag detection in eventFilter has
  // to watch that and not vsList itself.
  vsList->viewport()->installEventFilter(this);
  vsList->setItemDelegate(
      new TPartnersListDelegate(vsList, [this](const QModelIndex& node) { return RowOfNode(node); }));
  vsList->header()->setSectionsClickable(true);
  tActivateCSVForm = Named(new QTimer(this), "tActivateCSVForm");
  tActivateCSVForm->setSingleShot(true);
  tActivateCSVForm->setInterval(200);
  // Started by StartPartnerDrag. Without a callback or a target nothing happens; a target that
  // takes no focus is still raised and activated.
  connect(tActivateCSVForm, &QTimer::timeout, this, [this] {
    if (QWidget* target = FDropTarget ? FDropTarget() : nullptr) {
      if (target->focusPolicy() != Qt::NoFocus) target->setFocus();
      target->raise();
      target->activateWindow();
    }
  });
  tCaption = Named(new QTimer(this), "tCaption");
  // The title is polled instead of being tied to the fields' signals, so typing in the name or
  // contract number shows up within about a tenth of a second.
  tCaption->setInterval(100);
  connect(tCaption, &QTimer::timeout, this, &TPartnersForm::UpdateCaption);
  tCaption->start();
}

TPartnersForm::~TPartnersForm() = default;

// ---------------------------------------------------------------- list page

void TPartnersForm::BuildListPage() {
  auto* row = pnShowDeleted->layout();
  btnRefresh = Named(new QPushButton(QStringLiteral("Frissítés"), pnShowDeleted), "btnRefresh");
  btnOpenAll = Named(new QPushButton(QStringLiteral("Mindet nyitja"), pnShowDeleted), "btnOpenAll");
  Button1 = Named(new QPushButton(QStringLiteral("Mindet zárja"), pnShowDeleted), "Button1");
  cbOmit = Named(new QComboBox(pnShowDeleted), "cbOmit");
  cbOmit->addItems({QStringLiteral("Összes"), QStringLiteral("Szerződéshez számla készül"),
                    QStringLiteral("Szerződés figyelmen kívül hagyva")});
  chkLoadAll = Named(new QCheckBox(QStringLiteral("TELJES LISTA"), pnShowDeleted), "chkLoadAll");
  btnAddPartner = Named(new QPushButton(QStringLiteral("Új beszállító"), pnShowDeleted), "btnAddPartner");
  btnAddPartner->hide();
  cbWithContracts =
      Named(new QCheckBox(QStringLiteral("Csak élő szerződéssel rendelkezők"), pnShowDeleted), "cbWithContracts");
  for (QWidget* w : std::initializer_list<QWidget*>{btnRefresh, btnOpenAll, Button1, cbOmit, chkLoadAll, btnAddPartner,
                                                    cbWithContracts})
    row->addWidget(w);
  if (auto* box = qobject_cast<QHBoxLayout*>(row)) box->addStretch();
  // Belongs to the window and to no layout, which is why LoadList centres it by hand each time it
  // is shown.
  pStartFilter = Named(new QLabel(QStringLiteral("Kezdjen el gépelni a szűrt lista betöltéséhez..."), this),
                       "pStartFilter");
  pStartFilter->setAlignment(Qt::AlignCenter);
  pStartFilter->setFrameShape(QFrame::Panel);
  pStartFilter->setAutoFillBackground(true);
  pStartFilter->resize(360, 60);
  pStartFilter->hide();

  connect(btnRefresh, &QPushButton::clicked, this, &TPartnersForm::btnRefreshClick);
  connect(btnOpenAll, &QPushButton::clicked, this, [this] {
    // Node by node, so that each partner's contract rows take the list's width.
    QAbstractItemModel* model = vsList->model();
    for (int i = 0; i < model->rowCount(); ++i)
      if (const QModelIndex node = model->index(i, 0); model->hasChildren(node)) vsList->expand(node);
  });
  connect(Button1, &QPushButton::clicked, this, [this] { vsList->collapseAll(); });
  // The boxes use clicked and cbOmit uses activated, signals that only the user's action sends.
  // The values set by code in showEvent and LoadList therefore start no load of their own.
  connect(chkLoadAll, &QCheckBox::clicked, this, [this] {
    LoadList();
    ApplyFilter();
  });
  connect(cbOmit, &QComboBox::activated, this, [this] { LoadList(); });
  connect(cbWithContracts, &QCheckBox::clicked, this, [this] { LoadList(); });
  connect(btnAddPartner, &QPushButton::clicked, this, &TPartnersForm::btnAddPartnerClick);
  // Noted here for eventFilter, which refuses to start a drag from the next press.
  connect(vsList, &QTreeView::doubleClicked, this, [this] { FDoubleClicked = true; });
}

// Switches the mode and the button; the rows change with the next LoadList.
void TPartnersForm::SetSupplierMode(bool value) {
  SupplierListMode = value;
  btnAddPartner->setVisible(value);
}

// A nonzero isp_name_id locks the fields even in an editable window. Entering a new supplier
// overrides both conditions.
bool TPartnersForm::FieldsEditable() const {
  return (FEditable && FHandler.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() == 0) ||
         NewSupplierMode;
}

// Partners are recognised by their type, contracts by a binary search in FOwners. The search must
// order pointers with std::less exactly as the sort in LoadList does; a plain < on unrelated
// pointers has no guaranteed order. A row that is not in the index gives null.
TPartnerDataObject* TPartnersForm::PartnerOf(TMySQLRow* row) const {
  if (!row) return nullptr;
  if (auto* partner = dynamic_cast<TPartnerDataObject*>(row)) return partner;
  const auto owner = std::lower_bound(FOwners.begin(), FOwners.end(), row,
                                      [](const auto& entry, const TMySQLRow* r) { return std::less<>()(entry.first, r); });
  return owner != FOwners.end() && owner->first == row ? owner->second : nullptr;
}

// A contract row reports no sub rows, which ends the tree at its second level.
int TPartnersForm::SubRowCount(TMySQLRow* row) {
  auto* partner = dynamic_cast<TPartnerDataObject*>(row);
  return partner ? partner->LocationCount() : 0;
}

TMySQLRow* TPartnersForm::SubRow(TMySQLRow* row, int index) {
  auto* partner = dynamic_cast<TPartnerDataObject*>(row);
  return partner ? partner->GetLocation(index) : nullptr;
}

void TPartnersForm::LoadList() {
  if (FSuppressLoad) return;
  if (SupplierListMode) {
    btnAddPartner->show();
    cbWithContracts->setChecked(false);
    cbWithContracts->hide();
  } else {
    cbWithContracts->show();
  }
  ShowLoadingPanel(QStringLiteral("Adatok betöltése"));
  FRows.clear();
  // FOwners holds bare pointers to rows and partners that go with FRows, so it has to be emptied
  // along with it.
  FOwners.clear();
  const QString search = edSearch->text();
  const bool loadAll = chkLoadAll->isChecked();
  // Without the full list, at least three characters are needed before the database is asked: "ab"
  // shows the prompt over an empty list, "abc" runs the query. The supplier list is read at once.
  if (!loadAll && search.size() < 3 && !SupplierListMode) {
    pStartFilter->move(width() / 2 - pStartFilter->width() / 2, height() / 2 - pStartFilter->height() / 2);
    pStartFilter->show();
    pStartFilter->raise();
    RowsChanged();
  } else {
    pStartFilter->hide();
    ++QueryCount;
    // A failed read may have left some rows behind; they are dropped so that a partial list does
    // not pass for a full one.
    if (!FHandler.ClientData().LoadClients(&FRows, chkShowDeleted->isChecked(), cbWithContracts->isChecked(),
                                           SupplierListMode, search, !loadAll))
      FRows.clear();  // the connection logged the statement
    FLocations.clear();
    // A supplier list with a short search and the full list off gets here without reading
    // contracts, so its partners are shown alone.
    if (loadAll || search.size() >= 3) {
      ++QueryCount;
      if (!FHandler.ClientData().LoadLocations(&FLocations, cbOmit->currentIndex(), search, !loadAll))
        FLocations.clear();
    }
    // Read ahead of MergePartnerList, which is handed the same list. The number only sizes the
    // reserve, so a wrong one would cost time or memory but not correctness.
    const size_t contracts = FLocations.size();
    MergePartnerList(FRows, FLocations);
    FOwners.reserve(contracts);
    for (const auto& row : FRows) {
      auto* partner = static_cast<TPartnerDataObject*>(row.get());
      for (int i = 0; i < partner->LocationCount(); ++i) FOwners.emplace_back(partner->GetLocation(i), partner);
    }
    // PartnerOf's binary search needs this order. It is made before RowsChanged, so the index is
    // ready for whatever the refreshed list asks.
    std::sort(FOwners.begin(), FOwners.end(), [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
    FOwners.shrink_to_fit();
    RowsChanged();
    if (FRows.empty() && !loadAll && search.size() > 2)
      ShowWarningMessage(QStringLiteral("A keresés nem hozott eredményt!"));
  }
  vsList->setColumnHidden(0, false);
  tsPartner->FillCities();
  // Loading replaces the row objects, so the focus is found again by partner id. A negative id
  // means there is nothing to restore.
  if (FSelectedId >= 0) FocusCurrentRow();
  HideLoadingPanel();
}

void TPartnersForm::ApplyFilter() {
  // With the full list off, the database is asked again when no rows are loaded, the search was
  // emptied or suppliers are listed. Otherwise the loaded rows are filtered further: after "nag"
  // brought rows, typing "nagy" narrows them without another query.
  if (!chkLoadAll->isChecked() && (FRows.empty() || edSearch->text().isEmpty() || SupplierListMode)) LoadList();
  TAncientListForm::ApplyFilter();
}

// A contract is judged by its partner's text, so a partner and its contracts match or fail
// together. The comparison heeds case, so SearchText has to be in upper case like the search.
bool TPartnersForm::MatchesSearch(TMySQLRow* row, const QString& upperSearch) {
  TPartnerDataObject* partner = PartnerOf(row);
  return partner && partner->SearchText.contains(upperSearch);
}

int TPartnersForm::CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) {
  // The orders the list opens in, without making the cells' texts: by the
  // partners' ids (100,000 partners are a million and a half comparisons),
  // and a partner's contracts, whose cells are alike.
  const bool partner1 = dynamic_cast<TPartnerDataObject*>(row1), partner2 = dynamic_cast<TPartnerDataObject*>(row2);
  if (!partner1 && !partner2) return 0;
  if (column == 0 && partner1 && partner2) return IntAt(row1, pc::kId) - IntAt(row2, pc::kId);
  const QString a = GetCellText(row1, column), b = GetCellText(row2, column);
  int x = 0, y = 0;
  // Two whole numbers compare by value, so "9" comes before "10" (9 - 10 = -1). If either text is
  // not a number, both are compared as text by the rules of the user's locale.
  if (TryStrToInt(a, x) && TryStrToInt(b, y)) return x - y;
  return QString::localeAwareCompare(a, b);
}

QString TPartnersForm::GetCellText(TMySQLRow* row, int column) {
  if (!dynamic_cast<TPartnerDataObject*>(row)) {
    // A contract: its tags are drawn across the row by the list's delegate.
    return column == 1 ? QStringLiteral(" ") : QString();
  }
  switch (column) {
    // The partner's id: the "Azonosító" the column is named for.
    case 0: return TextAt(row, pc::kId);
    case 2: return TextAt(row, pc::kAddress).replace(QLatin1Char(';'), QLatin1Char(' '));
    case 4:
      // Whatever is not "PERSON", an empty type included, is shown as a company.
      return TextAt(row, pc::kClientType).toUpper() == u"PERSON" ? QStringLiteral("Magánszemély")
                                                                 : QStringLiteral("Cég");
    // A date without a time, in the program's one date form; unset shows nothing.
    case 7: return ShortDateText(QDate::fromString(TextAt(row, pc::kBirthdate).left(10), QStringLiteral("yyyy-MM-dd")));
    case 14: return PaymentModeName(IntAt(row, pc::kPayMode));
    case 15: return TextAt(row, pc::kBankAccount);
    // For the remaining columns up to 13 the column number is also the field number in the row, so
    // column 8 shows field 8. Moving a column or a field breaks that match and calls for a case of
    // its own.
    default: return column >= 1 && column <= 13 ? TextAt(row, column) : QString();
  }
}

void TPartnersForm::FocusCurrentRow() {
  // Partner rows only: contracts carry another id in their first column.
  for (int i = 0; i < vsList->model()->rowCount(); ++i) {
    // If the partner is not among the rows shown, the loop ends and the current row stays as it
    // was.
    const QModelIndex node = vsList->model()->index(i, 0);
    TMySQLRow* row = RowOfNode(node);
    if (row && IntAt(row, pc::kId) == FSelectedId) {
      vsList->setCurrentIndex(node);
      vsList->scrollTo(node);
      return;
    }
  }
}

void TPartnersForm::NewItem() {
  TMySQLRow* focused = FocusedRow();
  if (focused && !dynamic_cast<TPartnerDataObject*>(focused) && !SupplierListMode) {
    // A contract row focused: a new contract of its partner.
    NewContract(PartnerOf(focused));
    return;
  }
  tsPartner->ClearPartnerPage();
  tsLocations->ClearContractPage();
  {
    // Emptied with its signals held back, so no selection handler runs while the pages are being
    // reset.
    const QSignalBlocker block(tsLocations->tvLocations);
    tsLocations->tvLocations->clear();
  }
  FIsNew = true;
  {
    // FIsNew is already set, and CanSwitchPages would refuse the switch in an editable window. The
    // tab is therefore changed with the signal blocked, and FLastPage and Panel1 are set by hand
    // as the handler would have done.
    const QSignalBlocker block(pgPartners);
    pgPartners->setCurrentWidget(tsPartner);
  }
  FLastPage = 0;
  Panel1->show();
  tsPartner->edPartnerName->setFocus();
}

void TPartnersForm::NewContract(TPartnerDataObject* partner) {
  if (!partner) return;
  tsPartner->ClearPartnerPage();
  tsLocations->ClearContractPage();
  tsPartner->LoadPartnerPage(partner);
  {
    const QSignalBlocker block(pgPartners);
    pgPartners->setCurrentWidget(tsLocations);
  }
  FLastPage = 1;
  // The blocked signal also skipped this call, which the tab handler makes when the contracts tab
  // opens.
  tsLocations->ShowContractsPage();
  tsLocations->pgCtr->show();
  tsLocations->pNoContract->hide();
  tsLocations->SetContractPageMode(1);
  tsLocations->FNewContract = true;
  // Counts as changed from the start, so CanSwitchPages holds the user here until the new contract
  // is saved or dropped, even if nothing was typed yet.
  tsLocations->FContractChanged = true;
  tsLocations->FDiscountsChanged = false;
  // The partner itself exists and is unchanged; only the contract is new. Both flags are cleared
  // after the pages were filled, so that filling them leaves no mark.
  FDataChanged = false;
  FIsNew = false;
  tsLocations->edCTRNR->setFocus();
}

void TPartnersForm::EditItem(TMySQLRow* row) {
  TPartnerDataObject* partner = PartnerOf(row);
  if (!partner) return;
  tsPartner->LoadPartnerPage(partner);
  FIsNew = false;
  if (!dynamic_cast<TPartnerDataObject*>(row)) {
    // The position among the partner's contracts is used below as the position in tvLocations, so
    // the tree must list them in GetLocation's order. A position past its end gives a null item
    // and leaves the selection alone.
    int index = 0;
    for (int i = 0; i < partner->LocationCount(); ++i)
      if (partner->GetLocation(i) == row) index = i;
    {
      const QSignalBlocker block(pgPartners);
      pgPartners->setCurrentWidget(tsLocations);
    }
    FLastPage = 1;
    tsLocations->ShowContractsPage();
    if (QTreeWidgetItem* item = tsLocations->tvLocations->topLevelItem(index))
      tsLocations->tvLocations->setCurrentItem(item);
    return;
  }
  {
    const QSignalBlocker block(pgPartners);
    pgPartners->setCurrentWidget(tsPartner);
  }
  FLastPage = 0;
  Panel1->show();
  // The cursor goes to the field of the column the user was on: the address for the street, the
  // city box for the city, otherwise the name.
  switch (vsList->currentIndex().column()) {
    case 2: tsPartner->edAddress->setFocus(); break;
    case 3: tsPartner->cbCity->setFocus(); break;
    default: tsPartner->edPartnerName->setFocus();
  }
}

int TPartnersForm::ValidateControl(TControlDescriptor* d) {
  // The tab on show decides which page judges the field, so a descriptor has to be validated while
  // its own page is in front.
  if (pgPartners->currentWidget() == tsLocations) return tsLocations->ValidateContractControl(d);
  return tsPartner->ValidatePartnerControl(d);
}

bool TPartnersForm::SaveNewItem() {
  if (!tsPartner->CheckPartnerFields()) return false;
  TPartnerSave s = tsPartner->PageValues();
  // Either way of entering suppliers marks the partner as one: the button's one-time mode or the
  // supplier list itself.
  s.supplier = NewSupplierMode || SupplierListMode;
  TPartnerStore& store = FHandler.PartnerStore();
  const int id = store.SavePartner(s);
  if (id <= 0) {
    ShowPrefixedError(QStringLiteral("Sikertelen volt a mentés!") + QStringLiteral("\r\n") + store.LastError());
    return false;
  }
  // Both ids are needed: returning to the list makes it pick its first row, and the page change
  // handler then restores FSelectedId from FSavedPartnerId.
  FSelectedId = id;
  FSavedPartnerId = id;
  AddAppLog(QStringLiteral("client added"), 2);
  // Left only after a successful save, so a failed one can be repeated in the same mode. The
  // fields shown again are the ones btnAddPartnerClick hid.
  if (NewSupplierMode) {
    NewSupplierMode = false;
    tsPartner->lBankAccountExt->show();
    tsPartner->edBankAccountExt->show();
  }
  return true;
}

bool TPartnersForm::SaveItem() {
  if (!tsPartner->CheckPartnerFields()) return false;
  TPartnerSave s = tsPartner->PageValues();
  // The id kept by the partner page names the record to change; SaveNewItem leaves this field at
  // its default.
  s.clientId = tsPartner->FEditedClientId;
  s.supplier = SupplierListMode;
  TPartnerStore& store = FHandler.PartnerStore();
  const bool ok = store.SavePartner(s) > 0;
  AddAppLog(QStringLiteral("client changed"), 2);
  if (!ok) ShowPrefixedError(QStringLiteral("Sikertelen volt a mentés!") + QStringLiteral("\r\n") + store.LastError());
  return ok;
}

void TPartnersForm::UpdateDataPage() {
  tsPartner->UpdateControls();
  tsLocations->UpdateContractState();
}

void TPartnersForm::btnRefreshClick() {
  LoadList();
  Sort();
  vsList->setFocus();
  // The load may leave no current row; the first one is then taken, so the keyboard has a place to
  // start from.
  if (!vsList->currentIndex().isValid() && vsList->model()->rowCount() > 0)
    vsList->setCurrentIndex(vsList->model()->index(0, 0));
}

bool TPartnersForm::DeleteItem(TMySQLRow* row) {
  if (!dynamic_cast<TPartnerDataObject*>(row)) return false;  // a contract row
  const int id = IntAt(row, pc::kId);
  // References are checked before the question is asked, so the user is not made to confirm a
  // deletion that would then be refused.
  if (!FHandler.ClientData().CanDeleteClient(id)) {
    ShowPrefixedError(QStringLiteral("A Partner nem törölhető, mert hivatkozás található rá az adatbázisban!"));
    return false;
  }
  if (!AskYesNo(QStringLiteral("Biztosan törölni akarja a Partnert?"))) return false;
  if (!FHandler.ClientData().DeleteClient(id)) return false;
  AddAppLog(QStringLiteral("client deleted"), 2);
  return true;
}

void TPartnersForm::btnAddPartnerClick() {
  // Set before the new item page opens, so FieldsEditable already answers yes while the page is
  // prepared.
  NewSupplierMode = true;
  miNewItemClick();
  pgPartners->setCurrentWidget(tsPartner);
  tsPartner->lBankAccountExt->hide();
  tsPartner->edBankAccountExt->hide();
}

void TPartnersForm::StartPartnerDrag() {
  TPartnerDataObject* partner = PartnerOf(FocusedRow());
  if (!partner) return;
  TClientDragObject payload{IntAt(partner, pc::kId), TextAt(partner, pc::kName)};
  // Started before exec, which does not return until the drag is over; by then the target window
  // would come forward too late to be dropped on.
  tActivateCSVForm->start();
  auto* drag = new QDrag(vsList);
  drag->setMimeData(payload.ToMimeData());
  drag->exec(Qt::CopyAction);
}

bool TPartnersForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == vsList->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QModelIndex node = vsList->indexAt(mouse->position().toPoint());
      // A drag starts only from a partner row, and not right after a double click.
      FDragTracking = mouse->button() == Qt::LeftButton && node.isValid() && !node.parent().isValid() &&
                      !FDoubleClicked;
      // One press uses the flag up, so the press after that can start a drag again.
      FDoubleClicked = false;
      FDragStart = mouse->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && FDragTracking) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      // Small jitters of the hand stay a click: a move of 5 pixels does nothing, 6 in either
      // direction starts the drag.
      if (qAbs(at.x() - FDragStart.x()) > 5 || qAbs(at.y() - FDragStart.y()) > 5) {
        // Cleared first, because moves that arrive while the drag is running would otherwise start
        // a second one.
        FDragTracking = false;
        StartPartnerDrag();
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      FDragTracking = false;
    }
  }
  return TAncientListForm::eventFilter(watched, event);
}

void TPartnersForm::showEvent(QShowEvent* event) {
  // The saved choices are restored before the base class handles the event, so a load made there
  // already follows them. The bound fits the three entries of cbOmit: a stored 5 becomes 2 and -1
  // becomes 0.
  chkLoadAll->setChecked(
      FHandler.ReadUserSettingBool(QStringLiteral("Application"), QStringLiteral("Partners_LoadAllCheckBox"), true));
  cbOmit->setCurrentIndex(
      qBound(0, FHandler.ReadUserSettingInt(QStringLiteral("Application"), objectName() + QStringLiteral("_NotOmit"), 0),
             2));
  TAncientListForm::showEvent(event);
  const bool own = FHandler.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() == 0;
  // Adding and deleting need right level 2 and an isp_name_id of 0, the same setting that
  // FieldsEditable tests.
  miNewItem->setEnabled(InvoicingRightLevel() == 2 && own);
  miDeleteItem->setEnabled(InvoicingRightLevel() == 2 && own);
  // Pick mode is decided at each showing, so OnPartnerPicked has to be set before the window is
  // shown.
  FUseEditHook = static_cast<bool>(OnPartnerPicked);
}

void TPartnersForm::closeEvent(QCloseEvent* event) {
  TAncientListForm::closeEvent(event);
  // The base class may refuse to close; the settings are then not written and the supplier mode
  // stays on.
  if (!event->isAccepted()) return;
  FHandler.WriteUserSettingBool(QStringLiteral("Application"), QStringLiteral("Partners_LoadAllCheckBox"),
                                chkLoadAll->isChecked());
  FHandler.WriteUserSettingInt(QStringLiteral("Application"), objectName() + QStringLiteral("_NotOmit"),
                               cbOmit->currentIndex());
  NewSupplierMode = false;
}

void TPartnersForm::UpdateCaption() {
  QString caption = kCaption;
  if (PageControl1->currentWidget() == tsData) {
    caption += QStringLiteral(" - ") + tsPartner->edPartnerName->text();
    if (tsLocations->edCTRNR->isEnabled() && !tsLocations->edCTRNR->text().isEmpty())
      caption += QStringLiteral(" - ") + tsLocations->edCTRNR->text();
  }
  // Compared first, since the timer calls this ten times a second and the title seldom differs.
  if (windowTitle() != caption) setWindowTitle(caption);
}

bool TPartnersForm::CanSwitchPages() {
  if (!FEditable) return true;
  bool marked = false;
  // The loop does not stop at the first marked field, because UpdateLabelColor also has to refresh
  // the labels of the rest. An invalid field holds the user on the tab just as a changed one does.
  for (const auto& d : FDescriptors) {
    const int state = d->UpdateLabelColor();
    marked = marked || state == D::dsChanged || state == D::dsInvalid;
  }
  if (!tsLocations->FContractChanged && !FDataChanged && !FIsNew && !marked) return true;
  ShowWarningMessage(QStringLiteral("Mentse vagy vesse el a módosításokat!"));
  return false;
}

}  // namespace ledvik
