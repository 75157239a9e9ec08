// The administration data on a database at the program's version: restore
// points through the agent stand-in (which marks them done in the database),
// release notes as news with per-user states, bugs, the file list and the
// deletion of every invoice.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "core/Constants.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/admin/AdminData.h"
#include "core/SystemSettings.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/AgentStandIn.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

namespace ledvik {
namespace {

using test::AgentStandIn;
using test::TestDatabase;
using test::TestServer;

class AdminDataTest : public ::testing::Test {
 protected:
  // The order matters: the settings need the open connection, and the handler needs both. The
  // agent's port is entered after ResetProgramValues, so that the reset cannot undo it.
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    db = std::make_unique<TestDatabase>("admin");
    test::CreateProgramSchema(*db);
    ASSERT_TRUE(test::ConnectTestDatabase(connection, *db));
    settings = std::make_unique<TSystemSettings>(&connection);
    // These session values come back in later checks: the user name as uname of a restore point,
    // the full name as bug_username, and the ID 5 as the user whose news states SetNewsState
    // changes, since that call takes no user of its own.
    settings->SetSessionValue(QStringLiteral("UserName"), QStringLiteral("kovacs"), true);
    settings->SetSessionValue(QStringLiteral("UserFullName"), QStringLiteral("Kovács Éva"), true);
    settings->SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    handler = std::make_unique<TMySQLHandler>(&connection, settings.get());
    ResetProgramValues();
    Program().tunnelAgentPort = agent.Port();
    // The agent does what Nodrel's does: carries out the order, marks it done.
    TestDatabase* d = db.get();
    // The hook keeps a plain pointer to the database, so it may be called only while db exists.
    // Tests that want a different agent replace the hook.
    agent.SetRestoreHook([d](const QString&, int id) {
      d->Exec(QStringLiteral("UPDATE inv_restore_points SET work_flag = 'noop' WHERE id = %1").arg(id));
    });
  }
  void TearDown() override {
    // The handler goes first, while the settings and the connection it was given pointers to are
    // still there. After a skipped SetUp the pointer is null and the reset does nothing.
    handler.reset();
    ResetProgramValues();
  }
  QString Scalar(const QString& sql) const { return db->Scalar(sql); }

