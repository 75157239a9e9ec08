/*
 * Tables of inputs with their expected results pin down the helpers for parsing numbers, trimming
 * and quoting text, rounding money and writing dates. Families of functions are run over the same
 * rows, so the throwing, defaulting and reporting forms of a parser have to agree on what is
 * valid. Where two functions undo each other, as with splitting and joining or day numbers and
 * dates, the result of one is fed back into the other. The cases sit mostly at the edges: ends of
 * a range, exact halves, empty texts and dates before day zero.
 */
#include "core/Basics.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

using namespace ledvik;

namespace {

struct IntCase {
  const char* text;
  std::optional<qint64> value;  // none: not a valid 32-bit integer
};

}  // namespace

// Decimal text is held to the signed range, while hexadecimal text may fill all 32 bits and is
// then read as a bit pattern. So $FFFFFFFF is accepted as -1 although the decimal 2147483648 is
// refused, and $100000000 fails because it needs a 33rd bit.
TEST(Basics, IntegerParsingFollowsTheOldRules) {
  const IntCase cases[] = {
      {"0", 0},
      {"42", 42},
      {"   42", 42},          // leading blanks skipped
      {"42 ", std::nullopt},  // trailing ones are not
      {"\t42", std::nullopt}, // only the blank counts
      {"+7", 7},
      {"-7", -7},
      {"- 7", std::nullopt},
      {"$1F", 31},
      {"$ff", 255},
      {"x10", 16},
      {"0x10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},        // a bit pattern of the full width
      {"$100000000", std::nullopt},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"1.5", std::nullopt},
      {"12a", std::nullopt},
      {"007", 7},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.text);
    // 12345 is not the value of any row, so a parser that reports success without writing v fails
    // the comparison below.
    int v = 12345;
    EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text), v), c.value.has_value());
    // -99 is no row's value either, which keeps a fallback distinguishable from a parsed number.
    EXPECT_EQ(StrToIntDef(QString::fromLatin1(c.text), -99), c.value ? int(*c.value) : -99);
    if (c.value) {
      EXPECT_EQ(v, *c.value);
      EXPECT_EQ(StrToInt(QString::fromLatin1(c.text)), *c.value);
    } else {
      EXPECT_THROW(StrToInt(QString::fromLatin1(c.text)), ConversionError);
    }
  }
}

// The bit-pattern rule moves to 64 bits here: $FFFFFFFF leaves the upper half empty and stays
// positive, and it takes sixteen F digits to reach -1. 9223372036854775808 is one above LLONG_MAX,
// so the default comes back.
TEST(Basics, Int64ParsingHasItsOwnRange) {
  EXPECT_EQ(StrToInt64(QStringLiteral("2147483648")), 2147483648LL);
  EXPECT_EQ(StrToInt64(QStringLiteral("-9223372036854775808")), LLONG_MIN);
  EXPECT_EQ(StrToInt64Def(QStringLiteral("9223372036854775808"), -1), -1);
  EXPECT_EQ(StrToInt64(QStringLiteral("$FFFFFFFF")), 4294967295LL);
  EXPECT_EQ(StrToInt64(QStringLiteral("$FFFFFFFFFFFFFFFF")), -1);
}

