#pragma once
// The INI form, read in one place for both files that use it: the local INI
// file (Nodrel.ini in the data folder, owner-only) and the installation
// configuration (core/InstallConfig.h).
//
// Lines: "[section]", "key = value", blank lines and comment lines ("#" or
// ";" first). Section and key names ignore letter case. In a value, a "#" or
// ";" after white space starts a comment; a value written in double quotes is
// taken as it stands between them (the last quote on the line that only a
// comment follows), so it may hold "#", ";" and outer blanks. WriteIniString
// quotes a value exactly when it would not read back unchanged otherwise, so
// whatever the program writes reads back as it was.
//
// Each call reads or writes the file, as the login dialog and the per-user
// fallback expect; a write that fails is dropped.
#include <QString>

namespace ledvik {

// One line of the form.
struct IniLine {
  enum Kind { kBlank, kSection, kEntry, kMalformed };  // kBlank: also a comment line
  Kind kind = kBlank;
  QString name;   // the section's or the key's name, blanks trimmed
  QString value;  // an entry's value, comment and quotes taken off
};
IniLine ParseIniLine(const QString& line);
// The text an entry carries after "=" so that ParseIniLine gives the value back.
QString IniValueText(const QString& value);

// DataFolder() + "/Nodrel.ini", the folder created (owner-only) when missing.
QString GetIniFileName();

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue);
bool WriteIniString(const QString& section, const QString& key, const QString& value);

// The same on a file of one's choice (tests, tools).
QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue);
bool WriteIniString(const QString& path, const QString& section, const QString& key,
                    const QString& value);

}  // namespace ledvik
