#include "core/db/MySQLConnection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/Codec.h"
#include "core/Constants.h"
#include "core/LogWriter.h"
#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/DbGuards.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"

using namespace ledvik;
using ledvik::test::TestDatabase;
using ledvik::test::TestServer;

namespace {

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    db = std::make_unique<TestDatabase>("conn");
    ASSERT_TRUE(test::ConnectTestDatabase(conn, *db));
  }
  QString Text(const TSql& sql) {
    auto data = conn.Select(sql);
    return data && data->RowCount() > 0 ? data->GetRow(0)->GetField(0)->AsString() : QStringLiteral("(none)");
  }
  std::unique_ptr<TestDatabase> db;
  TMySQLConnection conn;
};

}  // namespace

TEST_F(ConnectionTest, SelectGivesRowsOfTextWithTypedGetters) {
  ASSERT_TRUE(conn.Execute(
      "CREATE TABLE t (id INT, name VARCHAR(20), amount DECIMAL(12,2), at DATETIME, day DATE, x DOUBLE)"));
  ASSERT_TRUE(conn.Execute("INSERT INTO t VALUES (1, 'egy', 1234.50, '2024-03-05 10:20:30', '2024-02-29', 0.125),"
                           " (2, NULL, NULL, '0000-00-00 00:00:00', '0000-00-00', NULL)"));
  auto data = conn.Select("SELECT id, name, amount, at, day, x FROM t ORDER BY id");
  ASSERT_TRUE(data);
  ASSERT_EQ(data->RowCount(), 2);
  const TMySQLRow* r = data->GetRow(0);
  EXPECT_EQ(r->GetField(0)->AsInteger(), 1);
  EXPECT_EQ(r->FieldByName("NAME")->AsString(), "egy");
  EXPECT_EQ(r->FieldByName("Name")->AsString(), "egy");
  EXPECT_DOUBLE_EQ(r->GetField(2)->AsMoney(), 1234.5);
  EXPECT_DOUBLE_EQ(r->GetField(3)->AsDateTime(), 45356.0 + (10 * 3600 + 20 * 60 + 30) / 86400.0);
  EXPECT_DOUBLE_EQ(r->GetField(4)->AsDateTime(), 45351.0);
  EXPECT_DOUBLE_EQ(r->GetField(5)->AsMoney(), 0.12);  // an eighth: the tie goes to the even cent
  const TMySQLRow* nulls = data->GetRow(1);
  for (int i : {1, 2, 5}) EXPECT_EQ(nulls->GetField(i)->AsString(), "") << i;
  EXPECT_EQ(nulls->GetField(3)->AsString(), "0000-00-00 00:00:00");
  EXPECT_EQ(nulls->GetField(1)->AsInteger(), 0);
  EXPECT_DOUBLE_EQ(nulls->GetField(2)->AsFloat(), 0.0);
  EXPECT_DOUBLE_EQ(nulls->GetField(3)->AsDateTime(), 0.0);
  EXPECT_DOUBLE_EQ(nulls->GetField(4)->AsDateTime(), 0.0);
  EXPECT_EQ(data->GetRow(2), nullptr);
  EXPECT_EQ(r->GetField(6), nullptr);
  EXPECT_EQ(r->FieldByName("nope"), nullptr);
  EXPECT_EQ(r->FieldKind(0), kExactNumber);  // plain selects carry no kinds

  auto empty = conn.Select("SELECT id FROM t WHERE id > 5");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->RowCount(), 0);
}

TEST_F(ConnectionTest, EntitiesAreDecodedOnTheWayIn) {
  auto data = conn.Select("SELECT 'a &amp; b', '&lt;x&gt;'");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->GetRow(0)->GetField(0)->AsString(), "a & b");
  EXPECT_EQ(data->GetRow(0)->GetField(1)->AsString(), "<x>");
}

TEST_F(ConnectionTest, SelectIntAnswersTheFirstColumnOrMinusOne) {
  struct Case { const char* sql; bool found; int value; };
  for (const Case& c : {Case{"SELECT 42", true, 42}, Case{"SELECT 'nev'", true, -1}, Case{"SELECT NULL", false, -1},
                        Case{"SELECT 1 FROM DUAL WHERE 1 = 0", false, -1}, Case{"SELECT * FROM missing_table", false, -1}}) {
    int v = 7;
    EXPECT_EQ(conn.SelectInt(v, c.sql), c.found) << c.sql;
    EXPECT_EQ(v, c.value) << c.sql;
  }
}

// Row by row without row objects: each column reads as the row model reads
// it, and a failed statement visits nothing and answers false.
TEST_F(ConnectionTest, SelectEachReadsColumnsAsTheRowModelDoes) {
  const char* const values[] = {"42", "-500", "0", "007", "123456789", "-123456789", "1234567890", "99999999999",
                                "12.5", "1e3", "", "abc", " 7", "+7", "-", "0x1F", "\xC5\x91"};
  QStringList selects;
  for (const char* v : values) selects << Sql("SELECT %1", {SqlText(QString::fromUtf8(v))}).text().mid(7);
  selects << "NULL" << "SUM(2)" << "CAST(-3 AS DECIMAL(10, 0))";
  const TSql statement = TSql::Trusted(QStringLiteral("SELECT ") + selects.join(u','));
  auto set = conn.Select(statement);
  ASSERT_TRUE(set && set->RowCount() == 1);
  int visits = 0;
  ASSERT_TRUE(conn.SelectEach(statement, [&](const TFetchedRow& row) {
    ++visits;
    for (int i = 0; i < selects.size(); ++i) {
      EXPECT_EQ(FetchedInt(row, i), set->GetRow(0)->GetField(i)->AsInteger()) << selects[i].toStdString();
      EXPECT_EQ(FetchedText(row, i), set->GetRow(0)->GetField(i)->AsString()) << selects[i].toStdString();
    }
  }));
  EXPECT_EQ(visits, 1);
  visits = 0;
  EXPECT_FALSE(conn.SelectEach("SELECT * FROM missing_table", [&](const TFetchedRow&) { ++visits; }));
  EXPECT_TRUE(conn.LastError().contains("missing_table' doesn't exist"));
  EXPECT_EQ(visits, 0);
  EXPECT_TRUE(conn.SelectEach("SELECT 1 FROM DUAL WHERE 1 = 0", [&](const TFetchedRow&) { ++visits; }));
  EXPECT_EQ(visits, 0);
}

