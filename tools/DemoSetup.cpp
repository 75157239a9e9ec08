/*
 * Turns an empty database into a working local-mode installation. RunDemoSetup drives the steps in
 * a fixed order, and each helper that can fail answers with an error text, where an empty string
 * means success and lets the next step run. One key phrase, made at the start of the run, goes
 * into the schema updates, the encryption of the operators' passwords and the configuration file.
 * These three must get the same value, or the stored passwords could not be matched at login.
 */
#include "tools/DemoSetup.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include "core/DBUpdates.h"
#include "core/IniFile.h"
#include "core/TextUtils.h"
#include "core/Log.h"
#include "core/LoginProfiles.h"
#include "core/SqlResources.h"
#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

// Stays outside the namespace: the macro declares the resource's init function where it is used,
// and inside a namespace that name would not link.
static void InitDemoData() { Q_INIT_RESOURCE(DemoData); }

namespace ledvik {

namespace {

constexpr int kKeyPhraseLength = 11;  // the length the password encryption expects
constexpr int kPasswordLength = 12;

// An unreadable resource gives an empty string, which RunScript then reports as a script without
// statements, so the setup stops instead of going on without data.
QString DemoScript() {
  InitDemoData();
  QFile file(QStringLiteral(":/demo/demo_data.sql"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

// Runs every statement; the first failure answers its text.
QString RunScript(TMySQLConnection& connection, const QString& script, const QString& what) {
  // There is no rollback: statements that ran before the failing one keep their effect.
  const QStringList statements = SplitSqlScript(script);
  if (statements.isEmpty()) return what + QStringLiteral(": nincs utasítás");
  for (const QString& s : statements)
    if (!connection.Execute(TSql::Trusted(s))) return what + QStringLiteral(": ") + connection.LastError();
  return QString();
}

// The operator rows: the password in the form the local-mode login compares
// against (AES under the SHA2-512 of the key phrase), never in the clear.
QString AddOperator(TMySQLConnection& c, const QString& userName, const QString& password, const QString& fullName,
                    const QString& group, const QString& cashDesk, const QString& keyPhrase) {
  // The row is built by selecting from groups, so an unknown group name inserts nothing and raises
  // no SQL error. An unknown cash desk code only leaves penztar NULL. The values fill %1 to %7 by
  // their position in the list, so both must be changed together.
  const TSql sql = Sql("INSERT INTO users (username, password, encoded_pass, fullname, email, group_id, "
                       "status, login_password_validation, penztar) SELECT %1, "
                       "AES_ENCRYPT(%2, SHA2(%3, 512)), 1, %4, %5, g.group_id, 'active', CURDATE(), "
                       "(SELECT id FROM inv_penztarak WHERE code = %6) FROM groups g WHERE g.group_name = %7",
                       {SqlText(userName), SqlSecret(password), SqlSecret(keyPhrase), SqlText(fullName),
                        SqlText(userName + QStringLiteral("@demo-net.hu")), SqlText(cashDesk), SqlText(group)});
  int count = 0;
  // Counting afterwards catches the insert that succeeded with no row; exactly one row with this
  // user name must exist.
  if (!c.Execute(sql) ||
      !c.SelectInt(count, Sql("SELECT COUNT(*) FROM users WHERE username = %1", {SqlText(userName)})) || count != 1)
    return QStringLiteral("felhasználó ") + userName + QStringLiteral(": ") + c.LastError();
  return QString();
}

// The server entry uses only the port from the options; o.host serves just the connection of the
// setup itself. Values that come from outside or are generated go through IniValueText, the fixed
// ones are written as they are.
QString ConfigText(const TDemoSetupOptions& o, const QString& keyPhrase) {
  QStringList lines = {
      QStringLiteral("# Ledvik installation configuration, written by ledvik_setup for local mode."),
      QStringLiteral("# Readable by its owner only; the program refuses it otherwise."),
      QStringLiteral("[database]"),
      QStringLiteral("user = ") + IniValueText(o.user),
      QStringLiteral("password = ") + IniValueText(o.password),
      QStringLiteral("key_phrase = ") + IniValueText(keyPhrase),
      QStringLiteral("[maker]"),
      QStringLiteral("company_name = Demó Szoftverház Kft."),
      QStringLiteral("web_site = localhost"),
      QStringLiteral("[local]"),
      QStringLiteral("# The per-user database server that scripts/run starts (scripts/localdb)."),
      QStringLiteral("server = 127.0.0.1:") + QString::number(o.port),
      QStringLiteral("database = ") + IniValueText(o.database),
  };
  return lines.join(u'\n') + u'\n';
}

QString WriteOwnerOnly(const QString& path, const QString& text) {
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) return QStringLiteral("nem hozható létre: ") + info.absolutePath();
  // This also narrows a directory that existed before, so the configuration should have a
  // directory of its own.
  QFile::setPermissions(info.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // QSaveFile writes to a temporary file and puts it in place only on commit. A failure leaves no
  // half-written file at the path, which matters because the mere existence of the configuration
  // marks the setup as done.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("nem írható: ") + path;
  // The permissions go on before any secret is written.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(text.toUtf8());
  // Commit also fails when an earlier write did, so the write above needs no check of its own.
  if (!file.commit()) return QStringLiteral("nem írható: ") + path;
  return QString();
}

// The "localhost" profile first in the list (the user's other profiles stay),
// and the dialog's last values pointing at it.
void WriteLoginProfile(const TDemoSetupOptions& o, const QString& userName) {
  const QString ini = o.iniPath.isEmpty() ? GetIniFileName() : o.iniPath;
  const QString app = QStringLiteral("Application");
  std::vector<TUserObject> profiles = ParseUserProfiles(ReadIniString(ini, app, QStringLiteral("UserProfiles"), QString()));
  // An older profile for the same login is removed first, so repeated setups do not pile up
  // duplicates. The server is compared without regard to case, the user name exactly: "LOCALHOST"
  // with "demo" is replaced, "Demo" stays.
  std::erase_if(profiles, [&](const TUserObject& p) {
    return p.server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 && p.userName == userName;
  });
  TUserObject local;
  local.userName = userName;
  local.server = QStringLiteral("localhost");
  local.comment = QStringLiteral("Helyi demó adatbázis");
  local.port = o.profilePort.toInt();
  // The profile has to be at index 0, because LastLoginIndex is written as 0 below.
  profiles.insert(profiles.begin(), local);
  WriteIniString(ini, app, QStringLiteral("UserProfiles"), FormatUserProfiles(profiles));
  WriteIniString(ini, app, QStringLiteral("LastServerAddress"), local.server);
  WriteIniString(ini, app, QStringLiteral("LastUserName"), userName);
  WriteIniString(ini, app, QStringLiteral("LastComment"), local.comment);
  WriteIniString(ini, app, QStringLiteral("LastPort"), o.profilePort);
  WriteIniString(ini, app, QStringLiteral("LastLoginIndex"), QStringLiteral("0"));
  WriteIniString(ini, app, QStringLiteral("SSL"), QStringLiteral("0"));
}

}  // namespace

// Lines are gathered until one ends with a semicolon, which is then cut off. "INSERT INTO t"
// followed by "VALUES (1);" gives one statement, while "a; b;" on a single line stays together as
// "a; b". A semicolon followed by a comment on the same line does not end the statement.
QStringList SplitSqlScript(const QString& script) {
  QStringList statements;
  QString current;
  for (const QString& line : script.split(u'\n')) {
    const QString trimmed = line.trimmed();
    // Dropped even in the middle of a statement, and a semicolon at the end of such a line ends
    // nothing.
    if (trimmed.startsWith(QLatin1String("--"))) continue;
    current += line + u'\n';
    if (trimmed.endsWith(u';')) {
      current = current.trimmed();
      current.chop(1);
      if (!current.trimmed().isEmpty()) statements << current.trimmed();
      current.clear();
    }
  }
  // A last statement without its semicolon is kept.
  if (!current.trimmed().isEmpty()) statements << current.trimmed();
  return statements;
}

TDemoSetupResult RunDemoSetup(const TDemoSetupOptions& o) {
  TDemoSetupResult r;
  if (QFileInfo::exists(o.configPath)) {
    // Both flags are set, so the caller must look at alreadyDone before it shows the passwords,
    // which are empty here.
    r.ok = r.alreadyDone = true;
    return r;
  }
  try {
    if (!ClientLibraryLoaded()) LoadClientLibrary();
  } catch (const ClientLibraryError& e) {
    r.error = e.message();
    return r;
  }
  TMySQLConnection c;
  c.SetDatabaseName(o.database);
  c.SetDirectPort(o.port);
  if (!c.Connect(o.host, o.user, o.password, o.port, false)) {
    r.error = QStringLiteral("nem sikerült kapcsolódni: ") + c.LastError();
    return r;
  }
  int tables = -1;
  // Unread (-1) counts as not empty, so nothing is written over.
  (void)c.SelectInt(tables, "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE()");
  if (tables != 0) {
    r.error = QStringLiteral("az adatbázis nem üres: ") + o.database;
    return r;
  }
  r.keyPhrase = RandomPassword(kKeyPhraseLength);
  r.demoUser = QStringLiteral("demo");
  r.demoPassword = o.demoPassword.isEmpty() ? RandomPassword(kPasswordLength) : o.demoPassword;
  r.cashierUser = QStringLiteral("penztaros");
  r.cashierPassword = RandomPassword(kPasswordLength);

  // The base schema comes first, since the updates below build on its tables. From here on the
  // database is no longer empty, so after a failure the next run is refused until the database has
  // been emptied.
  QString error = RunScript(c, SqlResource(QStringLiteral("base_schema.sql")), QStringLiteral("alapséma"));
  if (error.isEmpty()) error = RunScript(c, SqlResource(QStringLiteral("ledvik_logs.sql")), QStringLiteral("ledvik_logs"));
  if (!error.isEmpty()) {
    r.error = error;
    return r;
  }
  TDBUpdateOptions updateOptions;
  updateOptions.localMode = true;
  updateOptions.keyPhrase = r.keyPhrase;
  TDBUpdates updates(c, updateOptions);
  if (!updates.ApplyAll()) {
    r.error = QStringLiteral("a séma frissítése leállt");
    return r;
  }
  // The operators follow the demo data because their insert looks up the group and the cash desk,
  // which must exist by then.
  error = RunScript(c, DemoScript(), QStringLiteral("demó adatok"));
  if (error.isEmpty())
    error = AddOperator(c, r.demoUser, r.demoPassword, QStringLiteral("Demó Adminisztrátor"), QStringLiteral("Adminisztrátorok"),
                        QStringLiteral("KP1"), r.keyPhrase);
  if (error.isEmpty())
    error = AddOperator(c, r.cashierUser, r.cashierPassword, QStringLiteral("Kovács Eszter"), QStringLiteral("Pénztárosok"),
                        QStringLiteral("KP2"), r.keyPhrase);
  if (error.isEmpty()) error = WriteOwnerOnly(o.configPath, ConfigText(o, r.keyPhrase));
  if (!error.isEmpty()) {
    r.error = error;
    return r;
  }
  // Only the demo operator gets a login profile; the cashier's name and password are passed on
  // through the result alone.
  WriteLoginProfile(o, r.demoUser);
  r.ok = true;
  return r;
}

}  // namespace ledvik
