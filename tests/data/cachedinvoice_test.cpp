/*
 * Checks the invoice object in memory, without a database: line amounts, totals, VAT rates,
 * balances, line order and date changes. Small builders make a row of text columns in one of two
 * layouts and hang lines on it, and the tests compare what the invoice works out with amounts that
 * can be checked by hand. What the invoice cannot tell from its row or lines it asks through the
 * InvoiceLookups pointer in InvoiceContext, here answered from maps. The context holds only the
 * address of that object, so the object must outlive it, and a map changed later is seen by the
 * next question.
 */
#include "data/CachedInvoice.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "data/InvoicePrintValues.h"


using namespace ledvik;

namespace {

// Answers from tables the test fills, counting what it was asked.
class FakeLookups : public InvoiceLookups {
 public:
  // Package id to stored rate. An id without an entry answers nullopt, which is how the tests
  // express a package that has no row.
  std::map<int, int> packageVat;
  // Keyed by the line's item id; the values are filled as start date, end date and EU flag, in
  // that order.
  std::map<int, StoredLine> storedLines;
  // Location id to EU flag, 1 or 0. No entry is a third state, a location without a billing row,
  // and answers nullopt rather than 0.
  std::map<int, int> euPartner;
  std::map<int, Login> logins;
  // Read with operator[], so a client not listed has the figure 0; only an entry in unread turns
  // the answer into nullopt.
  std::map<int, int> balances, overdue;
  std::set<int> unread;  // clients whose figures cannot be read
  // Raised before the map is searched, so questions that find nothing count too. CompanyPrefix
  // does not raise it.
  int asked = 0;

  std::optional<int> PackageVat(int packageId) override {
    ++asked;
    auto it = packageVat.find(packageId);
    return it == packageVat.end() ? std::nullopt : std::optional<int>(it->second);
  }
  std::optional<StoredLine> StoredCachedLine(int itemId) override {
    ++asked;
    auto it = storedLines.find(itemId);
    return it == storedLines.end() ? std::nullopt : std::optional<StoredLine>(it->second);
  }
  std::optional<int> LocationEuPartner(int locationId) override {
    ++asked;
    auto it = euPartner.find(locationId);
    return it == euPartner.end() ? std::nullopt : std::optional<int>(it->second);
  }
  std::optional<Login> LocationLogin(int locationId) override {
    ++asked;
    auto it = logins.find(locationId);
    return it == logins.end() ? std::nullopt : std::optional<Login>(it->second);
  }
  QString CompanyPrefix(int) override { return {}; }
  std::optional<int> Balance(int clientId) override {
    ++asked;
    // Tested before the map is read, so a client listed in both places still counts as unreadable.
    if (unread.count(clientId)) return std::nullopt;
    return balances[clientId];
  }
  std::optional<int> OverdueDebt(int clientId) override {
    ++asked;
    if (unread.count(clientId)) return std::nullopt;
    return overdue[clientId];
  }
};

// A row of the layout's columns, the given ones filled.
std::unique_ptr<TCachedInvoice> Row(TInvoiceLayout layout, const std::map<int, QString>& values) {
  // Walks the layout's column indexes, so a key outside the layout is dropped silently. Columns
  // not given are empty texts, and the names c0, c1 and so on carry no meaning: values are placed
  // by index alone.
  QStringList names, texts;
  for (int i = 0; i < LayoutColumnCount(layout); ++i) {
    names << QStringLiteral("c%1").arg(i);
    auto it = values.find(i);
    texts << (it == values.end() ? QString() : it->second);
  }
  // Both lists have the same type, so swapping them would compile; the texts go first, the names
  // second.
  return std::make_unique<TCachedInvoice>(layout, texts, names);
}

// A cached-layout invoice for March 2024 with the given pay modes.
std::unique_ptr<TCachedInvoice> March(int payMode, int defaultPayMode = 0, int eu = 0) {
  // Client 7 at location 5; tests that fill lookups rely on these two ids. A payMode of -1 lets
  // defaultPayMode decide, and the payer column stays empty, so the client itself pays until a
  // test sets one.
  return Row(TInvoiceLayout::Cached, {{cached_col::kClientId, "7"},
                  {cached_col::kDefaultPayMode, QString::number(defaultPayMode)},
                  {cached_col::kPayMode, QString::number(payMode)},
                  {cached_col::kFulfilmentDate, "2024-03-08"},
                  {cached_col::kPeriodStart, "2024-03-01"},
                  {cached_col::kPeriodEnd, "2024-03-31"},
                  {cached_col::kLocationId, "5"},
                  {cached_col::kEuPartner, QString::number(eu)}});
}

// The day count is taken as given, not worked out from the dates, so the caller must keep the two
// in step: 10 to 31 March needs 22. Invalid dates make an undated line. The price is for a whole
// month, and a test wanting another package overwrites FPackageId afterwards.
std::unique_ptr<TInvItem> PackageLine(QDate start, QDate end, int days, double price) {
  auto item = std::make_unique<TInvItem>(12, days);
  item->FItemType = kItemPeriod;
  item->FStartDate = start;
  item->FEndDate = end;
  item->FUnitPrice = price;
  item->FPackageVat = 27;
  return item;
}

// One piece of a special item, with the amount in both price fields. A caller that changes only
// one of them, as the static IP case does, leaves the two different.
std::unique_ptr<TInvItem> Special(int package, double extra) {
  auto item = std::make_unique<TInvItem>(package, 1);
  item->FItemType = kItemQuantity;
  item->FExtraPrice = extra;
  item->FUnitPrice = extra;
  return item;
}

}  // namespace

