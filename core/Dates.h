#pragma once
// Date arithmetic of billing: periods, month spans, billed days, VAT rates by
// year and the performance date rules from 2016. "By day" compares calendar
// days only. An invalid QDate stands for date 0 (1899-12-30, not set).
#include <QDate>
#include <QDateTime>
#include <QString>

namespace ledvik {

// The machine's clock. Data code asks its data context (TDataContext::Now),
// which falls back to this only when no run's clock was handed in, so a test
// with a fixed clock pins every date data code writes.
QDateTime MachineNow();

// Earlier of the two years: before 2000 0, 2000-2016 27, 2017 18, from 2018 5;
// 0 when exempt is 1.
int VatRateByYear(int exempt, const QDate& date1, const QDate& date2);
inline int VatRateUnlessExempt(int exempt, int rate) { return exempt == 1 ? 0 : rate; }

// The performance date of a periodic service invoice; calculate2016 is the
// setting "SzolgTeljKalkulacio2016".
QDate PerformanceDate2016(const QDate& issue, const QDate& periodStart, const QDate& periodEnd,
                          const QDate& due, const QDate& previous, bool calculate2016);

// from < d < to, by day.
bool DateStrictlyBetween(const QDateTime& d, const QDateTime& from, const QDateTime& to);
// Interval A = [start1, end1] against B = [start2, end2].
bool IntervalOverlapsStart(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                           const QDateTime& end2);
bool IntervalOverlapsEnd(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                         const QDateTime& end2);
bool IntervalOverlapsEdge(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                          const QDateTime& end2);
bool IntervalInside(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                    const QDateTime& end2);
bool IntervalContains(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                      const QDateTime& end2);
bool IntervalsOverlap(const QDateTime& start1, const QDateTime& end1, const QDateTime& start2,
                      const QDateTime& end2);

// Calendar months from d1 to d2, days ignored.
int MonthsBetween(const QDate& d1, const QDate& d2);
// Whole days from d1 to d2, fractions dropped; negative when d1 is later.
int SignedDaysBetween(const QDateTime& d1, const QDateTime& d2);
// Whole months of a period (2 or more), or -1 (callers test for below 2).
int WholeMonthsSpan(const QDate& start, const QDate& end);
// Days of [start, end] inside the month of dayOfMonth, both ends counted; an
// end before that range (date 0 for an open period) runs to the month's end.
int BilledDaysInMonth(const QDate& start, const QDate& end, const QDate& dayOfMonth);

// "hh:mm:ss"; hours may exceed 99.
QString SecondsToHMS(int seconds);
// "2403" -> 2024, 3; anything else 0, 0.
void ParseYYMM(const QString& text, int& year, int& month);
// "YYYY-MM-DD" with an optional " HH:NN:SS"; date 0 (and a log line) when the
// text is not such a date, "0000-00-00" and the empty text included.
QDateTime DecodeMySQLDateTime(const QString& text);

}  // namespace ledvik
