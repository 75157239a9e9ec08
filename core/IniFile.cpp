#include "core/IniFile.h"

#include "core/Constants.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace ledvik {

namespace {

QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool IsSection(const QString& line, QString* name) {
  const QString trimmed = line.trimmed();
  if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']'))) return false;
  *name = trimmed.mid(1, trimmed.size() - 2).trimmed();
  return true;
}

// The line's key when it is "key=value", else empty.
QString KeyOf(const QString& line) {
  const qsizetype equals = line.indexOf(QLatin1Char('='));
  return equals > 0 ? line.left(equals).trimmed() : QString();
}

}  // namespace

QString GetIniFileName() {
  QDir().mkpath(DataFolder());
  return DataFolder() + QStringLiteral("/Nodrel.ini");
}

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue) {
  return ReadIniString(GetIniFileName(), section, key, defaultValue);
}

bool WriteIniString(const QString& section, const QString& key, const QString& value) {
  return WriteIniString(GetIniFileName(), section, key, value);
}

QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue) {
  QString current;
  for (const QString& line : ReadLines(path)) {
    QString name;
    if (IsSection(line, &name)) {
      current = name;
    } else if (current.compare(section, Qt::CaseInsensitive) == 0 &&
               KeyOf(line).compare(key, Qt::CaseInsensitive) == 0 && !KeyOf(line).isEmpty()) {
      return line.mid(line.indexOf(QLatin1Char('=')) + 1);
    }
  }
  return defaultValue;
}

bool WriteIniString(const QString& path, const QString& section, const QString& key,
                    const QString& value) {
  QStringList lines = ReadLines(path);
  const QString entry = key + QLatin1Char('=') + value;
  QString current;
  qsizetype sectionEnd = -1;  // where a new key of the section goes
  bool written = false;
  for (qsizetype i = 0; i < lines.size() && !written; ++i) {
    QString name;
    if (IsSection(lines[i], &name)) {
      current = name;
      if (current.compare(section, Qt::CaseInsensitive) == 0) sectionEnd = i + 1;
      continue;
    }
    if (current.compare(section, Qt::CaseInsensitive) != 0) continue;
    if (KeyOf(lines[i]).compare(key, Qt::CaseInsensitive) == 0 && !KeyOf(lines[i]).isEmpty()) {
      lines[i] = entry;
      written = true;
    } else if (!lines[i].trimmed().isEmpty()) {
      sectionEnd = i + 1;
    }
  }
  if (!written) {
    if (sectionEnd < 0) {
      lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
      lines.insert(sectionEnd, entry);
    }
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
  return file.commit();
}

}  // namespace ledvik