  AgentStandIn agent;
  std::unique_ptr<TestDatabase> db;
  // Members are destroyed in reverse order of declaration, so connection must stay above settings
  // and handler, which both point to it.
  TMySQLConnection connection;
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

TEST_F(AdminDataTest, RestorePointMadeAndRestoredThroughTheAgent) {
  // Without invoices: the zero date and number 1.
  ASSERT_TRUE(handler->AdminData().AddRestorePoint(QStringLiteral("zárás után")));
  // The handler returns no id for the new point, so the tests read the highest one from the table.
  const QString first = Scalar("SELECT max(id) FROM inv_restore_points");
  EXPECT_EQ(Scalar("SELECT concat(datum, '|', num, '|', uname, '|', comment, '|', work_flag, '|', version) "
                   "FROM inv_restore_points WHERE id = " + first),
            QStringLiteral("1899-12-30|1|kovacs|zárás után|noop|1"));

  // The next point takes the latest date and, within that date, the highest number plus one:
  // 2024-05-10 has 7 and 12, which gives 13. Number 50 belongs to the day before and must not
  // count.
  db->Exec("INSERT INTO inv_main_header (inv_nr, keltdatum) VALUES (50, '2024-05-09'), (7, '2024-05-10'), "
           "(12, '2024-05-10')");
  ASSERT_TRUE(handler->AdminData().AddRestorePoint(QStringLiteral("második")));
  const QString second = Scalar("SELECT max(id) FROM inv_restore_points");
  EXPECT_EQ(Scalar("SELECT concat(datum, '|', num) FROM inv_restore_points WHERE id = " + second),
            QStringLiteral("2024-05-10|13"));

  TRowList points;
  ASSERT_TRUE(handler->AdminData().LoadRestorePoints(&points));
  ASSERT_EQ(points.size(), 2u);
  // Fields are read by position: 5 is the id, 1 the number and 3 the comment.
  EXPECT_EQ(points[0]->GetField(5)->AsString(), second);  // newest first
  EXPECT_EQ(points[0]->GetField(1)->AsInteger(), 13);

  ASSERT_TRUE(handler->AdminData().RestoreToPoint(first.toInt()));
  // Each new point sends one backup order with its own id, and restoring sends one restore order
  // with the id of the chosen point. A repeated or missing order would change this list.
  EXPECT_EQ(agent.Notices(), (QStringList{"invbackup " + first, "invbackup " + second, "invrestore " + first}));
  EXPECT_EQ(Scalar("SELECT work_flag FROM inv_restore_points WHERE id = " + first), QStringLiteral("noop"));
}

// The in-database scheme: a row with the newest invoice's date and number,
// the user, the comment and the day it was made; no order to the agent.
TEST_F(AdminDataTest, LegacyRestorePointIsARowOfItsOwnScheme) {
  // The count is taken before the calls, so the later comparison shows that none of them connected
  // to the agent.
  const int connections = agent.Connections();
  ASSERT_TRUE(handler->AdminData().AddRestorePointLegacy(QStringLiteral("régi séma")));
  // The same three invoices as in the agent's test, but this scheme stores the newest number
  // itself, 12 and not 13, and 0 when there is no invoice. The rows carry version 0, where the
  // agent's points carry 1.
  db->Exec("INSERT INTO inv_main_header (inv_nr, keltdatum) VALUES (50, '2024-05-09'), (7, '2024-05-10'), "
           "(12, '2024-05-10')");
  ASSERT_TRUE(handler->AdminData().AddRestorePointLegacy(QStringLiteral("második")));
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT_WS('|', datum, num, uname, comment, version) ORDER BY id) "
                   "FROM inv_restore_points"),
            QStringLiteral("1899-12-30|0|kovacs|régi séma|0,2024-05-10|12|kovacs|második|0"));
  EXPECT_EQ(agent.Connections(), connections);
  // The day it was made: created on this layout, datum_cr on the old one.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_restore_points WHERE DATE(created) = CURDATE()"), "2");
  // With the extra column present the same call must fill datum_cr, so the choice of column
  // follows the table's layout at the time of the call.
  db->Exec("ALTER TABLE inv_restore_points ADD COLUMN datum_cr DATE");
  ASSERT_TRUE(handler->AdminData().AddRestorePointLegacy(QStringLiteral("harmadik")));
  EXPECT_EQ(Scalar("SELECT datum_cr = CURDATE() FROM inv_restore_points WHERE comment = 'harmadik'"), "1");
  // Points of this scheme are not the agent's: its list leaves them out.
  TRowList points;
  ASSERT_TRUE(handler->AdminData().LoadRestorePoints(&points));
  EXPECT_TRUE(points.empty());
  // A newest invoice that cannot be read makes no point.
  db->Exec("RENAME TABLE inv_main_header TO inv_main_header_away");
  // Renaming the table makes the invoice query fail. The call must then answer false before it
  // inserts, so the count stays at the three earlier points.
  EXPECT_FALSE(handler->AdminData().AddRestorePointLegacy(QStringLiteral("negyedik")));
  db->Exec("RENAME TABLE inv_main_header_away TO inv_main_header");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_restore_points"), "3");
}

