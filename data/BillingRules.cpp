/*
 * Holds the arithmetic and the decisions of billing; it works on the values passed in and issues
 * no queries of its own. The range check compares a state period with the first and last moment of
 * a month, which BoundsOf keeps per thread as the one piece of shared state. For discounts,
 * DiscountTypeCode picks the branch of DiscountAmount, whose result is zero or negative for a
 * positive value, and CapDiscount limits such an amount against a base like that of DiscountBase.
 * CountStateFees reads its states as a sequence, so they have to go through SortLocationStates
 * first.
 */
#include "data/BillingRules.h"

#include <algorithm>

#include "core/Basics.h"
#include "core/Dates.h"
#include "data/CachedInvoice.h"
#include "data/LineAmount.h"

namespace ledvik {

namespace {
bool IsSet(const QDateTime& d) { return d.isValid() && d.date() > DateZero(); }
// Both ends are excluded; ClassifyOverlap depends on this to tell a shared boundary day from a
// real overlap.
bool Inside(const QDate& d, const QDate& from, const QDate& to) { return d > from && d < to; }
}  // namespace

// Compares days without times. States that start on the same day keep the order they came in, and
// CountStateFees depends on that order.
void SortLocationStates(std::vector<TLocationState>& states) {
  std::stable_sort(states.begin(), states.end(),
                   [](const TLocationState& a, const TLocationState& b) { return a.FStart.date() < b.FStart.date(); });
}

QDate FirstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }
QDate LastOfMonth(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }
QDateTime EndOfMonthMoment(const QDate& d) { return QDateTime(LastOfMonth(d), QTime(23, 59, 59, 999)); }

// A duration of 1 is turned into 12000 months, a thousand years, so such a contract does not run
// out in practice. Otherwise the term is over from its end moment on: 24 months from 15 January
// 2023 are past from 15 January 2025. contractStart must be valid, since msecsTo gives 0 for an
// invalid moment and that would read as past.
bool IsPastLoyalty(const QDateTime& now, const QDateTime& contractStart, int durationMonths) {
  const int months = durationMonths == 1 ? 12000 : durationMonths;
  const QDateTime end = contractStart.addMonths(months);
  return now.msecsTo(end) < 1;
}

bool StartsByBillingMonth(const QDate& contractStart, const QDate& billingMonth) {
  return FirstOfMonth(contractStart) <= FirstOfMonth(billingMonth);
}

// Looks for the word anywhere in the status, in any letter case, so NOTICE2 counts through NOTICE.
// A new status containing one of these words becomes billable without a change here.
bool IsBillableStatus(const QString& status) {
  const QString s = status.toUpper();
  for (const char* word : {"INSTALLED", "SUSPEND", "DISABLED", "NOTICE"})
    if (s.contains(QLatin1String(word))) return true;
  return false;
}

namespace {

// A month's first and last moment, made once while the checks keep asking
// for the same month: each is a moment in local time, and a run checks
// hundreds of thousands of periods, nearly all of one or two months.
struct TMonthBounds {
  QDate month;
  QDateTime first, last;
};
// The reference points at the thread's single entry, which the next call for another month
// overwrites. Copy the values, as both callers do, before asking for a second month.
const TMonthBounds& BoundsOf(const QDate& month) {
  thread_local TMonthBounds known;
  const QDate first = FirstOfMonth(month);
  if (known.month != first || !known.first.isValid()) known = {first, first.startOfDay(), EndOfMonthMoment(first)};
  return known;
}

}  // namespace

TRangeCheck EvaluateBillingRange(const QString& status, const QDateTime& start, const QDateTime& end,
                                 const QDateTime& contractStart, const QDate& month) {
  TRangeCheck r;
  const TMonthBounds& bounds = BoundsOf(month);
  r.first = bounds.first;
  r.last = bounds.last;
  r.start = IsSet(start) ? start : contractStart;
  // A state without an end is taken to last until the end of the month.
  r.end = IsSet(end) ? end : r.last;
  const QDate s = r.start.date(), e = r.end.date();
  r.outside = (s < r.first.date() && e < r.first.date()) || (s > r.last.date() && e > r.last.date());
  // Also refuses an open state that begins after the month. One starting on 5 April, checked
  // against March, gets 31 March as its end and so is not outside, but its start is later than its
  // end.
  r.ordered = r.start < r.end;
  r.statusBillable = IsBillableStatus(status);
  return r;
}

// Gives a month that is already over. In May, billing May or June both correct April, since May is
// still running; billing July or later corrects nothing, and billing March corrects February.
std::optional<QDate> CorrectionMonth(const QDate& today, const QDate& billingMonth) {
  const QDate thisMonth = FirstOfMonth(today);
  const QDate billed = FirstOfMonth(billingMonth);
  if (billed == thisMonth.addMonths(1)) return billed.addMonths(-2);
  if (billed >= thisMonth.addMonths(2)) return std::nullopt;
  return billed.addMonths(-1);
}