TEST_F(ConnectionTest, FailedStatementKeepsItsErrorText) {
  EXPECT_FALSE(conn.Execute("UPDATE missing_table SET a = 1"));
  EXPECT_TRUE(conn.LastError().startsWith("ERROR: Cannot execute query [UPDATE missing_table SET a = 1] \nMySQL message: "))
      << conn.LastError().toStdString();
  EXPECT_TRUE(conn.LastError().contains("missing_table' doesn't exist"));
  EXPECT_TRUE(conn.Execute("SELECT 1"));
  EXPECT_EQ(conn.LastError(), "");
  EXPECT_FALSE(conn.Select("SELECT FROM"));

  TMySQLConnection closed;
  EXPECT_FALSE(closed.Execute("SELECT 1"));
  EXPECT_EQ(closed.LastError(), "Error: MySQLConn object not assigned!");
  EXPECT_FALSE(closed.SelectObjects(nullptr, "SELECT 1"));
  EXPECT_EQ(closed.LastError(), "ERROR: ObjectList parameter not assigned!");
}

namespace {
class TNamedRow : public TAncientDataObject {
 public:
  TNamedRow(const TFetchedRow& row, const TFieldNames& names) : TAncientDataObject(row, names) {
    label = GetField(1)->AsString() + "#" + GetField(0)->AsString();
  }
  QString label;
};
}  // namespace

TEST_F(ConnectionTest, SelectObjectsBuildsRowsOfTheCallersClassWithKinds) {
  ASSERT_TRUE(conn.Execute("CREATE TABLE t (id INT, name VARCHAR(20), f DOUBLE, d DATE)"));
  ASSERT_TRUE(conn.Execute("INSERT INTO t VALUES (1, 'a', 1.5, '2024-01-01'), (2, 'b', 2.5, '2024-01-02')"));
  std::vector<std::unique_ptr<TNamedRow>> rows;
  ASSERT_TRUE(conn.SelectObjectsOf(&rows, "SELECT id, name, f, d FROM t ORDER BY id"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]->label, "b#2");
  EXPECT_EQ(rows[0]->FieldName(1), "NAME");
  EXPECT_EQ(rows[0]->FieldKind(0), kExactNumber);
  EXPECT_EQ(rows[0]->FieldKind(1), kOtherKind);
  EXPECT_EQ(rows[0]->FieldKind(2), kFloatNumber);
  EXPECT_EQ(rows[0]->FieldKind(3), kDateTime);

  auto clone = rows[0]->Clone();
  clone->AddTag("x");
  EXPECT_EQ(clone->FieldByName("name")->AsString(), "a");
  EXPECT_EQ(clone->FieldKind(2), kExactNumber);
  EXPECT_EQ(clone->GetTag(0), "x");
  EXPECT_EQ(clone->GetTag(3), " ");

  TRowList again;
  again.push_back(std::make_unique<TMySQLRow>());
  ASSERT_TRUE(conn.SelectRows(&again, "SELECT id FROM t WHERE id > 9"));
  EXPECT_TRUE(again.empty());  // the list is cleared first
}

TEST_F(ConnectionTest, QuotedValuesCannotBreakTheStatement) {
  ASSERT_TRUE(conn.Execute("CREATE TABLE t (id INT, name VARCHAR(60))"));
  const QString nasty = QStringLiteral("O'Brien\\'); DROP TABLE t; -- \"x\"\n\x1a");
  ASSERT_TRUE(conn.Execute(Sql("INSERT INTO t VALUES (1, %1)", {SqlText(nasty)})));
  EXPECT_EQ(Text("SELECT name FROM t WHERE id = 1"), nasty);
  EXPECT_EQ(Text(Sql("SELECT COUNT(*) FROM t WHERE name = %1", {SqlText(nasty)})), "1");
}

TEST_F(ConnectionTest, SessionSemantics) {
  // Affected rows are changed rows, not found rows.
  ASSERT_TRUE(conn.Execute("CREATE TABLE t (id INT, v INT)"));
  ASSERT_TRUE(conn.Execute("INSERT INTO t VALUES (1, 5)"));
  EXPECT_EQ(conn.ExecAffected("UPDATE t SET v = 5 WHERE id = 1"), 0);
  EXPECT_EQ(conn.ExecAffected("UPDATE t SET v = 6 WHERE id = 1"), 1);
  EXPECT_EQ(conn.ExecAffected("UPDATE nope SET v = 6"), -1);
  ASSERT_TRUE(conn.Execute("UPDATE t SET v = 6"));
  EXPECT_EQ(conn.AffectedRows(), 0);
  EXPECT_EQ(Text("SELECT @@SESSION.sql_mode"), "STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION");
  EXPECT_EQ(Text("SELECT @@character_set_client"), "latin1");

  // A killed session stays closed: no silent reconnect.
  const QString id = Text("SELECT CONNECTION_ID()");
  db->Exec("KILL " + id);
  EXPECT_FALSE(conn.Execute("SELECT 1"));
  EXPECT_FALSE(conn.Execute("SELECT 1"));
}

