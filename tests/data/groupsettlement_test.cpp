// The split of a multi-invoice cheque, and the recording on the
// real server: which rows book with which pay mode and fields, balances
// before and after, a failure half-way that leaves nothing of its row, and a
// list recorded twice (or by two copies at once) that books each row once.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "data/payments/BankImport.h"
#include "data/payments/GroupSettlement.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/ClientThreads.h"

namespace ledvik::test {
namespace {

TEST(GroupSettlementFiles, MultiChequeSplit) {
  const std::vector<TMultiChequeShare> invoices{{1, 2024, 6000}, {2, 2024, 6000}, {3, 2024, 3000}};
  struct Case { int amount; std::vector<int> shares; int remainder; } const cases[] = {
      {10000, {6000, 4000, 0}, 0}, {20000, {6000, 6000, 3000}, 5000}, {15000, {6000, 6000, 3000}, 0}, {0, {0, 0, 0}, 0}};
  for (const Case& c : cases) {
    int remainder = -1;
    EXPECT_EQ(SplitMultiCheque(c.amount, invoices, remainder), c.shares) << c.amount;
    EXPECT_EQ(remainder, c.remainder) << c.amount;
  }
}

class GroupSettlementTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"inv_csop_befiz_grp", "inv_csop_befiz_items"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    Client(1);
  }
  // Three invoices of client 1 on cheque 42: 6000, 6000 and 3000.
  void Cheque() {
    for (int serial : {1, 2, 3}) {
      InvoiceSpec s;
      s.serial = serial;
      s.total = serial == 3 ? 3000 : 6000;
      const int id = Invoice(s);
      db->Exec(Sql("UPDATE inv_main_header SET pu_rendezendo = sum WHERE inv_id = %1", {id}).text());
      db->Exec(Sql("INSERT INTO multichq_invs (multichq_id, inv_id) VALUES (42, %1)", {id}).text());
    }
    db->Exec("INSERT INTO multichq (multichq_id, sum) VALUES (42, 15000)");
  }
  std::unique_ptr<TCSVRecord> PlainRow(const QString& reference, int amount, const QString& uniqueId) {
    auto row = std::make_unique<TCSVRecord>(reference, QString(), amount);
    row->FUniqueId = uniqueId;
    row->FDate = QDate(2024, 4, 2);
    handler->BankImport().ResolvePaymentReference(*row);
    return row;
  }
  QString Paid() {
    return db->Scalar("SELECT GROUP_CONCAT(payed_in ORDER BY inv_main_id) FROM inv_main_extra");
  }
};

TEST_F(GroupSettlementTest, MultiChequeRowsSplitOverTheChequesInvoices) {
  struct Case { int amount; const char* paid; int booked; const char* note; } const cases[] = {
      {10000, "6000,4000,0", 2, ""},
      {20000, "6000,6000,3000", 3, "9000042: a csekk számláin felül maradt 5000 Ft nem került rögzítésre"},
  };
  for (const Case& c : cases) {
    ClearTables();
    Client(1);
    Cheque();
    TCSVRecordList rows;
    rows.push_back(PlainRow("9000/042", c.amount, "P1"));
    ASSERT_EQ(rows[0]->FInvoiceId, -42);
    const int before = Balance(1);
    TGroupPayInOptions options;
    options.chequeArrivalDate = QDate(2024, 4, 3);
    options.chequeDocumentNumber = "B-7";
    const TGroupPayInResult r = handler->GroupSettlement().RecordGroupPayIn(rows, options);
    EXPECT_EQ(Paid(), c.paid) << c.amount;
    EXPECT_EQ(r.booked, c.booked);
    EXPECT_EQ(r.bookedRows, 1);
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(r.notes.join(""), QString::fromUtf8(c.note));
    EXPECT_EQ(Balance(1), before + std::min(c.amount, 15000)) << c.amount;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes WHERE unique_id = 'P1' AND paymode = 1 AND "
                    "bizonylatszam = 'B-7' AND beerkezett = '2024-04-03' AND payed_date = '2024-04-02'"),
              c.booked);
  }
}

// "The match is wrong": the row keeps no invoice, and no cheque either.
TEST_F(GroupSettlementTest, ARejectedChequeMatchBooksNothing) {
  Cheque();
  TCSVRecordList rows;
  rows.push_back(PlainRow("9000/042", 10000, "P1"));
  rows[0]->ClearMatch();
  EXPECT_EQ(rows[0]->FInvoiceId, 0);
  EXPECT_EQ(rows[0]->FChequeInvoices, "");
  const TGroupPayInResult r = handler->GroupSettlement().RecordGroupPayIn(rows, {});
  EXPECT_EQ(r.bookedRows, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 0);
}

// A notice whose amount could not be read is not booked as 0 under its id,
// which would keep the real amount out of every later recording.
TEST_F(GroupSettlementTest, ARowWithoutAnAmountIsNotBooked) {
  InvoiceSpec s;
  s.total = 3000;
  Invoice(s);
  TCSVRecordList rows;
  rows.push_back(PlainRow("2024/000001", 0, "P1"));
  const TGroupPayInResult r = handler->GroupSettlement().RecordGroupPayIn(rows, {});
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_EQ(r.failures[0].reason, "az összeg nem olvasható vagy nem pozitív");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 0);
}

