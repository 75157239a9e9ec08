#pragma once
// Where the windows keep their per-user values (placement, list columns): one
// text per key in the section "Application". The program installs the store
// that reads and writes the shared per-user table; until one is installed,
// reads answer empty and writes are dropped.
#include <QString>

namespace ledvik {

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

}  // namespace ledvik
