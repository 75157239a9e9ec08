#pragma once
// Where the windows keep their per-user values (placement, list columns): one
// text per key in the section "Application". The program installs the store
// that reads and writes the shared per-user table; until one is installed,
// reads answer empty and writes are dropped.
#include <QString>

namespace ledvik {

class TMySQLConnection;

class TUserValues {
 public:
  virtual ~TUserValues() = default;
  // Empty when the key has no value.
  virtual QString ReadValue(const QString& key) = 0;
  virtual void WriteValue(const QString& key, const QString& value) = 0;
};

// The store in use; the previous one is returned so tests can put it back.
TUserValues* InstallUserValues(TUserValues* store);
TUserValues* CurrentUserValues();

QString ReadUserValue(const QString& key);
void WriteUserValue(const QString& key, const QString& value);

// The program's store: the logged-in user's values of inv_user_settings in the
// section "Application", a key the table lacks taken over from the local INI
// file (core/UserSettings.h); on the given connection, the shared one when null.
class TUserSettingValues : public TUserValues {
 public:
  explicit TUserSettingValues(TMySQLConnection* connection = nullptr) : FConnection(connection) {}
  QString ReadValue(const QString& key) override;
  void WriteValue(const QString& key, const QString& value) override;

 private:
  TMySQLConnection* FConnection;
};

// Installs the program's one TUserSettingValues store over the connection (the
// shared one when null); the start-up calls it once the operator is logged in,
// so windows opened after it keep their values per user. Calling it again only
// points the store at the connection. Answers the store installed before.
TUserValues* InstallUserSettingValues(TMySQLConnection* connection = nullptr);

}  // namespace ledvik
