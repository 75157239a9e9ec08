/*
 * Works out what discount lines take off a given month, checks a set of lines against the base
 * fee, and replaces a contract's stored lines in one transaction. CheckDiscounts sums
 * DiscountInMonth over the months the lines span. SaveDiscounts does not call it, so callers must
 * check first.
 */
#include "data/clients/Discounts.h"

#include <algorithm>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/db/DbGuards.h"
#include "core/db/MySQLConnection.h"
#include "data/NetworkData.h"

namespace ledvik {

namespace {

// March 2024 gives 202403, so integer comparison orders months across years and the day is
// ignored.
int MonthKey(const QDate& d) { return d.year() * 100 + d.month(); }

bool AppliesIn(const TDiscountItem& line, int month) {
  const int first = MonthKey(line.FStartDate.date());
  // T runs on from its first month without an end, i stops after its end month, and t counts in
  // one month.
  if (line.FKind == u"T") return first <= month;
  if (line.FKind == u"i") return first <= month && MonthKey(line.FEndDate.date()) >= month;
  if (line.FKind == u"t") return first == month;
  return false;  // fixed-fee lines and any other kind never count
}

}  // namespace

double DiscountInMonth(const TDiscountItem& line, const QDate& monthDate, double base) {
  if (!AppliesIn(line, MonthKey(monthDate))) return 0;
  switch (line.FUnit) {
    case 0: return line.FValue;
    case 1: return double(RoundHalfAway(base * line.FValue / 100));
    // The value counts days: base 3000 with value 5 gives 500 in a 30-day month and 484 in a
    // 31-day one.
    case 2: return double(RoundHalfAway(base * line.FValue / monthDate.daysInMonth()));
    default: return 0;
  }
}

TDiscountCheckResult CheckDiscounts(const std::vector<TDiscountItem>& lines, double base) {
  TDiscountCheckResult result;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TDiscountItem& line = lines[i];
    if (line.FKind == u"i" && line.FStartDate.date() > line.FEndDate.date())
      return {false, int(i), TDiscountCheckResult::EndDate,
              QStringLiteral("Az utolsó esedékesség az első esedékesség előtt van! Adjon meg helyes időpontot az "
                             "utolsó esedékesség mezőben!")};
    if (line.FValue == 0)
      return {false, int(i), TDiscountCheckResult::Value, QStringLiteral("Nem adott meg mértéket a kedvezményhez!")};
  }
  if (lines.empty()) return result;
  QDate cursor = lines.front().FStartDate.date(), last = cursor;
  for (const TDiscountItem& line : lines) {
    cursor = std::min(cursor, line.FStartDate.date());
    last = std::max({last, line.FStartDate.date(), line.FEndDate.date()});
  }
  for (; last >= cursor; cursor = cursor.addMonths(1)) {
    double total = 0;
    for (const TDiscountItem& line : lines) total += DiscountInMonth(line, cursor, base);
    // A total equal to the base passes, so a month may be discounted to zero.
    if (total > base)
      return {false, -1, TDiscountCheckResult::None,
              QStringLiteral("HIBA: A(z) %1.%2. hónapban a kedvezmények összes mértéke meghaladja a díjcsomagét (%3 Ft)!")
                  .arg(QString::number(cursor.year()), QString::number(cursor.month()), FloatToAmountText(total))};
  }
  return result;
}

bool TDiscountStore::SaveDiscounts(int locationId, const std::vector<TDiscountItem>& lines) {
  TTransaction transaction(Connection());
  if (!transaction.Ok() || !FNetwork.ClearLocationDiscounts(locationId)) return false;
  // Leaving before Commit also drops the clearing above, so the old lines stay.
  for (const TDiscountItem& line : lines)
    if (!FNetwork.AddLocationDiscount(locationId, line)) return false;
  return transaction.Commit();
}

QString TDiscountStore::LastError() const { return Connection().LastError(); }

}  // namespace ledvik
