#include "data/payments/PayerLocks.h"

#include <algorithm>

#include "core/db/DbGuards.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

bool TPayerLocks::LockPayers(const QList<int>& payerIds) {
  TMySQLConnection& connection = Connection();
  if (connection.TransactionDepth() == 0) {
    connection.NoteError(QStringLiteral("ERROR: a payer lock is taken inside a transaction only"));
    return false;
  }
  if (FSerial != connection.TransactionSerial()) {
    FSerial = connection.TransactionSerial();
    FHeld.clear();
  }
  QList<int> ids;
  for (int id : payerIds)
    if (id > 0 && !FHeld.contains(id)) ids << id;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (ids.isEmpty() || !connection.Locking()) return true;
  // One statement, its rows in ascending order. A duplicate key of an insert
  // that updates on it is locked exclusively (a plain insert's shared lock
  // would let two waiters deadlock on the upgrade), a new key is locked by
  // its insert, and no gap is locked, so making a missing row waits for
  // nobody but the holder of that same payer.
  TSql rows;
  for (qsizetype i = 0; i < ids.size(); ++i) rows += Sql(i == 0 ? "(%1)" : ", (%1)", {ids[i]});
  // Joins the caller's unit: a refused lock fails it.
  TTransaction unit(connection);
  if (!unit.Ok() ||
      !Execute(TSql("INSERT INTO inv_payer_locks (client_id) VALUES ") + rows +
               TSql(" ON DUPLICATE KEY UPDATE client_id = VALUES(client_id)")) ||
      !unit.Commit())
    return false;
  for (int id : ids) FHeld.insert(id);
  return true;
}

bool TPayerLocks::IsLockRefusal(const QString& error) {
  // Both answers (1205, 1213) end so, whatever statement met them.
  return error.contains(QStringLiteral("try restarting transaction"), Qt::CaseInsensitive);
}

}  // namespace ledvik
