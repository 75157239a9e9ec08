// Transfers and corrections on the real server: money parked by a transfer
// leaves the account by the amount transferred and comes back when the
// transfer is booked, a payment is never moved beyond its amount (again, or by
// two copies at once), a second-generation overpayment refuses the transfer,
// and a correction invoice moves what was paid beyond the corrected total into
// an overpayment without changing the balance.
#include <gtest/gtest.h>

#include <vector>

#include "data/payments/Overpayments.h"
#include "data/payments/PaymentTransfers.h"
#include "data/payments/Payments.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/RaceGate.h"

using namespace ledvik;
using test::InvoiceSpec;

namespace {

class TransfersTest : public test::PaymentTest {
 protected:
  int Open(int serial, int total, int payer = 1) {
    InvoiceSpec s;
    s.serial = serial;
    s.total = total;
    s.payer = payer;
    return Invoice(s);
  }
  QString Rows(const QString& sql) { return Text(sql); }
};

TEST_F(TransfersTest, WhichPaymentsMayBeTransferred) {
  struct Case { const char* name; const char* set; bool answer; } const cases[] = {
      {"fresh money", "paymode = 0", true},
      {"a withdrawal", "paymode = 8", false},
      {"a booked transfer", "paymode = 9", false},
      {"from an overpayment", "tulfiz_id = 4", false},
      {"an overpayment deduction by its comment", "comment = 'Túlfizetésből levonás (régi)'", false},
  };
  Client(1);
  InvoiceSpec s;
  s.paid = 5000;
  Invoice(s);
  const QString payment = db->Scalar("SELECT MAX(id) FROM inv_main_befizetes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        conn.Execute(TSql::Trusted(QStringLiteral("UPDATE inv_main_befizetes SET paymode = 0, tulfiz_id = 0, comment = '', ") +
                          c.set + QStringLiteral(" WHERE id = ") + payment)));
    EXPECT_EQ(handler->PaymentTransfers().IsPaymentTransferable(payment.toInt()), c.answer);
  }
  EXPECT_FALSE(handler->PaymentTransfers().IsPaymentTransferable(9999));
}

// A payment whose overpayment was paid out, by a voucher or from the cash
// desk, is not moved again: the money left once already.
TEST_F(TransfersTest, APaymentWhoseOverpaymentWasPaidOutIsNotTransferable) {
  for (const char* way : {"bizonylat", "cash desk"}) {
    SCOPED_TRACE(way);
    ClearTables();
    Client(1);
    Open(1, 1000);
    const int paid = Pay(1, 2024, 1500);
    ASSERT_GT(paid, 0);
    ASSERT_TRUE(handler->PaymentTransfers().IsPaymentTransferable(paid));
    const int overpayment = Count("SELECT MAX(id) FROM inv_main_tulfizetes");
    const int before = Balance(1);
    if (QByteArray(way) == "bizonylat") {
      ASSERT_TRUE(
          handler->Overpayments().RecordOverpaymentPayout(overpayment, 200, "bizonylat", "K-1", QDate(2024, 4, 3), ""));
    } else {
      int receipt = 0;
      ASSERT_TRUE(handler->Overpayments().PayOutOverpaymentCash(overpayment, receipt, 200))
          << conn.LastError().toStdString();
    }
    EXPECT_EQ(Balance(1), before - 200);
    EXPECT_FALSE(handler->PaymentTransfers().IsPaymentTransferable(paid));
    EXPECT_NE(handler->PaymentTransfers().TransferPayment(paid, 300, "máshová"), kTransferDone);
    EXPECT_EQ(Balance(1), before - 200);
  }
}