// Every line amount of the preview is the amount finalisation issues.
TEST(CachedInvoiceLines, AmountsAreTheFinalisationRule) {
  // March 2024 has 31 days and February 29, so the prices 3100 and 2900 make each day worth
  // exactly 100 and the expected amounts can be read off as days.
  const QDate mar1(2024, 3, 1), mar10(2024, 3, 10), mar31(2024, 3, 31), jan1(2024, 1, 1),
      feb1(2024, 2, 1), feb29(2024, 2, 29);
  InvoiceSettings settings;
  settings.SzolgStaticIPValue = 1500;
  struct Case {
    const char* what;
    std::unique_ptr<TInvItem> line;
    double expected;
  };
  // A Case owns its line through a unique_ptr and so cannot be copied. An initializer list would
  // have to copy, which is why the cases are pushed one by one.
  std::vector<Case> cases;
  cases.push_back({"whole month", PackageLine(mar1, mar31, 31, 3100), 3100});
  // The day count stays 31 although the dates span three months: the amount follows the dates, 3 x
  // 3100 = 9300.
  cases.push_back({"three whole months", PackageLine(jan1, mar31, 31, 3100), 9300});
  cases.push_back({"22 days of March", PackageLine(mar10, mar31, 22, 3100), 2200});
  {
    // 22 days less 5 discount days leave 17, at 3100 / 31 = 100 each: 1700.
    auto line = PackageLine(mar10, mar31, 22, 3100);
    line->FDiscountValue = 5;
    line->FDiscountKind = kDiscountDays;
    cases.push_back({"5 discount days are days of the start's month", std::move(line), 1700});
  }
  // A February line on a March invoice is prorated by February's length.
  cases.push_back({"February line", PackageLine(feb1, QDate(2024, 2, 14), 14, 2900), 1400});
  // All 29 days of February make one full monthly price, although the invoice's own period is the
  // 31 days of March.
  cases.push_back({"whole February", PackageLine(feb1, feb29, 29, 2900), 2900});
  {
    auto line = PackageLine(mar1, mar31, 31, 3100);
    line->FNegative = true;
    cases.push_back({"correction", std::move(line), -3100});
  }
  {
    // The same line without a discount gives -3100; with 10 percent on it the amount is 0, not
    // -2790.
    auto line = PackageLine(mar1, mar31, 31, 3100);
    line->FNegative = true;
    line->FDiscountValue = 10;
    line->FDiscountKind = kDiscountPercent;
    cases.push_back({"discounted correction", std::move(line), 0});
  }
  {
    // FDays multiplies the unit price here instead of prorating it: 2 x 1500 = 3000. The unit
    // price has to be set by hand because the builder was given 0.
    auto line = Special(kPackageStaticIp, 0);
    line->FUnitPrice = 1500;
    line->FDays = 2;
    cases.push_back({"static IP over two months", std::move(line), 3000});
  }
  cases.push_back({"discount line", Special(kPackageDiscount, -450), -450});
  {
    // No dates of its own: billed over the invoice's period.
    auto line = PackageLine(QDate(), QDate(), 31, 3100);
    cases.push_back({"undated period line", std::move(line), 3100});
  }
  {
    // The dates are those of the 22-day package line that costs 2200, yet this line costs 2100,
    // which is 21 daily parts of 100. The two kinds of line count days differently, so their rules
    // cannot be merged without changing amounts.
    auto line = std::make_unique<TInvItem>(0, 22);
    line->FItemType = kItemQuantity;
    line->FExtraItemId = 4;
    line->FUnitPrice = 3100;
    line->FUnit = QStringLiteral("hó");
    line->FDayProratable = 1;
    line->FStartDate = mar10;
    line->FEndDate = mar31;
    cases.push_back({"prorated monthly catalogue line", std::move(line), 2100});
  }
  // Supplies only the billing period; the lines are never added to it. The period matters to the
  // undated line, which has no other dates to be billed over.
  auto invoice = March(0);
  for (const Case& c : cases) {
    const double preview = c.line->GetNetAmount(settings, invoice->GetPeriodStart(),
                                                invoice->GetPeriodEnd());
    // Compared with a fixed number as well as with LineNetAmount below: the second check alone
    // would still pass if both calculations drifted together.
    EXPECT_NEAR(preview, c.expected, 1e-9) << c.what;
    EXPECT_NEAR(preview,
                LineNetAmount(c.line->AmountInput(invoice->GetPeriodStart(),
                                                  invoice->GetPeriodEnd()),
                              settings.SzolgStaticIPValue),
                1e-9)
        << c.what;
  }
}

