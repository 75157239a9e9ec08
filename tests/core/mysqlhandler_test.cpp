/*
 * Runs the login handler against a MySQL test database and checks the code Login returns, the
 * reject counter it leaves in users, the session it fills and the rows LogLogin writes to logs and
 * ledvik_logs. The fixture rewrites the user tables before each test, loads the settings and then
 * builds the handler on both the connection and those settings. Local mode is a program-wide flag,
 * so tests that switch it on count on TearDown to switch it off. Two tests push odd texts and
 * secrets through the whole path and then look at what the tables, and in one case the log file,
 * have kept.
 */
#include "core/MySQLHandlerCore.h"

#include <crypt.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/Codec.h"
#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "core/LogWriter.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

// Builds a "$2y$" hash with a new random salt: the null pointer and zero length make libcrypt
// fetch the random bytes itself. Cost 4 is the lowest bcrypt takes, which keeps the tests quick.
// Two calls with one password give different strings, so a test has to keep the hash it stored.
QString Bcrypt(const char* password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  crypt_gensalt_rn("$2y$", 4, nullptr, 0, salt, sizeof salt);
  // crypt_r needs its work area zeroed before the first call. The result points into this local,
  // so it is copied to a QString before the function returns.
  crypt_data data{};
  return QString::fromLatin1(crypt_r(password, salt, &data));
}

class LoginTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the statements below would run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    conn.SetAuditEnabled(true);
    db->Exec("DELETE FROM users; DELETE FROM groups; DELETE FROM users_eula_agreement;"
             "INSERT INTO groups (group_id, group_rights) VALUES (1, 'xkC')");
    const QString hash = Bcrypt("Jo jelszo1");
    // One hash fills every %1, while the % in 'pct%' is followed by a quote and so is left alone
    // by arg. Rows 3, 4, 5 and 7 each break one rule: last login 40 days ago, password 400 days
    // old, three rejects, inactive status. Rows 2 and 8 have no hash, only a readable password.
    db->Exec(QString("INSERT INTO users (user_id, username, encrypt_password, password, fullname, group_id, status,"
                     " login_reject_counter, last_logged_in, login_password_validation) VALUES"
                     " (1, 'hashed', '%1', '', 'Hash Elek', 1, 'active', 0, NOW(), CURDATE()),"
                     " (2, 'plain', '', 'sima', '', 1, 'active', 0, NOW(), CURDATE()),"
                     " (3, 'old', '%1', '', '', 1, 'active', 0, NOW() - INTERVAL 40 DAY, CURDATE()),"
                     " (4, 'expired', '%1', '', '', 1, 'active', 0, NOW(), CURDATE() - INTERVAL 400 DAY),"
                     " (5, 'locked', '%1', '', '', 1, 'active', 3, NOW(), CURDATE()),"
                     " (6, 'pct%', '%1', '', '', 1, 'active', 0, NOW(), CURDATE()),"
                     " (7, 'gone', '%1', '', '', 1, 'inactive', 0, NOW(), CURDATE()),"
                     " (8, 'Sima', '', 'Titok', '', 1, 'active', 0, NOW(), CURDATE())")
                 .arg(hash));
    // Only users 1 and 2 have agreed, so with eula_active=1 'hashed' still gets in and 'pct%' is
    // turned away with -4.
    db->Exec("INSERT INTO users_eula_agreement (user_id, agree_date) VALUES (1, NOW()), (2, NOW())");
    // The handler keeps working with the settings it is given here, so they have to exist first.
    // TearDown drops the handler before the settings go.
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->Load();
    handler = std::make_unique<TMySQLHandlerCore>(&conn, settings.get());
  }
  void TearDown() override {
    // The flag outlives the fixture. Reset here, it is cleared even when an ASSERT ends a test
    // early.
    Program().localMode = false;
    handler.reset();
  }
  int Counter(int id) { return db->Scalar(QString("SELECT login_reject_counter FROM users WHERE user_id = %1").arg(id)).toInt(); }
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandlerCore> handler;
};

}  // namespace

