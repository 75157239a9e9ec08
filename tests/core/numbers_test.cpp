/*
 * Pins the exact results of the number helpers: Hungarian number words, cash rounding, padding,
 * reading and printing amounts, size texts and hex. Most tests walk a table of inputs and expected
 * results and print the input when a row fails. The amount tests also hold separate functions to
 * each other, so a validity check must agree with its conversion and a database field with the
 * parser. None of the tests share state.
 */
#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/TextUtils.h"
#include "core/db/MySQLConnection.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace ledvik;

// The hyphen after the thousands appears only above 2000: 1999 and 2000 have none, 2001 is
// "kettöezer-egy". Millions are spelled as a number of their own, so 2147483647 splits into 2147,
// "millió" and 483647, and both outer parts bring their own hyphen.
TEST(Numbers, SzamToText) {
  struct Case {
    qint32 value;
    const char* words;
  } cases[] = {
      {0, "nulla"},
      {1, "egy"},
      {2, "kettö"},
      {10, "tíz"},
      {15, "tizenöt"},
      {20, "húsz"},
      {21, "huszonegy"},
      {99, "kilencvenkilenc"},
      {100, "egyszáz"},
      {222, "kettöszázhuszonkettö"},
      {1000, "egyezer"},
      {1001, "egyezeregy"},
      {1999, "egyezerkilencszázkilencvenkilenc"},
      {2000, "kettöezer"},
      {2001, "kettöezer-egy"},
      {2500, "kettöezer-ötszáz"},
      {-2500, "minusz kettöezer-ötszáz"},
      {-750, "minusz hétszázötven"},
      {123456, "egyszázhuszonháromezer-négyszázötvenhat"},
      {1000000, "egymillió"},
      {1000001, "egymillióegy"},      // no hyphen after millió
      {1002000, "egymilliókettöezer"},
      {1001500, "egymillióegyezerötszáz"},
      {-1500000, "minusz egymillióötszázezer"},
      {21000000, "huszonegymillió"},
      {INT_MAX, "kettöezer-egyszáznegyvenhétmilliónégyszáznyolcvanháromezer-hatszáznegyvenhét"},
      {INT_MIN, "minusz kettöezer-egyszáznegyvenhétmilliónégyszáznyolcvanháromezer-hatszáznegyvennyolc"},
  };
  for (const Case& c : cases) EXPECT_EQ(SzamToText(c.value), QString::fromUtf8(c.words)) << c.value;
  // The prefix receipts strip, and nothing else differs from the absolute value.
  for (qint32 v : {1, 17, 2001, 123456, 1500000}) {
    // INT_MIN has no positive counterpart in qint32, so it is checked in the table instead of
    // here.
    const QString neg = SzamToText(-v);
    ASSERT_TRUE(neg.startsWith(QString::fromUtf16(kMinuszPrefix)));
    // 7 is the length of "minusz " with its space.
    EXPECT_EQ(neg.mid(7), SzamToText(v));
  }
  // "kettö" carries o-diaeresis (Latin-2 246), never the double acute.
  EXPECT_EQ(SzamToText(2).at(4).unicode(), 0xF6);
}

// Rounds to the nearest 5: final digits 1 and 2 go down to 0, 3 to 7 become 5, 8 and 9 go up to
// 10. Negative values mirror positive ones, so -3 gives -5. INT_MIN rounds to -2147483650, which
// no longer fits 32 bits, hence the qint64.
TEST(Numbers, RoundCash5) {
  struct Case {
    qint64 value, rounded;
  } cases[] = {
      {0, 0},       {1, 0},       {2, 0},       {3, 5},       {7, 5},        {8, 10},
      {9, 10},      {-3, -5},     {1232, 1230}, {1233, 1235}, {1237, 1235},  {1238, 1240},
      {-1238, -1240}, {1002, 1000}, {1012, 1010}, {1995, 1995}, {99999, 100000},
      {qint64(INT_MIN), -2147483650LL},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundCash5(c.value), c.rounded) << c.value;
}

