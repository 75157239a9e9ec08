#pragma once
// Where prepared reports are printed. A print job names the printer and what
// the print routines choose per job: the page range text ("1", "2-3", empty
// for all), duplex and the input tray by number (-1 leaves the printer's
// default). print() answers a printer status word (0 = handed to the printer)
// and the job id; it never blocks without bound.
#include "platform/print/PrinterStatus.h"
#include "platform/report/ReportEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QPair>
#include <optional>

namespace ledvik::print {

struct PrintJob {
  QString printer;
  QString title;
  QString pageRange;
  bool duplex = false;
  int tray = -1;
  int copies = 1;
};

struct PrintResult {
  int status = status::Ready;
  int jobId = 0;
  QString message;  // why it was refused; on a job taken, a note (a tray the printer lacks)
  QList<int> pages;  // 0-based pages that were sent
};

class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual PrintResult print(const report::PreparedReport& report, const PrintJob& job) = 0;
  virtual PrinterState state(const QString& printer) = 0;
  // Whether the printer took a job whose title holds tag (one it canceled or
  // aborted counts as not taken), as far as it remembers its jobs; nullopt
  // when it cannot be asked.
  virtual std::optional<bool> tookJob(const QString& printer, const QString& tag) {
    (void)printer;
    (void)tag;
    return std::nullopt;
  }
};

// Tray numbers to a printer's input slots, per printer (from the
// installation's configuration). A slot is sent as the job's media-source,
// or verbatim as "attribute=value" (for example "InputSlot=Tray2") when it
// holds "=". Without a map for the printer, tray n is the n-th InputSlot
// choice of the printer's PPD (PpdSlots.h), or without one its n-th reported
// slot, counted from 0.
class TrayMap {
 public:
  void setSlotNames(const QString& printer, const QStringList& names) { map_[printer] = names; }
  bool hasMap(const QString& printer) const { return map_.contains(printer); }
  // Empty when the number has no slot.
  QString slotFor(const QString& printer, int tray, const QStringList& printerSources) const;
  // The job attribute for a slot.
  static QPair<QString, QString> option(const QString& slot);

 private:
  QHash<QString, QStringList> map_;
};

// The job's 0-based pages or an Error result with the message.
std::optional<QList<int>> jobPages(const report::PreparedReport& report, const PrintJob& job, PrintResult* failure);

}  // namespace ledvik::print