// Each case is one login from a known state, and the table shows which outcomes count as a reject.
// A policy refusal raises the counter even with the right password: 'locked' starts at 3, meets
// the limit of 3, gets -3 and ends at 4. A success sets it back to 0. An inactive user gets the
// same -1 as an unknown one, and its counter stays put.
TEST_F(LoginTest, EveryCodeUnderItsPolicy) {
  struct Case {
    const char* user;
    const char* password;
    const char* policy;  // key=value set before the login
    int code;
    int userId;          // whose counter is watched, 0 none
    int counterAfter;
  };
  // A limit of 0 switches its rule off: 'old', 40 days away, fails with -2 at 30 days but logs in
  // at 0. "HASHED" raises the counter of user 1, which shows that the name matched in another case
  // and only the password was refused.
  const Case cases[] = {
      {"hashed", "Jo jelszo1", "", 0, 1, 0},
      {"hashed", "rossz", "", -1, 1, 1},
      {"hashed", "", "", -1, 1, 1},
      {"HASHED", "jo jelszo1", "", -1, 1, 1},  // the password compares exactly
      {"plain", "sima", "", 0, 2, 0},
      {"plain", "SIMA", "", -1, 2, 1},
      {"plain", "", "", -1, 2, 1},
      {"old", "Jo jelszo1", "login_reject_inactive=30", -2, 3, 1},
      {"old", "Jo jelszo1", "login_reject_inactive=0", 0, 3, 0},
      {"expired", "Jo jelszo1", "login_password_validation_days=365", -5, 4, 1},
      {"locked", "Jo jelszo1", "login_reject_counter=3", -3, 5, 4},
      {"locked", "Jo jelszo1", "login_reject_counter=0", 0, 5, 0},
      {"hashed", "Jo jelszo1", "eula_active=1", 0, 1, 0},
      {"pct%", "Jo jelszo1", "eula_active=1", -4, 6, 1},
      {"pct_", "Jo jelszo1", "", -1, 6, 0},  // no pattern match
      {"pct%", "Jo jelszo1", "", 0, 6, 0},
      {"gone", "Jo jelszo1", "", -1, 7, 0},
      {"nobody", "x", "", -1, 0, 0},
  };
  for (const Case& c : cases) {
    // Puts user 5 back to 3 and the others to 0, so no case depends on the ones before it.
    db->Exec("UPDATE users SET login_reject_counter = IF(user_id = 5, 3, 0)");
    settings->Load();
    // The four limits start from 0 in every round, otherwise the policy of one case would still
    // hold in the next.
    for (const char* k : {"login_reject_inactive", "login_password_validation_days", "login_reject_counter", "eula_active"})
      settings->GetSetting(k).SetValue("0");
    // An empty policy splits into a single empty part, so the size check skips it and all limits
    // stay off.
    const QStringList kv = QString(c.policy).split('=');
    if (kv.size() == 2) settings->GetSetting(kv[0]).SetValue(kv[1]);
    EXPECT_EQ(handler->Login(c.user, c.password), c.code) << c.user << " / " << c.policy;
    if (c.userId) {
      EXPECT_EQ(Counter(c.userId), c.counterAfter) << c.user << " / " << c.policy;
    }
  }
}

TEST_F(LoginTest, SuccessSetsTheSessionAndTheAuditUser) {
  ASSERT_EQ(handler->Login("hashed", "Jo jelszo1"), 0);
  EXPECT_EQ(settings->UserId(), 1);
  EXPECT_EQ(settings->UserName(), "hashed");
  EXPECT_EQ(settings->GetSessionValue("userrights")->AsString(), "xkC");
  EXPECT_EQ(settings->GetSessionValue("UserFullName")->AsString(), "Hash Elek");
  EXPECT_EQ(conn.UserId(), 1);
  // A second login on the same handler replaces the session of the first. 'plain' has no full
  // name, so the user name takes its place.
  ASSERT_EQ(handler->Login("plain", "sima"), 0);
  EXPECT_EQ(settings->GetSessionValue("UserFullName")->AsString(), "plain");  // empty full name
}

// In local mode the password column holds AES output keyed with the SHA2-512 of the key phrase.
// The update overwrites 'sima', so the old password must fail now, and so must an empty one.
TEST_F(LoginTest, LocalModeComparesTheEncryptedPassword) {
  db->Exec("UPDATE users SET password = AES_ENCRYPT('helyi', SHA2('kulcsfrazis', 512)) WHERE user_id = 2");
  Program().localMode = true;
  handler->SetKeyPhrase("kulcsfrazis");
  EXPECT_EQ(handler->Login("plain", "helyi"), 0);
  EXPECT_EQ(handler->Login("plain", "sima"), -1);
  EXPECT_EQ(handler->Login("plain", ""), -1);
}

