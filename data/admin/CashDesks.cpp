/*
 * Reads cash desks from inv_penztarak, one SELECT per method and no state kept between calls. The
 * list carries just ids and names; the ledger code comes from a further read by id or by code. For
 * a user, CodeOfUser gives the code that ByCode then takes.
 */
#include "data/admin/CashDesks.h"

#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

bool TCashDesks::List(QList<TCashDesk>& desks) {
  desks.clear();
  TRowList rows;
  if (!Connection().SelectRows(&rows, Sql("SELECT id, name FROM inv_penztarak ORDER BY name"))) return false;
  enum : int { kId = 0, kName, kCount };
  // The ledger code stays empty here; ById supplies it.
  for (const auto& row : rows) desks.append({IntAt(row.get(), kId), TextAt(row.get(), kName), QString()});
  return true;
}

bool TCashDesks::ById(int id, TCashDesk& desk) {
  TRowList rows;
  if (!Connection().SelectRows(&rows, Sql("SELECT fkkod, name FROM inv_penztarak WHERE id = %1", {id})) ||
      rows.empty())
    return false;
  enum : int { kLedgerCode = 0, kName, kCount };
  desk = {id, TextAt(rows.front().get(), kName), TextAt(rows.front().get(), kLedgerCode)};
  return true;
}

bool TCashDesks::CodeOfUser(int userId, QString& code) {
  TRowList rows;
  // The inner join gives no row for a user without a matching desk, and code is then left
  // unchanged.
  if (!Connection().SelectRows(&rows, Sql("SELECT p.code FROM inv_penztarak p JOIN users u ON u.penztar = p.id "
                                         "WHERE u.user_id = %1 LIMIT 1",
                                         {userId})) ||
      rows.empty())
    return false;
  code = TextAt(rows.front().get(), kOnlyColumn);
  return true;
}

bool TCashDesks::ByCode(const QString& code, TCashDesk& desk) {
  TRowList rows;
  if (!Connection().SelectRows(&rows, Sql("SELECT name, fkkod FROM inv_penztarak WHERE code = %1 LIMIT 1",
                                         {SqlText(code)})) ||
      rows.empty())
    return false;
  enum : int { kName = 0, kLedgerCode, kCount };
  // The id is not read here and stays 0, so this desk cannot be looked up again through ById.
  desk = {0, TextAt(rows.front().get(), kName), TextAt(rows.front().get(), kLedgerCode)};
  return true;
}

}  // namespace ledvik
