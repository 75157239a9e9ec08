#include "core/db/DbGuards.h"

#include <atomic>

#include "core/Log.h"
#include "core/db/MySQLConnection.h"

namespace ledvik {
namespace {
std::atomic<bool> g_locking{true};

const char* LockStatement(TLockedTable table) {
  switch (table) {
    case TLockedTable::Settings:
      return "LOCK TABLE settings WRITE";
    case TLockedTable::Companies:
      return "LOCK TABLE inv_companies WRITE";
    case TLockedTable::Clients:
      return "LOCK TABLE clients WRITE";
  }
  return nullptr;
}
}  // namespace

TTransaction::TTransaction(TMySQLConnection& connection) : FConnection(connection) {
  FOpen = FConnection.Execute(TSql("START TRANSACTION"));
}

TTransaction::~TTransaction() { Rollback(); }

bool TTransaction::Commit() {
  if (!FOpen) return false;
  FOpen = false;
  if (FConnection.Execute(TSql("COMMIT"))) return true;
  FConnection.Execute(TSql("ROLLBACK"));
  return false;
}

void TTransaction::Rollback() {
  if (!FOpen) return;
  FOpen = false;
  FConnection.Execute(TSql("ROLLBACK"));
}

void TTableLock::SetLockingForTest(bool on) { g_locking = on; }

TTableLock::TTableLock(TMySQLConnection& connection, TLockedTable table) : FConnection(connection) {
  int free = 0;
  if (!FConnection.SelectInt(free, TSql("SELECT @@autocommit = 1 AND @@in_transaction = 0")) || free != 1) {
    Log(QStringLiteral("<MYSQL>: table lock refused: a transaction is open or autocommit is off"));
    return;
  }
  FHeld = !g_locking || FConnection.Execute(TSql(LockStatement(table)));
}

TTableLock::~TTableLock() { FConnection.Execute(TSql("UNLOCK TABLES")); }

}  // namespace ledvik
