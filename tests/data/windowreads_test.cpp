// The reads and writes the windows ask of small data units, each over its
// own tables on the real server: the cash desks, the server's maintenance
// window, the invoice search, the ledger codes and call-record tables, and
// the pending storno documents, whose delete takes a document with its lines
// or, broken half-way, leaves both.
#include <gtest/gtest.h>

#include "core/db/MySQLConnection.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/admin/CashDesks.h"
#include "data/admin/ServerMaintenance.h"
#include "data/invoices/InvoiceSearch.h"
#include "data/invoices/LedgerCodes.h"
#include "data/invoices/Storno.h"
#include "tests/support/TestConnection.h"

namespace ledvik {
namespace {

class WindowReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    db = std::make_unique<test::TestDatabase>("windowreads");
    // A fatal failure in SetUp keeps googletest from running the test body, so no test starts on a
    // dead connection.
    ASSERT_TRUE(test::ConnectTestDatabase(conn, *db));
  }
  // Declared before conn and therefore destroyed after it: the connection goes first, then the
  // database object it was opened on.
  std::unique_ptr<test::TestDatabase> db;
  TMySQLConnection conn;
};

TEST_F(WindowReadsTest, CashDesksByNameUserAndCode) {
  QList<TCashDesk> desks;
  TCashDesk desk;
  QString code;
  TDataContext context(&conn);
  TCashDesks cash(context);
  // No table: every read fails, none answers "no desk" as if it had looked.
  EXPECT_FALSE(cash.List(desks));
  EXPECT_FALSE(cash.ById(1, desk));
  db->Exec("CREATE TABLE inv_penztarak (id INT PRIMARY KEY, name VARCHAR(64), fkkod VARCHAR(16), code VARCHAR(16))");
  db->Exec("CREATE TABLE users (user_id INT PRIMARY KEY, penztar INT)");
  // The desk with the later name is inserted first and has the lower id, so only sorting by name
  // puts Aba in front. The statement goes through the program's own connection because of the ő.
  ASSERT_TRUE(conn.Execute("INSERT INTO inv_penztarak VALUES (1, 'Győr fiók', '383', 'ZA'), (2, 'Aba fiók', '382', 'AB')")) << conn.LastError().toStdString();
  db->Exec("INSERT INTO users VALUES (5, 1), (6, 9)");
  // The same unit that failed above now succeeds, so a failed read leaves nothing behind that
  // would block later ones.
  ASSERT_TRUE(cash.List(desks));
  ASSERT_EQ(desks.size(), 2);
  EXPECT_EQ(desks[0].name, QString::fromUtf8("Aba fiók"));
  EXPECT_EQ(desks[1].id, 1);
  ASSERT_TRUE(cash.ById(1, desk));
  // The ledger code is the fkkod column; the column named code is the desk's own code, which
  // CodeOfUser returns.
  EXPECT_EQ(desk.ledgerCode, "383");
  EXPECT_EQ(desk.name, QString::fromUtf8("Győr fiók"));
  // Two steps: user 5 points to desk 1 through penztar, and that desk's code is ZA.
  EXPECT_TRUE(cash.CodeOfUser(5, code));
  EXPECT_EQ(code, "ZA");
  EXPECT_FALSE(cash.CodeOfUser(6, code));  // bound to a desk that is gone
  ASSERT_TRUE(cash.ByCode("AB", desk));
  EXPECT_EQ(desk.ledgerCode, "382");
  // The quotes must be taken as part of the code. Put into the statement unescaped, the condition
  // would hold for a row and return a desk.
  EXPECT_FALSE(cash.ByCode("' OR '1'='1", desk));
}

