/*
 * Steps the print targets share: reading a job's page range and turning its tray number into a job
 * attribute.
 */
#include "platform/print/PrintTarget.h"

#include "platform/print/PageRange.h"

namespace ledvik::print {

QString TrayMap::slotFor(const QString& printer, int tray, const QStringList& printerSources) const {
  if (tray < 0) return {};
  // A configured map replaces the printer's own slots entirely, even where it is shorter.
  const QStringList& names = map_.contains(printer) ? map_[printer] : printerSources;
  return tray < names.size() ? names[tray] : QString();
}

QPair<QString, QString> TrayMap::option(const QString& slot) {
  const qsizetype eq = slot.indexOf(QLatin1Char('='));
  // Only the first "=" splits; a slot that starts with one goes out whole as media-source.
  if (eq > 0) return {slot.left(eq), slot.mid(eq + 1)};
  return {QStringLiteral("media-source"), slot};
}

std::optional<QList<int>> jobPages(const report::PreparedReport& report, const PrintJob& job, PrintResult* failure) {
  QString error;
  auto pages = parsePageRange(job.pageRange, report.pageCount(), &error);
  if (!pages) {
    failure->status = status::Error;
    failure->message = error;
  }
  return pages;
}

}  // namespace ledvik::print