// A text wider than its column is refused naming the column, never cut; what
// fits (five Latin-2 letters are five characters) is stored as it stands.
TEST_F(ConnectionTest, TextLongerThanItsColumnIsRefusedNamingTheColumn) {
  ASSERT_TRUE(conn.Execute("CREATE TABLE t (id INT, code VARCHAR(5)) DEFAULT CHARSET latin1"));
  ASSERT_TRUE(conn.Execute("CREATE TABLE m (id INT, code VARCHAR(5)) ENGINE=MEMORY DEFAULT CHARSET latin1"));
  struct Case { const char* table; QString text; bool fits; };
  const Case cases[] = {
      {"t", QStringLiteral("abcde"), true},
      {"t", QStringLiteral("őűáéí"), true},
      {"t", QStringLiteral("abcdef"), false},
      {"t", QStringLiteral("őűáéíó"), false},
      {"t", QString(10000, u'x'), false},
      {"m", QStringLiteral("abcdef"), false},  // a table without transactions as well
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.left(20).toStdString() + " in " + c.table);
    const QString table = QString::fromLatin1(c.table);
    const QStringList allowed{"t", "m"};
    ++id;
    const TSql insert = Sql("INSERT INTO %1 (id, code) VALUES (%2, %3)", {SqlIdent(table, allowed), id, SqlText(c.text)});
    EXPECT_EQ(conn.Execute(insert), c.fits);
    const QString error = conn.LastError();
    const TSql read = Sql("SELECT COUNT(*), MAX(code) FROM %1 WHERE id = %2", {SqlIdent(table, allowed), id});
    auto rows = conn.Select(read);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->GetRow(0)->GetField(0)->AsString(), c.fits ? "1" : "0");
    if (c.fits) {
      EXPECT_EQ(rows->GetRow(0)->GetField(1)->AsString(), c.text);
      // An update that would cut the stored text leaves it as it was.
      EXPECT_FALSE(conn.Execute(
          Sql("UPDATE %1 SET code = %2 WHERE id = %3", {SqlIdent(table, allowed), SqlText(c.text + "x"), id})));
      EXPECT_TRUE(conn.LastError().startsWith(QStringLiteral("A(z) \"code\" mező szövege túl hosszú")));
      EXPECT_EQ(Text(read), "1");
      EXPECT_EQ(Text(Sql("SELECT code FROM %1 WHERE id = %2", {SqlIdent(table, allowed), id})), c.text);
    }
    if (c.fits) continue;
    EXPECT_TRUE(error.startsWith(QStringLiteral("A(z) \"code\" mező szövege túl hosszú"))) << error.left(300).toStdString();
    EXPECT_TRUE(error.contains("Data too long for column 'code'"));
  }
}

namespace {

// The connection's id as the server knows it, for a KILL from elsewhere.
QString SessionId(TMySQLConnection& c) {
  int id = -1;
  return c.SelectInt(id, "SELECT CONNECTION_ID()") ? QString::number(id) : QString();
}

}  // namespace