// A part of a payment whose overpayment was never used: one withdrawal, the
// overpayment's unused part moved out, one waiting transfer; booked onto
// another invoice of the client, the balance is what it was.
TEST_F(TransfersTest, ATransferBetweenInvoicesLeavesTheBalance) {
  Client(1);
  const int a = Open(1, 1000);
  const int before = Balance(1);
  const int paid = Pay(1, 2024, 1500);  // 500 over, and nothing else open
  ASSERT_GT(paid, 0);
  EXPECT_EQ(Unused(1), 500);
  const int afterPayment = Balance(1);
  EXPECT_EQ(afterPayment - before, 1500);

  ASSERT_TRUE(handler->PaymentTransfers().IsPaymentTransferable(paid));
  ASSERT_EQ(handler->PaymentTransfers().TransferPayment(paid, 700, "másik szerződésre"), kTransferDone)
      << conn.LastError().toStdString();
  EXPECT_EQ(Balance(1) - afterPayment, -700);
  EXPECT_EQ(Paid(a), 800);
  EXPECT_EQ(Rows(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', payed_in, paymode, original_trans_befiz_id, "
                                "inv_id_primary_key) ORDER BY id) FROM inv_main_befizetes WHERE paymode = 8")),
            QStringLiteral("-700:8:%1:%2").arg(paid).arg(a));
  EXPECT_EQ(Rows("SELECT CONCAT_WS(':', value, kind, status, comment) FROM tulfiz_jovairas"),
            "500:atvezetes:done:másik szerződésre");
  EXPECT_EQ(Unused(1), 0);
  const QString transfer = db->Scalar("SELECT trans_id FROM inv_main_trans");
  EXPECT_EQ(Rows("SELECT CONCAT_WS(':', client_id, szla_id, befiz_id, trans_sum, trans_id_out, trans_user_id, comment) "
                 "FROM inv_main_trans"),
            QStringLiteral("1:%1:%2:700:0:5:másik szerződésre").arg(a).arg(paid));
  EXPECT_TRUE(handler->Payments().RecalcInvoicePaidAmount(a));  // as the window does after it: nothing to mend
  EXPECT_EQ(Paid(a), 800);

  // Booked onto another invoice of the client, by its id: another
  // company's invoice of the same number, issued before it, gets nothing.
  const int other = OtherCompanysInvoice(3);
  const int c = Open(3, 2000);
  const int beforeBooking = Balance(1), otherBefore = Balance(2);
  int booked = 0;
  ASSERT_TRUE(handler->PaymentTransfers().BookWaitingTransfer(transfer.toInt(), c, booked))
      << conn.LastError().toStdString();
  EXPECT_EQ(Balance(1) - beforeBooking, 700);
  EXPECT_EQ(Balance(2), otherBefore);
  EXPECT_EQ(Paid(other), 0);
  EXPECT_EQ(Balance(1) - afterPayment + 2000, 0);  // what the transfer took, the booking brought back
  EXPECT_EQ(Paid(c), 700);
  EXPECT_EQ(Rows(QStringLiteral("SELECT CONCAT_WS(':', payed_in, paymode, inv_id_primary_key) FROM inv_main_befizetes "
                                "WHERE id = %1").arg(booked)),
            QStringLiteral("700:9:%1").arg(c));
  EXPECT_EQ(Rows(QStringLiteral("SELECT CONCAT_WS(':', szla_id, befiz_id, trans_sum) FROM inv_main_trans "
                                "WHERE trans_id = (SELECT trans_id_out FROM inv_main_trans WHERE trans_id = %1)")
                     .arg(transfer)),
            QStringLiteral("%1:%2:-700").arg(c).arg(booked));
  // A booked transfer is not booked again; the transferred payment is not rolled back.
  EXPECT_FALSE(handler->PaymentTransfers().BookWaitingTransfer(transfer.toInt(), c, booked));
  EXPECT_EQ(booked, 0);
  EXPECT_EQ(Paid(c), 700);
  EXPECT_FALSE(handler->Payments().CanRollBackPayment(paid));
  EXPECT_FALSE(handler->Payments().RollBackPayment(paid));
}

TEST_F(TransfersTest, ASecondGenerationOverpaymentRefusesTheTransfer) {
  Client(1);
  Open(1, 1000);
  Open(2, 500);
  const int payment = Pay(1, 2024, 3000);
  ASSERT_GT(payment, 0);
  // The overpayment paid invoice 2, whose payment in turn brought an overpayment.
  const int credit = db->Scalar("SELECT id FROM inv_main_befizetes WHERE inv_id = 2").toInt();
  db->Exec(QStringLiteral("INSERT INTO inv_main_tulfizetes (client_id, befiz_id, tulfiz_value, tulfiz_dec) "
                          "VALUES (1, %1, 100, 0)").arg(credit));
  const QString before = Rows("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM inv_main_befizetes), "
                              "(SELECT COUNT(*) FROM inv_main_trans), (SELECT COUNT(*) FROM tulfiz_jovairas), "
                              "(SELECT GROUP_CONCAT(payed_in) FROM inv_main_extra))");
  EXPECT_EQ(handler->PaymentTransfers().TransferPayment(payment, 3000, ""), kTransferRefused);
  EXPECT_EQ(handler->PaymentTransfers().TransferPayment(9999, 10, ""), kTransferUnreadable);
  EXPECT_EQ(Rows("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM inv_main_befizetes), "
                 "(SELECT COUNT(*) FROM inv_main_trans), (SELECT COUNT(*) FROM tulfiz_jovairas), "
                 "(SELECT GROUP_CONCAT(payed_in) FROM inv_main_extra))"),
            before);
}

