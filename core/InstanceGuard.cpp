#include "core/InstanceGuard.h"

#include "core/Constants.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ledvik {

namespace {
int heldLock = -1;

QString RuntimeFolder() {
  const QString overridden = qEnvironmentVariable("LEDVIK_RUNTIME_FOLDER");
  if (!overridden.isEmpty()) return overridden;
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
}
}  // namespace

bool AcquireInstanceMutex() {
  ReleaseInstanceMutex();
  const QString folder = RuntimeFolder();
  QDir().mkpath(folder);
  const QByteArray path =
      QFile::encodeName(folder + QStringLiteral("/LedVIK_MUTEX") + InstanceText());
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
  const QString prefix = QStringLiteral("LedVIK_MUTEX");
  const QDir folder(RuntimeFolder());
  for (const QString& name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files)) {
    const QString instance = name.mid(prefix.size());
    if (instance == InstanceText() && heldLock >= 0) {
      running << instance;
      continue;
    }
    const int fd = ::open(QFile::encodeName(folder.filePath(name)).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) running << instance;  // held by a live copy
    ::close(fd);
  }
  return running;
}

}  // namespace ledvik