// A session killed from another connection is found on the first call that
// fails by it, whichever call that is; the hooks run once, and every later
// call answers at once without sending anything.
TEST_F(ConnectionTest, KilledSessionIsFoundLostOnTheFirstFailingCall) {
  ASSERT_TRUE(conn.Execute("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v INT)"));
  struct Case { const char* name; std::function<bool(TMySQLConnection&)> call; };
  const Case cases[] = {
      {"Execute", [](TMySQLConnection& c) { return c.Execute("UPDATE t SET v = 1"); }},
      {"Select", [](TMySQLConnection& c) { return c.Select("SELECT v FROM t") != nullptr; }},
      {"SelectInt", [](TMySQLConnection& c) { int v; return c.SelectInt(v, "SELECT 1"); }},
      {"SelectRows", [](TMySQLConnection& c) { TRowList l; return c.SelectRows(&l, "SELECT v FROM t"); }},
      {"InsertGetId", [](TMySQLConnection& c) { return c.InsertGetId("INSERT INTO t (v) VALUES (1)", "") > 0; }},
      {"ExecAffected", [](TMySQLConnection& c) { return c.ExecAffected("UPDATE t SET v = 2") >= 0; }},
      {"TestConnection", [](TMySQLConnection& c) { return c.TestConnection(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMySQLConnection victim;
    ASSERT_TRUE(test::ConnectTestDatabase(victim, *db));
    int fired = 0;
    bool connectedInHook = true;
    victim.AddConnectionLostHook([&] {
      ++fired;
      connectedInHook = victim.Connected();
    });
    const QString id = SessionId(victim);
    ASSERT_FALSE(id.isEmpty());
    db->Exec("KILL CONNECTION " + id);
    EXPECT_FALSE(c.call(victim));
    EXPECT_FALSE(victim.Connected());
    EXPECT_TRUE(victim.ConnectionLost());
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(connectedInHook);
    if (std::string(c.name) != "ExecAffected") {  // it keeps no error text
      EXPECT_TRUE(victim.LastError().startsWith(kConnectionLostText)) << victim.LastError().toStdString();
    }
    const qint64 sent = victim.StatementCount();
    for (const Case& again : cases) EXPECT_FALSE(again.call(victim)) << again.name;
    EXPECT_EQ(victim.StatementCount(), sent);  // nothing more went out
    EXPECT_EQ(victim.LastError(), kConnectionLostText);
    EXPECT_EQ(fired, 1);
  }
}

TEST_F(ConnectionTest, ALostSessionEndsItsTransactionAndANewConnectStartsAfresh) {
  TMySQLConnection victim;
  ASSERT_TRUE(test::ConnectTestDatabase(victim, *db));
  int fired = 0, removedFired = 0;
  victim.AddConnectionLostHook([&] { ++fired; });
  victim.RemoveConnectionLostHook(victim.AddConnectionLostHook([&] { ++removedFired; }));
  ASSERT_TRUE(victim.SetWriteBehind(true));
  const QString session = SessionId(victim);
  {
    TTransaction transaction(victim);
    ASSERT_TRUE(transaction.Ok());
    EXPECT_EQ(victim.TransactionDepth(), 1);
    ASSERT_TRUE(victim.ExecuteLater("INSERT INTO never_written (v) VALUES (1)"));  // held, lost with the session
    db->Exec("KILL CONNECTION " + session);
    EXPECT_FALSE(victim.Execute("SELECT 1"));
    EXPECT_EQ(victim.TransactionDepth(), 0);
    EXPECT_FALSE(transaction.Commit());
  }
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(removedFired, 0);
  EXPECT_FALSE(victim.WriteBehind());
  // A new session is a new start: connected, not lost, one statement a
  // packet, and its loss is told again.
  ASSERT_TRUE(test::ConnectTestDatabase(victim, *db));
  EXPECT_TRUE(victim.Connected());
  EXPECT_FALSE(victim.ConnectionLost());
  EXPECT_FALSE(victim.WriteBehind());
  EXPECT_FALSE(victim.Execute("SELECT 1; SELECT 2"));
  EXPECT_TRUE(victim.Execute("SELECT 1"));
  db->Exec("KILL CONNECTION " + SessionId(victim));
  EXPECT_FALSE(victim.TestConnection());
  EXPECT_TRUE(victim.ConnectionLost());
  EXPECT_EQ(fired, 2);
  // An ordinary failure is no loss.
  TMySQLConnection other;
  ASSERT_TRUE(test::ConnectTestDatabase(other, *db));
  other.AddConnectionLostHook([&] { ++fired; });
  EXPECT_FALSE(other.Execute("UPDATE missing_table SET a = 1"));
  EXPECT_FALSE(other.Execute("KILL QUERY 0"));
  EXPECT_TRUE(other.Connected());
  EXPECT_FALSE(other.ConnectionLost());
  EXPECT_EQ(fired, 2);
}

TEST_F(ConnectionTest, LocalhostWithAPortGoesOverTcp) {
  // The test server's socket is not the client library's default one, so only
  // TCP reaches it: directly to "localhost" at the port, and through the
  // tunnel (always "localhost", at the tunnel's local port).
  struct Case { const char* host; bool tunnel; int directPort; };
  const int savedTunnelPort = Program().tunnelDatabasePort;
  Program().tunnelDatabasePort = TestServer().port;
  for (const Case& c : {Case{"localhost", false, TestServer().port}, Case{"nodrel.invalid", true, 1}}) {
    TMySQLConnection conn2;
    conn2.SetDatabaseName(db->name());
    conn2.SetDirectPort(c.directPort);
    EXPECT_TRUE(conn2.Connect(c.host, TestServer().user, TestServer().password, TestServer().port, c.tunnel))
        << c.host;
    int v = 0;
    EXPECT_TRUE(conn2.SelectInt(v, "SELECT 1")) << c.host;
  }
  Program().tunnelDatabasePort = savedTunnelPort;
}

// Compression where the bytes cross a link (the tunnel, a remote server),
// never on loopback, unless the installation's setting says otherwise.
TEST_F(ConnectionTest, CompressionFollowsTheRouteUnlessTheSettingDecides) {
  struct Route { const char* host; bool tunnel; TCompression mode; bool compressed; };
  const Route routes[] = {
      {"127.0.0.1", false, TCompression::Auto, false}, {"localhost", false, TCompression::Auto, false},
      {"127.0.0.9", false, TCompression::Auto, false}, {"::1", false, TCompression::Auto, false},
      {"10.1.2.3", false, TCompression::Auto, true},   {"db.example.hu", false, TCompression::Auto, true},
      {"nodrel.invalid", true, TCompression::Auto, true}, {"127.0.0.1", false, TCompression::On, true},
      {"nodrel.invalid", true, TCompression::Off, false}};
  for (const Route& r : routes)
    EXPECT_EQ(UsesCompression(r.mode, QString::fromLatin1(r.host), r.tunnel), r.compressed) << r.host;
  EXPECT_EQ(CompressionFromText(" ON "), TCompression::On);
  EXPECT_EQ(CompressionFromText("off"), TCompression::Off);
  EXPECT_EQ(CompressionFromText(""), TCompression::Auto);

  // What the server's session says, over loopback and through the tunnel's port.
  const int savedTunnelPort = Program().tunnelDatabasePort;
  Program().tunnelDatabasePort = TestServer().port;
  for (const Route& r : {routes[0], routes[6], routes[7], routes[8]}) {
    TMySQLConnection c;
    c.SetDatabaseName(db->name());
    c.SetDirectPort(TestServer().port);
    c.SetCompression(r.mode);
    ASSERT_TRUE(c.Connect(r.host, TestServer().user, TestServer().password, TestServer().port, r.tunnel)) << r.host;
    EXPECT_EQ(c.Compressed(), r.compressed) << r.host;
    auto status = c.Select("SHOW SESSION STATUS LIKE 'Compression'");
    ASSERT_TRUE(status && status->RowCount() == 1) << r.host;
    EXPECT_EQ(status->GetRow(0)->GetField(1)->AsString(), r.compressed ? "ON" : "OFF") << r.host;
  }
  Program().tunnelDatabasePort = savedTunnelPort;
}

// A local-mode session goes to the local server's port without the tunnel
// and says so; the settings store and the program's values are its caller's
// to write.
TEST_F(ConnectionTest, ALocalSessionReportsItsPortAndWritesNothingShared) {
  const ProgramValues saved = Program();
  TSystemSettings shared;
  SetSharedSettings(&shared);
  Program().localMode = true;
  Program().localModeDatabasePort = TestServer().port;
  TMySQLConnection c;
  c.SetDatabaseName(db->name());
  EXPECT_TRUE(c.Connect(TestServer().host, TestServer().user, TestServer().password, 22, true));
  EXPECT_EQ(c.DirectPort(), TestServer().port);
  EXPECT_EQ(c.Host(), TestServer().host);
  EXPECT_EQ(Program().databasePort, saved.databasePort);
  EXPECT_TRUE(shared.FServerAddress.isEmpty());
  SetSharedSettings(nullptr);
  Program() = saved;
}

TEST_F(ConnectionTest, ConnectFailuresShowTheirBox) {
  test::MessageBoxRecorder boxes;
  TMySQLConnection c;
  c.SetDatabaseName(db->name());
  c.SetDirectPort(TestServer().port);
  EXPECT_FALSE(c.Connect(TestServer().host, TestServer().user, "wrong password", TestServer().port, false));
  EXPECT_FALSE(c.Connected());
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_EQ(boxes.Texts()[0], "HIBA: \r\nSikertelen a kapcsolódás a NodREL-Server-hez \r\n"
                              "(fizikailag nem elérhető a szolgáltatas, vagy nem engedélyezett a kapcsolódás)\r\n");
}

TEST_F(ConnectionTest, InsertGetIdAnswersThisConnectionsId) {
  ASSERT_TRUE(conn.Execute("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v INT)"));
  ASSERT_TRUE(conn.Execute("CREATE TABLE plain (v INT)"));
  EXPECT_EQ(conn.InsertGetId("INSERT INTO t (v) VALUES (1)", "SELECT MAX(id) FROM t"), 1);
  db->Exec("INSERT INTO t (v) VALUES (2)");  // another client's row
  EXPECT_EQ(conn.InsertGetId("INSERT INTO t (v) VALUES (3)", "SELECT MAX(id) FROM t"), 3);
  EXPECT_EQ(conn.InsertGetId("INSERT INTO plain VALUES (3)", "SELECT 77"), 77);  // no id generated
  EXPECT_EQ(conn.InsertGetId("INSERT INTO nope VALUES (3)", "SELECT 77"), -1);
}

TEST_F(ConnectionTest, Latin2TextInLatin1Tables) {
  const QString text = QStringLiteral("árvíztűrő tükörfúrógép");
  ASSERT_TRUE(conn.Execute("CREATE TABLE t (s VARCHAR(60)) DEFAULT CHARSET latin1"));
  ASSERT_TRUE(conn.Execute(Sql("INSERT INTO t VALUES (%1)", {SqlText(text)})));
  EXPECT_EQ(Text("SELECT s FROM t"), text);
  EXPECT_EQ(Text("SELECT HEX(s) FROM t"), QString::fromLatin1(ToLatin2(text).toHex().toUpper()));
}

TEST_F(ConnectionTest, Latin2TextInAUtf8DatabaseAfterTheSessionSwitch) {
  TestDatabase utf8("connutf8", "utf8");
  TMySQLConnection c;
  ASSERT_TRUE(test::ConnectTestDatabase(c, utf8));
  c.SwitchSessionToLatin2();
  const QString text = QStringLiteral("árvíztűrő tükörfúrógép");
  ASSERT_TRUE(c.Execute("CREATE TABLE t (s VARCHAR(60))"));
  ASSERT_TRUE(c.Execute(Sql("INSERT INTO t VALUES (%1)", {SqlText(text)})));
  auto data = c.Select("SELECT s, HEX(s) FROM t");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->GetRow(0)->GetField(0)->AsString(), text);
  EXPECT_EQ(data->GetRow(0)->GetField(1)->AsString(), QString::fromLatin1(text.toUtf8().toHex().toUpper()));
}

namespace {

// The audit needs ledvik_logs: one base schema for the suite, emptied per test.
class AuditTest : public test::SharedDatabaseTest<test::CreateBaseSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DROP TABLE IF EXISTS t; CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(40));"
             "TRUNCATE ledvik_logs; TRUNCATE logs");
    conn.SetAuditEnabled(true);
    conn.SetUserId(17);
  }
  int AuditRows() { return db->Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE kind = 'sql'").toInt(); }
  QString LastAudit() { return db->Scalar("SELECT data FROM ledvik_logs ORDER BY id DESC LIMIT 1"); }
};

}  // namespace

