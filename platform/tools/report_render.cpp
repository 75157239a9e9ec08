// report_render TEMPLATE.json OUT.pdf [VALUES.json]
// Renders a report template to PDF with the values of a JSON file (see
// ReportValues); TOTALPAGES is answered by the engine's page count.
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportValues.h"

#include <QGuiApplication>
#include <cstdio>

using namespace ledvik::report;

// Exit codes are 2 for wrong arguments, 1 for a failed load, layout or write, and 0 on success.
int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is built, so the default must be set
  // before that. It lets the tool run without a display; a value already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3 || args.size() > 4) {
    std::fprintf(stderr, "usage: report_render TEMPLATE.json OUT.pdf [VALUES.json]\n");
    return 2;
  }
  QString error;
  auto layout = ReportTemplate::fromFile(args[1], &error);
  ReportValues values;
  if (layout && args.size() == 4) {
    auto v = ReportValues::fromFile(args[3], &error);
    // Dropping the layout sends a bad values file through the same error exit as a bad template.
    if (!v) layout.reset();
    else values = *v;
  }
  if (!layout) {
    std::fprintf(stderr, "report_render: %s\n", qPrintable(error));
    return 1;
  }
  Report report(*layout);
  // The page count is read from the report at each lookup rather than captured here, before
  // prepare has run.
  report.setValueResolver([&](const QString& name, int row) {
    return name == QLatin1String("TOTALPAGES") ? QString::number(report.totalPages()) : values.value(name, row);
  });
  report.setManualBuild([&](ReportRun& run) { values.showBands(run); });
  if (!report.prepare(&error) || !writePdfFile(report.prepared(), args[2], {}, &error)) {
    std::fprintf(stderr, "report_render: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("%s: %d page(s)\n", qPrintable(args[2]), report.prepared().pageCount());
  return 0;
}
