// Overpayments after they arose, on the real server: spreading them over open
// invoices leaves the balance as it was, a payout lowers it by what was paid
// out, the opening balance's credit becomes an overpayment, and an
// overpayment is never used or paid out beyond its unused part.
#include <gtest/gtest.h>

#include "data/payments/Overpayments.h"
#include "data/payments/Payments.h"
#include "tests/data/PaymentFixture.h"

using namespace ledvik;
using test::InvoiceSpec;

namespace {

class OverpaymentsTest : public test::PaymentTest {
 protected:
  int Overpayment(int client, int value, int used = 0, int payment = 0, int serial = 0,
                  const QString& date = QStringLiteral("2024-01-01")) {
    db->Exec(Sql("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, "
                 "tulfiz_dec, datum) VALUES (%1, %2, '2024-01-01', %3, %4, %5, %6)",
                 {client, serial, payment, value, used, SqlText(date)})
                 .text());
    return db->Scalar("SELECT MAX(id) FROM inv_main_tulfizetes").toInt();
  }
  int Open(int serial, int total, int payer = 1) {
    InvoiceSpec s;
    s.serial = serial;
    s.total = total;
    s.payer = payer;
    s.numberText = QStringLiteral("A-%1").arg(serial);
    return Invoice(s);
  }
};

TEST_F(OverpaymentsTest, DistributingPaysOpenInvoicesInIssueOrderAndKeepsTheBalance) {
  Client(1);
  const int overpayment = Overpayment(1, 10000);
  const int a = Open(1, 3000);
  const int b = Open(2, 4000);
  const int before = Balance(1);
  QStringList lines;
  ASSERT_TRUE(handler->Overpayments().DistributeOverpayment(overpayment, 10000, lines, 1, QDate(2024, 5, 6)));
  EXPECT_EQ(lines, QStringList({"A-1", "A-2"}));
  EXPECT_EQ(Paid(a), 3000);
  EXPECT_EQ(Paid(b), 4000);
  EXPECT_EQ(Unused(1), 3000);
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(CONCAT_WS(':', payed_in, paymode, payed_date, tulfiz_id) ORDER BY id) "
                 "FROM inv_main_befizetes"),
            QStringLiteral("3000:1:2024-05-06:%1,4000:1:2024-05-06:%1").arg(overpayment));
  // An amount the window saw before is more than is unused now: only the unused part goes.
  const int c = Open(3, 5000);
  const int withC = Balance(1);
  lines.clear();
  ASSERT_TRUE(handler->Overpayments().DistributeOverpayment(overpayment, 10000, lines, 0, QDate(2024, 5, 7)));
  EXPECT_EQ(Paid(c), 3000);
  EXPECT_EQ(Unused(1), 0);
  EXPECT_EQ(Balance(1), withC);
  // The client's distribution takes every overpayment with an unused part.
  const int d = Open(4, 2500);
  Overpayment(1, 700, 700);
  Overpayment(1, 1000, 200);
  Overpayment(1, 1500);
  const int balance = Balance(1);
  ASSERT_TRUE(handler->Overpayments().DistributeClientOverpayments(1, lines));
  EXPECT_EQ(Paid(c), 5000);
  EXPECT_EQ(Paid(d), 300);
  EXPECT_EQ(Unused(1), 0);
  EXPECT_EQ(Balance(1), balance);
}