TEST_F(AuditTest, OneRowPerDataChangingStatement) {
  struct Case { const char* sql; bool ok; int rows; };
  const Case cases[] = {
      {"INSERT INTO t (v) VALUES ('a')", true, 1},
      {"insert into t (v) values ('b')", true, 1},
      {"UPDATE t SET v = 'c' WHERE id = 1", true, 1},
      {"update nope set v = 1", false, 1},  // failed, still recorded
      {"DELETE FROM t WHERE id = 2", true, 1},
      {"SELECT * FROM t", true, 0},
      {"REPLACE INTO t (id, v) VALUES (1, 'r')", true, 1},
      {"replace into logs (msg) values ('m')", true, 0},
      {" UPDATE t SET v = 'x'", true, 0},  // a leading blank is not matched
      {"INSERT INTO logs (msg) VALUES ('m')", true, 0},
      {"Insert Into ledvik_logs (kind, data) VALUES ('system', 'x')", true, 0},
      {"UPDATE package_type SET duration = -1 WHERE duration = 9999", true, 0},
  };
  for (const Case& c : cases) {
    const int before = AuditRows();
    EXPECT_EQ(conn.Execute(c.sql), c.ok) << c.sql;
    EXPECT_EQ(AuditRows() - before, c.rows) << c.sql;
    if (c.rows) {
      EXPECT_EQ(LastAudit(), c.sql);
    }
  }
  EXPECT_EQ(db->Scalar("SELECT MIN(user_id) FROM ledvik_logs WHERE kind = 'sql'"), "17");
}

TEST_F(AuditTest, FailedStatementKeepsItsOwnError) {
  EXPECT_FALSE(conn.Execute("UPDATE nope SET v = 1"));
  EXPECT_TRUE(conn.LastError().contains("nope' doesn't exist")) << conn.LastError().toStdString();
}

TEST_F(AuditTest, LastInsertIdIsTheStatementsNotTheAuditRows) {
  db->Exec("INSERT INTO ledvik_logs (data) VALUES ('x'), ('y'), ('z')");  // audit ids run ahead of t's
  ASSERT_TRUE(conn.Execute("INSERT INTO t (v) VALUES ('a')"));
  EXPECT_EQ(conn.LastInsertId(), 1);
  ASSERT_TRUE(conn.Execute("insert into t (v) values ('b')"));
  EXPECT_EQ(conn.LastInsertId(), 2);
  ASSERT_TRUE(conn.Execute("INSERT INTO logs (msg) VALUES ('m')"));
  EXPECT_EQ(conn.LastInsertId(), 2);  // log inserts leave it alone
  EXPECT_FALSE(conn.Execute("INSERT INTO t (id, v) VALUES (1, 'dup')"));
  EXPECT_EQ(conn.LastInsertId(), 2);

  const int before = AuditRows();
  EXPECT_EQ(conn.InsertGetId("INSERT INTO t (v) VALUES ('c')", "SELECT MAX(id) FROM t"), 3);
  EXPECT_EQ(AuditRows(), before);  // not audited
  EXPECT_EQ(conn.LastInsertId(), 2);
}

// The id is the statement's also while nothing is audited, and a REPLACE
// that generates one sets it as an insert does.
TEST_F(AuditTest, LastInsertIdIsKeptWhateverTheAuditSwitch) {
  for (const bool audited : {false, true}) {
    SCOPED_TRACE(audited);
    db->Exec("TRUNCATE t");
    conn.SetAuditEnabled(audited);
    ASSERT_TRUE(conn.Execute("INSERT INTO t (v) VALUES ('a')"));
    EXPECT_EQ(conn.LastInsertId(), 1);
    ASSERT_TRUE(conn.Execute("INSERT INTO t (v) VALUES ('b')"));
    EXPECT_EQ(conn.LastInsertId(), 2);
    ASSERT_TRUE(conn.Execute("REPLACE INTO t (v) VALUES ('c')"));
    EXPECT_EQ(conn.LastInsertId(), 3);
    ASSERT_TRUE(conn.Execute("INSERT INTO logs (msg) VALUES ('m')"));
    EXPECT_EQ(conn.LastInsertId(), 3);
  }
}

