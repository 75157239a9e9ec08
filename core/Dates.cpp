#include "core/Dates.h"

#include "core/Basics.h"
#include "core/Log.h"
#include "core/Regex.h"


#include <cstdlib>
#include <optional>

namespace ledvik {

QDateTime MachineNow() { return QDateTime::currentDateTime(); }

namespace {

// With TZ unset glibc looks at /etc/localtime again on every local-time
// conversion (tzset re-reads the zone file when no name is given, and Qt
// converts on every QDateTime in local time, so every date read from a row
// costs a stat and often a read of the file). Naming that same file, in the
// form glibc and Qt both take for the system default, makes glibc keep what
// it read. Set before main, while no thread reads the environment.
[[maybe_unused]] const bool kZoneNamed = [] {
  if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
  return true;
}();

QDate OrZero(const QDate& d) { return d.isValid() ? d : DateZero(); }
QDate CalendarDay(const QDateTime& d) { return d.isValid() ? d.date() : DateZero(); }

// Days since date 0 with the time as a fraction that always counts forward,
// read from the calendar fields so that a DST change shifts nothing.
double LinearDays(const QDateTime& d) {
  return double(DateZero().daysTo(CalendarDay(d))) +
         (d.isValid() ? d.time().msecsSinceStartOfDay() / 86400000.0 : 0.0);
}

bool FullLess(const QDateTime& a, const QDateTime& b) { return LinearDays(a) < LinearDays(b); }

int VatRateOfYear(int year) {
  if (year < 2000) return 0;
  if (year <= 2016) return 27;
  if (year == 2017) return 18;
  return 5;
}

}  // namespace

int VatRateByYear(int exempt, const QDate& date1, const QDate& date2) {
  const int year = qMin(OrZero(date1).year(), OrZero(date2).year());
  return VatRateUnlessExempt(exempt, VatRateOfYear(year));
}

QDate PerformanceDate2016(const QDate& issue, const QDate& periodStart, const QDate& periodEnd,
                          const QDate& due, const QDate& previous, bool calculate2016) {
  const QDate is = OrZero(issue), end = OrZero(periodEnd), dd = OrZero(due);
  if ((is.year() <= 2015 && !calculate2016) || OrZero(periodStart).year() == 2015) return previous;
  if (is.year() == 2015) return dd.year() == 2016 ? is : dd;
  if (is <= end.addDays(60)) return end <= dd ? dd : is;
  return end.addDays(60);
}

bool DateStrictlyBetween(const QDateTime& d, const QDateTime& from, const QDateTime& to) {
  return CalendarDay(from) < CalendarDay(d) && CalendarDay(d) < CalendarDay(to);
}

bool IntervalOverlapsStart(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                           const QDateTime& end2) {
  return DateStrictlyBetween(end2, start1, end1) && !FullLess(start1, start2);
}

bool IntervalOverlapsEnd(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                         const QDateTime& end2) {
  return DateStrictlyBetween(start2, start1, end1) && !FullLess(end2, end1);
}

bool IntervalOverlapsEdge(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                          const QDateTime& end2) {
  return IntervalOverlapsStart(start1, end1, start2, end2) ||
         IntervalOverlapsEnd(start1, end1, start2, end2);
}

bool IntervalInside(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                    const QDateTime& end2) {
  return DateStrictlyBetween(start1, start2, end2) && DateStrictlyBetween(end1, start2, end2);
}

bool IntervalContains(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                      const QDateTime& end2) {
  return IntervalInside(start2, end2, start1, end1);
}

bool IntervalsOverlap(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                      const QDateTime& end2) {
  return DateStrictlyBetween(start1, start2, end2) || DateStrictlyBetween(end1, start2, end2) ||
         (CalendarDay(start1) <= CalendarDay(start2) && CalendarDay(end1) >= CalendarDay(end2));
}

int MonthsBetween(const QDate& d1, const QDate& d2) {
  const QDate a = OrZero(d1), b = OrZero(d2);
  return (b.year() * 12 + b.month()) - (a.year() * 12 + a.month());
}

int SignedDaysBetween(const QDateTime& d1, const QDateTime& d2) {
  return int(LinearDays(d2) - LinearDays(d1));
}

int WholeMonthsSpan(const QDate& start, const QDate& end) {
  const QDate s = OrZero(start), e = OrZero(end);
  if (s == e) return -1;
  const QDate after = e.addDays(1);
  if (after.day() != s.day()) return -1;
  const int m = std::abs(MonthsBetween(s, after));
  return m >= 2 ? m : -1;
}

int BilledDaysInMonth(const QDate& start, const QDate& end, const QDate& dayOfMonth) {
  const QDate s = OrZero(start), e = OrZero(end), d = OrZero(dayOfMonth);
  if (s == e) return 0;
  const QDate first(d.year(), d.month(), 1);
  const QDate last(d.year(), d.month(), d.daysInMonth());
  const QDate from = qMax(s, first);
  QDate to = e < from ? last : e;
  to = qMin(to, last);
  // A period that starts after the month bills nothing in it, not a negative count.
  return int(qMax<qint64>(0, from.daysTo(to) + 1));
}

QString SecondsToHMS(int seconds) {
  return QString::asprintf("%.2d:%.2d:%.2d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

void ParseYYMM(const QString& text, int& year, int& month) {
  year = 0;
  month = 0;
  if (text.size() != 4 || StrToIntDef(text, 0) <= 0) return;
  year = 2000 + StrToIntDef(text.left(2), 0);
  month = StrToIntDef(text.right(2), 0);
}

namespace {

// The digits of text from..from+count, or -1 when one is not a digit.
int DigitsAt(const QString& text, int from, int count) {
  int value = 0;
  for (int i = from; i < from + count; ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// The server's own forms, "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS", read
// without the pattern: a run decodes hundreds of thousands of them.
std::optional<QDateTime> ServerDateTime(const QString& text) {
  if ((text.size() != 10 && text.size() != 19) || text[4] != u'-' || text[7] != u'-') return std::nullopt;
  const QDate date(DigitsAt(text, 0, 4), DigitsAt(text, 5, 2), DigitsAt(text, 8, 2));
  QTime time(0, 0);
  if (text.size() == 19) {
    if (text[10] != u' ' || text[13] != u':' || text[16] != u':') return std::nullopt;
    time = QTime(DigitsAt(text, 11, 2), DigitsAt(text, 14, 2), DigitsAt(text, 17, 2));
  }
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time);
}

}  // namespace

QDateTime DecodeMySQLDateTime(const QString& text) {
  if (const std::optional<QDateTime> plain = ServerDateTime(text)) return *plain;
  const QStringList m = RegexCaptures(
      text, QStringLiteral(R"(^\s*([0-9]{1,4})-([0-9]{1,2})-([0-9]{1,2})(?:\s+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?\s*$)"));
  if (!m.isEmpty()) {
    const QDate date(m[1].toInt(), m[2].toInt(), m[3].toInt());
    const QTime time(m.value(4).toInt(), m.value(5).toInt(), m.value(6).toInt());
    if (date.isValid() && time.isValid()) return QDateTime(date, time);
  }
  // The server's zero date is how an unset date is stored: no error to log.
  if (text == QLatin1String("0000-00-00") || text == QLatin1String("0000-00-00 00:00:00")) return DateTimeZero();
  Log(QStringLiteral("<DecodeMySQLDateTime>: ERROR: Convert string to date (%1) ('%1' is not a valid date and time)")
          .arg(text));
  return DateTimeZero();
}

}  // namespace ledvik
