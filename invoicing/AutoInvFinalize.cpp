// The automatic-invoicing window's finalisation: the checks of "Tovább a
// véglegesítéshez/nyomtatáshoz >>", the print page's first step (the run
// under the database semaphore between two restore points, then the sheet
// count) and the one-invoice path of the single-invoice windows. A cached
// invoice leaves the cache only when it was issued; one that was not stays,
// and the run's summary names it.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/Dates.h"
#include "core/MessageBoxes.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "data/billing/BillingRun.h"
#include "data/CachedInvoice.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/Finalize.h"
#include "data/invoices/FinalizeRun.h"
#include "data/MySQLHandler.h"
#include "data/invoices/LedgerCodes.h"
#include "data/payments/CollectionBatches.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/AutoInvPrintPage.h"
#include "invoicing/InvoicingDialogs.h"
#include "invoicing/WidgetNames.h"
#include "ui/DialogButtons.h"
#include "ui/FileDialogs.h"
#include "ui/MainForm.h"
#include "invoicing/AutoInvPrint.h"
#include "platform/report/ReportEngine.h"

namespace ledvik {

namespace {

const QString kFailed = QStringLiteral("Hiba történt a művelet közben!");

QPushButton* StepButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = Named(new QPushButton(caption, parent), name);
  b->setMinimumWidth(260);
  return b;
}

QProgressBar* StepBar(QWidget* parent, const char* name) {
  auto* bar = Named(new QProgressBar(parent), name);
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}

// Contract number (or the invoice's independence) and the payer's or the client's name.
QString InvoiceLine(const TCachedInvoice& v) {
  const QString contract = v.TextAt(cached_col::kContractNumber);
  // A payer id above 0 means that somebody other than the client pays, and the line then names the
  // payer.
  const QString name =
      v.IntAt(cached_col::kPayer) > 0 ? v.TextAt(cached_col::kPayerName) : v.TextAt(cached_col::kClientName);
  return (contract.isEmpty() ? QStringLiteral("szerződéstől független számla") : contract) + QStringLiteral(", ") + name;
}

QString ClientLine(const TCachedInvoice& v) {
  return v.TextAt(cached_col::kClientName) + QStringLiteral(" (") + v.TextAt(cached_col::kClientCity) + u')';
}

// The issue date as a day number; 0 when unreadable.
double IssueDay(const TCachedInvoice& v) {
  const TMySQLField* f = FieldAt(&v, cached_col::kIssueDate);
  return f ? f->AsDateTime() : 0;
}

// One stage's share of the bar. The bar runs to 100 and a full run has two stages, finalising from
// 0 to 50 and counting sheets from 50 to 100, so 30 of 120 gives 12. With nothing to do the result
// is 0 instead of a division by zero.
int Percent(int done, int count) { return count > 0 ? done * 50 / count : 0; }

// The sibling system writes the direct-debit orders itself.
bool CollectionOrdersOff(TSystemSettings& s) { return s.GetSetting(QStringLiteral("nodrelcsopbesz")).AsInteger() != 0; }

// SaveCollectionFile picks the starting filter by its position here, so a new entry must not shift
// the first or the third.
const QString kCollectionFilters = QStringLiteral(".DAT fájlok (*.dat);;.TXT fájlok (*.txt);;.CSB fájlok (*.csb);;Minden fájl (*)");

}  // namespace

TAutoInvPrintPage::TAutoInvPrintPage(TAutoInvForm& form, TMySQLHandler& handler) : FForm(form), FHandler(handler) {
  setObjectName(QStringLiteral("tsPrint"));
  auto* layout = new QVBoxLayout(this);
  // The layout must be set on the page before this call, which fetches it through layout(); the
  // close button's row is added afterwards to stand at the bottom.
  BuildFinalizeSteps();
  auto* bottom = new QHBoxLayout;
  btnClose3 = NamedButton(this, "btnClose3", QStringLiteral("Bezárás"));
  bottom->addWidget(btnClose3);
  bottom->addStretch();
  layout->addLayout(bottom);
  connect(btnClose3, &QPushButton::clicked, &form, &TAutoInvForm::btnCloseClick);
}

TAutoInvPrintPage::~TAutoInvPrintPage() = default;

// Closing is possible only when no run is going on (FGenState is 0) and nothing is being printed.
void TAutoInvPrintPage::EnableControls() { btnClose3->setEnabled(FForm.FGenState == 0 && !FForm.FPrinting); }

