// The automatic-invoicing window's print page: its first step (the
// finalisation run under the database semaphore between two restore points,
// then the sheet count) and the print steps. A cached invoice leaves the
// cache only when it was issued; one that was not stays, and the run's
// summary names it. Every print goes through the print routine with retry
// and is judged by IsPrintError; a printer error stops the step and recounts
// the sheets, a receipt that fails lets the next document print, and a step
// that could not print everything says so instead of "finished".
#include "invoicing/AutoInvPrintPage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/Dates.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/ReportTemplateStore.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "data/CachedInvoice.h"
#include "data/DbInvoiceLookups.h"
#include "data/InvoicePrintValues.h"
#include "data/MySQLHandler.h"
#include "data/billing/BillingRun.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/Finalize.h"
#include "data/invoices/FinalizeBatch.h"
#include "data/invoices/FinalizeRun.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/invoices/LedgerCodes.h"
#include "data/invoices/VoipItemisation.h"
#include "data/payments/CollectionBatches.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/AutoInvPrint.h"
#include "invoicing/WidgetNames.h"
#include "platform/report/MasterDetail.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "platform_ui/report/ReportPreview.h"
#include "ui/DialogButtons.h"
#include "ui/FileDialogs.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/MainForm.h"
#include "ui/PrintProfileForm.h"
#include "ui/ReportPictures.h"
#include "ui/ReportPrinting.h"
#include "ui/SendEmailDialog.h"

namespace ledvik {

namespace {

namespace pq = print_queue_col;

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

// Progress over half a bar, rounded down: 5 of 20 gives 5 * 50 / 20 = 12. The finalisation fills 0
// to 50 and the sheet count adds its own half on top. An empty list gives 0 instead of a division
// by zero.
int Percent(int done, int count) { return count > 0 ? done * 50 / count : 0; }

// SaveCollectionFile splits this at ";;" and picks its preset by position, 0 for .DAT and 2 for
// .CSB, so a new entry must not shift these two.
const QString kCollectionFilters = QStringLiteral(".DAT fájlok (*.dat);;.TXT fájlok (*.txt);;.CSB fájlok (*.csb);;Minden fájl (*)");

const QString kReceiptFailed =
    QStringLiteral("A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra a nyomtatást!");

const QString kCountFailed =
    QStringLiteral("Hiba történt a nyomtatás közben! (nyomtatás bejegyzése sikertelen)\r\nKérjük hívja az ügyfélszolgálatot!");

const QString kQueueUnread = QStringLiteral("A nyomtatandó számlák listája nem olvasható, a nyomtatás nem történt meg!");

// The two count labels are also where the steps read the last sheet count from; text that is no
// number counts as 0.
int LabelCount(const QLabel* label) { return StrToIntDef(label->text(), 0); }
}  // namespace

TAutoInvPrintPage::TAutoInvPrintPage(TAutoInvForm& form, TMySQLHandler& handler) : FForm(form), FHandler(handler) {
  setObjectName(QStringLiteral("tsPrint"));
  // The layout has to exist before BuildFinalizeSteps runs, which fetches it through layout() and
  // casts it to QVBoxLayout without a check. The bottom row is added after that call so that it
  // lies under the steps.
  auto* layout = new QVBoxLayout(this);
  BuildFinalizeSteps();
  auto* bottom = new QHBoxLayout;
  btnClose3 = NamedButton(this, "btnClose3", QStringLiteral("Bezárás"));
  bottom->addWidget(btnClose3);
  bottom->addStretch();
  layout->addLayout(bottom);
  connect(btnClose3, &QPushButton::clicked, &form, &TAutoInvForm::btnCloseClick);
}

TAutoInvPrintPage::~TAutoInvPrintPage() = default;

// The page can be closed only when neither a run code is set nor a print step is active; both are
// cleared separately, so both are tested.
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
  // The position of an entry is its meaning: the current index goes to LoadPrintQueue as the sort
  // order, so entries must not be reordered here alone.
  cbPrintOrder->addItems({QStringLiteral("Ügyfél neve / Számla száma"), QStringLiteral("Ügyfél neve / Számla száma - csökkenő"),
                          QStringLiteral("Postázási cím (település, utca)"),
                          QStringLiteral("Postázási cím (település, utca) - csökkenő")});
  cbUser2 = Named(new QComboBox(step1), "cbUser2");
  cbUser2->setMinimumWidth(240);
  cbPrintInvCount = Named(new QComboBox(step1), "cbPrintInvCount");
  // PrintLimit reads the number back from the shown text, so a limited entry must be digits
  // followed by " db"; a text without that ending means no limit.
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
    // The widgets are handed back through the reference parameters, so each call below fills the
    // page's own button, label and bar members. The label starts at "0", which LabelCount reads as
    // nothing to print.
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
  // EnablePrintSteps does not touch the finalisation button, so that one is switched off
  // separately and waits for tsPrintShow to decide.
  EnablePrintSteps(false, false, true);
  btnStartPrintPreprare->setEnabled(false);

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
  // The permission is good for one showing of the page: it is used up here, so coming back without
  // FFinalisationAllowed being set again leaves the irreversible finalisation switched off.
  btnStartPrintPreprare->setEnabled(FFinalisationAllowed);
  FFinalisationAllowed = false;

  cbVOIPMonth->clear();
  QStringList tables;
  // When the tables cannot be listed the period list stays empty, and btnPrintVOIPClick then
  // refuses for want of a period.
  if (FHandler.LedgerCodes().ListCallRecordTables(tables))
    for (const QString& table : tables) {
      int year = 0;
      int month = 0;
      // The year and month are read from what follows the first nine characters of the table name.
      // A name that gives no month from 1 to 12 is left out of the list.
      ParseYYMM(table.mid(9), year, month);
      if (month < 1 || month > 12) continue;
      // The label shows the full year while the item data packs the period into one number: year
      // 24 and month 3 give "2024" with the month's name and 24 * 100 + 3 = 2403. That number is
      // what btnPrintVOIPClick passes on.
      cbVOIPMonth->addItem(QString::number(2000 + year % 100) + u' ' + QLocale().monthName(month),
                           (year % 100) * 100 + month);
    }
  // Chooses the last period listed; for an empty list this is index -1, which is Qt's "nothing
  // chosen".
  cbVOIPMonth->setCurrentIndex(cbVOIPMonth->count() - 1);
  FForm.tsView->FillUserChoice(cbUser2);
  FForm.FPrinting = false;
  EnablePrintSteps(false, false, true);
}