// ps and pe bound the new period, es and ee the issued one. Equal periods give None, and so do
// periods that share just one boundary day, such as 1 to 31 January and 31 January to 28 February.
TOverlap ClassifyOverlap(const QDate& ps, const QDate& pe, const QDate& es, const QDate& ee) {
  if (ps == es && pe == ee) return TOverlap::None;
  const bool counted = Inside(ps, es, ee) || Inside(pe, es, ee) || (ps <= es && pe >= ee);
  // A period within the issued one that shares one boundary day with it (the
  // first or last month of an issued quarter) is as billed as one strictly inside.
  const bool within = es <= ps && pe <= ee;
  if (!counted && !within) return TOverlap::None;
  // With 1 to 31 January as the new period, an issued 1 to 10 January gives CoversBeginning, 20
  // January to 10 February gives CoversEnd, and 10 to 20 January falls through to IssuedInsideNew.
  if (Inside(ee, ps, pe) && ps >= es) return TOverlap::CoversBeginning;
  if (Inside(es, ps, pe) && pe <= ee) return TOverlap::CoversEnd;
  if (within) return TOverlap::NewInsideIssued;
  if (Inside(es, ps, pe) && Inside(ee, ps, pe)) return TOverlap::IssuedInsideNew;
  return TOverlap::None;
}

// A fee needs two states in sequence: a DISABLED or NOTICE state that ended within the month, then
// an INSTALLED one starting on or after its first day. Counting clears the flag, so the next fee
// needs a new ended state. DISABLED until 10 March followed by INSTALLED gives one reconnection.
TFeeCounts CountStateFees(const std::vector<TLocationState>& sorted, const QDate& month) {
  const TMonthBounds& bounds = BoundsOf(month);
  const QDateTime first = bounds.first;
  const QDateTime last = bounds.last;
  TFeeCounts c;
  bool disabledSeen = false, noticeSeen = false;
  for (const TLocationState& s : sorted) {
    const bool endsInMonth = IsSet(s.FEnd) && s.FEnd >= first && s.FEnd <= last;
    const bool startsFromMonth = s.FStart >= first;
    if (s.FStatus == u"DISABLED" && endsInMonth) disabledSeen = true;
    if (s.FStatus == u"INSTALLED" && startsFromMonth && disabledSeen) {
      ++c.reconnections;
      disabledSeen = false;
    }
    // A NOTICE2 state cancels the pending reminder, so NOTICE, NOTICE2, INSTALLED counts none.
    if (s.FStatus == u"NOTICE2") noticeSeen = false;
    if (s.FStatus.startsWith(u"NOTICE") && s.FStatus != u"NOTICE2" && endsInMonth) noticeSeen = true;
    if (s.FStatus == u"INSTALLED" && startsFromMonth && noticeSeen) {
      ++c.reminders;
      noticeSeen = false;
    }
  }
  return c;
}

// Kind 1 is a daily rate over the month before the billing month: 10 a day billed in March 2024
// gives 290 for February's 29 days. Kind 3 is a percentage of the package price; 2 and 4 are fixed
// sums.
double SuspensionAmount(int suspendKind, double value, double packagePrice, const QDate& billingMonth) {
  switch (suspendKind) {
    case 1: return value * billingMonth.addMonths(-1).daysInMonth();
    case 3: return packagePrice * value / 100.0;
    case 2:
    case 4: return value;
    default: return 0;
  }
}

// What the days should have cost minus what was invoiced for them, so a negative result is in the
// client's favour. For 10 of 30 days, a last price of 3000 and a row price of 6000 give 2000 -
// 1000 = 1000.
double CorrectionAmount(const QString& status, int suspendKind, double suspendValue, double rowPackagePrice,
                        double lastPrice, int days, int monthDays) {
  if (monthDays <= 0) return 0;
  const double invoiced = lastPrice * days / monthDays;
  if (!status.toUpper().contains(u"SUSPEND")) return rowPackagePrice * days / monthDays - invoiced;
  switch (suspendKind) {
    // A daily rate, so it is not divided by monthDays.
    case 1: return suspendValue * days - invoiced;
    case 3: return rowPackagePrice * static_cast<int>(suspendValue) / 100.0 * days / monthDays - invoiced;
    case 2:
    case 4: return suspendValue * days / monthDays - invoiced;
    // An unknown kind makes no correction at all, not even the removal of the invoiced part.
    default: return 0;
  }
}

