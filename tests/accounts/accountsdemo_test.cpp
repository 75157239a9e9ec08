// End to end on the demo database, offscreen: last month and this month
// invoiced through the automatic-invoicing window, then one client's account
// in the current-accounts window: one invoice paid in cash with its receipt
// printed through Qt's print dialog into a CUPS queue and to PDF, the other paid by transfer
// with 1 000 over, 600 of that paid back by transfer, and the account
// statement exported to PDF. The statement's closing balance is the
// account's and the sum of every booking made.
//
// The payments are booked through the data handler's RecordPayment and
// RecordOverpaymentPayout, the calls the window's payment actions make.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include "accounts/AccountOutputs.h"
#include "accounts/FolyoSzamlakForm.h"
#include "core/Constants.h"
#include "core/Numbers.h"
#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/Folyoszamla.h"
#include "data/MySQLHandler.h"
#include "data/payments/Overpayments.h"
#include "data/payments/Payments.h"
#include "invoicing/AutoInvForm.h"
#include "tests/accounts/AccountsDemo.h"
#include "tests/accounts/DemoPrintRun.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestConnection.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

TEST(AccountsDemo, PaymentsPayoutAndStatementAgreeWithTheBalance) {
  LEDVIK_REQUIRE_TEST_CUPS();
  LEDVIK_REQUIRE_TEST_SERVER();
  test::DemoSession session(QStringLiteral("w4demo"));
  if (const QString failed = session.Open(QStringLiteral("XYQ")); !failed.isEmpty()) FAIL() << failed.toStdString();
  TMySQLConnection& conn = session.conn;
  TMySQLHandler& handler = *session.handler;
  // Prints go to a CUPS queue; every question is answered Yes.
  test::DemoPrintRun run(session);
  const test::CupsQueue& queue = run.cups.queue;

  // A client with a normal invoice in each month, which pays neither in cash
  // at once; its balance before is what its opening and earlier rows made it.
  const QDate today = QDate::currentDate();
  TRowList clients;
  ASSERT_TRUE(handler.QueryList(&clients, TSql("SELECT id FROM clients ORDER BY id")));
  QHash<int, int> before;
  for (const auto& c : clients) before.insert(IntAt(c.get(), 0), Folyoszamlak::GetBalance(conn, IntAt(c.get(), 0)));
  test::InvoiceMonth(handler, today.addMonths(-1), session.dir.path());
  test::InvoiceMonth(handler, today, session.dir.path());
  const auto pick = conn.Select(TSql(
      "SELECT h.befiz_azon FROM inv_main_header h JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
      "WHERE h.inv_type = 0 AND h.storno = 0 AND h.sum > 0 AND IFNULL(x.payed_in, 0) = 0 "
      "GROUP BY h.befiz_azon HAVING COUNT(*) = 2 ORDER BY h.befiz_azon LIMIT 1"));
  ASSERT_NE(FirstRow(pick), nullptr) << "no client with two open invoices";
  const int client = IntAt(FirstRow(pick), 0);
  const auto invoices = conn.Select(Sql("SELECT h.inv_nr, YEAR(h.keltdatum), h.sum FROM inv_main_header h "
                                        "JOIN inv_main_extra x ON x.inv_main_id = h.inv_id WHERE h.befiz_azon = %1 "
                                        "AND h.inv_type = 0 AND h.storno = 0 AND h.sum > 0 AND IFNULL(x.payed_in, 0) = 0 "
                                        "ORDER BY h.keltdatum, h.inv_id",
                                        {client}));
  ASSERT_TRUE(invoices && invoices->RowCount() == 2);
  const int serialA = IntAt(invoices->GetRow(0), 0), yearA = IntAt(invoices->GetRow(0), 1);
  const int totalA = IntAt(invoices->GetRow(0), 2);
  const int serialB = IntAt(invoices->GetRow(1), 0), yearB = IntAt(invoices->GetRow(1), 1);
  const int totalB = IntAt(invoices->GetRow(1), 2);
  int booked = before.value(client);
  const auto issued = conn.Select(Sql("SELECT IFNULL(SUM(h.sum - IFNULL(x.payed_in, 0)), 0) FROM inv_main_header h "
                                      "JOIN inv_main_extra x ON x.inv_main_id = h.inv_id WHERE h.befiz_azon = %1 "
                                      "AND h.inv_type = 0",
                                      {client}));
  ASSERT_NE(FirstRow(issued), nullptr);
  booked -= IntAt(FirstRow(issued), 0);
  EXPECT_EQ(Folyoszamlak::GetBalance(conn, client), booked);

  WriteUserValue(QStringLiteral("FolyoSzamlak_LoadAllCheckbox"), "1");
  TFolyoSzamlakForm w(handler);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  QApplication::processEvents();
  w.tLoadStartTimer();
  w.OpenClient(client);
  ASSERT_EQ(w.PageControl1->currentWidget(), w.tsData);

  // A: in cash, its receipt printed and exported.
  int paymentId = 0;
  ASSERT_TRUE(handler.Payments().RecordPayment(serialA, yearA, paymentId, totalA, true, true, QString(), QString(),
                                               today, QDate(), QString(), 0, 2, true))
      << conn.LastError().toStdString();
  ASSERT_GT(paymentId, 0);
  booked += totalA;
  w.AccountPage->tsDataShow();
  const QString receiptNode = QStringLiteral("P") + QString::number(today.year());
  QModelIndex receipt;
  for (const QModelIndex& node : test::AllNodes(w.AccountPage->tvInvoices))
    if (node.parent().isValid() && node.data().toString().startsWith(receiptNode)) receipt = node;  // under its invoice
  ASSERT_TRUE(receipt.isValid());
  w.AccountPage->tvInvoices->setCurrentIndex(receipt);
  w.AccountPage->InvoiceDrawTimer();
  const qsizetype printed = queue.jobs.size();
  w.FOutputs->miSzamlaMasolatEmailClick(kOutputPrint, false);
  ASSERT_EQ(run.cups.JobsSince(printed), QStringList{"NYUGTA:"});
  EXPECT_EQ(test::CupsQueue::PageCount(queue.jobs.back().pdf), 1);
  const QString receiptPdf = session.dir.filePath("nyugta.pdf");
  w.FOutputs->FChooseFile = [&](const QString&, bool) { return receiptPdf; };
  w.FOutputs->miSzamlaMasolatEmailClick(kOutputPdf, false);
  EXPECT_TRUE(test::PdfText(receiptPdf).contains(FormatThousands(totalA).remove(u' ')) ||
              test::PdfText(receiptPdf).contains(QString::number(totalA)));

  // B: by transfer, 1 000 over; 600 of it paid back by transfer.
  ASSERT_TRUE(handler.Payments().RecordPayment(serialB, yearB, paymentId, totalB + 1000, false, true, QString(),
                                               QString(), today, QDate(), QString(), 0, 0, true))
      << conn.LastError().toStdString();
  booked += totalB + 1000;
  const auto overpayment = conn.Select(Sql("SELECT id, tulfiz_value - tulfiz_dec FROM inv_main_tulfizetes "
                                           "WHERE befiz_id = %1", {paymentId}));
  ASSERT_NE(FirstRow(overpayment), nullptr);
  EXPECT_EQ(IntAt(FirstRow(overpayment), 1), 1000);
  ASSERT_TRUE(handler.Overpayments().RecordOverpaymentPayout(IntAt(FirstRow(overpayment), 0), 600,
                                                             QStringLiteral("atutalas"), QStringLiteral("UT-1"), today,
                                                             QStringLiteral("visszautalás")))
      << conn.LastError().toStdString();
  booked -= 600;
  w.AccountPage->tsDataShow();

  // The statement.
  const QString pdf = session.dir.filePath("kivonat.pdf");
  w.FOutputs->FChooseFile = [&](const QString&, bool) { return pdf; };
  ASSERT_TRUE(w.OutputStatement(false, true, false, false, false));
  const int balance = Folyoszamlak::GetBalance(conn, client);
  EXPECT_EQ(balance, booked);
  EXPECT_EQ(w.FOutputs->FStatement->GetBalance(), balance);
  const QString text = test::PdfText(pdf).simplified();
  const QString debt = balance < 0 ? FormatThousands(-balance) : QStringLiteral("0");
  const QString credit = balance > 0 ? FormatThousands(balance) : QStringLiteral("0");
  EXPECT_TRUE(text.contains(QStringLiteral("Fennálló tartozás: ") + debt + QStringLiteral(" Ft"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Túlfizetés: ") + credit + QStringLiteral(" Ft"))) << text.toStdString();
  EXPECT_EQ(session.db.Scalar(Sql("SELECT COUNT(*) FROM client_logs WHERE client_id = %1 AND kind = 'balance' "
                          "AND operation = 'pdf'", {client}).text()).toInt(), 1);
  SetDataFolder(QString());
}

}  // namespace