void TAutoInvPrintPage::BuildFinalizeSteps() {
  QWidget* page = this;
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  auto* step1 = Named(new QGroupBox(QStringLiteral("   1. lépés: számlák előkészítése   "), page), "gbPrepare");
  auto* g1 = new QGridLayout(step1);
  btnStartPrintPreprare = StepButton(step1, "btnStartPrintPreprare", QStringLiteral("Véglegesítés indítása!"));
  btnPrintPrepare = StepButton(step1, "btnPrintPrepare", QStringLiteral("Számla nyomtatáshoz előkészítés"));
  pbPrintPrepare = StepBar(step1, "pbPrintPrepare");
  cbPrintOrder = Named(new QComboBox(step1), "cbPrintOrder");
  cbPrintOrder->addItems({QStringLiteral("Ügyfél neve / Számla száma"), QStringLiteral("Ügyfél neve / Számla száma - csökkenő"),
                          QStringLiteral("Postázási cím (település, utca)"),
                          QStringLiteral("Postázási cím (település, utca) - csökkenő")});
  cbUser2 = Named(new QComboBox(step1), "cbUser2");
  cbUser2->setMinimumWidth(240);
  cbPrintInvCount = Named(new QComboBox(step1), "cbPrintInvCount");
  // PrintLimit reads the number out of these captions: keep the form of a number followed by " db"
  // for each limited choice.
  cbPrintInvCount->addItems({QStringLiteral("Összes"), QStringLiteral("10 db"), QStringLiteral("50 db"),
                             QStringLiteral("100 db"), QStringLiteral("150 db"), QStringLiteral("300 db")});
  g1->addWidget(btnStartPrintPreprare, 0, 0);
  g1->addWidget(btnPrintPrepare, 1, 0);
  g1->addWidget(pbPrintPrepare, 2, 0, 1, 4);
  g1->addWidget(new QLabel(QStringLiteral("Nyomtatási sorrend:"), step1), 0, 1);
  g1->addWidget(cbPrintOrder, 0, 2);
  g1->addWidget(new QLabel(QStringLiteral("Admin számláinak nyomtatása:"), step1), 1, 1);
  g1->addWidget(cbUser2, 1, 2);
  g1->addWidget(new QLabel(QStringLiteral("Nyomtatandó számla (db):"), step1), 0, 3);
  g1->addWidget(cbPrintInvCount, 1, 3);
  layout->addWidget(step1);

  // A paper step: its button, the sheets it needs and its progress.
  const auto paperStep = [&](const QString& title, const char* boxName, QPushButton*& button, const char* buttonName,
                             const QString& caption, QLabel*& count, const char* countName, const QString& countCaption,
                             QProgressBar*& bar, const char* barName) {
    // The button, label and bar parameters are references to the page's pointer members, so one
    // call both builds a box and fills the members the handlers use.
    auto* box = Named(new QGroupBox(title, page), boxName);
    auto* grid = new QGridLayout(box);
    button = StepButton(box, buttonName, caption);
    bar = StepBar(box, barName);
    count = Named(new QLabel(QStringLiteral("0"), box), countName);
    QFont f = count->font();
    f.setBold(true);
    count->setFont(f);
    grid->addWidget(button, 0, 0);
    grid->addWidget(new QLabel(countCaption, box), 0, 1);
    grid->addWidget(count, 0, 2);
    grid->addWidget(bar, 1, 0, 1, 3);
    layout->addWidget(box);
    return box;
  };
  gbNormal = paperStep(QStringLiteral("   2. lépés: normál papírok nyomtatása   "), "gbNormal", btnPrintNormal,
                       "btnPrintNormal", QStringLiteral("Normál papírok nyomtatása!"), lblNormalCount, "lblNormalCount",
                       QStringLiteral("Szükséges üres, normál lapok száma:"), pbPrintNormal, "pbPrintNormal");
  gbCsekk = paperStep(QStringLiteral("   3. lépés: csekkes papírok nyomtatása   "), "gbCsekk", btnPrintCsekk,
                      "btnPrintCsekk", QStringLiteral("Csekkes papírok nyomtatása!"), lblCsekkCount, "lblCsekkCount",
                      QStringLiteral("Szükséges üres, csekkes lapok száma:"), pbPrintCsekk, "pbPrintCsekk");

  auto* others = new QHBoxLayout;
  auto* second = Named(new QGroupBox(QStringLiteral("   Másodpéldányok nyomtatása   "), page), "gbMasod");
  auto* g4 = new QVBoxLayout(second);
  btnMasodPrint = StepButton(second, "btnMasodPrint", QStringLiteral("Másodpéldányok nyomtatása!"));
  pbMasodPrint = StepBar(second, "pbMasodPrint");
  g4->addWidget(btnMasodPrint);
  g4->addWidget(pbMasodPrint);
  others->addWidget(second);
  auto* voip = Named(new QGroupBox(QStringLiteral("   VOIP számla részletezők   "), page), "gbVOIP");
  auto* g5 = new QGridLayout(voip);
  cbVOIPMonth = Named(new QComboBox(voip), "cbVOIPMonth");
  btnPrintVOIP = StepButton(voip, "btnPrintVOIP", QStringLiteral("VOIP számla részletezők nyomtatása"));
  pbVOIP = StepBar(voip, "pbVOIP");
  g5->addWidget(new QLabel(QStringLiteral("Időszak:"), voip), 0, 0);
  g5->addWidget(cbVOIPMonth, 0, 1);
  g5->addWidget(btnPrintVOIP, 1, 0, 1, 2);
  g5->addWidget(pbVOIP, 2, 0, 1, 2);
  others->addWidget(voip);
  layout->addLayout(others);

  Button1 = Named(new QPushButton(QStringLiteral("Nyomtatás megszakítása"), page), "Button1");
  auto* abort = new QHBoxLayout;
  abort->addStretch();
  abort->addWidget(Button1);
  layout->addLayout(abort);
  layout->addStretch();

  connect(btnStartPrintPreprare, &QPushButton::clicked, this, &TAutoInvPrintPage::btnStartPrintPreprareClick);
  connect(btnPrintPrepare, &QPushButton::clicked, this, &TAutoInvPrintPage::btnPrintPrepareClick);
  connect(btnPrintNormal, &QPushButton::clicked, this, &TAutoInvPrintPage::btnPrintNormalClick);
  connect(btnPrintCsekk, &QPushButton::clicked, this, &TAutoInvPrintPage::btnPrintCsekkClick);
  connect(btnMasodPrint, &QPushButton::clicked, this, &TAutoInvPrintPage::btnMasodPrintClick);
  connect(btnPrintVOIP, &QPushButton::clicked, this, &TAutoInvPrintPage::btnPrintVOIPClick);
  connect(Button1, &QPushButton::clicked, this, &TAutoInvPrintPage::Button1Click);
  // Both paper steps start closed because no sheets were counted yet. The start button is closed
  // separately, as EnablePrintSteps does not touch it; tsPrintShow decides about it.
  EnablePrintSteps(false, false, true);
  btnStartPrintPreprare->setEnabled(false);

}