// The withdrawal of a payment whose overpayment paid another invoice: what
// of the unused overpayment moves out follows the older program (the amount
// less the first credit's invoice total), and what the account still owes of
// the amount is taken back from the credit, so the account loses exactly what
// is parked.
TEST_F(TransfersTest, AWithdrawalTakesBackFromTheCreditsWhatTheAccountStillOwes) {
  Client(1);
  const int a = Open(1, 1000);
  const int b = Open(2, 2000);
  const int payment = Pay(1, 2024, 5000);  // 4000 over: 2000 pays b, 2000 stays unused
  ASSERT_GT(payment, 0);
  ASSERT_EQ(Paid(b), 2000);
  ASSERT_EQ(Unused(1), 2000);
  const int credit = db->Scalar("SELECT id FROM inv_main_befizetes WHERE inv_id = 2").toInt();
  const int before = Balance(1);
  ASSERT_EQ(handler->PaymentTransfers().TransferPayment(payment, 5000, ""), kTransferDone)
      << conn.LastError().toStdString();
  // 5000 withdrawn from a; 5000 - min(5000, b's total 2000) = 3000 of the
  // unused 2000 moved out; a's 1000 and the unused 2000 leave 2000 to take
  // back, all of b's credit.
  EXPECT_EQ(Rows("SELECT GROUP_CONCAT(CONCAT_WS(':', original_trans_befiz_id, payed_in) ORDER BY id) "
                 "FROM inv_main_befizetes WHERE paymode = 8"),
            QStringLiteral("%1:-5000,%2:-2000").arg(payment).arg(credit));
  EXPECT_EQ(Rows("SELECT CONCAT_WS(':', value, kind) FROM tulfiz_jovairas"), "2000:atvezetes");
  EXPECT_EQ(Paid(a), 0);
  EXPECT_EQ(Paid(b), 0);
  EXPECT_EQ(db->Scalar("SELECT trans_sum FROM inv_main_trans"), "5000");
  EXPECT_EQ(Balance(1) - before, -5000);
}

// A payment is moved at most once in all: each move takes what it parks off
// the account, a move above what is left is refused with its reason and
// changes nothing, and the waiting transfers, booked onto another client,
// bring that client exactly what the first one lost.
TEST_F(TransfersTest, MovesOfOnePaymentNeverExceedIt) {
  struct Step { int amount, answer, rest; };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"in full, then again and again",
       {{5000, kTransferDone, 0}, {5000, kTransferBeyondRest, 0}, {5000, kTransferBeyondRest, 0}}},
      {"in parts, then above the rest",
       {{3000, kTransferDone, 2000}, {3000, kTransferBeyondRest, 2000}, {9000, kTransferBeyondRest, 2000},
        {0, kTransferBeyondRest, 2000}, {-100, kTransferBeyondRest, 2000}, {2000, kTransferDone, 0},
        {1, kTransferBeyondRest, 0}}},
      {"more than was paid at once", {{9000, kTransferBeyondRest, 5000}, {5000, kTransferDone, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    Client(1);
    Client(2, QStringLiteral("Másik Ügyfél"));
    const int a = Open(1, 5000);
    const int target = Open(2, 20000, 2);
    const int payment = Pay(1, 2024, 5000);
    ASSERT_GT(payment, 0);
    const int before = Balance(1), otherBefore = Balance(2);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.amount);
      EXPECT_EQ(handler->PaymentTransfers().TransferPayment(payment, step.amount, "rossz ügyfél"), step.answer);
      if (step.answer != kTransferDone) {
        EXPECT_TRUE(conn.LastError().contains("left of the payment")) << conn.LastError().toStdString();
      }
      int rest = -1;
      EXPECT_TRUE(handler->PaymentTransfers().TransferableRest(payment, rest));
      EXPECT_EQ(rest, step.rest);
      EXPECT_EQ(Balance(1) - before, -(5000 - step.rest));
      EXPECT_EQ(Paid(a), step.rest);
      EXPECT_EQ(Count("SELECT IFNULL(SUM(trans_sum), 0) FROM inv_main_trans"), 5000 - step.rest);
    }
    for (const QString& id : db->Scalar("SELECT GROUP_CONCAT(trans_id) FROM inv_main_trans").split(u',')) {
      int booked = 0;
      ASSERT_TRUE(handler->PaymentTransfers().BookWaitingTransfer(id.toInt(), target, booked))
          << conn.LastError().toStdString();
    }
    EXPECT_EQ(Balance(2) - otherBefore, 5000);
    EXPECT_EQ(Balance(1) - before, -5000);
  }
  int rest = 0;
  EXPECT_FALSE(handler->PaymentTransfers().TransferableRest(9999, rest));
}

