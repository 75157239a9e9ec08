/*
 * Builds the partner data form, fills it from a partner row or with defaults, judges its fields
 * and gathers them for a save. Loading and clearing follow one path: FLoadingPage is raised, the
 * descriptors are switched off, the controls are set, then StorePartnerBaselines records their
 * values as the originals. ValidatePartnerControl later compares a control with those originals,
 * while the callbacks set by Track raise FDataChanged. For a save, CheckPartnerFields refuses with
 * a message and PageValues turns the controls into a TPartnerSave. The changed mark, the loading
 * flag and the descriptors live in TPartnersForm.
 */
#include "customers/PartnerPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "customers/NewCityForm.h"
#include "customers/FormWidgets.h"
#include "customers/PartnerRules.h"
#include "customers/PartnersForm.h"
#include "data/MySQLHandler.h"
#include "data/PartnerDataObject.h"
#include "data/clients/ClientData.h"
#include "data/clients/PartnerList.h"
#include "data/clients/PartnerStore.h"

namespace ledvik {

namespace {

using D = TControlDescriptor;
using customers::Changed;
using customers::Edit;
using customers::Named;
namespace pc = partner_col;

const QString kUnknown = QStringLiteral("<ismeretlen>");
const QString kPhonePlaceholder = QStringLiteral("+36301234567;+3612345678");
const QString kPhoneRule = QStringLiteral("Csak számjegyek és \"+\", szóköz nélkül; több szám \";\" vagy \",\" jellel elválasztva");
// The birth-date picker's lowest date: no birth date given.
const QDate kNoBirthDate(1899, 12, 31);

// The results are positions in cbStatus as the constructor fills it, so the two must change
// together. An empty or unrecognised status gives 2, "Új jelentkező", the entry ClearPartnerPage
// also chooses.
int StatusIndex(const QString& status) {
  if (status == u"active") return 0;
  if (status == u"deleted") return 1;
  if (status == u"not_installable") return 3;
  return 2;
}

// Tells a filled account number from an empty one. With its input mask, edBankszamla returns the
// separators "--" even when nothing is typed, so a test for empty text would not do.
bool HasDigit(const QString& text) {
  for (QChar c : text)
    if (c.isDigit()) return true;
  return false;
}

// toInt fails on empty text, on letters and on numbers beyond the int range, so these give false
// just as "-1" does, while "0" and "15" pass.
bool IsNonNegativeInteger(const QString& text) {
  bool ok = false;
  const int n = text.toInt(&ok);
  return ok && n >= 0;
}

// One row of a grid: the label, then the control spanning the rest.
void Row(QGridLayout* grid, int row, int column, QLabel* label, QWidget* control, int span = 1) {
  grid->addWidget(label, row, column);
  grid->addWidget(control, row, column + 1, 1, span);
}

}  // namespace

// Registers a control with the form: the descriptor asks ValidatePartnerControl for its state, and
// the second callback raises FDataChanged. The FLoadingPage test keeps values set by
// LoadPartnerPage and ClearPartnerPage from counting as the operator's edits.
void TPartnerPage::Track(QLabel* label, QWidget* control, int kind, bool marksChanged) {
  FForm.AddControlDescriptor(label, control, kind, [this](D* d) { return ValidatePartnerControl(d); },
                             [this, marksChanged](QObject*) {
                               if (marksChanged && !FForm.FLoadingPage) FForm.FDataChanged = true;
                             });
}

// Creates and lays out the widgets first, then tracks them, then connects the signals. The order
// matters: filling the empty cbPartnerType already changes its index, and PartnerTypeChanged would
// at that point reach for edLeanykorinev, which does not exist yet.
TPartnerPage::TPartnerPage(TPartnersForm& form, TMySQLHandler& handler) : FForm(form), FHandler(handler) {
  setObjectName(QStringLiteral("tsPartner"));
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  QWidget* p = this;
  const auto label = [p](const QString& text) { return new QLabel(text, p); };

  lPartnerName = label(QStringLiteral("Név:"));
  edPartnerName = Edit(p, "edPartnerName", 50);
  lPartnerType = label(QStringLiteral("Partner típusa:"));
  cbPartnerType = Named(new QComboBox(p), "cbPartnerType");
  cbPartnerType->addItems({QStringLiteral("Magánszemély"), QStringLiteral("Cég")});
  lStatus = label(QStringLiteral("Státusz:"));
  cbStatus = Named(new QComboBox(p), "cbStatus");
  cbStatus->addItems({QStringLiteral("Aktív"), QStringLiteral("Törölt"), QStringLiteral("Új jelentkező"),
                      QStringLiteral("Nem telepíthető")});
  lPartnerMName = label(QStringLiteral("Anyja neve:"));
  edPartnerMName = Edit(p, "edPartnerMName", 255);
  lLeanykorinev = label(QStringLiteral("Fiatalkori név:"));
  edLeanykorinev = Edit(p, "edLeanykorinev", 255);
  lBirthPlace = label(QStringLiteral("Szül. hely:"));
  edBirthPlace = Edit(p, "edBirthPlace", 255);
  lBirthDate = label(QStringLiteral("Születési idő:"));
  dtpBirthDate = Named(new QDateEdit(p), "dtpBirthDate");
  dtpBirthDate->setCalendarPopup(true);
  // Its lowest date stands for "not given": shown empty, saved as no date.
  dtpBirthDate->setMinimumDate(kNoBirthDate);
  // The special text replaces the minimum date on display. It is a space because an empty string
  // would switch this feature of the date editor off.
  dtpBirthDate->setSpecialValueText(QStringLiteral(" "));
  dtpBirthDate->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
  lCity = label(QStringLiteral("Település:"));
  cbCity = Named(new QComboBox(p), "cbCity");
  cbCity->setEditable(true);
  // Typing searches the list but adds no entry, since an entry without a city id would give
  // PageValues nothing to save.
  cbCity->setInsertPolicy(QComboBox::NoInsert);
  cbCity->lineEdit()->setMaxLength(30);
  btnNewCity = Named(new QPushButton(QStringLiteral("+"), p), "btnNewCity");
  btnNewCity->setToolTip(QStringLiteral("Új település felvétele"));
  btnNewCity->setMaximumWidth(28);
  lAddress = label(QStringLiteral("Utca, házsz.:"));
  edAddress = Edit(p, "edAddress", 100);
  lPhone = label(QStringLiteral("Telefon:"));
  edPhone = Edit(p, "edPhone", 130);
  // The field takes digits and "+" only, several numbers separated by ";" or ",".
  edPhone->setPlaceholderText(kPhonePlaceholder);
  edPhone->setToolTip(kPhoneRule);
  lAdoszam = label(QStringLiteral("Sz.ig.sz:"));
  edAdoszam = Edit(p, "edAdoszam", 20);
  lBankszamla = label(QStringLiteral("Banksz.:"));
  edBankszamla = Named(new QLineEdit(p), "edBankszamla");
  // Three groups of eight digits. text() keeps the dashes and drops the blanks, so a number of two
  // groups reads "12345678-12345678-".
  edBankszamla->setInputMask(QStringLiteral("99999999-99999999-99999999"));
  lPartnerID = label(QStringLiteral("Partner ID:"));
  edPartnerID = Edit(p, "edPartnerID", 120);
  lBankAccountExt = label(QStringLiteral("Banszámlaszámok (befizetésekhez):"));
  edBankAccountExt = Edit(p, "edBankAccountExt", 100);
  lComment = label(QStringLiteral("Megjegyzés:"));
  meComment = Named(new QPlainTextEdit(p), "meComment");
  meComment->setMaximumHeight(60);
  lClientComment = label(QStringLiteral("Számla megjegyzés:"));
  meClientComment = Named(new QPlainTextEdit(p), "meClientComment");
  meClientComment->setMaximumHeight(50);
  QFont bold = meClientComment->font();
  bold.setBold(true);
  meClientComment->setFont(bold);

  // Two label and control pairs share a grid row, so r advances with the last one placed. The left
  // pair takes column 0 and, with a span of 2, columns 1 and 2; the city uses a span of 1 to leave
  // column 2 to its "+" button. The right pair starts at column 4.
  int r = 0;
  Row(grid, r, 0, lPartnerName, edPartnerName, 2);
  Row(grid, r++, 4, lPartnerType, cbPartnerType);
  Row(grid, r, 0, lCity, cbCity);
  grid->addWidget(btnNewCity, r, 2);
  Row(grid, r++, 4, lStatus, cbStatus);
  Row(grid, r, 0, lAddress, edAddress, 2);
  Row(grid, r++, 4, lPhone, edPhone);
  Row(grid, r, 0, lPartnerMName, edPartnerMName, 2);
  Row(grid, r++, 4, lAdoszam, edAdoszam);
  Row(grid, r, 0, lLeanykorinev, edLeanykorinev, 2);
  Row(grid, r++, 4, lBankszamla, edBankszamla);
  Row(grid, r, 0, lBirthPlace, edBirthPlace, 2);
  Row(grid, r++, 4, lPartnerID, edPartnerID);
  Row(grid, r, 0, lBirthDate, dtpBirthDate, 2);
  Row(grid, r++, 4, lBankAccountExt, edBankAccountExt);
  Row(grid, r++, 0, lComment, meComment, 5);
  auto* invoiceNote = new QVBoxLayout;
  invoiceNote->addWidget(lClientComment);
  invoiceNote->addWidget(new QLabel(QStringLiteral("(Feltüntetésre kerül a számlán!)"), p));
  grid->addLayout(invoiceNote, r, 0);
  grid->addWidget(meClientComment, r++, 1, 1, 5);

  // Contact person, postal address, billing.
  auto* lower = new QHBoxLayout;
  outer->addLayout(lower);
  auto* contact = new QGroupBox(QStringLiteral("Kapcsolattartó"), p);
  auto* cg = new QGridLayout(contact);
  lCOMName = new QLabel(QStringLiteral("Név:"), contact);
  edCOMName = Edit(contact, "edCOMName", 50);
  lCOMPhone = new QLabel(QStringLiteral("Telefonszám:"), contact);
  edCOMPhone = Edit(contact, "edCOMPhone", 130);
  edCOMPhone->setPlaceholderText(kPhonePlaceholder);
  edCOMPhone->setToolTip(kPhoneRule);
  lCOMEmail = new QLabel(QStringLiteral("E-mail:"), contact);
  edCOMEmail = Edit(contact, "edCOMEmail", 100);
  Row(cg, 0, 0, lCOMName, edCOMName);
  Row(cg, 1, 0, lCOMPhone, edCOMPhone);
  Row(cg, 2, 0, lCOMEmail, edCOMEmail);
  lower->addWidget(contact);

  auto* post = new QGroupBox(QStringLiteral("Postázás"), p);
  auto* pg = new QGridLayout(post);
  lPostAddress = new QLabel(QStringLiteral("Postázási cím megadása:"), post);
  chkPostAddress = Named(new QCheckBox(post), "chkPostAddress");
  lPostName = new QLabel(QStringLiteral("Név:"), post);
  edPostName = Edit(post, "edPostName", 80);
  lPostIrsz = new QLabel(QStringLiteral("Ir.sz.:"), post);
  edPostIrsz = Edit(post, "edPostIrsz", 120);
  lPostAddress1 = new QLabel(QStringLiteral("Város:"), post);
  edPostAddress1 = Edit(post, "edPostAddress1", 120);
  lPostAddress2 = new QLabel(QStringLiteral("Utca, hsz.:"), post);
  edPostAddress2 = Edit(post, "edPostAddress2", 120);
  Row(pg, 0, 0, lPostAddress, chkPostAddress);
  Row(pg, 1, 0, lPostName, edPostName);
  Row(pg, 2, 0, lPostIrsz, edPostIrsz);
  Row(pg, 3, 0, lPostAddress1, edPostAddress1);
  Row(pg, 4, 0, lPostAddress2, edPostAddress2);
  lower->addWidget(post);

  auto* billing = new QGroupBox(QStringLiteral("Számlázás"), p);
  auto* bg = new QGridLayout(billing);
  lPayMode = new QLabel(QStringLiteral("Fiz. mód:"), billing);
  cbPayMode = Named(new QComboBox(billing), "cbPayMode");
  // The order of these entries is part of the stored data: the pay mode is the index less one, so
  // the system default is -1, "Átutalás" 0 and "Csop. beszedés" 3.
  cbPayMode->addItems({QStringLiteral("Rendszer alapértelmezett"), QStringLiteral("Átutalás"), QStringLiteral("Csekk"),
                       QStringLiteral("Készpénz"), QStringLiteral("Csop. beszedés")});
  lPayRate = new QLabel(QStringLiteral("Szla. gyak.:"), billing);
  cbPayRate = Named(new QComboBox(billing), "cbPayRate");
  // The partner row holds a number of months, not this index; PayRateIndex and PayRateMonths
  // convert between the two and depend on the order here.
  cbPayRate->addItems({QStringLiteral("Havi"), QStringLiteral("Negyedéves"), QStringLiteral("Féléves"),
                       QStringLiteral("Éves")});
  lMergeInvoices = new QLabel(QStringLiteral("Számlák összevonása"), billing);
  chkMergeInvoices = Named(new QCheckBox(billing), "chkMergeInvoices");
  lFizHat = new QLabel(QStringLiteral("Fizetési határidő:"), billing);
  chkFizHat = Named(new QCheckBox(billing), "chkFizHat");
  edFizHat = Edit(billing, "edFizHat", 3);
  lFizHatNap = new QLabel(QStringLiteral("nap"), billing);
  lShowSzolgIdo = new QLabel(QStringLiteral("Szolg. időszak"), billing);
  chkShowSzolgIdo = Named(new QCheckBox(billing), "chkShowSzolgIdo");
  lVOIPDetailsLevel = new QLabel(QStringLiteral("VOIP részletező:"), billing);
  cbVOIPDetailsLevel = Named(new QComboBox(billing), "cbVOIPDetailsLevel");
  // The stored level is the index itself, without the shift cbPayMode has. The same holds for
  // cbFedlap below.
  cbVOIPDetailsLevel->addItems({QStringLiteral("Hivásirányonként"), QStringLiteral("Minden hívás külön")});
  lFedlap = new QLabel(QStringLiteral("Fedlap:"), billing);
  cbFedlap = Named(new QComboBox(billing), "cbFedlap");
  cbFedlap->addItems({QStringLiteral("Alapértelmezett"), QStringLiteral("Mindig legyen"), QStringLiteral("Sose legyen")});
  Row(bg, 0, 0, lPayMode, cbPayMode, 3);
  Row(bg, 1, 0, lPayRate, cbPayRate, 3);
  Row(bg, 2, 0, lMergeInvoices, chkMergeInvoices);
  Row(bg, 2, 2, lShowSzolgIdo, chkShowSzolgIdo);
  bg->addWidget(lFizHat, 3, 0);
  bg->addWidget(chkFizHat, 3, 1);
  bg->addWidget(edFizHat, 3, 2);
  bg->addWidget(lFizHatNap, 3, 3);
  Row(bg, 4, 0, lVOIPDetailsLevel, cbVOIPDetailsLevel, 3);
  Row(bg, 5, 0, lFedlap, cbFedlap, 3);
  lower->addWidget(billing);

  auto* other = new QGroupBox(QStringLiteral("Egyéb információk"), p);
  auto* og = new QGridLayout(other);
  lbCreated = Named(new QLabel(kUnknown, other), "lbCreated");
  lbClosed = Named(new QLabel(kUnknown, other), "lbClosed");
  lbClientCode = Named(new QLabel(kUnknown, other), "lbClientCode");
  Row(og, 0, 0, new QLabel(QStringLiteral("Létrehozva:"), other), lbCreated);
  Row(og, 1, 0, new QLabel(QStringLiteral("Lezárva:"), other), lbClosed);
  Row(og, 2, 0, new QLabel(QStringLiteral("Ügyfél kód:"), other), lbClientCode);
  btnShowContracts = Named(new QPushButton(QStringLiteral("Szerződések megtekintése >>"), other), "btnShowContracts");
  og->addWidget(btnShowContracts, 3, 0, 1, 2);
  lower->addWidget(other);

  using K = D::Kind;
  Track(lPartnerName, edPartnerName, K::ckEdit);
  Track(lPartnerMName, edPartnerMName, K::ckEdit);
  Track(lBirthPlace, edBirthPlace, K::ckEdit);
  Track(lBirthDate, dtpBirthDate, K::ckDateTime);
  Track(lCity, cbCity, K::ckCombo);
  Track(lAddress, edAddress, K::ckEdit);
  Track(lPhone, edPhone, K::ckEdit);
  Track(lComment, meComment, K::ckMemo);
  Track(lAdoszam, edAdoszam, K::ckEdit);
  Track(lStatus, cbStatus, K::ckCombo);
  Track(lPartnerType, cbPartnerType, K::ckCombo);
  Track(lBankszamla, edBankszamla, K::ckMaskEdit);
  Track(lLeanykorinev, edLeanykorinev, K::ckEdit);
  Track(lPartnerID, edPartnerID, K::ckEdit);
  Track(lBankAccountExt, edBankAccountExt, K::ckEdit);
  Track(lClientComment, meClientComment, K::ckMemo);
  Track(lCOMName, edCOMName, K::ckEdit);
  Track(lCOMPhone, edCOMPhone, K::ckEdit);
  Track(lCOMEmail, edCOMEmail, K::ckEdit);
  Track(lPostAddress, chkPostAddress, K::ckCheckBox);
  Track(lPostName, edPostName, K::ckEdit);
  Track(lPostIrsz, edPostIrsz, K::ckEdit);
  Track(lPostAddress1, edPostAddress1, K::ckEdit);
  Track(lPostAddress2, edPostAddress2, K::ckEdit);
  Track(lPayMode, cbPayMode, K::ckCombo);
  // These two mark the partner changed like every other box.
  Track(lMergeInvoices, chkMergeInvoices, K::ckCheckBox);
  // The label is paired with the day count, not with its box. chkFizHat has no descriptor of its
  // own, so its click handler below looks after the changed mark.
  Track(lFizHat, edFizHat, K::ckEdit);
  Track(lPayRate, cbPayRate, K::ckCombo);
  Track(lShowSzolgIdo, chkShowSzolgIdo, K::ckCheckBox);
  Track(lVOIPDetailsLevel, cbVOIPDetailsLevel, K::ckCombo);
  Track(lFedlap, cbFedlap, K::ckCombo);

  connect(cbPartnerType, &QComboBox::currentIndexChanged, this, [this] { PartnerTypeChanged(); });
  // clicked comes from the operator or from click(), not from setChecked, so loading a partner
  // does not run this. LoadPartnerPage and ClearPartnerPage therefore set the enabled state of the
  // days themselves.
  connect(chkFizHat, &QCheckBox::clicked, this, [this](bool on) {
    edFizHat->setEnabled(on);
    lFizHatNap->setEnabled(on);
    if (!on) {
      edFizHat->setText(QStringLiteral("0"));
      // Set by hand because the text may already have been "0", in which case setText reports no
      // change and the tracking stays silent.
      FForm.FDataChanged = true;
    }
  });
  connect(btnNewCity, &QPushButton::clicked, this, &TPartnerPage::btnNewCityClick);
  connect(btnShowContracts, &QPushButton::clicked, this,
          [this] { FForm.pgPartners->setCurrentWidget(FForm.tsLocations); });
  connect(cbCity->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    // Typed text does not choose an entry by itself, yet the save reads the id of the chosen one.
    // MatchFixedString compares the whole text without regard to case, so "szeged (6720)" finds
    // "Szeged (6720)".
    const int at = cbCity->findText(cbCity->currentText(), Qt::MatchFixedString);
    if (at >= 0 && at != cbCity->currentIndex()) cbCity->setCurrentIndex(at);
  });
  edAdoszam->installEventFilter(this);
  connect(edAdoszam, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text != text.toUpper()) {
      // setText puts the cursor at the end, so its place is kept and restored; otherwise typing in
      // the middle of the number would jump. textEdited is not sent for setText, so this handler
      // does not call itself.
      const int at = edAdoszam->cursorPosition();
      edAdoszam->setText(text.toUpper());
      edAdoszam->setCursorPosition(at);
    }
  });
  // Clickable labels toggle their boxes under the editable rule.
  for (auto [l, box] : {std::pair{lPostAddress, chkPostAddress}, std::pair{lMergeInvoices, chkMergeInvoices},
                        std::pair{lFizHat, chkFizHat}, std::pair{lShowSzolgIdo, chkShowSzolgIdo}}) {
    // The buddy link is how eventFilter finds the box that belongs to a clicked label.
    l->setBuddy(box);
    l->installEventFilter(this);
  }
}