TEST_F(WindowReadsTest, TheMaintenanceWindowByTheServersClock) {
  TDataContext context(&conn);
  TServerMaintenance maintenance(context);
  // Without the settings table there is no value at all, which callers can tell from 0 seconds.
  EXPECT_FALSE(maintenance.SecondsSinceMaintenanceEnd().has_value());
  db->Exec("CREATE TABLE settings (param_name VARCHAR(64), param_value TEXT)");
  // The start is written with the server's NOW(), so a different clock on the test machine cannot
  // shift the result.
  db->Exec("INSERT INTO settings VALUES ('maintenance_time', DATE_FORMAT(NOW() - INTERVAL 2 HOUR, '%Y-%m-%d %H:%i:%s'))");
  EXPECT_FALSE(maintenance.SecondsSinceMaintenanceEnd().has_value());  // no duration: no number
  db->Exec("INSERT INTO settings VALUES ('maintenance_duration', '60')");
  const auto since = maintenance.SecondsSinceMaintenanceEnd();
  ASSERT_TRUE(since.has_value());
  // The end is the start plus the duration in minutes: begun 120 minutes ago and lasting 60, it
  // ended 3600 seconds ago. The 30 seconds allow for the time between the insert and the read.
  EXPECT_NEAR(double(*since), 3600.0, 30.0);
  db->Exec("UPDATE settings SET param_value = '180' WHERE param_name = 'maintenance_duration'");
  // With 180 minutes the end lies an hour ahead, so the number is negative. A missing value would
  // become 0 and fail the check.
  EXPECT_LT(maintenance.SecondsSinceMaintenanceEnd().value_or(0), 0);  // still on
}

TEST_F(WindowReadsTest, TheInvoiceSearchFindsByJoinedOrStoredNumber) {
  TMySQLHandler handler(&conn);
  TInvoiceSearch& search = handler.InvoiceSearch();
  TInvoiceSearchHit hit;
  // Starts as true so that the check after the failed call proves the flag was reset.
  bool found = true;
  EXPECT_FALSE(search.FindIssuedInvoice(0, "2024123", "2024/123", hit));
  EXPECT_FALSE(search.FindIncomingInvoice("B-1", found));
  EXPECT_FALSE(found);
  db->Exec("CREATE TABLE inv_main_header (inv_id INT AUTO_INCREMENT PRIMARY KEY, inv_nr INT, keltdatum DATETIME, "
           "inv_type INT, szamlaszam VARCHAR(32))");
  db->Exec("CREATE TABLE inv_main_header_bejovo (szamlaszam VARCHAR(32))");
  db->Exec("INSERT INTO inv_main_header (inv_nr, keltdatum, inv_type, szamlaszam) VALUES (123, '2024-03-05 10:00:00', 0, '2024/000123'), "
           "(77, '2023-01-02 00:00:00', 1, 'P2023/000077')");
  db->Exec("INSERT INTO inv_main_header_bejovo VALUES ('B-1')");
  // An empty number stands for no match. The joined form is the year followed by the serial
  // without padding, 2023 and 77 giving 202377, while the typed text has to equal the stored one,
  // zeros included.
  struct Case {
    int type;
    const char* joined;
    const char* typed;
    const char* number;
  } cases[] = {
      {0, "2024123", "2024/123", "123"},         // year and serial joined
      {0, "x", "2024/000123", "123"},            // the stored text
      {1, "2023123", "2024/123", ""},            // another type
      {1, "202377", "P2023/77", "77"},
      {0, "2024123' OR '1'='1", "?", ""},
  };
  for (const Case& c : cases) {
    // True says that the search ran, not that it found something; a miss shows only in the empty
    // number.
    ASSERT_TRUE(search.FindIssuedInvoice(c.type, c.joined, c.typed, hit)) << c.typed;
    // One hit object serves all cases, so a search without a match must also clear the number left
    // by the one before.
    EXPECT_EQ(hit.number, QString::fromLatin1(c.number)) << c.typed;
  }
  ASSERT_TRUE(search.FindIssuedInvoice(0, "2024123", "", hit));
  EXPECT_EQ(hit.date.left(10), "2024-03-05");
  EXPECT_TRUE(search.FindIncomingInvoice("B-1", found));
  EXPECT_TRUE(found);
  // A number that is not there is a successful search with found set to false, unlike the failed
  // read above, which returned false itself.
  EXPECT_TRUE(search.FindIncomingInvoice("B-2", found));
  EXPECT_FALSE(found);
}

