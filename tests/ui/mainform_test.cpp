// The main window: menu entries by right letters and modes, one window per
// entry, the toolbar's dispatch, the placement and shut-down, the watchdog,
// and the invoice-number search.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "data/MySQLHandler.h"
#include "core/SystemSettings.h"
#include "ui/MainForm.h"
#include "ui/StartUp.h"
#include "tests/ui/MemoryUserValues.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

namespace ledvik {
namespace {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramEnd();
    SetSharedSettings(&settings);
    InstallConfig config;
    config.SetValue("maker", "support_user", "tamogatas");
    InstallConfig::SetCurrent(config);
    // Every entry gets a window, so only the rights decide.
    for (const TMenuGroup& g : MainMenuTable())
      for (const TMenuEntry& e : g.entries)
        TMainForm::RegisterWindow(QString::fromLatin1(e.name), [this, n = QString::fromLatin1(e.name)](TMainForm&, bool editable) {
          ++made[n];
          editableFlags[n] = editable;
          auto* w = new QWidget;
          w->setObjectName(n + "Form");
          return w;
        });
  }
  void TearDown() override {
    TMainForm::ClearRegistrations();
    SetSharedSettings(nullptr);
    InstallConfig::SetCurrent(InstallConfig());
    ResetProgramEnd();
  }
  void LogIn(const QString& rights, const QString& user = "anna") {
    settings.SetSessionValue("userrights", rights, true);
    settings.SetSessionValue("UserName", user, true);
  }
  bool Enabled(TMainForm& m, const char* name) { return m.Entry(name)->isEnabled(); }

  TSystemSettings settings;
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues values;
  QHash<QString, int> made;
  QHash<QString, bool> editableFlags;
};

TEST_F(MainFormTest, EntriesFollowTheRightLetters) {
  struct Case {
    const char* rights;
    const char* entry;
    bool enabled;
    bool shown;  // a hidden entry is disabled too
  };
  const Case cases[] = {
      {"x", "miBeallitasok", false, true},  {"X", "miBeallitasok", true, true},
      {"x", "miGeneralas", false, true},    {"X", "miGeneralas", true, true},
      {"X", "CACHEtrlse1", true, true},     {"x", "miNyomda", true, true},
      {"x", "miPartnerek", false, false},   {"xe", "miPartnerek", true, true},
      {"xE", "miTelepulesek", true, true},  {"xh", "miCsomagok", true, true},
      {"xe", "miCsomagok", false, false},   {"x", "miSugo", true, true},
      {"x", "miBejovoLista", false, false},  {"xC", "miBejovoLista", true, true},
      {"xc", "miBejovoFelrogzites", false, false},
      {"x", "miSzerviz", false, true},      {"X", "miSzerviz", true, true},
      {"X", "miVisszaallitasiPontok", false, false}, {"X", "miStornoKorrekciok", false, false},
      {"X", "miSzamlakTorlese", false, false},       {"X", "miCsoportosStorno", true, true},
  };
  for (const Case& c : cases) {
    LogIn(c.rights);
    TMainForm m;
    m.ApplyMenuRights();
    EXPECT_EQ(Enabled(m, c.entry), c.enabled) << c.rights << " " << c.entry;
    EXPECT_EQ(m.Entry(c.entry)->isVisible(), c.shown) << c.rights << " " << c.entry;
  }
}

TEST_F(MainFormTest, MenusOfTheModesTheIncomingRightAndTheSupportUser) {
  struct Case {
    const char* rights;
    const char* user;
    bool noRules, debug, test, unitTest;
    QStringList shown;   // entries shown
    QStringList hidden;  // entries hidden
    bool incomingMenu, maintenanceMenu;
  };
  const Case cases[] = {
      {"X", "anna", false, false, false, false, {}, {"miVisszaallitasiPontok", "miSzamlakTorlese", "miKiadasiTeszt"}, false, false},
      {"XC", "tamogatas", true, false, false, false, {"miVisszaallitasiPontok", "miSzamlakTorlese"}, {"miStornoKorrekciok"}, true, true},
      {"Xc", "anna", false, true, false, false, {"miStornoKorrekciok", "miTavszamlaTeszt", "miSzamlakTorlese"}, {"miVisszaallitasiPontok"}, false, false},
      {"X", "anna", false, false, true, true, {"miKiadasiTeszt", "miUnitTeszt"}, {"miTavszamlaTeszt"}, false, false},
  };
  for (const Case& c : cases) {
    LogIn(c.rights, c.user);
    TMainForm m;
    m.FNoRules = c.noRules;
    m.FDebugMode = c.debug;
    m.FTestMode = c.test;
    m.FUnitTestMode = c.unitTest;
    m.ApplyMenuRights();
    for (const QString& e : c.shown) EXPECT_TRUE(m.Entry(e)->isVisible()) << c.rights << " " << e.toStdString();
    for (const QString& e : c.hidden) EXPECT_FALSE(m.Entry(e)->isVisible()) << c.rights << " " << e.toStdString();
    EXPECT_EQ(m.TopMenu("mmBejovo")->menuAction()->isVisible(), c.incomingMenu) << c.rights;
    EXPECT_EQ(m.TopMenu("mmKarbantartas")->menuAction()->isEnabled(), c.maintenanceMenu) << c.user;
  }
}

