// Renders 1,000 one-page invoices from the sample template to PDF and prints
// pages per second: once as one file per invoice (as the preview export and
// the print jobs do, each PDF embedding its own font subsets), once as one
// document of all invoices (fonts embedded once).
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportValues.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

using namespace ledvik::report;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int invoices = argc > 1 ? std::atoi(argv[1]) : 1000;
  QString error;
  auto layout = ReportTemplate::fromFile(LEDVIK_SOURCE_DIR "/resources/reports/sample_invoice.json", &error);
  auto values = ReportValues::fromFile(LEDVIK_SOURCE_DIR "/resources/reports/sample_invoice_values.json", &error);
  if (!layout || !values) {
    std::fprintf(stderr, "report_bench: %s\n", qPrintable(error));
    return 1;
  }
  auto prepareInvoice = [&](int i) -> std::optional<PreparedReport> {
    values->values["szamlaszam"] = QStringLiteral("2026/%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    values->values["befizazon"] = QStringLiteral("2026%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    Report report(*layout);
    report.setValueResolver([&](const QString& name, int row) {
      return name == QLatin1String("TOTALPAGES") ? QString::number(report.totalPages()) : values->value(name, row);
    });
    report.setManualBuild([&](ReportRun& run) { values->showBands(run); });
    if (!report.prepare(&error)) return std::nullopt;
    return report.prepared();
  };
  auto fail = [&] {
    std::fprintf(stderr, "report_bench: %s\n", qPrintable(error));
    return 1;
  };

  QTemporaryDir dir;
  int pages = 0;
  qint64 bytes = 0;
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < invoices; ++i) {
    const auto r = prepareInvoice(i);
    const QString file = dir.filePath(QStringLiteral("szamla_%1.pdf").arg(i));
    if (!r || !writePdfFile(*r, file, {}, &error)) return fail();
    pages += r->pageCount();
    bytes += QFileInfo(file).size();
  }
  const double s = t.nsecsElapsed() / 1e9;
  std::printf("one PDF per invoice: %d invoices, %d pages in %.2f s: %.1f pages/s (%.1f KiB per PDF)\n", invoices,
              pages, s, pages / s, bytes / 1024.0 / invoices);

  t.restart();
  PreparedReport all;
  for (int i = 0; i < invoices; ++i) {
    const auto r = prepareInvoice(i);
    if (!r) return fail();
    all.page = r->page;
    all.pages += r->pages;
  }
  const QString file = dir.filePath(QStringLiteral("osszes.pdf"));
  if (!writePdfFile(all, file, {}, &error)) return fail();
  const double s2 = t.nsecsElapsed() / 1e9;
  std::printf("one PDF of all invoices: %d pages in %.2f s: %.1f pages/s (%.1f KiB)\n", all.pageCount(), s2,
              all.pageCount() / s2, QFileInfo(file).size() / 1024.0);
  return 0;
}