// An opening credit of 5000 against an open invoice of 2000.
TEST_F(OverpaymentsTest, AnOpeningCreditBecomesAnOverpaymentCreditedAtOnce) {
  Client(1);
  const int invoice = Open(1, 2000);
  const int before = Balance(1);
  ASSERT_TRUE(handler->Overpayments().SetClientBrought(5000, 1));
  EXPECT_EQ(Paid(invoice), 2000);
  EXPECT_EQ(Unused(1), 3000);
  EXPECT_EQ(Balance(1) - before, 5000);
  EXPECT_EQ(db->Scalar("SELECT CONCAT_WS('|', inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec) "
                       "FROM inv_main_tulfizetes"),
            "0|1899-12-30|0|5000|2000");
  EXPECT_EQ(waitBoxes.texts, QStringList{"A túlfizetés a következő számlákhoz lett jóváírva:\r\n\r\nA-1"});
  int brought = -1;
  ASSERT_TRUE(handler->Overpayments().GetClientBrought(brought, 1));
  EXPECT_EQ(brought, 0);
  // A debt is stored as it is, in the row that is there.
  ASSERT_TRUE(handler->Overpayments().SetClientBrought(-1500, 1));
  ASSERT_TRUE(handler->Overpayments().GetClientBrought(brought, 1));
  EXPECT_EQ(brought, -1500);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM client_info WHERE client_id = 1"), 1);
  EXPECT_FALSE(handler->Overpayments().GetClientBrought(brought, 99));
  EXPECT_EQ(brought, 0);
}

// Setting the opening credit again replaces it: the balance moves by the
// difference, never by a second credit; what was credited stays credited.
TEST_F(OverpaymentsTest, AnOpeningCreditSetAgainReplacesTheFirst) {
  Client(1);
  const int before = Balance(1);
  ASSERT_TRUE(handler->Overpayments().SetClientBrought(5000, 1));
  EXPECT_EQ(Balance(1) - before, 5000);
  ASSERT_TRUE(handler->Overpayments().SetClientBrought(5000, 1));
  EXPECT_EQ(Balance(1) - before, 5000);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_tulfizetes"), 1);
  ASSERT_TRUE(handler->Overpayments().SetClientBrought(3000, 1));
  EXPECT_EQ(Balance(1) - before, 3000);
  EXPECT_EQ(Unused(1), 3000);
  // Part of it paid an invoice: that part stays, the new credit is the rest.
  const int invoice = Open(1, 1000);
  const int withInvoice = Balance(1);
  QStringList lines;
  ASSERT_TRUE(handler->Overpayments().DistributeClientOverpayments(1, lines));
  EXPECT_EQ(Paid(invoice), 1000);
  ASSERT_TRUE(handler->Overpayments().SetClientBrought(4000, 1));
  EXPECT_EQ(Balance(1), withInvoice + 1000);
  EXPECT_EQ(Unused(1), 3000);
  EXPECT_EQ(Paid(invoice), 1000);
}