TEST_F(MainFormTest, AnEntryWithoutItsWindowStaysDisabled) {
  TMainForm::ClearRegistrations();
  LogIn("XEHC");
  TMainForm m;
  m.ApplyMenuRights();
  EXPECT_FALSE(Enabled(m, "miPartnerek"));
  EXPECT_FALSE(Enabled(m, "miGeneralas"));
  for (const char* e : {"miSugo", "miNevjegy", "miKilepes", "miSzamlaszamKereses", "miAblakokIgazitasa"})
    EXPECT_TRUE(Enabled(m, e)) << e;
  EXPECT_FALSE(m.findChild<QToolButton*>("btnGeneralas")->isEnabled());
}

TEST_F(MainFormTest, ARegistrationNeedsAMenuEntry) {
  TMainForm::ClearRegistrations();
  const auto factory = [](TMainForm&, bool) { return new QWidget; };
  const auto command = [](TMainForm&) {};
  EXPECT_FALSE(TMainForm::RegisterWindow("miPartnerekk", factory));
  EXPECT_FALSE(TMainForm::RegisterCommand("", command));
  EXPECT_FALSE(TMainForm::RegisterCommand("mmSzamlazo", command));  // a menu, not an entry
  EXPECT_TRUE(TMainForm::RegisterWindow("miPartnerek", factory));
  EXPECT_TRUE(TMainForm::RegisterCommand("miGeneralas", command));
  LogIn("XE");
  TMainForm m;
  EXPECT_FALSE(m.HasEntryAction("miPartnerekk"));
  EXPECT_TRUE(m.HasEntryAction("miPartnerek"));
  EXPECT_TRUE(m.HasEntryAction("miGeneralas"));
}

TEST_F(MainFormTest, OneWindowPerEntryWithTheEditableFlagOfItsFirstOpening) {
  LogIn("xe");
  TMainForm m;
  m.ApplyMenuRights();
  m.Entry("miPartnerek")->trigger();
  EXPECT_EQ(editableFlags["miPartnerek"], false);  // read level "e"
  settings.SetSessionValue("userrights", "XE", true);
  m.ApplyMenuRights();
  m.Entry("miPartnerek")->trigger();
  m.findChild<QToolButton*>("btnPeople")->click();
  EXPECT_EQ(made["miPartnerek"], 1);
  EXPECT_EQ(editableFlags["miPartnerek"], false);  // kept from the first opening
  EXPECT_EQ(m.mdiArea->subWindowList().size(), 1);
  m.WorkWindow("miPartnerek")->parentWidget()->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  m.Entry("miPartnerek")->trigger();
  EXPECT_EQ(made["miPartnerek"], 2);
  EXPECT_EQ(editableFlags["miPartnerek"], true);  // "E" and "X"
  m.Entry("miFolyoszamlak")->trigger();
  EXPECT_EQ(editableFlags["miFolyoszamlak"], true);  // "E" alone
}

TEST_F(MainFormTest, TheToolbarRunsOnlyEnabledEntries) {
  LogIn("x");
  TMainForm m;
  m.ApplyMenuRights();
  m.btnPeopleClick("miGeneralas");
  m.btnPeopleClick("miPartnerek");
  EXPECT_EQ(made.value("miGeneralas"), 0);
  EXPECT_EQ(made.value("miPartnerek"), 0);
  m.findChild<QToolButton*>("btnFolyoszamlak")->click();
  EXPECT_EQ(made.value("miFolyoszamlak"), 1);
  EXPECT_FALSE(m.findChild<QToolButton*>("btnCsopBefizetes")->isEnabled());
}