void TAutoInvPreviewPage::BuildImageEntries() {
  // The preview list's images of cached invoices.
  pmView->addSeparator();
  connect(Named(pmView->addAction(QStringLiteral("Megtekint")), "pmShowCtr"), &QAction::triggered, this,
          &TAutoInvPreviewPage::pmShowCtrClick);
  connect(Named(pmView->addAction(QStringLiteral("Számla előnézeti kép export (PDF)...")), "miProFormaExport"),
          &QAction::triggered, this, &TAutoInvPreviewPage::miProFormaExportClick);
  connect(Named(pmView->addAction(QStringLiteral("Számla előnézeti kép küldése e-mail-ben...")), "miProformaEmail"),
          &QAction::triggered, this, &TAutoInvPreviewPage::miProformaEmailClick);
  QAction* exportAll = Named(pmView->addAction(QStringLiteral("Szűrtek exportálása PDF-be...")), "miExportAllPDF");
  connect(exportAll, &QAction::triggered, this, &TAutoInvPreviewPage::miExportAllPDFClick);
  QString exportUser = Trim(FHandler.Settings().GetSetting(QStringLiteral("pdf_export_user")).AsString());
  // With the setting empty the filtered export belongs to the user named "auto". The entry is
  // hidden from everyone else but the maker's support user.
  if (exportUser.isEmpty()) exportUser = QStringLiteral("auto");
  const TMainForm* main = MainForm();
  exportAll->setVisible((main && main->IsMakerSupportUser()) || FHandler.Settings().UserName() == exportUser);
  connect(vstView, &QTreeView::doubleClicked, this, [this](const QModelIndex& node) {
    // A double click in the mark column does not open the image, so quick clicks on the marks open
    // no window.
    if (node.column() != kColMark) pmShowCtrClick();
  });
}

// ---------------------------------------------------------------- checks

bool TAutoInvPreviewPage::CanFinalizeCorrections(const QStringList& clients) {
  // Without a corrective invoice neither the right nor the setting matters. With at least one,
  // both are needed: the user's right and the setting that is not 0; if either is lacking, the
  // whole selection stops here.
  if (clients.isEmpty()) return true;
  TSystemSettings& s = FHandler.Settings();
  if (s.HasInvoicingRight(QStringLiteral("finalize_storno")) && s.GetSetting(QStringLiteral("storno_cache")).AsInteger() != 0)
    return true;
  ShowWarningLines(QStringList{QStringLiteral("Nincs jogosultsága korrekciós számlák véglegesítéséhez!"), QString(),
                               QStringLiteral("Korrekciós számlákhoz tartozó ügyfelek: ")} +
                   clients);
  return false;
}

// Sorts the rows of the preview list into those to finalise and those to warn about, puts the
// questions to the operator, and only then saves the selection and opens the print page. A refusal
// at any question returns before the save. The finalisation itself starts on the print page, which
// reads the saved ids from the database, not from this window.
void TAutoInvPreviewPage::btnNext2Click() {
  TBillingRun run;
  run.FClock = FForm.FClock;
  TBillingRunScope clock(FHandler, &run);
  const double latest = FHandler.GetLatestInvoiceDate();
  if (clock.FailedSince()) {
    // Without the latest issue date no date can be judged.
    ShowErrorMessage(kFailed);
    return;
  }
  QList<int> selection;
  QStringList noTax, unmarked, wrongDate, corrective;
  // Hidden rows count: a filter does not take a mark away.
  for (const auto& row : FModel.Rows()) {
    const auto* v = static_cast<const TCachedInvoice*>(row.get());
    if (!IsMarked(v)) {
      unmarked << InvoiceLine(*v);
      continue;
    }
    // Only a result of 1 lets the invoice into the selection. The others are left out and listed
    // in a warning, and the rest goes on without them: of 10 marked rows with 2 such clients, 8
    // are saved.
    if (FHandler.CheckTaxNumber(v->IntAt(cached_col::kClientId)) == 1)
      selection << v->IntAt(cached_col::kCacheId);
    else
      noTax << QStringLiteral(" Partner adószáma nincs kitöltve! , ") + ClientLine(*v);
    // This test and the next look at every marked row, including one just left out for its tax
    // number.
    if (!FHandler.IsTodayWithin(latest, IssueDay(*v))) wrongDate << InvoiceLine(*v);
    if (IsCorrective(*v)) corrective << ClientLine(*v);
  }
  if (!noTax.isEmpty())
    ShowWarningLines(QStringList{QStringLiteral("A kiválasztott számlák között ") + QString::number(noTax.size()) +
                                     QStringLiteral(" darab olyan számla is szerepel,ahol a számla céges ügyfélhez "
                                                    "kapcsolódik és nincs kitöltve az adószáma. Ez 2018.07.01-től "
                                                    "kötelező elem!"),
                                 QString(), QStringLiteral("Az érintett ügyfelek a következők: ")} +
                     noTax);
  if (selection.isEmpty()) {
    // When missing tax numbers emptied the selection, the warning above has already said why; only
    // a list with nothing marked needs this message.
    if (noTax.isEmpty())
      ShowWarningMessage(QStringLiteral("Nem választott ki egyetlen számlát sem a véglegesítésre! Jelölje meg a "
                                        "listában azokat számlákat, amiket véglegesíteni kíván!"));
    return;
  }
  // The order goes from the unmarked invoices to the issue dates and then to the rights for
  // corrections. The first two ask through the form's dialog runner, and each can end the click.
  if (!ConfirmNotSelectedInvoices(unmarked, this, FForm.FDialogRunner)) return;
  if (!CheckWrongIssueDates(wrongDate, this, FForm.FDialogRunner)) return;
  if (!CanFinalizeCorrections(corrective)) return;
  if (!FHandler.SavePreparedList(selection)) {
    // An unsaved selection would let the run fall back to every cached invoice.
    ShowErrorMessage(kFailed);
    return;
  }
  // Set before the page is shown, because tsPrintShow reads the flag to open the start button and
  // clears it at once.
  FForm.tsPrint->FFinalisationAllowed = true;
  FForm.ShowPrintPage();
}