TEST_F(AdminDataTest, UnfinishedOrdersAnswerFalseAndStayUnlisted) {
  // With an empty hook nobody writes 'noop' into the row, so the wait for the agent runs out. It
  // is cut to 200 ms to keep the test short.
  agent.SetRestoreHook({});  // an agent that never gets done
  handler->AdminData().FRestorePointWaitMs = 200;
  EXPECT_FALSE(handler->AdminData().AddRestorePoint(QStringLiteral("silent")));
  // The row is inserted before the order is served, and it stays in the table with its 'backup'
  // flag when the wait ends without success.
  EXPECT_EQ(Scalar("SELECT work_flag FROM inv_restore_points"), QStringLiteral("backup"));

  // Local mode orders nothing from the agent: the program serves it itself.
  QTemporaryDir data;
  // In local mode the dump is written under the data folder, so the folder has to be set before
  // the point is made.
  SetDataFolder(data.path());
  Program().localMode = true;
  const int before = agent.Connections();
  EXPECT_TRUE(handler->AdminData().AddRestorePoint(QStringLiteral("local")));
  EXPECT_EQ(agent.Connections(), before);
  // TearDown does not touch the data folder, so the test puts it back itself before the temporary
  // directory is removed.
  SetDataFolder(QString());

  TRowList points;
  ASSERT_TRUE(handler->AdminData().LoadRestorePoints(&points));
  // The table now holds two rows, but "silent" still has the flag 'backup' and is left out of the
  // list.
  ASSERT_EQ(points.size(), 1u);  // only the point that was served
  EXPECT_EQ(points[0]->GetField(3)->AsString(), QStringLiteral("local"));
}

// Local mode has no agent: the program dumps the database itself into the
// data folder (owner only), restores from that dump, and the list of points
// survives the restore. A point without its dump fails and stays listed.
TEST_F(AdminDataTest, InLocalModeTheProgramServesRestorePointsItself) {
  QTemporaryDir data;
  SetDataFolder(data.path());
  Program().localMode = true;
  db->Exec("INSERT INTO inv_main_header (inv_nr, keltdatum, client_name) VALUES (1, '2024-05-10', 'Kiss Árpád')");
  ASSERT_TRUE(handler->AdminData().AddRestorePoint(QStringLiteral("helyi")));
  const QString id = Scalar("SELECT max(id) FROM inv_restore_points");
  EXPECT_EQ(Scalar("SELECT work_flag FROM inv_restore_points WHERE id = " + id), "noop");
  EXPECT_TRUE(agent.Commands().isEmpty());
  const QString folder = QDir(data.path()).filePath("restore_points");
  // The dump's name joins the database name and the point's id, so points of different databases
  // can share the folder.
  const QString dump = QDir(folder).filePath(db->name() + "_" + id + ".sql");
  ASSERT_TRUE(QFileInfo::exists(dump));
  // In Qt's permission bits 0x0070 stands for the group and 0x0007 for others, so the mask 0x0077
  // leaves the owner's bits out of the check.
  EXPECT_EQ(QFile::permissions(dump) & 0x0077, 0);  // no group or other bits
  EXPECT_EQ(QFile::permissions(folder) & 0x0077, 0);
  // Hidden files are listed too, so a temporary file left beside the finished dump would also fail
  // the test.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(dump).fileName()});

  // Two changes made after the first point: a new invoice and a changed client name. The restore
  // must undo both, which leaves the single row "1:Kiss Árpád".
  db->Exec("INSERT INTO inv_main_header (inv_nr, keltdatum) VALUES (2, '2024-05-11')");
  db->Exec("UPDATE inv_main_header SET client_name = 'más' WHERE inv_nr = 1");
  ASSERT_TRUE(handler->AdminData().AddRestorePoint(QStringLiteral("később")));
  // The first dump was made before the second point existed, so the table of points cannot simply
  // be taken from the dump, or the second point would be lost.
  ASSERT_TRUE(handler->AdminData().RestoreToPoint(id.toInt()));
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(inv_nr, ':', client_name) FROM inv_main_header"), "1:Kiss Árpád");
  TRowList points;
  ASSERT_TRUE(handler->AdminData().LoadRestorePoints(&points));
  EXPECT_EQ(points.size(), 2u);  // the later point is still there

  QFile::remove(dump);
  // Without the dump the restore answers false, and the flag must stay 'noop', because a point
  // with another flag would drop out of the list.
  EXPECT_FALSE(handler->AdminData().RestoreToPoint(id.toInt()));
  EXPECT_EQ(Scalar("SELECT work_flag FROM inv_restore_points WHERE id = " + id), "noop");
  SetDataFolder(QString());
}