// Adapts the page to a person or a company: edAdoszam serves both as identity card number and as
// tax number, so its label has to follow the type. Loading and clearing call this directly too,
// because the combo sends no signal when its index stays the same.
void TPartnerPage::PartnerTypeChanged() {
  const bool company = cbPartnerType->currentIndex() == 1;
  lAdoszam->setText(company ? QStringLiteral("Adószám:") : QStringLiteral("Sz.ig.sz:"));
  // A company has no maiden name. The text is discarded, so switching back to a person does not
  // bring it back.
  if (company) edLeanykorinev->clear();
  edLeanykorinev->setEnabled(!company);
  if (!FForm.FLoadingPage) FForm.FDataChanged = true;
}

// Rebuilds the city list and keeps the choice by city id, since positions may shift when a city is
// added. FCityRows owns the rows, while the combo holds just the text and the id.
void TPartnerPage::FillCities() {
  const int chosen = cbCity->currentIndex() >= 0 ? cbCity->currentData().toInt() : -1;
  // Clearing and refilling would otherwise send index changes and mark the partner changed.
  const QSignalBlocker block(cbCity);
  cbCity->clear();
  FCityRows.clear();
  if (!FHandler.ClientData().LoadCities(&FCityRows)) {
    // Drops whatever was read before the failure, so the list ends up empty instead of partial.
    FCityRows.clear();
    ShowPrefixedError(QStringLiteral("Sikertlen a városok betöltése!"));
  }
  for (const auto& row : FCityRows)
    cbCity->addItem(TextAt(row.get(), city_col::kName) + QStringLiteral(" (") + TextAt(row.get(), city_col::kZip) +
                        QLatin1Char(')'),
                    IntAt(row.get(), city_col::kId));
  // With no earlier choice, or when its id is gone from the list, findData gives -1 and the combo
  // is left without a selection.
  cbCity->setCurrentIndex(cbCity->findData(chosen));
}

