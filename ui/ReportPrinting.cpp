/*
 * Runs each print as a series of attempts. PrintReportWithRetry loops over PrintReportInternal,
 * which checks the printer, builds the pages, lets the queue drain, hands over one job and reads
 * the status again; that status decides whether the loop goes on. Print target, waits, tray,
 * two-sided flag and job tag are shared variables read during the attempt, so the setters have to
 * be called before the print starts.
 */
#include "ui/ReportPrinting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "core/Log.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/WaitWindows.h"
#include "platform/print/CupsPrintTarget.h"

namespace ledvik {

namespace {

print::PrintTarget* g_target = nullptr;
TPrintWaits g_waits;
int g_paperSource = -1;
bool g_twoSided = false;
QString g_jobTag;

void PrintLog(const QString& text) { Log(QStringLiteral("[PRINTDEBUG]: ") + text); }

bool NoWaitForJobs() {
  TSystemSettings* s = SharedSettings();
  return s && s->GetSetting(QStringLiteral("printer_no_wait_for_jobs")).AsBoolean();
}

// Until the queue is empty or the wait's time is up; clock runs from the
// attempt's first wait, and once it passed the threshold every check lets
// the windows work.
void WaitForEmptyQueue(const QElapsedTimer& clock) {
  // This timer limits the single call, so each of an attempt's two waits gets the full queueMs.
  // The clock passed in keeps running between them: with the default threshold of 100 ms, a first
  // wait of 80 ms leaves the second at most 20 ms before it processes window messages.
  QElapsedTimer wait;
  wait.start();
  while (GetPrinterJobCount() > 0 && wait.elapsed() < g_waits.queueMs) {
    QThread::msleep(1);
    if (clock.elapsed() >= g_waits.messagesAfterMs) QCoreApplication::processEvents();
  }
}

}  // namespace

void SetPrintTarget(print::PrintTarget* target) { g_target = target; }

print::PrintTarget& CurrentPrintTarget() {
  // Built on the first call, even when another target is set, and kept until the program ends, so
  // the returned reference stays valid.
  static print::CupsPrintTarget cups;
  return g_target ? *g_target : cups;
}

void SetPrintWaits(const TPrintWaits& waits) { g_waits = waits; }
const TPrintWaits& PrintWaits() { return g_waits; }

bool IsRetryablePrinterError(int status) {
  using namespace print::status;
  return status == Printing || status == OutputBinFull || status == Waiting || status == Processing ||
         status == Initializing || status == WarmingUp;
}

bool LoadAndPrepareReport(report::Report& report) {
  QString error;
  if (report.prepare(&error)) return true;
  PrintLog(QStringLiteral("report not prepared: ") + error);
  return false;
}

void SetPrinterPaperSource(int bin) { g_paperSource = bin; }
void SetPrintJobTag(const QString& tag) { g_jobTag = tag; }
bool PrintTwoSided() { return g_twoSided; }

int PrintReportInternal(report::Report& report, int printerIndex, const QString& pages) {
  (void)printerIndex;  // logged by the caller; the current printer prints
  // Asked before the pages are built, so a printer that is not ready costs no report run.
  if (const int status = GetPrinterStatus(); status != print::status::Ready) return status;
  // The pages are built anew at each attempt that gets this far. A failure gives Error, which
  // IsRetryablePrinterError does not list, so the retry loop ends there.
  if (!LoadAndPrepareReport(report)) {
    PrintLog(QStringLiteral("DOPRINT_INTERNAL IS NOT PRINTING (PREPAREREPORT FAILED)"));
    return print::status::Error;
  }
  const bool wait = !NoWaitForJobs();
  QElapsedTimer clock;
  clock.start();
  if (wait) WaitForEmptyQueue(clock);
  print::PrintJob job;
  job.printer = CurrentPrinter();
  // Template "invoice" with tag "A7" gives the title "invoice A7".
  job.title = g_jobTag.isEmpty() ? report.prepared().templateName
                                 : report.prepared().templateName + u' ' + g_jobTag;
  job.pageRange = pages;
  job.duplex = g_twoSided;
  job.tray = g_paperSource;
  job.copies = CurrentCopies();
  const print::PrintResult handed = CurrentPrintTarget().print(report.prepared(), job);
  if (handed.status != print::status::Ready) {
    PrintLog(QStringLiteral("the printer did not take the job (") + QString::number(handed.status) + QStringLiteral("): ") +
             handed.message);
    return handed.status;
  }
  // A job that was taken can still come with a message, which goes to the log only.
  if (!handed.message.isEmpty()) PrintLog(handed.message);
  if (wait) WaitForEmptyQueue(clock);
  const int status = GetPrinterStatus();
  if (status != print::status::Ready) {
    AddAppLog(QStringLiteral("Printer error code: ") + QString::number(status), 1);
    return status;
  }
  return print::status::Ready;
}

int PrintReportWithRetry(report::Report& report, int printerIndex, bool twoSided, const QString& pages) {
  // Set before the first attempt, because both the job's duplex field and PrintTwoSided() read it,
  // and cleared after the loop, which has no other way out than break.
  g_twoSided = twoSided;
  PrintLog(QStringLiteral("DOPRINT called, iPrinter: ") + QString::number(printerIndex) + QStringLiteral(", sPages: ") +
           pages);
  int status;
  for (;;) {
    status = PrintReportInternal(report, printerIndex, pages);
    if (status == print::status::Ready) break;
    const bool retry = IsRetryablePrinterError(status);
    PrintLog(QStringLiteral("DOPRINT_INTERNAL RESULT CODE IS ") + QString::number(status) +
             (retry ? QStringLiteral(", NeedRetryPrint = true") : QStringLiteral(", NeedRetryPrint = false")));
    if (!retry) break;
    ShowWaitMsgBox(QStringLiteral("A nyomtatási kísérlet sikertelen volt (hiba: ") + PrinterStatusText(status) +
                       QStringLiteral(").\r\n\r\nA program pár másodperc múlva automatikusan újrapróbálkozik. Ha meg "
                                      "kívánja szakítani a nyomtatást, nyomja meg a \"Megszakítás\" gombot!"),
                   3, true, QStringLiteral("Megszakítás"));
    // A press on the box's button only arrives through the events processed here.
    while (WaitMsgBoxOpen()) {
      QThread::msleep(g_waits.retryPollMs);
      QCoreApplication::processEvents();
    }
    // Running out of time means try again. A box closed before that ends the loop with the last
    // status, so a cancelled print answers for example 1024 and not 0.
    if (!WaitMsgBoxTimedOut()) break;
  }
  g_twoSided = false;
  return status;
}

}  // namespace ledvik
