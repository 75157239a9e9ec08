#pragma once
// The one rule for the net amount of an invoice line, shared by the preview of
// a cached invoice and by finalisation, so the operator reviews the amounts
// that will be issued. Pure arithmetic on the line's values: no lookups, no
// rounding (only invoice totals are rounded). A date that is not set is an
// invalid QDate or the zero date.
#include <QDate>
#include <QString>

namespace ledvik {

// Line kinds (item_type) and discount kinds (item_handicap_kind).
enum : int { kItemPeriod = 0, kItemQuantity = 1, kItemFree = 2 };
enum : int { kDiscountForint = 0, kDiscountDays = 1, kDiscountPercent = 2 };

// Special package ids of invoice lines.
enum : int {
  kPackageStaticIp = -1,
  kPackageSuspended = -2,
  kPackageDiscount = -3,
  kPackageCorrection = -4,
  kPackageFixedFee = -5,
  kPackageInstallFee = -6,
  kPackageLateInterest = -7,
};

// A date counts as set when it is valid and after the zero date.
bool IsDateSet(const QDate& date);
// Both dates set, and the start is not a first of month or the end not a last.
bool IsPartialPeriod(const QDate& start, const QDate& end);

// Everything the amount of one line depends on, as the line stores it.
struct LineAmountInput {
  int kind = kItemPeriod;
  int packageId = 0;
  int days = 0;             // days of a period line, quantity of the others
  QDate start, end;         // the line's period (the invoice's when unset)
  int discount = 0;
  int discountKind = kDiscountForint;
  double listPrice = 0;     // the package's monthly price
  double extraPrice = 0;    // the overriding price; 0 = none
  double suspendPrice = 0;  // the package's price while suspended
  bool correction = false;  // the line belongs to a correction invoice
  int catalogueId = 0;      // catalogue item; below 1 = none
  double cataloguePrice = 0;
  int dayProratable = 0;    // a monthly catalogue line may be prorated by days
  QString unit;             // unit of measure; "hó" marks a monthly line
  bool modeItem = false;    // pay-mode or invoice-mode fee/discount (flags 10-13)
};

// The unit price a package or special line is billed at.
double ItemPrice(int kind, int packageId, double suspendPrice, double extraPrice,
                 double listPrice, double staticIpValue);
// The net amount of a package or special line at that unit price, discount
// applied; a discounted amount is never below 0.
double ItemAmount(int days, int kind, int discount, int packageId, const QDate& end,
                  const QDate& start, int discountKind, double unitPrice);
// The unit price of a catalogue line: its overriding price, else the catalogue's.
double CatalogueItemPrice(double extraPrice, double cataloguePrice);
// The end a line is billed to: a mode item of the catalogue runs to the end of
// its end month.
QDate BilledEndDate(const LineAmountInput& line);
// The unit price of any line, as the amount below uses it.
double LineUnitPrice(const LineAmountInput& line, double staticIpValue);
// The net amount of any line.
double LineNetAmount(const LineAmountInput& line, double staticIpValue);

}  // namespace ledvik