TEST_F(WindowReadsTest, LedgerCodesAndCallRecordTables) {
  TDataContext context(&conn);
  TLedgerCodes unit(context);
  QList<TLedgerCode> codes;
  EXPECT_FALSE(unit.ListLedgerCodes(codes));
  db->Exec("CREATE TABLE inv_fokonyvi_kodok (id INT, fokonyvi_kod VARCHAR(16), description VARCHAR(64))");
  db->Exec("INSERT INTO inv_fokonyvi_kodok VALUES (4, '9112', 'Internet'), (2, '9111', 'Telefon')");
  ASSERT_TRUE(unit.ListLedgerCodes(codes));
  ASSERT_EQ(codes.size(), 2);
  // The rows were inserted with id 4 first, so the list must be sorted and not in insertion order.
  EXPECT_EQ(codes[0].id, 2);
  EXPECT_EQ(codes[0].code, "9111");
  EXPECT_EQ(codes[1].description, "Internet");
  db->Exec("CREATE TABLE voip_cdr_2501 (id INT)");
  db->Exec("CREATE TABLE voipXcdrX2502 (id INT)");  // the underscores are literal
  QStringList tables;
  ASSERT_TRUE(unit.ListCallRecordTables(tables));
  // In a LIKE pattern a bare underscore matches any one character, which would let voipXcdrX2502
  // into the list.
  EXPECT_EQ(tables, QStringList{"voip_cdr_2501"});
}

TEST_F(WindowReadsTest, APendingStornoGoesWithItsLinesOrNotAtAll) {
  db->Exec("CREATE TABLE inv_cache_web (inv_id INT, sum INT, pu_rendezendo INT, sumtext VARCHAR(200), kerekites FLOAT)");
  db->Exec("CREATE TABLE inv_cache_items_web (inv_id INT)");
  // Document 8 is the bystander: it must keep its head and its line when 7 is deleted.
  db->Exec("INSERT INTO inv_cache_web VALUES (7, 0, 0, '', 0), (8, 0, 0, '', 0)");
  db->Exec("INSERT INTO inv_cache_items_web VALUES (7), (7), (8)");
  TMySQLHandler handler(&conn);
  const auto rows = [&](const char* table, int id) {
    return db->Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE inv_id = %2").arg(table).arg(id)).toInt();
  };
  // Broken at the lines: the document stays too.
  db->Exec("CREATE TRIGGER storno_lines_fail BEFORE DELETE ON inv_cache_items_web FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'");
  // The trigger makes the server refuse the first line it is asked to delete. The call must report
  // that, with one head and two lines still in place.
  EXPECT_FALSE(handler.Storno().DeletePendingStorno(7));
  EXPECT_EQ(rows("inv_cache_web", 7), 1);
  EXPECT_EQ(rows("inv_cache_items_web", 7), 2);
  db->Exec("DROP TRIGGER storno_lines_fail");
  EXPECT_TRUE(handler.Storno().DeletePendingStorno(7));
  EXPECT_EQ(rows("inv_cache_web", 7) + rows("inv_cache_items_web", 7), 0);
  // One head and one line of document 8 remain.
  EXPECT_EQ(rows("inv_cache_web", 8) + rows("inv_cache_items_web", 8), 2);

  // The one amount goes into both sum and pu_rendezendo, as the check below expects.
  EXPECT_TRUE(handler.Storno().StorePendingStornoHead(8, -12345, QString::fromUtf8("mínusz tizenkétezer (Kerekítés: 0,40 Ft)"),
                                                     0.4));
  // The rounding is stored as a FLOAT, which cannot hold 0.4 exactly, so it is rounded to two
  // places before being compared as text.
  EXPECT_EQ(db->Scalar("SELECT CONCAT(sum, '|', pu_rendezendo, '|', ROUND(kerekites, 2)) FROM inv_cache_web WHERE inv_id = 8"),
            "-12345|-12345|0.40");
  EXPECT_EQ(db->Scalar("SELECT sumtext FROM inv_cache_web WHERE inv_id = 8"),
            QString::fromUtf8("mínusz tizenkétezer (Kerekítés: 0,40 Ft)"));
}

}  // namespace
}  // namespace ledvik
