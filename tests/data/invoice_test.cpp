/*
 * Checks the invoice model in memory, with no database: rounding of totals, number texts and their
 * reading back, the fixed-width VAT table, export sums, line order and the postal address. Most
 * tests fill the public fields of a TInvoice, or give it lines through AddItem, and then compare
 * what its methods return. Rounding and the reading of year and serial are free functions called
 * with plain values. The VAT texts are compared whole, so a changed space or line end fails them.
 */
#include "data/Invoice.h"

#include <gtest/gtest.h>

using namespace ledvik;

namespace {

// Gross is taken as given and not worked out from net and VAT, so a test decides all three sums
// itself. The caller owns the line until AddItem takes it over.
std::unique_ptr<TInvoiceItem> Line(int rate, double net, double vat, double gross) {
  auto item = std::make_unique<TInvoiceItem>();
  item->FVatRate = rate;
  item->FNet = net;
  item->FVat = vat;
  item->FGross = gross;
  return item;
}

// Net, VAT and gross end at columns 16, 28 and 40, right-aligned under their headings, and lines
// end in CR LF. The rows expected below keep to these columns.
const QString kHead = QStringLiteral(
    "ÁFA %      Nettó         ÁFA      Bruttó\r\n"
    "__________________________________________\r\n");
const QString kRule = QStringLiteral("__________________________________________\r\n");

}  // namespace

// The order of the two steps shows at 1012.5: half to even gives 1012, then the nearest five gives
// 1010, while rounding the half up would give 1013 and then 1015. Cash and cheque take the second
// step, transfer and mode 3 do not, and noRound switches it off for a cheque. Negative totals
// mirror positive ones: -1238 becomes -1240.
TEST(InvoiceTotal, RoundsHalfToEvenThenToCashFive) {
  struct Case {
    double gross;
    int payMode;
    bool noRound;
    qint64 expected;
  };
  const Case cases[] = {
      {1232, kPayModeCash, false, 1230},    {1233, kPayModeCash, false, 1235},
      {1238, kPayModeCash, false, 1240},    {-1238, kPayModeCash, false, -1240},
      {1012.5, kPayModeCash, false, 1010},  {1012.5, kPayModeTransfer, false, 1012},
      {1012.5, kPayModeCheque, false, 1010}, {1012.5, kPayModeCheque, true, 1012},
      {1002.5, kPayModeCash, false, 1000},  {1002.5, kPayModeTransfer, false, 1002},
      {1013.5, kPayModeTransfer, false, 1014}, {1232.40, kPayModeTransfer, false, 1232},
      {1237.6, kPayModeCash, false, 1240},  {1237.4, 3, false, 1237},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoundInvoiceTotal(c.gross, c.payMode, c.noRound), c.expected)
        << c.gross << " mode " << c.payMode << " noRound " << c.noRound;
}

