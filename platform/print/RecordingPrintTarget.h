#pragma once
// A printer for tests: keeps every job it is given (the prepared report with
// its template name, pages and placed objects, the page range, duplex, tray
// and the slot the tray maps to) and answers the statuses the test sets up,
// one per print, then Ready.
#include "platform/print/PrintTarget.h"

namespace ledvik::print {

class RecordingPrintTarget : public PrintTarget {
 public:
  struct Entry {
    report::PreparedReport report;
    PrintJob job;
    QList<int> pages;  // 0-based pages printed
    QString traySlot;
    int jobId = 0;
    int status = 0;
  };

  PrintResult print(const report::PreparedReport& report, const PrintJob& job) override;
  PrinterState state(const QString& printer) override;
  // Among the jobs it kept that it took.
  std::optional<bool> tookJob(const QString& printer, const QString& tag) override;

  QList<Entry> entries;
  QList<int> statuses;        // answered by the next prints, in order
  PrinterState printerState{status::Ready, 0, {}, {}};
  TrayMap trays;
  QStringList printerSlots{QStringLiteral("auto"), QStringLiteral("tray-1"), QStringLiteral("tray-2"),
                           QStringLiteral("tray-3"), QStringLiteral("tray-4")};

 private:
  int nextJob_ = 1;
};

}  // namespace ledvik::print
