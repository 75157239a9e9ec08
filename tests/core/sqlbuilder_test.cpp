#include "core/db/SqlBuilder.h"

#include <gtest/gtest.h>

#include "core/db/MySQLConnection.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;
using ledvik::test::TestDatabase;
using ledvik::test::TestServer;

TEST(SqlBuilder, SubstitutesEachKindInOnePass) {
  struct Case {
    TSql built;
    QString text;
  };
  const Case cases[] = {
      {Sql("UPDATE t SET name = %1, price = %2 WHERE id = %3", {SqlText("Router%4"), SqlAmount(1250.5), 7}),
       "UPDATE t SET name = 'Router%4', price = 1250.5 WHERE id = 7"},
      // A value holding a placeholder is not scanned again.
      {Sql("SELECT %1, %2", {SqlText("%2"), SqlText("x")}), "SELECT '%2', 'x'"},
      {Sql("SELECT %2, %1", {1, 2}), "SELECT 2, 1"},
      {Sql("SELECT %10 %1%2%3%4%5%6%7%8%9", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), "SELECT 10 123456789"},
      {Sql("SELECT %1", {SqlText("it's \"q\" \\ \n\r")}), "SELECT 'it\\'s \\\"q\\\" \\\\ \\n\\r'"},
      {Sql("SELECT %1", {SqlText(QString(QChar(0)) + "a")}), "SELECT '\\0a'"},
      {Sql("SELECT %1", {SqlNull()}), "SELECT NULL"},
      {Sql("SELECT %1", {SqlDate(QDate(2026, 2, 28))}), "SELECT '2026-02-28'"},
      {Sql("SELECT %1", {SqlDate(QDate())}), "SELECT '1899-12-30'"},
      {Sql("SELECT %1", {SqlDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))}), "SELECT '2026-01-02 03:04:05'"},
      {Sql("SELECT * FROM %1", {SqlIdent("clients", {"clients", "suppliers"})}), "SELECT * FROM clients"},
      {Sql("WHERE name LIKE %1", {SqlLike("50%_a\\")}), "WHERE name LIKE '%50\\\\%\\\\_a\\\\\\\\%'"},
      {Sql("WHERE name LIKE %1", {SqlLike("ab", false, true)}), "WHERE name LIKE 'ab%'"},
      {Sql("WHERE id IN (%1)", {SqlIntList({3, 1, 2})}), "WHERE id IN (3, 1, 2)"},
      {Sql("WHERE id IN (%1)", {SqlIntList({})}), "WHERE id IN (NULL)"},
      {Sql("SELECT %1 FROM t", {TSql("a, b")}), "SELECT a, b FROM t"},
      {Sql("SELECT %1", {-2147483647LL - 10}), "SELECT -2147483657"},
      // A % without a digit stays, so LIKE patterns and DATE_FORMAT of the program need no escape.
      {Sql("SELECT DATE_FORMAT(d, '%Y-%m') FROM t WHERE n LIKE 'inv_%'"), "SELECT DATE_FORMAT(d, '%Y-%m') FROM t WHERE n LIKE 'inv_%'"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.built.ok()) << c.built.error().toStdString();
    EXPECT_EQ(c.built.text(), c.text);
  }
}

TEST(SqlBuilder, RefusesWhatItCannotBuild) {
  const struct {
    TSql built;
    const char* errorPart;
  } cases[] = {
      {Sql("SELECT %1, %2", {1}), "%2"},
      {Sql("SELECT %1", {1, 2}), "2. érték"},
      {Sql("SELECT * FROM %1", {SqlIdent("clients; DROP TABLE x", {"clients"})}), "nem engedélyezett"},
      {Sql("SELECT %1", {SqlAmount(std::numeric_limits<double>::quiet_NaN())}), "nem szám"},
      {Sql("UPDATE t SET comment = %1 WHERE id = 1", {SqlText("日本")}), "\"comment\" mező"},
      {Sql("INSERT INTO t (a, `nev`, c) VALUES (1, %1, 2)", {SqlText("€ ok? ∑")}), "\"nev\" mező"},
      {Sql("SELECT %1", {SqlText("∑")}), "A szöveg"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.built.ok()) << c.built.text().toStdString();
    EXPECT_TRUE(c.built.error().contains(QString::fromUtf8(c.errorPart))) << c.built.error().toStdString();
    EXPECT_TRUE(c.built.text().isEmpty());
  }
  // A refused part refuses the whole statement it is put into.
  EXPECT_FALSE(Sql("SELECT 1 WHERE %1", {Sql("x = %1", {SqlText("∑")})}).ok());
  EXPECT_FALSE((TSql("SELECT ") + Sql("%1", {SqlText("∑")})).ok());
}

TEST(SqlBuilder, SecretsAreMaskedInTheTwin) {
  const TSql s = Sql("UPDATE users SET pw = %1 WHERE name = %2", {SqlSecret("ti'tok"), SqlText("anna")});
  EXPECT_EQ(s.text(), "UPDATE users SET pw = 'ti\\'tok' WHERE name = 'anna'");
  EXPECT_EQ(s.shown(), "UPDATE users SET pw = '***' WHERE name = 'anna'");
  EXPECT_EQ(s.Redact("Error near 'ti\\'tok' and ti'tok"), "Error near '***' and ***");
}

