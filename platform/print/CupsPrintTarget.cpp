#include "platform/print/CupsPrintTarget.h"

#include "platform/print/PpdSlots.h"

#include "platform/report/ReportPainter.h"

namespace ledvik::print {

CupsPrintTarget::CupsPrintTarget(CupsSettings settings, TrayMap trays)
    : client_(std::move(settings)), trays_(std::move(trays)) {}

std::optional<bool> CupsPrintTarget::tookJob(const QString& printer, const QString& tag) {
  QList<JobEntry> jobs;
  if (tag.isEmpty() || !client_.jobs(printer, jobs)) return std::nullopt;
  // IPP job-states of a job the printer gave up: canceled, aborted.
  constexpr int kCanceled = 7, kAborted = 8;
  for (const JobEntry& job : jobs)
    if (job.title.contains(tag)) return job.state != kCanceled && job.state != kAborted;
  return false;
}

PrintResult CupsPrintTarget::print(const report::PreparedReport& report, const PrintJob& job) {
  PrintResult r;
  const auto pages = jobPages(report, job, &r);
  if (!pages) return r;
  if (pages->isEmpty()) {
    r.message = QStringLiteral("no page in range \"%1\"").arg(job.pageRange);
    return r;
  }
  QList<QPair<QString, QString>> options;
  options.append({QStringLiteral("sides"), job.duplex ? QStringLiteral("two-sided-long-edge")
                                                      : QStringLiteral("one-sided")});
  if (job.copies > 1) options.append({QStringLiteral("copies"), QString::number(job.copies)});
  if (job.tray >= 0) {
    QStringList sources;
    if (!trays_.hasMap(job.printer)) {
      const PrinterState st = client_.printerState(job.printer);
      if (st.status == status::NotAvailable) {
        r.status = st.status;
        r.message = st.message;
        return r;
      }
      // The PPD's input slots where the queue has one, else what IPP reports.
      sources = PpdInputSlots(client_.printerPpd(job.printer));
      if (sources.isEmpty()) sources = st.mediaSources;
    }
    // A tray the printer does not have is no reason to print nothing: the
    // printer's own default source takes the job, as a driver ignores an
    // unknown tray. Many queues (a PDF queue, a driverless one) have none.
    const QString slot = trays_.slotFor(job.printer, job.tray, sources);
    if (slot.isEmpty())
      r.message = QStringLiteral("printer %1 has no tray %2: its default source prints").arg(job.printer).arg(job.tray);
    else
      options.append(TrayMap::option(slot));
  }
  QString error;
  const QByteArray pdf = report::pdfBytes(report, *pages, &error);
  if (pdf.isEmpty()) {
    r.status = status::Error;
    r.message = error;
    return r;
  }
  const SubmitResult s = client_.submitPdf(job.printer, job.title.isEmpty() ? report.templateName : job.title, pdf,
                                           options);
  r.status = s.status;
  r.jobId = s.jobId;
  if (!s.message.isEmpty()) r.message = r.message.isEmpty() ? s.message : r.message + QStringLiteral("; ") + s.message;
  if (s.status == status::Ready) r.pages = *pages;
  return r;
}

}  // namespace ledvik::print