// Leaving the page drops the prepared selection, so it does not linger for a later run. A failure
// is only logged, since the page is already being left.
void TAutoInvPrintPage::tsPrintHide() {
  if (!FHandler.Finalisation().ClearPreparedList())
    FForm.Log(QStringLiteral("The finalisation selection was not cleared: ") + FHandler.LastError());
}

// The three flags open step 2, step 3 and the other prints. The preparing button is switched on
// whatever the flags say, because the recount it starts is the way back after a step that ended
// with everything off. The VOIP print also needs its setting, and its period list follows the
// button.
void TAutoInvPrintPage::EnablePrintSteps(bool normal, bool cheque, bool others) {
  btnPrintPrepare->setEnabled(true);
  gbNormal->setEnabled(normal);
  gbCsekk->setEnabled(cheque);
  btnMasodPrint->setEnabled(others);
  btnPrintVOIP->setEnabled(others && FHandler.Settings().GetSetting(QStringLiteral("SzolgVoipInvoice")).AsInteger() != 0);
  cbVOIPMonth->setEnabled(btnPrintVOIP->isEnabled());
  update();
}

// 0 stands for no particular administrator: it is returned when nothing is chosen and for negative
// item data as well.
int TAutoInvPrintPage::GetPrintUser() const {
  return cbUser2->currentIndex() < 0 ? 0 : qMax(0, cbUser2->currentData().toInt());
}

// "50 db" loses its last three characters and gives 50; "Összes" gives 0, the same value
// CountSheets passes to read the whole queue.
int TAutoInvPrintPage::PrintLimit() const {
  const QString text = cbPrintInvCount->currentText();
  return text.endsWith(QStringLiteral(" db")) ? text.chopped(3).toInt() : 0;
}

// ---------------------------------------------------------------- the run

void TAutoInvPrintPage::btnStartPrintPreprareClick() { RunFinalisation(true); }

void TAutoInvPrintPage::btnPrintPrepareClick() {
  // StepAborted and HandlePrintError call this method to recount, and both clear FPrinting first;
  // otherwise they would get this warning instead of new counts.
  if (FForm.FPrinting) {
    ShowWarningMessage(QStringLiteral("Nyomtatás van folyamatban!"));
    return;
  }
  // The count serves window events while it runs, so a second click can arrive in the middle of
  // it; the flag drops that click instead of starting a nested count.
  if (FPreparingPrint) return;
  FPreparingPrint = true;
  RunFinalisation(false);
  FPreparingPrint = false;
}