TEST(InvoiceNumber, NumberTextsByKindAndCompany) {
  // Only company 3 has a prefix; for others the lookup answers with an empty text, and the number
  // then stands without one.
  const CompanyPrefixLookup prefixes = [](int company) {
    return company == 3 ? QStringLiteral("SZ") : QString();
  };
  struct Case {
    int kind;
    int company;
    QString stored;
    QString numberText, fullPadded, fullUnpadded;
  };
  const Case cases[] = {
      {kInvoicePayIn, 0, {}, "P2018/000042", "P2018/000042", "P2018/42"},
      {kInvoicePayOut, 0, {}, "K2018/000042", "K2018/000042", "K2018/42"},
      {kInvoiceNormal, 0, {}, "2018/000042", "2018/000042", "2018/42"},
      {kInvoiceNormal, 3, {}, "2018/000042", "SZ2018/000042", "SZ2018/42"},
      // A company without a readable prefix, and P/K documents of a company.
      {kInvoiceNormal, 7, {}, "2018/000042", "2018/000042", "2018/42"},
      {kInvoicePayIn, 3, {}, "P2018/000042", "P2018/000042", "P2018/42"},
      // A stored number text is the number text, whatever the fields say.
      {kInvoiceNormal, 3, "SZ2017/000001", "SZ2017/000001", "SZ2018/000042", "SZ2018/42"},
  };
  for (const Case& c : cases) {
    // Serial 42 of 2018 is padded to six digits, 2018/000042, or left as 2018/42 when the unpadded
    // form is asked for. The company prefix enters only the full number. A stored text replaces
    // GetNumberText's answer, while GetFullNumber still builds from kind, company, date and
    // serial.
    TInvoice inv;
    inv.FKind = c.kind;
    inv.FCompanyId = c.company;
    inv.FSerial = 42;
    inv.FIssueDate = QDate(2018, 5, 31);
    inv.FNumberText = c.stored;
    EXPECT_EQ(inv.GetNumberText(), c.numberText);
    EXPECT_EQ(inv.GetFullNumber(false, prefixes), c.fullPadded);
    EXPECT_EQ(inv.GetFullNumber(true, prefixes), c.fullUnpadded);
  }
  // Six digits is a minimum width: a seven-digit serial is printed whole, not cut.
  TInvoice big;
  big.FSerial = 1234567;
  big.FIssueDate = QDate(2020, 1, 1);
  EXPECT_EQ(big.GetNumberText(), "2020/1234567");
}

// The number text read back: every reader of "YYYY/NNNNNN" (a statement
// reference, a typed number, a receipt's invoice code) reads it so.
TEST(InvoiceNumber, YearAndSerialReadBackFromTheirText) {
  // On failure the half that could be read is still handed back: "2023/abc" gives 2023 and 0,
  // "x/1" gives 0 and 1. Without a slash both are 0. Callers have to look at the result, not at
  // the numbers.
  struct Case { const char* text; bool read; int year, serial; } const cases[] = {
      {"2023/000045", true, 2023, 45}, {"2023/123", true, 2023, 123},   {" 2023 / 123 ", true, 2023, 123},
      {"2020/1234567", true, 2020, 1234567}, {"2023/abc", false, 2023, 0}, {"x/1", false, 0, 1},
      {"9000012", false, 0, 0},        {"", false, 0, 0},               {"/", false, 0, 0},
      {"ABC2024/000012", false, 0, 12}, {"2024/7/1", false, 2024, 0}};
  for (const Case& c : cases) {
    // Starting from -1 shows that both outputs are written even when the text is refused.
    int year = -1, serial = -1;
    EXPECT_EQ(ParseYearSerial(QString::fromLatin1(c.text), year, serial), c.read) << c.text;
    EXPECT_EQ(year, c.year) << c.text;
    EXPECT_EQ(serial, c.serial) << c.text;
  }
  // Serials below, at and above the six-digit width must survive the way to text and back.
  for (const int serial : {1, 45, 999999, 1234567}) {
    int year = 0, back = 0;
    EXPECT_TRUE(ParseYearSerial(YearSerialText(2024, serial), year, back));
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(back, serial);
  }
}

// Two lines of one rate share a row: 1000 + 0.5 is printed as 1000,50, with a decimal comma and no
// thousands separator.
TEST(VatSummary, ByteExactForOneRate) {
  TInvoice inv;
  inv.AddItem(Line(27, 1000, 270, 1270));
  inv.AddItem(Line(27, 0.5, 0.14, 0.64));
  EXPECT_EQ(inv.GetVatSummaryText(),
            kHead +
                "27%      1000,50      270,14     1270,64\r\n" + kRule +
                "Össz     1000,50      270,14     1270,64\r\n");
}

