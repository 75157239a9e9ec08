// The preview list's rules without its widgets: the four-line cut, the
// "Szolgáltatások" lines, the order of two rows, the fifteen item-type
// filters, the package filter's keys and the restoring of the list header.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include "data/CachedInvoice.h"
#include "data/LineAmount.h"
#include "invoicing/AutoInvPreview.h"

using namespace ledvik;

namespace {

// A cached invoice of the 64-column layout with the given columns set.
std::unique_ptr<TCachedInvoice> Invoice(const QHash<int, QString>& columns = {}) {
  // Each of the kCount columns gets a value and a name, so the layout is complete whatever the
  // hash holds: a column missing from it becomes a null string, and a key outside 0..kCount-1 is
  // ignored.
  QStringList values, names;
  for (int i = 0; i < cached_col::kCount; ++i) {
    values << columns.value(i);
    names << QStringLiteral("c%1").arg(i);
  }
  return std::make_unique<TCachedInvoice>(TInvoiceLayout::Cached, values, names);
}

// The third argument is read by item type: days of service for a kItemPeriod item (31 for the
// whole of March), pieces for a kItemQuantity one, where 2 shows as "Router (2 db)". The dates
// stay null unless given.
std::unique_ptr<TInvItem> Item(int package, int type, int days, const QString& name, const QDate& start = {},
                               const QDate& end = {}) {
  auto it = std::make_unique<TInvItem>(package, days);
  it->FItemType = type;
  it->FName = name;
  it->FStartDate = start;
  it->FEndDate = end;
  return it;
}

// The cut counts line breaks, not lines. Fewer than three leave the text alone, exactly three cut
// before the third, four or more before the fourth. Four lines without a closing break therefore
// lose the last one, while the same text with a closing break keeps it.
TEST(AutoInvPreview, ACellShowsAtMostFourLines) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"a", "a"},
      {"a\r\nb", "a\r\nb"},
      {"a\r\nb\r\nc", "a\r\nb\r\nc"},
      {"a\r\nb\r\nc\r\n", "a\r\nb\r\nc"},            // three breaks: before the third
      {"a\r\nb\r\nc\r\nd", "a\r\nb\r\nc"},           // three breaks, the fourth line too
      {"a\r\nb\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\nd"},  // four: before the fourth
      {"a\r\nb\r\nc\r\nd\r\n...\r\n", "a\r\nb\r\nc\r\nd"},
      {"a\nb\nc\nd\ne", "a\nb\nc\nd"},
  };
  for (const Case& c : cases) EXPECT_EQ(CutCellText(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

// ServicesText() closes each line with a break, and that decides where the cut falls. Three items
// give three breaks, so only the closing one goes. Four items add the dots line and make five
// breaks; the cut before the fourth keeps the four items and drops the dots.
TEST(AutoInvPreview, ServicesShowTheFirstFourItemsAndMoreAsDots) {
  const QDate mar1(2026, 3, 1), mar31(2026, 3, 31);
  struct Case {
    const char* name;
    int items;
    const char* shown;  // after the four-line cut
  } cases[] = {
      {"three items", 3, "Alap (1 hó)\r\nAlap (1 hó)\r\nAlap (1 hó)"},
      {"four items", 4, "Alap (1 hó)\r\nAlap (1 hó)\r\nAlap (1 hó)\r\nAlap (1 hó)"},
      {"five items", 5, "Alap (1 hó)\r\nAlap (1 hó)\r\nAlap (1 hó)\r\nAlap (1 hó)"},
  };
  for (const Case& c : cases) {
    auto v = Invoice();
    for (int i = 0; i < c.items; ++i) v->AddItem(Item(1, kItemPeriod, 31, "Alap", mar1, mar31));
    EXPECT_EQ(CutCellText(ServicesText(*v)), QString::fromUtf8(c.shown)) << c.name;
    // The dots begin with the fourth item, although four lines still fit, so this looks at the
    // uncut text; in the cut cells above they are already gone.
    EXPECT_EQ(ServicesText(*v).endsWith(QStringLiteral("...\r\n")), c.items > 3) << c.name;
  }

  // One line per kind of item.
  auto v = Invoice();
  // 12 to 31 March is 20 days and no whole month, so the line counts days. The next item's 31 + 30
  // + 31 = 92 days cover whole months and read as three.
  v->AddItem(Item(1, kItemPeriod, 20, "Alap", QDate(2026, 3, 12), mar31));
  v->AddItem(Item(1, kItemPeriod, 92, "Alap", mar1, QDate(2026, 5, 31)));
  auto router = Item(0, kItemQuantity, 2, "Router");
  v->AddItem(std::move(router));
  auto cable = Item(0, kItemQuantity, 15, "Kábel");
  // An item with its own unit shows that unit; the router above sets none and gets "db".
  cable->FExtraItemId = 900;
  cable->FUnit = QStringLiteral("m");
  v->AddItem(std::move(cable));
  EXPECT_EQ(ServicesText(*v), QStringLiteral("Alap (20 nap)\r\nAlap (3 hó)\r\nRouter (2 db)\r\nKábel (15 m)\r\n...\r\n"));
  auto late = Invoice();
  // Only the name's first line is shown, with dots in place of the rest, and no quantity follows.
  // These dots do not depend on the number of items.
  late->AddItem(Item(kPackageLateInterest, kItemFree, 0, "Késedelmi kamat \r\n(2026/000012)"));
  EXPECT_EQ(ServicesText(*late), QStringLiteral("Késedelmi kamat ...\r\n"));
}

// Cells compare by value when both are numbers, with or without " Ft" and with a plain or no-break
// space between thousands: as text, "1 234 Ft" would come before "999 Ft". Other texts compare
// without regard to case, otherwise "ABD" would come before "abc".
TEST(AutoInvPreview, FlaggedInvoicesComeFirstInEitherOrder) {
  struct Case {
    bool flaggedA;
    const char* a;
    bool flaggedB;
    const char* b;
    // The direction is an argument because the view turns the answer round when descending. A
    // flagged row has to answer false against an unflagged one there, so that after the turn it is
    // still on top.
    bool ascending;
    bool less;
  } cases[] = {
      {true, "9", false, "1", true, true},    // flagged first ascending
      {true, "9", false, "1", false, false},  // and descending, where the view reverses
      {false, "1", true, "9", false, true},
      {false, "1 234 Ft", false, "999 Ft", true, false},
      {false, "999 Ft", false, "1 234 Ft", true, true},
      {false, "999 Ft", false, "1\u00a0234 Ft", true, true},
      {false, "12", false, "9", true, false},  // whole numbers by value
      {false, "abc", false, "ABD", true, true},
      {false, "K-1\r\nK-9", false, "K-2", true, true},  // only the first lines
      {false, "x Ft", false, "5 Ft", true, false},      // not a number then: equal
      {false, "5 Ft", false, "x Ft", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PreviewLessThan(c.flaggedA, QString::fromUtf8(c.a), c.flaggedB, QString::fromUtf8(c.b), c.ascending), c.less)
        << c.a << " / " << c.b << (c.ascending ? " ascending" : " descending");
}

// Every filter on one invoice made to match it, and on one made to match none.
TEST(AutoInvPreview, TheFifteenItemFilters) {
  // The context holds what the invoice itself can't tell: extra item 77 counts as the reconnection
  // fee, and client 10 as overdue. The plain invoice below belongs to client 11 and so misses the
  // overdue filter.
  TItemFilterContext context;
  context.reconnectionItemId = 77;
  context.overdueClients = {10};
  const QDate mar1(2026, 3, 1), mar31(2026, 3, 31);
  // The once argument separates two filters: with 0 the item is an extra service, with another
  // value, such as 5, a one-off item.
  const auto extra = [](int code, double price, int once = 0) {
    auto it = Item(0, kItemQuantity, 1, "Tétel");
    it->FExtraItemId = code;
    it->FUnitPrice = price;
    it->FExtraPrice = price;
    it->FOnceItemId = once;
    return it;
  };
  struct Case {
    int filter;
    std::function<void(TCachedInvoice&)> make;
    // True where the filter reports a matching item's net amount; the other filters must report 0.
    bool summed;
  };
  const std::vector<Case> cases = {
      {kFilterAll, [](TCachedInvoice&) {}, false},
      {kFilterInstallation,
       [](TCachedInvoice& v) {
         auto fee = Item(kPackageInstallFee, kItemQuantity, 1, "Bekötési díj");
         fee->FExtraPrice = 5000;
         v.AddItem(std::move(fee));
       },
       true},
      {kFilterReconnection, [&](TCachedInvoice& v) { v.AddItem(extra(77, 2500)); }, true},
      {kFilterLateInterest,
       [](TCachedInvoice& v) {
         auto late = Item(kPackageLateInterest, kItemQuantity, 1, "Késedelmi kamat");
         late->FExtraPrice = 120;
         v.AddItem(std::move(late));
       },
       true},
      {kFilterFractional, [&](TCachedInvoice& v) { v.AddItem(Item(1, kItemPeriod, 20, "Alap", QDate(2026, 3, 12), mar31)); },
       false},
      {kFilterExtraService, [&](TCachedInvoice& v) { v.AddItem(extra(900, 700)); }, true},
      {kFilterOneOff, [&](TCachedInvoice& v) { v.AddItem(extra(901, 6000, 5)); }, true},
      {kFilterDiscount, [](TCachedInvoice& v) { v.AddItem(Item(kPackageDiscount, kItemFree, 0, "Kedvezmény")); }, false},
      {kFilterFixedFee, [](TCachedInvoice& v) { v.AddItem(Item(kPackageFixedFee, kItemFree, 0, "Fixdíj")); }, false},
      {kFilterOverdue, [](TCachedInvoice& v) { v.SetTextAt(0, "10"); }, false},
      {kFilterExpired, [](TCachedInvoice& v) { v.SetTextAt(26, "1"); }, false},
      {kFilterCompany, [](TCachedInvoice& v) { v.SetTextAt(29, "COMPANY"); }, false},
      {kFilterPerson, [](TCachedInvoice& v) { v.SetTextAt(29, "Person"); }, false},
      {kFilterMultiMonth,
       [](TCachedInvoice& v) {
         v.SetTextAt(cached_col::kPeriodStart, "2026-03-01");
         v.SetTextAt(cached_col::kPeriodEnd, "2026-05-31");
       },
       false},
      {kFilterMultiContract, [](TCachedInvoice& v) { v.SetTextAt(cached_col::kContractNumber, "K-1\r\nK-2"); }, false},
  };
  // A filter added without a case here stops the test. It is an assertion because the loop indexes
  // the name list by filter.
  ASSERT_EQ(int(cases.size()), int(kItemFilterCount));
  ASSERT_EQ(ItemFilterNames().size(), int(kItemFilterCount));
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(ItemFilterNames()[c.filter]));
    // The plain invoice: a whole month of a package, a person, one contract, not flagged.
    const auto plain = [&] {
      // "xperson" in column 29 must match neither the company nor the person filter, so a search
      // for "person" inside the text would fail here.
      auto v = Invoice({{0, "11"}, {20, "K-1"}, {23, "2026-03-01"}, {24, "2026-03-31"}, {26, "0"}, {29, "xperson"}});
      v->AddItem(Item(1, kItemPeriod, 31, "Alap", mar1, mar31));
      return v;
    };
    auto none = plain();
    EXPECT_EQ(MatchesItemFilter(c.filter, *none, context), c.filter == kFilterAll);
    auto v = plain();
    c.make(*v);
    // Neither 0 nor a real amount, so a filter that leaves the output untouched is noticed in both
    // branches below.
    double amount = -1;
    EXPECT_TRUE(MatchesItemFilter(c.filter, *v, context, &amount));
    // The sum is the first matching item's net amount: a second one does not count.
    if (c.summed) {
      // make() appends its item after the plain invoice's package, so the matching one is last.
      // Its net amount is taken before the second make() call adds a twin.
      const TInvItem* first = v->GetItem(v->ItemCount() - 1);
      const double net = first->GetNetAmount(context.settings, v->GetPeriodStart(), v->GetPeriodEnd());
      // With a net amount of 0, one item and two would give the same sum and the check below would
      // prove nothing.
      EXPECT_NE(net, 0);
      c.make(*v);
      EXPECT_TRUE(MatchesItemFilter(c.filter, *v, context, &amount));
      EXPECT_DOUBLE_EQ(amount, net);
    } else {
      EXPECT_EQ(amount, 0);
    }
  }
}

// Packages and extra items share one key space: a package's key is its own id, an extra item's is
// kExtraItemKeyBase plus its id. Without the offset, package 900 and extra item 900 could not be
// told apart.
TEST(AutoInvPreview, PackageFilterKeys) {
  auto v = Invoice();
  v->AddItem(Item(3, kItemPeriod, 31, "Net 100\r\nleírás"));
  auto router = Item(0, kItemQuantity, 1, "Router");
  router->FExtraItemId = 900;
  v->AddItem(std::move(router));
  EXPECT_EQ(PackageFilterKey(*v->GetItem(0)), 3);
  EXPECT_EQ(PackageFilterKey(*v->GetItem(1)), kExtraItemKeyBase + 900);
  EXPECT_EQ(FirstLine(v->GetItem(0)->FName), QStringLiteral("Net 100"));
  EXPECT_TRUE(MatchesPackageFilter(*v, 3));
  EXPECT_TRUE(MatchesPackageFilter(*v, kExtraItemKeyBase + 900));
  EXPECT_FALSE(MatchesPackageFilter(*v, 900));  // a package id 900 is another thing
  EXPECT_FALSE(MatchesPackageFilter(*v, kExtraItemKeyBase + 3));
}

// The stored list header: its widths come back (50 where unreadable), every
// column is shown again and the stored positions are not applied.
TEST(AutoInvPreview, TheListHeaderText) {
  const int n = kPreviewColumnCount;
  // The text is one comma-separated list: sort column, direction, n "column=position" pairs, n
  // visibility flags and n widths. Positions are written reversed and column 3 as hidden, so
  // applying either would show up in the checks below.
  const auto stored = [n](const QString& width) {
    QStringList items{"6", "descending"};
    for (int i = 0; i < n; ++i) items << QStringLiteral("%1=%2").arg(i).arg(n - 1 - i);
    for (int i = 0; i < n; ++i) items << (i == 3 ? "0" : "1");
    for (int i = 0; i < n; ++i) items << (i == 2 ? width : QString::number(70 + i));
    return items.join(u',');
  };
  struct Case {
    const char* name;
    QString text;
    int sortColumn;
    Qt::SortOrder order;
    // -1 stands for a width that the text does not supply, which is then checked against the
    // caption.
    int width2;
    bool throws;
  };
  const Case cases[] = {
      {"empty", QString(), 0, Qt::AscendingOrder, -1, false},
      {"stored", stored("120"), 6, Qt::DescendingOrder, 120, false},
      {"bad width", stored("széles"), 6, Qt::DescendingOrder, 50, false},
      {"bad position", "3,ascending,0=x", 3, Qt::AscendingOrder, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStandardItemModel model(0, n);
    model.setHorizontalHeaderLabels(PreviewColumnCaptions());
    QTreeView view;
    view.setModel(&model);
    QHeaderView* h = view.header();
    // Hidden beforehand, so the header has to show the column actively; ignoring the stored flag
    // would not be enough.
    h->setSectionHidden(3, true);
    bool threw = false;
    try {
      ApplyPreviewHeaderText(h, c.text);
    } catch (const std::exception&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.throws);
    // Checked for the throwing case too: column 3 and its direction are set before the bad
    // position "0=x" is reached.
    EXPECT_EQ(h->sortIndicatorSection(), c.sortColumn);
    EXPECT_EQ(h->sortIndicatorOrder(), c.order);
    if (c.throws) continue;
    for (int i = 0; i < n; ++i) {
      // An empty text makes no promise about the column hidden above, so visibility is checked
      // only for a stored one.
      if (!c.text.isEmpty()) {
        EXPECT_FALSE(h->isSectionHidden(i)) << i;
      }
      EXPECT_EQ(h->visualIndex(i), i) << i;
    }
    if (c.width2 > 0) {
      EXPECT_EQ(h->sectionSize(2), c.width2);
    } else {
      // Without a stored width the column is as wide as its caption in the header's font, plus 15
      // pixels.
      EXPECT_EQ(h->sectionSize(2), h->fontMetrics().horizontalAdvance(PreviewColumnCaptions()[2]) + 15);
    }
  }
}

}  // namespace