// With full set it issues the prepared invoices and then counts the sheets; without it, it only
// counts. FGenState is 4 while it works and goes back to 0 on each way out past that point, and
// the print steps are opened from the counts at the end.
void TAutoInvPrintPage::RunFinalisation(bool full) {
  // Only issuing needs the right; a count alone changes no invoice and is open to everyone who
  // reaches the page.
  if (full && IssueRightLevel() <= 0) {
    ShowWarningMessage(QStringLiteral("Önnek nincs jogosultsága számlát kiállítani / véglegesíteni!"));
    return;
  }
  // A connection lost during the run ends the program only after the
  // operator has read what the run did.
  TConnectionLossHold hold;
  if (FHandler.FinalizeRun().TakeFinalizeSemaphore() != TFinalizeSemaphore::Taken) {
    ShowErrorMessage(QStringLiteral("Pillanatnyilag a véglegesítés nem elérhető, kérem próbálja meg később."));
    return;
  }
  TFinalizeSemaphoreGuard semaphore(FHandler.FinalizeRun());  // every way out releases it
  // The way out for failures where nothing was issued: it returns the window to idle and opens the
  // other prints. After a finalisation has run, ShowRunOutcome is used instead, because a bare
  // error would hide the issued invoices.
  const auto fail = [this] {
    FForm.FGenState = 0;
    EnablePrintSteps(false, false, true);
    ShowErrorMessage(kFailed);
  };
  // Not switched on again in this method, not even after a failure; tsPrintShow does that when
  // finalisation is allowed.
  btnStartPrintPreprare->setEnabled(false);
  // Loaded before anything below reads a setting, so the batch size, the direct-debit switch and
  // the cover-sheet rule follow the values stored now.
  FHandler.Settings().Load();
  // Any value but 0 means that a run is going on. Button1Click sets it to 0, and the callback of
  // the finalisation takes that as the request to stop.
  FForm.FGenState = 4;
  EnablePrintSteps(false, false, false);
  for (QProgressBar* bar : {pbPrintPrepare, pbPrintNormal, pbPrintCsekk, pbMasodPrint}) bar->setValue(0);
  AddAppLog(QStringLiteral("invoice finalizing started"), 2);
  // InvoiceReport passes both values to each report, so what an earlier cheque step left in them
  // must be reset before CountSheets prepares its reports.
  FChequeProfileIndex = -1;
  FChequeShiftMode = true;
  int withoutOrder = 0;  // issued invoices to collect whose order file was not made
  if (full) {
    FLastRun = {};
    // A missing restore point does not hold up the run; it is only noted in the log.
    if (!FHandler.FinalizeRun().MakeRestorePoint(QStringLiteral("Automatikus mentés számlázás előtt"),
                                                 FHandler.FRestorePointScheme))
      FForm.Log(QStringLiteral("No restore point before the finalisation: ") + FHandler.LastError());
    QList<int> ids;
    TBillingRun run;
    run.FClock = FForm.FClock;
    TBillingRunScope clock(FHandler, &run);
    // Only the selection prepared under the current user's id is loaded. Nothing has been issued
    // at this point, so the plain failure exit is enough.
    if (!FHandler.Finalisation().LoadPreparedInvoices(ids, FHandler.Settings().UserId())) {
      fail();
      return;
    }
    // Called before each batch, or each invoice one by one: the window's
    // events (the progress, "Nyomtatás megszakítása") are served between
    // two batches, and after every tenth invoice one by one. A stop ends
    // the run before the next batch, the one before it whole.
    const bool batches = FinalizeBatchSize(FHandler.Settings()) > 1;
    (void)FHandler.FinalizeRun().FinalizePreparedInvoices(ids, FLastRun, [this, batches](int index, int count) {
      pbPrintPrepare->setValue(Percent(index, count));
      // One by one, events are served at index 1, 11, 21 and so on; in batches, before each batch
      // but the first.
      if (index > 0 && (batches || (index - 1) % 10 == 0)) QApplication::processEvents();
      return FForm.FGenState != 0;
    });
    // Brings the bar to the half mark even when the run stopped early, because the sheet count
    // continues from 50.
    pbPrintPrepare->setValue(50);
    // failures and failed are read side by side by position; value() gives an empty entry instead
    // of reading past the end if failed is shorter.
    for (qsizetype i = 0; i < FLastRun.failures.size(); ++i)
      FForm.Log(QStringLiteral("Not finalised: ") + FLastRun.failures[i] + u' ' + FLastRun.failed.value(i).reason);
    if (FHandler.ConnectionLost()) {
      // What the lost session's last commit did, a new one reads once the
      // server has let go of it; the window repaints meanwhile.
      if (FLastRun.outcomeUnknown)
        (void)FHandler.FinalizeRun().ReadUnknownOutcomes(
            FLastRun, [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
      // Nothing more reaches the server: no order file, no count.
      FForm.FGenState = 0;
      EnablePrintSteps(false, false, true);
      // The empty text says that no count was made. The 0 is right because no collection order has
      // been tried yet on this path.
      ShowRunOutcome(QString(), 0);
      return;
    }
    // Done after a stopped run or one with failures too: the selection goes, while the invoices
    // that were not issued stay in the cache and have to be marked again.
    if (!FHandler.Finalisation().ClearPreparedList())
      FForm.Log(QStringLiteral("The finalisation selection was not cleared: ") + FHandler.LastError());
    // The order file is tried only when the run issued invoices to collect and the sibling system
    // does not write the orders. WriteCollectionOrder stands last so that it is not called
    // otherwise. Its failure does not undo the run; the number is carried to the summary.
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
  // Step 2 comes first and step 3 opens at its end. With 12 plain and 5 cheque sheets only step 2
  // is opened; with 0 and 5, step 3 is opened at once. With neither, just the other prints are
  // available.
  if (normal > 0)
    EnablePrintSteps(true, false, true);
  else if (cheque > 0)
    EnablePrintSteps(false, true, true);
  else
    EnablePrintSteps(false, false, true);
  if (full) {
    if (!FHandler.FinalizeRun().MakeRestorePoint(QStringLiteral("Automatikus mentés számlázás után"),
                                                 FHandler.FRestorePointScheme))
      FForm.Log(QStringLiteral("No restore point after the finalisation: ") + FHandler.LastError());
    AddAppLog(QStringLiteral("invoice finalizing finished"), 2);
  }
  // Released by hand before the message box: the guard alone would keep the semaphore until the
  // operator closes the box, and others could not finalise meanwhile.
  semaphore.Release();
  // A count alone issued nothing: its box shows no remote or e-invoices.
  const TFinalizeRunResult shown = full ? FLastRun : TFinalizeRunResult{};
  const QString counts = QStringLiteral("Normál számla: ") + QString::number(normal) + QStringLiteral(" db\r\n") +
                         QStringLiteral("Csekkes számla: ") + QString::number(cheque) + QStringLiteral(" db\r\n\r\n") +
                         QStringLiteral("Távszámlák: ") + QString::number(shown.remoteInvoices) +
                         QStringLiteral(" db\r\n") + QStringLiteral("E-számla: ") + QString::number(shown.eInvoices) +
                         QStringLiteral(" db");
  // The plain "finished" box is kept for a count alone and for a run with no failure, no stop and
  // no missing collection order; anything else goes to the detailed summary.
  if (full && (!FLastRun.failures.isEmpty() || FLastRun.stopped || withoutOrder > 0))
    ShowRunOutcome(counts, withoutOrder);
  else
    ShowInfoMessage(QStringLiteral("A véglegesítés befejeződött, nyomtatandó számlák:\r\n\r\n") + counts);
  btnPrintPrepare->setEnabled(true);
}

// Never "befejeződött" over an invoice that was not issued: each outcome by
// its name, and what to do next. counts is empty when no count was made.
void TAutoInvPrintPage::ShowRunOutcome(const QString& counts, int withoutOrder) {
  const bool lost = FHandler.ConnectionLost();
  QStringList notIssued, unknown, laterIssued, laterCached;
  // Each failure lands in exactly one of the first two lists. An unknown one that was read again
  // after reconnecting appears a second time under what was found, which is why the later lines
  // say "közülük".
  for (qsizetype i = 0; i < FLastRun.failures.size(); ++i) {
    const TFinalizeRunResult::TFailure f = FLastRun.failed.value(i);
    if (f.unknown)
      unknown << f.name;
    else
      notIssued << FLastRun.failures[i] + (f.reason.isEmpty() ? QString() : QStringLiteral(" (") + f.reason + u')');
    if (f.later == TFinalizeRunResult::TLater::Issued) laterIssued << f.name;
    if (f.later == TFinalizeRunResult::TLater::Cached) laterCached << f.name;
  }
  // What was selected but neither issued nor failed was not reached: 20 selected, 12 issued and 3
  // failures leave 5. These get their own advice below, since nothing is wrong with them.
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
  if (!laterIssued.isEmpty())
    lines << QStringLiteral("Újrakapcsolódás után ellenőrizve, közülük ki lett állítva ") +
                 QString::number(laterIssued.size()) + QStringLiteral(" számla:")
          << laterIssued;
  if (!laterCached.isEmpty())
    lines << QStringLiteral("Újrakapcsolódás után ellenőrizve, közülük nem lett kiállítva ") +
                 QString::number(laterCached.size()) + QStringLiteral(" számla (a tárolt számlák megmaradtak):")
          << laterCached;
  if (withoutOrder > 0)
    lines << QStringLiteral("A csoportos beszedési megbízás nem készült el (") + QString::number(withoutOrder) +
                 QStringLiteral(" számla): a csoportos beszedések ablakában elkészíthető.");
  QStringList todo;
  // The advice follows the order in which the operator has to act: restart first, then settle the
  // unknown invoices, then repeat the failed ones, then the ones not reached.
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
  // Without a count the operator is sent to the preparing button. The general error text is put
  // before it only when the connection held, because a lost connection has already been reported
  // above.
  if (counts.isEmpty()) {
    const QString count = QStringLiteral("A nyomtatandó lapokat a „Számla nyomtatáshoz előkészítés” gomb számolja meg.");
    todo << QStringLiteral("- ") + (lost ? count : kFailed + u' ' + count);
  }
  if (!todo.isEmpty()) lines << QString() << QStringLiteral("Teendő:") << todo;
  // The counts arrive as one text made for a message box and are split at the line breaks, since
  // this box takes a list of lines.
  if (!counts.isEmpty())
    lines << QString() << QStringLiteral("Nyomtatandó számlák:") << counts.split(QStringLiteral("\r\n"));
  ShowWarningLines(lines);
}

// Adds up the paper the queue will need by preparing each report without printing it. normal and
// cheque are reset first, and false means only that the queue could not be read; a single invoice
// that cannot be loaded or prepared is left out of the sums.
bool TAutoInvPrintPage::CountSheets(int& normal, int& cheque) {
  normal = cheque = 0;
  pbPrintPrepare->setValue(50);
  TRowList rows;
  // The limit is 0 here whatever cbPrintInvCount says: the labels show the whole queue, while the
  // print steps take at most the chosen number.
  if (!FHandler.Finalisation().LoadPrintQueue(&rows, false, cbPrintOrder->currentIndex(), GetPrintUser(), 0))
    return false;
  const int count = int(rows.size());
  for (int i = 0; i < count; ++i) {
    const TMySQLRow* row = rows[i].get();
    // Prints left equal to the maximum means that the document has not been printed yet. The steps
    // apply the same test, so the count and the printing pick the same rows.
    if (IntAt(row, pq::kPrintsLeft) == IntAt(row, pq::kPrintMax) && LoadQueued(IntAt(row, pq::kInvoiceId), true)) {
      TInvoice& inv = *FCurrentInvoice;
      // A receipt is taken as one plain sheet without preparing its report.
      if (inv.FKind == kInvoicePayIn || inv.FKind == kInvoicePayOut) {
        ++normal;
      } else {
        if (CoverSheetNeeded(inv, FHandler.Settings())) ++normal;
        auto report = InvoiceReport();
        const bool prepared = report && report->prepare();
        // The first page of a cheque invoice goes on cheque paper and the rest on plain: three
        // pages add 1 to cheque and 2 to normal. Any other invoice of three pages adds 3 to
        // normal. A cover sheet has already added one more plain sheet in both cases.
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
    // Dropped after each row so that no later report is made from the previous invoice, also when
    // this row was skipped.
    FCurrentInvoice.reset();
    pbPrintPrepare->setValue(50 + Percent(i + 1, count));
    if (i % 10 == 9) QApplication::processEvents();
  }
  return true;
}

// ---------------------------------------------------------------- direct debit

bool TAutoInvPrintPage::WriteCollectionOrder(const QList<int>& invoiceIds) {
  // The batch is created in the database first and then loaded back, because the suggested file
  // name comes from the loaded batch. Either call failing leaves batch null and takes the same
  // error path.
  const int batchId = FHandler.CollectionBatches().CreateCollectionBatch(invoiceIds);
  std::unique_ptr<TCsoportosBefizGRP> batch;
  if (batchId > 0) batch = FHandler.CollectionBatches().LoadCollectionBatch(batchId);
  if (!batch) {
    // The invoices are issued; their batch can be made again from the batches window.
    FForm.Log(QStringLiteral("No direct-debit batch: ") + FHandler.LastError());
    ShowErrorMessage(QStringLiteral("A csoportos beszedési megbízás nem készült el!\r\n") + FHandler.LastError());
    return false;
  }
  // The folder of the last saved order file is offered again; until one has been saved, the
  // documents folder.
  const QString folder = FCollectionFolder.isEmpty() ? DocumentsFolder(QCoreApplication::applicationDirPath()) : FCollectionFolder;
  SaveCollectionFile(batchId, QDir(folder).filePath(batch->GetExportFileName()));
  // True says that the batch exists, not that its file does: the operator may have declined to
  // save it, and the summary must not report that as a missing order.
  return true;
}

// Asks until the file is saved or the operator confirms not wanting it; these are the only two
// ways out, so cancelling the dialog by mistake does not lose the export.
void TAutoInvPrintPage::SaveCollectionFile(int batchId, const QString& fileName) {
  const QStringList filters = kCollectionFilters.split(QStringLiteral(";;"));
  // The setting moves the preset from the first filter, .DAT, to the third, .CSB; the operator can
  // still choose another in the dialog.
  const QString filter = filters.value(FHandler.Settings().GetSetting(QStringLiteral("balfaszsberbank")).AsBoolean() ? 2 : 0);
  for (;;) {
    QString path;
    if (FCollectionChooser) {
      path = FCollectionChooser(fileName, filter);
    } else {
      QString chosen = filter;
      // The dialog's own overwrite question is off because the name may still change: "megbizas"
      // becomes "megbizas.dat" below, and the existence check has to look at that final name.
      path = ChooseSaveFileName(this, QStringLiteral("Csoportos beszedési megbízás export"), fileName,
                                kCollectionFilters, &chosen, QFileDialog::DontConfirmOverwrite);
      if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".dat");
    }
    if (path.isEmpty()) {
      if (AskYesNo(QStringLiteral("Biztos benne, hogy NEM szeretné elmenteni a csoportos beszedési megbízás exportját?")))
        return;
      // Answering no to the question means going on with the export, so the dialog opens again.
      continue;
    }
    if (QFileInfo::exists(path) && !AskYesNo(QStringLiteral("A megadott állomány már létezik. Felül szeretné írni?")))
      continue;
    // Read again: what is written is what the batch holds now.
    auto batch = FHandler.CollectionBatches().LoadCollectionBatch(batchId);
    if (!batch) {
      ShowErrorMessage(kFailed);
      continue;
    }
    // A file that could not be saved (its box said why) is asked for again,
    // and the batch is marked exported only once its file exists.
    if (!batch->ExportCollectionFile(path, 0, false)) continue;
    // By now the file is written, so a failed mark is logged and the operator is not asked to save
    // again.
    if (!FHandler.CollectionBatches().MarkCollectionBatchDuplicate(batchId))
      FForm.Log(QStringLiteral("The direct-debit batch was not marked exported: ") + FHandler.LastError());
    // Remembered only after a successful save, so a folder that could not be written to is not
    // offered next time.
    FCollectionFolder = QFileInfo(path).absolutePath();
    return;
  }
}

// ---------------------------------------------------------------- reports and print steps

std::unique_ptr<report::Report> TAutoInvPrintPage::InvoiceReport(const QString& name, TInvoice* invoice) {
  // A given invoice wins over the current one. With neither, the result is null, which the print
  // steps turn into print::status::Error instead of skipping the document silently.
  TInvoice* inv = invoice ? invoice : FCurrentInvoice.get();
  if (!inv) return nullptr;
  return IssuedDocumentReport(*inv, name, FHandler, {FChequeProfileIndex, FChequeShiftMode});
}

// Makes the queued document the current one. FCurrentInvoice is replaced before loading, so after
// a false it holds an incomplete invoice: go by the return value, not by the pointer. References
// to the former current invoice are dead after this call.
bool TAutoInvPrintPage::LoadQueued(int invoiceId, bool firstPrint) {
  FCurrentInvoice = std::make_unique<TInvoice>();
  TInvoice& inv = *FCurrentInvoice;
  if (!FHandler.IssuedInvoices().LoadInvoice(inv, invoiceId)) return false;
  // Receipts wait in their own queue, which their print empties.
  if (inv.FKind == kInvoicePayIn || inv.FKind == kInvoicePayOut) return true;
  // For a first print the print count is checked as well, on top of the numbers in the queue row;
  // second copies skip that test because their original has been printed. The items are loaded
  // only when it passes.
  return (!firstPrint || FHandler.IssuedInvoices().CheckPrintCount(inv, 0)) &&
         FHandler.IssuedInvoices().LoadInvoiceItems(inv);
}

// Common entry of the four print steps, which pass run codes 6 to 9. After true the caller has to
// bring FGenState, FPrinting and the buttons back on each way out; after false there is nothing to
// undo.
bool TAutoInvPrintPage::StartPrintStep(int runCode, bool shiftMode) {
  if (FForm.FPrinting) {
    ShowWarningMessage(QStringLiteral("Már van folyamatban nyomtatás!"));
    return false;
  }
  // Set before the printer dialog opens, so that another step started meanwhile is refused.
  // Cancelling the dialog takes both values back.
  FForm.FPrinting = true;
  FForm.FGenState = runCode;
  FChequeProfileIndex = -1;
  FChequeShiftMode = shiftMode;
  if (!ExecutePrintDialog()) {
    FForm.FGenState = 0;
    FForm.FPrinting = false;
    return false;
  }
  EnablePrintSteps(false, false, false);
  return true;
}

// Only clears the flags; the work stops where it next looks at them. Print loops ask StepAborted
// before each document and the finalisation asks FGenState in its callback, so what has begun is
// completed.
void TAutoInvPrintPage::Button1Click() {
  FForm.FPrinting = false;
  FForm.FGenState = 0;
}

// Separates "nothing to print" from "declined": for 0 sheets the caller's own message is shown,
// and a no from the operator passes without one. Either way the caller has to end its step.
bool TAutoInvPrintPage::ConfirmSheets(int sheets, const std::function<void()>& sayNone) {
  if (sheets == 0) {
    sayNone();
    return false;
  }
  if (!AskYesNo(QStringLiteral("A nyomtatáshoz ") + QString::number(sheets) +
                QStringLiteral(" normál nyomtatópapírra lesz szükség.\r\nHelyezze a papírokat a nyomtató tálcájába! "
                               "Folytatja?")))
    return false;
  // The counting pass is over; the run code changes from the step's own to 1 while the sheets are
  // printed.
  FForm.FGenState = 1;
  return true;
}

// Asked at the top of each pass of a print loop. After a stop it cleans up and recounts, because
// the documents printed so far have made the labels out of date. The caller then just returns:
// running its own ending would overwrite the buttons the recount has set.
bool TAutoInvPrintPage::StepAborted() {
  if (FForm.FPrinting) return false;
  FForm.FGenState = 0;
  FCurrentInvoice.reset();
  EnablePrintSteps(false, false, true);
  btnPrintPrepareClick();
  return true;
}

// Ends the running step completely, so the caller must return at once. The current invoice is
// destroyed here, and a reference to it held by the caller is no longer valid.
void TAutoInvPrintPage::HandlePrintError(int code) {
  ShowErrorMessage(QStringLiteral("A nyomtatás során hiba lépett fel, ezért a nyomtatás most megszakad!\r\nHibakód: ") +
                   QString::number(code) + QStringLiteral(" (") + PrinterStatusText(code) + u')');
  FForm.FGenState = 0;
  EnablePrintSteps(false, false, false);
  for (QProgressBar* bar : {pbPrintNormal, pbPrintCsekk, pbMasodPrint}) bar->setValue(0);
  // Cleared before the recount at the end, which refuses to run while a print is marked as active.
  // The recount also opens the steps that were switched off above.
  FForm.FPrinting = false;
  FCurrentInvoice.reset();
  btnPrintPrepareClick();
}

void TAutoInvPrintPage::LogPrintError(int code) {
  AddAppLog(QStringLiteral("invoice print error (") + QString::number(code) + u')', 2);
  HandlePrintError(code);
}

int TAutoInvPrintPage::NormalPrinter() const { return FHandler.Settings().GetSetting(QStringLiteral("SzolgNormal")).AsInteger(); }

void TAutoInvPrintPage::ShowPrepared(const report::PreparedReport& prepared, const QString& title) {
  // When FPreviewShower is set it takes the report in place of the modal window, so the call does
  // not wait for an operator.
  if (FPreviewShower) {
    FPreviewShower(prepared);
    return;
  }
  report::ReportPreviewWindow preview(prepared, title, report::ReportPreviewWindow::Exit, this);
  preview.exec();
}

// Called once the paper is out, to store the print. On failure it ends the print state and
// destroys the current invoice, so the caller's reference to it is dead after false. clientLogKind
// is 0 for a first print and 1 for a second copy. The client log entry is written only if the
// count was stored.
bool TAutoInvPrintPage::RecordPrint(TInvoice& inv, int clientLogKind) {
  if (!FHandler.IssuedInvoices().IncrementInvoicePrintCount(inv)) {
    AddAppLog(QStringLiteral("invoice add print flag error (") + QString::number(inv.FIssueDate.year()) + u'/' +
                  QString::number(inv.FSerial) + u')',
              1);
    ShowErrorMessage(kCountFailed);
    FForm.FGenState = 0;
    FForm.FPrinting = false;
    FCurrentInvoice.reset();
    return false;
  }
  FHandler.AddClientLog(inv.FPayerId, inv.FLocationId, inv.FSerial, clientLogKind, 2, DateToDayNumber(inv.FIssueDate));
  return true;
}

// Prints what belongs on plain paper, in queue order: cover sheets, receipts, whole invoices, and
// of cheque invoices the pages after the first. It trusts the last count to tell whether there is
// work, then reads the queue again and applies the same row test as CountSheets.
void TAutoInvPrintPage::btnPrintNormalClick() {
  if (!StartPrintStep(6, true)) return;
  pbPrintNormal->setValue(0);
  if (LabelCount(lblNormalCount) <= 0) {
    FForm.FGenState = 0;
    EnablePrintSteps(false, false, true);
    FForm.FPrinting = false;
    return;
  }
  TSystemSettings& s = FHandler.Settings();
  TRowList rows;
  if (!FHandler.Finalisation().LoadPrintQueue(&rows, false, cbPrintOrder->currentIndex(), GetPrintUser(),
                                              PrintLimit())) {
    // The steps stay off: "Számla nyomtatáshoz előkészítés" recounts and re-enables them.
    FForm.FGenState = 0;
    ShowErrorMessage(kQueueUnread);
    AddAppLog(QStringLiteral("invoice print finished."), 2);
    FForm.FPrinting = false;
    return;
  }
  int receiptsFailed = 0;
  const int count = int(rows.size());
  for (int i = 0; i < count; ++i) {
    if (StepAborted()) return;
    const TMySQLRow* row = rows[i].get();
    if (IntAt(row, pq::kPrintsLeft) == IntAt(row, pq::kPrintMax) && LoadQueued(IntAt(row, pq::kInvoiceId), true)) {
      TInvoice& inv = *FCurrentInvoice;
      if (CoverSheetNeeded(inv, s)) {
        auto cover = InvoiceReport(QStringLiteral("ELOLAP"));
        // A report that could not be made takes the same error path as a failed print.
        const int code = cover ? PrintReportWithRetry(*cover, NormalPrinter(), false, QString()) : print::status::Error;
        if (IsPrintError(code)) {
          HandlePrintError(code);
          return;
        }
        // The sheet is already printed, so a failure to mark it is logged and the invoice itself
        // still follows.
        if (!FHandler.IssuedInvoices().SetCoverSheetPrinted(inv))
          FForm.Log(QStringLiteral("Cover sheet not marked: ") + inv.GetNumberText());
      }
      if (inv.FKind == kInvoicePayIn || inv.FKind == kInvoicePayOut) {
        auto receipt = InvoiceReport();
        const int code = receipt ? PrintReportWithRetry(*receipt, NormalPrinter(), false, QString()) : print::status::Error;
        // Stricter than the IsPrintError test used for invoices: any result but 0 leaves the
        // receipt in its queue, where a later run of the step finds it again.
        if (code != 0) {
          ShowErrorMessage(kReceiptFailed);
          ++receiptsFailed;
        } else if (!FHandler.Finalisation().DeleteAutoprint(inv.FInvoiceId)) {
          FForm.Log(QStringLiteral("Printed receipt left in the print queue: ") + inv.GetNumberText());
        }
      } else {
        auto report = InvoiceReport();
        // Starts as an error so that a report that cannot be prepared stops the step and is not
        // recorded as printed.
        int code = print::status::Error;
        bool printed = true;
        if (report && LoadAndPrepareReport(*report)) {
          const QString pages = PlainPaperPages(inv.FPayMode, report->prepared().pageCount(), printed);
          // A one-page cheque invoice has nothing for plain paper; code 0 lets it pass without
          // sending anything to the printer.
          code = printed ? PrintReportWithRetry(*report, NormalPrinter(), false, pages) : 0;
        }
        if (IsPrintError(code)) {
          LogPrintError(code);
          return;
        }
        // Cheque invoices are counted when their first page prints, in step 3.
        if (inv.FPayMode != 1 && !RecordPrint(inv, 0)) return;
      }
    }
    FCurrentInvoice.reset();
    pbPrintNormal->setValue(count > 0 ? (i + 1) * 100 / count : 100);
    // Clicks are handled only after every tenth row, so a stop request may take effect several
    // documents later.
    if (i % 10 == 9) QApplication::processEvents();
  }
  FForm.FGenState = 0;
  if (receiptsFailed > 0) {
    ShowWarningMessage(QStringLiteral("A nyomtatás véget ért, de ") + QString::number(receiptsFailed) +
                       QStringLiteral(" nyugta nyomtatása sikertelen volt!"));
    // Failed receipts do not block step 3: the cheque invoices are independent of them, and the
    // step opens if the last count found any.
    EnablePrintSteps(false, LabelCount(lblCsekkCount) > 0, true);
  } else if (LabelCount(lblCsekkCount) > 0) {
    // No "finished" box here, since step 3 still has to follow.
    EnablePrintSteps(false, true, true);
  } else {
    ShowInfoMessage(QStringLiteral("A nyomtatás véget ért!"));
    EnablePrintSteps(false, false, true);
  }
  AddAppLog(QStringLiteral("invoice print finished."), 2);
  FForm.FPrinting = false;
}

// Prints the first page of each cheque invoice on cheque paper. This is the only step that passes
// shift mode false to StartPrintStep, and so to its reports.
void TAutoInvPrintPage::btnPrintCsekkClick() {
  if (!StartPrintStep(7, false)) return;
  pbPrintCsekk->setValue(0);
  bool queueRead = true;
  if (LabelCount(lblCsekkCount) > 0) {
    TRowList rows;
    queueRead = FHandler.Finalisation().LoadPrintQueue(&rows, false, cbPrintOrder->currentIndex(), GetPrintUser(),
                                                       PrintLimit());
    const int count = int(rows.size());
    for (int i = 0; queueRead && i < count; ++i) {
      if (StepAborted()) return;
      const TMySQLRow* row = rows[i].get();
      // Cheque invoices handled in step 2 still pass this test because that step does not record
      // them. Kind and pay mode are checked after loading, so receipts and other invoices in the
      // same queue are passed over.
      if (IntAt(row, pq::kPrintsLeft) == IntAt(row, pq::kPrintMax) && LoadQueued(IntAt(row, pq::kInvoiceId), true) &&
          FCurrentInvoice->FKind == kInvoiceNormal && FCurrentInvoice->FPayMode == 1) {
        TInvoice& inv = *FCurrentInvoice;
        auto report = InvoiceReport();
        const int code = report ? PrintReportWithRetry(*report, NormalPrinter(), false, QStringLiteral("1"))
                                : print::status::Error;
        if (IsPrintError(code)) {
          LogPrintError(code);
          return;
        }
        // Recorded here, after the first page, so from now on the invoice no longer counts as
        // unprinted in steps 2 and 3.
        if (!RecordPrint(inv, 0)) return;
      }
      FCurrentInvoice.reset();
      pbPrintCsekk->setValue(count > 0 ? (i + 1) * 100 / count : 100);
      if (i % 10 == 9) QApplication::processEvents();
    }
  }
  FForm.FGenState = 0;
  if (queueRead)
    ShowInfoMessage(QStringLiteral("A nyomtatás véget ért!"));
  else
    ShowErrorMessage(kQueueUnread);
  AddAppLog(QStringLiteral("invoice print finished."), 2);
  EnablePrintSteps(false, false, true);
  FForm.FPrinting = false;
}

// Works in two passes over the same rows: the first prepares the reports to tell how many sheets
// are needed and fills the bar to 50, the second prints and fills the rest.
void TAutoInvPrintPage::btnMasodPrintClick() {
  if (!StartPrintStep(8, true)) return;
  // For the exits this method handles itself. It is not used after StepAborted or a printer error,
  // which have done their own cleaning up and recounting.
  const auto end = [this] {
    FForm.FGenState = 0;
    FCurrentInvoice.reset();
    EnablePrintSteps(false, false, true);
    FForm.FPrinting = false;
  };
  pbMasodPrint->setValue(0);
  TRowList rows;
  // The chosen order and administrator are not applied to second copies, as both are passed as 0;
  // the chosen number of invoices is.
  if (!FHandler.Finalisation().LoadPrintQueue(&rows, true, 0, 0, PrintLimit())) {
    ShowErrorMessage(kQueueUnread);
    end();
    return;
  }
  // A copy is due when the original has been printed and prints remain. With a maximum of 3, a row
  // with 3 left still waits for its original, 2 or 1 left are due, and 0 is done.
  const auto waiting = [](const TMySQLRow* r) {
    return IntAt(r, pq::kPrintsLeft) != IntAt(r, pq::kPrintMax) && IntAt(r, pq::kPrintsLeft) > 0;
  };
  int sheets = 0;
  const int count = int(rows.size());
  for (int i = 0; i < count; ++i) {
    if (waiting(rows[i].get()) && LoadQueued(IntAt(rows[i].get(), pq::kInvoiceId), false)) {
      auto report = InvoiceReport(QStringLiteral("NORMALSZAMLA"));
      // Copies times pages: 2 prints left of a 3-page invoice need 6 sheets.
      if (report && LoadAndPrepareReport(*report)) sheets += IntAt(rows[i].get(), pq::kPrintsLeft) * report->prepared().pageCount();
    }
    pbMasodPrint->setValue(count > 0 ? (i + 1) * 50 / count : 50);
  }
  if (!ConfirmSheets(sheets, [] { ShowWarningMessage(QStringLiteral("Nincs nyomtatásra váró másodpéldány!")); })) {
    end();
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (StepAborted()) return;
    if (!waiting(rows[i].get()) || !LoadQueued(IntAt(rows[i].get(), pq::kInvoiceId), false)) continue;
    TInvoice& inv = *FCurrentInvoice;
    // The number of copies is the one read with the queue, so storing each print does not shorten
    // the loop. Each copy is recorded right after it prints; if the printer fails at the second,
    // the first stays counted and only the rest is due later.
    for (int copy = 0; copy < IntAt(rows[i].get(), pq::kPrintsLeft); ++copy) {
      auto report = InvoiceReport(QStringLiteral("NORMALSZAMLA"));
      const int code = report ? PrintReportWithRetry(*report, NormalPrinter(), false, QString()) : print::status::Error;
      if (IsPrintError(code)) {
        LogPrintError(code);
        return;
      }
      if (!RecordPrint(inv, 1)) {
        // RecordPrint has cleared the flags and the invoice but not the buttons, so end() is still
        // needed to open the other prints again.
        end();
        return;
      }
    }
    pbMasodPrint->setValue(50 + (count > 0 ? (i + 1) * 50 / count : 50));
  }
  ShowInfoMessage(QStringLiteral("A másodpéldányok nyomtatása befejeződött!"));
  end();
}

void TAutoInvPrintPage::btnPrintVOIPClick() {
  // StartPrintStep tests this too; testing it here as well puts the warning before the question of
  // the period.
  if (FForm.FPrinting) {
    ShowWarningMessage(QStringLiteral("HIBA: \r\nMár van folyamatban nyomtatás!"));
    return;
  }
  // The period is the number tsPrintShow stored with the entry, such as 2403; 0 stands for none
  // chosen.
  const int month = cbVOIPMonth->currentIndex() < 0 ? 0 : cbVOIPMonth->currentData().toInt();
  if (month <= 0) {
    ShowWarningMessage(QStringLiteral("HIBA: \r\nVálasszon ki időszakot!"));
    return;
  }
  if (!StartPrintStep(9, true)) return;
  const auto end = [this] {
    FForm.FGenState = 0;
    EnablePrintSteps(false, false, true);
    FForm.FPrinting = false;
  };
  pbVOIP->setValue(0);
  TSystemSettings* settings = &FHandler.Settings();
  QList<int> clients;
  if (!FHandler.VoipItemisation().LoadVoipClients(clients, month)) {
    ShowErrorMessage(QStringLiteral("A hívások listája nem olvasható, a nyomtatás nem történt meg!"));
    end();
    return;
  }
  // A client whose calls cannot be read is named at the end, never left out quietly.
  QStringList unread;
  int sheets = 0;
  const int count = int(clients.size());
  for (int i = 0; i < count; ++i) {
    // First pass: the itemisations are built only to count their sheets. A null result means that
    // the client's calls could not be read, and the id is kept for the closing message.
    auto v = FHandler.VoipItemisation().BuildVoipItemisation(month, clients[i]);
    if (!v) {
      unread << QString::number(clients[i]);
    } else if (auto report = VoipItemisationReport(*v, settings); report && LoadAndPrepareReport(*report)) {
      sheets += report->prepared().pageCount();
    }
    pbVOIP->setValue(count > 0 ? (i + 1) * 50 / count : 50);
  }
  const auto unreadLines = [&unread] {
    return QStringList{QStringLiteral("Nem olvashatók ezen ügyfelek hívásai (azonosító): ") + unread.join(QStringLiteral(", "))};
  };
  // Zero sheets can mean that there is nothing to print or that the calls could not be read; the
  // two are told apart so that a read failure does not look like an empty month.
  const auto none = [&] {
    if (unread.isEmpty())
      ShowWarningMessage(QStringLiteral("Nincs nyomtatható VOIP számla részletező!"));
    else
      ShowErrorLines(unreadLines());
  };
  if (!ConfirmSheets(sheets, none)) {
    end();
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (StepAborted()) return;
    // Built a second time for printing, so a client that was readable during the count can fail
    // now, and the other way round. The contains() test keeps an id from being listed twice.
    auto v = FHandler.VoipItemisation().BuildVoipItemisation(month, clients[i]);
    if (!v) {
      if (!unread.contains(QString::number(clients[i]))) unread << QString::number(clients[i]);
      continue;
    }
    auto report = VoipItemisationReport(*v, settings);
    // The itemisations go to the first printer, whatever SzolgNormal says.
    const int code = report ? PrintReportWithRetry(*report, 1, false, QString()) : print::status::Error;
    if (IsPrintError(code)) {
      // Logged under its own text, so HandlePrintError is called directly and not through
      // LogPrintError, which would report an invoice error.
      AddAppLog(QStringLiteral("voip details print error (") + QString::number(code) + u')', 2);
      HandlePrintError(code);
      return;
    }
    pbVOIP->setValue(50 + (count > 0 ? (i + 1) * 50 / count : 50));
  }
  // A client that could not be read in either pass turns the closing message into an error list,
  // even if all the others were printed.
  if (unread.isEmpty())
    ShowInfoMessage(QStringLiteral("A VOIP számla részletezők nyomtatása befejeződött!"));
  else
    ShowErrorLines(QStringList{QStringLiteral("A VOIP számla részletezők nyomtatása véget ért, de nem mind készült el!")} +
                   unreadLines());
  end();
}

// The one-invoice path: cover sheet, the invoice, its count and client log.
bool TAutoInvPrintPage::PrintInvoiceNow(std::unique_ptr<TInvoice> invoice) {
  TSystemSettings& s = FHandler.Settings();
  // The page takes ownership, since InvoiceReport and the error handling work on FCurrentInvoice;
  // the invoice passed in is gone when this method returns.
  FCurrentInvoice = std::move(invoice);
  TInvoice& inv = *FCurrentInvoice;
  if (CoverSheetNeeded(inv, s)) {
    auto cover = InvoiceReport(QStringLiteral("ELOLAP"));
    const int code = cover ? PrintReportWithRetry(*cover, NormalPrinter(), false, QString()) : print::status::Error;
    // Unlike in step 2, a cover sheet that fails does not stop the print: it just stays unmarked,
    // and the invoice follows.
    if (!IsPrintError(code) && !FHandler.IssuedInvoices().SetCoverSheetPrinted(inv))
      FForm.Log(QStringLiteral("Cover sheet not marked"));
  }
  auto report = InvoiceReport();
  const int code = report ? PrintReportWithRetry(*report, NormalPrinter(), false,
                                                 inv.FPayMode == 1 ? QStringLiteral("1") : QString())
                          : print::status::Error;
  // On this path and after a failed RecordPrint the operator has already seen an error box and the
  // current invoice is destroyed, so the caller gets just false.
  if (IsPrintError(code)) {
    LogPrintError(code);
    FForm.FPrinting = false;
    return false;
  }
  if (!RecordPrint(inv, 0)) return false;
  FCurrentInvoice.reset();
  AddAppLog(QStringLiteral("invoice print finished."), 2);
  ShowInfoMessage(QStringLiteral("A nyomtatás véget ért!"));
  return true;
}

}  // namespace ledvik
