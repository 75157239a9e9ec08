/*
 * Scoped guards that open a unit on the connection when built and end it once. The nesting depth
 * and the failure flag of transactions are kept on the connection, not in the guard, so guards
 * made in different functions take part in the same transaction. The table lock and the named lock
 * refuse to start while that depth is above 0. Guards on one connection should end in the reverse
 * order of their making, as scopes do, because the outermost one sends the COMMIT or ROLLBACK.
 */
#include "core/db/DbGuards.h"

#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {
namespace {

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
  FConnection.BeginUnit();
  // A second START TRANSACTION would commit the open one, so an inner guard just raises the depth,
  // say from 1 to 2.
  if (FConnection.FTransactionDepth > 0) {
    FJoined = true;
    FOpen = true;
    ++FConnection.FTransactionDepth;
    return;
  }
  // Under write-behind it goes with the transaction's first statement.
  if (FConnection.FWriteBehind && FConnection.FConnected && !FConnection.FTablesLocked) {
    FOpen = FConnection.Hold(TSql("START TRANSACTION"));
  } else {
    FOpen = FConnection.Execute(TSql("START TRANSACTION"));
  }
  if (!FOpen) {
    // The unit ends here, as FOpen stays false and the destructor's Rollback then returns at once.
    FConnection.EndUnit(true);
    return;
  }
  FConnection.FTransactionDepth = 1;
  ++FConnection.FTransactionSerial;
  FConnection.FTransactionFailed = false;
}

TTransaction::~TTransaction() { Rollback(); }

bool TTransaction::Ok() const { return FOpen && !FConnection.FTransactionFailed; }

void TTransaction::Close(bool failed) {
  FOpen = false;
  if (FConnection.FTransactionDepth > 0) --FConnection.FTransactionDepth;
  // The flag outlives an inner guard and is cleared when the depth is back at 0, so the outermost
  // Commit still sees an inner failure.
  if (FConnection.FTransactionDepth == 0) FConnection.FTransactionFailed = false;
  FConnection.EndUnit(failed);
}

bool TTransaction::Commit() {
  if (!FOpen) return false;
  // For an inner guard this is the whole answer: it sends nothing, and the outermost guard may
  // still fail later.
  bool ok = !FConnection.FTransactionFailed;
  if (!FJoined) {
    if (ok) FConnection.FlushDeferredAudit();
    // A held write that failed on the way stops the commit.
    ok = ok && !FConnection.FTransactionFailed && FConnection.Execute(TSql("COMMIT"));
    if (!ok) {
      FConnection.DropHeld();
      (void)FConnection.Execute(TSql("ROLLBACK"));  // its own failure adds nothing to the first error
      FConnection.DropDeferredAudit();
    }
  }
  Close(!ok);
  return ok;
}

void TTransaction::Rollback() {
  if (!FOpen) return;
  if (FJoined)
    FConnection.FTransactionFailed = true;
  else {
    FConnection.DropHeld();
    (void)FConnection.Execute(TSql("ROLLBACK"));  // the unit has failed either way
    FConnection.DropDeferredAudit();
  }
  Close(true);
}

TTableLock::TTableLock(TMySQLConnection& connection, TLockedTable table) : FConnection(connection) {
  FConnection.BeginUnit();
  int free = 0;
  // The depth is tested besides the server's own view, because a held START TRANSACTION may not
  // have been sent yet. The query covers transactions opened without a guard.
  if (FConnection.TransactionDepth() > 0 ||
      !FConnection.SelectInt(free, TSql("SELECT @@autocommit = 1 AND @@in_transaction = 0")) || free != 1) {
    FConnection.NoteError(QStringLiteral("ERROR: table lock refused: a transaction is open or autocommit is off"));
    return;
  }
  FHeld = !FConnection.Locking() || FConnection.Execute(TSql::Trusted(LockStatement(table)));
}

TTableLock::~TTableLock() {
  (void)FConnection.Execute(TSql("UNLOCK TABLES"));  // the unit's first error is what counts
  FConnection.EndUnit(true);
}

TNamedLock::TNamedLock(TMySQLConnection& connection, const QString& name, int waitSeconds)
    : FConnection(connection), FName(name) {
  FConnection.BeginUnit();
  if (FConnection.TransactionDepth() > 0) {
    FConnection.NoteError(QStringLiteral("ERROR: named lock refused: a transaction is open"));
    return;
  }
  if (!FConnection.Locking()) {
    // FTaken stays false, so the destructor sends no release for a lock that was not requested.
    FHeld = true;
    return;
  }
  int got = 0;
  // GET_LOCK answers 1 when granted, 0 after the wait and NULL on an error; IFNULL folds the last
  // two together, so just 1 counts as held.
  if (!FConnection.SelectInt(got, Sql("SELECT IFNULL(GET_LOCK(%1, %2), 0)", {SqlText(name), waitSeconds}))) return;
  if (got != 1) {
    FConnection.NoteError(QStringLiteral("ERROR: the lock ") + name + QStringLiteral(" was not free within ") +
                          QString::number(waitSeconds) + QStringLiteral(" s"));
    return;
  }
  FHeld = FTaken = true;
}

TNamedLock::~TNamedLock() {
  // Receives the answer because SelectInt needs a target; it is not looked at.
  int released = 0;
  // Also when the session was lost (the server let go of it then); the unit's
  // first error is what counts.
  if (FTaken) (void)FConnection.SelectInt(released, Sql("SELECT IFNULL(RELEASE_LOCK(%1), 0)", {SqlText(FName)}));
  FConnection.EndUnit(true);
}

}  // namespace ledvik
