#pragma once
// Per-user values in the shared table inv_user_settings, one row per
// (database user, section, key), with the local INI file as the fallback: the
// first read of a key the table lacks takes the INI value (or the default) and
// stores it for the user. The user is the connection's user id. Without a
// standing connection reads answer from the INI file and writes are dropped;
// statement errors are logged by the connection. Each function works on the
// shared connection unless one is given.
#include <QString>

namespace ledvik {

class TMySQLConnection;

bool UserSettingExists(const QString& section, const QString& key, TMySQLConnection* connection = nullptr);
// false (value untouched) when the user has no row for the key.
bool ReadUserSettingDB(const QString& section, const QString& key, QString& value,
                       TMySQLConnection* connection = nullptr);
// Updates the user's row, or inserts it when there is none.
void WriteUserSettingDB(const QString& section, const QString& key, const QString& value,
                        TMySQLConnection* connection = nullptr);

// The table's value; else the INI value or the default, then stored in the table.
QString ReadUserSettingStr(const QString& section, const QString& key, const QString& defaultValue,
                           TMySQLConnection* connection = nullptr);
// As ReadUserSettingStr, the text read as an integer (0 when it is not one).
int ReadUserSettingInt(const QString& section, const QString& key, int defaultValue,
                       TMySQLConnection* connection = nullptr);
// As ReadUserSettingInt, true when the number is above 0; the default stands as "1" or "0".
bool ReadUserSettingBool(const QString& section, const QString& key, bool defaultValue,
                         TMySQLConnection* connection = nullptr);

// Into the table only.
void WriteUserSettingStr(const QString& section, const QString& key, const QString& value,
                         TMySQLConnection* connection = nullptr);
void WriteUserSettingInt(const QString& section, const QString& key, int value, TMySQLConnection* connection = nullptr);
void WriteUserSettingBool(const QString& section, const QString& key, bool value,
                          TMySQLConnection* connection = nullptr);

}  // namespace ledvik
