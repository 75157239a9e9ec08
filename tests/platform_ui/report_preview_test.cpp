// The preview window, offscreen: page navigation, zoom, save as PDF and the
// print button, with the file choice and the printer injected.
#include "platform_ui/report/ReportPreview.h"
#include "platform/print/PrinterStatus.h"

#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ledvik::report;

namespace {

// Built by hand, without a template. Each page holds one text with its own number and the letters
// ő and ű, so text read back from a PDF shows which pages came through and whether those letters
// survived.
PreparedReport threePages() {
  PreparedReport r;
  r.templateName = "ELONEZET";
  r.page.size = QSizeF(400, 300);
  for (int i = 0; i < 3; ++i) {
    PreparedPage p;
    PlacedItem it;
    it.object = "MemoPage";
    it.text = QStringLiteral("Oldal %1 – ő ű").arg(i + 1);
    it.rect = QRectF(20, 20, 300, 20);
    it.color = Qt::black;
    it.alignment = Qt::AlignLeft | Qt::AlignTop;
    p.items.append(it);
    r.pages.append(p);
  }
  return r;
}

// ASSERT_NE needs a void function and leaves only this helper: after a missing button the test is
// marked failed but goes on.
void click(ReportPreviewWindow& w, const char* name) {
  auto* b = w.findChild<QToolButton*>(name);
  ASSERT_NE(b, nullptr) << name;
  b->click();
}

QString pageText(ReportPreviewWindow& w) { return w.findChild<QLabel*>("lblPage")->text(); }

}  // namespace

// One window goes through all the parts in order, so each starts where the last one stopped: the
// steps end on page 1 and the zoom at 0.75.
TEST(ReportPreviewWindow, NavigatesZoomsSavesAndPrints) {
  ReportPreviewWindow w(threePages(), "Számla");
  w.show();
  EXPECT_EQ(pageText(w), "1 / 3");
  EXPECT_FALSE(w.findChild<QToolButton*>("btnPrev")->isEnabled());
  struct Step {
    const char* button;
    const char* page;
  };
  // The second btnNext comes on the last page and must leave it at 3 / 3.
  for (const Step& s : {Step{"btnNext", "2 / 3"}, Step{"btnLast", "3 / 3"}, Step{"btnNext", "3 / 3"},
                        Step{"btnPrev", "2 / 3"}, Step{"btnFirst", "1 / 3"}}) {
    click(w, s.button);
    EXPECT_EQ(pageText(w), s.page) << s.button;
  }
  EXPECT_FALSE(w.findChild<QToolButton*>("btnFirst")->isEnabled());

  auto* view = w.findChild<QLabel*>("pageView");
  // Taken before the click, since zooming resizes this same label.
  const int width = view->width();
  click(w, "btnZoomIn");
  EXPECT_GT(view->width(), width);
  EXPECT_DOUBLE_EQ(w.zoom(), 1.25);
  click(w, "btnZoomOut");
  click(w, "btnZoomOut");
  // Two clicks out from 1.25 give 0.75, which fits steps of 0.25.
  EXPECT_DOUBLE_EQ(w.zoom(), 0.75);

  QTemporaryDir dir;
  const QString file = dir.filePath("elonezet.pdf");
  // Set before the click, which takes the path from here. The PDF is read straight afterwards, so
  // it must be complete when the click returns.
  w.setSaveChooser([&] { return file; });
  click(w, "btnSave");
  QProcess p;
  p.start("pdftotext", {file, "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(text.contains(QStringLiteral("Oldal %1 – ő ű").arg(i))) << text.toStdString();

  int printed = 0;
  // The handler gets the whole report, and the text it returns goes to the status label.
  w.setPrintHandler([&](const PreparedReport& r) {
    printed = r.pageCount();
    return QStringLiteral("kész");
  });
  click(w, "btnPrint");
  EXPECT_EQ(printed, 3);
  EXPECT_EQ(w.findChild<QLabel*>("lblStatus")->text(), "kész");
}

TEST(ReportPreviewWindow, ShowsOnlyTheButtonsAskedFor) {
  ReportPreviewWindow w(threePages(), {}, ReportPreviewWindow::Exit);
  // isHidden, not isVisible: the window is never shown, so isVisible would be false for btnClose
  // too.
  for (const char* hidden : {"btnZoomIn", "btnSave", "btnPrint"})
    EXPECT_TRUE(w.findChild<QToolButton*>(hidden)->isHidden()) << hidden;
  EXPECT_FALSE(w.findChild<QToolButton*>("btnClose")->isHidden());
}

// The default print after its dialog: a printer that cannot be opened is
// reported to the installed reporter with its status and detail; the status
// line says it in Hungarian.
TEST(ReportPreviewWindow, AFailedPrintGoesToTheReporter) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QString file;  // the PDF printer's output
    bool fails;
  };
  const Case cases[] = {{"a printer that works", dir.filePath("ki.pdf"), false},
                        {"a printer that cannot be opened", dir.filePath("nincs/ilyen/mappa/ki.pdf"), true}};
  for (bool installed : {true, false}) {
    for (const Case& c : cases) {
      // The reporter holds a reference to this list and is static, so it is set anew in each
      // round, before the window that may call it is made.
      QList<QPair<int, QString>> reported;
      ReportPreviewWindow::setFailureReporter(
          installed ? ReportPreviewWindow::FailureReporter([&](int status, const QString& detail) {
            reported.append({status, detail});
          })
                    : nullptr);
      ReportPreviewWindow w(threePages(), "Számla");
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(c.file);
      EXPECT_EQ(w.printOn(printer, "2"), c.fails ? "A nyomtatás sikertelen." : "Nyomtatás kész.") << c.name;
      // Of the four rounds only the failing printer with a reporter installed reports, and just
      // once; the status text is the same with or without a reporter.
      ASSERT_EQ(reported.size(), installed && c.fails ? 1 : 0) << c.name;
      if (!reported.isEmpty()) {
        EXPECT_EQ(reported[0].first, ledvik::print::status::NotAvailable);
        EXPECT_FALSE(reported[0].second.isEmpty());
      }
    }
  }
  // The last list is gone by now, and a reporter left in place would carry over into later tests.
  ReportPreviewWindow::setFailureReporter(nullptr);
}
