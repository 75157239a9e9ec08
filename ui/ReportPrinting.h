#pragma once
// The one routine through which every invoice, cheque, receipt, statement
// and list is printed: it waits for the printer's queue to empty, hands the
// prepared report to the print target, waits again and reads the printer's
// status; a transient state (printing, output bin full, waiting, processing,
// initialising, warming up) is retried every 3 seconds behind a box whose
// "Megszakítás" stops it. Every wait processes window messages. The answer is
// the printer status word (0 printed, core/PrintStatus.h); a report that
// cannot be prepared or a target that refuses the job is never answered as
// printed. Nothing here raises.
#include <QString>

#include "platform/print/PrintTarget.h"
#include "platform/report/ReportEngine.h"

namespace ledvik {

// Where prints go: the CUPS scheduler's current printer unless a window or a
// test sets another target (not owned; nullptr goes back to CUPS).
void SetPrintTarget(print::PrintTarget* target);
print::PrintTarget& CurrentPrintTarget();

// The waits of the print routine; tests make them short.
struct TPrintWaits {
  int queueMs = 61000;        // longest wait for the queue to empty, before and after printing
  int messagesAfterMs = 100;  // window messages are processed once the waits took this long
  int retryPollMs = 200;      // pause while the retry box is open
};
void SetPrintWaits(const TPrintWaits& waits);
const TPrintWaits& PrintWaits();

// Statuses worth another try: 1024, 2048, 8192, 16384, 32768, 65536.
bool IsRetryablePrinterError(int status);
// Builds the report's pages; false (and a log line) when it gives none.
bool LoadAndPrepareReport(report::Report& report);
// The input tray the next prints ask for (-1: the printer's default).
void SetPrinterPaperSource(int bin);
// A text the titles of the next jobs carry, by which they are found again in
// the printer's job list (empty: none).
void SetPrintJobTag(const QString& tag);
// The two-sided flag of the print that runs now (false between prints).
bool PrintTwoSided();

// One attempt; the page list is a page-range text ("1", "2-", empty for all).
int PrintReportInternal(report::Report& report, int printerIndex, const QString& pages);
// Attempts until the report prints, the printer turns into a state that is
// not transient, or the operator cancels the retry box. The printer index is
// only logged: the report prints on the current printer.
int PrintReportWithRetry(report::Report& report, int printerIndex, bool twoSided, const QString& pages);

}  // namespace ledvik
