/*
 * Draws the next number from a counter row stored in MySQL. PlaceOf turns the counter into its
 * table lock, its two statements and its wrap rule; DrawLockedCounter then holds that lock from
 * the read to the write, so that two programs do not draw the same number.
 */
#include "data/LockedCounter.h"

#include <QString>

#include <limits>

#include "core/Basics.h"
#include "core/Log.h"
#include "core/db/MySQLConnection.h"
#include "core/db/DbGuards.h"

namespace ledvik {
namespace {

struct TCounterPlace {
  TLockedTable table;
  QString select;
  QString update;  // %1: the new value
  bool wraps;
};

TCounterPlace PlaceOf(TCounter counter, int companyId) {
  auto setting = [](const char* name, bool wraps) {
    const QString key = QLatin1String(name);
    // arg() fills the lowest-numbered marker, so inserting the key uses up %1 and leaves %2 for
    // the new value that DrawLockedCounter puts in.
    return TCounterPlace{TLockedTable::Settings,
                         QStringLiteral("SELECT param_value FROM settings WHERE param_name = '%1'").arg(key),
                         QStringLiteral("UPDATE settings SET param_value = '%2' WHERE param_name = '%1'").arg(key),
                         wraps};
  };
  switch (counter) {
    case TCounter::Invoice:
      return setting("invoice_id_gen", true);
    case TCounter::PayIn:
      return setting("invoice_kp_id_gen", true);
    case TCounter::PayOut:
      return setting("invoice_kp_ki_id_gen", true);
    case TCounter::Tc51:
      return setting("tc51_counter", false);
    case TCounter::Company:
      break;
  }
  return TCounterPlace{
      TLockedTable::Companies,
      QStringLiteral("SELECT serv_inv_id_counter FROM inv_companies WHERE id = %1").arg(companyId),
      QStringLiteral("UPDATE inv_companies SET serv_inv_id_counter = %2 WHERE id = %1").arg(companyId), false};
}

}  // namespace

int DrawLockedCounter(TMySQLConnection& connection, TCounter counter, int companyId) {
  if (counter == TCounter::Company && companyId < 1) return -1;
  const TCounterPlace place = PlaceOf(counter, companyId);
  TTableLock lock(connection, place.table);
  if (!lock.Held()) return -1;
  const auto rows = connection.Select(place.select);
  int current = -1;
  if (!rows || rows->RowCount() != 1 || !TryStrToInt(Trim(rows->GetRow(0)->GetField(0)->AsString()), current) ||
      current < 0) {
    Log(QStringLiteral("<MYSQL>: counter not readable: ") + place.select);
    return -1;
  }
  // Without a wrap 2147483647 is the end, as adding one would overflow an int.
  if (!place.wraps && current == std::numeric_limits<int>::max()) return -1;
  int next = current + 1;
  // With a wrap 999998 is followed by 999999, and 999999 by 1.
  if (place.wraps && (current >= kLastWrappingSerial)) next = 1;
  // The number is handed out after it is stored, so a failed write does not give the caller a
  // number the row does not hold.
  if (!connection.Execute(place.update.arg(next))) return -1;
  return next;
}

}  // namespace ledvik
