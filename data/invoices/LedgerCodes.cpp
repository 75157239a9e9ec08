/*
 * Each list is cleared before its query and filled only after the whole result was read, so a
 * failed read leaves no rows of an earlier call behind.
 */
#include "data/invoices/LedgerCodes.h"

#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

bool TLedgerCodes::ListLedgerCodes(QList<TLedgerCode>& codes) {
  codes.clear();
  TRowList rows;
  if (!Connection().SelectRows(&rows, Sql("SELECT id, fokonyvi_kod, description FROM inv_fokonyvi_kodok "
                                          "ORDER BY fokonyvi_kod")))
    return false;
  enum : int { kId = 0, kCode, kDescription, kCount };
  for (const auto& r : rows)
    codes.append({IntAt(r.get(), kId), TextAt(r.get(), kCode), TextAt(r.get(), kDescription)});
  return true;
}

bool TLedgerCodes::ListCallRecordTables(QStringList& tables) {
  tables.clear();
  TRowList rows;
  // The backslashes make LIKE take the underscores literally; bare ones match any single character
  // and would let in a table such as voip2cdr2x.
  if (!Connection().SelectRows(&rows, Sql("SHOW TABLES LIKE 'voip\\_cdr\\_%'"))) return false;
  for (const auto& r : rows) tables << TextAt(r.get(), kOnlyColumn);
  return true;
}

}  // namespace ledvik
