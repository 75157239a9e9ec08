/*
 * Runs the MariaDB command-line tools as child processes to write a database dump to a file per
 * restore point and to load it back. Backup and Restore both work through RunTool, which writes a
 * short-lived options file into the restore-point folder, so PrepareFolder has to succeed before
 * it. Backup dumps into a ".part" file and gives it the final name after the tool has ended with
 * exit code 0, so a failed dump does not replace an earlier one.
 */
#include "data/LocalRestorePoints.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "core/Constants.h"
#include "core/Log.h"
#include "core/db/MySQLConnection.h"

namespace ledvik {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit as well, or its owner could not open the files in it.
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerOnly | QFileDevice::ExeOwner;

// The options file lives beside the dumps for one run of a tool.
class TOptionsFile {
 public:
  TOptionsFile(const TMySQLConnection& connection, const QString& folder)
      : FPath(QDir(folder).filePath(QStringLiteral(".client.cnf"))), FOk(connection.WriteClientOptionsFile(FPath)) {}
  ~TOptionsFile() { QFile::remove(FPath); }
  bool Ok() const { return FOk; }
  QString Argument() const { return QStringLiteral("--defaults-extra-file=") + FPath; }

 private:
  // Declared before FOk because members are initialised in this order and FOk's initialiser
  // already uses the path.
  QString FPath;
  bool FOk;
};

}  // namespace

TLocalRestorePoints::TLocalRestorePoints(TDataContext& context, QString folder)
    : TDataUnit(context), FFolder(std::move(folder)) {}

QString TLocalRestorePoints::Folder() const {
  return FFolder.isEmpty() ? QDir(DataFolder()).filePath(QStringLiteral("restore_points")) : FFolder;
}

// The database name keeps the dumps of several databases in one folder apart: point 7 of database
// "x" becomes "x_7.sql".
QString TLocalRestorePoints::DumpPath(int restorePointId) const {
  return QDir(Folder()).filePath(Connection().DatabaseName() + QStringLiteral("_%1.sql").arg(restorePointId));
}

bool TLocalRestorePoints::PrepareFolder(QString* error) const {
  const QString folder = Folder();
  if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerFolder)) {
    *error = QStringLiteral("the restore-point folder %1 cannot be made").arg(folder);
    return false;
  }
  return true;
}

bool TLocalRestorePoints::RunTool(const QString& program, const QStringList& arguments, const QString& input,
                                  const QString& output, QString* error) const {
  // Stands before the QProcess, so on return the process object goes first and the options file is
  // removed after it.
  TOptionsFile options(Connection(), Folder());
  if (!options.Ok()) {
    *error = QStringLiteral("the client options file cannot be written in ") + Folder();
    return false;
  }
  QProcess tool;
  if (!input.isEmpty()) tool.setStandardInputFile(input);
  // Truncate empties the file Backup has already created, which keeps its owner-only permissions.
  if (!output.isEmpty()) tool.setStandardOutputFile(output, QIODevice::Truncate);
  // The client tools accept --defaults-extra-file only as the first argument, so it goes ahead of
  // the caller's.
  tool.start(program, QStringList{options.Argument()} + arguments);
  if (!tool.waitForStarted(10000)) {
    *error = program + QStringLiteral(" cannot be started (Debian's mariadb-client)");
    return false;
  }
  const bool finished = tool.waitForFinished(FToolWaitMs);
  if (!finished) {
    tool.kill();
    // This second wait lets the killed process end before its QProcess object is destroyed.
    tool.waitForFinished(5000);
  }
  // The exit code means something only after a normal exit, so a timeout and a crash are tested
  // first.
  if (!finished || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    *error = program + QStringLiteral(" failed: ") +
             (finished ? QString::fromLocal8Bit(tool.readAllStandardError()).trimmed() : QStringLiteral("no end in time"));
    return false;
  }
  return true;
}

bool TLocalRestorePoints::Backup(int restorePointId, QString* error) {
  if (!PrepareFolder(error)) return false;
  const QString path = DumpPath(restorePointId);
  const QString partial = path + QStringLiteral(".part");
  // A leftover from an interrupted run would make the NewOnly open below fail.
  QFile::remove(partial);
  // Made owner-only before anything is written into it.
  QFile created(partial);
  if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
    *error = QStringLiteral("the dump file %1 cannot be made").arg(partial);
    return false;
  }
  created.close();
  const QString database = Connection().DatabaseName();
  const bool dumped = RunTool(QStringLiteral("mariadb-dump"),
                              {QStringLiteral("--single-transaction"), QStringLiteral("--routines"),
                               QStringLiteral("--triggers"), QStringLiteral("--hex-blob"),
                               QStringLiteral("--ignore-table=") + database + QStringLiteral(".inv_restore_points"),
                               database},
                              QString(), partial, error);
  if (!dumped) {
    QFile::remove(partial);
    return false;
  }
  // QFile::rename does not overwrite, so an older dump of the same id has to go first; by now the
  // new one is complete.
  QFile::remove(path);
  if (!QFile::rename(partial, path)) {
    *error = QStringLiteral("the dump cannot be named %1").arg(path);
    return false;
  }
  ledvik::Log(QStringLiteral("Restore point %1 saved locally: %2").arg(restorePointId).arg(path));
  return true;
}

bool TLocalRestorePoints::Restore(int restorePointId, QString* error) {
  const QString path = DumpPath(restorePointId);
  if (!QFileInfo(path).isFile()) {
    *error = QStringLiteral("no local dump of restore point %1 (%2)").arg(restorePointId).arg(path);
    return false;
  }
  if (!PrepareFolder(error)) return false;
  if (!RunTool(QStringLiteral("mariadb"), {Connection().DatabaseName()}, path, QString(), error)) return false;
  ledvik::Log(QStringLiteral("Restore point %1 loaded back locally from %2").arg(restorePointId).arg(path));
  return true;
}

}  // namespace ledvik