TEST(SqlBuilder, StatementHeadGivesVerbAndTarget) {
  const struct {
    const char* statement;
    const char* verb;
    const char* target;
  } cases[] = {
      {"INSERT INTO logs (msg) VALUES ('x')", "INSERT", "logs"},
      {"insert ignore into `Ledvik_Logs` VALUES (1)", "INSERT", "ledvik_logs"},
      {" UPDATE t SET v = 1", "", ""},  // the verb is the first word, a blank comes first
      {"UPDATE clients SET comment = 'lásd: insert into logs'", "UPDATE", "clients"},
      {"UPDATE LOW_PRIORITY inv_items SET x = 1", "UPDATE", "inv_items"},
      {"DELETE FROM inv_cache WHERE id = 1", "DELETE", "inv_cache"},
      {"REPLACE INTO settings VALUES (1)", "REPLACE", "settings"},
      {"SELECT * FROM logs", "SELECT", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatementVerb(c.statement), c.verb) << c.statement;
    EXPECT_EQ(StatementTarget(c.statement), c.target) << c.statement;
  }
  EXPECT_TRUE(IsDataChanging("update t set a = 1"));
  EXPECT_FALSE(IsDataChanging("SELECT 'UPDATE'"));
}

namespace {

class SqlBuilderDb : public ::testing::Test {
 protected:
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    db = std::make_unique<TestDatabase>("sqlb");
    ASSERT_TRUE(test::ConnectTestDatabase(conn, *db));
    db->Exec("CREATE TABLE t (id INT PRIMARY KEY, v TEXT, short_v VARCHAR(5))");
    db->Exec("CREATE TABLE ledvik_logs (id INT AUTO_INCREMENT PRIMARY KEY, kind VARCHAR(20), user_id INT, "
             "idopont DATETIME, data TEXT)");
  }
  std::unique_ptr<TestDatabase> db;
  TMySQLConnection conn;
};

}  // namespace

// Every hostile text goes in through the builder and reads back unchanged,
// or is refused with a message and stores nothing.
TEST_F(SqlBuilderDb, HostileTextsReadBackUnchangedOrAreRefused) {
  int id = 0;
  for (const test::HostileText& h : test::HostileTexts()) {
    ++id;
    const bool ok = conn.Execute(Sql("INSERT INTO t (id, v) VALUES (%1, %2)", {id, SqlText(h.text)}));
    if (!h.storable) {
      EXPECT_FALSE(ok) << h.name;
      EXPECT_TRUE(conn.LastError().contains(QStringLiteral("\"v\" mező"))) << conn.LastError().toStdString();
      EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM t WHERE id = ") + QString::number(id)), "0");
      continue;
    }
    ASSERT_TRUE(ok) << h.name << conn.LastError().toStdString();
    auto back = conn.Select(Sql("SELECT v FROM t WHERE v = %1 AND id = %2", {SqlText(h.text), id}));
    ASSERT_TRUE(back && back->RowCount() == 1) << h.name;
    EXPECT_EQ(back->GetRow(0)->GetField(0)->AsString(), h.text) << h.name;
  }
  int storable = 0;
  for (const test::HostileText& h : test::HostileTexts()) storable += h.storable ? 1 : 0;
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM t"), QString::number(storable));
}

TEST_F(SqlBuilderDb, LikeSearchTakesTypedWildcardsLiterally) {
  ASSERT_TRUE(conn.Execute("INSERT INTO t (id, v) VALUES (1, 'Kovács'), (2, '50% kedvezmény'), (3, 'a_b'), (4, 'axb')"));
  const struct {
    const char* typed;
    int rows;
  } cases[] = {{"%", 1}, {"_", 1}, {"kovács", 1}, {"a_b", 1}, {"", 4}};
  for (const auto& c : cases) {
    auto rows = conn.Select(Sql("SELECT id FROM t WHERE v LIKE %1", {SqlLike(QString::fromUtf8(c.typed))}));
    ASSERT_TRUE(rows) << c.typed;
    EXPECT_EQ(rows->RowCount(), c.rows) << c.typed;
  }
}

TEST_F(SqlBuilderDb, AuditFollowsTheStatementHeadNotItsValues) {
  conn.SetAuditEnabled(true);
  ASSERT_TRUE(conn.Execute(Sql("INSERT INTO t (id, v) VALUES (1, %1)", {SqlText("lásd: insert into logs")})));
  ASSERT_TRUE(conn.Execute(Sql("UPDATE t SET v = %1 WHERE id = 1", {SqlText("INSERT INTO LEDVIK_LOGS")})));
  ASSERT_TRUE(conn.Execute("INSERT INTO ledvik_logs (kind, data) VALUES ('x', 'own row')"));
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE kind = 'sql'"), "2");
  // A refused statement is not sent and leaves its error.
  EXPECT_FALSE(conn.Execute(Sql("UPDATE t SET v = %1 WHERE id = 1", {SqlText("∑")})));
  EXPECT_TRUE(conn.LastError().contains(QStringLiteral("\"v\" mező")));
  EXPECT_EQ(db->Scalar("SELECT v FROM t WHERE id = 1"), "INSERT INTO LEDVIK_LOGS");
}