TEST_F(LoginTest, LocalModeUsesTheConfiguredKeyPhrase) {
  db->Exec("UPDATE users SET password = AES_ENCRYPT('helyi', SHA2('beallitott frazis', 512)) WHERE user_id = 2");
  InstallConfig config;
  config.SetValue("database", "key_phrase", "beallitott frazis");
  // The phrase is taken when the handler is made: the configuration is set just for the
  // constructor and cleared before the login, which still succeeds. The fixture's handler was
  // built in SetUp, before any phrase was set.
  InstallConfig::SetCurrent(config);
  TMySQLHandlerCore configured(&conn, settings.get());  // as the program makes its handler
  InstallConfig::SetCurrent(InstallConfig());
  Program().localMode = true;
  EXPECT_EQ(configured.Login("plain", "helyi"), 0);
  EXPECT_EQ(handler->Login("plain", "helyi"), -1);  // made before: no phrase
}

TEST_F(LoginTest, RecordsCarryNoPassword) {
  handler->Login("hashed", "Jo jelszo1");
  handler->LogLogin(true, "hashed", 0, "10.0.0.5");
  handler->Login("plain", "Nagyon-titkos");
  handler->LogLogin(false, "plain", -1, "10.0.0.5");
  // A successful and a failed login leave one record each, hence 2.
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM logs WHERE program = 'ndlogin'"), "2");
  EXPECT_EQ(db->Scalar("SELECT msg FROM logs WHERE program = 'ndlogin' ORDER BY id LIMIT 1"),
            "user hashed logged in from [10.0.0.5] via LedVIK");
  // In '%%1%' arg replaces just the %1, so the outer signs remain as wildcards and the pattern
  // becomes '%Jo jelszo1%'.
  for (const char* secret : {"Jo jelszo1", "Nagyon-titkos"})
    EXPECT_EQ(db->Scalar(QString("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE '%%1%'").arg(secret)), "0") << secret;
}

// A typed user name or password never logs in or changes a row by what it
// holds, and the login record keeps the name as typed; a name Latin-2 cannot
// hold is recorded converted, never lost.
TEST_F(LoginTest, HostileNamesAndPasswordsInLoginsAndTheirRecords) {
  // Emptied so that the counts at the end cover this test's records alone.
  db->Exec("TRUNCATE logs; TRUNCATE ledvik_logs");
  // Folds the whole table into one string, such as "1:0,2:0,3:0,4:0,5:3,...", so one comparison
  // shows a changed counter as well as an added or lost user.
  const QString users = "SELECT GROUP_CONCAT(CONCAT(user_id, ':', login_reject_counter) ORDER BY user_id) FROM users";
  const QString before = db->Scalar(users);
  int records = 0;
  for (const test::HostileText& h : test::HostileTexts()) {
    SCOPED_TRACE(h.name);
    EXPECT_EQ(handler->Login(h.text, "Jo jelszo1"), kLoginWrong);
    EXPECT_EQ(handler->Login("plain", h.text), kLoginWrong);
    EXPECT_EQ(Counter(2), 1);  // one reject of the user, nobody else's
    // Back to 0, so the next text again gives exactly one reject and the final snapshot can equal
    // the first.
    db->Exec("UPDATE users SET login_reject_counter = 0 WHERE user_id = 2");
    EXPECT_TRUE(handler->LogLogin(true, h.text, 0, "10.0.0.5")) << conn.LastError().toStdString();
    const QString expected = FitLatin2("user " + h.text + " logged in from [10.0.0.5] via LedVIK", 65535);
    auto record = conn.Select("SELECT msg FROM logs WHERE program = 'ndlogin' ORDER BY id DESC LIMIT 1");
    auto appRecord = conn.Select("SELECT data FROM ledvik_logs WHERE kind = 'operation' ORDER BY id DESC LIMIT 1");
    // A failed query gives no result object, so the test must stop here before it reads the rows.
    ASSERT_TRUE(record && appRecord);
    ++records;
    ASSERT_EQ(record->RowCount(), 1);
    EXPECT_EQ(record->GetRow(0)->GetField(0)->AsString(), expected);
    ASSERT_EQ(appRecord->RowCount(), 1);
    EXPECT_EQ(appRecord->GetRow(0)->GetField(0)->AsString(), expected);
  }
  EXPECT_EQ(db->Scalar(users), before);
  // One row per LogLogin call: a text that broke out of its statement to add or remove records
  // would upset these totals.
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM logs WHERE program = 'ndlogin'"), QString::number(records));
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE kind = 'operation'"), QString::number(records));
}