// The lines add up to 1002.5, halfway between 1002 and 1003 and also between 1000 and 1005, so the
// expected values pin the direction: down to 1002 plain and down to 1000 in steps of five.
// Rounding up to 1003 first would lead to 1005.
TEST(CachedInvoiceTotals, PayableTotalRoundsOnceAndByPayMode) {
  InvoiceContext ctx;
  ctx.settings.SzolgAFA = 0;  // gross = net, so the totals show the rounding alone
  struct Case {
    int payMode, defaultPayMode;
    bool cashRound, noRound;
    qint64 expected;
  };
  // Rounding to five needs cashRound and either mode 2, or mode 1 while SzolgCsekkNoRound is off.
  // Mode -1 takes the default mode's behaviour: default 2 gives 1000, default 0 gives 1002.
  const Case cases[] = {
      {2, 0, true, false, 1000},  {0, 0, true, false, 1002}, {1, 0, true, false, 1000},
      {1, 0, true, true, 1002},   {2, 0, false, false, 1002}, {-1, 2, true, false, 1000},
      {-1, 0, true, false, 1002},
  };
  for (const Case& c : cases) {
    auto invoice = March(c.payMode, c.defaultPayMode);
    invoice->AddItem(Special(kPackageInstallFee, 1000.25));
    invoice->AddItem(Special(kPackageInstallFee, 2.25));
    ctx.settings.SzolgCsekkNoRound = c.noRound;
    // The gross total keeps its half whatever the pay mode; rounding shows only in the payable
    // total.
    EXPECT_NEAR(invoice->GetGrossTotal(ctx), 1002.5, 1e-9);
    EXPECT_EQ(invoice->GetPayableTotal(ctx, c.cashRound), c.expected)
        << c.payMode << "/" << c.defaultPayMode << " cash " << c.cashRound;
  }
  EXPECT_TRUE(March(2)->IsCashOrCheque());
  EXPECT_TRUE(March(1)->IsCashOrCheque());
  EXPECT_FALSE(March(3)->IsCashOrCheque());
  // Without an invoice the pay mode reads as 0, so a caller cannot tell a null pointer from an
  // invoice whose mode is 0.
  EXPECT_EQ(GetCachedInvoicePayMode(nullptr), 0);
}