// The two helpers treat a long input differently. For IntToStrPadLeft the width is a minimum and
// 1234567 stays whole at width 3, while StrPadLeftFixed cuts to the width and keeps the left end,
// so width 0 gives an empty string.
TEST(Numbers, Padding) {
  EXPECT_EQ(IntToStrPadLeft(42, 6, u'0'), QStringLiteral("000042"));
  EXPECT_EQ(IntToStrPadLeft(1234567, 3, u'0'), QStringLiteral("1234567"));
  EXPECT_EQ(IntToStrPadLeft(7, 3, u' '), QStringLiteral("  7"));
  EXPECT_EQ(StrPadLeftFixed(QStringLiteral("abc"), 6, u'*'), QStringLiteral("***abc"));
  EXPECT_EQ(StrPadLeftFixed(QStringLiteral("0123456789"), 6, u' '), QStringLiteral("012345"));
  EXPECT_EQ(StrPadLeftFixed(QStringLiteral("abc"), 0, u' '), QString());
}

TEST(Numbers, AmountTexts) {
  // 0.125 and 0.375 are exact in binary and so are real ties: 12.5 cents go to 12 and 37.5 to 38.
  // The literal with the no-break space is split in two because the hex escape would otherwise
  // swallow the digits after it.
  struct Case {
    const char* text;
    bool valid;
    double value;
  } cases[] = {
      {"0,125", true, 0.12},  // halves to the even cent
      {"0.375", true, 0.38},
      {"0,135", true, 0.14},
      {"1 234,56", true, 1234.56},
      {"1\xC2\xA0" "234.5", true, 1234.5},
      {"-12", true, -12},
      {"1.234,5", false, 0},  // both marks: two decimal separators
      {"", false, 0},
      {"12 Ft", false, 0},
      {"abc", false, 0},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    SCOPED_TRACE(c.text);
    // The check and the conversion have to agree: a text it refuses must throw, never come back as
    // 0.
    EXPECT_EQ(IsValidAmountText(text), c.valid);
    if (c.valid) {
      EXPECT_DOUBLE_EQ(AmountTextToFloat(text), c.value);
    } else {
      EXPECT_THROW(AmountTextToFloat(text), ConversionError);
    }
  }
}

// One reader behind every amount text: a typed amount (either mark, no unit,
// to the cent), a column's text (".", " Ft" allowed) and a printed unit price
// (up to " Ft", "," a thousands mark beside a "."). NAN: no amount.
TEST(Numbers, OneAmountReaderForTypedColumnAndPrintedTexts) {
  // NAN never equals anything, itself included, so the rows marked with it are told apart by
  // isnan.
  const double no = NAN;
  // One text can give three results. "1 234,50" is 1234.5 when typed and when printed, but 0 as a
  // column, where the comma is no decimal mark. In "1.234,5" the printed reader drops the comma
  // beside the point and gets 1.2345. "-0,125" is rounded to -0.12 only when typed.
  struct Case {
    const char* text;
    double typed, column, printed;
  } cases[] = {
      {"1234.5", 1234.5, 1234.5, 1234.5},
      {"1 234,50", 1234.5, 0, 1234.5},
      {"1\xC2\xA0" "234.5", 1234.5, 1234.5, 1234.5},
      {"1 234.50 Ft", no, 1234.5, 1234.5},
      {"1 234,50 Ft/db", no, 0, 1234.5},
      {"1,234.50 Ft", no, 0, 1234.5},
      {"-0,125", -0.12, 0, -0.125},
      {"1E3", 1000, 1000, 1000},
      {"12 Ft", no, 12, 12},
      {"1.234,5", no, 0, 1.2345},
      {"", no, 0, 0},
      {"abc", no, 0, 0},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidAmountText(text), !std::isnan(c.typed));
    if (!std::isnan(c.typed)) {
      EXPECT_DOUBLE_EQ(AmountTextToFloat(text), c.typed);
    }
    // The field and the parser with a point are held to the same column value, and both give 0 for
    // a text that is no amount.
    EXPECT_DOUBLE_EQ(TMySQLField(text).AsFloat(), c.column);
    EXPECT_DOUBLE_EQ(ParseAmountText(text, u'.'), c.column);
    EXPECT_DOUBLE_EQ(PrintedAmountText(text), c.printed);
  }
  // Starts at 7 so that the write of the first call can be seen. Spaces are dropped wherever they
  // stand.
  double v = 7;
  EXPECT_TRUE(TryParseAmountText(QStringLiteral(" 1 2 3,5 "), v, u','));
  EXPECT_DOUBLE_EQ(v, 123.5);
  EXPECT_FALSE(TryParseAmountText(QStringLiteral("1,5"), v, u'.'));
  EXPECT_DOUBLE_EQ(v, 123.5);  // untouched when the text is none
}

