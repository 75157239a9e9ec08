#pragma once
// The print side of the invoicing window tests: prints go to the given
// recording printer, the printer is always ready, the waits are short and
// the print dialog is confirmed. Installed for the object's lifetime, and
// the program's handler and settings registered beside them.
#include "core/PrintStatus.h"
#include "core/SystemSettings.h"
#include "data/MySQLHandler.h"
#include "platform/print/RecordingPrintTarget.h"
#include "ui/ReportPrinting.h"

namespace ledvik::test {

class PrintStubs : public IPrintDialog {
 public:
  PrintStubs(print::PrintTarget& printer, TMySQLHandler& handler, TSystemSettings& settings) {
    SetSharedSettings(&settings);
    SetSharedHandler(&handler);
    SetPrintTarget(&printer);
    SetPrintWaits({30, 0, 1});
    SetPrinterStateReader([](const QString&) { return print::PrinterState{print::status::Ready, 0, {}, {}}; });
    SetPrintDialog(this);
  }
  ~PrintStubs() override {
    SetPrintTarget(nullptr);
    SetPrintWaits({});
    SetPrinterStateReader({});
    SetPrintDialog(nullptr);
    SetSharedHandler(nullptr);
    SetSharedSettings(nullptr);
  }
  PrintStubs(const PrintStubs&) = delete;
  PrintStubs& operator=(const PrintStubs&) = delete;
  bool Execute() override { return true; }
};

// "template:page range" of each job, in order.
inline QStringList Jobs(const print::RecordingPrintTarget& printer) {
  QStringList jobs;
  for (const auto& e : printer.entries) jobs << e.report.templateName + u':' + e.job.pageRange;
  return jobs;
}

}  // namespace ledvik::test
