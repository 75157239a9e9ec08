#include "data/admin/CashDesks.h"

#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

bool TCashDesks::List(QList<TCashDesk>& desks) {
  desks.clear();
  TRowList rows;
  if (!FConnection.SelectRows(&rows, Sql("SELECT id, name FROM inv_penztarak ORDER BY name"))) return false;
  for (const auto& row : rows) desks.append({row->GetField(0)->AsInteger(), row->GetField(1)->AsString(), QString()});
  return true;
}

bool TCashDesks::ById(int id, TCashDesk& desk) {
  TRowList rows;
  if (!FConnection.SelectRows(&rows, Sql("SELECT fkkod, name FROM inv_penztarak WHERE id = %1", {id})) ||
      rows.empty())
    return false;
  desk = {id, rows[0]->GetField(1)->AsString(), rows[0]->GetField(0)->AsString()};
  return true;
}

bool TCashDesks::CodeOfUser(int userId, QString& code) {
  TRowList rows;
  if (!FConnection.SelectRows(&rows, Sql("SELECT p.code FROM inv_penztarak p JOIN users u ON u.penztar = p.id "
                                         "WHERE u.user_id = %1 LIMIT 1",
                                         {userId})) ||
      rows.empty())
    return false;
  code = rows[0]->GetField(0)->AsString();
  return true;
}

bool TCashDesks::ByCode(const QString& code, TCashDesk& desk) {
  TRowList rows;
  if (!FConnection.SelectRows(&rows, Sql("SELECT name, fkkod FROM inv_penztarak WHERE code = %1 LIMIT 1",
                                         {SqlText(code)})) ||
      rows.empty())
    return false;
  desk = {0, rows[0]->GetField(0)->AsString(), rows[0]->GetField(1)->AsString()};
  return true;
}

}  // namespace ledvik
