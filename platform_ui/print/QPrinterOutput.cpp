/*
 * Paints the chosen pages of a prepared report through one QPainter session, one sheet per page,
 * after giving the printer the report's paper size without margins.
 */
#include "platform_ui/print/QPrinterOutput.h"

#include "platform/report/ReportPainter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace ledvik::print {

bool printToQPrinter(const report::PreparedReport& report, QPrinter& printer, const QList<int>& pages,
                     QString* error) {
  QList<int> list = pages;
  if (list.isEmpty())
    for (int i = 0; i < report.pageCount(); ++i) list.append(i);
  // An A4 width of 794 units becomes 595.5 points. Portrait holds for landscape reports too, as
  // their size is already given as printed.
  const QSizeF pt = report.page.size * (72.0 / report::kUnitsPerInch);
  printer.setFullPage(true);
  printer.setPageLayout(QPageLayout(QPageSize(pt, QPageSize::Point), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QPainter painter;
  if (!painter.begin(&printer)) {
    if (error) *error = QStringLiteral("cannot open printer %1").arg(printer.printerName());
    return false;
  }
  bool first = true;
  for (int i : list) {
    // Skipped before newPage, so an index out of range leaves no blank sheet.
    if (i < 0 || i >= report.pageCount()) continue;
    if (!first) printer.newPage();
    first = false;
    report::paintPage(painter, report, i);
  }
  painter.end();
  return true;
}

}  // namespace ledvik::print