void TPartnerPage::btnNewCityClick() {
  // A nonzero isp_name_id means the cities are kept in the other system, so none may be made here.
  // LoadPartnerPage disables the button under the same setting.
  if (FHandler.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() != 0) {
    ShowErrorMessage(QStringLiteral("A település módosítása csak NodREL -ból lehetséges! "));
    return;
  }
  const int id = AskNewCity(FHandler, &FForm);
  if (id <= 0) return;
  // The list has to be reloaded before the new id can be found in it. FillCities first restores
  // the former city, then the new one is chosen.
  FillCities();
  cbCity->setCurrentIndex(cbCity->findData(id));
  FForm.FDataChanged = true;
}

// Both tab levels must match: the outer control has to show the data tab and the inner one this
// page.
bool TPartnerPage::PartnerPageActive() const {
  return FForm.PageControl1->currentWidget() == FForm.tsData && FForm.pgPartners->currentWidget() == this;
}

// Records the present values as the originals that ValidatePartnerControl compares with, so it has
// to run after the last field is set. A control tracked in the constructor needs its entry here in
// the matching form: text, index, checked state or day number.
void TPartnerPage::StorePartnerBaselines() {
  for (QLineEdit* e : {edPartnerName, edLeanykorinev, edBankszamla, edPartnerMName, edBirthPlace, edAddress, edPhone,
                       edPartnerID, edCOMName, edCOMPhone, edCOMEmail, edAdoszam, edBankAccountExt, edPostName,
                       edPostIrsz, edPostAddress1, edPostAddress2, edFizHat})
    FForm.SetOriginalText(e, e->text());
  FForm.SetOriginalText(meComment, meComment->toPlainText());
  FForm.SetOriginalText(meClientComment, meClientComment->toPlainText());
  // The date is kept as its Julian day, a whole number a float field can hold: 2000-01-01 becomes
  // 2451545. The validator converts it back to an integer before comparing.
  FForm.SetOriginalFloat(dtpBirthDate, dtpBirthDate->date().toJulianDay());
  for (QComboBox* c : {cbCity, cbStatus, cbPartnerType, cbPayMode, cbPayRate, cbVOIPDetailsLevel, cbFedlap})
    FForm.SetOriginalInteger(c, c->currentIndex());
  for (QCheckBox* b : {chkPostAddress, chkMergeInvoices, chkShowSzolgIdo}) FForm.SetOriginalChecked(b, b->isChecked());
}

