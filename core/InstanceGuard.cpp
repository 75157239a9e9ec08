/*
 * Marks a running copy by an exclusive flock on a file named after its instance number, and finds
 * other copies by testing the same locks. The descriptor kept in heldLock is what holds the lock,
 * so it stays open from a successful acquire until the release. Lock files are left in the folder
 * after use, so a file's presence says nothing; a refused lock attempt or the kernel's fdinfo
 * shows a live holder.
 */
#include "core/InstanceGuard.h"

#include "core/Constants.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ledvik {

namespace {
int heldLock = -1;

const QString kMutexPrefix = QStringLiteral("LedVIK_MUTEX");

QString RuntimeFolder() {
  const QString overridden = qEnvironmentVariable("LEDVIK_RUNTIME_FOLDER");
  if (!overridden.isEmpty()) return overridden;
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
}
}  // namespace

bool AcquireInstanceMutex() {
  // An own lock has to go first: flock treats each open of a file separately, so the new
  // descriptor would be refused by this process's older one.
  ReleaseInstanceMutex();
  const QString folder = RuntimeFolder();
  QDir().mkpath(folder);
  const QByteArray path =
      QFile::encodeName(folder + u'/' + kMutexPrefix + InstanceText());
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return true;
  }
  heldLock = fd;
  return false;
}

void ReleaseInstanceMutex() {
  if (heldLock >= 0) ::close(heldLock);  // closing drops the lock
  heldLock = -1;
}

QStringList RunningInstances() {
  QStringList running;
  const QDir folder(RuntimeFolder());
  for (const QString& name : folder.entryList({kMutexPrefix + QLatin1Char('*')}, QDir::Files)) {
    const QString instance = name.mid(kMutexPrefix.size());
    if (instance == InstanceText() && heldLock >= 0) {
      running << instance;
      continue;
    }
    const int fd = ::open(QFile::encodeName(folder.filePath(name)).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // A granted lock means nobody held the file; the close below gives it back at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) running << instance;  // held by a live copy
    ::close(fd);
  }
  return running;
}

bool HoldsInstanceMutex(qint64 pid) {
  // Anchored, so "LedVIK_MUTEX3" matches and "LedVIK_MUTEX3.bak" does not.
  static const QRegularExpression lockName(
      QRegularExpression::anchoredPattern(QRegularExpression::escape(kMutexPrefix) + QStringLiteral("-?[0-9]+")));
  const QString process = QStringLiteral("/proc/") + QString::number(pid);
  const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
  for (const QString& fd : QDir(process + QStringLiteral("/fd")).entryList(all)) {
    const QString target = QFile::symLinkTarget(process + QStringLiteral("/fd/") + fd);
    if (!lockName.match(target.section(u'/', -1)).hasMatch()) continue;
    // fdinfo lists the locks held through the open file:
    // "lock:\t1: FLOCK  ADVISORY  WRITE <pid> <device>:<inode> 0 EOF".
    QFile info(process + QStringLiteral("/fdinfo/") + fd);
    if (!info.open(QIODevice::ReadOnly)) continue;
    // Split at blanks, the sample line has "lock:" and "1:" at 0 and 1, so the three words
    // compared start at 2.
    for (const QByteArray& line : info.readAll().split('\n'))
      if (line.startsWith("lock:") && line.simplified().split(' ').mid(2, 3) ==
                                          QList<QByteArray>{"FLOCK", "ADVISORY", "WRITE"})
        return true;
  }
  return false;
}

}  // namespace ledvik