TEST_F(AdminDataTest, ReleaseNotesAreWrittenOncePerVersion) {
  // Versions 8.0 to 8.45 make 46 rows, so one version is missing and the call must add just 8.46,
  // giving 47. The rows already there are not written again.
  for (int minor = 0; minor <= 45; ++minor)
    db->Exec(QStringLiteral("INSERT INTO news (application, version, header, data) VALUES ('ledvik', '8.%1', 'h', 'd')")
                 .arg(minor));
  handler->InitReleaseNews();
  EXPECT_EQ(Scalar("SELECT count(*) FROM news"), QStringLiteral("47"));
  EXPECT_EQ(Scalar("SELECT header FROM news WHERE version = '8.46'"), QStringLiteral("LedVIK 8.46 fontosabb változások"));
  EXPECT_TRUE(Scalar("SELECT data FROM news WHERE version = '8.46'").startsWith(QStringLiteral("<h3>LedVIK 8.46</h3>")));

  // From an empty table the first call writes all 47 versions, 8.0 to 8.46, and the second call
  // must add nothing.
  db->Exec("DELETE FROM news");
  handler->InitReleaseNews();
  handler->InitReleaseNews();
  EXPECT_EQ(Scalar("SELECT count(*) FROM news"), QStringLiteral("47"));
  EXPECT_EQ(Scalar("SELECT count(*) FROM news WHERE data LIKE '<h3>LedVIK 8.%' AND application = 'ledvik'"),
            QStringLiteral("47"));
}

TEST_F(AdminDataTest, NewsStatesPerUser) {
  handler->InitReleaseNews();
  bool somethingNew = false;
  // LoadNews gives two answers: the rows the user may still see, and through somethingNew whether
  // one of them has not been read yet.
  TRowList news = handler->AdminData().LoadNews(5, somethingNew);
  ASSERT_EQ(news.size(), 1u);  // only this version's
  EXPECT_TRUE(somethingNew);

  ASSERT_TRUE(handler->AdminData().SetNewsState(false, news));
  news = handler->AdminData().LoadNews(5, somethingNew);
  EXPECT_EQ(news.size(), 1u);  // read: shown on request, not as new
  EXPECT_FALSE(somethingNew);
  handler->AdminData().LoadNews(6, somethingNew);
  EXPECT_TRUE(somethingNew);  // another user has not opened it

  // With true the news is put away for this user: it no longer comes back at all, where false
  // merely marked it as read.
  ASSERT_TRUE(handler->AdminData().SetNewsState(true, news));
  EXPECT_TRUE(handler->AdminData().LoadNews(5, somethingNew).empty());
  EXPECT_FALSE(somethingNew);
  // Both state changes end in one row for the user, so the second call replaces the first state
  // and does not add a row beside it.
  EXPECT_EQ(Scalar("SELECT count(*) FROM news_reads WHERE user_id = 5"), QStringLiteral("1"));
}

TEST_F(AdminDataTest, NewsListFillsTheSkeletons) {
  ProgramValues program;
  program.newsBoxSkeleton = QStringLiteral("<div>%s|%s</div>");
  program.newsSkeleton = QStringLiteral("<html>%s</html>");
  // The context keeps a pointer to this local object, so it is set back to null before the test
  // returns.
  handler->DataContext().SetProgram(&program);
  // The header contains "%s" and the body a percent sign. Both must come out unchanged, so text
  // that has been filled in must not be searched for placeholders again.
  db->Exec("INSERT INTO news (application, version, header, data) VALUES ('ledvik', '8.46', 'Fej %s', '<p>100%</p>'), "
           "('ledvik', '8.46', 'Második', 'szöveg')");
  bool somethingNew = false;
  const TRowList news = handler->AdminData().LoadNews(5, somethingNew);
  QString html;
  handler->AdminData().FormatNewsList(news, html);
  EXPECT_EQ(html, QStringLiteral("<html><div>Fej %s|<p>100%</p></div><div>Második|szöveg</div></html>"));
  // An empty list still gives the outer skeleton, with nothing in the place of the boxes.
  handler->AdminData().FormatNewsList({}, html);
  EXPECT_EQ(html, QStringLiteral("<html></html>"));
  handler->DataContext().SetProgram(nullptr);
}

