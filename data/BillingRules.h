#pragma once
// The decisions of monthly billing that need no database: which state period
// gives something to bill, loyalty, the correction month, how an issued
// invoice's period meets a new one, the fee counts of a state history, the
// suspension and correction amounts, discount amounts and their cap, and when
// two lines merge. Each takes plain values so it can be checked by a table.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ledvik {

class TCachedInvoice;
class TInvItem;

// One state period of a contract, as the item pipeline reads the history:
// start, end (invalid while the state is current) and the status in upper case.
class TLocationState {
 public:
  TLocationState(const QString& status, const QDateTime& start, const QDateTime& end)
      : FStart(start), FEnd(end), FStatus(status.toUpper()) {}
  QDateTime FStart;
  QDateTime FEnd;
  QString FStatus;
};
// Ascending by the calendar day of the start.
void SortLocationStates(std::vector<TLocationState>& states);

QDate FirstOfMonth(const QDate& d);
QDate LastOfMonth(const QDate& d);
// The last moment of d's month (23:59:59.999).
QDateTime EndOfMonthMoment(const QDate& d);

// Loyalty: true when now is not before start + duration months; a duration
// of 1 stands for a contract that never leaves its loyalty period.
bool IsPastLoyalty(const QDateTime& now, const QDateTime& contractStart, int durationMonths);
// A contract is billed from its start month on.
bool StartsByBillingMonth(const QDate& contractStart, const QDate& billingMonth);

// The steps of the range check of one state period against a month, with the
// values the log lines show.
struct TRangeCheck {
  QDateTime start, end;       // after the missing ones were filled in
  QDateTime first, last;      // the month's bounds
  bool outside = false;       // both ends before the month, or both after it
  bool ordered = false;       // start earlier than end
  bool statusBillable = false;
  bool Accepted() const { return !outside && ordered && statusBillable; }
};
TRangeCheck EvaluateBillingRange(const QString& status, const QDateTime& start, const QDateTime& end,
                                 const QDateTime& contractStart, const QDate& month);
// Statuses that are billed: installed, suspended, disabled, notice (any number).
bool IsBillableStatus(const QString& status);

// The month whose state changes are billed as corrections, or none: two months
// back when billing next month, none when billing two or more months ahead,
// else the month before the billing month. today is the server's date.
std::optional<QDate> CorrectionMonth(const QDate& today, const QDate& billingMonth);

// How an issued invoice's service period [es, ee] meets a new period [ps, pe].
enum class TOverlap { None, CoversBeginning, CoversEnd, NewInsideIssued, IssuedInsideNew };
TOverlap ClassifyOverlap(const QDate& ps, const QDate& pe, const QDate& es, const QDate& ee);

// Reconnections (disabled ending in the month, then installed starting from it)
// and reminders (notice ending in the month, then installed; a notice2 between
// them cancels) of the sorted states.
struct TFeeCounts {
  int reconnections = 0;
  int reminders = 0;
};
TFeeCounts CountStateFees(const std::vector<TLocationState>& sorted, const QDate& month);

// The suspension line's amount by SzolgSuspendKind: 0 none, 1 value per day of
// the month before the billing month, 3 value percent of the package price,
// 2 and 4 the value itself.
double SuspensionAmount(int suspendKind, double value, double packagePrice, const QDate& billingMonth);
// The correction of one history row against the last invoiced monthly price:
// days billed D (its days in the month minus 1), the month's days M.
double CorrectionAmount(const QString& status, int suspendKind, double suspendValue, double rowPackagePrice,
                        double lastPrice, int days, int monthDays);

// The amount of a discount of that type and value (negative), computed on the
// invoice's lines; billingMonthDays prorates the period lines.
double DiscountAmount(int typeCode, double value, const TCachedInvoice& invoice, double staticIpValue);
// T of the cap: the net amounts of the invoice's lines, discount lines left out.
double DiscountBase(const TCachedInvoice& invoice, double staticIpValue);
// A discount never takes the invoice total below 0.
double CapDiscount(double base, double discount);
// The first letter of discount_flag in the order "T", "t", "F", "i"; 0 for none.
QChar DiscountKindOf(const QString& flag);

// Discount type codes of discount_type: "PRECENT" 1, "DAY" 2, anything else 0.
int DiscountTypeCode(const QString& type);

// Whether lines a and b of one invoice merge: the rules on packages, catalogue
// items, partial periods, contract, price, comment, type and once-only lines.
bool LinesMergeable(const TInvItem& a, const TInvItem& b, const std::function<bool(int)>& isOnceItem);

// The login text without the " (jelszó: ...)" part, for log lines.
QString LoginForLog(const QString& loginText);

// The remarks of a late-fee line and of a one-off item's line: a store that
// drops the lines they speak of leaves them out too.
inline const QString kLateFeeRemark = QStringLiteral("Késedelmi kamat tételt tartalmaz");
inline QString OneOffRemark(const QString& itemName) {
  return QStringLiteral("Egyszeri extra tételt tartalmaz (") + itemName + u')';
}

}  // namespace ledvik
