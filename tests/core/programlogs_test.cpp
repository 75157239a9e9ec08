// The program's own logs against a database at the program's version: the
// client output log with its kinds, operations and display line, the
// application log, Nodrel's operator log rows, the client groups; and the
// printer status texts.
#include "core/ProgramLogs.h"

#include <gtest/gtest.h>

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/MySQLHandlerCore.h"
#include "core/PrintStatus.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

// Fixture for the log tests: every test starts with empty log tables and groups, and with user 7,
// "admin", in a session that is also the shared one. The expected rows below rely on both values,
// for instance the "admin" that ends each client log row.
class ProgramLogsTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or a fatal failure only leaves the function it happens in, so the base's outcome is
    // asked here before the database is touched.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("TRUNCATE client_logs; TRUNCATE logs; TRUNCATE ledvik_logs; DELETE FROM client_groups");
    settings.SetSessionValue("UserID", "7", true);
    settings.SetSessionValue("UserName", "admin", true);
    SetSharedSettings(&settings);
  }
  // The shared pointer aims at a member of this fixture, so it is withdrawn before that member is
  // destroyed.
  void TearDown() override { SetSharedSettings(nullptr); }
  // One row's columns joined by "|", through the program's connection.
  QString Row(const QString& columns, const QString& table, const QString& where = "1") {
    // The highest id wins, so a test that has just written a row reads that one back. CONCAT_WS
    // skips NULL columns: a NULL would shorten the text by one place and fail the comparison, not
    // show as an empty place.
    auto data = conn.Select(
        TSql::Trusted("SELECT CONCAT_WS('|', " + columns + ") FROM " + table + " WHERE " + where + " ORDER BY id DESC LIMIT 1"));
    // A failed query and an empty result both give "(none)", so a missing row shows up as a
    // readable mismatch.
    return data && data->RowCount() ? data->GetRow(0)->GetField(0)->AsString() : QStringLiteral("(none)");
  }
  // The connection comes from the base class, so it exists before this member takes its address.
  TSystemSettings settings{&conn};
};

}  // namespace

TEST(ClientLogNames, KindsAndOperationsBothWays) {
  // The position in the list is the code: "invoice_second" is 1, "eszamla_payin" is 8. Reordering
  // the list would change the meaning of the codes callers pass.
  const QStringList kinds = {"invoice", "invoice_second", "invoice_copy", "einvoice", "balance",
                             "debit",   "payin",          "eszamla",      "eszamla_payin"};
  for (int i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(ClientLogKindName(i), kinds[i]);
    EXPECT_EQ(ClientLogKindCode(kinds[i]), i);
  }
  const QStringList operations = {"created", "email", "print", "pdf"};
  for (int i = 0; i < operations.size(); ++i) {
    EXPECT_EQ(ClientLogOperationName(i), operations[i]);
    EXPECT_EQ(ClientLogOperationCode(operations[i]), i);
  }
  // With nine kinds numbered 0 to 8, 9 is the first code past the end; codes outside the range
  // give an empty name.
  for (int unknown : {-1, 9, 100}) EXPECT_EQ(ClientLogKindName(unknown), "") << unknown;
  EXPECT_EQ(ClientLogOperationName(4), "");
  // The answer 0 is also the code of "invoice" and of "created", so a caller cannot tell an
  // unknown name from the first one by the result.
  for (const char* name : {"", "Invoice", "nope"}) {
    EXPECT_EQ(ClientLogKindCode(name), 0) << name;
    EXPECT_EQ(ClientLogOperationCode(name), 0) << name;
  }
  EXPECT_EQ(AppLogKindName(0), "sql");
  EXPECT_EQ(AppLogKindName(1), "system");
  EXPECT_EQ(AppLogKindName(2), "operation");
  EXPECT_EQ(AppLogKindName(3), "");
}

