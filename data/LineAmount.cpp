#include "data/LineAmount.h"

#include "core/Basics.h"

namespace ledvik {

bool IsDateSet(const QDate& date) { return date.isValid() && date > DateZero(); }

bool IsPartialPeriod(const QDate& start, const QDate& end) {
  if (!IsDateSet(start) || !IsDateSet(end)) return false;
  return start.day() != 1 || end.day() != end.daysInMonth();
}

}  // namespace ledvik