TEST_F(AuditTest, RowsUnderATableLockAreWrittenAsTheStatementsRun) {
  const int before = AuditRows();
  ASSERT_TRUE(conn.Execute("LOCK TABLES t WRITE"));
  ASSERT_TRUE(conn.Execute("INSERT INTO t (v) VALUES ('a')"));
  ASSERT_TRUE(conn.Execute("UPDATE t SET v = 'b'"));
  EXPECT_EQ(conn.LastError(), "");
  ASSERT_TRUE(conn.Execute("UNLOCK TABLES"));
  EXPECT_EQ(AuditRows(), before + 2);
  EXPECT_EQ(LastAudit(), "UPDATE t SET v = 'b'");

  // Also when the session ends under the lock.
  EXPECT_EQ(conn.ExecAffected("LOCK TABLE t WRITE"), 0);
  ASSERT_TRUE(conn.Execute("DELETE FROM t"));
  conn.DoDisconnect();
  EXPECT_EQ(AuditRows(), before + 3);
  EXPECT_EQ(LastAudit(), "DELETE FROM t");

  // And when the server ends the session before the UNLOCK: what it wrote
  // under the lock stays written, and so do its audit rows.
  ASSERT_TRUE(test::ConnectTestDatabase(conn, *db));
  const QString session = SessionId(conn);
  ASSERT_TRUE(conn.Execute("LOCK TABLES t WRITE"));
  ASSERT_TRUE(conn.Execute("INSERT INTO t (v) VALUES ('killed')"));
  db->Exec("KILL CONNECTION " + session);
  EXPECT_FALSE(conn.Execute("INSERT INTO t (v) VALUES ('after')"));
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(v) FROM t"), "killed");
  EXPECT_EQ(AuditRows(), before + 4);
  EXPECT_EQ(LastAudit(), "INSERT INTO t (v) VALUES ('killed')");
}

// A transaction's rows go with its commit, in one statement for all, and
// with its rollback, as rows written inside it would.
TEST_F(AuditTest, RowsOfATransactionGoWithItsCommit) {
  const int before = AuditRows();
  {
    TTransaction transaction(conn);
    ASSERT_TRUE(transaction.Ok());
    ASSERT_TRUE(conn.Execute("INSERT INTO t (v) VALUES ('a')"));
    {
      TTransaction joined(conn);
      ASSERT_TRUE(conn.Execute("UPDATE t SET v = 'b'"));
      ASSERT_TRUE(joined.Commit());
    }
    EXPECT_EQ(AuditRows(), before);
    const qint64 sent = conn.StatementCount();
    ASSERT_TRUE(transaction.Commit());
    EXPECT_EQ(conn.StatementCount() - sent, 2);  // the rows, then COMMIT
  }
  EXPECT_EQ(AuditRows(), before + 2);
  EXPECT_EQ(LastAudit(), "UPDATE t SET v = 'b'");
  {
    TTransaction transaction(conn);
    ASSERT_TRUE(conn.Execute("DELETE FROM t"));
  }
  EXPECT_EQ(AuditRows(), before + 2);
  EXPECT_EQ(db->Scalar("SELECT v FROM t"), "b");
  ASSERT_TRUE(conn.Execute("DELETE FROM t"));  // outside a transaction: at once
  EXPECT_EQ(AuditRows(), before + 3);
}

// A transaction's audit rows are built as their statements run, held or not:
// each keeps its statement's text byte for byte (quotes, backslashes, line
// breaks, Hungarian letters), and a secret's twin, not the secret.
TEST_F(AuditTest, RowsOfATransactionKeepTheirStatementsTextsExactly) {
  const TSql plain = Sql("INSERT INTO t (v) VALUES (%1)", {SqlText(QStringLiteral("it's \\ a\nbreak őű \"q\""))});
  const TSql secret = Sql("UPDATE t SET v = %1 WHERE v = %2", {SqlSecret("pw'1"), SqlText(QStringLiteral("árvíztűrő"))});
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held);
    db->Exec("TRUNCATE ledvik_logs");
    ASSERT_TRUE(conn.SetWriteBehind(held));
    {
      TTransaction transaction(conn);
      ASSERT_TRUE(conn.ExecuteLater(plain));
      ASSERT_TRUE(conn.ExecuteLater(secret));
      ASSERT_TRUE(transaction.Commit()) << conn.LastError().toStdString();
    }
    EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(HEX(data) ORDER BY id) FROM ledvik_logs WHERE kind = 'sql'"),
              QString::fromLatin1(ToLatin2(plain.shown()).toHex().toUpper() + ',' +
                                  ToLatin2(secret.shown()).toHex().toUpper()));
    EXPECT_TRUE(secret.shown().contains("'***'"));
  }
  ASSERT_TRUE(conn.SetWriteBehind(false));
}

