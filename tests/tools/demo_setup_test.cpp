// The first-run job of local mode against the throwaway server: the printed
// password logs in through the local-mode login, the demo data hangs
// together, the configuration and the profile are as the program reads them,
// and a second run changes nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/Constants.h"
#include "core/Basics.h"
#include "core/IniFile.h"
#include "core/InstallConfig.h"
#include "core/LoginProfiles.h"
#include "data/MySQLHandler.h"
#include "data/billing/BillableLocations.h"
#include "data/billing/BillingRun.h"
#include "core/SystemSettings.h"
#include "data/invoices/IncomingInvoice.h"
#include "tests/support/TestConnection.h"
#include "tools/DemoSetup.h"

namespace ledvik {
namespace {

using test::TestDatabase;
using test::TestServer;

// Runs the setup once for the whole suite and lets the tests read what it left: a database, a
// configuration file, an ini file and the result with the generated passwords. A test that changed
// the data would change what the others find. The connection alone is made afresh for each test.
class DemoSetupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a server db stays null and result is never filled; SetUp checks for the server
    // before it looks at either.
    if (!TestServer().available) return;
    db = new TestDatabase("demo");
    dir = new QTemporaryDir;
    options.host = TestServer().host;
    options.port = TestServer().port;
    options.database = db->name();
    options.user = TestServer().user;
    options.password = TestServer().password;
    options.configPath = dir->filePath("config/ledvik.conf");
    options.iniPath = dir->filePath("Nodrel.ini");
    result = RunDemoSetup(options);
  }
  static void TearDownTestSuite() {
    delete db;
    delete dir;
    db = nullptr;
    dir = nullptr;
  }
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    ASSERT_NE(db, nullptr) << "the suite's database was not built";
    // A fatal failure here keeps the test body from running, so each test may take a finished
    // setup and an open connection as given.
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_TRUE(test::ConnectTestDatabase(conn, *db));
  }
  int Count(const QString& sql) { return db->Scalar(sql).toInt(); }

  static inline TestDatabase* db = nullptr;
  static inline QTemporaryDir* dir = nullptr;
  static inline TDemoSetupOptions options;
  static inline TDemoSetupResult result;
  TMySQLConnection conn;
};

TEST_F(DemoSetupTest, LocalModeLoginTakesTheGeneratedPasswords) {
  EXPECT_EQ(result.keyPhrase.size(), 11);
  EXPECT_GE(result.demoPassword.size(), 12);
  // They must differ, or the third case below, the demo user with the cashier's password, would be
  // a valid login.
  EXPECT_NE(result.demoPassword, result.cashierPassword);
  // localMode is program-wide, so the old value is kept and put back once the logins are done.
  const bool wasLocal = Program().localMode;
  Program().localMode = true;
  TSystemSettings settings(&conn);
  TMySQLHandler handler(&conn, &settings);
  handler.SetKeyPhrase(result.keyPhrase);
  // Code 0 is a login accepted, -1 one refused. The first two rows are the valid logins; every
  // later row differs from the first in one field, either the password or the key phrase, so a
  // refusal can be put down to that field.
  const struct {
    QString user, password, keyPhrase;
    int code;
  } cases[] = {
      {result.demoUser, result.demoPassword, result.keyPhrase, 0},
      {result.cashierUser, result.cashierPassword, result.keyPhrase, 0},
      {result.demoUser, result.cashierPassword, result.keyPhrase, -1},
      {result.demoUser, QString(), result.keyPhrase, -1},
      {result.demoUser, result.demoPassword + "x", result.keyPhrase, -1},
      {result.demoUser, result.demoPassword, "masik_kulcs", -1},  // another installation's key phrase
  };
  for (const auto& c : cases) {
    handler.SetKeyPhrase(c.keyPhrase);
    EXPECT_EQ(handler.Login(c.user, c.password), c.code) << c.user.toStdString() << " / " << c.password.toStdString();
  }
  // The last case left a foreign key phrase and a refused login; a valid login is needed before
  // the session values are read.
  handler.SetKeyPhrase(result.keyPhrase);
  ASSERT_EQ(handler.Login(result.demoUser, result.demoPassword), 0);
  EXPECT_EQ(settings.GetSessionValue("UserFullName")->AsString(), QStringLiteral("Demó Adminisztrátor"));
  EXPECT_EQ(settings.GetSessionValue("userrights")->AsString(), QStringLiteral("EKTNHRSXABFUQYC"));
  Program().localMode = wasLocal;
  // The password is stored only in its encrypted form.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM users WHERE password = '" + result.demoPassword + "' OR encoded_pass <> 1"), 0);
}