// The SQL form uses a point and keeps the decimals it needs. The other forms use a comma and two
// decimals: FloatToAmountText leaves them off for 10, and FormatMoney keeps the closing zero in
// "567,80" but prints zero as plain "0".
TEST(Numbers, AmountOutputForms) {
  EXPECT_EQ(FloatToSQLText(1234.5), QStringLiteral("1234.5"));
  EXPECT_EQ(FloatToSQLText(-0.1), QStringLiteral("-0.1"));
  EXPECT_EQ(FloatToSQLText(27), QStringLiteral("27"));
  EXPECT_EQ(FloatToAmountText(1234.567), QStringLiteral("1234,57"));
  EXPECT_EQ(FloatToAmountText(0.125), QStringLiteral("0,12"));
  EXPECT_EQ(FloatToAmountText(10), QStringLiteral("10"));
  EXPECT_EQ(FormatMoney(0), QStringLiteral("0"));
  EXPECT_EQ(FormatMoney(-1234.5), QStringLiteral("-1 234,50"));
  EXPECT_EQ(FormatMoney(1234567.8), QStringLiteral("1 234 567,80"));
  EXPECT_EQ(FormatThousands(0), QStringLiteral("0"));
  EXPECT_EQ(FormatThousands(-1234567), QStringLiteral("-1 234 567"));
  EXPECT_EQ(FormatThousands(999), QStringLiteral("999"));
  // Groups are parted by an ordinary space, not the no-break one.
  EXPECT_FALSE(FormatMoney(1234.5).contains(QChar(0x00A0)));
}

// Units are powers of 1024 in either letter case, so 10K is 10 * 1024 = 10240. A false result does
// not mean the count was left alone: "5X" fails and still stores 5. A unit without digits passes
// with 0.
TEST(Numbers, ParseSizeText) {
  struct Case {
    const char* text;
    bool ok;
    qint64 count;
  } cases[] = {
      {"10K", true, 10240},     {"2g", true, 2147483648LL}, {"3M", true, 3145728},
      {"512", true, 512},       {"5X", false, 5},           {"1kB", true, 1024},
      {"K", true, 0},           {"x", false, 0},
      {"99999999999999G", true, LLONG_MAX},  // held, not wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    qint64 count = -1;
    EXPECT_EQ(ParseSizeText(QString::fromLatin1(c.text), count), c.ok);
    EXPECT_EQ(count, c.count);
  }
  // Unlike "x", which fails and stores 0, an empty text does not write the count at all.
  qint64 untouched = -1;
  EXPECT_FALSE(ParseSizeText(QString(), untouched));
  EXPECT_EQ(untouched, -1);
}

TEST(Numbers, SmallConversions) {
  EXPECT_EQ(BoolToIgenNem(true), QStringLiteral("igen"));
  EXPECT_EQ(BoolToIgenNem(false), QStringLiteral("nem"));
  EXPECT_EQ(BoolToInt(true), 1);
  EXPECT_FALSE(IsPositive(0));
  EXPECT_TRUE(IsPositive(0.01));
}

// Each character becomes two uppercase digits of its Latin-2 byte, and reading back accepts
// lowercase too. In "4142F" the pairs 41 and 42 give "AB" and the lone F is dropped.
TEST(Numbers, Hex) {
  EXPECT_EQ(StrToHexStr(QString()), QString());
  EXPECT_EQ(StrToHexStr(QStringLiteral("Az\n")), QStringLiteral("417A0A"));
  EXPECT_EQ(StrToHexStr(QString::fromUtf8("ő")), QStringLiteral("F5"));  // the Latin-2 byte
  EXPECT_EQ(HexStrToStr(QStringLiteral("417a0a")), QStringLiteral("Az\n"));
  EXPECT_EQ(HexStrToStr(QStringLiteral("4142F")), QStringLiteral("AB"));  // odd digit ignored
  // The round trip works because Latin-2 has every character of this sample.
  const QString text = QString::fromUtf8("árvíztűrő tükörfúrógép");
  EXPECT_EQ(HexStrToStr(StrToHexStr(text)), text);
  EXPECT_THROW(HexStrToStr(QStringLiteral("41G1")), ConversionError);
  // A sign is not a hex digit, so "-1" must throw and not be read as a number.
  EXPECT_THROW(HexStrToStr(QStringLiteral("-1")), ConversionError);
}
