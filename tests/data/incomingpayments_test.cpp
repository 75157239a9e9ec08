// Paying a supplier invoice on the real server: the paid amount and the
// payment row together, the cash pay-out voucher (and none under
// SzolgNoPB), the open total and the cash desk moving by exactly the
// payment, and a failure injected at each step leaving nothing behind.
#include "data/payments/IncomingPayments.h"

#include <gtest/gtest.h>

#include "core/db/RowAccess.h"
#include "data/DataContext.h"
#include "tests/data/IncomingFixture.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

// Adds one helper to the shared incoming-invoice fixture, so that both tests pay by the same route
// and differ only in invoice, amount and voucher wish.
class IncomingPaymentsTest : public test::IncomingTest {
 protected:
  // Builds a new TIncomingPayments for the call, so no payment object lives on between cases. The
  // result says whether the payment was stored; the voucher id comes back through the reference.
  bool Pay(int id, int amount, bool cashVoucher, int& voucher) {
    TIncomingPayment payment{id, amount, QDate(2024, 6, 3), QStringLiteral("átutalva; részben"), cashVoucher};
    return TIncomingPayments(handler->DataContext(), handler->IncomingInvoice()).Pay(payment, voucher);
  }
};

}  // namespace

TEST_F(IncomingPaymentsTest, PaymentMovesPaidOpenAndCashDeskTogether) {
  // The checks read errors from conn, so the payment has to run on that same connection.
  ASSERT_EQ(&handler->DataContext().Connection(), &conn);
  const struct {
    const char* name;
    bool cashVoucher;
    const char* noPB;
    bool voucherMade;
  } cases[] = {{"transfer", false, "0", false}, {"cash without document", true, "0", true},
               {"cash, vouchers off", true, "1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Setting("SzolgNoPB", c.noPB);
    // 2000 of the 10000 is already paid. A payment of 3000 must therefore add up to 5000, not
    // replace the earlier sum.
    const int id = Incoming({.number = QString::fromLatin1(c.name), .gross = 10000, .paid = 2000});
    // Read after the invoice exists and before it is paid; the checks compare differences, so rows
    // left by earlier cases do not count.
    const int openBefore = Open(id), deskBefore = CashPaidOut(), rowsBefore = PaymentRows();
    // -5 is neither an id nor 0, so a 0 afterwards shows that Pay wrote the value itself.
    int voucher = -5;
    ASSERT_TRUE(Pay(id, 3000, c.cashVoucher, voucher)) << conn.LastError().toStdString();
    EXPECT_EQ(Paid(id), 5000);
    EXPECT_EQ(openBefore - Open(id), 3000);
    EXPECT_EQ(PaymentRows() - rowsBefore, 1);
    EXPECT_EQ(Read(QStringLiteral("SELECT CONCAT_WS('|', payed_in, payed_date, comment) FROM "
                                    "inv_main_befizetes_bejovo WHERE inv_id = ") + QString::number(id)),
              "3000|2024-06-03|átutalva; részben");
    EXPECT_EQ(CashPaidOut() - deskBefore, c.voucherMade ? 3000 : 0);
    if (!c.voucherMade) {
      EXPECT_EQ(voucher, 0);
      continue;
    }
    ASSERT_GT(voucher, 0);
    // The voucher takes its year from today, not from the payment's date in 2024, and carries the
    // supplier invoice's number, here the case name. Only one case makes a voucher, hence serial
    // 000001.
    EXPECT_EQ(Read(QStringLiteral("SELECT CONCAT_WS('|', inv_type, sum, szamlaszam, nyugta_szla_kod, befiz_azon) "
                                    "FROM inv_main_header WHERE inv_id = ") + QString::number(voucher)),
              QStringLiteral("2|3000|K%1/000001|%2|30").arg(QDate::currentDate().year()).arg(c.name));
  }
}

TEST_F(IncomingPaymentsTest, AFailureAtAnyStepLeavesNothing) {
  // One invoice serves the whole table: as a failed payment must change nothing, its paid sum is
  // still 2000 for the next case.
  const int id = Incoming({.gross = 10000, .paid = 2000});
  const struct {
    const char* name;
    const char* fixture;
    int invoice;
  } cases[] = {
      {"payment row", "CREATE TRIGGER incoming_fail BEFORE INSERT ON inv_main_befizetes_bejovo FOR EACH ROW "
                      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'", id},
      {"voucher", "CREATE TRIGGER incoming_fail BEFORE INSERT ON inv_main_header FOR EACH ROW "
                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'", id},
      {"voucher's print row", "CREATE TRIGGER incoming_fail BEFORE INSERT ON inv_main_extra FOR EACH ROW "
                              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'", id},
      {"invoice gone", "DO 0", id + 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString before = State();
    const int deskBefore = CashPaidOut();
    // The trigger makes the server refuse one particular insert. "DO 0" changes nothing; that case
    // fails through an invoice id that does not exist.
    db->Exec(c.fixture);
    int voucher = -5;
    // A voucher is asked for, or the two voucher steps would never be reached. EXPECT lets the
    // test go on to drop the trigger.
    EXPECT_FALSE(Pay(c.invoice, 3000, true, voucher));
    EXPECT_FALSE(conn.LastError().isEmpty());
    // The next case creates a trigger of the same name. IF EXISTS is for the last case, which
    // makes none.
    db->Exec("DROP TRIGGER IF EXISTS incoming_fail");
    EXPECT_EQ(voucher, 0);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Paid(id), 2000);
    EXPECT_EQ(CashPaidOut(), deskBefore);
  }
}