TEST_F(ProgramLogsTest, ClientLogRowsCarryKindOperationDateAndUser) {
  struct Case {
    int kind, operation, serial;
    const char* row;  // client_id|location_id|inv_nr|keltdatum|kind|operation|user
  };
  // Each of the nine kinds comes once, and the four operations all occur. The second case, for
  // example, gives kind 1, operation 2 and serial 43, and is stored as "invoice_second", "print"
  // and 43.
  const Case cases[] = {
      {0, 0, 42, "5|9|42|2019-03-04 00:00:00|invoice|created|admin"},
      {1, 2, 43, "5|9|43|2019-03-04 00:00:00|invoice_second|print|admin"},
      {2, 3, 44, "5|9|44|2019-03-04 00:00:00|invoice_copy|pdf|admin"},
      {3, 1, 0, "5|9|0|2019-03-04 00:00:00|einvoice|email|admin"},
      {4, 1, 0, "5|9|0|2019-03-04 00:00:00|balance|email|admin"},
      {5, 2, 0, "5|9|0|2019-03-04 00:00:00|debit|print|admin"},
      {6, 0, 0, "5|9|0|2019-03-04 00:00:00|payin|created|admin"},
      {7, 1, 45, "5|9|45|2019-03-04 00:00:00|eszamla|email|admin"},
      {8, 1, 0, "5|9|0|2019-03-04 00:00:00|eszamla_payin|email|admin"},
  };
  // The issue date travels as a day number; a whole day has no time part, hence the 00:00:00 in
  // the expected rows.
  const double issued = DateToDayNumber(QDate(2019, 3, 4));
  for (const Case& c : cases) {
    ASSERT_TRUE(AddClientLog(5, 9, c.serial, c.kind, c.operation, issued, &conn)) << c.kind;
    EXPECT_EQ(Row("client_id, location_id, inv_nr, keltdatum, kind, operation, user", "client_logs"), c.row);
  }
  // The event time is the operator's clock, to the second.
  const QDateTime stamp = QDateTime::fromString(Row("idopont", "client_logs"), "yyyy-MM-dd HH:mm:ss");
  // The absolute value lets the stamp lie on either side of the present, and five seconds leave
  // room for the insert and the read.
  EXPECT_LE(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 5);
  // A user name with a quote is a value, not statement text.
  settings.SetSessionValue("UserName", "O'Brien", true);
  ASSERT_TRUE(AddClientLog(5, 9, 0, 4, 1, issued, &conn));
  EXPECT_EQ(Row("user", "client_logs"), "O'Brien");

  // This connection was never opened: the write answers false and the list answers null, so
  // callers have to check both.
  TMySQLConnection closed;
  EXPECT_FALSE(AddClientLog(5, 9, 0, 4, 1, issued, &closed));
  EXPECT_EQ(LoadClientLogs(5, true, &closed), nullptr);
}

TEST_F(ProgramLogsTest, ClientLogListAndItsDisplayLines) {
  // The last row belongs to client 6 and must not appear in the lists of client 5. The invoice of
  // 2019 is printed in 2020, which separates the issue year from the event year.
  db->Exec("INSERT INTO client_logs (client_id, location_id, inv_nr, keltdatum, kind, operation, idopont, user) VALUES"
           " (5, 0, 0, '2020-03-05', 'balance', 'email', '2020-03-05 14:07:09', 'admin'),"
           " (5, 0, 42, '2019-12-31', 'invoice', 'print', '2020-03-06 08:00:00', 'kata'),"
           " (5, 0, 0, '2020-03-07', 'eszamla_payin', 'created', '2020-03-07 09:10:11', 'kata'),"
           " (5, 0, 7, '2020-03-08', 'invoice_copy', 'pdf', '2020-03-08 10:00:00', 'kata'),"
           " (6, 0, 0, '2020-03-09', 'debit', 'email', '2020-03-09 10:00:00', 'other')");
  auto all = LoadClientLogs(5, true, &conn);
  ASSERT_TRUE(all);
  QStringList lines;
  for (const auto& row : all->Rows()) lines << FormatClientLogLine(*row);
  // Newest comes first. The year before the slash is taken from keltdatum, not from the event: the
  // print of 2020-03-06 shows 2019/000042, with the serial padded to six digits. Rows with inv_nr
  // 0 show no number, and the eszamla_payin row shows its operation without a text for the kind.
  EXPECT_EQ(lines, QStringList({"[2020.03.08 10:00:00]: 2020/000007 Számla másolat PDF-be exportálva (kata)",
                                "[2020.03.07 09:10:11]:   kiállítva (kata)",
                                "[2020.03.06 08:00:00]: 2019/000042 Számla első példánya nyomtatva/feltöltve (kata)",
                                "[2020.03.05 14:07:09]:  Folyószámla kivonat e-mailben továbbítva (admin)"}));
  // With false the same four rows shrink to two: the invoice and eszamla_payin rows drop out,
  // while invoice_copy and balance stay, still newest first.
  auto copies = LoadClientLogs(5, false, &conn);
  ASSERT_TRUE(copies);
  QStringList kinds;
  for (const auto& row : copies->Rows()) kinds << row->FieldByName("kind")->AsString();
  EXPECT_EQ(kinds, QStringList({"invoice_copy", "balance"}));
}