// Joined held inserts: a table's rows go in one statement, in the order held,
// but never past a statement held after them that names their table; the
// joined statement has one audit row, its text as the server ran it, in the
// order run. A failing row fails the transaction.
TEST_F(AuditTest, JoinedHeldInsertsKeepTheirOrderAndStopAtTheirTable) {
  ASSERT_TRUE(conn.SetWriteBehind(true));
  const auto run = [&](bool join, bool fail) {
    db->Exec("TRUNCATE t; TRUNCATE logs");
    conn.SetJoinHeldInserts(join);
    const int audited = AuditRows();
    const qint64 sent = conn.StatementCount();
    bool kept = false;
    {
      TTransaction transaction(conn);
      EXPECT_TRUE(conn.ExecuteLater("INSERT INTO t (v) VALUES ('a')"));
      EXPECT_TRUE(conn.ExecuteLater("INSERT INTO logs (msg) VALUES ('x')"));
      EXPECT_TRUE(conn.ExecuteLater("INSERT INTO t (v) VALUES ('b VALUES (1)')"));
      EXPECT_TRUE(conn.ExecuteLater("UPDATE t SET v = 'c' WHERE v = 'a'"));
      EXPECT_TRUE(conn.ExecuteLater("INSERT INTO t (v) VALUES ('d')"));
      EXPECT_TRUE(conn.ExecuteLater("INSERT INTO logs (msg) VALUES ('y')"));
      EXPECT_TRUE(conn.ExecuteLater(fail ? "INSERT INTO t (v) VALUES (REPEAT('e', 99))"
                                         : "INSERT INTO t (v) VALUES ('e'), ('f')"));
      kept = transaction.Commit();
    }
    if (kept) {
      EXPECT_EQ(AuditRows(), audited + (join ? 3 : 5));  // the log rows are not audited
    }
    conn.SetJoinHeldInserts(false);
    return std::pair{kept, conn.StatementCount() - sent};
  };
  const auto [alone, separate] = run(false, false);
  ASSERT_TRUE(alone);
  const QString rows = db->Scalar("SELECT GROUP_CONCAT(id, v ORDER BY id) FROM t");
  EXPECT_EQ(rows, "1c,2b VALUES (1),3d,4e,5f");
  const auto [joinedKept, joined] = run(true, false);
  ASSERT_TRUE(joinedKept);
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(id, v ORDER BY id) FROM t"), rows);
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(msg ORDER BY id) FROM logs"), "x,y");
  EXPECT_EQ(separate - joined, 3);  // b joins a, the second log row the first, e and f join d
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(data ORDER BY id SEPARATOR '|') FROM (SELECT id, data FROM ledvik_logs "
                       "WHERE kind = 'sql' ORDER BY id DESC LIMIT 3) a"),
            "INSERT INTO t (v) VALUES ('a'), ('b VALUES (1)')|UPDATE t SET v = 'c' WHERE v = 'a'|"
            "INSERT INTO t (v) VALUES ('d'), ('e'), ('f')");
  ASSERT_TRUE(conn.Execute("SET SESSION sql_mode = 'STRICT_ALL_TABLES'"));
  EXPECT_FALSE(run(true, true).first);
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM t"), "0");
  ASSERT_TRUE(conn.Execute("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
  ASSERT_TRUE(conn.SetWriteBehind(false));
}

// A joined insert's audit row holds its whole text: past what the column
// holds, the rows go on in a new statement with an audit row of its own.
TEST_F(AuditTest, AJoinedInsertStaysWithinWhatItsAuditRowHolds) {
  ASSERT_TRUE(conn.SetWriteBehind(true));
  conn.SetJoinHeldInserts(true);
  db->Exec("TRUNCATE t; TRUNCATE ledvik_logs");
  const int rows = 4000;  // about 60 KB of rows in each of three statements
  {
    TTransaction transaction(conn);
    for (int i = 0; i < rows; ++i)
      ASSERT_TRUE(conn.ExecuteLater(Sql("INSERT INTO t (v) VALUES (%1)", {SqlText(QString::number(i % 10).repeated(36))})));
    ASSERT_TRUE(transaction.Commit()) << conn.LastError().toStdString();
  }
  conn.SetJoinHeldInserts(false);
  ASSERT_TRUE(conn.SetWriteBehind(false));
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM t"), QString::number(rows));
  const int audited = AuditRows();
  EXPECT_GE(audited, 3);
  EXPECT_LE(audited, 5);
  EXPECT_LE(db->Scalar("SELECT MAX(LENGTH(data)) FROM ledvik_logs WHERE kind = 'sql'").toInt(), 65535);
  // Each audit row a statement of rows; every row in one of them, in order.
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE kind = 'sql' AND data LIKE 'INSERT INTO t (v) VALUES (%'"),
            QString::number(audited));
  EXPECT_EQ(db->Scalar("SELECT SUM((LENGTH(data) - LENGTH(REPLACE(data, '(''', ''))) DIV 2) FROM ledvik_logs WHERE kind = 'sql'"),
            QString::number(rows));
  EXPECT_TRUE(db->Scalar("SELECT data FROM ledvik_logs ORDER BY id LIMIT 1")
                  .startsWith("INSERT INTO t (v) VALUES ('" + QString("0").repeated(36) + "'), ('" + QString("1").repeated(36)));
}

