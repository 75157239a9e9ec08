/*
 * Keeps one program-wide pointer to the installed store and passes reads and writes to it. The
 * store is not owned here, so it must outlive its installation.
 */
#include "core/ui/UserValues.h"

namespace ledvik {

namespace {
TUserValues* gStore = nullptr;
}

TUserValues* InstallUserValues(TUserValues* store) {
  TUserValues* previous = gStore;
  gStore = store;
  return previous;
}

TUserValues* CurrentUserValues() { return gStore; }

QString ReadUserValue(const QString& key) { return gStore ? gStore->ReadValue(key) : QString(); }

void WriteUserValue(const QString& key, const QString& value) {
  if (gStore) gStore->WriteValue(key, value);
}

}  // namespace ledvik
