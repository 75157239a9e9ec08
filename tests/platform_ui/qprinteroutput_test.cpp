// Printing on a QPrinter, the way the print dialog's choice is printed.
#include "platform_ui/print/QPrinterOutput.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/ReportPages.h"

using namespace ledvik;
using namespace ledvik::print;
using test::NumberedPages;

// The print dialog's QPrinter (here writing a file) gets the chosen pages only.
TEST(QPrinterOutput, PrintsTheChosenPages) {
  QTemporaryDir dir;
  struct Case {
    QList<int> pages;
    QString text;
  };
  const Case cases[] = {{{}, "1\n2\n3"}, {{1}, "2"}, {{0, 2}, "1\n3"}};
  for (const auto& c : cases) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = dir.filePath("nyomtato.pdf");
    printer.setOutputFileName(file);
    QString error;
    ASSERT_TRUE(printToQPrinter(NumberedPages(3), printer, c.pages, &error)) << error.toStdString();
    QProcess p;
    p.start("pdftotext", {file, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char('\f')).trimmed();
    EXPECT_EQ(text.split(QRegularExpression("\\s+")).join("\n"), c.text);
  }
}
