#include "core/Files.h"

#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/net/TPLinkConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The resources live in a static library: registered on first use.
static void InitHtmlSkeletons() { Q_INIT_RESOURCE(HtmlSkeletons); }

namespace ledvik {

QByteArray LoadTextFile(const QString& path) {
  QFile file(path);
  if (!file.exists() || !file.open(QIODevice::ReadOnly))
    throw FileError((QStringLiteral("Nem lehet megnyitni a fájlt: ") + path).toStdString());
  QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    ShowErrorMessage(QStringLiteral("Fájlb betöltés közben hiba lépett fel: ") + file.errorString() +
                     QStringLiteral("\r\n\r\n(fájl: ") + path + QStringLiteral(")"));
  }
  return content;
}

bool SaveTextFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(content) == content.size();
}

namespace {

// The folder made or narrowed as EnsureOwnerOnlyFolder says, held open so that
// what is created next goes into the very folder that was checked; -1 on failure.
int OpenOwnerOnlyFolder(const QString& folder) {
  if (folder.isEmpty()) return -1;
  const QString absolute = QDir(folder).absolutePath();
  QDir().mkpath(QFileInfo(absolute).path());
  const QByteArray path = QFile::encodeName(absolute);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return -1;
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() ||
      ((info.st_mode & (S_IRWXG | S_IRWXO)) && ::fchmod(fd, info.st_mode & S_IRWXU) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool EnsureOwnerOnlyFolder(const QString& folder) {
  const int fd = OpenOwnerOnlyFolder(folder);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool WriteOwnerOnlyFile(const QString& path, const QByteArray& content) {
  const QFileInfo info(path);
  const int folder = OpenOwnerOnlyFolder(info.path());
  if (folder < 0) return false;
  const QByteArray name = QFile::encodeName(info.fileName());
  const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  for (qsizetype done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += n;
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok && fd >= 0) ::unlinkat(folder, name.constData(), 0);
  ::close(folder);
  return ok;
}

bool IsOwnerOnlyFile(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QByteArray ResourceToBytes(const QString& name) {
  static const bool registered = (InitHtmlSkeletons(), true);
  (void)registered;
  QFile file(QStringLiteral(":/html/") + name);
  if (!file.open(QIODevice::ReadOnly))
    throw FileError(("Missing resource " + name).toStdString());
  return file.readAll();
}

QString ResourceToString(const QString& name) { return QString::fromUtf8(ResourceToBytes(name)); }

bool ResourceToFile(const QString& name, const QString& path) {
  return SaveTextFile(path, ResourceToBytes(name));
}

void LoadHtmlSkeletons() {
  ProgramValues& values = Program();
  values.befizEmailSkeleton = ResourceToString(QStringLiteral("BEFIZEMAILSKELETON"));
  values.folyoEmailSkeleton = ResourceToString(QStringLiteral("FOLYOEMAILSKELETON"));
  values.kintlEmailSkeleton = ResourceToString(QStringLiteral("KINTLEMAILSKELETON"));
  values.tavszamlaKiall = ResourceToString(QStringLiteral("TAVSZAMLAKIALL"));
  values.newsSkeleton = ResourceToString(QStringLiteral("NEWSSKELETON"));
  values.newsBoxSkeleton = ResourceToString(QStringLiteral("NEWSBOXSKELETON"));
}

void DeleteFolderTree(const QString& folder) {
  if (folder.isEmpty()) return;
  QDir(folder).removeRecursively();
}

int RunProgram(const QString& program, const QStringList& arguments, int flags) {
  if (!(flags & kRunWait)) return QProcess::startDetached(program, arguments) ? 0 : -1;
  QProcess process;
  // Hidden or not, a child of a desktop program has no console window here.
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted()) return -1;
  process.waitForFinished(-1);
  if (process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

bool IsUacEnabled() { return false; }

bool ExtractTunnelFiles() {
  const InstallConfig& config = InstallConfig::Current();
  TunnelSettings settings;
  settings.dataFolder = EnsureDataFolder();
  settings.instance = InstanceText();
  settings.sshProgram = QStandardPaths::findExecutable(QStringLiteral("ssh"));
  settings.login = config.SshLogin();
  settings.keyFile = config.SshKeyFile();
  settings.knownHostsFile = config.SshKnownHostsFile();
  settings.localMode = Program().localMode;
  if (settings.dataFolder.isEmpty() || settings.sshProgram.isEmpty()) {
    Log(QStringLiteral("<PLINK>:tunnel files not written (no data folder or no ssh)"));
    return false;
  }
  return WriteTunnelFiles(settings);
}

}  // namespace ledvik
