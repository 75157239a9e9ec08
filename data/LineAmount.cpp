/*
 * Computes a line's net amount in two stages: LineUnitPrice picks the price, then LineNetAmount
 * multiplies it by quantity, days or months. Catalogue lines follow their own branch, while
 * package and special lines go through ItemPrice and ItemAmount.
 */
#include "data/LineAmount.h"

#include "core/Basics.h"
#include "core/Dates.h"

namespace ledvik {

bool IsDateSet(const QDate& date) { return date.isValid() && date > DateZero(); }

bool IsPartialPeriod(const QDate& start, const QDate& end) {
  if (!IsDateSet(start) || !IsDateSet(end)) return false;
  // 1 to 31 March is whole, 1 to 30 March is partial; 1 January to 31 March is whole too, as only
  // the two ends count.
  return start.day() != 1 || end.day() != end.daysInMonth();
}

double ItemPrice(int kind, int packageId, double suspendPrice, double extraPrice,
                 double listPrice, double staticIpValue) {
  const auto suspended = [&] { return SameAmount(suspendPrice, 0) ? extraPrice : suspendPrice; };
  switch (kind) {
    case kItemQuantity:
      // The range spans ids -7 to -3, so it depends on the numeric order of the enum.
      if (packageId >= kPackageLateInterest && packageId <= kPackageDiscount) return extraPrice;
      if (packageId == kPackageSuspended) return suspended();
      if (packageId == kPackageStaticIp) return extraPrice > 0 ? extraPrice : staticIpValue;
      return listPrice;
    case kItemPeriod:
      if (packageId == kPackageFixedFee) return extraPrice;
      if (packageId == kPackageSuspended) return suspended();
      return listPrice;
    case kItemFree:
      return 0;
    default:
      return listPrice;
  }
}

double ItemAmount(int days, int kind, int discount, int packageId, const QDate& end,
                  const QDate& start, int discountKind, double unitPrice) {
  const int monthDays = start.isValid() ? start.daysInMonth() : DateZero().daysInMonth();
  double amount = 0;
  switch (kind) {
    case kItemPeriod: {
      const int months = WholeMonthsSpan(start, end);
      // Below two whole months the days decide: 3000 for 10 days from a start in April gives 3000
      // * 10 / 30 = 1000. A span of 3 months gives 9000 and ignores the days.
      amount = months < 2 ? unitPrice * days / monthDays : unitPrice * months;
      break;
    }
    case kItemFree:
      amount = 0;
      break;
    case kItemQuantity:
      amount = unitPrice * days;
      break;
    default:
      amount = packageId == kPackageStaticIp ? unitPrice * days : unitPrice;
  }
  if (discount == 0) return amount;
  bool applied = true;
  switch (discountKind) {
    case kDiscountForint:
      amount -= discount;
      break;
    case kDiscountDays:
      if (kind == kItemPeriod)
        amount -= unitPrice * discount / monthDays;
      else
        applied = false;
      break;
    case kDiscountPercent:
      amount -= amount * discount / 100.0;
      break;
    default:
      applied = false;
  }
  // The floor at 0 comes only with an applied discount, so an undiscounted correction line keeps
  // its negative amount.
  return applied && amount < 0 ? 0 : amount;
}

double CatalogueItemPrice(double extraPrice, double cataloguePrice) {
  return SameAmount(extraPrice, 0) ? cataloguePrice : extraPrice;
}

QDate BilledEndDate(const LineAmountInput& line) {
  // An end of 10 February 2024 becomes 29 February, which affects both the partial-period test and
  // the day count.
  if (line.modeItem && line.packageId == 0 && line.end.isValid())
    return QDate(line.end.year(), line.end.month(), line.end.daysInMonth());
  return line.end;
}

double LineUnitPrice(const LineAmountInput& line, double staticIpValue) {
  if (line.catalogueId >= 1) return CatalogueItemPrice(line.extraPrice, line.cataloguePrice);
  // Only the list price changes sign; an overriding price is used with the sign it has.
  const double list = line.correction ? -line.listPrice : line.listPrice;
  return ItemPrice(line.kind, line.packageId, line.suspendPrice, line.extraPrice, list,
                   staticIpValue);
}

double LineNetAmount(const LineAmountInput& line, double staticIpValue) {
  const double price = LineUnitPrice(line, staticIpValue);
  if (line.catalogueId >= 1) {
    const QDate end = BilledEndDate(line);
    // A monthly line over part of a month is billed by the days from its
    // start to its end, counted forward, over the length of the end's month.
    if (line.dayProratable > 0 && IsPartialPeriod(line.start, end) && line.unit == u"hó")
      return price * SignedDaysBetween(line.start.startOfDay(), end.startOfDay()) / end.daysInMonth();
    // Here days is the quantity. Catalogue lines do not use the discount fields.
    return price * line.days;
  }
  return ItemAmount(line.days, line.kind, line.discount, line.packageId, line.end, line.start,
                    line.discountKind, price);
}

}  // namespace ledvik
