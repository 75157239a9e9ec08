/*
 * Keeps the installation's settings as texts under "group/key" and holds the one current set for
 * the process. LoadCurrent finds the file through Path, lets Load check and parse it into a fresh
 * object, and makes that current only on success. A path given to SetPath therefore has to be set
 * before LoadCurrent to count.
 */
#include "core/InstallConfig.h"

#include "core/IniFile.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace ledvik {

namespace {

QString& PathOverride() {
  static QString path;
  return path;
}

InstallConfig& CurrentConfig() {
  static InstallConfig config;
  return config;
}

}  // namespace

// The first non-empty one wins: the path from SetPath, the environment variable, then the user's
// configuration folder.
QString InstallConfig::Path() {
  if (!PathOverride().isEmpty()) return PathOverride();
  const QString fromEnvironment = qEnvironmentVariable("LEDVIK_CONFIG");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Ledvik/ledvik.conf");
}

void InstallConfig::SetPath(const QString& path) { PathOverride() = path; }

const InstallConfig& InstallConfig::Current() { return CurrentConfig(); }

// An unset support user matches nobody, not even an empty user name; letter case counts.
bool IsMakerSupportUser(const QString& userName) {
  const QString support = InstallConfig::Current().MakerSupportUser();
  return !support.isEmpty() && userName == support;
}

void InstallConfig::SetCurrent(const InstallConfig& config) { CurrentConfig() = config; }

// After a failed load the earlier configuration stays current. errorText, when given, is written
// on success too.
bool InstallConfig::LoadCurrent(QString* errorText) {
  InstallConfig config;
  const bool ok = config.Load(Path());
  if (errorText) *errorText = config.ErrorText();
  if (ok) SetCurrent(config);
  return ok;
}

// Storing and looking up both pass through here, so " Database" and "IO_Timeout" meet at
// "database/io_timeout".
QString InstallConfig::KeyOf(const QString& group, const QString& key) {
  return group.trimmed().toLower() + QLatin1Char('/') + key.trimmed().toLower();
}

// 0 is accepted as it stands; a missing, non-numeric or negative setting such as "-5" gives 60.
int InstallConfig::DatabaseIoTimeout() const {
  bool ok = false;
  const int seconds = Value("database", "io_timeout").trimmed().toInt(&ok);
  return ok && seconds >= 0 ? seconds : 60;
}

QString InstallConfig::Value(const QString& group, const QString& key) const {
  return values_.value(KeyOf(group, key));
}

void InstallConfig::SetValue(const QString& group, const QString& key, const QString& value) {
  values_.insert(KeyOf(group, key), value);
}

bool InstallConfig::Load(const QString& path) {
  values_.clear();
  error_.clear();
  found_ = false;
  if (!QFile::exists(path)) return true;  // no file: the empty defaults
  found_ = true;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("A telepítési beállítások fájlja nem olvasható: %1 (%2)")
                 .arg(path, file.errorString());
    return false;
  }
  // Checked on the open file, so the file judged is the file read.
  struct stat info {};
  // One permission bit for group or others is enough to refuse: 0640 fails, 0600 passes.
  if (::fstat(file.handle(), &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO))) {
    error_ = QStringLiteral(
                 "A telepítési beállítások fájlját más is olvashatja vagy írhatja, ezért "
                 "nem használható: %1 (csak a tulajdonosa olvashatja: chmod 600)")
                 .arg(path);
    return false;
  }
  QString group;
  int lineNumber = 0;
  // Reads lineNumber by reference, so the message names the line being parsed; clearing the values
  // leaves nothing of a half-read file.
  auto malformed = [&] {
    error_ = QStringLiteral("Hibás sor a telepítési beállítások fájljában (%1, %2. sor)")
                 .arg(path, QString::number(lineNumber));
    values_.clear();
    return false;
  };
  for (const QByteArray& raw : file.readAll().split('\n')) {
    ++lineNumber;
    const IniLine line = ParseIniLine(QString::fromUtf8(raw));
    if (line.kind == IniLine::kMalformed) return malformed();
    if (line.kind == IniLine::kSection) group = line.name;
    // A repeated key overwrites the earlier one, so the last wins here, unlike in ReadIniString.
    if (line.kind == IniLine::kEntry) SetValue(group, line.name, line.value);
  }
  return true;
}

}  // namespace ledvik
