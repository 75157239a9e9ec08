/*
 * Both functions work on the connection passed in; the delete opens its own transaction, while the
 * head update is a single statement.
 */
#include "data/invoices/PendingStorno.h"

#include "core/db/DbGuards.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

bool DeletePendingStorno(TMySQLConnection& connection, int webId) {
  TTransaction transaction(connection);
  // The chain stops at the first failure, so Commit is reached only after both deletes ran; a head
  // without its lines is thus not committed.
  return transaction.Ok() && connection.Execute(Sql("DELETE FROM inv_cache_web WHERE inv_id = %1", {webId})) &&
         connection.Execute(Sql("DELETE FROM inv_cache_items_web WHERE inv_id = %1", {webId})) &&
         transaction.Commit();
}

bool StorePendingStornoHead(TMySQLConnection& connection, int webId, qint64 sum, const QString& sumText,
                            double rounding) {
  return connection.Execute(Sql("UPDATE inv_cache_web SET sum = %1, pu_rendezendo = %2, sumtext = %3, "
                                "kerekites = %4 WHERE inv_id = %5",
                                {int(sum), int(sum), SqlText(sumText), SqlAmount(rounding), webId}));
}

}  // namespace ledvik
