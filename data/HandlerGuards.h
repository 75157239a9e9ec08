#pragma once
// Guards of the data handler's multi-statement work: a write lock on one
// table (taken with autocommit on, since a table lock would commit an open
// transaction) and a transaction that rolls back unless committed. Both
// release on every way out of the caller.
#include <QString>

#include "core/MySQLHandler.h"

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

class TTransaction {
 public:
  explicit TTransaction(TMySQLHandler& h) : h_(h), open_(h.Execute("START TRANSACTION")) {}
  ~TTransaction() {
    if (open_) h_.Execute("ROLLBACK");
  }
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  bool Open() const { return open_; }
  // true when the work is committed; false leaves it to the rollback.
  bool Commit() {
    if (open_ && h_.Execute("COMMIT")) open_ = false;
    return !open_;
  }

 private:
  TMySQLHandler& h_;
  bool open_;
};

}  // namespace ledvik
