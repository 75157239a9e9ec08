/*
 * Keeps jobs in memory in place of printing: print() appends an entry, and tookJob() searches
 * those entries.
 */
#include "platform/print/RecordingPrintTarget.h"

namespace ledvik::print {

PrintResult RecordingPrintTarget::print(const report::PreparedReport& report, const PrintJob& job) {
  PrintResult r;
  const auto pages = jobPages(report, job, &r);
  if (!pages) return r;
  Entry e;
  e.report = report;
  e.job = job;
  e.pages = *pages;
  e.traySlot = trays.slotFor(job.printer, job.tray, printerSlots);
  // Each recorded print uses up one status; a bad page range returned above and used none.
  e.status = statuses.isEmpty() ? status::Ready : statuses.takeFirst();
  // A refused job keeps id 0 and uses no number: statuses 2, 0 give ids 0, 1.
  if (e.status == status::Ready) e.jobId = nextJob_++;
  entries.append(e);
  r.status = e.status;
  r.jobId = e.jobId;
  r.pages = e.status == status::Ready ? e.pages : QList<int>{};
  return r;
}

PrinterState RecordingPrintTarget::state(const QString&) { return printerState; }

std::optional<bool> RecordingPrintTarget::tookJob(const QString&, const QString& tag) {
  for (const Entry& e : entries)
    if (e.status == status::Ready && e.job.title.contains(tag)) return true;
  return false;
}

}  // namespace ledvik::print