// ---------------------------------------------------------------- the page

void TAutoInvPrintPage::tsPrintShow() {
  for (QProgressBar* bar : {pbPrintPrepare, pbPrintNormal, pbPrintCsekk, pbMasodPrint}) bar->setValue(0);
  lblNormalCount->setText(QStringLiteral("0"));
  lblCsekkCount->setText(QStringLiteral("0"));
  btnStartPrintPreprare->setToolTip(QStringLiteral(
      "Az előnézeti listában kijelölt számlák véglegesítése az adatbázisban. \nA számlák ilyenkor kapján meg a "
      "számlaszámukat, stb. \nA MŰVELET NEM VONHATÓ VISSZA!"));
  btnPrintPrepare->setToolTip(QStringLiteral(
      "A már véglegesített, de még ki nem nyomtatott számlákat gyűjti össze a program, és kiírja, \nhogy melyik "
      "típusból (normál/csekkes) mennyi lapra lesz szükség."));
  btnStartPrintPreprare->setEnabled(FFinalisationAllowed);
  // The permission is good for one showing of the page: opened again without a newly saved
  // selection, the page keeps the start button off. This matters because a run without a saved
  // selection would take every cached invoice.
  FFinalisationAllowed = false;

  cbVOIPMonth->clear();
  QStringList tables;
  if (ListCallRecordTables(FHandler.Connection(), tables))
    for (const QString& table : tables) {
      int year = 0;
      int month = 0;
      // The table name carries year and month after its first nine characters. Whatever does not
      // give a month from 1 to 12 is passed over, so a table with another ending adds no period.
      ParseYYMM(table.mid(9), year, month);
      if (month < 1 || month > 12) continue;
      // The year is cut to two digits and put back into the 2000s, so 24 and 2024 read the same:
      // May of either is shown as 2024 with the month's name and stored as 2405.
      cbVOIPMonth->addItem(QString::number(2000 + year % 100) + u' ' + QLocale().monthName(month),
                           (year % 100) * 100 + month);
    }
  // Selects the last period added; with no table the count is 0 and the index becomes -1, no
  // choice.
  cbVOIPMonth->setCurrentIndex(cbVOIPMonth->count() - 1);
  FForm.tsView->FillUserChoice(cbUser2);
  FForm.FPrinting = false;
  EnablePrintSteps(false, false, true);
}

// The saved selection ends with the visit to the page, whether or not a run used it, so it cannot
// be picked up by a later one. A failure here is only logged, as the page is already being left.
void TAutoInvPrintPage::tsPrintHide() {
  if (!FHandler.ClearPreparedList())
    FForm.Log(QStringLiteral("The finalisation selection was not cleared: ") + FHandler.Connection().LastError());
}

// Opens or closes the printing steps in one place. The preparing button is opened whatever the
// arguments are, and the call-record print needs both others and its own setting. The start button
// is left alone, so callers handle it themselves.
void TAutoInvPrintPage::EnablePrintSteps(bool normal, bool cheque, bool others) {
  btnPrintPrepare->setEnabled(true);
  gbNormal->setEnabled(normal);
  gbCsekk->setEnabled(cheque);
  btnMasodPrint->setEnabled(others);
  btnPrintVOIP->setEnabled(others && FHandler.Settings().GetSetting(QStringLiteral("SzolgVoipInvoice")).AsInteger() != 0);
  cbVOIPMonth->setEnabled(btnPrintVOIP->isEnabled());
  update();
}

int TAutoInvPrintPage::GetPrintUser() const {
  // No choice and a negative id both come out as 0.
  return cbUser2->currentIndex() < 0 ? 0 : qMax(0, cbUser2->currentData().toInt());
}

int TAutoInvPrintPage::PrintLimit() const {
  const QString text = cbPrintInvCount->currentText();
  // "50 db" loses its last three characters and gives 50; "Összes" has no such ending and gives 0.
  return text.endsWith(QStringLiteral(" db")) ? text.chopped(3).toInt() : 0;
}

// ---------------------------------------------------------------- the run

void TAutoInvPrintPage::btnStartPrintPreprareClick() { RunFinalisation(true); }