TEST_F(ProgramLogsTest, ApplicationLogKindsThroughTheSharedHandler) {
  // The call must pass without a handler and leave no row; the query at the end would list its
  // text if it had been written.
  AddAppLog("no handler yet", 2);  // nothing to write through
  TMySQLHandlerCore handler(&conn, &settings);
  SetSharedHandlerCore(&handler);
  AddAppLog("Printer error code: 16", 1);
  AddAppLog("mass storno", 2);
  AddAppLog("bad query", 0);
  // The handler is a local object, so the shared pointer is cleared before it goes out of scope.
  SetSharedHandlerCore(nullptr);
  // The codes 1, 2 and 0 come back as system, operation and sql in the order of writing, each with
  // user 7 from the session. Rows whose data starts with INSERT are left out of the comparison.
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(CONCAT(kind, ':', user_id, ':', data) ORDER BY id SEPARATOR '|') "
                       "FROM ledvik_logs WHERE data NOT LIKE 'INSERT%'"),
            "system:7:Printer error code: 16|operation:7:mass storno|sql:7:bad query");
}

TEST_F(ProgramLogsTest, OperatorLogRowHoldsEveryField) {
  // The three numbers are location, client and package in that order. The user id is no argument;
  // it comes from the settings.
  WriteOperatorLog(conn, settings, "Számla módosítva 'x'", "chng_invoice", 11, 22, 33);
  EXPECT_EQ(Row("host, facility, priority, level, tag, program, msg, seq, location_id, client_id, package_id, user_id",
                "logs"),
            "NodREL|user|notice|notice|0d|chng_invoice|Számla módosítva 'x'|0|11|22|33|7");
  // The age is worked out by the database against its own NOW(), so the test program's clock plays
  // no part.
  EXPECT_EQ(db->Scalar("SELECT ABS(TIMESTAMPDIFF(SECOND, datetime, NOW())) < 5 FROM logs"), "1");
  // The shared form: the program's connection and session.
  SetSharedConnection(&conn);
  // The settings were shared in SetUp, so only the connection had to be added. The ids left out
  // are stored as 0.
  WriteOperatorLog("Tétel törölve", "chng_inv_item");
  SetSharedConnection(nullptr);
  EXPECT_EQ(Row("program, msg, location_id, client_id, package_id, user_id", "logs"), "chng_inv_item|Tétel törölve|0|0|0|7");
}