TEST_F(MainFormTest, PlacementIsReadClampedAndStoredAtShutDown) {
  LogIn("x");
  QTemporaryDir tmp, runtime;
  SetDataFolder(tmp.path());
  qputenv("LEDVIK_RUNTIME_FOLDER", runtime.path().toLocal8Bit());
  ResetProgramValues();
  // Another live copy (instance 8) holds its lock; its files must stay.
  const int fd = ::open(QFile::encodeName(runtime.filePath("LedVIK_MUTEX8")).constData(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  for (const QString& f : QStringList{"nodkey8", "version8", "nodkey" + InstanceText(), "version" + InstanceText(), "shared.ttf"}) {
    QFile file(tmp.filePath(f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  values.values["MainForm_FormDescriptor"] = "-40,20,1000,600";
  {
    TMainForm m;
    m.show();
    EXPECT_EQ(m.x(), 0);  // limited to the screen
    EXPECT_EQ(m.y(), 20);
    EXPECT_EQ(m.width(), 1000);
    m.move(30, 40);
    m.resize(990, 610);
    m.Entry("miKilepes")->trigger();
  }
  EXPECT_EQ(values.values["MainForm_FormDescriptor"], "30,40,990,610");
  EXPECT_TRUE(QFile::exists(tmp.filePath("nodkey8")));
  EXPECT_TRUE(QFile::exists(tmp.filePath("version8")));
  EXPECT_TRUE(QFile::exists(tmp.filePath("shared.ttf")));
  EXPECT_FALSE(QFile::exists(tmp.filePath("nodkey" + InstanceText())));
  EXPECT_FALSE(QFile::exists(tmp.filePath("version" + InstanceText())));
  ::close(fd);
  qunsetenv("LEDVIK_RUNTIME_FOLDER");
  SetDataFolder(QString());

  TMainForm m;
  for (const char* text : {"1,2,3", "a,b,c,d,e", ""}) {
    m.move(5, 6);
    m.ApplyMainFormDescriptor(QString::fromLatin1(text));
    EXPECT_EQ(m.pos(), QPoint(5, 6)) << text;
  }
  m.ApplyMainFormDescriptor("a,7,b,c");
  EXPECT_EQ(m.pos(), QPoint(0, 7));
  EXPECT_EQ(m.size(), QSize(961, 490));  // 300 × 300 asked, the smallest size holds
}

const QString kLostText = "Az adatbázis kiszolgálóval megszakadt a kapcsolat, ezért a program most bezárul!";

class MainFormDatabaseTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ResetProgramEnd();
    ownSettings = std::make_unique<TSystemSettings>(&conn);
    main.FHandler = std::make_unique<TMySQLHandler>(&conn, ownSettings.get());
  }
  void TearDown() override { ResetProgramEnd(); }

  test::MessageBoxRecorder boxes;
  test::MemoryUserValues values;
  std::unique_ptr<TSystemSettings> ownSettings;
  TMainForm main;
};

TEST_F(MainFormDatabaseTest, TheWatchdogEndsTheProgramWhenTheConnectionDrops) {
  main.MySQLTestTimerTimer();
  EXPECT_TRUE(main.MySQLTestTimer->isActive());  // still there: the next tick is armed
  const QString id = db->Scalar("SELECT id FROM information_schema.processlist WHERE db = '" + db->name() +
                                "' AND id <> CONNECTION_ID() LIMIT 1");
  ASSERT_FALSE(id.isEmpty());
  db->Exec("KILL " + id);
  main.MySQLTestTimerTimer();
  EXPECT_FALSE(main.MySQLTestTimer->isActive());
  QApplication::processEvents();  // the queued "connection lost"
  EXPECT_TRUE(boxes.Texts().contains(
      "Az adatbázis kiszolgálóval megszakadt a kapcsolat, ezért a program most bezárul!"));
  EXPECT_TRUE(ProgramEndRequested());
  EXPECT_EQ(boxes.Texts().count(kLostText), 1);
}

// Whoever finds the loss first, the hook or the watchdog, the window shows its
// message once and asks for the end; a later tick neither re-arms nor repeats.
TEST_F(MainFormDatabaseTest, TheWatchdogEndsTheProgramWhenADataCallFindsTheLoss) {
  struct Case {
    const char* name;
    bool dataCallFirst;  // false: the watchdog's own test statement finds it
  };
  const Case cases[] = {{"a data call", true}, {"the watchdog", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm window;
    window.FHandler = std::make_unique<TMySQLHandler>(&conn, ownSettings.get());
    ResetProgramEnd();
    boxes.Clear();
    if (!conn.Connected()) {
      ASSERT_TRUE(ConnectTestDatabase(conn, *db));  // the case before ended it
    }
    window.StartWatchdog();
    ASSERT_TRUE(window.MySQLTestTimer->isActive());
    int id = 0;
    ASSERT_TRUE(conn.SelectInt(id, TSql("SELECT CONNECTION_ID()")));
    db->Exec("KILL CONNECTION " + QString::number(id));
    if (c.dataCallFirst) {
      int ignored = 0;
      EXPECT_FALSE(conn.SelectInt(ignored, TSql("SELECT count(*) FROM settings")));
      EXPECT_TRUE(conn.ConnectionLost());
      EXPECT_FALSE(window.MySQLTestTimer->isActive());  // the hook stopped the watchdog
      QApplication::processEvents();
      EXPECT_EQ(boxes.Texts().count(kLostText), 1);
      EXPECT_TRUE(ProgramEndRequested());
    }
    window.MySQLTestTimerTimer();  // a tick already due, or the one that finds it
    EXPECT_FALSE(window.MySQLTestTimer->isActive());
    QApplication::processEvents();
    EXPECT_EQ(boxes.Texts().count(kLostText), 1) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(ProgramEndRequested());
  }
}

TEST_F(MainFormDatabaseTest, InvoiceNumberSearch) {
  db->Exec("DELETE FROM inv_main_header; DELETE FROM inv_main_header_bejovo");
  db->Exec("INSERT INTO inv_main_header (inv_id, inv_nr, inv_type, keltdatum, szamlaszam) VALUES "
           "(1, 15, 0, '2024-03-01', '2024/000015'), (2, 15, 1, '2024-03-02', 'P2024/000015')");
  db->Exec("INSERT INTO inv_main_header_bejovo (szamlaszam) VALUES ('SZ-99')");
  QStringList found;
  main.FLocateInvoice = [&](const QString& nr, int type, const QString& date) {
    found << QString("%1 %2 %3").arg(nr).arg(type).arg(date.left(10));
  };
  main.FLocateIncoming = [&](const QString& nr) { found << "incoming " + nr; };
  struct Case {
    const char* typed;
    const char* found;  // empty: the "not found" box
  };
  const Case cases[] = {
      {"2024/000015", "15 0 2024-03-01"}, {" 2024/15 ", "15 0 2024-03-01"},
      {"p2024/015", "15 1 2024-03-02"},   {"K2024/15", ""},
      {"sz-99", "incoming SZ-99"},        {"2023/15", ""},
  };
  for (const Case& c : cases) {
    found.clear();
    boxes.Clear();
    main.edSzamlaszam->setText(QString::fromLatin1(c.typed));
    main.btnSzamlszamSearchClick();
    if (*c.found)
      EXPECT_EQ(found, QStringList{QString::fromLatin1(c.found)}) << c.typed;
    else
      EXPECT_EQ(boxes.Texts(), QStringList{"Ilyen számú számlát nem találok!"}) << c.typed;
  }
  boxes.Clear();
  main.edSzamlaszam->setText("   ");
  main.btnSzamlszamSearchClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"Adjon meg számlaszámot!"});
}

TEST_F(MainFormDatabaseTest, InvoiceSearchTakesHostileTextsAsTheyAre) {
  db->Exec("DELETE FROM inv_main_header; DELETE FROM inv_main_header_bejovo");
  db->Exec("INSERT INTO inv_main_header (inv_id, inv_nr, inv_type, keltdatum, szamlaszam) VALUES "
           "(1, 15, 0, '2024-03-01', '2024/000015')");
  db->Exec("INSERT INTO inv_main_header_bejovo (szamlaszam) VALUES ('X''1%1'), ('%2 --')");
  QStringList found;
  main.FLocateInvoice = [&](const QString& nr, int, const QString&) { found << nr; };
  main.FLocateIncoming = [&](const QString& nr) { found << "incoming " + nr; };
  for (const test::HostileText& h : test::HostileTexts()) {
    found.clear();
    boxes.Clear();
    main.edSzamlaszam->setText(h.text);
    main.btnSzamlszamSearchClick();
    EXPECT_TRUE(found.isEmpty()) << h.name;
    EXPECT_EQ(boxes.Texts(), QStringList{"Ilyen számú számlát nem találok!"}) << h.name;
  }
  // Numbers holding a quote or a placeholder are found as typed.
  for (const char* typed : {"x'1%1", "%2 --"}) {
    found.clear();
    main.edSzamlaszam->setText(typed);
    main.btnSzamlszamSearchClick();
    EXPECT_EQ(found, QStringList{"incoming " + QString(typed).toUpper()}) << typed;
  }
}

}  // namespace
}  // namespace ledvik
