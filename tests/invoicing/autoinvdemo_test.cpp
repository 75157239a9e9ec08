// End to end on the demo database, offscreen: this month generated through
// the automatic-invoicing window, every cached invoice finalised and every
// issued invoice printed through Qt's print dialog into a CUPS queue by the
// plain and cheque steps. Every
// issued invoice has a number of its own, its pages are printed once across
// the two steps with its number on them, and every client's balance moved by
// exactly its new invoices less what they took in cash at once.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QTabWidget>
#include <QTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "core/Constants.h"
#include "core/PrintStatus.h"
#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/Folyoszamla.h"
#include "data/MySQLHandler.h"
#include "invoicing/AutoInvForm.h"
#include "platform/report/ReportPainter.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/invoicing/CupsDemoRun.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestConnection.h"
#include "tests/ui/MemoryUserValues.h"
#include "tools/DemoSetup.h"
#include "ui/ReportPrinting.h"

using namespace ledvik;

namespace {

using test::PdfText;

TEST(AutoInvDemo, AMonthGeneratedFinalisedAndPrintedToPdf) {
  LEDVIK_REQUIRE_TEST_CUPS();
  LEDVIK_REQUIRE_TEST_SERVER();
  test::DemoSession session(QStringLiteral("w2demo"));
  const QString failed = session.Open(QStringLiteral("XY"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  test::TestDatabase& db = session.db;
  QTemporaryDir& dir = session.dir;
  TMySQLConnection& conn = session.conn;
  TMySQLHandler& handler = *session.handler;
  test::CupsDemoRun run(session);
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes({}, true);

  QHash<int, int> before;
  TRowList clients;
  ASSERT_TRUE(handler.QueryList(&clients, TSql("SELECT id FROM clients")));
  for (const auto& c : clients) before.insert(IntAt(c.get(), 0), Folyoszamlak::GetBalance(conn, IntAt(c.get(), 0)));

  {
    TAutoInvForm form(handler);
    // The direct-debit order file goes where the operator would put it.
    form.tsPrint->FCollectionChooser = [&dir](const QString& suggested, const QString&) {
      return dir.filePath(QFileInfo(suggested).fileName());
    };
    test::GenerateMonth(form, QDate::currentDate());
    ASSERT_GT(form.tsView->InvoiceCount(), 0);
    test::FinaliseMonth(form, boxes.Texts().join('|'));
    if (HasFatalFailure()) return;
    if (form.tsPrint->gbNormal->isEnabled()) form.tsPrint->btnPrintNormalClick();
    if (form.tsPrint->gbCsekk->isEnabled()) form.tsPrint->btnPrintCsekkClick();
  }

  // Numbers: every issued invoice one of its own.
  TRowList issued;
  ASSERT_TRUE(handler.QueryList(&issued, TSql("SELECT inv_id, inv_nr, befiz_azon, sum, YEAR(keltdatum), einvoice "
                                              "FROM inv_main_header WHERE inv_type = 0")));
  ASSERT_FALSE(issued.empty());
  QSet<int> numbers;
  for (const auto& r : issued) {
    EXPECT_GT(IntAt(r.get(), 1), 0);
    numbers.insert(IntAt(r.get(), 1));
  }
  EXPECT_EQ(numbers.size(), int(issued.size()));

  // Balances: each client's new invoices, less the cash they took at once.
  QHash<int, int> moved;
  for (const auto& r : issued) moved[IntAt(r.get(), 2)] -= IntAt(r.get(), 3);
  TRowList paid;
  ASSERT_TRUE(handler.QueryList(&paid, TSql("SELECT client_id, SUM(payed_in) FROM inv_main_befizetes GROUP BY client_id")));
  for (const auto& r : paid) moved[IntAt(r.get(), 0)] += IntAt(r.get(), 1);
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    EXPECT_EQ(Folyoszamlak::GetBalance(conn, it.key()), it.value() + moved.value(it.key())) << "client " << it.key();

  // The PDF: each invoice job holds one invoice, and each invoice's pages print once.
  const auto numberOf = [](const TMySQLRow* r) {
    return TextAt(r, 4) + u'/' + QStringLiteral("%1").arg(IntAt(r, 1), 6, 10, QChar(u'0'));
  };
  QHash<QString, QList<int>> pagesOf;  // number text: pages printed
  for (const auto& e : run.queue.jobs) {
    // The cover sheet and the cash receipts name their invoice too.
    if (QStringList{"ELOLAP", "NYUGTA", "NYUGTA_KI"}.contains(e.templateName)) continue;
    const QString text = PdfText(e.sent);
    QStringList found;
    for (const auto& r : issued)
      if (text.contains(numberOf(r.get()))) found << numberOf(r.get());
    EXPECT_EQ(found.size(), 1) << e.templateName.toStdString() << ": " << found.join(',').toStdString();
    if (found.size() == 1) pagesOf[found[0]] += e.pages;
  }
  int printable = 0;
  for (const auto& r : issued) {
    if (IntAt(r.get(), 5) != 0) continue;  // e-invoices are not printed
    ++printable;
    const QString number = numberOf(r.get());
    const QList<int> pages = pagesOf.value(number);
    EXPECT_FALSE(pages.isEmpty()) << number.toStdString();
    EXPECT_EQ(QSet<int>(pages.begin(), pages.end()).size(), pages.size()) << number.toStdString();  // no page twice
  }
  EXPECT_GT(printable, 0);
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM inv_cache").toInt(), 0);

  // The direct-debit invoices' batch and its order file.
  const int directDebit = db.Scalar("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 0 AND paymode = 3").toInt();
  ASSERT_GT(directDebit, 0);
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM inv_csop_befiz_items").toInt(), directDebit);
  EXPECT_EQ(db.Scalar("SELECT GROUP_CONCAT(duplum) FROM inv_csop_befiz_grp"), "1");
  const QStringList orders = QDir(dir.path()).entryList({"ledvik_csop_besz_*"}, QDir::Files);
  ASSERT_EQ(orders.size(), 1);
  QFile order(dir.filePath(orders.first()));
  ASSERT_TRUE(order.open(QIODevice::ReadOnly));
  EXPECT_TRUE(order.readAll().startsWith("01BESZED"));
}

}  // namespace