// Puts the page into the state of a new partner. The defaults become the baselines, so an
// untouched page counts as unchanged, although required fields such as the name are still invalid
// while empty.
void TPartnerPage::ClearPartnerPage() {
  FForm.FLoadingPage = true;
  FForm.EnableDescriptors(false);
  cbPartnerType->setCurrentIndex(0);
  PartnerTypeChanged();
  for (QLineEdit* e : {edPartnerName, edLeanykorinev, edBankszamla, edPartnerMName, edBirthPlace, edAddress, edPhone,
                       edPartnerID, edCOMName, edCOMPhone, edCOMEmail, edAdoszam, edBankAccountExt, edPostName,
                       edPostIrsz, edPostAddress1, edPostAddress2})
    e->clear();
  meComment->clear();
  meClientComment->clear();
  dtpBirthDate->setDate(kNoBirthDate);
  cbCity->setCurrentIndex(-1);
  // Choosing -1 has no effect when nothing was chosen before, so text typed without a match has to
  // be removed separately.
  cbCity->setEditText(QString());
  lbCreated->setText(kUnknown);
  lbClosed->setText(kUnknown);
  lbClientCode->setText(kUnknown);
  cbStatus->setCurrentIndex(2);
  chkPostAddress->setChecked(false);
  cbPayMode->setCurrentIndex(0);
  cbPayRate->setCurrentIndex(0);
  cbVOIPDetailsLevel->setCurrentIndex(0);
  cbFedlap->setCurrentIndex(0);
  chkMergeInvoices->setChecked(false);
  chkShowSzolgIdo->setChecked(true);
  chkFizHat->setChecked(false);
  // "0" and not empty, because the validator refuses an empty day count even when the box is off.
  edFizHat->setText(QStringLiteral("0"));
  edFizHat->setEnabled(false);
  lFizHatNap->setEnabled(false);
  FForm.EnableDescriptors(true);
  StorePartnerBaselines();
  // Zero stands for no stored partner; LoadPartnerPage puts the row's id here.
  FEditedClientId = 0;
  FForm.FLoadingPage = false;
  // Focus moves just when the page is in view, so clearing it in the background does not pull the
  // cursor away from another tab.
  if (PartnerPageActive()) edPartnerName->setFocus();
  FForm.FDataChanged = false;
}

