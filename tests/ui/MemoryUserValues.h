#pragma once
// Per-user values held in memory for window tests; installed for the lifetime
// of the object and the previous store put back afterwards.
#include <QHash>

#include "ui/UserValues.h"

namespace ledvik::test {

class MemoryUserValues : public TUserValues {
 public:
  MemoryUserValues() : FPrevious(InstallUserValues(this)) {}
  ~MemoryUserValues() override { InstallUserValues(FPrevious); }
  QString ReadValue(const QString& key) override { return values.value(key); }
  void WriteValue(const QString& key, const QString& value) override { values[key] = value; }

  QHash<QString, QString> values;

 private:
  TUserValues* FPrevious;
};

}  // namespace ledvik::test