TEST_F(DemoSetupTest, DemoDataHangsTogether) {
  // Each query counts the rows that break a rule, so 0 is the wanted answer. Most look for a
  // missing partner with a LEFT JOIN: a contract with client_id 7 and no client 7 gets NULL for
  // c.id and is counted. In the last LIKE pattern each underscore matches any one character, so
  // the word is found with or without its accents.
  const struct {
    const char* what;
    const char* sql;
  } none[] = {
      {"contract without a client", "SELECT COUNT(*) FROM locations l LEFT JOIN clients c ON c.id = l.client_id WHERE c.id IS NULL"},
      {"contract without a package", "SELECT COUNT(*) FROM locations l LEFT JOIN package_type p ON p.package_id = l.package_id "
                                     "WHERE p.package_id IS NULL OR p.status = 'deleted'"},
      {"contract without history", "SELECT COUNT(*) FROM locations l WHERE NOT EXISTS "
                                   "(SELECT 1 FROM locations2 h WHERE h.location_no = l.location_id)"},
      {"history of no contract", "SELECT COUNT(*) FROM locations2 h LEFT JOIN locations l ON l.location_id = h.location_no "
                                 "WHERE l.location_id IS NULL OR l.client_id <> h.client_id"},
      {"history state of an unknown package", "SELECT COUNT(*) FROM locations2 h LEFT JOIN package_type p "
                                              "ON p.package_id = h.package_id WHERE p.package_id IS NULL"},
      {"history that does not begin at the contract's start",
       "SELECT COUNT(*) FROM locations l WHERE (SELECT MIN(h.last_date) FROM locations2 h WHERE h.location_no = "
       "l.location_id) <> l.location_date OR l.last_date < l.location_date"},
      {"contract without billing data", "SELECT COUNT(*) FROM locations l LEFT JOIN inv_clients i ON i.location_id = l.location_id "
                                        "WHERE i.id IS NULL"},
      {"client without billing data", "SELECT COUNT(*) FROM clients c LEFT JOIN inv_locations i ON i.original_client_id = c.id "
                                      "WHERE i.inv_locations_id IS NULL"},
      {"client in an unknown city", "SELECT COUNT(*) FROM clients c LEFT JOIN city_db y ON y.city_id = c.city_id WHERE y.city_id IS NULL"},
      {"payer that is no client", "SELECT COUNT(*) FROM inv_clients i LEFT JOIN clients c ON c.id = i.defrayer_id "
                                  "WHERE i.defrayer_id <> 0 AND c.id IS NULL"},
      {"extra service of no contract or item",
       "SELECT COUNT(*) FROM inv_services s LEFT JOIN locations l ON l.location_id = s.inv_id LEFT JOIN "
       "inv_cache_extra_items i ON i.id = s.tetel_id WHERE l.location_id IS NULL OR i.id IS NULL OR i.flag <> 0"},
      {"one-off item of no contract or item",
       "SELECT COUNT(*) FROM inv_services_once s LEFT JOIN locations l ON l.location_id = s.location_id LEFT JOIN "
       "inv_cache_extra_items i ON i.id = s.tetel_id WHERE l.location_id IS NULL OR i.id IS NULL OR s.inv_cache_id <> 0"},
      {"user without group or cash desk",
       "SELECT COUNT(*) FROM users u LEFT JOIN groups g ON g.group_id = u.group_id LEFT JOIN inv_penztarak p ON p.id = u.penztar "
       "WHERE g.group_id IS NULL OR p.id IS NULL"},
      // The status line puts " pénztár" after the desk's name.
      {"cash desk named \"... pénztár\"", "SELECT COUNT(*) FROM inv_penztarak WHERE name LIKE '%p_nzt_r'"},
  };
  for (const auto& c : none) EXPECT_EQ(Count(c.sql), 0) << c.what;

  // Empty tables would pass every check above: with no rows in inv_services there is no extra
  // service without a contract. These queries therefore ask for at least one row of each kind.
  const struct {
    const char* what;
    const char* sql;
  } some[] = {
      {"private clients", "SELECT COUNT(*) FROM clients WHERE client_type = 'person'"},
      {"company clients", "SELECT COUNT(*) FROM clients WHERE client_type = 'company' AND tax_nr <> ''"},
      {"changed contracts", "SELECT COUNT(*) FROM locations l WHERE (SELECT COUNT(*) FROM locations2 h WHERE h.location_no = "
                            "l.location_id) > 1 OR l.status <> 'installed'"},
      {"suspended contracts", "SELECT COUNT(*) FROM locations WHERE status = 'suspend'"},
      {"extra services", "SELECT COUNT(*) FROM inv_services"},
      {"one-off items", "SELECT COUNT(*) FROM inv_services_once"},
      {"cash desks", "SELECT COUNT(*) FROM inv_penztarak"},
      {"tax-authority test date", "SELECT COUNT(*) FROM settings WHERE param_name = 'last_success_nav_test' AND param_value <> ''"},
      {"provider's tax number", "SELECT COUNT(*) FROM settings WHERE param_name = 'SzolgAdoszam' AND param_value <> ''"},
  };
  for (const auto& c : some) EXPECT_GT(Count(c.sql), 0) << c.what;
  // Exactly one row: the setting must exist with the value 0, and a duplicate would count 2.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM settings WHERE param_name = 'maintenance_active' AND param_value = '0'"), 1);
}