TEST_F(LoginTest, NoPasswordReachesTheLogFileOrTheAuditTable) {
  QTemporaryDir folder;
  LogWriterOptions options;
  options.folder = folder.path();
  // The file name is asked for now because the file is read only after the writer has been
  // stopped.
  const QString logFile = StartLogWriter(options)->LogFileName();
  db->Exec("INSERT INTO users (user_id, username, password, group_id, status) VALUES"
           " (9, 'helyi', AES_ENCRYPT('Helyi-jelszo7', SHA2('Kulcs-frazis8', 512)), 1, 'active')");
  {
    TMySQLConnection other;  // a connect under the writer: the account's password
    ASSERT_TRUE(test::ConnectTestDatabase(other, *db));
  }
  const struct { const char* user; const char* password; } logins[] = {
      {"hashed", "Jo jelszo1"}, {"hashed", "Rossz-jelszo2"}, {"plain", "sima"}, {"plain", "Rossz-jelszo3"},
      {"nobody", "Rossz-jelszo4"},
  };
  for (const auto& l : logins) {
    const int code = handler->Login(l.user, l.password);
    handler->LogLogin(code == 0, l.user, code, "10.0.0.5");
  }
  Program().localMode = true;
  handler->SetKeyPhrase("Kulcs-frazis8");
  EXPECT_EQ(handler->Login("helyi", "Helyi-jelszo7"), 0);
  EXPECT_EQ(handler->Login("helyi", "Rossz-jelszo5"), -1);
  Program().localMode = false;
  settings->GetSetting("tc51_rsakey").SetValue("Rsa-kulcs6");
  settings->Save("tc51_rsakey");
  // Stopped before the file is opened, so it is read when nothing more is being added to it.
  StopLogWriter();

  QFile file(logFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << logFile.toStdString();
  const QByteArray written = file.readAll();
  // These two finds give the searches below their meaning: an empty log would hold no secret
  // either.
  EXPECT_TRUE(written.contains("UPDATE users SET last_logged_in")) << "the writer saw the statements";
  EXPECT_TRUE(written.contains("login failure for user hashed"));
  const QByteArray account = test::TestServer().password.toLatin1();
  // "Rossz-jelszo" without its digit covers all the numbered wrong passwords. 'sima' is looked for
  // with its quotes, the form it would have inside a statement.
  for (const QByteArray& secret : {QByteArray("Jo jelszo1"), QByteArray("Rossz-jelszo"), QByteArray("'sima'"),
                                   QByteArray("Helyi-jelszo7"), QByteArray("Kulcs-frazis8"), QByteArray("Rsa-kulcs6"),
                                   account}) {
    EXPECT_FALSE(written.contains(secret)) << secret.constData();
    // As a hex literal the quotes in 'sima' need no escaping: it becomes X'2773696d6127'. A binary
    // operand also makes INSTR compare byte by byte, so letter case counts.
    const QString hex = "X'" + QString::fromLatin1(secret.toHex()) + "'";
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE INSTR(data, " + hex + ") > 0"), "0") << secret.constData();
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM logs WHERE INSTR(msg, " + hex + ") > 0"), "0") << secret.constData();
  }
}

TEST_F(LoginTest, ContractTemplateNamesStayInTheirFolder) {
  // The four backslashes reach the server as two and are stored as one, giving contract_d\e. Names
  // with a slash, a backslash or ".." must be left out, as must 'version', which lacks the prefix.
  db->Exec("DELETE FROM core_files WHERE file_sname LIKE 'contract%';"
           "INSERT INTO core_files (file_sname, file_path) VALUES ('contract_a', '/srv/a.rtf'), ('contract_../x', ''),"
           " ('contract_b/c', ''), ('contract_d\\\\e', ''), ('contract_f..g', ''), ('version', ''), ('contract_h', '')");
  QStringList list;
  ASSERT_TRUE(handler->LoadContractTemplateNames(list, "/data"));
  // The list is flat: each name is followed by its path, made of the folder, the name and ".html".
  // The stored file_path of contract_a plays no part.
  EXPECT_EQ(list, QStringList({"contract_a", "/data/contract_a.html", "contract_h", "/data/contract_h.html"}));
}

// Starts from one good pair and then alters either the password or the hash, so each refusal has a
// single cause.
TEST(Bcrypt, VerifiesOnlyTheBcryptForm) {
  const QString hash = Bcrypt("jelszo");
  EXPECT_TRUE(VerifyBcrypt("jelszo", hash));
  EXPECT_FALSE(VerifyBcrypt("Jelszo", hash));
  EXPECT_FALSE(VerifyBcrypt("", hash));
  EXPECT_FALSE(VerifyBcrypt("jelszo", "abJ7oYBcBkKLs"));  // a DES hash is never accepted
  EXPECT_FALSE(VerifyBcrypt("jelszo", ""));
  EXPECT_FALSE(VerifyBcrypt("jelszo", QString(hash).replace(0, 4, "$2Y$")));  // the form is case-blind, crypt is not
}