// The text is compared whole, so column widths, decimal commas and CRLF line ends are all part of
// the expectation. The 27% row joins the package and the install fee, 3100 + 1000 = 4100 with 1107
// VAT; late interest stands alone at 0%. Together that is 4220 + 1107 = 5327.
TEST(CachedInvoiceTotals, VatSummaryByteExact) {
  FakeLookups look;
  look.packageVat[12] = 27;
  InvoiceContext ctx{InvoiceSettings{}, &look};
  ctx.settings.SzolgAFA = 27;
  auto invoice = March(0);
  invoice->AddItem(PackageLine(QDate(2024, 3, 1), QDate(2024, 3, 31), 31, 3100));
  invoice->AddItem(Special(kPackageLateInterest, 120));
  invoice->AddItem(Special(kPackageInstallFee, 1000));
  EXPECT_EQ(invoice->GetVatSummaryText(ctx),
            QStringLiteral("ÁFA %      Nettó         ÁFA      Bruttó\r\n"
                           "__________________________________________\r\n"
                           " 0%       120,00        0,00      120,00\r\n"
                           "27%      4100,00     1107,00     5207,00\r\n"
                           "__________________________________________\r\n"
                           "Össz     4220,00     1107,00     5327,00\r\n"));
  EXPECT_NEAR(invoice->GetGrossTotal(ctx), 5327, 1e-9);
  // An EU partner pays no VAT on any line.
  auto eu = March(0, 0, 1);
  // The package's rate is still 27 in the lookups, yet gross equals net at 3100: the invoice's EU
  // flag overrides the rate of the package.
  eu->AddItem(PackageLine(QDate(2024, 3, 1), QDate(2024, 3, 31), 31, 3100));
  EXPECT_NEAR(eu->GetGrossTotal(ctx), 3100, 1e-9);
}

// Package 13 is stored with 5, but a line starting in 2017 gets 18. Only the start varies between
// those two cases while the line's end and the invoice's period stay in March 2024, so it is the
// start that picks the year's rate.
TEST(CachedInvoiceVat, InvoiceRateFromTheFirstPackage) {
  FakeLookups look;
  look.packageVat = {{12, 27}, {13, 5}};
  InvoiceContext ctx{InvoiceSettings{}, &look};
  ctx.settings.SzolgAFA = 27;
  struct Case {
    const char* what;
    int package;
    QDate start;
    int expected;
  };
  const Case cases[] = {
      {"fixed rate", 12, QDate(2024, 3, 1), 27},
      {"internet rate of the line's year", 13, QDate(2024, 3, 1), 5},
      {"internet rate of 2017", 13, QDate(2017, 12, 1), 18},
      {"no package row: the standard rate", 99, QDate(2024, 3, 1), 27},
  };
  for (const Case& c : cases) {
    auto invoice = March(0);
    invoice->AddItem(Special(kPackageInstallFee, 100));  // passed over
    auto line = PackageLine(c.start, QDate(2024, 3, 31), 31, 3100);
    line->FPackageId = c.package;
    invoice->AddItem(std::move(line));
    EXPECT_EQ(invoice->GetInvoiceVatRate(ctx), c.expected) << c.what;
  }
  // A pay-mode line keeps the rate it was made with (its own contract's
  // package's on a merged invoice), not the invoice's first package's.
  auto invoice = March(0);
  auto pkg = PackageLine(QDate(2024, 3, 1), QDate(2024, 3, 31), 31, 1000);
  pkg->FPackageId = 13;
  invoice->AddItem(std::move(pkg));
  auto fee = std::make_unique<TInvItem>(0, 1);
  fee->FItemType = kItemQuantity;
  fee->FExtraItemId = 3;
  fee->FUnitPrice = 200;
  fee->FVatRate = 27;
  // Set on purpose: even with this flag the line answers its own 27, while the invoice's rate is
  // 5.
  fee->FFollowsInvoiceVat = true;
  invoice->AddItem(std::move(fee));
  EXPECT_EQ(invoice->GetInvoiceVatRate(ctx), 5);
  EXPECT_EQ(invoice->GetItem(1)->GetVatRate(ctx, *invoice), 27);
}

