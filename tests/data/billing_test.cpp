// The pure decisions of monthly billing, each as a table: range check,
// loyalty, correction month, overlaps with issued invoices, fee counts from
// the state history, suspension and correction amounts, discount kinds and
// amounts with their cap, and the merge rules of two lines.
#include "data/BillingRules.h"

#include <gtest/gtest.h>

#include "core/Basics.h"
#include "data/CachedInvoice.h"

using namespace ledvik;

namespace {

QDate D(const char* text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }
// An empty text gives a null date-time, which the tables use for a missing start or an open end. A
// plain date stands for the start of that day.
QDateTime DT(const char* text) {
  if (!*text) return {};
  QDateTime d = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
  return d.isValid() ? d : D(text).startOfDay();
}

// A prepared invoice of the short layout over [start, end].
std::unique_ptr<TCachedInvoice> Prepared(const QDate& start, const QDate& end) {
  // The values count by position, since the names made below are mere numbers c0 to c13. The
  // period sits at positions 5 and 6, so an inserted value would shift it.
  const QStringList values{"7", "2026-03-01", "2026-03-09", "2026-03-09", "3", DateToSQL(start), DateToSQL(end),
                           "K-7", "2", "user7", "installed", "", "0", ""};
  QStringList names;
  for (int i = 0; i < values.size(); ++i) names << QStringLiteral("c%1").arg(i);
  return std::make_unique<TCachedInvoice>(TInvoiceLayout::Prepared, values, names);
}

std::unique_ptr<TInvItem> PackageLine(int package, double price, const QDate& start, const QDate& end) {
  // daysTo leaves out the last day, so one is added to count both ends: 1 to 31 March is 30 + 1 =
  // 31 days.
  auto line = std::make_unique<TInvItem>(package, static_cast<int>(start.daysTo(end)) + 1);
  line->FUnitPrice = price;
  line->FStartDate = start;
  line->FEndDate = end;
  line->FContractNumber = QStringLiteral("K-7");
  return line;
}

// A state is billable when its status is one of the billed ones and its period touches the month.
// "SUSPENDED" shows that letter case does not matter, and a missing start is taken from the
// contract start.
TEST(BillingRange, StatePeriodAgainstTheBillingMonth) {
  struct Case {
    const char* status;
    const char* start;
    const char* end;
    const char* contractStart;
    bool accepted;
  } cases[] = {
      {"installed", "2026-02-10", "", "2025-01-01", true},         // current state runs to the month's end
      {"SUSPENDED", "2026-03-05", "2026-03-20", "2025-01-01", true},
      {"notice1", "2026-02-01", "2026-03-02", "2025-01-01", true},
      {"notice2", "2026-03-01", "2026-03-31", "2025-01-01", true},
      {"disabled", "2026-03-01", "2026-03-31", "2025-01-01", true},
      {"new", "2026-02-01", "", "2025-01-01", false},
      {"resigned", "2026-02-01", "", "2025-01-01", false},
      {"installed", "2026-01-01", "2026-02-28", "2025-01-01", false},  // wholly before the month
      {"installed", "2026-04-01", "2026-04-30", "2025-01-01", false},  // wholly after it
      {"installed", "", "2026-03-15", "2026-03-01", true},             // first row starts at the contract start
      {"installed", "2026-03-10", "2026-03-10", "2025-01-01", false},  // start not earlier than end
  };
  for (const Case& c : cases) {
    const TRangeCheck r = EvaluateBillingRange(QString::fromLatin1(c.status), DT(c.start), DT(c.end),
                                               DT(c.contractStart), D("2026-03-01"));
    EXPECT_EQ(r.Accepted(), c.accepted) << c.status << " " << c.start << " - " << c.end;
  }
  // The billing date may be any day of the month: from 17 March an open state still runs to the
  // last millisecond of 31 March. A state with its own start passes without a contract start.
  const TRangeCheck open = EvaluateBillingRange("installed", DT("2026-02-10"), {}, {}, D("2026-03-17"));
  EXPECT_EQ(open.end, QDateTime(D("2026-03-31"), QTime(23, 59, 59, 999)));
}

// The duration counts in months and its end is inclusive: 2024-03-15 10:00 plus 24 months is past
// at 10:00 on 2026-03-15, but not one second earlier. Duration 0 is past at once.
TEST(BillingRange, LoyaltyAndStartMonth) {
  const QDateTime start = DT("2024-03-15T10:00:00");
  struct Case {
    QDateTime now;
    int duration;
    bool past;
  } cases[] = {
      {DT("2026-03-15T10:00:00"), 24, true},         // exactly start + duration
      {DT("2026-03-15T09:59:59"), 24, false},
      {DT("2040-01-01T00:00:00"), 1, false},         // duration 1 never ends
      {DT("2024-03-15T10:00:00"), 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPastLoyalty(c.now, start, c.duration), c.past) << c.duration;
  // Months are compared, not days: a start on 31 March belongs to a billing date of 1 March, while
  // 1 April is too late for 31 March although it is the next day.
  EXPECT_TRUE(StartsByBillingMonth(D("2026-03-31"), D("2026-03-01")));
  EXPECT_FALSE(StartsByBillingMonth(D("2026-04-01"), D("2026-03-31")));
}

// With today in March, billing March corrects February. Billing April also corrects February,
// since March is not over yet, and May is too far ahead to correct anything. An earlier billing
// month corrects the month before it, across the year's end too.
TEST(BillingRange, CorrectionMonth) {
  const QDate today = D("2026-03-10");
  struct Case {
    const char* billing;
    const char* correction;  // "" none
  } cases[] = {
      {"2026-03-01", "2026-02-01"}, {"2026-04-01", "2026-02-01"}, {"2026-05-01", ""},
      {"2026-01-01", "2025-12-01"},
  };
  for (const Case& c : cases) {
    const auto month = CorrectionMonth(today, D(c.billing));
    if (!*c.correction) {
      EXPECT_FALSE(month.has_value()) << c.billing;
    } else {
      // A missing month becomes a null date here, so it fails as a plain mismatch with the billing
      // date printed instead of throwing.
      EXPECT_EQ(month.value_or(QDate()), D(c.correction)) << c.billing;
    }
  }
}

// The first two dates are the new period, the last two the issued one, with both ends counted as
// days in the period. Swapping the pairs would turn NewInsideIssued into IssuedInsideNew.
TEST(Overlap, IssuedPeriodAgainstNewPeriod) {
  struct Case {
    const char *ps, *pe, *es, *ee;
    TOverlap kind;
  } cases[] = {
      {"2026-03-01", "2026-03-31", "2026-02-20", "2026-03-14", TOverlap::CoversBeginning},
      {"2026-03-01", "2026-03-31", "2026-03-01", "2026-03-14", TOverlap::CoversBeginning},
      {"2026-03-01", "2026-03-31", "2026-03-20", "2026-04-10", TOverlap::CoversEnd},
      {"2026-03-01", "2026-03-31", "2026-02-01", "2026-04-30", TOverlap::NewInsideIssued},
      // Month 1 and month 3 of an issued quarter share a boundary day with it.
      {"2026-01-01", "2026-01-31", "2026-01-01", "2026-03-31", TOverlap::NewInsideIssued},
      {"2026-03-01", "2026-03-31", "2026-01-01", "2026-03-31", TOverlap::NewInsideIssued},
      {"2026-03-01", "2026-03-31", "2026-03-10", "2026-03-20", TOverlap::IssuedInsideNew},
      {"2026-03-01", "2026-03-31", "2026-03-01", "2026-03-31", TOverlap::None},  // the same period
      {"2026-03-01", "2026-03-31", "2026-01-01", "2026-02-28", TOverlap::None},
      {"2026-03-01", "2026-03-31", "2026-04-01", "2026-04-30", TOverlap::None},
  };
  // Equal periods give None and not NewInsideIssued, so a caller that must catch exact repeats
  // cannot rely on this result alone.
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyOverlap(D(c.ps), D(c.pe), D(c.es), D(c.ee)), c.kind) << c.es << " - " << c.ee;
}

// A reconnection is a disabled state followed by an installed one within the month; two such pairs
// give 2. A reminder is notice1 followed directly by installed: with notice2 in between neither
// count rises.
TEST(FeeCounts, ReconnectionsAndRemindersOfTheCorrectionMonth) {
  // An empty end marks the state that is still current.
  struct State {
    const char* status;
    const char* start;
    const char* end;
  };
  struct Case {
    std::vector<State> states;
    int reconnections, reminders;
  } cases[] = {
      {{{"disabled", "2026-02-01", "2026-02-10"}, {"installed", "2026-02-10", ""}}, 1, 0},
      {{{"disabled", "2026-02-01", "2026-02-05"}, {"installed", "2026-02-05", "2026-02-10"},
        {"disabled", "2026-02-10", "2026-02-15"}, {"installed", "2026-02-15", ""}}, 2, 0},
      {{{"notice1", "2026-02-01", "2026-02-10"}, {"notice2", "2026-02-10", "2026-02-12"},
        {"installed", "2026-02-12", ""}}, 0, 0},
      {{{"notice1", "2026-02-01", "2026-02-10"}, {"installed", "2026-02-10", ""}}, 0, 1},
      {{{"disabled", "2026-01-01", "2026-01-20"}, {"installed", "2026-01-20", ""}}, 0, 0},  // other month
  };
  for (const Case& c : cases) {
    std::vector<TLocationState> states;
    for (const State& s : c.states) states.emplace_back(QString::fromLatin1(s.status), DT(s.start), DT(s.end));
    // The counts depend on which state follows which, so the history is put in order before
    // counting, even though the table's rows are already written in order.
    SortLocationStates(states);
    // The month is given by its first day. The last case changes state on 20 January and so adds
    // nothing to February.
    const TFeeCounts n = CountStateFees(states, D("2026-02-01"));
    EXPECT_EQ(n.reconnections, c.reconnections) << c.states.front().status;
    EXPECT_EQ(n.reminders, c.reminders) << c.states.front().status;
  }
}

// With an amount of 100 and a price of 5000, kind 1 charges per day (100 x 28 = 2800), kinds 2 and
// 4 the flat 100, and kind 3 takes the amount as a percent of the price, here 5000.
TEST(Amounts, SuspensionByKind) {
  struct Case {
    int kind;
    double expected;
  } cases[] = {{0, 0}, {1, 100 * 28}, {2, 100}, {3, 5000 * 100 / 100.0}, {4, 100}};
  // Kind 1 counts the days of the month before the billing month (February).
  for (const Case& c : cases)
    EXPECT_TRUE(SameAmount(SuspensionAmount(c.kind, 100, 5000, D("2026-03-01")), c.expected)) << c.kind;
}

// The correction is what the days should have cost minus what was invoiced for them, over 10 of 28
// days. Installed gives (6000 - 5000) x 10 / 28, about 357. Suspended with kind 1 gives 50 x 10 -
// 1785.71, about -1286, a credit. Kind 0 gives no correction at all, even though the prices
// differ.
TEST(Amounts, CorrectionAgainstTheLastInvoicedPrice) {
  struct Case {
    const char* status;
    int kind;
    double expected;
  } cases[] = {
      {"installed", 0, 6000.0 * 10 / 28 - 5000.0 * 10 / 28},
      {"suspended", 0, 0},
      {"suspended", 1, 50.0 * 10 - 5000.0 * 10 / 28},
      {"suspended", 3, 6000.0 * 50 / 100 * 10 / 28 - 5000.0 * 10 / 28},
      {"suspended", 2, 50.0 * 10 / 28 - 5000.0 * 10 / 28},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(SameAmount(CorrectionAmount(QString::fromLatin1(c.status), c.kind, 50, 6000, 5000, 10, 28),
                           c.expected))
        << c.status << c.kind;
}

TEST(Discounts, KindsTypesAndAmounts) {
  // The code is matched in exactly this spelling, so "precent" must stay as it is here. "Day"
  // shows that capitals are accepted.
  EXPECT_EQ(DiscountTypeCode("precent"), 1);
  EXPECT_EQ(DiscountTypeCode("Day"), 2);
  EXPECT_EQ(DiscountTypeCode("ft"), 0);
  // From a two-letter code the second letter is the kind and its case is kept, so "iT" and "xt"
  // give different results. A lone "x" gives a null character.
  EXPECT_EQ(DiscountKindOf("iT"), u'T');
  EXPECT_EQ(DiscountKindOf("xt"), u't');
  EXPECT_EQ(DiscountKindOf("F"), u'F');
  EXPECT_EQ(DiscountKindOf("i"), u'i');
  EXPECT_TRUE(DiscountKindOf("x").isNull());

  auto invoice = Prepared(D("2026-03-01"), D("2026-03-31"));
  // 3100 over the 31 days of March makes 100 a day, which keeps the expected day discounts easy to
  // check.
  invoice->AddItem(PackageLine(2, 3100, D("2026-03-01"), D("2026-03-31")));
  struct Case {
    // Type 0 takes the value as an amount, type 1 as a percent (10 of 3100 is 310), type 2 as days
    // (3 x 100 = 300). The results are negative because a discount is booked as a negative amount.
    int type;
    double value;
    double expected;
  } cases[] = {
      {0, 500, -500}, {1, 10, -310}, {1, 150, -3100},  // a percent above 100 counts as 100
      {2, 3, -3 * 3100.0 / 31},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(SameAmount(DiscountAmount(c.type, c.value, *invoice, 0), c.expected)) << c.type << " " << c.value;
  EXPECT_TRUE(SameAmount(DiscountBase(*invoice, 0), 3100));
}

TEST(Discounts, CapKeepsTheTotalAtZeroAgainstOneStartingTotal) {
  // The base counts a partial package line by its days, as the invoice bills it.
  auto invoice = Prepared(D("2026-03-01"), D("2026-03-31"));
  // 22 to 31 March is 10 days, so the line counts as 3100 x 10 / 31 = 1000 and not as the full
  // monthly price.
  invoice->AddItem(PackageLine(2, 3100, D("2026-03-22"), D("2026-03-31")));
  const double base = DiscountBase(*invoice, 0);
  EXPECT_TRUE(SameAmount(base, 1000));
  struct Case {
    // A discount may bring the base down to zero but no further: -1500 against 1000 is cut to
    // -1000, while -1000 passes unchanged.
    double discount, capped;
  } cases[] = {{-400, -400}, {-1000, -1000}, {-1500, -1000}};
  for (const Case& c : cases) EXPECT_TRUE(SameAmount(CapDiscount(base, c.discount), c.capped)) << c.discount;
  // A base already below zero leaves no room, so the discount becomes 0 and does not push the
  // total lower.
  EXPECT_TRUE(SameAmount(CapDiscount(-50, -10), 0));
}

TEST(Merge, WhichLinesMerge) {
  const auto whole = [] { return PackageLine(2, 3100, D("2026-03-01"), D("2026-03-31")); };
  const auto noOnce = [](int) { return false; };
  struct Case {
    const char* what;
    // Receives the two lines after the second was moved to April, so a case states just the
    // difference it is about.
    std::function<void(TInvItem&, TInvItem&)> change;
    bool merges;
  } cases[] = {
      {"two whole months", [](TInvItem&, TInvItem&) {}, true},
      {"partial first month", [](TInvItem& a, TInvItem&) { a.FStartDate = D("2026-03-10"); }, false},
      {"other contract", [](TInvItem&, TInvItem& b) { b.FContractNumber = "K-8"; }, false},
      {"other price", [](TInvItem&, TInvItem& b) { b.FUnitPrice = 3000; }, false},
      {"other type", [](TInvItem&, TInvItem& b) { b.FItemType = kItemQuantity; }, false},
      {"catalogue lines of one item",
       [](TInvItem& a, TInvItem& b) {
         // Package 0 makes these catalogue lines, and the extra item id then decides: the same id
         // merges, different ids do not.
         a.FPackageId = b.FPackageId = 0;
         a.FExtraItemId = b.FExtraItemId = 4;
       },
       true},
      {"catalogue lines of two items",
       [](TInvItem& a, TInvItem& b) {
         a.FPackageId = b.FPackageId = 0;
         a.FExtraItemId = 4;
         b.FExtraItemId = 5;
       },
       false},
      {"once-only mode line",
       [](TInvItem& a, TInvItem& b) {
         a.FPackageId = b.FPackageId = 0;
         // The two lines share the id 99, so they would merge like the catalogue case above if the
         // predicate passed below did not mark 99 as once-only.
         a.FExtraItemId = b.FExtraItemId = 99;
       },
       false},
      {"discounts with other comments",
       [](TInvItem& a, TInvItem& b) {
         a.FPackageId = b.FPackageId = kPackageDiscount;
         // The comment is set on one line alone, which is enough to keep two otherwise equal
         // discounts apart.
         a.FComment = "x";
       },
       false},
  };
  for (const Case& c : cases) {
    auto a = whole(), b = whole();
    // The second line is moved to the following month before the case's change runs; in the other
    // order a change to its dates would be overwritten.
    b->FStartDate = D("2026-04-01");
    b->FEndDate = D("2026-04-30");
    c.change(*a, *b);
    // The caller supplies the once-only rule as a function of the extra item id, so the merge
    // check needs no catalogue or database.
    EXPECT_EQ(LinesMergeable(*a, *b, [](int id) { return id == 99; }), c.merges) << c.what;
  }
  auto a = whole(), b = whole();
  // Both lines cover March here and still merge, so the check does not ask for consecutive
  // periods.
  EXPECT_TRUE(LinesMergeable(*a, *b, noOnce));
}

// The marks are set after construction, so a clone built from the constructor's two arguments
// alone would lose them. A new mark of this sort belongs in this test as well.
TEST(Merge, ACopyKeepsItsOnceOnlyMarks) {
  TInvItem line(0, 1);
  line.FPayModeFee = true;
  line.FInvoiceModeDiscount = true;
  line.FPackageVat = 27;
  auto copy = line.Clone();
  EXPECT_TRUE(copy->FPayModeFee);
  EXPECT_TRUE(copy->FInvoiceModeDiscount);
  EXPECT_EQ(copy->FPackageVat, 27);
}

// The bracketed part is cut together with the blank before it, leaving "kiss" exactly; a login
// without that part comes back unchanged.
TEST(Logs, LoginTextWithoutPassword) {
  EXPECT_EQ(LoginForLog(QStringLiteral("kiss (jelszó: titok)")), QStringLiteral("kiss"));
  EXPECT_EQ(LoginForLog(QStringLiteral("kiss")), QStringLiteral("kiss"));
}

}  // namespace
