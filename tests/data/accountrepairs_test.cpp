// The support user's repair statements on a real server: the four raw fields
// go in together or not at all, the corrected invoice is found by its number,
// and the cross-check sums leave out what did not come as money.
#include "data/AccountRepairs.h"

#include <gtest/gtest.h>

#include "tests/data/PaymentFixture.h"

using namespace ledvik;

namespace {

class AccountRepairsTest : public test::PaymentTest {};

TEST_F(AccountRepairsTest, RawFieldsAreWrittenTogetherOrNotAtAll) {
  Client(1);
  const int invoice = Invoice({.payer = 1, .serial = 5, .total = 4000});
  const QString fields = QStringLiteral(
      "SELECT CONCAT_WS('|', x.payed_in, h.pu_rendezendo, x.print_count, h.paymode) FROM inv_main_header h "
      "JOIN inv_main_extra x ON x.inv_main_id = h.inv_id WHERE h.inv_id = %1").arg(invoice);
  const int before = Balance(1);
  ASSERT_TRUE(handler->AccountRepairs().SaveInvoiceRawFields(invoice, 2500, 4000, 1, 2))
      << conn.LastError().toStdString();
  EXPECT_EQ(Text(fields), "2500|4000|1|2");
  EXPECT_EQ(Balance(1) - before, 2500);  // the paid amount is what the balance reads

  // The last statement refused: the first three are not kept either.
  db->Exec("CREATE TRIGGER payment_fail BEFORE UPDATE ON inv_main_header FOR EACH ROW "
           "IF NEW.paymode = 9 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no pay mode'; END IF");
  EXPECT_FALSE(handler->AccountRepairs().SaveInvoiceRawFields(invoice, 0, 100, 3, 9));
  EXPECT_FALSE(conn.LastError().isEmpty());
  EXPECT_EQ(Text(fields), "2500|4000|1|2");
  EXPECT_EQ(Balance(1) - before, 2500);
}

// In the correction's own company: another company's invoice of the same
// number, issued first, is not the one it corrects.
TEST_F(AccountRepairsTest, CorrectedInvoiceIsFoundByNumberAndYear) {
  Client(1);
  const int others = OtherCompanysInvoice(8);
  db->Exec(QStringLiteral("UPDATE inv_main_header SET keltdatum = '2023-01-02' WHERE inv_id = %1").arg(others));
  const int corrected = Invoice({.payer = 1, .serial = 8, .total = 4000, .issued = "2023-05-02"});
  Invoice({.payer = 1, .serial = 8, .total = 1000, .issued = "2024-05-02"});
  struct Case { int serial, year, company, id; } const cases[] = {
      {8, 2023, 0, corrected}, {8, 2023, 3, others}, {8, 2022, 0, 0}, {9, 2023, 0, 0}, {8, 2023, 4, 0}};
  for (const Case& c : cases) {
    int id = -1;
    ASSERT_TRUE(handler->AccountRepairs().FindCorrectedInvoiceId(c.serial, c.year, c.company, id));
    EXPECT_EQ(id, c.id) << c.serial << "/" << c.year << " of " << c.company;
  }
}

TEST_F(AccountRepairsTest, CrossCheckSumsLeaveOutOverpaymentAndCorrectionBookings) {
  Client(1);
  Client(2, "Nagy Béla");
  const int a = Invoice({.payer = 1, .serial = 1, .total = 5000, .paid = 1000});
  const int b = Invoice({.payer = 1, .serial = 2, .total = 3000});
  const int other = Invoice({.payer = 2, .serial = 3, .total = 3000, .paid = 3000});
  ASSERT_TRUE(conn.Execute(Sql(
      "INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, inv_id_primary_key, client_id, comment, "
      "tulfiz_id) VALUES (1, '2024-01-01', 500, '2024-03-06', %1, 1, 'Túlfizetésből levonás', 0), "
      "(1, '2024-01-01', 700, '2024-03-06', %1, 1, 'Korrekció', 0), "
      "(1, '2024-01-01', 900, '2024-03-06', %1, 1, '', 4), "
      "(2, '2024-01-01', 250, '2024-03-06', %2, 1, 'átutalás', 0)",
      {a, b})));
  QHash<int, int> sums;
  ASSERT_TRUE(handler->AccountRepairs().LoadCrossCheckPaymentSums(1, sums));
  EXPECT_EQ(sums.value(a), 1000);
  EXPECT_EQ(sums.value(b), 250);
  EXPECT_FALSE(sums.contains(other));
}

}  // namespace