// A prepared invoice (short layout) reads what it needs of a line that is not
// on the row: the stored line, else the contract's EU flag.
TEST(CachedInvoiceVat, InvoiceRateOfAPreparedInvoice) {
  FakeLookups look;
  // Package 12 has a fixed 27 and 13 a rate that depends on dates and the EU flag, so the result
  // shows which source was used.
  look.packageVat = {{12, 27}, {13, 5}};
  look.storedLines[81] = {QDate(2017, 12, 1), QDate(2018, 1, 5), 0};
  look.storedLines[82] = {QDate(2024, 3, 1), QDate(2024, 3, 31), 1};
  InvoiceContext ctx{InvoiceSettings{}, &look};
  ctx.settings.SzolgAFA = 27;
  struct Case {
    const char* what;
    int location;  // 5: EU partner, 6: not, 7: no billing row
    int package, discountPackage, itemId;
    int expected;
  };
  // An itemId of 0 means the line is not stored, so the location's flag is asked for; location 7
  // has none and is treated as not EU, giving 18. The discount lines name package 12 but do not
  // take its 27: with package 0 the rate is 5, with package -3 it is 18, or 0 for an EU partner.
  const Case cases[] = {
      {"fixed rate", 6, 12, 0, 0, 27},
      {"stored line of 2017", 6, 13, 0, 81, 18},
      {"stored line of an EU partner", 6, 13, 0, 82, 0},
      {"not stored: the contract's EU flag", 5, 13, 0, 0, 0},
      {"not stored: period end and issue date of 2017", 6, 13, 0, 0, 18},
      {"not stored, no billing row", 7, 13, 0, 0, 18},
      {"discount line of a package", 6, 0, 12, 0, 5},
      {"special discount line, by its own dates", 6, -3, 12, 0, 18},
      {"special discount line of an EU partner", 5, -3, 12, 0, 0},
  };
  look.euPartner = {{5, 1}, {6, 0}};
  for (const Case& c : cases) {
    auto prepared = Row(TInvoiceLayout::Prepared, {{short_col::kLocationId, QString::number(c.location)},
                             {short_col::kIssueDate, "2018-01-02"},
                             {short_col::kPeriodStart, "2017-12-01"},
                             {short_col::kPeriodEnd, "2017-12-31"}});
    auto line = PackageLine(QDate(2017, 12, 1), QDate(2017, 12, 31), 31, 3100);
    line->FPackageId = c.package;
    line->FDiscountPackageId = c.discountPackage;
    line->FItemId = c.itemId;
    prepared->AddItem(std::move(line));
    // The walk stops at the first package line; a later one changes nothing.
    auto later = PackageLine(QDate(2024, 3, 1), QDate(2024, 3, 31), 31, 3100);
    later->FPackageId = 13;
    // Left out for the discount cases, so there the rate can come only from the discount line
    // itself.
    if (c.discountPackage == 0) prepared->AddItem(std::move(later));
    EXPECT_EQ(prepared->GetInvoiceVatRate(ctx), c.expected) << c.what;
  }
}