void TAutoInvPrintPage::btnPrintPrepareClick() {
  if (FForm.FPrinting) {
    ShowWarningMessage(QStringLiteral("Nyomtatás van folyamatban!"));
    return;
  }
  // Counting handles events between rows, so a second click can arrive while the first is still
  // inside RunFinalisation; the flag drops it.
  if (FPreparingPrint) return;
  FPreparingPrint = true;
  RunFinalisation(false);
  FPreparingPrint = false;
}

// Does both buttons' work. With full it makes a restore point, finalises the saved selection,
// writes the direct-debit order, counts the sheets, makes the second restore point and shows the
// outcome; without full it only counts the sheets to print. FGenState is not 0 while it works,
// which keeps the close button off, and each way out after that must set it back to 0 and open the
// steps again.
void TAutoInvPrintPage::RunFinalisation(bool full) {
  if (full && IssueRightLevel() <= 0) {
    ShowWarningMessage(QStringLiteral("Önnek nincs jogosultsága számlát kiállítani / véglegesíteni!"));
    return;
  }
  // A connection lost during the run ends the program only after the
  // operator has read what the run did.
  TConnectionLossHold hold;
  // Nothing has been changed at this point, so a run refused because the semaphore is held
  // elsewhere leaves the page as it was.
  if (FHandler.TakeFinalizeSemaphore() != TFinalizeSemaphore::Taken) {
    ShowErrorMessage(QStringLiteral("Pillanatnyilag a véglegesítés nem elérhető, kérem próbálja meg később."));
    return;
  }
  TFinalizeSemaphoreGuard semaphore(FHandler.FinalizeRun());  // every way out releases it
  // For failures where nothing was issued in this call. Once invoices may have been issued,
  // ShowRunOutcome has to report instead, since this message would hide them.
  const auto fail = [this] {
    FForm.FGenState = 0;
    EnablePrintSteps(false, false, true);
    ShowErrorMessage(kFailed);
  };
  // Stays off after the run as well: only the next tsPrintShow opens it, and only for a newly
  // saved selection.
  btnStartPrintPreprare->setEnabled(false);
  // Loads the settings again, so that the decisions below rest on what is stored now and not on
  // what was read earlier.
  FHandler.Settings().Load();
  FForm.FGenState = 4;
  EnablePrintSteps(false, false, false);
  for (QProgressBar* bar : {pbPrintPrepare, pbPrintNormal, pbPrintCsekk, pbMasodPrint}) bar->setValue(0);
  AddAppLog(QStringLiteral("invoice finalizing started"), 2);
  FChequeProfileIndex = -1;
  FChequeShiftMode = true;
  int withoutOrder = 0;  // issued invoices to collect whose order file was not made
  if (full) {
    FLastRun = {};
    // A missing restore point does not stop the run; it is only noted in the log.
    if (!FHandler.MakeRestorePoint(QStringLiteral("Automatikus mentés számlázás előtt"), FHandler.FRestorePointScheme))
      FForm.Log(QStringLiteral("No restore point before the finalisation: ") + FHandler.Connection().LastError());
    QList<int> ids;
    TBillingRun run;
    run.FClock = FForm.FClock;
    TBillingRunScope clock(FHandler, &run);
    // Failing here must end the run: without the ids nothing is known about what was selected, and
    // nothing has been issued yet.
    if (!FHandler.LoadPreparedInvoices(ids, FHandler.Settings().UserId())) {
      fail();
      return;
    }
    (void)FHandler.FinalizePreparedInvoices(ids, FLastRun, [this](int index, int count) {
      // "Nyomtatás megszakítása" is read between two invoices.
      if (index > 0 && (index - 1) % 10 == 0) QApplication::processEvents();
      // Events are handled at index 1, 11, 21 and so on, so a click on the abort button is noticed
      // at the next of these. Finalising fills the lower half of the bar: 40 of 80 gives 25.
      pbPrintPrepare->setValue(Percent(index, count));
      // Setting FGenState to 0 is how the run is asked to stop: the callback then returns false.
      // Invoices issued before that stay issued.
      return FForm.FGenState != 0;
    });
    pbPrintPrepare->setValue(50);
    // failures and failed run in parallel, text and details by the same index; value(i) gives an
    // empty entry instead of failing when the second list is shorter.
    for (qsizetype i = 0; i < FLastRun.failures.size(); ++i)
      FForm.Log(QStringLiteral("Not finalised: ") + FLastRun.failures[i] + u' ' + FLastRun.failed.value(i).reason);
    if (FHandler.Connection().ConnectionLost()) {
      // Nothing more reaches the server: no order file, no count.
      FForm.FGenState = 0;
      EnablePrintSteps(false, false, true);
      ShowRunOutcome(QString(), 0);
      return;
    }
    if (!FHandler.ClearPreparedList())
      FForm.Log(QStringLiteral("The finalisation selection was not cleared: ") + FHandler.Connection().LastError());
    // The order is written only when the run issued invoices to be collected and the setting
    // leaves this to the program. If the batch cannot be made, all of those invoices count as
    // being without an order: 7 collected ones make withoutOrder 7.
    if (!FLastRun.collection.isEmpty() && !CollectionOrdersOff(FHandler.Settings()) &&
        !WriteCollectionOrder(FLastRun.collection))
      withoutOrder = int(FLastRun.collection.size());
  }
  int normal = 0;
  int cheque = 0;
  if (!CountSheets(normal, cheque)) {
    if (!full) {
      fail();
      return;
    }
    // What the run issued stays issued: it is told, with the count missing.
    FForm.FGenState = 0;
    EnablePrintSteps(false, false, true);
    ShowRunOutcome(QString(), withoutOrder);
    return;
  }
  lblNormalCount->setText(QString::number(normal));
  lblCsekkCount->setText(QString::number(cheque));
  FForm.FGenState = 0;
  // At most one paper step opens, normal sheets first. With 12 normal and 5 cheque sheets only the
  // normal step opens; the cheque step opens here only when no normal sheet is needed. Second
  // copies are available in each case.
  if (normal > 0)
    EnablePrintSteps(true, false, true);
  else if (cheque > 0)
    EnablePrintSteps(false, true, true);
  else
    EnablePrintSteps(false, false, true);
  // The second restore point and the closing log entry belong to a full run that was also counted;
  // a run ended by a lost connection or a failed count has returned before this.
  if (full) {
    if (!FHandler.MakeRestorePoint(QStringLiteral("Automatikus mentés számlázás után"), FHandler.FRestorePointScheme))
      FForm.Log(QStringLiteral("No restore point after the finalisation: ") + FHandler.Connection().LastError());
    AddAppLog(QStringLiteral("invoice finalizing finished"), 2);
  }
  // Given back before the message box, which waits for the operator. Left to the guard's
  // destructor, it would stay taken until somebody closed the box, and other finalisations would
  // be refused meanwhile.
  semaphore.Release();
  // A count alone issued nothing: its box shows no remote or e-invoices.
  const TFinalizeRunResult shown = full ? FLastRun : TFinalizeRunResult{};
  const QString counts = QStringLiteral("Normál számla: ") + QString::number(normal) + QStringLiteral(" db\r\n") +
                         QStringLiteral("Csekkes számla: ") + QString::number(cheque) + QStringLiteral(" db\r\n\r\n") +
                         QStringLiteral("Távszámlák: ") + QString::number(shown.remoteInvoices) +
                         QStringLiteral(" db\r\n") + QStringLiteral("E-számla: ") + QString::number(shown.eInvoices) +
                         QStringLiteral(" db");
  // The plain "finished" message is kept for a run without failures, interruption or missing
  // order, and for a mere count; everything else gets the detailed list.
  if (full && (!FLastRun.failures.isEmpty() || FLastRun.stopped || withoutOrder > 0))
    ShowRunOutcome(counts, withoutOrder);
  else
    ShowInfoMessage(QStringLiteral("A véglegesítés befejeződött, nyomtatandó számlák:\r\n\r\n") + counts);
  btnPrintPrepare->setEnabled(true);
}