// The demo gives the invoicing something to do: this month every contract but
// the one that was given notice is billable.
TEST_F(DemoSetupTest, ContractsAreBillableThisMonth) {
  TSystemSettings settings(&conn);
  settings.Load();
  TMySQLHandler handler(&conn, &settings);
  const QDate today = QDate::currentDate();
  // The month is given as the day number of its first day. The empty QTime becomes midnight, so a
  // run on 17 May 2024 asks for 1 May 2024, 00:00.
  handler.BillingContext().FBillingMonth = DateTimeToDayNumber(QDateTime(QDate(today.year(), today.month(), 1), QTime()));
  QList<int> locations, pastLoyalty;
  ASSERT_TRUE(handler.BillableLocations().LoadBillableLocations(locations, pastLoyalty, 0));
  // Sorted as numbers to match the ORDER BY of the query below; sorted as text, 10 would come
  // before 9.
  std::sort(locations.begin(), locations.end());
  QStringList billable;
  for (int id : locations) billable << QString::number(id);
  // Compared as one list of ids, so a contract missing, added or listed twice shows up, and the
  // failure message names the ids.
  EXPECT_EQ(billable.join(u','),
            db->Scalar("SELECT GROUP_CONCAT(location_id ORDER BY location_id) FROM locations WHERE status <> 'resigned'"));
  // With one contract resigned, the comparison above does show that the billing leaves such a
  // contract out.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM locations WHERE status = 'resigned'"), 1);
  // Current contracts: none past its term, so no invoice is marked as one of an expired contract.
  EXPECT_TRUE(pastLoyalty.isEmpty()) << pastLoyalty.size();
}

// What the windows read from the settings to do their job is there: the
// contract terms a new contract is saved with (and every term the demo's
// contracts and packages carry, each contract's its package's), the source
// account of supplier payments, the ledger codes of the accounting export.
TEST_F(DemoSetupTest, TheWindowsFindTheSettingsTheyNeed) {
  TSystemSettings settings(&conn);
  settings.Load();
  TMySQLHandler handler(&conn, &settings);
  QStringList durations;
  ASSERT_TRUE(handler.BillableLocations().LoadContractDurations(durations));
  EXPECT_EQ(durations, (QStringList{"1", "12", "24"}));
  // Each query gives the terms in use as one text, such as 12,24, which is split and looked up
  // term by term. An empty text splits into one empty term, which is not in the list, so a result
  // without terms fails too.
  for (const char* sql : {"SELECT GROUP_CONCAT(DISTINCT ctr_duration ORDER BY ctr_duration) FROM locations",
                          "SELECT GROUP_CONCAT(DISTINCT duration ORDER BY duration) FROM package_type"})
    for (const QString& d : db->Scalar(sql).split(u',')) EXPECT_TRUE(durations.contains(d)) << sql << ": " << d.toStdString();
  // The partners window lists a contract's packages by its term: its own package is among them.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM locations l JOIN package_type p ON p.package_id = l.package_id "
                  "WHERE p.duration <> l.ctr_duration"),
            0);
  const QString account = settings.GetSetting(QStringLiteral("default_bejovo_adatok")).AsString();
  ASSERT_FALSE(account.isEmpty());
  TRowList rows;
  ASSERT_TRUE(handler.IncomingInvoice().LoadSupplierByName(&rows, account));
  // The setting is looked up as a supplier's name, so it has to match exactly one supplier: none
  // leaves no source account, and two leave it open which is meant.
  EXPECT_EQ(rows.size(), 1u);
  for (const char* key : {"regram_fok", "regram_naplo", "regram_eafafok", "regram_efok", "regram_naplo_befiz",
                          "regram_fok_befiz", "regram_fok_befiz_kp"})
    EXPECT_FALSE(settings.GetSetting(QString::fromLatin1(key)).IsEmpty()) << key;
}