// Balances may be negative and pass through as they are, while a negative overdue debt is raised
// to 0: -1500 stays, -20 becomes 0.
TEST(CachedInvoiceBalance, LooksUpOncePerObject) {
  FakeLookups look;
  look.balances = {{7, -1500}, {9, 300}};
  look.overdue = {{7, -20}, {9, 800}};
  InvoiceContext ctx{InvoiceSettings{}, &look};
  auto own = March(0);
  EXPECT_EQ(own->GetCachedBalance(ctx), -1500);
  EXPECT_EQ(own->GetCachedOverdueDebt(ctx), 0);  // never below 0
  // Taken after both figures have been read once; the same count after reading them again proves
  // that the second answers came from the invoice itself.
  const int asked = look.asked;
  EXPECT_EQ(own->GetCachedBalance(ctx), -1500);
  EXPECT_EQ(own->GetCachedOverdueDebt(ctx), 0);
  EXPECT_EQ(look.asked, asked);
  // A separate payer pays, so the payer's account is shown.
  auto paid = March(0);
  // Set before the first question. The figures are kept per invoice object, so a payer set after
  // they had been read could not be relied on to change them.
  paid->SetTextAt(cached_col::kPayer, "9");
  EXPECT_EQ(paid->GetCachedBalance(ctx), 300);
  EXPECT_EQ(paid->GetCachedOverdueDebt(ctx), 800);
  // Figures that cannot be read are not 0: the preview prints that they
  // could not be read, beside their plain labels.
  look.unread = {11};
  auto unread = March(0);
  unread->SetTextAt(cached_col::kPayer, "11");
  EXPECT_EQ(unread->GetCachedBalance(ctx), std::nullopt);
  EXPECT_EQ(unread->GetCachedOverdueDebt(ctx), std::nullopt);
  TPrintContext print;
  print.invoice = ctx;
  EXPECT_EQ(unread->GetPrintValue("folyoszamlaertek", 0, print), QStringLiteral("nem olvasható"));
  EXPECT_EQ(unread->GetPrintValue("lejarttartozas", 0, print), QStringLiteral("nem olvasható"));
  // The client is readable again, but this object keeps its failed answer: a lookup that failed is
  // remembered just like one that succeeded.
  look.unread.clear();
  EXPECT_EQ(unread->GetCachedBalance(ctx), std::nullopt);  // still asked once per object
}