// Shows one partner and lists its contracts. FLoadingPage stays raised until both are done, and
// FDataChanged is lowered after that, so the load leaves no changed mark behind.
void TPartnerPage::LoadPartnerPage(TPartnerDataObject* p) {
  FForm.FLoadingPage = true;
  FForm.EnableDescriptors(false);
  const bool company = TextAt(p, pc::kClientType) == u"company";
  const auto text = [p](int c) { return TextAt(p, c); };
  cbPartnerType->setCurrentIndex(company ? 1 : 0);
  // The type goes before the other fields because this call clears edLeanykorinev for a company;
  // run later, it would wipe the text just loaded.
  PartnerTypeChanged();
  edPartnerName->setText(text(pc::kName));
  edPartnerMName->setText(text(pc::kMName));
  edBirthPlace->setText(text(pc::kBirthplace));
  // The first ten characters drop a time part: "1980-05-17 00:00:00" is read as "1980-05-17".
  // Empty text or "0000-00-00" gives an invalid date and falls back to the "not given" date.
  const QDate birth = QDate::fromString(text(pc::kBirthdate).left(10), QStringLiteral("yyyy-MM-dd"));
  dtpBirthDate->setDate(birth.isValid() && birth > kNoBirthDate ? birth : kNoBirthDate);
  // A city id missing from the list gives -1 and leaves the field empty, which the validator
  // reports as invalid.
  cbCity->setCurrentIndex(cbCity->findData(IntAt(p, pc::kCityId)));
  edAddress->setText(text(pc::kAddress));
  edPhone->setText(text(pc::kPhone));
  meComment->setPlainText(text(pc::kComment));
  // Upper case is applied before the baseline is stored, matching what the field does to typed
  // text.
  edAdoszam->setText((company ? text(pc::kTaxNr) : text(pc::kIcNo)).toUpper());
  cbStatus->setCurrentIndex(StatusIndex(text(pc::kStatus)));
  edBankszamla->setText(text(pc::kBankAccount));
  edLeanykorinev->setText(text(pc::kMaidenName));
  edPartnerID->setText(text(pc::kPid));
  edBankAccountExt->setText(text(pc::kBankAccountExt));
  meClientComment->setPlainText(text(pc::kExtraComment));
  edCOMName->setText(text(pc::kComContact));
  edCOMPhone->setText(text(pc::kComPhone));
  edCOMEmail->setText(text(pc::kComEmail));
  chkPostAddress->setChecked(IntAt(p, pc::kPostAddr) != 0);
  edPostName->setText(text(pc::kPostName));
  edPostIrsz->setText(text(pc::kPostZip));
  edPostAddress1->setText(text(pc::kPostAddr1));
  edPostAddress2->setText(text(pc::kPostAddr2));
  // Shifts the stored mode to its entry and keeps it within the list: -1 gives 0, 3 gives 4, and
  // an unknown 7 would be 8 and is cut to 4.
  cbPayMode->setCurrentIndex(qBound(0, IntAt(p, pc::kPayMode) + 1, 4));
  chkMergeInvoices->setChecked(IntAt(p, pc::kMergeInv) != 0);
  // A term of 0 days means no deadline of the partner's own, so the box is off and the day count
  // is disabled.
  chkFizHat->setChecked(IntAt(p, pc::kPayTerm) > 0);
  edFizHat->setText(QString::number(IntAt(p, pc::kPayTerm)));
  edFizHat->setEnabled(chkFizHat->isChecked());
  lFizHatNap->setEnabled(chkFizHat->isChecked());
  cbPayRate->setCurrentIndex(PayRateIndex(IntAt(p, pc::kPayRateMonth)));
  chkShowSzolgIdo->setChecked(IntAt(p, pc::kSzolgIdo) != 0);
  cbVOIPDetailsLevel->setCurrentIndex(qBound(0, IntAt(p, pc::kVoipDetailsLevel), 1));
  cbFedlap->setCurrentIndex(qBound(0, IntAt(p, pc::kFedlap), 2));
  lbCreated->setText(kUnknown);
  lbClosed->setText(kUnknown);
  lbClientCode->setText(text(pc::kId));
  FForm.EnableDescriptors(true);
  StorePartnerBaselines();
  FEditedClientId = IntAt(p, pc::kId);
  // The contracts page gets the client id before it lists, so a contract begun there can be tied
  // to this partner.
  FForm.tsLocations->FContractClientId = FEditedClientId;
  FForm.tsLocations->ListContracts(p);
  btnNewCity->setEnabled(FForm.FEditable &&
                         FHandler.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() == 0);
  chkFizHat->setEnabled(FForm.FieldsEditable());
  FForm.FLoadingPage = false;
  FForm.FDataChanged = false;
  // Comes last because the states depend on the baselines, the enabled fields and the lowered
  // changed mark.
  FForm.RefreshControlStates();
}

