// The program's print dialog and prints through a real CUPS scheduler: Qt's
// own dialog, driven offscreen, choosing the test queue and the copies; a
// cancelled dialog and a scheduler that cannot be reached are messages, not
// silence; and every kind of issued document printed by the print routine
// into the test scripts' PDF queue, with its page range, copies, duplex and
// tray, its pages read back with pdftotext.
#include "ui/PrintDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "core/MessageBoxes.h"
#include "core/PrintStatus.h"
#include "core/ProgramLocale.h"
#include "core/ReportTemplateStore.h"
#include "data/MySQLHandler.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/ReportPrinting.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/InvoiceFixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReportPages.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;
using test::CupsQueue;
using test::InvoiceKind;

namespace {

QString Squeezed(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

// What the operator does in the dialog, once it is on the screen.
void Answer(TQtPrintDialog& dialog, std::function<void(QPrintDialog&)> act) {
  dialog.onShow = [act](QPrintDialog& shown) {
    QTimer::singleShot(0, &shown, [&shown, act] { act(shown); });
  };
}

class PrintDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallProgramLocale(*qApp); }
  void TearDown() override {
    ProgramPrintDialog().onShow = {};
    SetPrintDialog(nullptr);
    SetCurrentCopies(1);
    SetCurrentPrinter(QString());
    cupsSetServer(nullptr);
  }
};

TEST_F(PrintDialogTest, WithoutASchedulerTheOperatorIsToldWhy) {
  quint16 closed = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closed = probe.serverPort();
  }
  cupsSetServer(QStringLiteral("127.0.0.1:%1").arg(closed).toUtf8().constData());
  InstallQtPrintDialog();
  test::MessageBoxRecorder boxes;
  bool shown = false;
  ProgramPrintDialog().onShow = [&](QPrintDialog&) { shown = true; };
  EXPECT_FALSE(ExecutePrintDialog());
  EXPECT_FALSE(shown);
  ASSERT_EQ(boxes.Texts(BoxKind::Error).size(), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error)[0].contains("CUPS")) << boxes.Texts()[0].toStdString();
}

TEST_F(PrintDialogTest, TheRealDialogChoosesTheQueueAndTheCopiesInHungarian) {
  LEDVIK_REQUIRE_TEST_CUPS();
  QTemporaryDir dir;
  CupsQueue queue(dir.path());
  SetCurrentPrinter(QString());
  InstallQtPrintDialog();
  test::MessageBoxRecorder boxes;
  QStringList printers, buttons;
  Answer(ProgramPrintDialog(), [&](QPrintDialog& d) {
    if (auto* combo = d.findChild<QComboBox*>(QStringLiteral("printers"))) {
      for (int i = 0; i < combo->count(); ++i) printers << combo->itemText(i);
      combo->setCurrentIndex(combo->findText(queue.Printer()));  // the operator picks the queue
    }
    for (auto* b : d.findChildren<QDialogButtonBox*>())
      for (QAbstractButton* button : b->buttons()) buttons << button->text().remove(u'&');
    if (auto* copies = d.findChild<QSpinBox*>(QStringLiteral("copies"))) copies->setValue(2);
    d.accept();
  });
  ASSERT_TRUE(ExecutePrintDialog());
  EXPECT_EQ(CurrentPrinter(), queue.Printer());
  EXPECT_EQ(CurrentCopies(), 2);
  EXPECT_TRUE(printers.contains(queue.Printer())) << printers.join('|').toStdString();
  // The scheduler's queues only: no printing to a file, the print routines print to the printer.
  for (const QString& p : printers) EXPECT_TRUE(p.startsWith("ledvik-")) << p.toStdString();
  EXPECT_TRUE(buttons.contains(QStringLiteral("Mégse"))) << buttons.join('|').toStdString();
  EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel"))) << buttons.join('|').toStdString();
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(PrintDialogTest, ACancelledDialogSaysSoUnlessThePrintGoesOn) {
  LEDVIK_REQUIRE_TEST_CUPS();
  QTemporaryDir dir;
  CupsQueue queue(dir.path());
  InstallQtPrintDialog();
  test::MessageBoxRecorder boxes;
  Answer(ProgramPrintDialog(), [](QPrintDialog& d) { d.reject(); });
  EXPECT_FALSE(ExecutePrintDialog());
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{QString::fromUtf8(kPrintCancelledText)});
  boxes.Clear();
  ExecutePrintDialogForPrinterChoice();  // a cash-desk document prints anyway
  EXPECT_TRUE(boxes.Texts().isEmpty());
  EXPECT_EQ(CurrentPrinter(), queue.Printer());
}

// A job is found again in the scheduler's job list by the tag its title
// carries: one the queue took, not a tag it never saw, and one it cancelled
// counts as not taken; a scheduler that cannot be asked answers nothing.
TEST_F(PrintDialogTest, TheSchedulerFindsAJobByTheTagInItsTitle) {
  LEDVIK_REQUIRE_TEST_CUPS();
  QTemporaryDir dir;
  CupsQueue queue(dir.path());
  ASSERT_TRUE(queue.Made());
  const QString tag = QStringLiteral("ledvik-tag-%1").arg(QCoreApplication::applicationPid());
  print::PrintJob job;
  job.printer = queue.Printer();
  job.title = QStringLiteral("PROBA ") + tag;
  ASSERT_EQ(queue.print(test::NumberedPages(1), job).status, print::status::Ready);
  print::CupsPrintTarget scheduler;
  EXPECT_EQ(scheduler.tookJob(queue.Printer(), tag), std::optional<bool>(true));
  EXPECT_EQ(scheduler.tookJob(queue.Printer(), tag + QStringLiteral("-x")), std::optional<bool>(false));
  // Held, then cancelled: never printed.
  print::CupsClient client;
  const print::SubmitResult held = client.submitPdf(queue.Printer(), QStringLiteral("PROBA ") + tag + QStringLiteral("-c"),
                                                    report::pdfBytes(test::NumberedPages(1), {0}, nullptr),
                                                    {{QStringLiteral("job-hold-until"), QStringLiteral("indefinite")}});
  ASSERT_GT(held.jobId, 0) << held.message.toStdString();
  ASSERT_EQ(cupsCancelJob(queue.Printer().toUtf8().constData(), held.jobId), 1);
  EXPECT_EQ(scheduler.tookJob(queue.Printer(), tag + QStringLiteral("-c")), std::optional<bool>(false));
  quint16 closed = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closed = probe.serverPort();
  }
  print::CupsPrintTarget nowhere({QStringLiteral("127.0.0.1"), closed, 1000});
  EXPECT_EQ(nowhere.tookJob(queue.Printer(), tag), std::nullopt);
}