// A payout takes at most the unused part and lowers the balance by what was paid out.
TEST_F(OverpaymentsTest, APayoutLowersTheBalanceByTheAmountPaidOut) {
  Client(1);
  // Another company's invoice of the same serial and year, issued first: the
  // voucher still goes to the invoice whose payment made the overpayment.
  OtherCompanysInvoice(1);
  InvoiceSpec s;
  s.total = 4000;
  s.paid = 4000;
  const int source = Invoice(s);
  const int payment = db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
  db->Exec(QStringLiteral("UPDATE inv_main_befizetes SET payed_in = 5000 WHERE id = %1").arg(payment));
  const int overpayment = Overpayment(1, 1000, 600, payment, 1);
  const int before = Balance(1);
  int receipt = -1;
  EXPECT_FALSE(handler->Overpayments().PayOutOverpaymentCash(overpayment, receipt, 401));  // beyond the unused part
  const int sourceless = Overpayment(1, 500, 0, 0, 2);
  EXPECT_FALSE(handler->Overpayments().PayOutOverpaymentCash(sourceless, receipt, 400));  // no such source invoice
  db->Exec(QStringLiteral("DELETE FROM inv_main_tulfizetes WHERE id = %1").arg(sourceless));
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 1);
  ASSERT_TRUE(handler->Overpayments().PayOutOverpaymentCash(overpayment, receipt, 400))
      << conn.LastError().toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT inv_id_primary_key FROM inv_main_befizetes WHERE tulfiz_id = %1")
                      .arg(overpayment)),
            source);
  EXPECT_EQ(Balance(1) - before, -400);
  EXPECT_EQ(Unused(1), 0);
  ASSERT_GT(receipt, 0);
  EXPECT_EQ(
      Text(QStringLiteral("SELECT CONCAT_WS('|', inv_type, sum, szamlaszam) FROM inv_main_header WHERE inv_id = %1")
               .arg(receipt)),
      QStringLiteral("2|400|K%1/000001").arg(QDate::currentDate().year()));
  EXPECT_EQ(
      Text(QStringLiteral("SELECT CONCAT_WS('|', payed_in, kp, tulfiz_id, fkkod, comment) FROM inv_main_befizetes "
                          "WHERE tulfiz_id = %1")
               .arg(overpayment)),
      QStringLiteral("-400|1|%1|381|Túlfizetés kifizetése pénztárból").arg(overpayment));
  // The payout row is the overpayment going, not the invoice's money.
  ASSERT_TRUE(handler->Payments().RecalcInvoicePaidAmount(source));
  EXPECT_EQ(Paid(source), 4000);
  EXPECT_FALSE(handler->Overpayments().PayOutOverpaymentCash(overpayment, receipt, 1));  // nothing left

  // Recorded as paid out by voucher or transfer.
  struct Case { const char* kind; const char* desk; } const cases[] = {{"bizonylat", "381"}, {"atutalas", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const int other = Overpayment(1, 900, 100);
    const int balance = Balance(1);
    EXPECT_FALSE(handler->Overpayments().RecordOverpaymentPayout(other, 801, c.kind, "", QDate(2024, 6, 1), ""));
    ASSERT_TRUE(
        handler->Overpayments().RecordOverpaymentPayout(other, 800, c.kind, "KI-7", QDate(2024, 6, 1), "visszautalva"));
    EXPECT_EQ(Balance(1) - balance, -800);
    EXPECT_EQ(
        Text(QStringLiteral("SELECT CONCAT_WS('|', value, status, kind, bizonylatszam, konyvelesi_idopont, fkkod, "
                            "comment, bankszamla, client_name, last_mod_user) FROM tulfiz_jovairas "
                            "WHERE tulfiz_id = %1")
                 .arg(other)),
        QStringLiteral("800|done|%1|KI-7|2024-06-01 00:00:00|%2|visszautalva|11773016-01234567|Kiss Anna|5")
            .arg(c.kind, c.desk));
    EXPECT_EQ(Unused(1), 0);
  }
  // A payout record that cannot be written leaves the overpayment open.
  const int open = Overpayment(1, 300);
  db->Exec("CREATE TRIGGER payout_fail BEFORE INSERT ON tulfiz_jovairas FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no payout'");
  EXPECT_FALSE(handler->Overpayments().RecordOverpaymentPayout(open, 300, "atutalas", "", QDate(2024, 6, 1), ""));
  EXPECT_FALSE(handler->Overpayments().RecordOverpaymentPayout(open, 300, "kp", "", QDate(2024, 6, 1), ""));
  EXPECT_EQ(Unused(1), 300);
}

// A part of a payment becomes an overpayment: the invoice's paid amount
// follows, and the balance stays as it was.
TEST_F(OverpaymentsTest, APartOfAPaymentBecomesAnOverpayment) {
  Client(1);
  InvoiceSpec s;
  s.total = 10000;
  s.paid = 10000;
  const int a = Invoice(s);
  const int payment = db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
  const int b = Open(2, 2000);
  const int before = Balance(1);
  test::MessageBoxRecorder boxes;
  EXPECT_TRUE(handler->Overpayments().CreditPaymentToInvoices(payment, 0));
  ASSERT_TRUE(handler->Overpayments().CreditPaymentToInvoices(payment, 3000)) << conn.LastError().toStdString();
  EXPECT_EQ(Paid(a), 7000);
  EXPECT_EQ(Paid(b), 2000);
  EXPECT_EQ(Unused(1), 1000);
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A következő számlákra történt jóváírás: \r\nA-2"});
  // No more than the payment still holds on its invoice.
  EXPECT_FALSE(handler->Overpayments().CreditPaymentToInvoices(payment, 7001));
  EXPECT_EQ(Balance(1), before);
  EXPECT_FALSE(handler->Overpayments().CreditPaymentToInvoices(9999, 10));
}

