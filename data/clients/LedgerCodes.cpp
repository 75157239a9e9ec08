/*
 * Runs one query into the caller's list and hands back the connection's own answer as success or
 * failure.
 */
#include "data/clients/LedgerCodes.h"

#include "core/db/Sql.h"

namespace ledvik {

bool LoadLedgerCodes(TMySQLConnection& connection, TRowList* list) {
  return connection.SelectObjects(list, TSql("SELECT id, fokonyvi_kod, description FROM inv_fokonyvi_kodok "
                                             "ORDER BY fokonyvi_kod"));
}

}  // namespace ledvik