TEST_F(AdminDataTest, Bugs) {
  // Codes outside 0 to 3, here 4 and -1, fall back to "noticed".
  const std::pair<int, const char*> names[] = {{0, "noticed"}, {1, "working"}, {2, "finished"},
                                               {3, "failed"},  {4, "noticed"}, {-1, "noticed"}};
  for (const auto& [code, name] : names) EXPECT_EQ(BugStatusName(code), QLatin1String(name)) << code;

  // NewBug stores a row at once, with the user's full name and the text "empty", and returns its
  // id. UpdateBug then fills that row in.
  const int a = handler->AdminData().NewBug();
  const int b = handler->AdminData().NewBug();
  const int c = handler->AdminData().NewBug();
  ASSERT_GT(a, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT concat(bug_username, '|', bug_msg) FROM bugs WHERE bug_id = %1").arg(a)),
            QStringLiteral("Kovács Éva|empty"));
  ASSERT_TRUE(handler->AdminData().UpdateBug(1, QStringLiteral("nyomtatás 'hiba'"), a));
  ASSERT_TRUE(handler->AdminData().UpdateBug(2, QStringLiteral("kész"), b));
  ASSERT_TRUE(handler->AdminData().UpdateBug(3, QStringLiteral("nem megy"), c));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT bug_msg FROM bugs WHERE bug_id = %1").arg(a)), QStringLiteral("nyomtatás 'hiba'"));

  TRowList open, all;
  // With false the finished (2) and failed (3) bugs are left out, so of the three only the one
  // being worked on remains. With true all three come back.
  ASSERT_TRUE(handler->AdminData().LoadBugs(&open, false));
  ASSERT_TRUE(handler->AdminData().LoadBugs(&all, true));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->GetField(3)->AsString(), QStringLiteral("working"));
  EXPECT_EQ(all.size(), 3u);
}

// A bug report's text, a restore point's comment and a news header come back
// as they were given; a text Latin-2 cannot hold is refused with a message and
// leaves nothing behind.
TEST_F(AdminDataTest, HostileTextsInBugsRestorePointsAndNews) {
  // Reads one value through the program's own connection, the one that wrote it. A failed query
  // and a missing row both give "(no row)", which the refused news header is checked against.
  auto text = [this](const TSql& sql) {
    auto data = connection.Select(sql);
    return data && data->RowCount() == 1 ? data->GetRow(0)->GetField(0)->AsString() : QStringLiteral("(no row)");
  };
  int n = 0;
  for (const test::HostileText& h : test::HostileTexts()) {
    SCOPED_TRACE(h.name);
    // A version of its own for each round, "t1", "t2" and so on, lets the header query find just
    // the row of this round.
    const QString version = QStringLiteral("t") + QString::number(++n);
    const int bug = handler->AdminData().NewBug();
    ASSERT_GT(bug, 0);
    const int points = Scalar("SELECT COUNT(*) FROM inv_restore_points").toInt();
    EXPECT_EQ(handler->AdminData().UpdateBug(1, h.text, bug), h.storable);
    // The error is copied right after each call, because the next call on the same connection may
    // replace it.
    const QString bugError = connection.LastError();
    EXPECT_EQ(handler->AdminData().AddRestorePoint(h.text), h.storable);
    const QString pointError = connection.LastError();
    handler->AdminData().InsertNews(QStringLiteral("help_8_0"), h.text, version);
    const QString newsError = connection.LastError();
    const QString bugText = text(Sql("SELECT bug_msg FROM bugs WHERE bug_id = %1", {bug}));
    const QString comment = text("SELECT comment FROM inv_restore_points ORDER BY id DESC LIMIT 1");
    const QString header = text(Sql("SELECT header FROM news WHERE version = %1", {SqlText(version)}));
    if (h.storable) {
      EXPECT_EQ(bugText, h.text);
      EXPECT_EQ(comment, h.text);
      EXPECT_EQ(header, h.text);
    } else {
      // The refused update leaves the text that NewBug wrote. The comment read above is not
      // compared here, since after a refusal it belongs to an earlier point.
      EXPECT_EQ(bugText, QStringLiteral("empty"));
      EXPECT_TRUE(bugError.contains(QStringLiteral("\"bug_msg\" mező"))) << bugError.toStdString();
      EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_restore_points").toInt(), points);
      EXPECT_TRUE(pointError.contains(QStringLiteral("\"comment\" mező"))) << pointError.toStdString();
      EXPECT_EQ(header, QStringLiteral("(no row)"));
      EXPECT_TRUE(newsError.contains(QStringLiteral("\"header\" mező"))) << newsError.toStdString();
    }
  }
}