// Never "befejeződött" over an invoice that was not issued: each outcome by
// its name, and what to do next. counts is empty when no count was made.
void TAutoInvPrintPage::ShowRunOutcome(const QString& counts, int withoutOrder) {
  const bool lost = FHandler.Connection().ConnectionLost();
  QStringList notIssued, unknown;
  // Splits the failures in two, because the operator must treat them differently: one that surely
  // was not issued can be finalised again, while one with an unknown outcome must first be looked
  // up in the preview list.
  for (qsizetype i = 0; i < FLastRun.failures.size(); ++i) {
    const TFinalizeRunResult::TFailure f = FLastRun.failed.value(i);
    if (f.unknown)
      unknown << f.name;
    else
      notIssued << FLastRun.failures[i] + (f.reason.isEmpty() ? QString() : QStringLiteral(" (") + f.reason + u')');
  }
  // What was selected but never reached: 10 selected, 6 issued and 1 failed leave 3. Unknown
  // outcomes are among the failures, so they are not counted as untried.
  const int untried = FLastRun.selected - FLastRun.issued - int(FLastRun.failures.size());
  QStringList lines;
  if (FLastRun.stopped) lines << QStringLiteral("A véglegesítés megszakadt!");
  if (lost) lines << QStringLiteral("Megszakadt a kapcsolat az adatbázis kiszolgálóval, a véglegesítés leállt.");
  lines << QStringLiteral("Kiállított számlák: ") + QString::number(FLastRun.issued) + QStringLiteral(" db");
  if (!notIssued.isEmpty())
    lines << QStringLiteral("Nem sikerült véglegesíteni ") + QString::number(notIssued.size()) +
                 QStringLiteral(" számlát (a tárolt számlák megmaradtak):")
          << notIssued;
  if (!unknown.isEmpty())
    lines << QString::number(unknown.size()) +
                 QStringLiteral(" számla kimenetele ismeretlen (a kapcsolat a kiállításuk közben szakadt meg):")
          << unknown;
  if (withoutOrder > 0)
    lines << QStringLiteral("A csoportos beszedési megbízás nem készült el (") + QString::number(withoutOrder) +
                 QStringLiteral(" számla): a csoportos beszedések ablakában elkészíthető.");
  QStringList todo;
  if (lost)
    todo << QStringLiteral("- A program a kapcsolat megszakadása miatt most bezárul: indítsa újra, amikor a "
                            "kapcsolat helyreállt.");
  if (!unknown.isEmpty())
    todo << QStringLiteral("- Az ismeretlen kimenetelű számlák közül amelyik újraindítás után is az előnézeti "
                            "listában van, az nem lett kiállítva: azt véglegesítse újra. Amelyik már nincs ott, az "
                            "ki lett állítva.");
  if (!notIssued.isEmpty())
    todo << QStringLiteral("- A nem véglegesített számlák az előnézeti listában maradtak: a hiba elhárítása után "
                            "véglegesítse őket újra.");
  if (untried > 0)
    todo << QStringLiteral("- ") + QString::number(untried) +
                 QStringLiteral(" kijelölt számla nem került sorra: az előnézeti listában maradt, később véglegesíthető.");
  // There are two reasons for having no count. After a lost connection the text only tells how to
  // count later; otherwise it also says that the operation failed.
  if (counts.isEmpty()) {
    const QString count = QStringLiteral("A nyomtatandó lapokat a „Számla nyomtatáshoz előkészítés” gomb számolja meg.");
    todo << QStringLiteral("- ") + (lost ? count : kFailed + u' ' + count);
  }
  // The heading for things to do appears only when there is something under it.
  if (!todo.isEmpty()) lines << QString() << QStringLiteral("Teendő:") << todo;
  if (!counts.isEmpty())
    lines << QString() << QStringLiteral("Nyomtatandó számlák:") << counts.split(QStringLiteral("\r\n"));
  ShowWarningLines(lines);
}