// The operator's texts reach both logs as they are; a text Latin-2 cannot
// hold, or longer than the column, is stored converted and cut: the row is
// never lost. A row that cannot be written is answered false.
TEST_F(ProgramLogsTest, OperatorAndApplicationLogsKeepHostileTexts) {
  TMySQLHandlerCore handler(&conn, &settings);
  std::vector<test::HostileText> texts = test::HostileTexts();
  // Latin-2 takes one byte for each character, so 70000 characters exceed the 65535 that are kept.
  texts.push_back({"longer than the column", QString(70000, u'y'), false});
  // The euro sign is not in Latin-2, so this text needs both steps, conversion and cutting.
  texts.push_back({"long and not latin-2", QString(70000, QChar(0x20AC)), false});
  int id = 0;
  for (const test::HostileText& h : texts) {
    SCOPED_TRACE(h.name);
    ++id;
    // The running id goes in as the location, which lets the query below find exactly this text's
    // row.
    EXPECT_TRUE(WriteOperatorLog(conn, settings, h.text, "chng_invoice", id)) << conn.LastError().toStdString();
    EXPECT_TRUE(handler.WriteAppLog(h.text, AppLogKindName(2))) << conn.LastError().toStdString();
    // A storable text must come back unchanged; the others are compared with what FitLatin2 makes
    // of them.
    const QString stored = h.storable ? h.text : FitLatin2(h.text, 65535);
    auto logs = conn.Select(Sql("SELECT msg FROM logs WHERE location_id = %1", {id}));
    auto appLogs = conn.Select("SELECT data FROM ledvik_logs WHERE kind = 'operation' ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(logs && appLogs);
    ASSERT_EQ(logs->RowCount(), 1);
    EXPECT_EQ(logs->GetRow(0)->GetField(0)->AsString(), stored);
    ASSERT_EQ(appLogs->RowCount(), 1);
    EXPECT_EQ(appLogs->GetRow(0)->GetField(0)->AsString(), stored);
  }
  // The text has eight characters and the limit is seven. The euro sign, the two Japanese
  // characters and the sum sign each become one question mark, the spaces stay, and the final ő,
  // which Latin-2 does have, falls to the cut.
  EXPECT_EQ(FitLatin2(QStringLiteral("€ 日本 ∑ ő"), 7), QStringLiteral("? ?? ? "));
  // One row for each text: none lost and none written twice.
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM logs"), QString::number(texts.size()));
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE kind = 'operation'"), QString::number(texts.size()));
  // A program name longer than its column is cut as well.
  EXPECT_TRUE(WriteOperatorLog(conn, settings, "x", QString(60, u'p') + "ő"));
  // The name handed in has 61 characters, sixty p and one ő; 50 of them are kept.
  EXPECT_EQ(db->Scalar("SELECT CHAR_LENGTH(program) FROM logs ORDER BY id DESC LIMIT 1"), "50");
  // A failure is the caller's to see.
  db->Exec("RENAME TABLE logs TO logs_away");
  // With the table renamed the insert fails although the connection is still open, unlike the
  // closed connection tested elsewhere.
  EXPECT_FALSE(WriteOperatorLog(conn, settings, "elveszne", "chng_invoice"));
  // The name is put back because SetUp truncates this table for the next test.
  db->Exec("RENAME TABLE logs_away TO logs");
  EXPECT_FALSE(WriteOperatorLog("nincs kapcsolat", "chng_invoice"));  // no shared connection
}

TEST_F(ProgramLogsTest, ActiveClientGroupsByName) {
  // Zöld is inserted before Alma, so the expected order can only come from sorting by name; the
  // inactive and deleted groups must be missing.
  db->Exec("INSERT INTO client_groups (client_group_name, client_group_status) VALUES"
           " ('Zöld', 'active'), ('Alma', 'active'), ('Régi', 'inactive'), ('Törölt', 'deleted')");
  std::unique_ptr<TMySQLDataSet> groups;
  ASSERT_TRUE(LoadClientGroups(groups, &conn));
  QStringList names;
  for (const auto& row : groups->Rows()) names << row->GetField(1)->AsString();
  EXPECT_EQ(names, QStringList({"Alma", "Zöld"}));
  TMySQLConnection closed;
  // The pointer still holds the list loaded above. A failed load has to empty it, or the caller
  // would go on with old groups.
  EXPECT_FALSE(LoadClientGroups(groups, &closed));
  EXPECT_EQ(groups, nullptr);
}

TEST(PrinterStatus, FirstBitInOrderDecidesAndTonerLowIsReady) {
  // Combined bits show which one wins: 2 comes before 8, and 8 before 1024. Neither 0 nor 131072
  // alone has a text of its own.
  const std::pair<int, const char*> texts[] = {
      {8 | 1024, "Papír beragadt"}, {2 | 8, "Általános hiba"}, {16, "Papír kifogyott"},
      {512 | 4096, "Nem elérhető"}, {16384, "Nyomtatandó adatok feldolgozás alatt"}, {1024 | 8192, "Nyomtató várakozik"},
      {0, "Ismeretlen hiba"}, {131072, "Ismeretlen hiba"},
  };
  for (const auto& [status, text] : texts) EXPECT_EQ(PrinterStatusText(status), QString::fromUtf8(text)) << status;
  for (const auto& [status, error] : {std::pair{0, false}, {131072, false}, {131072 | 16, true}, {1024, true}})
    EXPECT_EQ(IsPrintError(status), error) << status;

  // The reader below captures this variable by reference, so changing it changes the next status
  // reported.
  int reported = 131072;
  SetPrinterStateReader([&](const QString&) {
    print::PrinterState s;
    s.status = reported;
    s.jobCount = 3;
    return s;
  });
  // 131072 alone is reported as 0. Together with another bit the number is passed on whole, as the
  // next check shows with 131072 | 8.
  EXPECT_EQ(GetPrinterStatus(), 0);
  reported = 131072 | 8;
  EXPECT_EQ(GetPrinterStatus(), 131072 | 8);
  EXPECT_EQ(GetPrinterJobCount(), 3);
  // The reader refers to a local variable, so it is removed before the test returns.
  SetPrinterStateReader(nullptr);
}
