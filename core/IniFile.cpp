/*
 * Reads and writes INI text line by line, keeping no state between calls. ParseIniLine classifies
 * a line and takes a value apart through ParseValue; IniValueText is its inverse for writing.
 * ReadIniString and WriteIniString walk the lines with the current section in hand, and the writer
 * carries unrelated lines over with their text unchanged. The overloads without a path work on the
 * file of GetIniFileName.
 */
#include "core/IniFile.h"

#include "core/Constants.h"
#include "core/Files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace ledvik {

namespace {

// A file that cannot be opened reads as no lines. Trailing empty lines are dropped, so the final
// line break the writer adds does not pile up as blank lines with each save.
QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool IsCommentMark(QChar c) { return c == QLatin1Char('#') || c == QLatin1Char(';'); }

// The text after the value: nothing, or white space and a comment.
bool OnlyCommentFollows(QStringView rest) {
  // When trimmed is not empty, rest is not empty either, so rest.front() is valid after the first
  // test.
  const QStringView trimmed = rest.trimmed();
  return trimmed.isEmpty() || (rest.front().isSpace() && IsCommentMark(trimmed.front()));
}

// raw: the entry's text after "=".
QString ParseValue(QStringView raw) {
  const QStringView text = raw.trimmed();
  if (text.startsWith(QLatin1Char('"'))) {
    // Searched from the right so that inner quotes survive: "a"b" # x gives a"b. Stopping before
    // index 0 keeps the opening quote from closing itself; a lone quote is then read as a plain
    // value.
    for (qsizetype q = text.size() - 1; q > 0; --q)
      if (text[q] == QLatin1Char('"') && OnlyCommentFollows(text.mid(q + 1))) return text.mid(1, q - 1).toString();
  }
  // Runs over raw, not text, because trimming would lose the blank that makes a leading mark a
  // comment: "k= ;x" has an empty value, while "k=;x" has the value ";x".
  for (qsizetype i = 1; i < raw.size(); ++i)
    if (IsCommentMark(raw[i]) && raw[i - 1].isSpace()) return raw.left(i).trimmed().toString();
  return text.toString();
}

// The entry's line when the key is the one asked for (letter case ignored).
bool IsEntryOf(const IniLine& line, const QString& key) {
  return line.kind == IniLine::kEntry && line.name.compare(key, Qt::CaseInsensitive) == 0;
}

}  // namespace

IniLine ParseIniLine(const QString& line) {
  IniLine parsed;
  const QString trimmed = line.trimmed();
  if (trimmed.isEmpty() || IsCommentMark(trimmed.front())) return parsed;
  // Stands until the line proves to be a section or an entry, so an unclosed "[", a missing "=" or
  // an empty key returns as malformed.
  parsed.kind = IniLine::kMalformed;
  if (trimmed.startsWith(QLatin1Char('['))) {
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0 || !OnlyCommentFollows(QStringView(trimmed).mid(close + 1))) return parsed;
    parsed.kind = IniLine::kSection;
    parsed.name = trimmed.mid(1, close - 1).trimmed();
    return parsed;
  }
  const qsizetype equals = line.indexOf(QLatin1Char('='));
  if (equals < 0) return parsed;
  parsed.name = line.left(equals).trimmed();
  if (parsed.name.isEmpty()) return parsed;
  parsed.kind = IniLine::kEntry;
  parsed.value = ParseValue(QStringView(line).mid(equals + 1));
  return parsed;
}

// Decided by a trial parse: "a #b" would come back as "a" and gets quotes, "a#b" stays bare.
QString IniValueText(const QString& value) {
  if (ParseValue(value) == value) return value;
  return QLatin1Char('"') + value + QLatin1Char('"');
}

QString GetIniFileName() {
  // The file holds saved logins: its folder is the user's alone.
  EnsureOwnerOnlyFolder(DataFolder());
  return DataFolder() + QStringLiteral("/Nodrel.ini");
}

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue) {
  return ReadIniString(GetIniFileName(), section, key, defaultValue);
}

bool WriteIniString(const QString& section, const QString& key, const QString& value) {
  return WriteIniString(GetIniFileName(), section, key, value);
}

// The first matching entry wins, and an empty value there is returned as it is, not replaced by
// the default. Entries above the first section belong to the section with the empty name.
QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue) {
  QString current;
  for (const QString& text : ReadLines(path)) {
    const IniLine line = ParseIniLine(text);
    if (line.kind == IniLine::kSection) {
      current = line.name;
    } else if (current.compare(section, Qt::CaseInsensitive) == 0 && IsEntryOf(line, key)) {
      return line.value;
    }
  }
  return defaultValue;
}

bool WriteIniString(const QString& path, const QString& section, const QString& key,
                    const QString& value) {
  QStringList lines = ReadLines(path);
  const QString entry = key + QLatin1Char('=') + IniValueText(value);
  QString current;
  qsizetype sectionEnd = -1;  // where a new key of the section goes
  bool written = false;
  for (qsizetype i = 0; i < lines.size() && !written; ++i) {
    const IniLine line = ParseIniLine(lines[i]);
    if (line.kind == IniLine::kSection) {
      current = line.name;
      if (current.compare(section, Qt::CaseInsensitive) == 0) sectionEnd = i + 1;
      continue;
    }
    if (current.compare(section, Qt::CaseInsensitive) != 0) continue;
    if (IsEntryOf(line, key)) {
      lines[i] = entry;
      written = true;
    } else if (!lines[i].trimmed().isEmpty()) {
      // Blank lines do not move the insertion point: with "[A]", "x=1", "", "[B]" it stays at 2,
      // so a new key of A lands right below "x=1".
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
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves
  // the old file and returns false.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
  return file.commit();
}

}  // namespace ledvik