// Adds up the sheets by loading each queued invoice and preparing its report, because the page
// count is known only from the prepared report. Returns false only when the queue cannot be read;
// an invoice that does not load, or whose report cannot be prepared, adds no report pages and the
// count goes on.
bool TAutoInvPrintPage::CountSheets(int& normal, int& cheque) {
  normal = cheque = 0;
  pbPrintPrepare->setValue(50);
  TRowList rows;
  if (!FHandler.LoadPrintQueue(&rows, false, cbPrintOrder->currentIndex(), GetPrintUser(), 0)) return false;
  const int count = int(rows.size());
  for (int i = 0; i < count; ++i) {
    const TMySQLRow* row = rows[i].get();
    // Only invoices with all their prints still left are counted, so one printed in part is passed
    // over. LoadQueued puts the invoice into FCurrentInvoice, where the lines below read it.
    if (IntAt(row, print_queue_col::kPrintsLeft) == IntAt(row, print_queue_col::kPrintMax) &&
        LoadQueued(IntAt(row, print_queue_col::kInvoiceId), true)) {
      TInvoice& inv = *FCurrentInvoice;
      // Pay-in and pay-out vouchers count as one normal sheet each, without preparing a report.
      if (inv.FKind == kInvoicePayIn || inv.FKind == kInvoicePayOut) {
        ++normal;
      } else {
        // A cover sheet is normal paper whatever the payment mode, and it is counted apart from
        // the report's pages.
        if (CoverSheetNeeded(inv, FHandler.Settings())) ++normal;
        auto report = InvoiceReport();
        const bool prepared = report && report->prepare();
        // Payment mode 1 takes one cheque sheet and puts its other pages on normal paper: a report
        // of 3 pages adds 1 cheque and 2 normal sheets. In other modes all 3 would be normal.
        if (inv.FPayMode == 1) {
          if (prepared) {
            ++cheque;
            normal += report->prepared().pageCount() - 1;
          }
        } else if (prepared) {
          normal += report->prepared().pageCount();
        }
      }
    }
    // Dropped after each row, also when it was skipped, so no invoice stays current after the
    // count. The report has gone out of scope by then, so it does not outlive the invoice.
    FCurrentInvoice.reset();
    // The upper half of the bar: row 20 of 80 gives 50 + 12 = 62.
    pbPrintPrepare->setValue(50 + Percent(i + 1, count));
    if (i % 10 == 9) QApplication::processEvents();
  }
  return true;
}

// ---------------------------------------------------------------- direct debit

bool TAutoInvPrintPage::WriteCollectionOrder(const QList<int>& invoiceIds) {
  const int batchId = FHandler.CreateCollectionBatch(invoiceIds);
  std::unique_ptr<TCsoportosBefizGRP> batch;
  // An id of 0 or less means that no batch was made, and loading is not tried. A batch that was
  // made but cannot be loaded ends in the same failure, as its file name comes from the loaded
  // batch.
  if (batchId > 0) batch = FHandler.LoadCollectionBatch(batchId);
  if (!batch) {
    // The invoices are issued; their batch can be made again from the batches window.
    FForm.Log(QStringLiteral("No direct-debit batch: ") + FHandler.Connection().LastError());
    ShowErrorMessage(QStringLiteral("A csoportos beszedési megbízás nem készült el!\r\n") + FHandler.Connection().LastError());
    return false;
  }
  // The folder of the last file saved is offered again; before the first one it is the documents
  // folder.
  const QString folder = FCollectionFolder.isEmpty() ? DocumentsFolder(QCoreApplication::applicationDirPath()) : FCollectionFolder;
  SaveCollectionFile(batchId, QDir(folder).filePath(batch->GetExportFileName()));
  // True says that the batch exists, not that a file does: the operator may have declined to save
  // one.
  return true;
}