// Two copies move 4000 and 3000 of one 5000 payment at the same moment, each
// on its own connection, stopped together just before the transfer row: one
// moves its amount, the other is refused, and the account loses what is
// parked. The control run, without the lock of the payment's row, moves both
// (7000 of 5000).
TEST_F(TransfersTest, TwoCopiesMovingOnePaymentMoveNoMoreThanIt) {
  int before = 0, payment = 0;
  const auto race = [&](TLockPolicy policy) {
    ClearTables();
    Client(1);
    Open(1, 5000);
    payment = Pay(1, 2024, 5000);
    before = Balance(1);
    auto copies = test::RaceCopies(*db, policy, *settings, {"SendMailMode", "isp_name_id"});
    return test::RaceAt(*db, "BEFORE INSERT ON inv_main_trans", copies, [&](test::RaceCopy& copy, int i) {
      return copy.handler.PaymentTransfers().TransferPayment(payment, i == 0 ? 4000 : 3000, "") == kTransferDone;
    });
  };
  EXPECT_EQ(race(TLockPolicy::Lock), 1);
  const int parked = Count("SELECT SUM(trans_sum) FROM inv_main_trans");
  EXPECT_TRUE(parked == 4000 || parked == 3000) << parked;
  EXPECT_EQ(Balance(1) - before, -parked);
  int rest = -1;
  EXPECT_TRUE(handler->PaymentTransfers().TransferableRest(payment, rest));
  EXPECT_EQ(rest, 5000 - parked);

  EXPECT_EQ(race(TLockPolicy::LeaveOut), 2) << "the unlocked race went unnoticed";
  EXPECT_EQ(Count("SELECT SUM(trans_sum) FROM inv_main_trans"), 7000);
}

// A correction invoice of -3000 books a correction payment onto the invoice it
// corrects; what was paid beyond the corrected total becomes an overpayment of
// the newest ordinary payment. The balance stays as it was, and a second
// booking books nothing.
TEST_F(TransfersTest, ACorrectionIsBookedOnceWithoutChangingTheBalance) {
  struct Case {
    const char* name;
    int paid1, paid2;  // the ordinary payments, the second one newer
    int correction;
    int overpaid1, overpaid2;
    int paidAfter;
  } const cases[] = {
      {"paid in full", 6000, 4000, -3000, 0, 3000, 10000},
      {"paid beyond the new total in part", 6000, 3000, -3000, 0, 2000, 10000},
      {"the newer payment not enough", 8000, 1500, -3000, 1000, 1500, 10000},
      {"not paid", 0, 0, -3000, 0, 0, 3000},
      {"a correction raising the total", 6000, 4000, 2000, 0, 0, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    Client(1);
    InvoiceSpec s;
    s.total = 10000;
    s.corrected = 1;
    const int corrected = Invoice(s);
    QList<int> payments;
    for (const auto& [amount, booked] :
         {std::pair{c.paid1, "2024-03-05 10:00:00"}, std::pair{c.paid2, "2024-03-06 10:00:00"}}) {
      if (amount == 0) continue;
      db->Exec(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, konyvelve, inv_id_primary_key, "
                   "client_id) VALUES (1, '2024-01-01', %1, %2, %3, 1)",
                   {amount, SqlText(booked), corrected})
                   .text());
      payments << db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
    }
    ASSERT_TRUE(handler->Payments().RecalcInvoicePaidAmount(corrected));
    InvoiceSpec k;
    k.serial = 2;
    k.total = c.correction;
    k.correction = 1;
    const int correction = Invoice(k);
    const int before = Balance(1);
    ASSERT_TRUE(handler->PaymentTransfers().BookCorrectionPayment(corrected, correction))
        << conn.LastError().toStdString();
    EXPECT_EQ(Balance(1), before);
    EXPECT_EQ(Paid(corrected), c.paidAfter);
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS(':', payed_in, paymode, comment, korrekcios_inv_id) "
                                  "FROM inv_main_befizetes WHERE korrekcios_inv_id = %1").arg(correction)),
              c.correction < 0 ? QStringLiteral("3000:10:Korrekció:%1").arg(correction) : QString());
    auto overpaidBy = [&](int index) {
      return index < payments.size()
                 ? Count(QStringLiteral(
                             "SELECT IFNULL(SUM(tulfiz_value), 0) FROM inv_main_tulfizetes WHERE befiz_id = %1")
                             .arg(payments[index]))
                 : 0;
    };
    EXPECT_EQ(overpaidBy(0), c.overpaid1);
    EXPECT_EQ(overpaidBy(1), c.overpaid2);
    ASSERT_TRUE(handler->PaymentTransfers().BookCorrectionPayment(corrected, correction));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes WHERE paymode = 10"), c.correction < 0 ? 1 : 0);
    EXPECT_EQ(Balance(1), before);
  }
}

}  // namespace
