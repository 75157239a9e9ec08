#pragma once
// A write lock on one table for the data handler's master-data counters (the
// invoice counters' tables have their own guard in DbGuards.h), taken with
// autocommit on, since a table lock would commit an open transaction, and
// released on every way out of the caller.
#include <QString>

#include "core/MySQLHandler.h"
#include "data/DbGuards.h"

namespace ledvik {

class TTableWriteLock {
 public:
  TTableWriteLock(TMySQLHandler& h, const QString& table)
      : h_(h), locked_(h.Execute(QStringLiteral("LOCK TABLES ") + table + QStringLiteral(" WRITE"))) {}
  ~TTableWriteLock() {
    if (locked_) h_.Execute("UNLOCK TABLES");
  }
  TTableWriteLock(const TTableWriteLock&) = delete;
  TTableWriteLock& operator=(const TTableWriteLock&) = delete;
  bool Locked() const { return locked_; }

 private:
  TMySQLHandler& h_;
  bool locked_;
};

}  // namespace ledvik