// Unknown or empty text falls to 0, which DiscountAmount treats as a fixed sum.
int DiscountTypeCode(const QString& type) {
  const QString t = type.toUpper();
  if (t == u"PRECENT") return 1;
  if (t == u"DAY") return 2;
  return 0;
}

double DiscountAmount(int typeCode, double value, const TCachedInvoice& invoice, double staticIpValue) {
  InvoiceSettings settings;
  settings.SzolgStaticIPValue = staticIpValue;
  const QDate ps = invoice.DateAt(short_col::kPeriodStart), pe = invoice.DateAt(short_col::kPeriodEnd);
  switch (typeCode) {
    case 0: return -value;
    case 1: {
      double base = 0;
      for (int i = 0; i < invoice.ItemCount(); ++i) {
        const TInvItem& line = *invoice.GetItem(i);
        if ((line.FPackageId > 0 && line.FItemType == kItemPeriod) || line.FPackageId == kPackageFixedFee)
          base += line.GetNetAmount(settings, ps, pe);
      }
      return -(base * std::clamp(value, 0.0, 100.0) / 100.0);
    }
    case 2: {
      double sum = 0;
      for (int i = 0; i < invoice.ItemCount(); ++i) {
        const TInvItem& line = *invoice.GetItem(i);
        // Lines without days are skipped because the price is divided by FDays. Here value is a
        // number of days: 5 days off a 3000 line of 30 days take away 500.
        if (line.FPackageId <= 0 || line.FItemType != kItemPeriod || line.FDays <= 0) continue;
        sum += value * LineUnitPrice(line.AmountInput(ps, pe), staticIpValue) / line.FDays;
      }
      return -sum;
    }
    default: return 0;
  }
}

double DiscountBase(const TCachedInvoice& invoice, double staticIpValue) {
  InvoiceSettings settings;
  settings.SzolgStaticIPValue = staticIpValue;
  const QDate ps = invoice.DateAt(short_col::kPeriodStart), pe = invoice.DateAt(short_col::kPeriodEnd);
  double total = 0;
  for (int i = 0; i < invoice.ItemCount(); ++i) {
    const TInvItem& line = *invoice.GetItem(i);
    // Discount lines already on the invoice do not count, so they do not shrink the base for
    // another discount.
    if (line.FPackageId != kPackageDiscount) total += line.GetNetAmount(settings, ps, pe);
  }
  return total;
}

double CapDiscount(double base, double discount) {
  // The discount can bring the invoice down to zero but no further: a base of 1000 with -1500
  // gives -1000. A base below zero gets none.
  return base + discount < 0 ? -std::max(base, 0.0) : discount;
}

QChar DiscountKindOf(const QString& flag) {
  // The order sets the priority when a flag holds several of these letters, and case matters: T
  // wins over t.
  for (QChar c : {u'T', u't', u'F', u'i'})
    if (flag.contains(c)) return c;
  return QChar();
}

// The answer does not depend on which line comes first. isOnceItem may be empty, and the once-item
// test is then skipped.
bool LinesMergeable(const TInvItem& a, const TInvItem& b, const std::function<bool(int)>& isOnceItem) {
  if (a.FPackageId != b.FPackageId) return false;
  const int p = a.FPackageId;
  const bool special = p == kPackageStaticIp || p == kPackageSuspended || p == kPackageDiscount ||
                       p == kPackageFixedFee;
  const bool bothDated = IsDateSet(a.FStartDate) && IsDateSet(b.FStartDate);
  if (p <= 0 && !special) {
    // Lines outside the packages and the four special kinds are told apart by their extra item, so
    // both need the same positive id.
    if (a.FExtraItemId <= 0 || a.FExtraItemId != b.FExtraItemId) return false;
    if (bothDated && (a.IsPartialPeriod() || b.IsPartialPeriod())) return false;
  }
  // A partial first month stays a line of its own next to the whole months.
  if (p > 0 && bothDated && (a.IsPartialPeriod() || b.IsPartialPeriod())) return false;
  if (a.FContractNumber != b.FContractNumber || !SameAmount(a.FUnitPrice, b.FUnitPrice)) return false;
  if (p == kPackageDiscount && a.FComment != b.FComment) return false;
  if (a.FItemType != b.FItemType) return false;
  if (isOnceItem && (isOnceItem(a.FExtraItemId) || isOnceItem(b.FExtraItemId))) return false;
  return true;
}

// Cuts the text before the password marker, so the password after it is not passed on to the log.
// Text without the marker is returned whole.
QString LoginForLog(const QString& loginText) {
  const int at = loginText.indexOf(QStringLiteral(" (jelszó: "));
  return at < 0 ? loginText : loginText.left(at);
}

}  // namespace ledvik