// Every kind of issued document through the print routine and the real
// scheduler into the PDF queue.
TEST(CupsPrint, EveryKindOfDocumentReachesTheQueueWithItsPagesAndOptions) {
  LEDVIK_REQUIRE_TEST_CUPS();
  LEDVIK_REQUIRE_TEST_SERVER();
  ReportTemplates().LoadAll();
  QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
  auto settings = test::FixtureSettings(true);
  SetSharedSettings(settings.get());
  test::TestDatabase db("cupsprint");
  TMySQLConnection conn;
  ASSERT_TRUE(test::ConnectTestDatabase(conn, db));
  TMySQLHandler handler(&conn, settings.get());
  QTemporaryDir dir;
  CupsQueue queue(dir.path());
  SetPrintTarget(&queue);
  test::MessageBoxRecorder boxes;

  struct Case {
    const char* what;
    std::function<std::unique_ptr<TInvoice>()> document;
    bool copy;
    QString pages;
    bool duplex;
    int tray;
    int copies;
  };
  const auto invoice = [](InvoiceKind k) { return [k] { return test::FixtureInvoice(k); }; };
  const auto receipt = [](int kind) { return [kind] { return test::FixtureReceipt(kind); }; };
  const Case cases[] = {
      {"plain invoice", invoice(InvoiceKind::Transfer), false, "", false, -1, 1},
      {"cheque invoice from tray 1", invoice(InvoiceKind::Cheque), false, "", false, 1, 1},
      {"postal cheque invoice", invoice(InvoiceKind::Tc51Cheque), false, "", false, 2, 1},
      {"second copy", invoice(InvoiceKind::Transfer), true, "", false, -1, 1},
      {"storno", invoice(InvoiceKind::Storno), false, "", false, -1, 1},
      {"correction", invoice(InvoiceKind::Correction), false, "", false, -1, 1},
      {"long invoice, two-sided, twice", invoice(InvoiceKind::MultiPage), false, "", true, -1, 2},
      {"long invoice from page 2", invoice(InvoiceKind::MultiPage), false, "2-", false, -1, 1},
      {"pay-in receipt", receipt(kInvoicePayIn), false, "", false, -1, 1},
      {"pay-out voucher", receipt(kInvoicePayOut), false, "", false, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto document = c.document();
    int profile = -1;
    bool shifts = false;
    auto report = IssuedDocumentReport(*document, IssuedDocumentTemplateName(*document, c.copy), handler,
                                       {profile, shifts});
    ASSERT_TRUE(report);
    ASSERT_TRUE(LoadAndPrepareReport(*report));
    const int all = report->prepared().pageCount();
    // Two-sided copies each begin on a sheet of their own: an odd copy gets a blank back.
    const int chosen = c.pages.isEmpty() ? all : all - 1;
    const int expected = (c.duplex && c.copies > 1 ? (chosen + 1) / 2 * 2 : chosen) * c.copies;
    SetPrinterPaperSource(c.tray);
    SetCurrentCopies(c.copies);
    const int before = queue.jobs.size();
    EXPECT_EQ(PrintReportWithRetry(*report, 1, c.duplex, c.pages), 0);
    ASSERT_EQ(queue.jobs.size(), before + 1);
    const CupsQueue::Job& job = queue.jobs.last();
    EXPECT_EQ(CupsQueue::PageCount(job.pdf), expected) << job.pdf.toStdString();
    const QString text = Squeezed(test::PdfText(job.pdf));
    EXPECT_TRUE(text.contains(Squeezed(document->GetNumberText()))) << text.left(400).toStdString();
    if (document->FKind == kInvoiceNormal && c.pages.isEmpty()) {
      EXPECT_TRUE(text.contains(Squeezed(test::kFixturePayer)));
    }
    EXPECT_EQ(CupsQueue::JobAttribute(job.jobId, "sides"), c.duplex ? "two-sided-long-edge" : "one-sided");
    // Without a tray table, tray n is the queue's n-th PPD input slot ("Auto", "Tray1", ...).
    if (c.tray >= 0) {
      EXPECT_EQ(CupsQueue::JobAttribute(job.jobId, "InputSlot"), QStringLiteral("Tray%1").arg(c.tray));
    }
    if (c.copies > 1) {
      EXPECT_EQ(CupsQueue::JobAttribute(job.jobId, "copies"), QString::number(c.copies));
    }
  }
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
  SetPrintTarget(nullptr);
  SetPrinterPaperSource(-1);
  SetCurrentCopies(1);
  SetSharedSettings(nullptr);
  QLocale::setDefault(QLocale::c());
  cupsSetServer(nullptr);
}

}  // namespace
