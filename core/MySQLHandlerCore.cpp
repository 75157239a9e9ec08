/*
 * Decides whether a user may log in, fills the session from the accepted row, and passes queries,
 * settings and log writes on to one connection. Login finds the user's row, checks it, and ends in
 * SessionFromRow when it accepts or in CountReject when it refuses. Connection() and Settings()
 * pick the objects given to the constructor or else the shared ones at the time of the call, so
 * the shared ones must exist before a handler without its own is used. LogLogin is a separate step
 * that takes the user id from the settings, so it belongs after Login.
 */
#include "core/MySQLHandlerCore.h"

#include <crypt.h>

#include <QDateTime>

#include "core/AppLog.h"
#include "core/Codec.h"
#include "core/DBUpdates.h"
#include "core/InstallConfig.h"
#include "core/Log.h"
#include "core/ProgramLogs.h"
#include "core/Regex.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/UserSettings.h"
#include "core/Vocabulary.h"
#include "core/db/DatabaseIdentity.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {
namespace {

// Not owned: whoever sets it keeps the handler alive, and the destructor clears it only if it
// still points to the handler being destroyed.
TMySQLHandlerCore* g_handler = nullptr;

// Differences are gathered over the whole length instead of stopping at the first, so the time
// taken does not tell how many leading bytes agree. Only a different length returns early.
bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (int i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

// A bcrypt hash carries its own cost and salt at the front, so the stored hash serves as the
// setting and a right password reproduces it in full. The pattern admits exactly 60 characters: 7
// for "$2b$10$" and the like, then 53 of salt and digest.
bool VerifyBcrypt(const QString& password, const QString& hash) {
  // The layer ignores case: crypt_r refuses the upper-case forms it lets through.
  if (password.isEmpty() || !RegexMatch(hash, QStringLiteral("^\\$2[aby]\\$[0-9]{2}\\$[./A-Za-z0-9]{53}$")))
    return false;
  const QByteArray setting = hash.toLatin1();
  // The hash is taken over Latin-2 bytes; a change to UTF-8 would make passwords with accented
  // letters stop matching their stored hashes.
  const QByteArray phrase = ToLatin2(password);
  crypt_data data{};
  const char* result = crypt_r(phrase.constData(), setting.constData(), &data);
  // crypt_r reports failure by null or by a text that starts with "*". The result points into
  // data, so it has to be compared before the wipe below.
  const bool ok = result && result[0] != '*' && ConstantTimeEqual(QByteArray(result), setting);
  // A plain memset of a local about to go out of scope may be optimized away; this call is not.
  explicit_bzero(&data, sizeof data);
  return ok;
}

TMySQLHandlerCore* SharedHandlerCore() { return g_handler; }
void SetSharedHandlerCore(TMySQLHandlerCore* handler) { g_handler = handler; }

TMySQLHandlerCore::TMySQLHandlerCore(TMySQLConnection* connection, TSystemSettings* settings)
    : FConnection(connection), FSettings(settings), FKeyPhrase(InstallConfig::Current().KeyPhrase()) {}

TMySQLHandlerCore::~TMySQLHandlerCore() {
  Log(QStringLiteral("Destroy"));
  // Cleared before the disconnect, so code running during it cannot fetch a handler that is being
  // destroyed.
  if (g_handler == this) g_handler = nullptr;
  Disconnect();
}

TMySQLConnection& TMySQLHandlerCore::Connection() const { return FConnection ? *FConnection : *SharedConnection(); }
TSystemSettings& TMySQLHandlerCore::Settings() const { return FSettings ? *FSettings : *SharedSettings(); }

bool TMySQLHandlerCore::ConnectionLostNow() {
  // A loss another call found already counts: Connected() is false from then on.
  TMySQLConnection& c = Connection();
  // A loss already known ends the test at once, and the server is asked only while the connection
  // counts as connected. One that was never opened gives false.
  return c.ConnectionLost() || (c.Connected() && !c.TestConnection());
}
int TMySQLHandlerCore::AddConnectionLostHook(std::function<void()> hook) {
  return Connection().AddConnectionLostHook(std::move(hook));
}
void TMySQLHandlerCore::RemoveConnectionLostHook(int id) { Connection().RemoveConnectionLostHook(id); }
bool TMySQLHandlerCore::TestLoginVersion() { return ledvik::TestLoginVersion(Connection()); }
QString TMySQLHandlerCore::DatabaseIdentity() const { return ledvik::DatabaseIdentity(Connection()); }

// The ledvik:: prefix in these forwarders selects the free function; without it the name would
// find the member itself. They pass this handler's connection along, so the work stays on it.
bool TMySQLHandlerCore::AddClientLog(int clientId, int locationId, int invoiceSerial, int kind, int operation,
                                     double issueDate) {
  return ledvik::AddClientLog(clientId, locationId, invoiceSerial, kind, operation, issueDate, &Connection());
}
std::unique_ptr<TMySQLDataSet> TMySQLHandlerCore::LoadClientLogs(int clientId, bool allKinds) {
  return ledvik::LoadClientLogs(clientId, allKinds, &Connection());
}
bool TMySQLHandlerCore::LoadClientGroups(std::unique_ptr<TMySQLDataSet>& groups) {
  return ledvik::LoadClientGroups(groups, &Connection());
}
int TMySQLHandlerCore::ReadUserSettingInt(const QString& section, const QString& key, int defaultValue) {
  return ledvik::ReadUserSettingInt(section, key, defaultValue, &Connection());
}
bool TMySQLHandlerCore::ReadUserSettingBool(const QString& section, const QString& key, bool defaultValue) {
  return ledvik::ReadUserSettingBool(section, key, defaultValue, &Connection());
}
void TMySQLHandlerCore::WriteUserSettingInt(const QString& section, const QString& key, int value) {
  ledvik::WriteUserSettingInt(section, key, value, &Connection());
}
void TMySQLHandlerCore::WriteUserSettingBool(const QString& section, const QString& key, bool value) {
  ledvik::WriteUserSettingBool(section, key, value, &Connection());
}

void TMySQLHandlerCore::Log(const QString& text) const { ledvik::Log(QStringLiteral("<MYSQL>: ") + text); }

bool TMySQLHandlerCore::QueryInt(int& value, const TSql& statement) { return Connection().SelectInt(value, statement); }

bool TMySQLHandlerCore::QueryList(TRowList* list, const TSql& statement, const TRowClass& rowClass) {
  return Connection().SelectObjects(list, statement, rowClass);
}

bool TMySQLHandlerCore::Execute(const TSql& statement) { return Connection().Execute(statement); }
bool TMySQLHandlerCore::ExecuteLater(const TSql& statement) { return Connection().ExecuteLater(statement); }

int TMySQLHandlerCore::InsertGetId(const TSql& insert, const TSql& idQuery) {
  return Connection().InsertGetId(insert, idQuery);
}

void TMySQLHandlerCore::Disconnect() {
  // Connection() dereferences the shared pointer, so this test lets the destructor run when there
  // is no connection at all. A handler without its own connection disconnects the shared one.
  if (FConnection || SharedConnection()) Connection().DoDisconnect();
}

// With hashed set, the password is not part of the query, because a salted hash cannot be matched
// in SQL; the caller has to verify it against column 1. Otherwise a returned row already means
// that the clear password matched.
TRowList TMySQLHandlerCore::LoginRows(const QString& userName, const QString& password, bool hashed) {
  // Days since a moment: whole days between its Unix time and now.
  auto days = [](const char* column) {
    // Rounded down: 36 hours are 1.5 days and count as 1.
    return Sql("FLOOR((UNIX_TIMESTAMP(NOW()) - UNIX_TIMESTAMP(%1)) / (3600 * 24))", {TSql::Trusted(column)});
  };
  // PolicyCode and SessionFromRow read these columns by position: 2 rights, 3 user id, 4 full
  // name, 5 reject counter, 6 days since the last login, 7 agreement accepted (0 or 1), 8 age of
  // the password in days. A column added in the middle would shift them.
  TSql sql = Sql("SELECT u.username, %1, g.group_rights, u.user_id, u.fullname, u.login_reject_counter, "
                 "%2, IF(MAX(e.agree_date) IS NULL OR MAX(e.agree_date) = 0, 0, 1), %3 "
                 "FROM users u LEFT JOIN groups g ON g.group_id = u.group_id "
                 "LEFT JOIN users_eula_agreement e ON e.user_id = u.user_id "
                 "WHERE u.username = %4 AND u.status = 'active'",
                 {TSql::Trusted(hashed ? "u.encrypt_password" : "u.password"), days("u.last_logged_in"),
                  days("u.login_password_validation"), SqlText(userName)});
  // BINARY compares byte by byte, so letter case counts whatever the column's collation.
  if (!hashed) sql += Sql(" AND BINARY u.password = BINARY %1", {SqlSecret(password)});
  // The join gives one row per agreement; grouping folds them into one per user, and MAX keeps the
  // latest date. The order puts the lowest user id first, which is the row Login takes.
  sql += " GROUP BY u.user_id ORDER BY u.user_id";
  TRowList rows;
  (void)QueryList(&rows, sql);  // no rows: the login is refused
  return rows;
}

// The first rule broken decides the code, so the order of the tests sets which reason is given. A
// limit of 0 or less turns its rule off.
int TMySQLHandlerCore::PolicyCode(const TMySQLRow& row) const {
  TSystemSettings& s = Settings();
  const int inactiveDays = s.GetSetting(QStringLiteral("login_reject_inactive")).AsInteger();
  const int passwordDays = s.GetSetting(QStringLiteral("login_password_validation_days")).AsInteger();
  const int rejectLimit = s.GetSetting(QStringLiteral("login_reject_counter")).AsInteger();
  const int eula = s.GetSetting(QStringLiteral("eula_active")).AsInteger();
  if (inactiveDays >= 1 && row.GetField(6)->AsInteger() >= inactiveDays) return kLoginInactive;
  // The limits meet differently: with both at 30, 30 days without a login are refused, while a
  // password 30 days old still passes and one of 31 does not.
  if (passwordDays >= 1 && row.GetField(8)->AsInteger() > passwordDays) return kLoginExpired;
  // With a limit of 3, a user whose counter has reached 3 is refused until it is set back; a
  // successful login does that, but this test comes before it.
  if (rejectLimit >= 1 && row.GetField(5)->AsInteger() >= rejectLimit) return kLoginLocked;
  if (eula > 0 && row.GetField(7)->AsInteger() == 0) return kLoginEula;
  return kLoginOk;
}

int TMySQLHandlerCore::Login(const QString& userName, const QString& password) {
  TMySQLConnection& c = Connection();
  int code = kLoginWrong;
  std::unique_ptr<TMySQLRow> accepted;
  // Local mode matches the encrypted password in the query and applies no policy. Its rows have
  // only five columns, so they must not go to PolicyCode, which reads up to column 8; columns 2 to
  // 4 agree with LoginRows, as SessionFromRow needs.
  if (c.LocalMode()) {
    if (!password.isEmpty()) {
      TRowList rows;
      // No rows: the login is refused.
      (void)QueryList(&rows, Sql("SELECT u.username, u.password, g.group_rights, u.user_id, u.fullname FROM users u "
                           "LEFT JOIN groups g ON g.group_id = u.group_id WHERE u.username = %1 "
                           "AND BINARY u.password = BINARY AES_ENCRYPT(%2, SHA2(%3, 512)) AND u.status = 'active' "
                           "ORDER BY u.user_id",
                           {SqlText(userName), SqlSecret(password), SqlSecret(FKeyPhrase)}));
      if (!rows.empty()) {
        code = kLoginOk;
        accepted = std::move(rows.front());
      }
    }
  } else {
    TRowList rows = LoginRows(userName, password, true);
    bool hashed = !rows.empty() && !rows.front()->GetField(1)->AsString().isEmpty();
    // The clear column is tried only for a user without a stored hash; once there is a hash, an
    // old clear password no longer counts.
    if (!hashed && !password.isEmpty()) rows = LoginRows(userName, password, false);
    if (hashed || (!password.isEmpty() && !rows.empty())) {
      const TMySQLRow& row = *rows.front();
      // A policy refusal stands whatever the password; bcrypt, which is slow by design, runs only
      // after the policy has passed.
      code = PolicyCode(row);
      if (code == kLoginOk && password.isEmpty()) code = kLoginWrong;
      if (code == kLoginOk && hashed && !VerifyBcrypt(password, row.GetField(1)->AsString())) code = kLoginWrong;
      // Moving the pointer leaves the row object where it is, so row stays valid, but rows.front()
      // is null from here on.
      if (code == kLoginOk) accepted = std::move(rows.front());
    }
  }
  if (code == kLoginOk && accepted) {
    // Has to come before the update, which takes the user id from the settings filled here.
    SessionFromRow(*accepted, userName);
    // The login stands; the date and the counter are its bookkeeping.
    (void)Execute(Sql("UPDATE users SET last_logged_in = NOW(), login_reject_counter = 0 WHERE user_id = %1",
                {Settings().UserId()}));
  } else {
    // Policy refusals are counted as well as wrong passwords, so an attempt with an expired
    // password also raises the counter.
    CountReject(userName);
  }
  return code;
}

void TMySQLHandlerCore::SessionFromRow(const TMySQLRow& row, const QString& userName) {
  TSystemSettings& s = Settings();
  const QString fullName = row.GetField(4)->AsString();
  s.SetSessionValue(QStringLiteral("userrights"), row.GetField(2)->AsString(), true);
  s.SetSessionValue(QStringLiteral("UserID"), row.GetField(3)->AsString(), true);
  // A user without a full name is shown under the login name.
  s.SetSessionValue(QStringLiteral("UserFullName"), fullName.isEmpty() ? userName : fullName, true);
  s.SetSessionValue(QStringLiteral("UserName"), userName, true);
  Connection().SetUserId(row.GetField(3)->AsInteger());
}

// An unknown or inactive name has no counter to raise and leaves the session's user id as it was.
// Otherwise that id is set even though the login failed, so the log row written afterwards can
// name the user.
void TMySQLHandlerCore::CountReject(const QString& userName) {
  int id = -1;
  if (!QueryInt(id, Sql("SELECT user_id FROM users WHERE username = %1 AND status = 'active' ORDER BY user_id LIMIT 1",
                        {SqlText(userName)})) ||
      id <= 0)
    return;
  Settings().SetSessionValue(QStringLiteral("UserID"), QString::number(id), true);
  (void)Execute(Sql("UPDATE users SET login_reject_counter = login_reject_counter + 1 WHERE user_id = %1", {id}));  // logged
}

bool TMySQLHandlerCore::LogLogin(bool success, const QString& userName, int code, const QString& addresses) {
  // The arg call with several values replaces all places in one pass, so a "%2" typed as part of a
  // user name stays as it is.
  const QString text =
      success ? QStringLiteral("user %1 logged in from [%2] via LedVIK").arg(userName, addresses)
              : QStringLiteral("login failure for user %1 from [%2] via LedVIK (%3)")
                    .arg(userName, addresses, LoginFailureText(code, true));
  // Both rows are tried whatever the other's answer; the connection logs a failure.
  const bool appLogged = WriteAppLog(text, QStringLiteral("operation"));
  const bool logged =
      Execute(Sql("INSERT INTO logs (host, facility, priority, level, tag, datetime, program, msg, seq, user_id) "
                  "VALUES (%1, 'user', 'notice', 'notice', '0d', NOW(), 'ndlogin', %2, '', %3)",
                  {SqlText(FitLatin2(Connection().Host(), kLogsHostBytes)), SqlText(FitLatin2(text, kLogsMsgBytes)),
                   Settings().UserId()}));
  return appLogged && logged;
}

bool TMySQLHandlerCore::WriteAppLog(const QString& text, const QString& kind) {
  return ledvik::WriteAppLog(Connection(), Settings(), text, kind);
}

// Fills the list with pairs, the name and then its file: "contract_a" in folder "/t" adds
// "contract_a" and "/t/contract_a.html". A refused name adds neither, which keeps the pairs
// aligned. A failed query gives false and an empty list; a query without rows gives true and an
// empty list.
bool TMySQLHandlerCore::LoadContractTemplateNames(QStringList& list, const QString& folder) {
  list.clear();
  TRowList rows;
  if (!QueryList(&rows, "SELECT file_sname FROM core_files WHERE file_sname LIKE 'contract_%'")) return false;
  for (const auto& row : rows) {
    const QString name = row->GetField(0)->AsString();
    // A name from the database never leads out of the template folder.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String(".."))) {
      Log(QStringLiteral("Contract template name refused: ") + name);
      continue;
    }
    list << name << folder + u'/' + name + QStringLiteral(".html");
  }
  return true;
}

}  // namespace ledvik
