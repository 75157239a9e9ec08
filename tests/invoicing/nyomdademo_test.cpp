// End to end on the demo database, offscreen: this month generated and
// finalised through the automatic-invoicing window, then every issued paper
// invoice printed by the printing-house window through Qt's print dialog into
// a CUPS queue with trays. Each job holds one invoice with the page range and
// tray its kind asks for (the tray as the scheduler kept the job's input
// slot), each invoice prints every page once, and a second run finds nothing
// to print.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QSet>

#include "core/ReportTemplateStore.h"
#include "core/db/RowAccess.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/NyomdaForm.h"
#include "platform/report/ReportPainter.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/invoicing/CupsDemoRun.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PdfText.h"
#include "tests/support/QtPrinters.h"
#include "tests/ui/MemoryUserValues.h"
#include "tools/DemoSetup.h"

using namespace ledvik;

namespace {

TEST(NyomdaDemo, TheMonthsInvoicesPrintOnceThroughThePrintingHouse) {
  LEDVIK_REQUIRE_TEST_CUPS();
  LEDVIK_REQUIRE_TEST_SERVER();
  test::DemoSession session(QStringLiteral("nyodemo"));
  const QString failed = session.Open(QStringLiteral("XY"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  TMySQLHandler& handler = *session.handler;
  test::CupsDemoRun run(session, test::CupsQueue::Kind::Trays);
  const test::CupsQueue& queue = run.queue;
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes({}, true);
  {
    TAutoInvForm form(handler);
    form.tsPrint->FCollectionChooser = [&session](const QString& suggested, const QString&) {
      return session.dir.filePath(QFileInfo(suggested).fileName());
    };
    test::GenerateMonth(form, QDate::currentDate());
    ASSERT_GT(form.tsView->InvoiceCount(), 0);
    form.ShowPreviewPage();
    form.tsView->pmPrintAllClick();
    form.tsView->btnNext2Click();
    form.tsPrint->btnStartPrintPreprareClick();
    ASSERT_GT(form.tsPrint->LastFinalisation().issued, 0);
  }
  TRowList waiting;
  ASSERT_TRUE(handler.QueryList(&waiting, Sql("SELECT h.inv_id, h.szamlaszam, h.paymode, h.pu_rendezendo FROM "
                                              "inv_main_header h JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
                                              "WHERE x.print_count = 0 AND h.inv_type = 0 AND h.einvoice = 0 "
                                              "AND h.storno = 0 AND h.user_id = %1",
                                              {TNyomdaForm(handler).RunUserId()})));
  ASSERT_FALSE(waiting.empty());
  const qsizetype first = queue.jobs.size();

  TNyomdaForm form(handler);
  form.show();
  form.cbNormal->setCurrentIndex(1);
  form.cbCsekk->setCurrentIndex(3);
  form.btnPrepareClick();
  form.RunToIdle();
  ASSERT_GT(form.cbInvoices->count(), 0) << boxes.Texts().join('|').toStdString();
  QHash<int, int> pagesOf;  // page count of each prepared list
  for (int i = form.cbInvoices->count() - 1; i >= 0; --i) {
    const int pc = form.cbInvoices->itemData(i).toInt();
    pagesOf[pc] = form.FindPrintList(pc)->Count();
    form.cbInvoices->setCurrentIndex(form.cbInvoices->findData(pc));
    form.btnPrintNormal1Click();
    form.RunToIdle();
  }
  // Every waiting invoice printed and marked once.
  for (const auto& r : waiting)
    EXPECT_EQ(session.db.Scalar(QStringLiteral("SELECT print_count FROM inv_main_extra WHERE inv_main_id = %1")
                                    .arg(IntAt(r.get(), 0)))
                  .toInt(),
              1)
        << TextAt(r.get(), 1).toStdString();

  // Each job: one invoice's number, the cheque page on the cheque tray, the rest on the plain one.
  QHash<QString, QList<int>> printedPages;
  int chequeJobs = 0;
  for (qsizetype j = first; j < queue.jobs.size(); ++j) {
    const test::CupsQueue::Job& e = queue.jobs[j];
    const QString text = test::PdfText(e.sent);
    QStringList found;
    const TMySQLRow* invoice = nullptr;
    for (const auto& r : waiting)
      if (text.contains(TextAt(r.get(), 1))) {
        found << TextAt(r.get(), 1);
        invoice = r.get();
      }
    ASSERT_EQ(found.size(), 1) << e.templateName.toStdString() << " " << found.join(',').toStdString();
    const bool cheque = IntAt(invoice, 2) == 1 && IntAt(invoice, 3) >= 1;
    const bool chequePage = cheque && e.pages.contains(0);
    EXPECT_EQ(e.job.tray, chequePage ? 3 : 1) << found[0].toStdString();
    EXPECT_EQ(test::CupsQueue::JobAttribute(e.jobId, "InputSlot"), chequePage ? "Tray3" : "Tray1")
        << found[0].toStdString();
    if (chequePage) {
      ++chequeJobs;
      EXPECT_EQ(e.job.pageRange, "1");
    } else if (cheque) {
      EXPECT_TRUE(e.job.pageRange.startsWith("2-")) << e.job.pageRange.toStdString();
    }
    printedPages[found[0]] += e.pages;
  }
  EXPECT_GT(chequeJobs, 0);
  for (const auto& r : waiting) {
    const QList<int> pages = printedPages.value(TextAt(r.get(), 1));
    EXPECT_FALSE(pages.isEmpty()) << TextAt(r.get(), 1).toStdString();
    EXPECT_EQ(QSet<int>(pages.begin(), pages.end()).size(), pages.size());
  }

  // A second run: nothing waits.
  const qsizetype printed = queue.jobs.size();
  form.btnPrepareClick();
  form.RunToIdle();
  EXPECT_EQ(form.cbInvoices->count(), 0);
  EXPECT_EQ(queue.jobs.size(), printed);
}

}  // namespace
