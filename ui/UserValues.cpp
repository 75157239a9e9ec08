/*
 * Routes reads and writes of per-user texts through one process-wide store pointer. Once
 * installed, the settings-backed store passes them on to the user settings under one fixed section
 * and its own connection.
 */
#include "ui/UserValues.h"

#include "core/UserSettings.h"

namespace ledvik {

namespace {
TUserValues* gStore = nullptr;
const QString kSection = QStringLiteral("Application");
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

QString TUserSettingValues::ReadValue(const QString& key) {
  return ReadUserSettingStr(kSection, key, QString(), FConnection);
}

void TUserSettingValues::WriteValue(const QString& key, const QString& value) {
  WriteUserSettingStr(kSection, key, value, FConnection);
}

TUserValues* InstallUserSettingValues(TMySQLConnection* connection) {
  static TUserSettingValues store;
  // Assigning into the static object keeps its address, so a repeated install only swaps the
  // connection; the pointer returned is then this same store.
  store = TUserSettingValues(connection);
  return InstallUserValues(&store);
}

}  // namespace ledvik