// Under write-behind a transaction's writes that need no answer travel with
// the next statement sent: they run in order before it, and it sees them.
TEST_F(AuditTest, HeldWritesGoInOnePacketWithTheNextStatement) {
  ASSERT_TRUE(conn.SetWriteBehind(true));
  const int audited = AuditRows();
  const qint64 trips = conn.RoundTrips(), sent = conn.StatementCount();
  {
    TTransaction transaction(conn);
    ASSERT_TRUE(transaction.Ok());
    ASSERT_TRUE(conn.ExecuteLater("INSERT INTO t (v) VALUES ('a')"));
    ASSERT_TRUE(conn.ExecuteLater("INSERT INTO t (v) VALUES ('b')"));
    ASSERT_TRUE(conn.ExecuteLater("UPDATE t SET v = 'c' WHERE v = 'a'"));
    EXPECT_EQ(conn.RoundTrips(), trips);  // nothing sent yet
    auto rows = conn.Select("SELECT v FROM t ORDER BY id");
    ASSERT_TRUE(rows) << conn.LastError().toStdString();
    ASSERT_EQ(rows->RowCount(), 2);
    EXPECT_EQ(rows->GetRow(0)->GetField(0)->AsString(), "c");
    EXPECT_EQ(conn.RoundTrips(), trips + 1);
    EXPECT_EQ(conn.LastInsertId(), 2);  // the held inserts' own ids
    ASSERT_TRUE(conn.ExecuteLater("DELETE FROM t WHERE v = 'b'"));
    ASSERT_TRUE(transaction.Commit()) << conn.LastError().toStdString();
  }
  // START TRANSACTION, 3 writes, SELECT | DELETE, the audit rows, COMMIT.
  EXPECT_EQ(conn.RoundTrips(), trips + 2);
  EXPECT_EQ(conn.StatementCount(), sent + 8);
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(v) FROM t"), "c");
  EXPECT_EQ(AuditRows(), audited + 4);
  EXPECT_EQ(LastAudit(), "DELETE FROM t WHERE v = 'b'");

  // Outside a transaction, and with write-behind off, a write runs at once;
  // a statement ending in a semicolon leaves no answer behind.
  ASSERT_TRUE(conn.ExecuteLater("UPDATE t SET v = 'd';"));
  EXPECT_EQ(db->Scalar("SELECT v FROM t"), "d");
  auto after = conn.Select("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(after) << conn.LastError().toStdString();
  EXPECT_EQ(after->GetRow(0)->GetField(0)->AsInteger(), 1);
  ASSERT_TRUE(conn.SetWriteBehind(false));
  {
    TTransaction transaction(conn);
    ASSERT_TRUE(conn.ExecuteLater("UPDATE t SET v = 'e'"));
    EXPECT_EQ(conn.AffectedRows(), 1);
  }
  EXPECT_EQ(db->Scalar("SELECT v FROM t"), "d");
  EXPECT_FALSE(conn.Execute("SELECT 1; SELECT 2"));  // one statement a packet again
}

// A held write that fails stops the packet it went in: nothing after it
// runs, the statement it went with answers its error, and the transaction
// keeps nothing, wherever the failure comes to light. A rollback sends
// nothing of what is held.
TEST_F(AuditTest, AHeldWriteThatFailsLeavesNothing) {
  ASSERT_TRUE(conn.SetWriteBehind(true));
  const int audited = AuditRows();
  for (const char* at : {"select", "insert id", "affected rows", "commit"}) {
    SCOPED_TRACE(at);
    db->Exec("TRUNCATE t");
    {
      TTransaction transaction(conn);
      ASSERT_TRUE(conn.ExecuteLater("INSERT INTO t (id, v) VALUES (1, 'a')"));
      ASSERT_TRUE(conn.ExecuteLater("INSERT INTO t (id, v) VALUES (1, 'dup')"));
      ASSERT_TRUE(conn.ExecuteLater("INSERT INTO t (id, v) VALUES (5, 'after')"));
      const std::string where = at;
      if (where == "select") {
        EXPECT_FALSE(conn.Select("SELECT COUNT(*) FROM t"));
      }
      if (where == "insert id") {
        EXPECT_EQ(conn.InsertGetId("INSERT INTO t (v) VALUES ('x')", TSql()), -1);
      }
      if (where == "affected rows") {
        EXPECT_EQ(conn.ExecAffected("UPDATE t SET v = 'z'"), -1);
      }
      if (where != "commit") {
        EXPECT_FALSE(transaction.Ok());
      }
      EXPECT_FALSE(transaction.Commit());
      EXPECT_TRUE(conn.LastError().contains("VALUES (1, 'dup')")) << conn.LastError().toStdString();
      EXPECT_TRUE(conn.LastError().contains("Duplicate")) << conn.LastError().toStdString();
    }
    EXPECT_EQ(conn.TransactionDepth(), 0);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM t"), "0");
    EXPECT_EQ(AuditRows(), audited);
  }
  {
    // The server's words quote the refused value: a secret is masked in them.
    TTransaction transaction(conn);
    ASSERT_TRUE(conn.ExecuteLater(Sql("INSERT INTO t (id, v) VALUES (%1, 'x')", {SqlSecret("titok")})));
    EXPECT_FALSE(transaction.Commit());
    EXPECT_TRUE(conn.LastError().contains("'***'")) << conn.LastError().toStdString();
    EXPECT_FALSE(conn.LastError().contains("titok")) << conn.LastError().toStdString();
  }
  const qint64 trips = conn.RoundTrips();
  {
    TTransaction transaction(conn);
    ASSERT_TRUE(conn.ExecuteLater("INSERT INTO t (v) VALUES ('never')"));
  }
  EXPECT_EQ(conn.RoundTrips(), trips + 1);  // the ROLLBACK alone
  // The session goes on as before.
  {
    TTransaction transaction(conn);
    ASSERT_TRUE(conn.ExecuteLater("INSERT INTO t (v) VALUES ('kept')"));
    ASSERT_TRUE(transaction.Commit()) << conn.LastError().toStdString();
  }
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(v) FROM t"), "kept");
  EXPECT_EQ(AuditRows(), audited + 1);
}

TEST_F(AuditTest, SecretsAreMaskedInTheAuditRowAndTheErrorText) {
  const TSql update = Sql("UPDATE t SET v = %1 WHERE id = 1", {SqlSecret("titok'jelszo")});
  EXPECT_EQ(update.shown(), "UPDATE t SET v = '***' WHERE id = 1");
  ASSERT_TRUE(conn.Execute(update));
  EXPECT_EQ(LastAudit(), "UPDATE t SET v = '***' WHERE id = 1");
  EXPECT_FALSE(conn.Execute(Sql("UPDATE t SET v = %1 WHERE", {SqlSecret("titok")})));
  EXPECT_FALSE(conn.LastError().contains("titok")) << conn.LastError().toStdString();
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE '%titok%'"), "0");
}

TEST_F(AuditTest, LogLinesCarryTheErrorAndNeverTheSecret) {
  QTemporaryDir folder;
  LogWriterOptions options;
  options.folder = folder.path();
  const QString file = StartLogWriter(options)->LogFileName();
  // Only the log lines count here, not the answers.
  (void)conn.Execute(Sql("UPDATE t SET v = %1 WHERE id = 1", {SqlSecret("titok'jelszo")}));
  (void)conn.Execute(Sql("UPDATE t SET v = %1 WHERE", {SqlSecret("titok2")}));
  (void)conn.Execute("UPDATE missing_table SET a = 1");
  (void)conn.ExecAffected(Sql("UPDATE t SET v = %1", {SqlSecret("titok3")}));
  StopLogWriter();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString log = QString::fromUtf8(f.readAll());
  EXPECT_FALSE(log.contains("titok")) << log.toStdString();
  for (const char* line : {"]:<MySQLConnection>: Executing DB Query: UPDATE t SET v = '***' WHERE id = 1\r\n",
                           "]:<MySQLConnection>: <sql>: QUERY=UPDATE t SET v = '***' WHERE id = 1\r\n",
                           "]:<MySQLConnection>: ERROR: Cannot execute query [UPDATE t SET v = '***' WHERE] \n"
                           "MySQL message: You have an error in your SQL syntax",
                           "]:<MySQLConnection>: ERROR: Cannot execute query [UPDATE missing_table SET a = 1] \n"
                           "MySQL message: Table '",
                           "]:<MySQLConnection>: Executing DB Query: UPDATE t SET v = '***'\r\n"})
    EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
}
