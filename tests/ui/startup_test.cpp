// The start-up from the command line to the shown main window: the login
// switch, local mode and the tunnel, the login refusals, the mode and
// maintenance gates, the cash desk, and the single-instance lock.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "core/InstanceGuard.h"
#include "data/MySQLHandler.h"
#include "data/clients/ClientData.h"
#include "core/SystemSettings.h"
#include "core/Vocabulary.h"
#include "core/db/ClientLibrary.h"
#include "core/net/TPLinkConnection.h"
#include "ui/LoginForm.h"
#include "ui/MainForm.h"
#include "ui/StartUp.h"
#include "tests/ui/MemoryUserValues.h"
#include "tests/support/AgentStandIn.h"
#include "tests/support/LoopbackSshd.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

namespace ledvik {
namespace {

using test::TestServer;

// A login switch breaks into five items: user, password, host, port and the tunnel word. Switch
// names match in any letter case, and /NOSSL works before or after the login.
TEST(LoginSwitch, ItemsAndTunnelWord) {
  struct Case {
    QStringList args;
    QStringList items;
  };
  const Case cases[] = {
      {{"ledvik", "/LOGIN:anna:titok@10.0.0.1"}, {"anna", "titok", "10.0.0.1", "5012", "ssl"}},
      {{"ledvik", "/login:anna:titok@10.0.0.1:2222"}, {"anna", "titok", "10.0.0.1", "2222", "ssl"}},
      {{"ledvik", "/NOSSL", "/LOGIN:anna:titok@srv"}, {"anna", "titok", "srv", "5012", "nossl"}},
      {{"ledvik", "/LOGIN:anna:titok@srv", "/nossl"}, {"anna", "titok", "srv", "5012", "nossl"}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(HasLoginSwitch(c.args));
    EXPECT_EQ(ParseLoginSwitch(c.args), c.items) << c.args.join(' ').toStdString();
  }
  // Neither /NOSSL alone nor a word without the leading slash counts as a login switch.
  EXPECT_FALSE(HasLoginSwitch({"ledvik", "/NOSSL", "LOGIN:x"}));
}

// The clean-up judges files by the number in their names: an instance for the key, version,
// screenshot and tunnel files, a process id for the logs. What is running comes in through
// CleanUpFacts, so no real process is needed.
TEST(ExitCleanUp, LeavesWhatALiveCopyHolds) {
  QTemporaryDir dir;
  // Instance 7 is this copy, 8 a live one and 9 a dead one. Log 100 is this copy's own, 200
  // belongs to a live process and 300 to a dead one. Nodrel.ini and notes.txt must survive both
  // rounds.
  const QStringList files = {"nodkey7", "nodkey8", "nodkey9", "version8", "screenshot7.jpg", "Lua5.19.dll",
                             "nodrel_tunnel7", "Ledvik100.log", "Ledvik200.log", "Ledvik300.log",
                             "DejaVu.ttf", "Nodrel.ini", "notes.txt"};
  for (const QString& f : files) {
    QFile file(dir.filePath(f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  CleanUpFacts facts;
  facts.ownInstance = "7";
  facts.ownProcessId = 100;
  // This copy lists itself among the running ones too, yet its own files are still removed; only
  // the other running instances protect theirs.
  facts.runningInstances = {"7", "8"};
  facts.processAlive = [](qint64 pid) { return pid == 100 || pid == 200; };
  QStringList removed = CleanUpDataFolder(dir.path(), dir.filePath("Ledvik100.log"), facts);
  removed.sort();
  // This copy's files but its log, the dead copy's, the log of a dead process;
  // the live copy's files and the shared font stay.
  EXPECT_EQ(removed, QStringList({"Ledvik300.log", "Lua5.19.dll", "nodkey7", "nodkey9", "nodrel_tunnel7",
                                  "screenshot7.jpg"}));
  // Alone, the copy also takes the shared files.
  facts.runningInstances = {"7"};
  // Works on what the first round left. With 8 no longer running, nodkey8 and version8 go along
  // with the shared font. Ledvik200.log stays, because logs follow the process id and 200 is still
  // alive.
  EXPECT_EQ(CleanUpDataFolder(dir.path(), dir.filePath("Ledvik100.log"), facts),
            QStringList({"DejaVu.ttf", "nodkey8", "version8"}));
  EXPECT_TRUE(QFile::exists(dir.filePath("Ledvik100.log")));
  EXPECT_TRUE(QFile::exists(dir.filePath("Nodrel.ini")));
}

// The start-up's users on a database at the program's version: "demo" with the
// full invoicing level and the incoming right, "olvaso" with read level only,
// "nincs" without the invoicing right.
void BuildStartUpDatabase(const test::TestDatabase& db) {
  test::CreateProgramSchema(db);
  // Emptied first, so the user and group ids used throughout the tests belong to the rows added
  // here.
  db.Exec("DELETE FROM users; DELETE FROM groups; DELETE FROM users_eula_agreement;"
          "INSERT INTO groups (group_id, group_rights) VALUES (1, 'XYEHC'), (2, 'x'), (3, 'e')");
  db.Exec("INSERT INTO users (user_id, username, encrypt_password, password, fullname, group_id, status,"
          " login_reject_counter, last_logged_in, login_password_validation) VALUES"
          " (1, 'demo', '', 'jelszo', 'Demo Dóra', 1, 'active', 0, NOW(), CURDATE()),"
          " (2, 'olvaso', '', 'jelszo', 'Olvasó Ottó', 2, 'active', 0, NOW(), CURDATE()),"
          " (3, 'nincs', '', 'jelszo', 'Nincs Nándor', 3, 'active', 0, NOW(), CURDATE())");
  db.Exec("INSERT INTO users_eula_agreement (user_id, agree_date) VALUES (1, NOW()), (2, NOW()), (3, NOW())");
  db.Exec("UPDATE settings SET param_value = 'Példa Net Kft.' WHERE param_name = 'company_name'");
}

// Runs TMainForm's start-up against state that belongs to the whole process: the program values,
// the configuration, the data folder, the shared settings and connection, and the login dialog
// hook. SetUp fills all of it and TearDown puts it back. In the tests Start returns -1 when the
// main window may be shown, 1 when the start-up is refused or cancelled, and 0 when it ends
// because the tax test is missing.
class StartUpTest : public test::SharedDatabaseTest<BuildStartUpDatabase> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Done before the Program() fields are set further down, since a later reset would clear them.
    ResetProgramValues();
    ResetProgramEnd();
    SetDataFolder(tmp.filePath("Nodrel"));
    QDir().mkpath(DataFolder());
    InstallConfig config;
    config.SetValue("database", "user", TestServer().user);
    config.SetValue("database", "password", TestServer().password);
    // The same phrase keys the AES_ENCRYPT call below; if the two differ, the local logins fail.
    config.SetValue("database", "key_phrase", "helyi kulcs");
    config.SetValue("maker", "support_user", "tamogatas");
    InstallConfig::SetCurrent(config);
    Program().databaseName = db->name();
    // Both ports lead to the test server, so a local login needs no tunnel.
    Program().localModeDatabasePort = TestServer().port;
    Program().databasePort = TestServer().port;
    // Local logins check an encrypted password, so user 1 gets one. The others keep a plain
    // password, which the tunnel test uses; tests that log them in locally encrypt theirs first.
    db->Exec("UPDATE users SET password = AES_ENCRYPT('helyi-jelszo', SHA2('helyi kulcs', 512)) WHERE user_id = 1");
    db->Exec("UPDATE users SET password = 'jelszo' WHERE user_id > 1");
    // The database is shared between the tests, so counters, maintenance settings, cash desks and
    // log rows of an earlier one are cleared here.
    db->Exec("UPDATE users SET login_reject_counter = 0");
    db->Exec("DELETE FROM settings WHERE param_name IN ('last_success_nav_test', 'maintenance_active', "
             "'maintenance_time', 'maintenance_duration')");
    // Without this row the start-up ends early, as the missing tax test below shows, so every test
    // starts with it in place.
    db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('last_success_nav_test', '2020-01-01')");
    db->Exec("DELETE FROM inv_penztarak; DELETE FROM logs");
    settings = std::make_unique<TSystemSettings>(&shared);
    SetSharedSettings(settings.get());
    SetSharedConnection(&shared);
    // Replaces the login window. Each call is counted and takes the next prepared answer; with
    // none left it reports a cancel, which also ends the retries after a refused login.
    StartUpLoginDialog() = [this](TLoginChoice& choice, QWidget*) {
      ++dialogs;
      if (dialogAnswers.isEmpty()) return false;
      choice = dialogAnswers.takeFirst();
      return true;
    };
  }
  // The order matters: the main window goes first, while the connection and settings are still
  // registered. The global pointers are then cleared before the objects behind them are destroyed,
  // and the tunnel is unregistered before it is deleted.
  void TearDown() override {
    main.reset();
    SetSharedConnection(nullptr);
    SetSharedSettings(nullptr);
    SetProgramTunnel(nullptr);
    tunnel.reset();
    // The hook captured this fixture, so it has to be replaced by the real dialog before the
    // fixture is gone.
    StartUpLoginDialog() = [](TLoginChoice& c, QWidget* p) { return TLoginForm::Execute(c, p); };
    SetDataFolder(QString());
    InstallConfig::SetCurrent(InstallConfig());
    ResetProgramEnd();
    ResetProgramValues();
  }
  // Each call builds a new main window and then destroys the former one, so pointers taken from
  // `main` are stale after the next Start.
  int Start(const QStringList& args) {
    main = std::make_unique<TMainForm>();
    return main->FormCreate(QStringList{"ledvik"} + args);
  }
  // "localhost" as the server is what selects local mode.
  QString LocalLogin(const char* user, const char* password) {
    return QString("/LOGIN:%1:%2@localhost").arg(user, password);
  }

  QTemporaryDir tmp;
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues values;
  TMySQLConnection shared;
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMainForm> main;
  std::unique_ptr<TPLinkConnection> tunnel;
  QList<TLoginChoice> dialogAnswers;
  int dialogs = 0;
};

TEST_F(StartUpTest, LoginSwitchInLocalModeReachesTheMainWindow) {
  db->Exec("UPDATE settings SET param_value = '' WHERE param_name = 'clients_table'");
  ASSERT_EQ(Start({LocalLogin("demo", "helyi-jelszo")}), -1) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(Program().localMode);
  EXPECT_EQ(settings->UserName(), "demo");
  // A command-line login starts no watchdog and writes no login record.
  EXPECT_FALSE(main->MySQLTestTimer->isActive());
  // The login table stays empty, while the line below finds the entry in ledvik_logs; its cash
  // desk is blank because no desk exists in this test.
  EXPECT_EQ(db->Scalar("SELECT count(*) FROM logs WHERE program = 'ndlogin'"), "0");
  EXPECT_EQ(db->Scalar("SELECT count(*) FROM ledvik_logs WHERE data LIKE 'Felhasznalo belepett (penztar: , felhasznalo: 1)%'"), "1");
  main->show();
  EXPECT_EQ(main->windowTitle(), "LedVIK-CF " + VersionText());
  // Company and user only; a third part appears once a cash desk is chosen.
  EXPECT_EQ(main->lbStatus->text(), "Példa Net Kft.,   Demo Dóra     ");
  EXPECT_TRUE(main->Entry("miSugo")->isEnabled());
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
}

// A refused switch login falls back to the dialog. No answer is prepared, so the dialog is
// cancelled and Start returns 1.
TEST_F(StartUpTest, LoginRefusalsShowTheirTextAndEndAtTheDialog) {
  struct Case {
    const char* user;
    const char* password;
    QString box;
  };
  // The first user fails on the password. The second has a valid password, but a group with only
  // the right 'e', so the refusal comes from the missing invoicing right.
  const Case cases[] = {
      {"demo", "rossz", "HIBA: \r\n" + LoginFailureText(kLoginWrong, false)},
      {"nincs", "helyi-jelszo", "HIBA: \r\nSajnálom, Önnek nincs jogosultsága a számlázó rendszer használatához! A LedVIK "
                                "most kijelentkezik a szerverről."},
  };
  // SetUp leaves this password plain; without the encryption the case would fail on the password
  // and never get to the rights.
  db->Exec("UPDATE users SET password = AES_ENCRYPT('helyi-jelszo', SHA2('helyi kulcs', 512)) WHERE user_id = 3");
  for (const Case& c : cases) {
    boxes.Clear();
    dialogs = 0;
    EXPECT_EQ(Start({LocalLogin(c.user, c.password)}), 1) << c.user;  // the dialog was cancelled
    EXPECT_EQ(dialogs, 1) << c.user;
    // value(0) gives an empty text when no box was shown, so the check fails instead of reading
    // past the end.
    EXPECT_EQ(boxes.Texts().value(0), c.box) << c.user;
  }
  // Only the missing right is recorded, under the switch's user name.
  EXPECT_EQ(db->Scalar("SELECT count(*) FROM logs WHERE program = 'ndlogin' AND msg LIKE '%nincs%'"), "1");
}

TEST_F(StartUpTest, DialogLoginStartsTheWatchdogAndRecordsTheLogin) {
  TLoginChoice wrong;
  wrong.serverAddress = "LOCALHOST";  // any letter case means local mode
  wrong.userName = "demo";
  wrong.password = "rossz";
  // A copy that differs in the password alone, so the second attempt succeeds for that reason
  // only.
  TLoginChoice right = wrong;
  right.password = "helyi-jelszo";
  dialogAnswers = {wrong, right};
  ASSERT_EQ(Start({}), -1) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(dialogs, 2);
  EXPECT_TRUE(Program().localMode);
  EXPECT_TRUE(main->MySQLTestTimer->isActive());
  EXPECT_EQ(boxes.Texts(), QStringList{"HIBA: \r\n" + LoginFailureText(kLoginWrong, false)});
  // Two records after two dialog attempts, whereas the successful switch login above leaves none.
  EXPECT_EQ(db->Scalar("SELECT count(*) FROM logs WHERE program = 'ndlogin'"), "2");
  // The watchdog came with the connection's lost-session hook: the first data
  // call that finds the session killed ends the program, before any tick.
  TMySQLConnection& c = main->FHandler->Connection();
  int id = 0;
  // The session's own id is read through the program's connection, so that the test's separate
  // connection can kill exactly that session.
  ASSERT_TRUE(c.SelectInt(id, TSql("SELECT CONNECTION_ID()")));
  db->Exec("KILL CONNECTION " + QString::number(id));
  // The failure also shows that the connection was not quietly renewed, since a new session would
  // have answered.
  EXPECT_FALSE(c.SelectInt(id, TSql("SELECT CONNECTION_ID()")));
  // Checked before any event is processed: the watchdog stops within the failed call itself. The
  // events are then run for the message, which must come once.
  EXPECT_FALSE(main->MySQLTestTimer->isActive());
  QApplication::processEvents();
  EXPECT_EQ(boxes.Texts().count("Az adatbázis kiszolgálóval megszakadt a kapcsolat, ezért a program most bezárul!"), 1);
  EXPECT_TRUE(ProgramEndRequested());
}

TEST_F(StartUpTest, ModeAndMaintenanceGates) {
  struct Case {
    const char* name;
    const char* user;
    QStringList switches;
    const char* maintenanceEnd;  // seconds from now, SQL; empty: none
    int exitCode;
    const char* box;             // the start of the one box shown, empty: none
  };
  // Read level is refused for the debug and test modes, full level passes. The time left is told
  // in whole minutes: 150 seconds reads as 2, not 3, and 30 seconds still reads as 1. Maintenance
  // that ended a second ago no longer blocks.
  const Case cases[] = {
      {"debug at read level", "olvaso", {"/DEBUG"}, "", 1, "Önnek nincsen joga a programot a kívánt üzemmódban használni!"},
      {"release test at read level", "olvaso", {"/test"}, "", 1,
       "Önnek nincsen joga a programot a kívánt üzemmódban használni!"},
      {"release test at full level", "demo", {"/TEST"}, "", -1, ""},
      {"service at full level", "demo", {"/SERVICE"}, "", -1, ""},
      {"maintenance ends in 30 s", "demo", {}, "30", 1, "Figyelem!\r\n\r\nA NodREL szerver KARBANTARTÁS MÓDBAN van!\r\n\r\n"
                                                       "A karbantartás még 1 percig tart."},
      {"maintenance ends in 150 s", "demo", {}, "150", 1, "Figyelem!\r\n\r\nA NodREL szerver KARBANTARTÁS MÓDBAN van!\r\n\r\n"
                                                        "A karbantartás még 2 percig tart."},
      {"maintenance ended a second ago", "demo", {}, "-1", -1, ""},
  };
  // Encrypts the password of each user, since the cases log in both "demo" and "olvaso" locally.
  db->Exec("UPDATE users SET password = AES_ENCRYPT('helyi-jelszo', SHA2('helyi kulcs', 512))");
  for (const Case& c : cases) {
    boxes.Clear();
    // Clears the previous case's window, which would otherwise still block the cases without
    // maintenance.
    db->Exec("DELETE FROM settings WHERE param_name LIKE 'maintenance_%'");
    // The start is counted back from the wanted end. The duration is 10 minutes, or 600 seconds,
    // so for "30" the start lies 570 seconds ago and the end 30 seconds ahead; for "-1" it lies
    // 601 seconds ago and the end is just past. QString::arg fills in only %1, because the date
    // format's percent signs are followed by letters.
    if (*c.maintenanceEnd)
      db->Exec(QString("INSERT INTO settings (param_name, param_value) VALUES ('maintenance_active', '1'), "
                       "('maintenance_duration', '10'), ('maintenance_time', "
                       "DATE_FORMAT(NOW() - INTERVAL 600 SECOND + INTERVAL %1 SECOND, '%Y-%m-%d %H:%i:%s'))")
                   .arg(c.maintenanceEnd));
    EXPECT_EQ(Start(QStringList{LocalLogin(c.user, "helyi-jelszo")} + c.switches), c.exitCode) << c.name;
    if (*c.box) {
      EXPECT_TRUE(boxes.Texts().value(0).startsWith(QString::fromUtf8(c.box))) << c.name << ": "
                                                                                << boxes.Texts().join('|').toStdString();
    } else {
      EXPECT_TRUE(boxes.Texts().isEmpty()) << c.name << ": " << boxes.Texts().join('|').toStdString();
    }
  }
}

TEST_F(StartUpTest, MissingTaxTestEndsBeforeTheLoopAndTheCashDeskCountsAsCancelled) {
  // Takes away the row SetUp added. A cash desk exists here, but neither a switch nor the user
  // names one.
  db->Exec("DELETE FROM settings WHERE param_name = 'last_success_nav_test'");
  db->Exec("INSERT INTO inv_penztarak (id, name, fkkod, code) VALUES (1, 'Fő pénztár', '381', 'FO')");
  // The result is 0 and the program's end is requested, which sets this case apart from the
  // refusals that return 1.
  EXPECT_EQ(Start({LocalLogin("demo", "helyi-jelszo")}), 0);
  EXPECT_TRUE(ProgramEndRequested());
  EXPECT_TRUE(boxes.Texts().value(0).contains("NAV online számla kommunikáció még nem lett tesztelve!"));
}

// Two starts that differ in /NOCOMMIT alone: the first shows that the flag is off by default, the
// second that it reaches the new window's client data.
TEST_F(StartUpTest, NoCommitSwitchReachesTheHandlersChangeNotices) {
  db->Exec("INSERT INTO inv_penztarak (id, name, fkkod, code) VALUES (1, 'Fő pénztár', '381', 'FO')");
  ASSERT_EQ(Start({LocalLogin("demo", "helyi-jelszo"), "/PENZTAR=FO"}), -1);
  EXPECT_FALSE(main->FHandler->ClientData().FNoCommit);
  ASSERT_EQ(Start({LocalLogin("demo", "helyi-jelszo"), "/PENZTAR=FO", "/NOCOMMIT"}), -1);
  EXPECT_TRUE(main->FHandler->ClientData().FNoCommit);
}

// The switch names a desk by its code column, while the settings keep its fkkod: FIOK gives "382".
// A desk set on the user takes precedence over the switch.
TEST_F(StartUpTest, TheCashDeskComesFromTheSwitchOrTheUser) {
  // The doubled quote is SQL escaping; the stored code is F'O%1.
  db->Exec("INSERT INTO inv_penztarak (id, name, fkkod, code) VALUES (1, 'Fő pénztár', '381', 'FO'), "
           "(2, 'Fiók', '382', 'FIOK'), (3, 'Próba', '383', 'F''O%1')");
  ASSERT_EQ(Start({LocalLogin("demo", "helyi-jelszo"), "/PENZTAR=FIOK"}), -1);
  EXPECT_EQ(settings->FCashDeskCode, "382");
  EXPECT_EQ(settings->FCashDeskName, "Fiók");
  main->show();
  EXPECT_EQ(main->lbStatus->text(), "Példa Net Kft.,   Demo Dóra,   Fiók pénztár     ");
  db->Exec("UPDATE users SET penztar = 1 WHERE user_id = 1");  // the user's own desk wins
  ASSERT_EQ(Start({LocalLogin("demo", "helyi-jelszo"), "/PENZTAR=FIOK"}), -1);
  EXPECT_EQ(settings->FCashDeskCode, "381");
  // Otherwise the user's own desk would win again below. SetUp does not reset this column, so a
  // value left here would also reach later tests.
  db->Exec("UPDATE users SET penztar = 0");
  // A code holding a quote and a placeholder is looked up as it stands.
  ASSERT_EQ(Start({LocalLogin("demo", "helyi-jelszo"), "/PENZTAR=F'O%1"}), -1);
  // Pasted into the SQL as it is, the quote would end the string early, and a further QString::arg
  // would replace the %1. Finding desk 383 shows that neither happened.
  EXPECT_EQ(settings->FCashDeskCode, "383");
  EXPECT_EQ(settings->FCashDeskName, "Próba");
}

TEST_F(StartUpTest, LoginSwitchThroughTheTunnelAndTheAgent) {
  test::LoopbackSshd sshd;
  test::AgentStandIn agent;
  ASSERT_TRUE(sshd.Available()) << sshd.Error().toStdString();
  agent.WriteFile("version", "nodrel_version=\"7.0\"\n");
  // Kept in the fixture rather than as a local, because it is registered globally and TearDown has
  // to unregister it before it is destroyed.
  tunnel = std::make_unique<TPLinkConnection>(sshd.ProgramTunnelTo(TestServer().port, agent.Port()));
  SetProgramTunnel(tunnel.get());
  ASSERT_EQ(Start({QString("/LOGIN:olvaso:jelszo@127.0.0.1:%1").arg(sshd.Port())}), -1)
      << boxes.Texts().join('|').toStdString();
  EXPECT_FALSE(Program().localMode);
  EXPECT_TRUE(tunnel->Running());
  EXPECT_TRUE(main->FUsesTunnel);
  main->show();
  EXPECT_EQ(main->windowTitle(), "LedVIK " + VersionText());
  EXPECT_FALSE(main->Entry("miBeallitasok")->isEnabled());  // read level
  // The SSH server and the agent are locals and vanish before TearDown, so the tunnel is stopped
  // while its far end still exists.
  tunnel->Stop();
}

// A running copy is known by the lock it holds on a file that carries its instance number. The
// test holds that lock itself and starts the program with the same number.
TEST(SingleInstance, ASecondCopyWithTheSameNumberIsRefused) {
  QTemporaryDir runtime;
  // Moves the lock files into a temporary folder, away from those of copies really running on the
  // machine.
  qputenv("LEDVIK_RUNTIME_FOLDER", runtime.path().toLocal8Bit());
  test::MessageBoxRecorder boxes;
  InstallConfig::SetPath(runtime.filePath("absent.conf"));
  // The other copy's lock on instance 4711.
  const QByteArray lock = QFile::encodeName(runtime.filePath("LedVIK_MUTEX4711"));
  // flock locks belong to the open file, not to the process, so a lock taken here also refuses the
  // program's own attempt inside the same process.
  const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // The number from the switch has to match the end of the lock file's name, 4711.
  EXPECT_EQ(ProgramMain({"ledvik", "/instance=4711"}), 1);
  EXPECT_EQ(boxes.Texts(), QStringList{"A LedVIK már fut!"});
  EXPECT_EQ(RunningInstances(), QStringList{"4711"});
  ::close(fd);
  // Closing the descriptor released the lock while the file itself remains, so the list goes by
  // held locks and not by files present.
  EXPECT_TRUE(RunningInstances().isEmpty());
  // The path, the environment variable and the program values outlive this test, so they are put
  // back for the next one.
  InstallConfig::SetPath(QString());
  qunsetenv("LEDVIK_RUNTIME_FOLDER");
  ResetProgramValues();
}

}  // namespace
}  // namespace ledvik
