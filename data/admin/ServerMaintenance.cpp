/*
 * Lets the database server do the whole time calculation in one statement, so the workstation's
 * clock plays no part.
 */
#include "data/admin/ServerMaintenance.h"

#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

std::optional<long long> TServerMaintenance::SecondsSinceMaintenanceEnd() {
  TRowList rows;
  // Now minus start minus 60 times the minutes: a 10-minute window begun 1000 seconds ago gives
  // 400, one begun 200 seconds ago -400.
  if (!Connection().SelectRows(&rows, Sql("SELECT CAST(UNIX_TIMESTAMP(NOW()) AS SIGNED) - "
                                        "CAST(UNIX_TIMESTAMP(t.param_value) AS SIGNED) - 60 * "
                                        "(SELECT CAST(d.param_value AS SIGNED) FROM settings d WHERE d.param_name = "
                                        "'maintenance_duration') FROM settings t WHERE t.param_name = "
                                        "'maintenance_time'")) ||
      rows.empty())
    return std::nullopt;
  bool ok = false;
  // Without a duration row the SQL difference is NULL, not a number.
  const long long seconds = TextAt(rows.front().get(), kOnlyColumn).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return seconds;
}

}  // namespace ledvik
