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

#include <utility>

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

// A descriptor closed when it goes out of scope.
class TFd {
 public:
  explicit TFd(int fd = -1) : FFd(fd) {}
  ~TFd() { Reset(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  void Reset(int fd = -1) {
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
  }
  int Release() { return std::exchange(FFd, -1); }

 private:
  int FFd;
};

// The folder open as fd, the user's own and narrowed to its owner's bits;
// false (errno EPERM for another user's) when it is not or cannot be.
bool NarrowToOwner(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  if (info.st_uid != ::geteuid()) {
    errno = EPERM;
    return false;
  }
  return !(info.st_mode & (S_IRWXG | S_IRWXO)) || ::fchmod(fd, info.st_mode & S_IRWXU) == 0;
}

bool WriteAll(int fd, const QByteArray& content) {
  for (qsizetype done = 0; done < content.size();) {
    const ssize_t n = ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// The folder made or narrowed as EnsureOwnerOnlyFolder says, held open so that
// what is created next goes into the very folder that was checked; -1 on failure.
int OpenOwnerOnlyFolder(const QString& folder) {
  if (folder.isEmpty()) return -1;
  const QString absolute = QDir(folder).absolutePath();
  QDir().mkpath(QFileInfo(absolute).path());
  const QByteArray path = QFile::encodeName(absolute);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return -1;
  TFd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0 || !NarrowToOwner(fd.Get())) return -1;
  return fd.Release();
}

// One plain name of a folder entry: no path, no "." or "..".
bool IsPlainName(const QByteArray& name) {
  return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// Why name inside parent could not be opened as what was asked: a link in
// its place is ELOOP whatever the system said.
int OpenFailure(int parent, const QByteArray& name) {
  const int error = errno;
  struct stat info {};
  if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) return ELOOP;
  return error == ENOTDIR ? EINVAL : error;
}

// The folder name inside the open folder parent, opened without following a
// link and the user's own; made 0700 when missing and narrowed when make is
// set. -1 with errno set.
int OpenFolderAt(int parent, const QString& folder, bool make) {
  const QByteArray name = QFile::encodeName(folder);
  if (!IsPlainName(name)) {
    errno = EINVAL;
    return -1;
  }
  if (make && ::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) return -1;
  TFd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0) {
    errno = OpenFailure(parent, name);
    return -1;
  }
  if (make) {
    if (!NarrowToOwner(fd.Get())) return -1;
  } else {
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return -1;
    if (info.st_uid != ::geteuid()) {
      errno = EPERM;
      return -1;
    }
  }
  return fd.Release();
}

// The folders below the open folder dir walked down, dir ending as the last.
bool WalkDown(TFd& dir, const QStringList& folders, bool make) {
  for (const QString& folder : folders) {
    const int next = OpenFolderAt(dir.Get(), folder, make);
    if (next < 0) return false;
    dir.Reset(next);
  }
  return true;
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
  bool ok = fd >= 0 && WriteAll(fd, content);
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok && fd >= 0) ::unlinkat(folder, name.constData(), 0);
  ::close(folder);
  return ok;
}

int WriteOwnerOnlyFileBelow(const QString& base, const QStringList& folders, const QString& name,
                            const QByteArray& content) {
  const QByteArray file = QFile::encodeName(name);
  if (!IsPlainName(file)) return EINVAL;
  errno = 0;
  TFd dir(OpenOwnerOnlyFolder(base));
  if (dir.Get() < 0) return errno ? errno : EPERM;
  if (!WalkDown(dir, folders, true)) return errno;
  // Written whole under a name of its own, then put in the file's place in
  // one step: a link there is replaced, never followed.
  QByteArray part;
  TFd fd;
  for (int attempt = 0; fd.Get() < 0 && attempt < 100; ++attempt) {
    part = '.' + file + '.' + QByteArray::number(::getpid()) + '.' + QByteArray::number(attempt);
    fd.Reset(::openat(dir.Get(), part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0 && errno != EEXIST) return errno;
  }
  if (fd.Get() < 0) return EEXIST;
  bool ok = WriteAll(fd.Get(), content) && ::fsync(fd.Get()) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd.Release()) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::renameat(dir.Get(), part.constData(), dir.Get(), file.constData()) != 0) {
    ok = false;
    error = errno == EISDIR ? EINVAL : errno;
  }
  if (!ok) ::unlinkat(dir.Get(), part.constData(), 0);
  return ok ? 0 : (error ? error : EIO);
}

int ReadFileBelow(const QString& base, const QStringList& folders, const QString& name, QByteArray& content) {
  content.clear();
  const QByteArray file = QFile::encodeName(name);
  if (!IsPlainName(file)) return EINVAL;
  TFd dir(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return errno;
  if (!WalkDown(dir, folders, false)) return errno;
  // Not blocking: a FIFO in the file's place must not hang the read.
  TFd fd(::openat(dir.Get(), file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) return OpenFailure(dir.Get(), file);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  if (info.st_uid != ::geteuid()) return EPERM;
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  content = bytes;
  return 0;
}

int RemoveFileBelow(const QString& base, const QStringList& folders, const QString& name) {
  const QByteArray file = QFile::encodeName(name);
  if (!IsPlainName(file)) return EINVAL;
  TFd dir(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return errno == ENOENT ? 0 : errno;
  if (!WalkDown(dir, folders, false)) return errno == ENOENT ? 0 : errno;
  if (::unlinkat(dir.Get(), file.constData(), 0) != 0 && errno != ENOENT) return errno;
  return 0;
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