TEST_F(AdminDataTest, CoreFileNames) {
  db->Exec("INSERT INTO core_files (file_sname, file_path) VALUES ('version', '/etc/nodrel/version'), "
           "('contract_a', '/srv/a.rtf')");
  QStringList names;
  ASSERT_TRUE(handler->AdminData().LoadCoreFileNames(names));
  // After the installation's own rows, in table order.
  EXPECT_EQ(names.mid(names.size() - 2), (QStringList{QStringLiteral("version"), QStringLiteral("contract_a")}));
}

TEST_F(AdminDataTest, DeleteAllInvoicesEmptiesInvoicesAndPaymentsOnly) {
  // Puts a row into the tables to be emptied and also into those that must keep theirs: the client
  // and the cache entry stay, and the client just loses its last invoice date.
  db->Exec("INSERT INTO inv_main_header (inv_nr, keltdatum, location_id) VALUES (1, '2024-01-05', 3)");
  db->Exec("INSERT INTO inv_main_befizetes (inv_id) VALUES (1)");
  db->Exec("INSERT INTO inv_restore_points (datum) VALUES ('2024-01-01')");
  db->Exec("INSERT INTO inv_clients (location_id, last_inv_date) VALUES (3, '2024-01-05')");
  db->Exec("INSERT INTO inv_cache (location_id) VALUES (3)");
  // Both number generators are moved away from 0, so the later "0,0" shows that the deletion reset
  // them.
  db->Exec("UPDATE settings SET param_value = '17' WHERE param_name IN ('invoice_id_gen', 'invoice_kp_id_gen')");

  ASSERT_TRUE(handler->AdminData().DeleteAllInvoices());
  for (const char* table : {"inv_main_header", "inv_main_befizetes", "inv_restore_points", "client_logs"})
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), QStringLiteral("0")) << table;
  EXPECT_EQ(Scalar("SELECT count(*) FROM inv_clients WHERE last_inv_date IS NULL"), QStringLiteral("1"));
  EXPECT_EQ(Scalar("SELECT group_concat(param_value) FROM settings WHERE param_name IN "
                   "('invoice_id_gen', 'invoice_kp_id_gen')"),
            QStringLiteral("0,0"));
  EXPECT_EQ(Scalar("SELECT count(*) FROM inv_cache"), QStringLiteral("1"));  // the cache is left alone

  // A database without client_logs: false, and everything before it is empty.
  db->Exec("INSERT INTO inv_main_header (inv_nr, keltdatum) VALUES (2, '2024-02-01')");
  db->Exec("INSERT INTO inv_main_header_bejovo (inv_nr, keltdatum) VALUES (2, '2024-02-01')");
  db->Exec("DROP TABLE client_logs");
  // The tables emptied before the failing statement stay empty, so the deletion is not all or
  // nothing, and a false answer does not mean that the data is still there.
  EXPECT_FALSE(handler->AdminData().DeleteAllInvoices());
  EXPECT_EQ(Scalar("SELECT count(*) FROM inv_main_header"), QStringLiteral("0"));
  EXPECT_EQ(Scalar("SELECT count(*) FROM inv_main_header_bejovo"), QStringLiteral("0"));
}

}  // namespace
}  // namespace ledvik
