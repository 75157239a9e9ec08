#pragma once
// Prints through the CUPS scheduler: the chosen pages go as one PDF job with
// the duplex and tray options; the printer status comes from its IPP state.
// A tray the printer lacks sends the job without a tray option (its default
// source), with a note in the result's message. A missing server or printer
// answers NotAvailable with the reason.
#include "platform/print/CupsClient.h"
#include "platform/print/PrintTarget.h"

namespace ledvik::print {

class CupsPrintTarget : public PrintTarget {
 public:
  explicit CupsPrintTarget(CupsSettings settings = {}, TrayMap trays = {});
  PrintResult print(const report::PreparedReport& report, const PrintJob& job) override;
  PrinterState state(const QString& printer) override { return client_.printerState(printer); }
  // Among the printer's jobs the scheduler remembers.
  std::optional<bool> tookJob(const QString& printer, const QString& tag) override;

 private:
  CupsClient client_;
  TrayMap trays_;
};

}  // namespace ledvik::print