// The lines go in as 27, 5, 0, 5 and come out by rising rate, the two 5% lines merged into
// 3000,00. A zero rate has its own row, and negative sums count in the total: 12345,67 + 3000 -
// 150 = 15195,67.
TEST(VatSummary, ByteExactForSeveralRatesSortedByRate) {
  TInvoice inv;
  inv.AddItem(Line(27, 12345.67, 3333.33, 15679.00));
  inv.AddItem(Line(5, 2000, 100, 2100));
  inv.AddItem(Line(0, -150, 0, -150));
  inv.AddItem(Line(5, 1000, 50, 1050));
  EXPECT_EQ(inv.GetVatSummaryText(),
            kHead +
                " 0%      -150,00        0,00     -150,00\r\n"
                " 5%      3000,00      150,00     3150,00\r\n"
                "27%     12345,67     3333,33    15679,00\r\n" +
                kRule + "Össz    15195,67     3483,33    18679,00\r\n");
}

// An invoice without lines still prints both rules and a total row, so the text is never empty.
TEST(VatSummary, NoLinesGivesHeaderRulesAndZeroTotal) {
  TInvoice inv;
  EXPECT_EQ(inv.GetVatSummaryText(),
            kHead + kRule + "Össz        0,00        0,00        0,00\r\n");
}

TEST(InvoiceExportSums, StandardRateAgainstTheRest) {
  TInvoice inv;
  inv.AddItem(Line(27, 100, 27, 127));
  inv.AddItem(Line(5, 200, 10, 210));
  inv.AddItem(Line(0, 50, 0, 50));
  InvoiceSettings s;
  // This setting decides which rate counts as standard. The 27% line gives base 100 and VAT 27.
  // GetZeroRateAmount takes in the 5% line as well, and by gross: 210 + 50 = 260.
  s.SzolgAFA = 27;
  EXPECT_DOUBLE_EQ(inv.GetNetTotal(), 350);
  EXPECT_DOUBLE_EQ(inv.GetStandardRateBase(s), 100);
  EXPECT_DOUBLE_EQ(inv.GetStandardRateVat(s), 27);
  EXPECT_DOUBLE_EQ(inv.GetZeroRateAmount(s), 260);
}

TEST(InvoiceLines, SortByContractPackageNameAndId) {
  struct L {
    QString contract;
    int package;
    QString name;
    int id;
  };
  // The order of insertion differs from the expected one at nearly every place. Ids 7 and 6 agree
  // in contract, package and name and go in reversed, so only the last sort key can put 6 first.
  const L in[] = {{"B1", 5, "x", 1},  {"A1", 0, "b", 2},  {"A1", -7, "a", 3}, {"A1", 3, "c", 4},
                  {"A1", 9, "c", 5},  {"A1", 0, "c", 7},  {"A1", 0, "c", 6}};
  TInvoice inv;
  for (const L& l : in) {
    auto item = std::make_unique<TInvoiceItem>();
    item->FContractNumber = l.contract;
    item->FPackageId = l.package;
    item->FName = l.name;
    item->FItemId = l.id;
    inv.AddItem(std::move(item));
  }
  inv.SortItems();
  // Packages first, the higher id first; then -7 before 0; names descending,
  // then line ids ascending.
  const int order[] = {5, 4, 3, 6, 7, 2, 1};
  ASSERT_EQ(inv.ItemCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(inv.GetItem(i)->FItemId, order[i]) << i;
  // An index outside the lines gives a null pointer, at either end, so callers can test the
  // result.
  EXPECT_EQ(inv.GetItem(7), nullptr);
  EXPECT_EQ(inv.GetItem(-1), nullptr);
}

// The fallback works line by line, not for the address as a whole. Name and first line have no
// postal value and come from the client; the second postal line is set and wins over "Fő u. 2.".
TEST(InvoicePostal, FallsBackToClientLines) {
  TInvoice inv;
  inv.FClientName = "Kiss Anna";
  inv.FClientAddress1 = "1111 Budapest";
  inv.FPostalAddress2 = "Posta u. 1.";
  inv.FClientAddress2 = "Fő u. 2.";
  EXPECT_EQ(inv.GetPostalName(), "Kiss Anna");
  EXPECT_EQ(inv.GetPostalAddress1(), "1111 Budapest");
  EXPECT_EQ(inv.GetPostalAddress2(), "Posta u. 1.");
}