TEST(Basics, FloatParsing) {
  // The separator is a parameter, and a point is refused when a comma is expected. Blanks are
  // accepted on both sides, unlike integers, where a trailing blank is an error. Digits may be
  // missing on one side of the separator but not on both, and grouping marks inside the number are
  // refused.
  struct Case {
    const char* text;
    char sep;
    std::optional<double> value;
  } cases[] = {
      {"1.5", '.', 1.5},     {" -1.5 ", '.', -1.5}, {"1,5", ',', 1.5},   {"1.5", ',', std::nullopt},
      {".5", '.', 0.5},      {"5.", '.', 5.0},      {"1e3", '.', 1000},  {"1E-2", '.', 0.01},
      {"1e", '.', std::nullopt}, {"", '.', std::nullopt}, {"1,234,5", ',', std::nullopt},
      {"1 234", '.', std::nullopt}, {"+3", '.', 3},  {"abc", '.', std::nullopt}, {".", '.', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = -1;
    // ASSERT ends the test at the first wrong verdict, so v is not compared after a parse that
    // should have worked but did not.
    ASSERT_EQ(TryStrToFloat(QString::fromLatin1(c.text), v, QChar(c.sep)), c.value.has_value());
    if (c.value) {
      EXPECT_DOUBLE_EQ(v, *c.value);
    }
  }
  EXPECT_THROW(StrToFloat(QStringLiteral("x")), ConversionError);
}

TEST(Basics, GeneralFloatText) {
  // 0.1 + 0.2 is stored as 0.30000000000000004, so the text has to be rounded to fewer digits than
  // the double can hold to give 0.3. The rows also fix where the exponent form takes over: 1e14 is
  // still written out and 1e15 is not, 0.00001 is still written out and 0.000001 is not. The
  // exponent has neither a plus sign nor leading zeros.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},          {1234.5, "1234.5"}, {-0.1, "-0.1"},     {0.1 + 0.2, "0.3"},
      {100, "100"},      {1e14, "100000000000000"}, {1e15, "1E15"}, {1.5e20, "1.5E20"},
      {0.0001, "0.0001"}, {0.00001, "0.00001"},   {0.000001, "1E-6"}, {123456.789, "123456.789"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToGeneralText(c.value), QString::fromLatin1(c.text));
  EXPECT_EQ(FloatToGeneralText(1234.5, u','), QStringLiteral("1234,5"));
}

TEST(Basics, TrimRemovesEveryControlAndBlank) {
  // The literal is closed after \x01 because a and b are hexadecimal digits; written in one piece,
  // the escape would swallow them.
  const QString s = QStringLiteral("\t\r\n \x01" "ab c\x1f \x7f");
  EXPECT_EQ(Trim(QStringLiteral(" \t a b \r\n")), QStringLiteral("a b"));
  EXPECT_EQ(TrimLeft(s), QStringLiteral("ab c\x1f \x7f"));  // 0x7F is not blank
  EXPECT_EQ(TrimRight(QStringLiteral("  x \x01")), QStringLiteral("  x"));
  // A no-break space is above U+0020 and survives trimming, so text that starts with one keeps it.
  EXPECT_EQ(Trim(QString(QChar(0x00A0)) + u'x'), QString(QChar(0x00A0)) + u'x');
  EXPECT_EQ(Trim(QStringLiteral(" \t ")), QString());
}

TEST(Basics, CommaTextSplit) {
  // A run of blanks counts as one separator, but every comma ends an item: "a b  c" gives three
  // items, while "a,,b" has an empty one in the middle. Empty text means no items at all, whereas
  // a pair of quotes means one empty item. A closing quote ends its item even when no separator
  // follows, hence ab and cd.
  struct Case {
    const char* text;
    QStringList items;
  } cases[] = {
      {"", {}},
      {"a,b,c", {"a", "b", "c"}},
      {"a b  c", {"a", "b", "c"}},        // blanks separate too
      {" a , b ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"\"x y\",z", {"x y", "z"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"a,b\"", {"a,b"}},
      {"\"\"", {""}},
      {"\"ab\"cd", {"ab", "cd"}},
      {"\"open", {"open"}},               // an unclosed quote keeps the rest
      {"10,20,300,400", {"10", "20", "300", "400"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitCommaText(QString::fromLatin1(c.text)), c.items);
  }
}

// Every stored text that may stand in double quotes is read by this one rule.
TEST(Basics, DequotedTextUndoesQuotedStr) {
  // The outer quotes go only if the whole text is a single quoted text, which requires each inner
  // quote to be doubled. For the stored """megjegyzés""" the outer pair is removed first, then
  // each remaining double quote becomes one, leaving "megjegyzés" in quotes. Text that fails the
  // test comes back unchanged, not half stripped.
  struct Case {
    const char* stored;
    const char* text;
  } cases[] = {
      {"\"abc\"", "abc"},
      {"\"say \"\"hi\"\"\"", "say \"hi\""},
      {"\"\"\"megjegyzés\"\"\"", "\"megjegyzés\""},
      {"\"\"", ""},
      {"\"7.0\"", "7.0"},
      {"abc", "abc"},
      {"", ""},
      {"\"", "\""},
      {"\"open", "\"open"},                      // no closing quote: as it is
      {"\"Fontos\" ügyfél", "\"Fontos\" ügyfél"},  // quoted at the start only
      {"\"a\" és \"b\"", "\"a\" és \"b\""},      // a lone inner quote: not one quoted text
      {"\"a\"\"\"", "a\""},
      {"x \"y\"", "x \"y\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(DequotedText(QString::fromUtf8(c.stored)), QString::fromUtf8(c.text));
  }
  // Quoting first makes the rule reversible for text that itself contains quotes: a lone quote
  // becomes four quotes, and removing the outer pair and halving the rest gives it back.
  for (const char* text : {"", "a", "\"", "\"\"", "a \"b\" c", "\"x\""})
    EXPECT_EQ(DequotedText(QuotedStr(QString::fromUtf8(text), u'"')), QString::fromUtf8(text)) << text;
}

TEST(Basics, CommaTextJoinQuotesOnlyWhatNeedsIt) {
  // An item is quoted when it holds a blank, a tab, a comma or a quote. An empty item between
  // others stays bare, since the commas already show it, but a list of one empty item must be
  // written as a pair of quotes or it would read back as an empty list.
  struct Case {
    QStringList items;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"x,y"}, "\"x,y\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"tab\there"}, "\"tab\there\""},
      {{"Left", "10", "-20"}, "Left,10,-20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(JoinCommaText(c.items), QString::fromLatin1(c.text));
    if (!c.items.isEmpty()) {
      EXPECT_EQ(SplitCommaText(JoinCommaText(c.items)), c.items);
    }
  }
  // Neither ő nor ű exists in Latin-1, so these items show that joining and splitting keep full
  // Unicode. The blank in one and the comma in the other force both to be quoted.
  const QStringList hungarian = {QString::fromUtf8("Kovács Éva"), QString::fromUtf8("ő,ű")};
  EXPECT_EQ(SplitCommaText(JoinCommaText(hungarian)), hungarian);
}

TEST(Basics, RoundingOfHalves) {
  // The two rules part only at exact halves: 2.5 goes to 2 or 3 and -2.5 to -2 or -3, while 3.5
  // gives 4 both ways. Halves are exact in binary, so these rows are true ties. Values beyond the
  // 64-bit range are clamped to its ends.
  struct Case {
    double value;
    qint64 even, away;
  } cases[] = {
      {0.5, 0, 1},          {1.5, 2, 2},           {2.5, 2, 3},          {3.5, 4, 4},
      {-0.5, 0, -1},        {-1.5, -2, -2},        {-2.5, -2, -3},       {2.4999, 2, 2},
      {2.5001, 3, 3},       {-2.4999, -2, -2},     {1002.5, 1002, 1003}, {1012.5, 1012, 1013},
      {1013.5, 1014, 1014}, {0, 0, 0},             {1e30, LLONG_MAX, LLONG_MAX},
      {-1e30, LLONG_MIN, LLONG_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.value), c.even) << c.value;
    EXPECT_EQ(RoundHalfAway(c.value), c.away) << c.value;
  }
}

TEST(Basics, CentsAndAmountEquality) {
  // An exact half cent goes to the even cent: 0.125 is 12.5 cents and becomes 12, 0.375 is 37.5
  // cents and becomes 38.
  EXPECT_DOUBLE_EQ(RoundToCents(0.125), 0.12);
  EXPECT_DOUBLE_EQ(RoundToCents(0.375), 0.38);
  EXPECT_DOUBLE_EQ(RoundToCents(-0.125), -0.12);
  EXPECT_DOUBLE_EQ(RoundToCents(1234.5678), 1234.57);
  EXPECT_TRUE(SameAmount(0.1 + 0.2, 0.3));
  EXPECT_FALSE(SameAmount(100.0, 100.01));
  // 19.99 * 100 comes out just below 1999 in binary, so cutting off the fraction would lose a
  // cent; the conversion has to round.
  EXPECT_EQ(AmountToCents(19.99), 1999);
}

// The one rule of "equal amounts": the same whole number of fillér.
TEST(Basics, SameAmountTable) {
  // Both sides are rounded before they are compared; the size of their difference does not decide.
  // 0.004 rounds to 0 and equals zero, 0.006 rounds to 1 and does not. At the half, 0.015 is 1.5
  // and rounds to the even 2, the same as 0.02.
  struct Case {
    double a, b;
    bool same;
  } cases[] = {
      {0.1 + 0.2, 0.3, true},   {100.0, 100.01, false}, {0.004, 0, true},    {-0.004, 0, true},
      {0.006, 0, false},        {0.005, 0, true},       {0.015, 0.02, true}, {1234.564, 1234.56, true},
      {-12.5, -12.50001, true}, {1e9, 1e9 + 0.01, false}, {0, -0.0, true},   {3100, 3100.0049, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameAmount(c.a, c.b), c.same) << c.a << " " << c.b;
    // The swapped call checks that the answer does not depend on the order of the arguments.
    EXPECT_EQ(SameAmount(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

TEST(Basics, GroupedPattern) {
  // Display rounding differs from RoundToCents: 0.125 shows as 0,13 here but is 0.12 there, so
  // displayed text must not be used as the source of an amount. Zero is written without decimals,
  // and a value that rounds to zero also loses its minus sign.
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 2, "0"},
      {-1234.5, 2, "-1 234,50"},
      {1234567.891, 2, "1 234 567,89"},
      {999.995, 2, "1 000,00"},   // carries through the groups
      {0.125, 2, "0,13"},         // display rounds half away
      {2.675, 2, "2,68"},         // ... on the value's 15-digit form
      {0.004, 2, "0"},            // zero at this precision
      {-0.004, 2, "0"},
      {0.5, 2, "0,50"},
      {-5, 2, "-5,00"},
      {100, 2, "100,00"},
      {1000, 2, "1 000,00"},
      {1234.5, 0, "1 235"},
      {-999.4, 0, "-999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatGrouped(c.value, c.decimals), QString::fromLatin1(c.text));
  }
  EXPECT_EQ(FormatGrouped(qint64(0)), QStringLiteral("0"));
  EXPECT_EQ(FormatGrouped(qint64(-1234567)), QStringLiteral("-1 234 567"));
  // The magnitude of LLONG_MIN does not fit a qint64, so a formatter that simply negates negative
  // input would overflow on this value.
  EXPECT_EQ(FormatGrouped(qint64(LLONG_MIN)), QStringLiteral("-9 223 372 036 854 775 808"));
}

TEST(Basics, DayNumbers) {
  // The whole part counts days from 1899-12-30 and the fraction is the time of day. For -1.25 that
  // means day -1, the 29th, plus a quarter day, so 06:00; plain subtraction from day zero would
  // give 18:00 on the 28th.
  struct Case {
    QDateTime when;
    double day;
  } cases[] = {
      {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
      {QDateTime(QDate(1899, 12, 31), QTime(0, 0)), 1.0},
      {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
      {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},  // the fraction still counts forward
      {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), 36526.0},
      {QDateTime(QDate(2020, 2, 29), QTime(18, 0)), 43890.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when.toString().toStdString());
    EXPECT_DOUBLE_EQ(DateTimeToDayNumber(c.when), c.day);
    EXPECT_EQ(DayNumberToDateTime(c.day), c.when);
    EXPECT_EQ(DayNumberToDate(c.day), c.when.date());
  }
  // An invalid date is turned into day zero, and reading that back gives the zero date, not an
  // invalid one.
  EXPECT_DOUBLE_EQ(DateToDayNumber(QDate()), kDateZero);
  EXPECT_EQ(DayNumberToDate(kDateZero), DateZero());
  // A time a hair before midnight rounds to the next day, not to 24:00.
  EXPECT_EQ(DayNumberToDateTime(43890.9999999999), QDateTime(QDate(2020, 3, 1), QTime(0, 0)));
  const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
  // A double near 45,000 resolves well under a microsecond of a day, so the 10 milliseconds
  // survive the round trip.
  EXPECT_EQ(DayNumberToDateTime(DateTimeToDayNumber(t)), t);
  EXPECT_DOUBLE_EQ(DayOf(43890.75), 43890.0);
}

TEST(Basics, DateTexts) {
  const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
  EXPECT_EQ(DateToSQL(t.date()), QStringLiteral("2024-03-05"));
  EXPECT_EQ(DateTimeToSQL(t), QStringLiteral("2024-03-05 07:08:09"));
  EXPECT_EQ(DateToDisplay(t.date()), QStringLiteral("2024.03.05"));
  EXPECT_EQ(DateTimeToDisplay(t), QStringLiteral("2024.03.05 07:08:09"));
  // Milliseconds are padded to three digits, 45 becoming 045; the other forms drop them.
  EXPECT_EQ(DateTimeToDisplayMs(t), QStringLiteral("2024.03.05 07:08:09.045"));
  // Null dates and times are written as day zero, so the SQL text remains a well-formed date.
  EXPECT_EQ(DateToSQL(QDate()), QStringLiteral("1899-12-30"));
  EXPECT_EQ(DateTimeToSQL(QDateTime()), QStringLiteral("1899-12-30 00:00:00"));
  // Written digit by digit, as the calendar's formatter writes them, also at the ends of the range.
  for (const QDate& d : {QDate(999, 12, 31), QDate(1000, 1, 1), QDate(9999, 12, 31), QDate(10000, 1, 1),
                         QDate(2026, 10, 9)}) {
    // The years on both sides of 1000 and 10000 are where the digit count changes, which is where
    // padding written by hand would first differ from Qt's formatter.
    const QDateTime at(d, QTime(23, 59, 58));
    EXPECT_EQ(DateToSQL(d), d.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(DateToDisplay(d), d.toString(QStringLiteral("yyyy.MM.dd")));
    EXPECT_EQ(DateTimeToSQL(at), at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  }
}

TEST(Basics, QuotedStrDoublesTheQuote) {
  // A quote inside the text is doubled, and the single quote is the default when no other is
  // passed.
  EXPECT_EQ(QuotedStr(QStringLiteral("it's")), QStringLiteral("'it''s'"));
  EXPECT_EQ(QuotedStr(QString(), u'"'), QStringLiteral("\"\""));
}
