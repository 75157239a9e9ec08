#pragma once
// Our client of the CUPS scheduler for what Qt's printing does not expose per
// job: the printer's state and queue, its input slots, and submitting a PDF
// with page, duplex and tray options to get the job id. Every call opens its
// own connection with a time limit, so a missing or silent server answers at
// once (or after timeoutMs) with status NotAvailable and a message; nothing
// here blocks without bound.
#include "platform/print/PrinterStatus.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ledvik::print {

struct CupsSettings {
  QString host;        // empty: the local scheduler CUPS is configured for (socket or localhost)
  int port = 0;        // 0: the configured IPP port
  int timeoutMs = 3000;
};

// A job as the scheduler remembers it: its id, title and IPP job-state
// (3 pending to 9 completed; 7 canceled, 8 aborted).
struct JobEntry {
  int id = 0;
  QString title;
  int state = 0;
};

struct SubmitResult {
  int status = status::NotAvailable;  // 0 when the job was accepted
  int jobId = 0;
  QString message;
};

class CupsClient {
 public:
  explicit CupsClient(CupsSettings settings = {});

  PrinterState printerState(const QString& printer) const;
  // Names of the scheduler's printers; empty with *error set when unreachable.
  QStringList printers(QString* error = nullptr) const;
  // options: IPP job attributes such as ("sides", "two-sided-long-edge").
  SubmitResult submitPdf(const QString& printer, const QString& title, const QByteArray& pdf,
                         const QList<QPair<QString, QString>>& options) const;

  // The printer's jobs the scheduler remembers, done ones too; false (with
  // *error set) when it cannot be asked.
  bool jobs(const QString& printer, QList<JobEntry>& entries, QString* error = nullptr) const;

  QString serverName() const;
  // The queue's PPD as the scheduler serves it; empty (with *error) when it
  // has none or cannot be asked.
  QByteArray printerPpd(const QString& printer, QString* error = nullptr) const;

 private:
  CupsSettings settings_;
};

}  // namespace ledvik::print
