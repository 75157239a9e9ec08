#include "core/Basics.h"
#include "core/Dates.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace ledvik;

namespace {
QDate D(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }
QDateTime DT(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }
}  // namespace

// The process names its zone (TZ) as the system's default: glibc then keeps
// the zone file it read instead of looking at it again on every local-time
// conversion, and Qt still sees the system's zone.
TEST(Dates, TheLocalZoneIsNamedOnceAsTheSystemDefault) {
  EXPECT_TRUE(qEnvironmentVariableIsSet("TZ"));
  EXPECT_FALSE(QTimeZone::systemTimeZoneId().startsWith('/')) << QTimeZone::systemTimeZoneId().constData();
  EXPECT_EQ(DecodeMySQLDateTime(QStringLiteral("2026-03-29 02:30:00")).date(), QDate(2026, 3, 29));
}

TEST(Dates, VatRateByYearTakesTheEarlierYear) {
  struct Case {
    int exempt;
    const char *d1, *d2;
    int rate;
  } cases[] = {
      {0, "2017-12-01", "2018-01-31", 18}, {0, "2018-01-31", "2017-12-01", 18},
      {0, "2016-06-01", "2018-06-01", 27}, {0, "1999-12-31", "2020-01-01", 0},
      {0, "2000-01-01", "2000-01-31", 27}, {0, "2018-01-01", "2030-01-01", 5},
      {1, "2016-01-01", "2016-01-31", 0},  {1, "2020-01-01", "2020-01-31", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VatRateByYear(c.exempt, D(c.d1), D(c.d2)), c.rate) << c.d1 << " " << c.d2;
  EXPECT_EQ(VatRateByYear(0, QDate(), D("2020-01-01")), 0);  // date 0 is before 2000
}

TEST(Dates, PerformanceDate2016) {
  struct Case {
    const char *issue, *start, *end, *due, *previous;
    bool setting;
    const char* result;
  } cases[] = {
      // 2015 and earlier without the setting, or a 2015 period: the previous date.
      {"2015-11-05", "2015-11-01", "2015-11-30", "2015-11-20", "2015-11-05", false, "2015-11-05"},
      {"2016-01-05", "2015-12-01", "2015-12-31", "2016-01-20", "2016-01-05", true, "2016-01-05"},
      // Issued in 2015 with the setting on: issue date when due in 2016, else due.
      {"2015-12-20", "2016-01-01", "2016-01-31", "2016-01-10", "2015-12-20", true, "2015-12-20"},
      {"2015-11-20", "2016-01-01", "2016-01-31", "2015-12-10", "2015-11-20", true, "2015-12-10"},
      // Within 60 days after the period: the due date, unless due before the period end.
      {"2020-02-05", "2020-01-01", "2020-01-31", "2020-02-15", "x", false, "2020-02-15"},
      {"2020-01-05", "2020-01-01", "2020-01-31", "2020-01-20", "x", false, "2020-01-05"},
      {"2020-03-31", "2020-01-01", "2020-01-31", "2020-04-10", "x", false, "2020-04-10"},  // day 60
      // Later than that: the period end + 60 days (across the leap day).
      {"2020-04-01", "2020-01-01", "2020-01-31", "2020-04-10", "x", false, "2020-03-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.issue);
    EXPECT_EQ(PerformanceDate2016(D(c.issue), D(c.start), D(c.end), D(c.due), D(c.previous), c.setting),
              D(c.result));
  }
}

TEST(Dates, MonthSpansAcrossMonthAndYearEnds) {
  struct Case {
    const char *start, *end;
    int months, whole;
  } cases[] = {
      {"2020-01-15", "2020-03-14", 2, 2},
      {"2020-01-01", "2020-01-31", 0, -1},   // one month answers -1
      {"2020-01-10", "2020-03-12", 2, -1},   // does not end the day before a start day
      {"2020-01-01", "2020-02-29", 1, 2},    // leap February
      {"2019-01-01", "2019-02-28", 1, 2},
      {"2019-11-01", "2020-01-31", 2, 3},    // across the year end
      {"2020-01-01", "2020-12-31", 11, 12},
      {"2020-05-05", "2020-05-05", 0, -1},   // same day
      {"2020-03-31", "2020-05-30", 2, 2},
      {"2020-01-31", "2020-02-29", 1, -1},   // the day after is the 1st, not the 31st
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(MonthsBetween(D(c.start), D(c.end)), c.months);
    EXPECT_EQ(WholeMonthsSpan(D(c.start), D(c.end)), c.whole);
  }
  EXPECT_EQ(MonthsBetween(D("2021-03-01"), D("2020-12-31")), -3);
}

TEST(Dates, BilledDaysInMonth) {
  struct Case {
    const char *start, *end, *month;
    int days;
  } cases[] = {
      {"2020-01-10", nullptr, "2020-01-15", 22},        // open period (date 0)
      {"2020-01-10", "1899-12-30", "2020-01-01", 22},
      {"2019-12-15", "2020-03-01", "2020-02-10", 29},   // leap February in full
      {"2019-12-15", "2020-02-10", "2020-02-20", 10},
      {"2020-02-10", "2020-02-10", "2020-02-10", 0},    // same day
      {"2020-01-01", "2020-01-31", "2020-01-01", 31},
      {"2020-12-20", "2021-01-05", "2020-12-01", 12},   // to the year end
      {"2021-03-05", "2021-04-30", "2021-02-01", 0},    // starts after the month
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(BilledDaysInMonth(D(c.start), c.end ? D(c.end) : QDate(), D(c.month)), c.days);
  }
}

TEST(Dates, Intervals) {
  struct Case {
    const char *s1, *e1, *s2, *e2;
    bool start, end, inside, contains, overlap;
  } cases[] = {
      // B begins before A and ends inside it.
      {"2020-01-10T00:00:00", "2020-01-20T00:00:00", "2020-01-05T00:00:00", "2020-01-15T00:00:00", true, false, false, false, true},
      // B begins inside A and ends after it.
      {"2020-01-10T00:00:00", "2020-01-20T00:00:00", "2020-01-15T00:00:00", "2020-01-25T00:00:00", false, true, false, false, true},
      // A strictly inside B.
      {"2020-01-10T00:00:00", "2020-01-20T00:00:00", "2020-01-01T00:00:00", "2020-01-31T00:00:00", false, false, true, false, true},
      // B strictly inside A.
      {"2020-01-01T00:00:00", "2020-01-31T00:00:00", "2020-01-10T00:00:00", "2020-01-20T00:00:00", false, false, false, true, true},
      // Touching ends are not an overlap by day.
      {"2020-01-10T00:00:00", "2020-01-20T00:00:00", "2020-01-20T00:00:00", "2020-01-30T00:00:00", false, false, false, false, false},
      // Same start day, B's start later in the day: not an overlap of A's start.
      {"2020-01-10T08:00:00", "2020-01-20T00:00:00", "2020-01-10T09:00:00", "2020-01-15T00:00:00", false, false, false, false, true},
      {"2020-01-10T08:00:00", "2020-01-20T00:00:00", "2020-01-10T07:00:00", "2020-01-15T00:00:00", true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.s1) + " " + c.s2);
    const QDateTime s1 = DT(c.s1), e1 = DT(c.e1), s2 = DT(c.s2), e2 = DT(c.e2);
    EXPECT_EQ(IntervalOverlapsStart(s1, e1, s2, e2), c.start);
    EXPECT_EQ(IntervalOverlapsEnd(s1, e1, s2, e2), c.end);
    EXPECT_EQ(IntervalOverlapsEdge(s1, e1, s2, e2), c.start || c.end);
    EXPECT_EQ(IntervalInside(s1, e1, s2, e2), c.inside);
    EXPECT_EQ(IntervalContains(s1, e1, s2, e2), c.contains);
    EXPECT_EQ(IntervalsOverlap(s1, e1, s2, e2), c.overlap);
  }
}

TEST(Dates, DaysBetweenDropsFractions) {
  EXPECT_EQ(SignedDaysBetween(DT("2020-02-28T12:00:00"), DT("2020-03-01T11:59:59")), 1);
  EXPECT_EQ(SignedDaysBetween(DT("2020-03-01T00:00:00"), DT("2020-02-28T00:00:00")), -2);
  EXPECT_EQ(SignedDaysBetween(DT("2020-12-31T00:00:00"), DT("2021-01-01T00:00:00")), 1);
  // A day of 23 hours in local time is still a day.
  EXPECT_EQ(SignedDaysBetween(DT("2024-03-31T00:00:00"), DT("2024-04-01T00:00:00")), 1);
  EXPECT_TRUE(DateStrictlyBetween(DT("2020-01-02T23:00:00"), DT("2020-01-01T23:59:00"), DT("2020-01-03T00:00:00")));
  EXPECT_FALSE(DateStrictlyBetween(DT("2020-01-01T23:59:59"), DT("2020-01-01T00:00:00"), DT("2020-01-03T00:00:00")));
}

TEST(Dates, TextForms) {
  EXPECT_EQ(SecondsToHMS(0), QStringLiteral("00:00:00"));
  EXPECT_EQ(SecondsToHMS(3661), QStringLiteral("01:01:01"));
  EXPECT_EQ(SecondsToHMS(360000), QStringLiteral("100:00:00"));
  struct YYMM {
    const char* text;
    int year, month;
  } yymm[] = {{"2403", 2024, 3}, {"9912", 2099, 12}, {"0000", 0, 0}, {"240", 0, 0}, {"24031", 0, 0}, {"ab12", 0, 0}};
  for (const YYMM& c : yymm) {
    int y = -1, m = -1;
    ParseYYMM(QString::fromLatin1(c.text), y, m);
    EXPECT_EQ(y, c.year) << c.text;
    EXPECT_EQ(m, c.month) << c.text;
  }
}

TEST(Dates, DecodeMySQLDateTime) {
  EXPECT_EQ(DecodeMySQLDateTime(QStringLiteral("2024-02-29")), DT("2024-02-29T00:00:00"));
  EXPECT_EQ(DecodeMySQLDateTime(QStringLiteral("2024-02-29 13:45:07")), DT("2024-02-29T13:45:07"));
  // Short and padded forms, and one without seconds.
  EXPECT_EQ(DecodeMySQLDateTime(QStringLiteral(" 2024-2-9 ")), DT("2024-02-09T00:00:00"));
  EXPECT_EQ(DecodeMySQLDateTime(QStringLiteral("2024-02-29 3:05")), DT("2024-02-29T03:05:00"));
  EXPECT_EQ(DecodeMySQLDateTime(QStringLiteral("2024-02-29  13:45:07")), DT("2024-02-29T13:45:07"));
  for (const char* bad : {"0000-00-00", "0000-00-00 00:00:00", "", "2023-02-29", "2024-13-01", "29.02.2024",
                          "2024-02-29 25:00:00"})
    EXPECT_EQ(DecodeMySQLDateTime(QString::fromLatin1(bad)), DateTimeZero()) << bad;
}