TEST_F(GroupSettlementTest, AFailureHalfWayLeavesNothingOfItsRow) {
  Cheque();
  InvoiceSpec s;
  s.serial = 9;
  s.total = 2000;
  Invoice(s);
  TCSVRecordList rows;
  rows.push_back(PlainRow("9000/042", 10000, "P1"));
  rows.push_back(PlainRow("2024/000009", 2000, "P2"));
  // The cheque's second share is refused by the server.
  db->Exec("CREATE TRIGGER payment_fail BEFORE INSERT ON inv_main_befizetes FOR EACH ROW "
           "IF NEW.payed_in = 4000 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused share'; END IF");
  const int before = Balance(1);
  const TGroupPayInResult r = handler->GroupSettlement().RecordGroupPayIn(rows, {});
  EXPECT_EQ(Paid(), "0,0,0,2000");
  EXPECT_EQ(Balance(1), before + 2000);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes WHERE unique_id = 'P1'"), 0);
  EXPECT_EQ(r.bookedRows, 1);
  EXPECT_EQ(r.bookedAmount, 2000);
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_EQ(r.failures[0].row, "9000042");
  EXPECT_TRUE(r.failures[0].reason.contains("refused share")) << r.failures[0].reason.toStdString();
  EXPECT_TRUE(r.Lines().join("\n").contains("9000042: ")) << r.Lines().join("\n").toStdString();
}

// Every kind of row through the recording: what each one books (pay mode,
// document number, arrival date, unique id, comment) or why it is left.
TEST_F(GroupSettlementTest, EachKindOfRowBooksAsItsSourceSays) {
  for (int serial = 1; serial <= 9; ++serial) {
    InvoiceSpec s;
    s.serial = serial;
    s.total = 5000;
    Invoice(s);
  }
  db->Exec("INSERT INTO inv_csop_befiz_grp (grp_id, datum, sorszam, duplum) VALUES (3, '2024-03-01', 3, 0)");
  for (int n = 1; n <= 3; ++n)
    db->Exec(Sql("INSERT INTO inv_csop_befiz_items (inv_id, grp_id, status, sorszam) SELECT inv_id, 3, 0, %1 "
                 "FROM inv_main_header WHERE inv_nr = %2",
                 {n, 5 + n})
                 .text());
  TCSVRecordList rows;
  auto add = [&](int serial, int amount, const QString& id) -> TCSVRecord& {
    rows.push_back(PlainRow(QStringLiteral("2024/%1").arg(serial, 6, 10, QChar('0')), amount, id));
    return *rows.back();
  };
  add(1, 5000, "S1").FIsBankRecord = true;                           // statement, black: booked
  add(2, 3000, "S2").FIsBankRecord = true;                           // statement, blue: booked
  TCSVRecord& red = add(0, 700, "S3");                               // statement, no invoice: red, left
  red.FIsBankRecord = true;
  red.FReference = kUnknownReference;
  TCSVRecord& orange = add(0, 800, "S4");                            // client found, no invoice: reported
  orange.FIsBankRecord = true;
  orange.FKnownPayer = true;
  add(4, 5000, "P4");                                                // plain: booked as cheque
  add(5, 6000, "P5");                                                // plain, overpays: booked (box not ticked)
  auto collection = [&](int serial, int item, const char* code, bool matched) -> TCSVRecord& {
    TCSVRecord& r = add(serial, 5000, QString());
    r.FIsCollectionRecord = true;
    r.FBatchId = 3;
    r.FItemNumber = item;
    r.FAnswerCode = code;
    r.FCodeMatched = matched;
    return r;
  };
  collection(6, 1, "00", true);   // collected: booked, item paid
  collection(7, 2, "02", true);   // refused by the bank: red, left
  collection(8, 3, "00", false);  // client not found: purple, left
  TGroupPayInOptions options;
  options.statementDocumentNumber = "K-1";
  options.chequeDocumentNumber = "C-1";
  options.chequeArrivalDate = QDate(2024, 4, 5);
  const int before = Balance(1);
  const TGroupPayInResult r = handler->GroupSettlement().RecordGroupPayIn(rows, options);
  EXPECT_EQ(Balance(1), before + 5000 + 3000 + 5000 + 6000 + 5000);
  EXPECT_EQ(r.bookedRows, 5);
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_EQ(r.failures[0].reason, "nincs hozzárendelt számla");
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(CONCAT_WS('|', inv_id, paymode, IFNULL(bizonylatszam, ''), beerkezett, "
                 "IFNULL(unique_id, ''), comment) ORDER BY id SEPARATOR ';') FROM inv_main_befizetes "
                 "WHERE tulfiz_id = 0 AND payed_in > 0"),
            "1|0|K-1|1899-12-30|S1|Csoportos számlakiegyenlítés (átutalás);"
            "2|0|K-1|1899-12-30|S2|Csoportos számlakiegyenlítés (átutalás);"
            "4|1|C-1|2024-04-05|P4|Csoportos számlakiegyenlítés (OC31);"
            "5|1|C-1|2024-04-05|P5|Csoportos számlakiegyenlítés (OC31);"
            "6|3||1899-12-30||Csoportos beszedés");
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(CONCAT(sorszam, ':', status) ORDER BY sorszam) FROM inv_csop_befiz_items"),
            "1:1,2:0,3:0");

  // The box ticked: an overpaying plain row is left, and said so.
  TCSVRecordList over;
  over.push_back(PlainRow("2024/000009", 6000, "P9"));
  options.ignoreOverpaying = true;
  const TGroupPayInResult o = handler->GroupSettlement().RecordGroupPayIn(over, options);
  EXPECT_EQ(o.bookedRows, 0);
  ASSERT_EQ(o.failures.size(), 1u);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes WHERE unique_id = 'P9'"), 0);
}

