/*
 * Checks the net amount a bill line comes to and whether a period counts as partial. Small
 * builders fill a LineAmountInput for a package period, a quantity or a catalogue item. The
 * wrappers for discount, correction and monthly unit take such a line by value and return a
 * changed copy, so they nest inside a case table. The tables then run through LineNetAmount, with
 * one static IP price, or through IsPartialPeriod. The monthly prices are picked so that one day's
 * share is a round 100.
 */
#include "data/LineAmount.h"

#include <gtest/gtest.h>

using namespace ledvik;

namespace {

// The unit price of a static IP line whose own price is 0: two of them cost 2 × 1500 = 3000, while
// an own price of 2000 makes it 4000.
constexpr double kStaticIp = 1500;

LineAmountInput Period(QDate start, QDate end, int days, double price) {
  LineAmountInput in;
  in.kind = kItemPeriod;
  in.packageId = 12;
  in.start = start;
  in.end = end;
  in.days = days;
  in.listPrice = price;
  return in;
}

// Here days carries the number of units, not a length of time. The dates are a whole month, so
// they cannot bring proration into the result.
LineAmountInput Quantity(int package, int days, double extra) {
  LineAmountInput in;
  in.kind = kItemQuantity;
  in.packageId = package;
  in.days = days;
  in.extraPrice = extra;
  in.start = QDate(2024, 3, 1);
  in.end = QDate(2024, 3, 31);
  return in;
}

LineAmountInput Discounted(LineAmountInput in, int value, int kind) {
  in.discount = value;
  in.discountKind = kind;
  return in;
}

LineAmountInput Correction(LineAmountInput in) {
  in.correction = true;
  return in;
}

// An extra price other than 0 goes before the catalogue price: 2 × 1200 = 2400, not 2 × 1000.
LineAmountInput Catalogue(QDate start, QDate end, int days, double price, double extra) {
  LineAmountInput in;
  in.kind = kItemQuantity;
  in.catalogueId = 5;
  in.start = start;
  in.end = end;
  in.days = days;
  in.cataloguePrice = price;
  in.extraPrice = extra;
  in.unit = QStringLiteral("db");
  return in;
}

LineAmountInput Monthly(LineAmountInput in, bool proratable, bool mode = false) {
  in.unit = QStringLiteral("hó");
  in.dayProratable = proratable ? 1 : 0;
  in.modeItem = mode;
  return in;
}

}  // namespace