TEST_F(OverpaymentsTest, TheListAndTheMaintenancePowers) {
  Client(1);
  InvoiceSpec s;
  s.paid = 10000;
  s.numberText = "A-2024/1";
  Invoice(s);
  const int payment = db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
  db->Exec(QStringLiteral("UPDATE inv_main_befizetes SET paymode = 1 WHERE id = %1").arg(payment));
  const int older = Overpayment(1, 500, 0, payment, 1, "2024-02-01");
  const int newer = Overpayment(1, 800, 800, 0, 0, "2024-03-01");
  db->Exec(
      QStringLiteral("INSERT INTO tulfiz_jovairas (tulfiz_id, value, status, kind, bizonylatszam, comment) VALUES "
                     "(%1, 300, 'done', 'atutalas', 'U-1', 'egy'), (%1, 500, 'done', 'bizonylat', 'U-2', 'ketto'), "
                     "(%1, 9, 'marked', 'bizonylat', 'U-3', 'nem')")
          .arg(newer));
  TRowList rows;
  ASSERT_TRUE(handler->Overpayments().LoadOverpayments(&rows, 1));
  QStringList got;
  for (const auto& r : rows) {
    QStringList fields;
    for (int i = 0; i < r->FieldCount(); ++i)
      if (i != overpayment_col::kPayoutDate) fields << r->GetField(i)->AsString();
    got << fields.join(u'|');
  }
  const QString n = QString::number(newer), o = QString::number(older), p = QString::number(payment);
  EXPECT_EQ(got, QStringList({n + "|0|2024-01-01|0|800|800|2024-03-01|0|300|U-1|atutalas|||egy",
                              n + "|0|2024-01-01|0|800|800|2024-03-01|0|500|U-2|bizonylat|||ketto",
                              o + "|1|2024-01-01|" + p + "|500|0|2024-02-01|" + p + "||||1|A-2024/1|"}));
  ASSERT_TRUE(handler->Overpayments().CloneOverpayment(older));
  ASSERT_TRUE(handler->Overpayments().UpdateOverpayment(older, 600, 250, 0));
  EXPECT_EQ(
      db->Scalar(QStringLiteral("SELECT CONCAT_WS('|', tulfiz_value, tulfiz_dec, befiz_id) FROM inv_main_tulfizetes "
                                "WHERE id = %1")
                     .arg(older)),
      "600|350|0");
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_tulfizetes WHERE tulfiz_value = 500 AND befiz_id = %1")
                      .arg(payment)),
            1);
  ASSERT_TRUE(handler->Overpayments().SetOverpaymentUsed(older, 600));
  EXPECT_EQ(Unused(1), 500);
  EXPECT_TRUE(handler->Overpayments().DeleteOverpayment(older));
  EXPECT_TRUE(handler->Overpayments().DeleteOverpayment(older));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_tulfizetes"), 2);
}

TEST_F(OverpaymentsTest, UnpaidInvoicesForAMultiInvoiceCheque) {
  Client(1);
  InvoiceSpec s;
  s.serial = 1;
  Invoice(s);  // no payment
  s.serial = 2;
  s.paid = 10;
  Invoice(s);  // paid in part
  s.serial = 3;
  s.paid = 0;
  s.corrected = 1;
  Invoice(s);
  s.serial = 4;
  s.corrected = 0;
  const int onCheque = Invoice(s);
  s.serial = 5;
  s.issued = "2023-02-01";
  Invoice(s);
  db->Exec(QStringLiteral("INSERT INTO multichq_invs (inv_id) VALUES (%1)").arg(onCheque));
  db->Exec("INSERT INTO multichq (multichq_id, sum) VALUES (12, 4500)");
  TRowList rows;
  ASSERT_TRUE(handler->Overpayments().LoadUnpaidForMultiCheque(&rows));
  QStringList got;
  for (const auto& r : rows)
    got << QStringLiteral("%1/%2/%3/%4")
               .arg(TextAt(r.get(), 0), TextAt(r.get(), 1), TextAt(r.get(), 2), TextAt(r.get(), 3));
  got.sort();
  EXPECT_EQ(got, QStringList({"12/0/4500/1", "2023/5/10000/0", "2024/1/10000/0"}));
}

}  // namespace
