// A failed print reaches the operator as the program's Hungarian error box,
// from the legal statement and from the report preview alike; the print
// layer's English detail stays in the log.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>

#include "core/SystemSettings.h"
#include "platform_ui/report/ReportPreview.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ReportPages.h"
#include "ui/PrintFailures.h"
#include "ui/RightsForm.h"

namespace ledvik {
namespace {

// With the reason the status gives: these printers cannot be opened.
const QString kPrintFailed =
    "A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra a nyomtatást!\r\nOk: Nem elérhető";

TEST(PrintFailures, TheLegalStatementsFailedPrintIsTheProgramsBox) {
  test::MessageBoxRecorder boxes;
  TSystemSettings settings;
  TRightsForm form(&settings);
  form.FPrinter = [](const report::PreparedReport&) { return QStringLiteral("cannot open printer "); };
  form.btnPrintClick();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].kind, BoxKind::Error);
  EXPECT_EQ(boxes.Boxes()[0].text, kPrintFailed);
  form.FPrinter = [](const report::PreparedReport&) { return QString(); };
  form.btnPrintClick();
  EXPECT_EQ(boxes.Boxes().size(), 1u);  // printed: nothing to say
}

TEST(PrintFailures, ThePreviewsFailedPrintIsTheProgramsBox) {
  test::MessageBoxRecorder boxes;
  InstallPrintFailureBoxes();
  QTemporaryDir dir;
  report::ReportPreviewWindow preview(test::NumberedPages(2), "Számla");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("nincs/ilyen/mappa/ki.pdf"));
  preview.printOn(printer, {});
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{kPrintFailed});
  report::ReportPreviewWindow::setFailureReporter(nullptr);
}

}  // namespace
}  // namespace ledvik