TEST_F(GroupSettlementTest, AListRecordedTwiceBooksEachRowOnce) {
  for (int serial : {1, 2}) {
    InvoiceSpec s;
    s.serial = serial;
    s.total = 4000;
    Invoice(s);
  }
  auto load = [&] {
    TCSVRecordList rows;
    rows.push_back(PlainRow("2024/000001", 4000, "P1"));
    rows.push_back(PlainRow("2024/000002", 4000, "P2"));
    return rows;
  };
  const TCSVRecordList first = load(), second = load();  // two operators loaded the same file
  const int before = Balance(1);
  EXPECT_EQ(handler->GroupSettlement().RecordGroupPayIn(first, {}).bookedRows, 2);
  const TGroupPayInResult again = handler->GroupSettlement().RecordGroupPayIn(second, {});
  EXPECT_EQ(again.bookedRows, 0);
  ASSERT_EQ(again.failures.size(), 2u);
  EXPECT_EQ(again.failures[0].reason, "ez a befizetés korábban már rögzítésre került");
  EXPECT_EQ(Balance(1), before + 8000);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 2);
}

// Two copies record the same rows at once, each on its own connection: with
// the lock every row is booked once; the control run without it shows that
// the test can see a row booked twice.
TEST_F(GroupSettlementTest, TwoCopiesAtOnceBookEachRowOnce) {
  constexpr int kRows = 12;
  auto run = [&](bool locking) {
    ClearTables();
    Client(1);
    for (int serial = 1; serial <= kRows; ++serial) {
      InvoiceSpec s;
      s.serial = serial;
      s.total = 1000;
      Invoice(s);
    }
    struct Copy {
      TMySQLConnection conn;
      std::unique_ptr<TSystemSettings> settings;
      std::unique_ptr<TMySQLHandler> handler;
      TCSVRecordList rows;
    };
    std::vector<std::unique_ptr<Copy>> copies;
    for (int i = 0; i < 2; ++i) {
      auto c = std::make_unique<Copy>();
      EXPECT_TRUE(ConnectTestDatabase(c->conn, *db));
      c->settings = std::make_unique<TSystemSettings>(&c->conn);
      c->settings->SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
      c->settings->RegisterNewValue(QStringLiteral("SendMailMode"), QStringLiteral("3"), true);
      c->handler = std::make_unique<TMySQLHandler>(&c->conn, c->settings.get());
      for (int serial = 1; serial <= kRows; ++serial) {
        auto row = std::make_unique<TCSVRecord>(QStringLiteral("2024/%1").arg(serial, 6, 10, QChar('0')), QString(), 1000);
        row->FUniqueId = QStringLiteral("R%1").arg(serial);
        c->handler->BankImport().ResolvePaymentReference(*row);
        c->rows.push_back(std::move(row));
      }
      copies.push_back(std::move(c));
    }
    for (auto& c : copies) c->conn.SetLockPolicy(locking ? TLockPolicy::Lock : TLockPolicy::LeaveOut);
    std::barrier start(2);
    std::vector<std::thread> threads;
    for (auto& c : copies)
      threads.emplace_back([&start, copy = c.get()] {
        ClientThreadCall("mysql_thread_init");
        start.arrive_and_wait();
        (void)copy->handler->GroupSettlement().RecordGroupPayIn(copy->rows, {});
        ClientThreadCall("mysql_thread_end");
      });
    for (auto& t : threads) t.join();
    return Count("SELECT COUNT(*) FROM inv_main_befizetes WHERE tulfiz_id = 0");
  };
  EXPECT_EQ(run(true), kRows);
  // Without the lock the check and the booking of the two copies interleave.
  int worst = 0;
  for (int attempt = 0; attempt < 5 && worst <= kRows; ++attempt) worst = std::max(worst, run(false));
  EXPECT_GT(worst, kRows) << "the control run never booked a row twice";
}

}  // namespace
}  // namespace ledvik::test