// Reads the two files back with the program's own readers, then searches the ini file's raw text
// for what must not be there.
TEST_F(DemoSetupTest, ConfigurationAndProfileAreWhatTheProgramReads) {
  InstallConfig config;
  ASSERT_TRUE(config.Load(options.configPath)) << config.ErrorText().toStdString();
  EXPECT_EQ(config.KeyPhrase(), result.keyPhrase);
  EXPECT_EQ(config.DatabaseUser(), options.user);
  EXPECT_EQ(config.DatabasePassword(), options.password);
  // The rights of everybody but the owner. ANDed with the file's permissions they must leave
  // nothing: a file of mode 600 gives 0, while 640 leaves ReadGroup. The file holds the database
  // password and the key phrase.
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_FALSE(QFileInfo(options.configPath).permissions() & others);

  const auto profiles = ParseUserProfiles(ReadIniString(options.iniPath, "Application", "UserProfiles", QString()));
  ASSERT_FALSE(profiles.empty());
  EXPECT_EQ(profiles.front().server, QStringLiteral("localhost"));
  EXPECT_EQ(profiles.front().userName, result.demoUser);
  EXPECT_TRUE(profiles.front().password.isEmpty());
  EXPECT_EQ(ReadIniString(options.iniPath, "Application", "SSL", QString()), QStringLiteral("0"));
  // The whole file is searched, since the password or the key phrase could stand under a key the
  // calls above do not read.
  QFile ini(options.iniPath);
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray text = ini.readAll();
  EXPECT_FALSE(text.contains(result.demoPassword.toUtf8()));
  EXPECT_FALSE(text.contains(result.keyPhrase.toUtf8()));
}

// Runs the setup twice more: once with the same options, where it finds its work done, and once
// with a new configuration path on the same filled database.
TEST_F(DemoSetupTest, LaterRunsChangeNothing) {
  QFile file(options.configPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  const int users = Count("SELECT COUNT(*) FROM users");
  const TDemoSetupResult again = RunDemoSetup(options);
  EXPECT_TRUE(again.ok && again.alreadyDone);
  EXPECT_TRUE(again.demoPassword.isEmpty());
  // The file was read to its end above; without going back to the start readAll would give
  // nothing.
  file.seek(0);
  EXPECT_EQ(file.readAll(), before);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM users"), users);

  // Without a configuration but on a database that holds data: refused, nothing written.
  TDemoSetupOptions other = options;
  other.configPath = dir->filePath("other/ledvik.conf");
  const TDemoSetupResult refused = RunDemoSetup(other);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.error.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(other.configPath));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM users"), users);
}

// Needs no server, so it stands outside the fixture. A statement ends at a semicolon that closes a
// line, and that semicolon is dropped: the one inside 'a;b' splits nothing, so the INSERT stays
// whole across its three lines. The comment line goes together with its own semicolon, a lone
// semicolon gives no empty statement, and a last statement without one, SELECT 3, is still
// returned.
TEST(SqlScript, SplitsAtLineEndsAndDropsComments) {
  const struct {
    const char* script;
    QStringList statements;
  } cases[] = {
      {"SELECT 1;\nSELECT 2;\n", {"SELECT 1", "SELECT 2"}},
      {"-- a comment; with a semicolon\nINSERT INTO t VALUES\n  ('a;b'),\n  ('c');\n", {"INSERT INTO t VALUES\n  ('a;b'),\n  ('c')"}},
      {"\n;\nSELECT 3", {"SELECT 3"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitSqlScript(QString::fromUtf8(c.script)), c.statements) << c.script;
}

}  // namespace
}  // namespace ledvik