// Gives the state of one control: invalid, changed against its baseline, unchanged or not
// applicable. Several rules depend on other controls, such as the partner type, the pay mode and
// the postal box, so a change in those can alter the answer for a field nobody touched.
int TPartnerPage::ValidatePartnerControl(TControlDescriptor* d) {
  QWidget* c = d->FControl;
  TSystemSettings& s = FHandler.Settings();
  // With an isp_name_id set and no clients_table named, the partner's fields take no part in
  // validation, except while a new supplier is being entered.
  if (!FForm.NewSupplierMode && s.GetSetting(QStringLiteral("isp_name_id")).AsInteger() > 0 &&
      s.GetSetting(QStringLiteral("clients_table")).AsString().isEmpty())
    return D::dsNotApplicable;
  const bool company = cbPartnerType->currentIndex() == 1;
  if (auto* e = qobject_cast<QLineEdit*>(c)) {
    const QString t = e->text();
    const int changed = Changed(t != d->FOriginalText);
    if (e == edPartnerName || e == edAddress) return t.isEmpty() ? D::dsInvalid : changed;
    // A disabled field counts as unchanged, so text left in it cannot hold up or trigger a save.
    if (e == edPartnerMName || e == edBirthPlace) return e->isEnabled() ? changed : D::dsUnchanged;
    if (e == edAdoszam) return Changed(t.trimmed() != d->FOriginalText.trimmed());
    if (e == edBankszamla) {
      // Undoes the shift of the combo: index 1, "Átutalás", gives 0 and index 4, "Csop. beszedés",
      // gives 3. These two modes need an account number; the others accept an empty one.
      const int mode = cbPayMode->currentIndex() - 1;
      if (!HasDigit(t) && (mode == 0 || mode == 3)) return D::dsInvalid;
      return changed;
    }
    if (e == edPhone) return t.isEmpty() || !IsValidPhoneList(t) ? D::dsInvalid : changed;
    if (e == edPartnerID) {
      // Compared as numbers, with empty equal to 0: clearing "0" is no change, clearing "12" is
      // one, and "012" against "12" is none. Text that is not an integer is invalid.
      if (t.isEmpty()) return Changed(d->FOriginalText.toInt() != 0);
      bool ok = false;
      const int pid = t.toInt(&ok);
      return !ok ? D::dsInvalid : Changed(pid != d->FOriginalText.toInt());
    }
    if (e == edCOMPhone) {
      // A company must give a contact phone. A person may leave it empty, but what is entered has
      // to pass the same check.
      if (company && (t.isEmpty() || !IsValidPhoneList(t))) return D::dsInvalid;
      if (!t.isEmpty() && !IsValidPhoneList(t)) return D::dsInvalid;
      return changed;
    }
    if (e == edCOMEmail) {
      // A company needs exactly one valid address here, while a person may give none or a list of
      // valid ones.
      if (company && (t.isEmpty() || ContactItems(t).size() != 1 || !IsValidEmail(t))) return D::dsInvalid;
      if (!t.isEmpty() && !IsValidEmailList(t)) return D::dsInvalid;
      return changed;
    }
    // The postal fields are required just while they are enabled, which UpdateControls ties to
    // chkPostAddress. The zip below may stay empty, but if given it must be one to nine digits.
    if (e == edPostName || e == edPostAddress1 || e == edPostAddress2)
      return e->isEnabled() && t.isEmpty() ? D::dsInvalid : changed;
    if (e == edPostIrsz) {
      static const QRegularExpression zip(QStringLiteral("^[0-9]{1,9}$"));
      return !t.isEmpty() && e->isEnabled() && !zip.match(t).hasMatch() ? D::dsInvalid : changed;
    }
    if (e == edFizHat) return !IsNonNegativeInteger(t) ? D::dsInvalid : changed;
    return changed;
  }
  if (auto* m = qobject_cast<QPlainTextEdit*>(c)) return Changed(m->toPlainText() != d->FOriginalText);
  if (auto* b = qobject_cast<QCheckBox*>(c)) return Changed(b->isChecked() != d->FOriginalChecked);
  if (auto* dt = qobject_cast<QDateEdit*>(c))
    return dt->isEnabled() ? Changed(dt->date().toJulianDay() != qint64(d->FOriginalFloat)) : D::dsUnchanged;
  if (auto* cb = qobject_cast<QComboBox*>(c)) {
    const int changed = Changed(cb->currentIndex() != d->FOriginalInteger);
    if (cb == cbPartnerType || cb == cbStatus || cb == cbPayMode) return cb->currentIndex() < 0 ? D::dsInvalid : changed;
    // Judges the text alone; whether a listed city is really chosen is tested by
    // CheckPartnerFields.
    if (cb == cbCity) return cb->currentText().isEmpty() ? D::dsInvalid : changed;
    return changed;
  }
  return D::dsUnchanged;
}

