/*
 * Sorts unprinted invoices into lists by page count, then sends one chosen list to the printer.
 * Preparing fills FRows and works them off into FLists; printing takes items from the list the
 * operator picked in cbInvoices. Both phases run on tProgress, one item per tick, with FRunState
 * saying which is active. A print start needs a finished preparation, a usable journal and a
 * confirmed print dialog. The journal remembers which jobs of an item the printer has taken, so an
 * interrupted item can resume. The reports read their print positions from the stored settings, so
 * these are saved before each phase.
 */
#include "invoicing/NyomdaForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "data/ChequeCodes.h"
#include "data/InvoicePrintValues.h"
#include "data/MySQLHandler.h"
#include "data/invoices/IssuedInvoices.h"
#include "invoicing/WidgetNames.h"
#include "platform/report/ReportEngine.h"
#include "ui/FormPlacement.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/ReportPrinting.h"

namespace ledvik {

namespace {

const QString kNormal = QStringLiteral("NORMALSZAMLA");
const QString kCheque51 = QStringLiteral("CSEKKSZAMLA51");
const QString kSummaryNormal = QStringLiteral("TRIPLEPLAY_OSSZESITO_NORMAL");
const QString kSummaryCheque = QStringLiteral("TRIPLEPLAY_OSSZESITO_CSEKK");
const QString kSummaryCheque51 = QStringLiteral("TRIPLEPLAY_OSSZESITO_CSEKK_TC51");
// Not a template name like those above: it stands in the display panels where an invoice number
// would, while a group's summary is current or next.
const QString kSummaryMark = QStringLiteral("SZLA. ÖSSZ.");

// The print positions: control, setting, label, and the tab they stand on.
struct TPositionSpec {
  const char* control;
  // Key of the stored value. LoadPositions and SavePositions go through it, so renaming one loses
  // the link to the value already saved.
  const char* setting;
  const char* label;
  // Counts only the three position tabs, not the tabs of PageControl1: page 0 is the second tab,
  // since the general one comes first.
  int page;
};
// BuildLayout makes one spin box per row, in this order within a tab. Control and setting names
// are read as Latin-1 and labels as UTF-8, so accented letters belong only in the labels.
const TPositionSpec kPositionSpecs[] = {
    {"edCsekkShiftX", "SzolgCsekkShiftXNyomda", "Csekk felirat eltolás (vízszintes):", 0},
    {"edCsekkShift", "SzolgCsekkShiftYNyomda", "Csekk felirat eltolás (függőleges):", 0},
    {"edCsekkShiftMB", "SzolgCsekkShiftMBNyomda", "Csekk felirat (megbízóazonosító) eltolás (vízszintes):", 0},
    {"edCsekkShiftMBY", "SzolgCsekkShiftMBYNyomda", "Csekk felirat (megbízóazonosító) eltolás (függőleges):", 0},
    {"edPostShiftCsekkX", "SzolgPostShiftCsekkXNyomda", "Csekk postázási cím eltolás (vízszintes):", 0},
    {"edPostShiftCsekkY", "SzolgPostShiftCsekkYNyomda", "Csekk postázási cím eltolás (függőleges):", 0},
    {"edCsekkShiftMegbizoNevX", "SzolgCsekkShiftMegbizoNevXNyomda", "Csekk megbízó adatai eltolás (vízszintes):", 0},
    {"edCsekkShiftMegbizoNevY", "SzolgCsekkShiftMegbizoNevYNyomda", "Csekk megbízó adatai eltolás (függőleges):", 0},
    {"edPostShiftX", "SzolgPostShiftXNyomda", "Postázási cím eltolás (vízszintes):", 1},
    {"edPostShiftY", "SzolgPostShiftYNyomda", "Postázási cím eltolás (függőleges):", 1},
    {"edTC51QRCodeX", "SzolgCsekkTC51QRCodeX", "QR-kód (vízszintes):", 2},
    {"edTC51QRCodeY", "SzolgCsekkTC51QRCodeY", "QR-kód (függőleges):", 2},
    {"edTC51FVX", "SzolgCsekkTC51FVX", "Feladóvevény számlatulajdonos (vízszintes):", 2},
    {"edTC51FVY", "SzolgCsekkTC51FVY", "Feladóvevény számlatulajdonos (függőleges):", 2},
    {"edTC51OCRX", "SzolgCsekkTC51OCRX", "OCR sorok (vízszintes):", 2},
    {"edTC51OCRY", "SzolgCsekkTC51OCRY", "OCR sorok (függőleges):", 2},
    {"edTC51OCR2X", "SzolgCsekkTC51OCR2X", "Feladóvevény OCR sor (vízszintes):", 2},
    {"edTC51OCR2Y", "SzolgCsekkTC51OCR2Y", "Feladóvevény OCR sor (függőleges):", 2},
    {"edTC51FMCodeX", "SzolgCsekkTC51FMCodeX", "FM azonosító kód (vízszintes):", 2},
    {"edTC51FMCodeY", "SzolgCsekkTC51FMCodeY", "FM azonosító kód (függőleges):", 2},
};
// The three item-index settings beside the positions.
const char* const kNormalBin = "SzolgNormalBinNyomda";
const char* const kChequeBin = "SzolgCsekkBinNyomda";
// Like the two tray settings, this keeps a combo index and not a text, so reordering the items of
// the combo changes what a stored number selects.
const char* const kOrderSetting = "SzolgOrderNyomda";

QLabel* Panel(QWidget* parent, const char* name) {
  auto* l = Named(new QLabel(QStringLiteral("-"), parent), name);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(130);
  return l;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = Named(new QComboBox(parent), name);
  c->addItems(items);
  c->setCurrentIndex(0);
  return c;
}

QString SettingText(TSystemSettings& s, const char* key) { return s.GetSetting(QString::fromLatin1(key)).AsString(); }

}  // namespace

// BuildLayout must run before anything loads settings, because it fills FPositions. The settings
// themselves are read at the first show, not here.
TNyomdaForm::TNyomdaForm(TMySQLHandler& handler, QWidget* parent)
    : QWidget(parent),
      FHandler(handler),
      FData(handler.NyomdaData()) {
  setObjectName(QStringLiteral("NyomdaForm"));
  setWindowTitle(QStringLiteral("Nyomda"));
  setAttribute(Qt::WA_DeleteOnClose, false);  // closing frees it by deleteLater
  BuildLayout();
  tProgress = Named(new QTimer(this), "tProgress");
  // One millisecond is enough to return to the event loop between two items, so the window
  // repaints and its buttons answer during a long run.
  tProgress->setInterval(1);
  tProgress->stop();
  connect(tProgress, &QTimer::timeout, this, &TNyomdaForm::tProgressTimer);
}

TNyomdaForm::~TNyomdaForm() = default;

// Creates the widgets, records the position spin boxes in FPositions and connects the buttons. It
// may run only once, since a second call would append the positions again.
void TNyomdaForm::BuildLayout() {
  auto* root = new QVBoxLayout(this);
  auto* prepare = new QGroupBox(QStringLiteral("   Előkészítés   "), this);
  auto* pg = new QGridLayout(prepare);
  btnPrepare = Named(new QPushButton(QStringLiteral("Előkészítés indítása"), prepare), "btnPrepare");
  pbCalculation = Named(new QProgressBar(prepare), "pbCalculation");
  lPosition = Named(new QLabel(QStringLiteral("-"), prepare), "lPosition");
  cbKind = Combo(prepare, "cbKind", {QStringLiteral("Minden fizetési mód"), QStringLiteral("Csekkes"),
                                     QStringLiteral("Nem csekkes")});
  chkTriplePlay = Named(new QCheckBox(QStringLiteral("TriplePlay"), prepare), "chkTriplePlay");
  chkGyartoTeszt = Named(new QCheckBox(QStringLiteral("Gyártói teszt"), prepare), "chkGyartoTeszt");
  pg->addWidget(btnPrepare, 0, 0);
  pg->addWidget(cbKind, 0, 1);
  pg->addWidget(chkTriplePlay, 0, 2);
  pg->addWidget(chkGyartoTeszt, 0, 3);
  pg->addWidget(pbCalculation, 1, 0, 1, 3);
  pg->addWidget(lPosition, 1, 3);
  root->addWidget(prepare);

  auto* print = new QGroupBox(QStringLiteral("   Nyomtatás   "), this);
  auto* ng = new QGridLayout(print);
  pLast = Panel(print, "pLast");
  pAct = Panel(print, "pAct");
  pNext = Panel(print, "pNext");
  const char* captions[] = {"Előző", "Nyomtatás alatt", "Következő"};
  QLabel* panels[] = {pLast, pAct, pNext};
  // captions and panels are matched by index, so both arrays must keep the order previous,
  // current, next.
  for (int i = 0; i < 3; ++i) {
    ng->addWidget(new QLabel(QString::fromUtf8(captions[i]), print), 0, i, Qt::AlignCenter);
    ng->addWidget(panels[i], 1, i);
  }
  ng->addWidget(new QLabel(QStringLiteral("Ezeket nyomtassa:"), print), 2, 0);
  // Empty until a preparation has finished. With no current item the print button does nothing.
  cbInvoices = Named(new QComboBox(print), "cbInvoices");
  ng->addWidget(cbInvoices, 2, 1, 1, 2);
  ng->addWidget(new QLabel(QStringLiteral("Nyomtatásra vár még:"), print), 3, 0);
  lPrintCount = Named(new QLabel(QStringLiteral("0"), print), "lPrintCount");
  ng->addWidget(lPrintCount, 3, 1);
  btnPrintNormal1 = Named(new QPushButton(QStringLiteral("Nyomtatás indítása!"), print), "btnPrintNormal1");
  ng->addWidget(btnPrintNormal1, 3, 2);
  root->addWidget(print);

  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  auto* general = new QWidget(PageControl1);
  auto* gg = new QGridLayout(general);
  // Each text equals its own index, and it is the index that goes to the printer as paper source.
  const QStringList bins{"0", "1", "2", "3", "4"};
  cbNormal = Combo(general, "cbNormal", bins);
  cbCsekk = Combo(general, "cbCsekk", bins);
  chkDuplex = Named(new QCheckBox(QStringLiteral("Duplex nyomtatás"), general), "chkDuplex");
  chkTest = Named(new QCheckBox(QStringLiteral("TESZT NYOMTATÁS"), general), "chkTest");
  // The print code compares the item text with "TC51", while FormShow selects by index, 1 for
  // TC51. Both the wording and the order matter.
  cbCsekkFormatum = Combo(general, "cbCsekkFormatum", {QStringLiteral("TC54"), QStringLiteral("TC51")});
  // The index goes as it is to ReadPreparation, so the order takes effect at the next preparation
  // and does not rearrange lists already made.
  cbOrder = Combo(general, "cbOrder", {QStringLiteral("Alapértelmezett"), QStringLiteral("Település szerint")});
  gg->addWidget(new QLabel(QStringLiteral("Normál papír tálca:"), general), 0, 0);
  gg->addWidget(cbNormal, 0, 1);
  gg->addWidget(new QLabel(QStringLiteral("Csekkes papír tálca:"), general), 1, 0);
  gg->addWidget(cbCsekk, 1, 1);
  gg->addWidget(chkDuplex, 2, 0);
  gg->addWidget(chkTest, 2, 1);
  gg->addWidget(new QLabel(QStringLiteral("Csekk formátum:"), general), 3, 0);
  gg->addWidget(cbCsekkFormatum, 3, 1);
  gg->addWidget(new QLabel(QStringLiteral("Nyomtatási sorrend:"), general), 4, 0);
  gg->addWidget(cbOrder, 4, 1);
  gg->setRowStretch(5, 1);
  PageControl1->addTab(general, QStringLiteral("Általános"));
  const char* pages[] = {"Pozíciók (csekk)", "Pozíciók (általános)", "Pozíciók (TC51)"};
  for (int p = 0; p < 3; ++p) {
    auto* page = new QWidget(PageControl1);
    auto* grid = new QGridLayout(page);
    int row = 0;
    // The whole table is walked for each tab and rows of other tabs are skipped, so the grid row
    // is counted separately from the table index.
    for (const TPositionSpec& spec : kPositionSpecs) {
      if (spec.page != p) continue;
      auto* edit = Named(new QSpinBox(page), spec.control);
      // Set before any value is loaded: the spin box's default range of 0 to 99 would turn
      // negative shifts into 0. A stored 150 shows as 100 and is saved as 100 the next time.
      edit->setRange(-100, 100);
      grid->addWidget(new QLabel(QString::fromUtf8(spec.label), page), row, 0);
      grid->addWidget(edit, row, 1);
      grid->addWidget(new QLabel(QStringLiteral("egység"), page), row, 2);
      FPositions.append({spec.control, spec.setting, edit});
      ++row;
    }
    // row now stands one past the last used row, so the empty space gathers below the fields.
    grid->setRowStretch(row, 1);
    PageControl1->addTab(page, QString::fromUtf8(pages[p]));
  }
  root->addWidget(PageControl1, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  btnClose = Named(new QPushButton(QStringLiteral("Bezárás"), this), "btnClose");
  buttons->addWidget(btnClose);
  root->addLayout(buttons);

  connect(btnPrepare, &QPushButton::clicked, this, &TNyomdaForm::btnPrepareClick);
  connect(btnPrintNormal1, &QPushButton::clicked, this, &TNyomdaForm::btnPrintNormal1Click);
  connect(btnClose, &QPushButton::clicked, this, &TNyomdaForm::btnCloseClick);
  resize(640, 560);
}

// ---------------------------------------------------------------- show, close, settings

void TNyomdaForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event whenever the window appears again, for example after being hidden.
  // Without this guard FormShow would reset the run state and clear the prepared lists each time.
  if (FShown) return;
  FShown = true;
  FormShow();
}

// Asked anew at each use and not cached. It decides whether the support test is offered, and both
// the prepare and the print start check it again.
bool TNyomdaForm::IsSupportUser() const { return IsMakerSupportUser(FHandler.Settings().UserName()); }

void TNyomdaForm::FormShow() {
  // The postal QR content comes from the program's own stand-in module:
  // there is no library to write out or load here.
  pbCalculation->setValue(0);
  ShowDisplay(QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
  lPosition->setText(QStringLiteral("-"));
  lPrintCount->setText(QStringLiteral("0"));
  // Starting from Idle matters because both start buttons return at once in any other state.
  FRunState = Idle;
  ResetPrintLists();
  LoadPositions();
  // Only the starting choice comes from the setting. SavePositions does not store the cheque
  // format, so a change made here lasts as long as the window.
  cbCsekkFormatum->setCurrentIndex(FHandler.Settings().GetSetting(QStringLiteral("tc51_enabled")).AsBoolean() ? 1 : 0);
  int companies = 0;
  // A failed count is treated as no second company: the TriplePlay box stays hidden and the window
  // remains usable for ordinary runs.
  if (!FData.SecondCompanyCount(companies)) {
    companies = 0;
    Log(QStringLiteral("The second companies could not be counted: ") + FHandler.LastError());
  }
  chkTriplePlay->setVisible(companies > 0);
  if (companies <= 0) chkTriplePlay->setChecked(false);
  chkGyartoTeszt->setVisible(IsSupportUser());
  if (!IsSupportUser()) chkGyartoTeszt->setChecked(false);
}

// Puts the stored values back into the fields. It also runs when a preparation or a print ends, so
// a number typed during the run is then replaced by the stored one.
void TNyomdaForm::LoadPositions() {
  TSystemSettings& s = FHandler.Settings();
  for (const TPosition& p : FPositions)
    p.edit->setValue(s.GetSetting(QString::fromLatin1(p.setting)).AsInteger());
  const auto index = [&s](const char* key, QComboBox* box) {
    const int i = s.GetSetting(QString::fromLatin1(key)).AsInteger();
    // Anything outside the list falls back to the first item: cbOrder has two items, so a stored 1
    // is kept, while 2 or -1 gives 0.
    box->setCurrentIndex(i >= 0 && i < box->count() ? i : 0);
  };
  index(kNormalBin, cbNormal);
  index(kChequeBin, cbCsekk);
  index(kOrderSetting, cbOrder);
  ShowDisplay(FLast, FAct, FNext);
}

// Copies the fields into the settings and saves them under the two names below. The reports take
// their shifts from the settings and not from the spin boxes, so a run started without this call
// would print with older positions.
void TNyomdaForm::SavePositions() {
  TSystemSettings& s = FHandler.Settings();
  for (const TPosition& p : FPositions) s.GetSetting(QString::fromLatin1(p.setting)).SetInteger(p.edit->value());
  s.GetSetting(QString::fromLatin1(kNormalBin)).SetInteger(cbNormal->currentIndex());
  s.GetSetting(QString::fromLatin1(kChequeBin)).SetInteger(cbCsekk->currentIndex());
  s.GetSetting(QString::fromLatin1(kOrderSetting)).SetInteger(cbOrder->currentIndex());
  WriteNyomdaLog(QStringLiteral("Printer settings updated."));
  s.Save(QStringLiteral("Nyomda"));
  s.Save(QStringLiteral("TC51"));
}

// Writes a line to the printing-house log with the session's user, or 0 when the session has none.
// A failure goes to the program log, and the callers here ignore the result, so a lost log line
// does not stop a run.
bool TNyomdaForm::WriteNyomdaLog(const QString& message) {
  const TSettingElement* user = FHandler.Settings().GetSessionValue(QStringLiteral("UserID"));
  const bool ok = FData.WriteLog(message, user ? user->AsInteger() : 0, QDateTime::currentDateTime());
  if (!ok) Log(QStringLiteral("Printing-house log line not written: ") + message);
  return ok;
}

// Gives the user the invoices are paired and read for: the configured printing-house user when one
// is in use, else the session's, else 0. btnPrepareClick takes it once, so both queries work for
// the same user.
int TNyomdaForm::RunUserId() const {
  TSystemSettings& s = FHandler.Settings();
  if (s.IsPrintHouseUser()) return s.PrintHouseUserId();
  const TSettingElement* user = s.GetSessionValue(QStringLiteral("UserID"));
  return user ? user->AsInteger() : 0;
}

// The button and Escape come through here. Saving is done here and not in closeEvent, so closing
// by the window frame does not store the fields.
void TNyomdaForm::btnCloseClick() {
  SavePositions();
  tProgress->stop();
  ResetPrintLists();
  close();
}

// Setting Idle matters as well as stopping the timer: if the window closes while a tick is showing
// a message, tProgressTimer finds Idle when the tick returns and does not restart.
void TNyomdaForm::FormClose() {
  tProgress->stop();
  FRunState = Idle;
}

void TNyomdaForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
  DeleteHostFrame(this);
  // Deferred, because this object is still running its own event handler. It is destroyed once
  // control is back in the event loop.
  deleteLater();
}

void TNyomdaForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    btnCloseClick();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- print lists

void TNyomdaForm::ResetPrintLists() { FLists.Clear(); }
void TNyomdaForm::AddToPrintList(int id, int pageCount) { FLists.Add(id, pageCount); }
// Gives null when no list has this page count. PrintTick treats that like an empty list.
TPrintList* TNyomdaForm::FindPrintList(int pageCount) const { return FLists.Find(pageCount); }

void TNyomdaForm::FillPageCountList() {
  cbInvoices->clear();
  // The page count travels as item data, and the print start reads it back from there. The caption
  // is only for display, so its wording can change freely.
  for (const TPrintList* l : FLists.NonEmpty()) cbInvoices->addItem(TPrintLists::Caption(*l), l->PageCount);
  if (cbInvoices->count() > 0) cbInvoices->setCurrentIndex(0);
}

// Stores the three texts and shows them, with a dash for an empty one. The stored copies let a
// caller move the current number to the previous place by passing FAct.
void TNyomdaForm::ShowDisplay(const QString& previous, const QString& current, const QString& next) {
  // This must be the first assignment. Callers pass FAct as previous, by reference, so setting
  // FAct earlier would put the new number in both panels.
  FLast = previous.isEmpty() ? QStringLiteral("-") : previous;
  FAct = current.isEmpty() ? QStringLiteral("-") : current;
  FNext = next.isEmpty() ? QStringLiteral("-") : next;
  pLast->setText(FLast);
  pAct->setText(FAct);
  pNext->setText(FNext);
}

// ---------------------------------------------------------------- preparation

TNyomdaRunKind TNyomdaForm::RunKind() const {
  // isHidden tells whether the box itself was hidden. isVisible would also be false while the
  // window is not on screen, and the choice would be lost. With both boxes ticked, the support
  // test wins.
  if (!chkGyartoTeszt->isHidden() && chkGyartoTeszt->isChecked()) return TNyomdaRunKind::SupportTest;
  if (!chkTriplePlay->isHidden() && chkTriplePlay->isChecked()) return TNyomdaRunKind::TriplePlay;
  return TNyomdaRunKind::Ordinary;
}

void TNyomdaForm::btnPrepareClick() {
  if (FRunState != Idle) return;
  const TNyomdaRunKind kind = RunKind();
  if (kind == TNyomdaRunKind::SupportTest && !IsSupportUser()) {
    ShowErrorMessage(QStringLiteral("A gyártói teszt csak a gyártó felhasználójának érhető el!"));
    return;
  }
  WriteNyomdaLog(QStringLiteral("Prepare started"));
  const int user = RunUserId();
  int groups = 0;
  // Pairing comes before reading, because the rows read below can carry the group ids. It runs for
  // ordinary preparations too, and a failure leaves the previous lists as they were.
  if (!FData.PairCompanies(user, groups)) {
    const QString error = FHandler.LastError();
    WriteNyomdaLog(QStringLiteral("ERROR: invoices could not be paired: ") + error);
    ShowErrorLines({QStringLiteral("A számlák párosítása nem sikerült, az előkészítés megszakad!"), error});
    return;
  }
  SavePositions();
  FRows.clear();
  ResetPrintLists();
  // Remembered here so that ticking a box after the preparation cannot change how the prepared ids
  // are read. A group id taken for an invoice id would print the wrong document.
  FPreparedKind = kind;
  if (!FData.ReadPreparation({kind, cbKind->currentIndex(), cbOrder->currentIndex(), user}, FRows)) {
    const QString error = FHandler.LastError();
    WriteNyomdaLog(QStringLiteral("ERROR: invoices could not be read for prepare: ") + error);
    ShowErrorLines({QStringLiteral("A nyomtatandó számlák listája nem olvasható!"), error});
    FRows.clear();
    return;
  }
  const int count = int(FRows.size());
  // A progress bar with range 0 to 0 shows an endless busy animation, so an empty result still
  // gets a maximum of 1.
  pbCalculation->setMaximum(qMax(count, 1));
  pbCalculation->setValue(0);
  FRowPosition = 0;
  WriteNyomdaLog(QStringLiteral("Invoices found: ") + QString::number(count));
  lPosition->setText(QStringLiteral("0 / ") + QString::number(count));
  // With no rows the run still starts: the first tick finds nothing left and finishes in the
  // normal way.
  FRunState = Preparing;
  tProgress->start();
}

// The items are loaded only when the invoice itself was. Page counting and printing both need
// them, while NumberTextOf makes do with the head alone.
bool TNyomdaForm::LoadWithItems(TInvoice& invoice, int id) {
  return FHandler.IssuedInvoices().LoadInvoice(invoice, id) && FHandler.IssuedInvoices().LoadInvoiceItems(invoice);
}

// Finds the page count by preparing the whole report without printing it, through the same
// InvoiceReport as the print, so stored shifts apply here too. The result is 0 when the report
// cannot be made or prepared.
int TNyomdaForm::PreparedPages(TInvoice& invoice, const QString& templateName) {
  auto report = InvoiceReport(invoice, templateName);
  return report && LoadAndPrepareReport(*report) ? report->prepared().pageCount() : 0;
}

// Turns one row into an entry of the page-count lists. What the entry's id means depends on the
// kind: an invoice, a group, or, in a support test, either of them told apart by kNyomdaIdOffset.
void TNyomdaForm::PrepareRow(const TMySQLRow* row) {
  switch (FPreparedKind) {
    case TNyomdaRunKind::SupportTest: {
      const int group = IntAt(row, preparation_col::kGroupId);
      // Groups are moved above the offset so that one list can hold both sorts of id.
      // PrintSupportTestItem subtracts it again: group 7 is stored as kNyomdaIdOffset + 7.
      // Everything counts as one page here.
      AddToPrintList(group != 0 ? group + kNyomdaIdOffset : IntAt(row, preparation_col::kInvoiceIds), 1);
      return;
    }
    case TNyomdaRunKind::TriplePlay: {
      const int group = IntAt(row, preparation_col::kGroupId);
      // Starts at 1 for the summary sheet. Two invoices of 1 and 2 pages make 1 + 1 + 2 = 4. When
      // the invoices are skipped it stays 1.
      int pages = 1;
      if (TextAt(row, preparation_col::kSkipInvoices) == u"no") {
        // The ids come as one comma-separated text. Blanks are removed first and empty parts
        // dropped, so "12, 15," gives 12 and 15.
        for (const QString& part : TextAt(row, preparation_col::kInvoiceIds).remove(u' ').split(u',', Qt::SkipEmptyParts)) {
          TInvoice inv;
          // An invoice that cannot be loaded adds no pages here. The group is still listed, and
          // the print stops if the load fails again then.
          if (LoadWithItems(inv, part.toInt())) pages += PreparedPages(inv, kNormal);
        }
      }
      AddToPrintList(group, pages);
      WriteNyomdaLog(QStringLiteral("TriplePlay invoices ") + QString::number(group) + QStringLiteral(", PAGES: ") +
                     QString::number(pages));
      return;
    }
    case TNyomdaRunKind::Ordinary: break;
  }
  const int id = IntAt(row, preparation_col::kInvoiceIds);
  TInvoice inv;
  // A failed load costs only this invoice: it is reported and left out of the lists, and the
  // preparation goes on with the next row.
  if (!LoadWithItems(inv, id)) {
    ShowErrorMessage(QStringLiteral("Hiba a számla betöltésekor: ") + QString::number(id));
    WriteNyomdaLog(QStringLiteral("ERROR: invoice could not load for prepare ") + QString::number(id));
    return;
  }
  const bool cheque = PrintsAsCheque(inv.FPayMode, inv.FToSettle);
  // Counted on the cheque template the settings choose, whatever format prints.
  const int pages = PreparedPages(inv, cheque ? ReportTemplates().ChequeTemplateName() : kNormal);
  AddToPrintList(id, pages);
  WriteNyomdaLog(QStringLiteral("Invoice ") + QString::number(id) + (cheque ? QStringLiteral(" CSEKK") : QStringLiteral(" NORMAL")) +
                 QStringLiteral(", PAGES: ") + QString::number(pages));
}

// Handles one row per call. The tick after the last row does the closing work, so 250 rows take
// 251 ticks.
void TNyomdaForm::PrepareTick() {
  const int count = int(FRows.size());
  if (FRowPosition < count) {
    PrepareRow(FRows[FRowPosition].get());
    ++FRowPosition;
    lPosition->setText(QString::number(FRowPosition) + QStringLiteral(" / ") + QString::number(count));
    // The bar moves only at each hundredth row and at the end, for 250 rows at 100, 200 and 250.
    // The text beside it follows each row.
    if (FRowPosition % 100 == 0 || FRowPosition == count) pbCalculation->setValue(FRowPosition);
    return;
  }
  FRows.clear();
  // Idle is set before the message box, whose own event loop would otherwise meet a run that still
  // looks active.
  FRunState = Idle;
  LoadPositions();
  FillPageCountList();
  WriteNyomdaLog(QStringLiteral("Preparing finished."));
  ShowInfoMessage(QStringLiteral("Előkészítés befejeződött!"));
}

// Runs one step of the active phase. The timer is stopped first because a step may open a message
// box, and its event loop would let the next tick start inside this one. It starts again only if
// the step left a run going.
void TNyomdaForm::tProgressTimer() {
  tProgress->stop();
  if (FRunState == Preparing) PrepareTick();
  else if (FRunState == Printing) PrintTick();
  if (FRunState != Idle) tProgress->start();
}

// Drives the same steps in a plain loop, without waiting for the timer, up to limit ticks. If the
// limit comes first, FRunState stays as it is and the timer is left stopped.
void TNyomdaForm::RunToIdle(int limit) {
  for (int t = 0; FRunState != Idle && t < limit; ++t) tProgressTimer();
  tProgress->stop();
}

// ---------------------------------------------------------------- print phase

void TNyomdaForm::btnPrintNormal1Click() {
  // Refuses a second start during a run, and a start with nothing to choose from.
  if (FRunState != Idle || cbInvoices->currentIndex() < 0) return;
  if (FPreparedKind == TNyomdaRunKind::SupportTest && !IsSupportUser()) {
    ShowErrorMessage(QStringLiteral("A gyártói teszt csak a gyártó felhasználójának érhető el!"));
    return;
  }
  // The journal comes first, so an unusable one ends the start before the operator is asked for a
  // printer. Nothing of the run's state has changed yet if either step fails.
  if (!OpenJournal() || !ExecutePrintDialog()) return;
  SavePositions();
  ShowDisplay(QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"));
  tProgress->stop();
  FRunState = Printing;
  FPrintKind = FPreparedKind;
  // Taken from the combo once. PrintTick looks the list up by this number, so another choice made
  // during the run has no effect on it.
  FSelectedPageCount = cbInvoices->currentData().toInt();
  FPrintedIds.clear();
  FChequeProfile = -1;
  WriteNyomdaLog(QStringLiteral("Invoice print started (") + QString::number(FSelectedPageCount) + u')');
  tProgress->start();
}

// Sends one job and returns its printer status. A missing report becomes an error code, so callers
// pass the result on without testing for null themselves.
int TNyomdaForm::PrintOn(report::Report* report, bool chequeTray, const QString& pages) {
  if (!report) return print::status::Error;
  // Set for each job, since cheque and plain pages of one item may come from different trays.
  SetPrinterPaperSource(chequeTray ? cbCsekk->currentIndex() : cbNormal->currentIndex());
  return PrintReportWithRetry(*report, 0, chkDuplex->isChecked(), pages);
}

// Ends a run, whether complete or stopped. What was not printed remains in FLists and is offered
// again in cbInvoices, so the rest can be started without a new preparation.
void TNyomdaForm::FinishPrint() {
  FRunState = Idle;
  ShowDisplay(FAct, QStringLiteral("-"), QStringLiteral("-"));
  WriteNyomdaLog(QStringLiteral("Invoice print finished! (") + QString::number(FSelectedPageCount) + u')');
  FSelectedPageCount = 0;
  // Releases the pair of a TriplePlay item. The summary report reads both invoices through these
  // members, so a caller must return after this without printing or resolving values.
  FFirst.reset();
  FSecond.reset();
  LoadPositions();
  FillPageCountList();
}

// The run is closed before the message appears, so the program is already Idle while the operator
// reads it. Callers return false right after it.
void TNyomdaForm::Stop(const QString& message) {
  FinishPrint();
  ShowErrorMessage(message);
}

// True means the code was an error and the run has been ended and reported here. The item is still
// in its list unless the caller removed it beforehand.
bool TNyomdaForm::StopOnPrintError(int code, const QString& logLine) {
  if (!IsPrintError(code)) return false;
  AddAppLog(QStringLiteral("invoice print error (") + QString::number(code) + u')', 2);
  // Must come before FinishPrint, which sets FSelectedPageCount to 0.
  WriteNyomdaLog(logLine + QStringLiteral(" PRINTVAL: ") + QString::number(FSelectedPageCount));
  FinishPrint();
  ShowErrorLines({QStringLiteral("A nyomtatás során hiba lépett fel, ezért a nyomtatás most megszakad!"),
                  QStringLiteral("Hibakód: ") + QString::number(code) + QStringLiteral(" (") + PrinterStatusText(code) + u')'});
  return true;
}

// Opens the journal belonging to this database and clears the way for a run. Each problem found
// must be discarded by the operator, and the first refusal ends the start.
bool TNyomdaForm::OpenJournal() {
  const QString database = FHandler.DatabaseIdentity();
  // The journal is opened under the database's identity. Without one its entries could not be tied
  // to the right invoices, so the start is refused.
  if (database.isEmpty()) {
    ShowErrorMessage(QStringLiteral("Az adatbázis nem azonosítható, ezért a nyomtatás nem indul el!\r\n") +
                     FHandler.LastError());
    return false;
  }
  FJournal = std::make_unique<TNyomdaJournal>(DataFolder() + QStringLiteral("/nyomda"), database);
  for (const TNyomdaJournalProblem& problem : FJournal->Problems())
    if (!AskToDiscard(problem)) return false;
  return true;
}

// Returns true only when the unusable journal was discarded. One that cannot be discarded is just
// reported, and a "no" or a failed deletion leaves it in place.
bool TNyomdaForm::AskToDiscard(const TNyomdaJournalProblem& problem) {
  const QString path = QDir::toNativeSeparators(problem.path);
  WriteNyomdaLog(QStringLiteral("ERROR: print journal unusable: ") + path + QStringLiteral(" (") + problem.what + u')');
  if (!problem.discardable) {
    ShowErrorLines({QStringLiteral("A nyomda naplója nem írható, ezért a nyomtatás nem folytatható:"), path,
                    problem.what});
    return false;
  }
  if (!AskYesNoLines({QStringLiteral("A nyomda naplója nem használható, ezért a nyomtatás nem indulhat el:"), path,
                      problem.what,
                      QStringLiteral("A napló azt őrzi, egy megszakadt nyomtatás mely lapjait vette már át a "
                                     "nyomtató. Ha eldobja, a program ezeket nem ismeri, és a tétel minden lapját "
                                     "kinyomtatja: a nyomtatóból már kijött lapjait vegye ki!"),
                      QStringLiteral("Eldobja a naplót?")}))
    return false;
  if (!TNyomdaJournal::Discard(problem)) {
    ShowErrorMessage(QStringLiteral("A napló nem törölhető: ") + path);
    return false;
  }
  WriteNyomdaLog(QStringLiteral("Print journal discarded: ") + path);
  return true;
}

// Ends a run that cannot rely on the journal. With no problem recorded in the journal itself, the
// printer's jobs could not be queried and the caller's message is shown; otherwise the operator is
// offered to discard it.
void TNyomdaForm::StopOnJournal(const QString& item, const QString& printerMessage) {
  if (!FJournal->Problem()) {
    WriteNyomdaLog(QStringLiteral("ERROR: the jobs of an interrupted print could not be looked up: ") + item);
    Stop(printerMessage);
    return;
  }
  const TNyomdaJournalProblem problem = *FJournal->Problem();
  FinishPrint();
  (void)AskToDiscard(problem);  // the run stopped: a new start goes on
}

// Tells which jobs of an item the printer already took in an interrupted run. An empty set means
// print them all; no value means the run has been stopped here and the caller must return. A test
// print does not consult the journal.
std::optional<QSet<int>> TNyomdaForm::TakenJobs(const QString& item) {
  if (chkTest->isChecked()) return QSet<int>();
  std::optional<QSet<int>> taken = FJournal->TakenJobs(item, CurrentPrintTarget(), CurrentPrinter());
  if (!taken) {
    StopOnJournal(item, QStringLiteral("Egy megszakadt nyomtatás folytatásához (") + item +
                            QStringLiteral(") a nyomtató feladatai nem kérdezhetők le, ezért a nyomtatás megszakad!"));
  } else if (!taken->isEmpty()) {
    WriteNyomdaLog(QStringLiteral("Interrupted print resumed: ") + item);
  }
  return taken;
}

// Prints one job unless the printer has it already. The journal entry is written before sending,
// so a break in between leaves a trace to look up. The index names the job within its item, so the
// same job must get the same index on a resumed run.
bool TNyomdaForm::PrintJobOnce(const QString& item, int index, const QSet<int>& taken,
                               const std::function<int()>& print, const QString& errorLine) {
  if (taken.contains(index)) return true;
  const bool journal = !chkTest->isChecked();
  const QString tag = journal ? FJournal->Sending(item, index) : QString();
  // Without a tag the job could not be recognised later, so it is not sent at all.
  if (journal && tag.isEmpty()) {
    StopOnJournal(item, QString());
    return false;
  }
  SetPrintJobTag(tag);
  const int code = print();
  // Cleared at once, whatever the result, so that no later print carries the tag of this job.
  SetPrintJobTag(QString());
  if (code == kRunStopped) return false;  // it said why; the job did not go
  if (StopOnPrintError(code, errorLine)) return false;
  // Only logged: the job is already with the printer, and stopping now would not bring it back.
  if (journal && !FJournal->Sent(item, index)) Log(QStringLiteral("[NYOMDA]: job not journalled as sent: ") + item);
  return true;
}

// Gives a dash for an id of 0 or less and for an invoice that does not load. It serves only the
// display, so a failure does not stop the run.
QString TNyomdaForm::NumberTextOf(int invoiceId) {
  if (invoiceId <= 0) return QStringLiteral("-");
  TInvoice inv;
  return FHandler.IssuedInvoices().LoadInvoice(inv, invoiceId) ? inv.GetNumberText() : QStringLiteral("-");
}

// Success needs both a good result and a non-empty code on the invoice. Otherwise the run is
// stopped here, before a cheque without its code can print.
bool TNyomdaForm::MakeInvoiceQr(TInvoice& invoice) {
  if (FHandler.ChequeCodes().MakeInvoiceQrCode(invoice) && !invoice.FQrCode.isEmpty()) return true;
  const QString number = invoice.GetNumberText();
  WriteNyomdaLog(QStringLiteral("ERROR: cheque QR code could not be made ") + QString::number(invoice.FInvoiceId));
  Stop(QStringLiteral("A csekk QR-kódja nem készíthető el, a nyomtatás megszakad! Számla: ") + number);
  return false;
}

// Prints one item of the selected list, or ends the run when the list is empty or gone. The count
// shown still includes the item about to be printed.
void TNyomdaForm::PrintTick() {
  TPrintList* list = FindPrintList(FSelectedPageCount);
  const int waiting = list ? list->Count() : 0;
  lPrintCount->setText(QString::number(waiting));
  if (waiting == 0) {
    // FPrintKind and FPrintedIds survive FinishPrint, which is why they can still be read for the
    // closing message.
    FinishPrint();
    if (FPrintKind == TNyomdaRunKind::SupportTest)
      ShowInfoMessage(QStringLiteral("Nyomtatott számlák:\r\n") + FPrintedIds.join(QStringLiteral("\r\n")));
    else
      ShowInfoMessage(QStringLiteral("A nyomtatás véget ért!"));
    return;
  }
  bool go = false;
  switch (FPrintKind) {
    case TNyomdaRunKind::Ordinary: go = PrintInvoiceItem(*list); break;
    case TNyomdaRunKind::TriplePlay: go = PrintGroupItem(*list); break;
    case TNyomdaRunKind::SupportTest: go = PrintSupportTestItem(*list); break;
  }
  // A test ends after one item. An ordinary or TriplePlay item stays in its list and can be
  // printed for real afterwards. When go is false the run has already been ended with its own
  // message.
  if (go && chkTest->isChecked()) {
    WriteNyomdaLog(QStringLiteral("This just was a test."));
    FinishPrint();
    ShowInfoMessage(QStringLiteral("A nyomtatás véget ért!"));
  }
}

// Prints one invoice, then removes it from the list, raises its print count and closes its journal
// entry. In a test it stops after printing and records nothing but log lines.
bool TNyomdaForm::PrintInvoiceItem(TPrintList& list) {
  const int id = list.First();
  const QString idText = QString::number(id);
  TInvoice inv;
  if (!LoadWithItems(inv, id)) {
    WriteNyomdaLog(QStringLiteral("Invoice could not load for print ") + idText);
    Stop(QStringLiteral("Sikertelen a számla betöltése (") + idText + u')');
    return false;
  }
  ShowDisplay(FAct, inv.GetNumberText(), NumberTextOf(list.Second()));
  const bool cheque = PrintsAsCheque(inv.FPayMode, inv.FToSettle);
  QString name = kNormal;
  if (cheque && cbCsekkFormatum->currentText() == u"TC51") {
    // The code has to be on the invoice before the report runs, because the report's begin handler
    // draws it from FQrCode.
    if (!MakeInvoiceQr(inv)) return false;
    name = kCheque51;
  } else if (cheque) {
    name = ReportTemplates().ChequeTemplateName();
  }
  auto report = InvoiceReport(inv, name);
  // The word in front keeps invoices and groups apart in the journal, where the same number may
  // occur as both.
  const QString item = QStringLiteral("invoice ") + idText;
  const std::optional<QSet<int>> taken = TakenJobs(item);
  if (!taken) return false;
  // Counts each job of the plan, including those skipped as taken. If the first of two is already
  // printed, the second still gets index 1, as in the interrupted run.
  int index = 0;
  for (const TNyomdaJob& job : InvoicePrintPlan(inv.FPayMode, inv.FToSettle, list.PageCount, chkDuplex->isChecked()))
    if (!PrintJobOnce(item, index++, *taken, [&] { return PrintOn(report.get(), job.chequeTray, job.pages); },
                      QStringLiteral("ERROR: invoice could not print ") + idText))
      return false;
  WriteNyomdaLog(QStringLiteral("Print OK ") + idText);
  if (!chkTest->isChecked()) {
    // Printed: it leaves the list whether or not the mark holds, so it is never printed twice.
    list.RemoveFirst();
    if (!FHandler.IssuedInvoices().IncrementInvoicePrintCount(inv)) {
      const QString error = FHandler.LastError();
      WriteNyomdaLog(QStringLiteral("ERROR: print flag could not be set ") + idText);
      Stop(QStringLiteral("A számla kinyomtatva, de a nyomtatás bejegyzése sikertelen, a nyomtatás megszakad! Számla: ") +
           inv.GetNumberText() + QStringLiteral("\r\n") + error);
      return false;
    }
    WriteNyomdaLog(QStringLiteral("Print flag OK ") + idText);
    // Closed only after the print count is stored. If that fails, the entry remains and still
    // knows which jobs went out.
    FJournal->Done(item);
    if (!FHandler.AddClientLog(inv.FPayerId, inv.FLocationId, inv.FSerial, 0, 2, DateToDayNumber(inv.FIssueDate)))
      Log(QStringLiteral("Client log of the printed invoice not written: ") + inv.GetNumberText());
  }
  return true;
}

// Prints a TriplePlay group: the two invoices, unless the group skips them, and then the summary.
// The journal, the list and the printed mark treat the three as one item.
bool TNyomdaForm::PrintGroupItem(TPrintList& list) {
  const int group = list.First();
  const QString groupText = QString::number(group);
  QList<TNyomdaGroupRow> rows, next;
  // The following group is read only to show its number as the next one. An id of 0 means there is
  // none.
  if (!FData.ReadGroup(group, rows) || (list.Second() != 0 && !FData.ReadGroup(list.Second(), next))) {
    WriteNyomdaLog(QStringLiteral("ERROR: tripleplay group could not be read ") + groupText);
    Stop(QStringLiteral("A nyomtatási csoport nem olvasható, a nyomtatás megszakad! (") + groupText + QStringLiteral(")\r\n") +
         FHandler.LastError());
    return false;
  }
  // Only a group of exactly two invoices prints. Any other leaves the list without a job or a
  // printed mark.
  if (rows.size() == 2) {
    const bool skip = rows[0].skipInvoices;
    // Kept in members and not as locals, since SummaryReport and SummaryValue read the pair from
    // there.
    FFirst = std::make_unique<TInvoice>();
    FSecond = std::make_unique<TInvoice>();
    if (!LoadWithItems(*FFirst, rows[0].invoiceId) || !LoadWithItems(*FSecond, rows[1].invoiceId)) {
      WriteNyomdaLog(QStringLiteral("Invoice could not load for print ") + groupText);
      Stop(QStringLiteral("Sikertelen a számla betöltése (") + groupText + u')');
      return false;
    }
    const QString firstNumber = FFirst->GetNumberText(), secondNumber = FSecond->GetNumberText();
    ShowDisplay(FAct, firstNumber, secondNumber);
    const QString error = QStringLiteral("ERROR: tripleplay invoice could not print ") + groupText;
    // Its jobs: the two invoices and the summary.
    enum : int { kFirstJob = 0, kSecondJob, kSummaryJob };
    const QString item = QStringLiteral("group ") + groupText;
    const std::optional<QSet<int>> taken = TakenJobs(item);
    if (!taken) return false;
    // The job indexes are fixed, so the summary is job 2 even when the invoices are left out.
    if (!skip) {
      auto report = InvoiceReport(*FFirst, kNormal);
      if (!PrintJobOnce(item, kFirstJob, *taken, [&] { return PrintOn(report.get(), false, QString()); }, error))
        return false;
    }
    ShowDisplay(FAct, secondNumber, kSummaryMark);
    if (!skip) {
      auto report = InvoiceReport(*FSecond, kNormal);
      if (!PrintJobOnce(item, kSecondJob, *taken, [&] { return PrintOn(report.get(), false, QString()); }, error))
        return false;
    }
    ShowDisplay(FAct, kSummaryMark, next.size() == 2 ? NumberTextOf(next[0].invoiceId) : QStringLiteral("-"));
    // A summary a stopped run printed keeps its combined cheque: no second one is made.
    if (!PrintJobOnce(item, kSummaryJob, *taken, [&] { return PrintGroupSummary(group, rows[0].payMode, firstNumber); },
                      error))
      return false;
    // One call marks the group and its two invoices, and only after the summary has printed. A
    // test does not reach it, as the first condition fails.
    if (!chkTest->isChecked() && !FData.MarkGroupPrinted(group, rows[0].invoiceId, rows[1].invoiceId, skip)) {
      list.RemoveFirst();  // printed: never again by this run
      WriteNyomdaLog(QStringLiteral("ERROR: tripleplay print flag could not be set ") + groupText);
      Stop(QStringLiteral("Az összesítő kinyomtatva, de a nyomtatás bejegyzése sikertelen, a nyomtatás megszakad! "
                          "Számla: ") +
           firstNumber + QStringLiteral("\r\n") + FHandler.LastError());
      return false;
    }
    if (!chkTest->isChecked()) FJournal->Done(item);
  }
  WriteNyomdaLog(QStringLiteral("TriplePlay Print OK ") + groupText);
  if (!chkTest->isChecked()) list.RemoveFirst();
  return true;
}

// Makes the combined cheque where one is needed and prints the summary. It returns a printer
// status, or kRunStopped when it has already ended the run, so that PrintJobOnce does not report a
// second error.
int TNyomdaForm::PrintGroupSummary(int group, int payMode, const QString& firstNumber) {
  const int sum = FFirst->FToSettle + FSecond->FToSettle;
  QString name = kSummaryNormal;
  bool chequeTray = false;
  // Cleared for each group, because SummaryValue builds the payment reference from it and would
  // otherwise show the previous group's.
  FCombinedId = 0;
  // Payment mode 1 is the one that gets a cheque layout, the cheque tray and a combined cheque of
  // its own. Other modes print the plain summary from the normal tray.
  if (payMode == 1) {
    chequeTray = true;
    const bool tc51 = cbCsekkFormatum->currentText() == u"TC51";
    name = tc51 ? kSummaryCheque51 : kSummaryCheque;
    FCombinedId = tc51 ? FHandler.ChequeCodes().MakeCombinedChequeQr(FFirst.get(), FSecond.get(), group, sum)
                       : FHandler.ChequeCodes().MakeCombinedCheque(FFirst.get(), FSecond.get(), group, sum);
    if (FCombinedId <= 0) {
      WriteNyomdaLog(QStringLiteral("ERROR: combined cheque could not be made ") + QString::number(group));
      Stop(QStringLiteral("Az összesítő csekkje nem készíthető el, a nyomtatás megszakad! Számla: ") + firstNumber);
      return kRunStopped;
    }
  }
  auto summary = SummaryReport(name);
  return PrintOn(summary.get(), chequeTray, QString());
}

// Prints one sheet of a support test, always on a TC51 layout and from the normal tray. It uses
// neither the journal nor the printed marks.
bool TNyomdaForm::PrintSupportTestItem(TPrintList& list) {
  const int id = list.First();
  FPrintedIds << QString::number(id);
  // Removed before printing, unlike in the other kinds, so an item that fails is not tried again
  // at the next start.
  list.RemoveFirst();
  // Ids up to the offset are invoices, higher ones are groups with the offset added in PrepareRow.
  if (id <= kNyomdaIdOffset) {
    TInvoice inv;
    if (!LoadWithItems(inv, id)) {
      Stop(QStringLiteral("Sikertelen a számla betöltése (") + QString::number(id) + u')');
      return false;
    }
    if (!MakeInvoiceQr(inv)) return false;
    auto report = InvoiceReport(inv, kCheque51);
    SetPrinterPaperSource(cbNormal->currentIndex());
    // Only the first page is sent, and without duplex whatever chkDuplex says, which is why
    // PrintOn is not used here.
    const int code = report ? PrintReportWithRetry(*report, 0, false, QStringLiteral("1")) : print::status::Error;
    return !StopOnPrintError(code, QStringLiteral("ERROR: invoice could not print ") + QString::number(id));
  }
  QList<TNyomdaGroupRow> rows;
  if (!FData.ReadGroup(id - kNyomdaIdOffset, rows)) {
    Stop(QStringLiteral("A nyomtatási csoport nem olvasható, a nyomtatás megszakad!\r\n") +
         FHandler.LastError());
    return false;
  }
  // Nothing to print without a full pair, yet true lets the run go on to the next item.
  if (rows.size() != 2) return true;
  FFirst = std::make_unique<TInvoice>();
  FSecond = std::make_unique<TInvoice>();
  if (!LoadWithItems(*FFirst, rows[0].invoiceId) || !LoadWithItems(*FSecond, rows[1].invoiceId)) {
    Stop(QStringLiteral("Sikertelen a számla betöltése (") + QString::number(id) + u')');
    return false;
  }
  FCombinedId = FHandler.ChequeCodes().MakeCombinedChequeQr(FFirst.get(), FSecond.get(), id - kNyomdaIdOffset,
                                              FFirst->FToSettle + FSecond->FToSettle);
  if (FCombinedId <= 0) {
    Stop(QStringLiteral("Az összesítő csekkje nem készíthető el, a nyomtatás megszakad! Számla: ") +
         FFirst->GetNumberText());
    return false;
  }
  auto summary = SummaryReport(kSummaryCheque51);
  return !StopOnPrintError(PrintOn(summary.get(), false, QString()),
                           QStringLiteral("ERROR: tripleplay invoice could not print ") + QString::number(id));
}

// ---------------------------------------------------------------- reports

std::unique_ptr<report::Report> TNyomdaForm::InvoiceReport(TInvoice& invoice, const QString& templateName) {
  auto r = IssuedDocumentReport(invoice, templateName, FHandler, {FChequeProfile, FChequeShiftMode});
  // A null report is passed on. PreparedPages turns it into 0 pages and the print paths into an
  // error status.
  if (!r) return r;
  // The handler below keeps these pointers and runs later, when the report does. The invoice must
  // therefore outlive the report, as the callers ensure by declaring it first.
  TInvoice* inv = &invoice;
  TSystemSettings* s = &FHandler.Settings();
  // The printing house's own positions in place of the operator's profiles.
  r->setBeginDocument([inv, s](report::ReportRun& run) {
    report::ReportTemplate& t = run.layout();
    PutBarcodeByName(t, InvoiceBarcodeText(*inv), QStringLiteral("Picture1"), false);
    PutPictureFromStream(t, ReportTemplates().Logo());
    PutChequeQrCode(t, inv->FQrCode);
    ShiftInvoiceLayout(t, StoredInvoiceShifts(*s, true), inv->FPayMode,
                       s->GetSetting(QStringLiteral("SzolgCsekkUjNyomda")).AsBoolean());
    ShiftChequeLayout(t, StoredChequeShifts(*s));
    // Memo2 shows only while FStorno is below 1.
    SetReportObjectVisible(t, QStringLiteral("Memo2"), inv->FStorno < 1);
  });
  return r;
}

std::unique_ptr<report::Report> TNyomdaForm::SummaryReport(const QString& templateName) {
  const report::ReportTemplate* layout = PrintTemplate(templateName);
  // The summary needs its template and both invoices. Null ends as a print error in PrintOn.
  if (!layout || !FFirst || !FSecond) return nullptr;
  auto r = std::make_unique<report::Report>(*layout);
  TInvoice* first = FFirst.get();
  TSystemSettings* s = &FHandler.Settings();
  r->setBeginDocument([first, s](report::ReportRun& run) {
    report::ReportTemplate& t = run.layout();
    PutChequeQrCode(t, first->FQrCode);
    ShiftInvoiceLayout(t, StoredInvoiceShifts(*s, true), first->FPayMode,
                       s->GetSetting(QStringLiteral("SzolgCsekkUjNyomda")).AsBoolean());
    ShiftChequeLayout(t, StoredChequeShifts(*s));
  });
  // The summary has no rows of data to walk through, so it is built by hand: one page holding just
  // the title band.
  r->setManualBuild([](report::ReportRun& run) {
    run.newPage();
    run.showBand(report::BandType::ReportTitle);
  });
  // The fields are looked up in this window's pair when the report runs, so the pair must stay
  // loaded until PrintOn has returned.
  r->setValueResolver([this](const QString& name, int line) { return SummaryValue(name, line); });
  return r;
}

// Supplies the summary's fields. The names listed here come from both invoices or from the
// combined cheque, and any other name is answered by the first invoice with the sum put in its
// place.
QString TNyomdaForm::SummaryValue(const QString& name, int line) {
  TSystemSettings& s = FHandler.Settings();
  const TInvoice& a = *FFirst;
  const TInvoice& b = *FSecond;
  const int sum = a.FToSettle + b.FToSettle;
  const auto forint = [](qint64 v) { return FormatThousands(v) + QStringLiteral(" Ft"); };
  if (name == u"tripleplay_osszesito_header") return SettingText(s, "tripleplay_osszesito_header");
  if (name == u"tripleplay_osszesito_normal_szoveg") return SettingText(s, "tripleplay_osszesito_normal_text");
  if (name == u"inv1_sum") return forint(a.FToSettle);
  if (name == u"inv2_sum") return forint(b.FToSettle);
  if (name == u"inv1_companyname") return a.FProviderName;
  if (name == u"inv2_companyname") return b.FProviderName;
  if (name == u"tp_sum") return forint(sum);
  if (name == u"tpkeszult") return QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
  // The total between asterisks: 5200 and 3100 give "***8300***".
  if (name == u"SUM2") return QStringLiteral("***") + QString::number(sum) + QStringLiteral("***");
  if (name == u"SUMTEXT2")
    return u'*' + SzamToText(sum).replace(u'-', QStringLiteral("-\r\n")).toUpper() + u'*';
  if (name == u"befizazon2") return CombinedChequeReference(FCombinedId);
  if (name == u"inv_nr1") return a.GetNumberText();
  if (name == u"inv_nr2") return b.GetNumberText();
  // The rest as the first invoice's, paying the sum under the combined reference.
  TInvoice& shown = *FFirst;
  // The invoice is changed only for the one call below, so its own amount and reference are kept
  // here.
  const int toSettle = shown.FToSettle;
  const QString reference = shown.FPayerReference;
  shown.FToSettle = sum;
  // Uses the same offset that marks groups in a support test. With no combined cheque FCombinedId
  // is 0 and the reference is the offset alone.
  shown.FPayerReference = QString::number(kNyomdaIdOffset + FCombinedId);
  TPrintContext ctx;
  ctx.settings = &s;
  const QString value = shown.GetPrintValue(name, line, ctx);
  // Must be put back, since the next call adds the two amounts again. With 5200 and 3100, a
  // leftover 8300 would make the next total 11400.
  shown.FToSettle = toSettle;
  shown.FPayerReference = reference;
  return value;
}

}  // namespace ledvik
