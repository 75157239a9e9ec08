/*
 * Joins the server's answers as host:port/database, for example db1:3306/main. A failed query, a
 * row count other than one, or an empty host or database name gives an empty text.
 */
#include "core/db/DatabaseIdentity.h"

#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

QString DatabaseIdentity(TMySQLConnection& connection) {
  const auto rows = connection.Select(TSql("SELECT @@hostname, @@port, DATABASE()"));
  if (!rows || rows->RowCount() != 1) return QString();
  const TMySQLRow* row = rows->GetRow(0);
  const QString host = row->Text(0), database = row->Text(2);
  if (host.isEmpty() || database.isEmpty()) return QString();
  return host + u':' + row->Text(1) + u'/' + database;
}

}  // namespace ledvik