TEST(CachedInvoiceStructure, ItemsCommentsAndOrder) {
  auto invoice = March(0);
  // The third comment differs from the first only in case, so it is dropped and the first spelling
  // stays. The one added second is listed first, so the order of adding is not the order of
  // reading.
  invoice->AddComment("Korrekciót tartalmaz");
  invoice->AddComment("Egyszeri kedvezményt tartalmaz");
  invoice->AddComment("KORREKCIÓT TARTALMAZ");
  ASSERT_EQ(invoice->CommentCount(), 2);
  EXPECT_EQ(invoice->GetComment(0), "Egyszeri kedvezményt tartalmaz");
  EXPECT_EQ(invoice->GetComment(1), "Korrekciót tartalmaz");

  struct L {
    QString contract;
    int package, catalogue;
    QString comment;
  };
  const L lines[] = {{"B", 12, 0, ""}, {"A", 0, 5, "x"}, {"A", -7, 0, ""}, {"A", 0, 2, "a"},
                     {"A", 0, 2, "b"}, {"A", 3, 0, ""},  {"A", 9, 0, ""},  {"A", -1, 0, ""}};
  for (const L& l : lines) {
    auto item = std::make_unique<TInvItem>(l.package, 1);
    item->FContractNumber = l.contract;
    item->FExtraItemId = l.catalogue;
    item->FComment = l.comment;
    invoice->AddItem(std::move(item));
  }
  invoice->SortItems();
  // Contract A comes before B. Within A come the real packages from high to low id (9, 3), then
  // the special ones (-7, -1), then the lines without a package by catalogue id, 2 before 5. The
  // two lines with catalogue id 2 end up with comment b before a.
  const std::pair<int, QString> order[] = {{9, ""}, {3, ""}, {-7, ""}, {-1, ""},
                                           {0, "b"}, {0, "a"}, {0, "x"}, {12, ""}};
  ASSERT_EQ(invoice->ItemCount(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(invoice->GetItem(i)->FPackageId, order[i].first) << i;
    EXPECT_EQ(invoice->GetItem(i)->FComment, order[i].second) << i;
  }
  const TInvItem* third = invoice->GetItem(2);
  EXPECT_EQ(invoice->IndexOfItem(third), 2);
  // An index below 0 or equal to the count is ignored, so the invoice still has its 8 lines.
  invoice->DeleteItem(-1);
  invoice->DeleteItem(8);
  EXPECT_EQ(invoice->ItemCount(), 8);
  invoice->DeleteItem(2);
  EXPECT_EQ(invoice->ItemCount(), 7);
  // Searches by address, and answers -1 for a line the invoice no longer holds. GetItem likewise
  // answers nullptr just past the end, index 7 of 7 lines.
  EXPECT_EQ(invoice->IndexOfItem(third), -1);
  EXPECT_EQ(invoice->GetItem(7), nullptr);
}

TEST(CachedInvoiceStructure, BlankInvoiceAndLoginText) {
  FakeLookups look;
  look.logins[5] = {"kiss.anna", "titok"};
  InvoiceContext ctx{InvoiceSettings{}, &look};
  ctx.settings.jelszo_a_szamlan = true;

  // Client and location are -1, not 0, and the one date given also starts the period.
  auto blank = TCachedInvoice::CreateBlank(QDate(2024, 3, 15));
  EXPECT_EQ(blank->FieldCount(), 7);
  EXPECT_EQ(blank->GetClientId(), -1);
  EXPECT_EQ(blank->IntAt(short_col::kLocationId), -1);
  EXPECT_EQ(blank->GetPeriodStart(), QDate(2024, 3, 15));
  // A context is passed, yet nothing may be asked: the blank invoice has no location whose login
  // could be looked up. The line has no dates either, and still counts as 1 month.
  blank->AddItem(std::make_unique<TInvItem>(12, 31), &ctx);
  EXPECT_EQ(look.asked, 0);
  EXPECT_EQ(blank->FirstPackageMonths(), 1);

  auto prepared = Row(TInvoiceLayout::Prepared, {{short_col::kLocationId, "5"}, {short_col::kPeriodStart, "2024-03-01"},
                           {short_col::kPeriodEnd, "2024-03-31"}});
  // The login text is filled in while the line is being added, and only if the line has none of
  // its own and jelszo_a_szamlan is on. The three lines show each condition in turn.
  prepared->AddItem(std::make_unique<TInvItem>(12, 31), &ctx);
  EXPECT_EQ(prepared->GetItem(0)->FLoginText, "kiss.anna (jelszó: titok)");
  auto own = std::make_unique<TInvItem>(12, 31);
  own->FLoginText = "sajat";
  prepared->AddItem(std::move(own), &ctx);
  EXPECT_EQ(prepared->GetItem(1)->FLoginText, "sajat");
  ctx.settings.jelszo_a_szamlan = false;
  prepared->AddItem(std::make_unique<TInvItem>(12, 31), &ctx);
  EXPECT_EQ(prepared->GetItem(2)->FLoginText, "");
}

TEST(CachedInvoiceStructure, FirstPackage) {
  auto invoice = March(0);
  // Without a package line the id, days and price are 0 but the months are 1.
  EXPECT_EQ(invoice->FirstPackageId(), 0);
  EXPECT_EQ(invoice->FirstPackageDays(), 0);
  EXPECT_EQ(invoice->FirstPackageMonths(), 1);
  EXPECT_DOUBLE_EQ(invoice->FirstPackageFractionalMonths(), 1);
  EXPECT_DOUBLE_EQ(invoice->FirstPackagePrice(), 0);
  auto fixed = Special(kPackageFixedFee, 4000);
  invoice->AddItem(std::move(fixed));
  // 11 January to 20 March touches three calendar months and has 21 + 29 + 20 = 70 days. The
  // fractional count takes off the 10 missing days of January and the 11 of March, each as a part
  // of 31: about 2.32 months.
  invoice->AddItem(PackageLine(QDate(2024, 1, 11), QDate(2024, 3, 20), 70, 3100));
  EXPECT_EQ(invoice->FirstPackageId(), 12);
  EXPECT_EQ(invoice->FirstPackageDays(), 70);
  EXPECT_EQ(invoice->FirstPackageMonths(), 3);
  EXPECT_DOUBLE_EQ(invoice->FirstPackageFractionalMonths(), 3 - 10.0 / 31 - 11.0 / 31);
  // The price and the id may come from different lines: the id skips the fixed fee and finds
  // package 12, while the price is the fee's 4000.
  EXPECT_DOUBLE_EQ(invoice->FirstPackagePrice(), 4000);  // the fixed fee comes first
}

TEST(CachedInvoiceStructure, ShortLayoutDateAdjustments) {
  auto prepared = Row(TInvoiceLayout::Prepared, {{short_col::kIssueDate, "2024-03-31"},
                           {short_col::kDueDate, "2024-04-08"},
                           {short_col::kFulfilmentDate, "2024-04-08"},
                           {short_col::kPeriodStart, "2024-03-31"},
                           {short_col::kPeriodEnd, "2024-03-31"}});
  prepared->AddItem(PackageLine(QDate(2024, 3, 31), QDate(2024, 3, 31), 31, 3100));
  prepared->AddItem(PackageLine(QDate(), QDate(), 31, 3100));
  // 31 March has no counterpart in February, so the dates land on the month's last day, the 29th.
  // The dated line moves along and its days go from 31 to 29; the invoice also gets a comment
  // saying that it was shifted.
  prepared->ShiftToPreviousMonth();
  EXPECT_EQ(prepared->TextAt(short_col::kPeriodStart), "2024-02-29");
  EXPECT_EQ(prepared->TextAt(short_col::kPeriodEnd), "2024-02-29");
  EXPECT_EQ(prepared->GetItem(0)->FStartDate, QDate(2024, 2, 29));
  EXPECT_EQ(prepared->GetItem(0)->FDays, 29);
  EXPECT_EQ(prepared->GetItem(1)->FDays, 31);  // an undated line stays
  EXPECT_EQ(prepared->GetComment(0), "Előző hónapra készült számla");

  // A minimum earlier than the due date changes nothing. A later one moves the due date, and here
  // the fulfilment date, which held the same day, moves with it.
  prepared->ApplyMinimumDueDate(QDate(2024, 4, 1));
  EXPECT_EQ(prepared->TextAt(short_col::kDueDate), "2024-04-08");
  prepared->ApplyMinimumDueDate(QDate(2024, 4, 15));
  EXPECT_EQ(prepared->TextAt(short_col::kDueDate), "2024-04-15");
  EXPECT_EQ(prepared->TextAt(short_col::kFulfilmentDate), "2024-04-15");
  // The period can only grow: an earlier end and a later start are both ignored. The calls after
  // these pass a later end and an earlier start, and both take effect.
  prepared->ExtendPeriodEnd(QDate(2024, 2, 10));
  prepared->ExtendPeriodStart(QDate(2024, 3, 10));
  EXPECT_EQ(prepared->TextAt(short_col::kPeriodStart), "2024-02-29");
  prepared->ExtendPeriodEnd(QDate(2024, 3, 10));
  prepared->ExtendPeriodStart(QDate(2024, 2, 1));
  EXPECT_EQ(prepared->TextAt(short_col::kPeriodStart), "2024-02-01");
  EXPECT_EQ(prepared->TextAt(short_col::kPeriodEnd), "2024-03-10");
}

TEST(CachedInvoiceStructure, BillingNameAndAddress) {
  // The payer's columns are filled from the start but stay unused while the payer id is empty.
  // Setting the id switches the name and both address lines together. A semicolon inside a stored
  // address is shown as a space.
  auto invoice = Row(TInvoiceLayout::Cached, {{cached_col::kClientName, "Kiss Anna"},
                          {cached_col::kClientCity, "1111 Budapest"},
                          {cached_col::kClientAddress, "Fő u.;2."},
                          {cached_col::kPayerName, "Nagy Béla"},
                          {cached_col::kPayerCity, "2000;Szentendre"},
                          {cached_col::kPayerAddress, "Híd u. 1."}});
  EXPECT_EQ(invoice->GetBillingName(), "Kiss Anna");
  EXPECT_EQ(invoice->GetBillingAddress2(), "Fő u. 2.");
  invoice->SetTextAt(cached_col::kPayer, "9");
  EXPECT_EQ(invoice->GetBillingName(), "Nagy Béla");
  EXPECT_EQ(invoice->GetBillingAddress1(), "2000 Szentendre");
  EXPECT_EQ(invoice->GetBillingAddress2(), "Híd u. 1.");
}
