#pragma once
// The local INI file (Nodrel.ini in the data folder, owner-only): "[section]"
// lines and "key=value" lines, section and key names ignoring letter case,
// values kept exactly as written (a comma text stays one value). Each call
// reads or writes the file, as the login dialog and the per-user fallback
// expect; a write that fails is dropped.
#include <QString>

namespace ledvik {

// DataFolder() + "/Nodrel.ini", the folder created when missing.
QString GetIniFileName();

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue);
bool WriteIniString(const QString& section, const QString& key, const QString& value);

// The same on a file of one's choice (tests, tools).
QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue);
bool WriteIniString(const QString& path, const QString& section, const QString& key,
                    const QString& value);

}  // namespace ledvik
