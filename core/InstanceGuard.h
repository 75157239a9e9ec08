#pragma once
// Keeps a second copy with the same instance number out: an flock()ed file
// "LedVIK_MUTEX" + instance number in the user's runtime folder (or
// $LEDVIK_RUNTIME_FOLDER). The kernel frees the lock when the holder dies, so
// a crashed copy never blocks the next one.
#include <QStringList>

namespace ledvik {

// True when another copy with the same instance number runs (or the lock
// cannot be made); otherwise this process holds the lock until Release.
bool AcquireInstanceMutex();
void ReleaseInstanceMutex();

// The instance numbers whose lock some running copy holds now (this one's
// own included while it holds it).
QStringList RunningInstances();

// Whether process pid holds the lock of an instance, as every running copy
// does whatever program file it runs: a file named as the locks are open in
// it, with the exclusive lock on it, as the kernel reports it. False when
// that cannot be read (another user's process, a process gone).
bool HoldsInstanceMutex(qint64 pid);

}  // namespace ledvik