// Asks for a file name until the file is written or the operator confirms doing without it. Each
// failure or "no" goes back to the question, so the loop has just two ways out: the confirmed
// refusal and the saved file.
void TAutoInvPrintPage::SaveCollectionFile(int batchId, const QString& fileName) {
  const QStringList filters = kCollectionFilters.split(QStringLiteral(";;"));
  // The setting chooses the third filter (.CSB) instead of the first (.DAT) as the one offered.
  const QString filter = filters.value(FHandler.Settings().GetSetting(QStringLiteral("balfaszsberbank")).AsBoolean() ? 2 : 0);
  for (;;) {
    QString path;
    // When set, the hook replaces the file dialog, and its path is used as given: the default
    // suffix is added only to a name from the dialog.
    if (FCollectionChooser) {
      path = FCollectionChooser(fileName, filter);
    } else {
      QString chosen = filter;
      // The dialog's own overwrite question is turned off because the one below covers both
      // sources of the path; otherwise the operator would be asked twice.
      path = ChooseSaveFileName(this, QStringLiteral("Csoportos beszedési megbízás export"), fileName,
                                kCollectionFilters, &chosen, QFileDialog::DontConfirmOverwrite);
      if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".dat");
    }
    if (path.isEmpty()) {
      if (AskYesNo(QStringLiteral("Biztos benne, hogy NEM szeretné elmenteni a csoportos beszedési megbízás exportját?")))
        return;
      continue;
    }
    if (QFileInfo::exists(path) && !AskYesNo(QStringLiteral("A megadott állomány már létezik. Felül szeretné írni?")))
      continue;
    // Read again: what is written is what the batch holds now.
    auto batch = FHandler.LoadCollectionBatch(batchId);
    if (!batch) {
      ShowErrorMessage(kFailed);
      continue;
    }
    // A file that could not be saved (its box said why) is asked for again,
    // and the batch is marked exported only once its file exists.
    if (!batch->ExportCollectionFile(path, 0, false)) continue;
    // The file is already written, so a failed mark is only logged and does not bring the question
    // back.
    if (!FHandler.MarkCollectionBatchDuplicate(batchId))
      FForm.Log(QStringLiteral("The direct-debit batch was not marked exported: ") + FHandler.Connection().LastError());
    FCollectionFolder = QFileInfo(path).absolutePath();
    return;
  }
}

// ---------------------------------------------------------------- one invoice

void TAutoInvForm::FinalizeCachedInvoiceNow(int cacheId, bool finalizeNow, bool closeAfterwards) {
  TConnectionLossHold hold;  // an unknown outcome is read before the program ends
  bool answeredYes = false;
  TCachedInvoice* found = tsView->FocusCachedInvoice(cacheId);
  if (found && finalizeNow) {
    // The image is opened before the question, so the operator has seen the invoice when deciding
    // whether to issue it.
    tsView->pmShowCtrClick();  // the focused invoice's image
    TBillingRun run;
    run.FClock = FClock;
    TBillingRunScope clock(FHandler, &run);
    const double issue = IssueDay(*found);
    const double today = FClock ? FClock() : DateTimeToDayNumber(QDateTime::currentDateTime());
    // The offer is made only to a user with the right to issue, while no finalisation is running,
    // and for an invoice dated today. The casts drop the time of day, so 45000.0 and 45000.75 are
    // the same day. Otherwise no question appears and the invoice stays in the cache.
    if (IssueRightLevel() > 0 && FHandler.IsFinalizeIdle() && int(issue) == int(today))
      answeredYes = AskYesNo(QStringLiteral("Szeretné a számlát azonnal véglegesíteni és kiállítani?"));
  }
  if (answeredYes) {
    if (FHandler.CheckTaxNumber(found->IntAt(cached_col::kClientId)) != 1) {
      ShowWarningMessage(QStringLiteral("A számla véglegesítéséhez ki kell tölteni a partner adószámát!"));
    } else {
      QList<int> ids;
      bool remote = false;
      bool einvoice = false;
      // Success needs both a true result and at least one id, as the first id is what gets loaded
      // and printed.
      if (FHandler.FinalizeInvoice(cacheId, ids, remote, einvoice, true) && !ids.isEmpty()) {
        auto inv = std::make_unique<TInvoice>();
        // The invoice has been issued by now, so a failed load leaves out only the order and the
        // printing; it does not undo anything.
        const bool loaded = FHandler.LoadInvoice(*inv, ids.front()) && FHandler.LoadInvoiceItems(*inv);
        // Payment mode 3 is direct debit: the single invoice gets a batch of its own unless the
        // setting turns the orders off. The result is dropped because WriteCollectionOrder shows
        // its own error.
        if (loaded && inv->FPayMode == 3 && !CollectionOrdersOff(FHandler.Settings()))
          (void)tsPrint->WriteCollectionOrder({inv->FInvoiceId});
        // An electronic invoice is not offered for printing, and cancelling the print dialog
        // leaves the invoice issued but unprinted.
        if (loaded && inv->FEInvoice == 0 && ExecutePrintDialog()) {
          if (!tsPrint->PrintInvoiceNow(std::move(inv))) return;  // the print error ends the call
        }
      } else if (FHandler.LastIssueOutcome() == TIssueOutcome::Unknown) {
        // Kept apart from a plain failure: the invoice may have been issued, so the operator is
        // sent to the issued ones instead of being told that it failed.
        ShowErrorMessage(QStringLiteral("Megszakadt a kapcsolat a véglegesítés közben: a számla kimenetele "
                                        "ismeretlen. Ellenőrizze a kiállított számlák között!"));
      } else if (FHandler.LastIssueOutcome() == TIssueOutcome::Skipped) {
        // Skipped has a reason of its own, which is shown in place of the general error.
        ShowWarningMessage(QStringLiteral("A számla nem lett véglegesítve: ") + FHandler.LastSkipReason());
      } else if (!ids.isEmpty() || !FHandler.Connection().LastError().isEmpty()) {
        ShowErrorMessage(kFailed);
      }
    }
  }
  if (closeAfterwards && answeredYes)
    tAutoClose->start();
  else
    tsView->LoadPreviewList();
}

}  // namespace ledvik