TEST(LineAmount, PackageAndSpecialLines) {
  const QDate mar1(2024, 3, 1), mar10(2024, 3, 10), mar31(2024, 3, 31);
  const QDate jan1(2024, 1, 1), feb1(2024, 2, 1), feb29(2024, 2, 29), feb15(2024, 2, 15),
      mar14(2024, 3, 14);
  struct Case {
    const char* what;
    LineAmountInput line;
    double expected;
  };
  // Whole months are counted from the dates: 1 January to 31 March with 5 days still gives 3 ×
  // 3100 = 9300. Part of a month takes 3100 / 31 × 22 = 2200, and 5 discount days take off 5 ×
  // 100. A forint discount larger than the amount stops at 0, and a correction that also has a
  // discount comes to 0 instead of a negative amount.
  const Case cases[] = {
      {"one whole month", Period(mar1, mar31, 31, 3100), 3100},
      {"three whole months whatever the days say", Period(jan1, mar31, 5, 3100), 9300},
      {"leap February", Period(feb1, feb29, 29, 2900), 2900},
      {"22 days of March", Period(mar10, mar31, 22, 3100), 2200},
      // A month from the 15th is one month: prorated by the start's month.
      {"15 Feb to 14 Mar", Period(feb15, mar14, 29, 2900), 2900},
      {"5 discount days of the start's month",
       Discounted(Period(mar10, mar31, 22, 3100), 5, kDiscountDays), 1700},
      {"percent", Discounted(Period(mar1, mar31, 31, 3100), 10, kDiscountPercent), 2790},
      {"percent 100", Discounted(Period(mar1, mar31, 31, 3100), 100, kDiscountPercent), 0},
      {"forint", Discounted(Period(mar1, mar31, 31, 3100), 500, kDiscountForint), 2600},
      {"forint beyond the amount", Discounted(Period(mar1, mar31, 31, 3100), 5000, 0), 0},
      {"unknown discount kind", Discounted(Period(mar1, mar31, 31, 3100), 5000, 7), 3100},
      {"correction", Correction(Period(mar1, mar31, 31, 3100)), -3100},
      {"correction, forint discount",
       Correction(Discounted(Period(mar1, mar31, 31, 3100), 100, kDiscountForint)), 0},
      {"correction, day discount",
       Correction(Discounted(Period(mar1, mar31, 31, 3100), 5, kDiscountDays)), 0},
      {"correction, percent discount",
       Correction(Discounted(Period(mar1, mar31, 31, 3100), 10, kDiscountPercent)), 0},
      {"static IP, one month", Quantity(kPackageStaticIp, 1, 0), 1500},
      {"static IP, two months", Quantity(kPackageStaticIp, 2, 0), 3000},
      {"static IP at its own price", Quantity(kPackageStaticIp, 2, 2000), 4000},
      {"discount line", Quantity(kPackageDiscount, 1, -500), -500},
      {"late interest", Quantity(kPackageLateInterest, 1, 120), 120},
      {"installation fee", Quantity(kPackageInstallFee, 1, 5000), 5000},
      {"package correction", Quantity(kPackageCorrection, 1, -333.33), -333.33},
      {"fixed fee", Quantity(kPackageFixedFee, 1, 4000), 4000},
      {"suspended, no suspend price", Quantity(kPackageSuspended, 1, 750), 750},
      {"free line", [&] {
         // As a period this line would cost 3100; the kind alone brings it to 0.
         auto in = Period(mar1, mar31, 31, 3100);
         in.kind = kItemFree;
         return in;
       }(), 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(LineNetAmount(c.line, kStaticIp), c.expected, 1e-9) << c.what;

  // The package's suspend price, when it has one, is the unit price.
  auto suspended = Quantity(kPackageSuspended, 1, 750);
  suspended.suspendPrice = 300;
  EXPECT_NEAR(LineNetAmount(suspended, kStaticIp), 300, 1e-9);
  // A quantity line of a package is billed at the package's price.
  auto packageQuantity = Quantity(12, 3, 999);
  // 3 × 800 = 2400, so the extra price of 999 plays no part.
  packageQuantity.listPrice = 800;
  EXPECT_NEAR(LineNetAmount(packageQuantity, kStaticIp), 2400, 1e-9);
}

TEST(LineAmount, CatalogueLines) {
  const QDate mar1(2024, 3, 1), mar10(2024, 3, 10), mar20(2024, 3, 20), mar31(2024, 3, 31);
  struct Case {
    const char* what;
    LineAmountInput line;
    double expected;
  };
  // Monthly proration goes by the dates and not by days: from 10 to 31 March is a difference of 21
  // days, hence 2100 although days says 22. The mode item ends on 20 March but gives the same
  // 2100, because its end is moved to 31 March.
  const Case cases[] = {
      {"quantity at the catalogue price", Catalogue(mar1, mar31, 2, 1000, 0), 2000},
      {"quantity at its own price", Catalogue(mar1, mar31, 2, 1000, 1200), 2400},
      {"the discount is not the catalogue's",
       Discounted(Catalogue(mar1, mar31, 2, 1000, 0), 50, kDiscountPercent), 2000},
      {"monthly over a whole month", Monthly(Catalogue(mar1, mar31, 1, 3100, 0), true), 3100},
      {"monthly over part of a month, by the days it spans",
       Monthly(Catalogue(mar10, mar31, 22, 3100, 0), true), 2100},
      {"not proratable", Monthly(Catalogue(mar10, mar31, 1, 3100, 0), false), 3100},
      {"a mode item runs to its month's end",
       Monthly(Catalogue(mar10, mar20, 22, 3100, 0), true, true), 2100},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(LineNetAmount(c.line, kStaticIp), c.expected, 1e-9) << c.what;
}

TEST(LineAmount, PartialPeriod) {
  struct Case {
    QDate start, end;
    bool partial;
  };
  // A period is whole when it starts on the first day of a month and ends on the last day of one,
  // however many months lie between. The last two rows have a start that counts as no date, so the
  // answer is false even though they end on 30 March.
  const Case cases[] = {
      {QDate(2024, 3, 1), QDate(2024, 3, 31), false},
      {QDate(2024, 1, 1), QDate(2024, 2, 29), false},
      {QDate(2024, 3, 2), QDate(2024, 3, 31), true},
      {QDate(2024, 3, 1), QDate(2024, 3, 30), true},
      {QDate(), QDate(2024, 3, 30), false},
      {QDate(1899, 12, 30), QDate(2024, 3, 30), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPartialPeriod(c.start, c.end), c.partial) << qPrintable(c.start.toString()) << qPrintable(c.end.toString());
}