// The last check before a save, for rules that need a message of their own. It stops at the first
// failure and puts the focus on the field concerned, so the operator meets one problem at a time.
bool TPartnerPage::CheckPartnerFields() {
  const int mode = cbPayMode->currentIndex() - 1;
  if ((mode == 0 || mode == 3) && !HasDigit(edBankszamla->text())) {
    ShowErrorMessage(QStringLiteral("A fizetési mód Átutalás vagy Csoportos beszedési megbízás - ehhez kötelező "
                                    "megadni bankszámlaszámot!"));
    edBankszamla->setFocus();
    return false;
  }
  if (cbCity->currentIndex() < 0) {
    ShowErrorMessage(QStringLiteral("A települést meg kell adnia!"));
    cbCity->setFocus();
    return false;
  }
  return true;
}

// Reads the page into the save structure without checking it. It relies on validation having
// passed, since toInt turns unreadable text into 0 and an unchosen city has no id.
TPartnerSave TPartnerPage::PageValues() const {
  TPartnerSave s;
  TClientFields& c = s.fields;
  // The type also decides where edAdoszam goes: to taxNr for a company and to icNo for a person.
  // The other of the two is not set here.
  const bool company = cbPartnerType->currentIndex() == 1;
  c.clientType = company ? 1 : 0;
  c.name = edPartnerName->text();
  c.mname = edPartnerMName->text();
  c.birthplace = edBirthPlace->text();
  // The picker's lowest date becomes an invalid QDate, the form in which a missing birth date is
  // passed on.
  c.birthdate = dtpBirthDate->date() > kNoBirthDate ? dtpBirthDate->date() : QDate();
  c.address = edAddress->text();
  c.cityId = cbCity->currentData().toInt();
  c.phone = edPhone->text();
  c.comPhone = edCOMPhone->text();
  c.comEmail = edCOMEmail->text();
  c.comContact = edCOMName->text();
  (company ? c.taxNr : c.icNo) = edAdoszam->text().trimmed().toUpper();
  c.comment = meComment->toPlainText();
  c.clientStatus = cbStatus->currentIndex();
  c.maidenName = edLeanykorinev->text();
  // Without a digit the masked field holds just its dashes, so an empty string is saved in place
  // of "--".
  c.bankAccountNumber = HasDigit(edBankszamla->text()) ? edBankszamla->text() : QString();
  c.bankAccountExt = edBankAccountExt->text();
  c.pid = edPartnerID->text().toInt();
  TClientBilling& b = s.billing;
  b.postAddr = chkPostAddress->isChecked() ? 1 : 0;
  b.name = edPostName->text();
  b.addr1 = edPostAddress1->text();
  b.addr2 = edPostAddress2->text();
  b.zipcode = edPostIrsz->text();
  // The reverse of the shift in LoadPartnerPage: the first entry is saved as -1 and the last,
  // index 4, as 3.
  b.paymode = cbPayMode->currentIndex() - 1;
  b.mergeInv = chkMergeInvoices->isChecked() ? 1 : 0;
  b.payTerm = edFizHat->text().toInt();
  b.payRateMonth = PayRateMonths(cbPayRate->currentIndex());
  b.szolgIdo = chkShowSzolgIdo->isChecked() ? 1 : 0;
  b.voipDetailsLevel = cbVOIPDetailsLevel->currentIndex();
  b.fedlap = cbFedlap->currentIndex();
  b.extraComment = meClientComment->toPlainText();
  return s;
}

