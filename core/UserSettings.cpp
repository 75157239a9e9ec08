/*
 * Keeps per-user settings as text rows in inv_user_settings, keyed by user, section and parameter,
 * with the ini file as the fallback for reading. The typed readers and writers convert to and from
 * text and end in ReadUserSettingStr and WriteUserSettingDB. The user is the one the connection
 * reports, so the connection passed in also decides whose settings are used.
 */
#include "core/UserSettings.h"

#include "core/Basics.h"
#include "core/IniFile.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

namespace {

// The connection to use when it stands, else null.
TMySQLConnection* Standing(TMySQLConnection* given) {
  TMySQLConnection* c = given ? given : SharedConnection();
  return c && c->Connected() ? c : nullptr;
}

// Reading and updating share this condition. The update has no LIMIT, so duplicate rows of a key
// all take the new value.
TSql RowCondition(const TMySQLConnection& c, const QString& section, const QString& key) {
  return Sql(" WHERE user_id = %1 AND section = %2 AND param = %3", {c.UserId(), SqlText(section), SqlText(key)});
}

bool ReadRow(TMySQLConnection& c, const QString& section, const QString& key, QString& value) {
  // Two copies may have inserted the same key at once: the oldest row answers.
  std::unique_ptr<TMySQLDataSet> rows =
      c.Select(Sql("SELECT value FROM inv_user_settings%1 ORDER BY id LIMIT 1", {RowCondition(c, section, key)}));
  // A query without a result set counts as a missing row, and value is then left untouched.
  if (!rows || rows->RowCount() == 0) return false;
  value = rows->GetRow(0)->GetField(0)->AsString();
  return true;
}

// A per-user window value that fails to be stored is only lost until its next save.
void InsertRow(TMySQLConnection& c, const QString& section, const QString& key, const QString& value) {
  (void)c.Execute(Sql("INSERT INTO inv_user_settings (user_id, section, param, value) VALUES (%1, %2, %3, %4)",
                {c.UserId(), SqlText(section), SqlText(key), SqlText(value)}));
}

}  // namespace

bool UserSettingExists(const QString& section, const QString& key, TMySQLConnection* connection) {
  QString ignored;
  return ReadUserSettingDB(section, key, ignored, connection);
}

bool ReadUserSettingDB(const QString& section, const QString& key, QString& value, TMySQLConnection* connection) {
  TMySQLConnection* c = Standing(connection);
  return c && ReadRow(*c, section, key, value);
}

void WriteUserSettingDB(const QString& section, const QString& key, const QString& value,
                        TMySQLConnection* connection) {
  TMySQLConnection* c = Standing(connection);
  // Without a standing connection the value is dropped; it is not written to the ini file instead.
  if (!c) return;
  QString current;
  if (!ReadRow(*c, section, key, current)) {
    InsertRow(*c, section, key, value);
  } else if (current != value) {
    (void)c->Execute(Sql("UPDATE inv_user_settings SET value = %1%2", {SqlText(value), RowCondition(*c, section, key)}));
  }
}

QString ReadUserSettingStr(const QString& section, const QString& key, const QString& defaultValue,
                           TMySQLConnection* connection) {
  TMySQLConnection* c = Standing(connection);
  QString value;
  if (c && ReadRow(*c, section, key, value)) return value;
  // The first read with a connection copies the ini value, or else the default, into the table,
  // and later reads find that row. A key first read with default 5 still gives 5 when a later
  // caller passes 7. Without a connection nothing is stored.
  value = ReadIniString(section, key, defaultValue);
  if (c) InsertRow(*c, section, key, value);
  return value;
}

int ReadUserSettingInt(const QString& section, const QString& key, int defaultValue, TMySQLConnection* connection) {
  // defaultValue serves only a key found in neither place; a stored text that is no integer gives
  // 0.
  return StrToIntDef(ReadUserSettingStr(section, key, QString::number(defaultValue), connection), 0);
}

bool ReadUserSettingBool(const QString& section, const QString& key, bool defaultValue,
                         TMySQLConnection* connection) {
  // Any positive integer is true. "0", "-1" and a stored word such as "true" give false, the word
  // because it reads as 0.
  return ReadUserSettingInt(section, key, defaultValue ? 1 : 0, connection) > 0;
}

void WriteUserSettingStr(const QString& section, const QString& key, const QString& value,
                         TMySQLConnection* connection) {
  WriteUserSettingDB(section, key, value, connection);
}

void WriteUserSettingInt(const QString& section, const QString& key, int value, TMySQLConnection* connection) {
  WriteUserSettingDB(section, key, QString::number(value), connection);
}

void WriteUserSettingBool(const QString& section, const QString& key, bool value, TMySQLConnection* connection) {
  WriteUserSettingDB(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), connection);
}

}  // namespace ledvik