// Brings the enabled state of dependent fields in line with the type, the settings and the postal
// box. States are compared before they are set, so a call that finds nothing to alter does no
// work.
void TPartnerPage::UpdateControls() {
  const bool person = cbPartnerType->currentIndex() != 1;
  const bool own = FHandler.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() == 0;
  // A person's details can be edited when partners are kept here, and for a new supplier of either
  // type. The maiden name below asks for a person as well, so a new company supplier gets the
  // birth fields but not that one.
  const bool personFields = (person && own) || FForm.NewSupplierMode;
  for (QWidget* w : std::initializer_list<QWidget*>{edPartnerMName, lPartnerMName, edBirthPlace, lBirthPlace,
                                                    dtpBirthDate, lBirthDate})
    if (w->isEnabled() != personFields) w->setEnabled(personFields);
  if (edLeanykorinev->isEnabled() != (personFields && person)) {
    edLeanykorinev->setEnabled(personFields && person);
    lLeanykorinev->setEnabled(personFields && person);
  }
  const bool post = chkPostAddress->isChecked();
  if (edPostName->isEnabled() != post) {
    for (QWidget* w : std::initializer_list<QWidget*>{edPostName, edPostIrsz, edPostAddress1, edPostAddress2,
                                                      lPostName, lPostIrsz, lPostAddress1, lPostAddress2})
      w->setEnabled(post);
    // The validator looks at whether the postal fields are enabled, so their states have to be
    // worked out again after the switch; an empty name becomes invalid when the box is ticked.
    FForm.RefreshControlStates();
  }
}

bool TPartnerPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edAdoszam && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Swallows Enter in this field, so it reaches neither the line editor nor the windows around
    // it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  if (auto* label = qobject_cast<QLabel*>(watched); label && event->type() == QEvent::MouseButtonRelease) {
    // A clickable label toggles its box, under the editable rule ("Forwarding" aside).
    if (auto* box = qobject_cast<QCheckBox*>(label->buddy()); box && box->isEnabled() && FForm.FieldsEditable())
      box->click();
  }
  // A label's release is passed on after its box was toggled, so the label still handles its own
  // mouse events.
  return QWidget::eventFilter(watched, event);
}

}  // namespace ledvik
