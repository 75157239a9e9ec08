// The row-table model and its proxy without a window: what the column table
// shows and how each sort kind orders, the window's hooks over the table,
// search over the shown texts, a visible count made once per change, and
// Qt's model tester over the model and its proxy through every change.
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBrush>
#include <map>

#include "core/db/RowAccess.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

std::unique_ptr<TMySQLRow> Row(const QStringList& values) {
  auto row = std::make_unique<TMySQLRow>();
  for (int i = 0; i < values.size(); ++i) row->AddField(QStringLiteral("F%1").arg(i), values[i]);
  return row;
}

// Sub-rows have no amount: the search looks at them through the same columns.
QString WithCurrency(const TMySQLRow& row) { return TextAt(&row, 2) + QStringLiteral(" Ft"); }

TColumnTable Columns() {
  return {{"Azonosító", 0, {}, TSortKind::ByField, 40},
          {"Név", 1, {}, TSortKind::Text, 120},
          {"Összeg", -1, WithCurrency, TSortKind::Amount, 90},
          {"Darab", 3, {}, TSortKind::Number, 60},
          {"Darab szövegként", 3, {}, TSortKind::Text, 60}};
}

int SignOf(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

TEST(RowTableModel, ColumnsShowFieldsOrGetters) {
  TRowTableModel model;
  model.SetColumns(Columns());
  model.Rows().push_back(Row({"7", "Alma Kft.", "9.5", "10"}));
  model.Rows().push_back(Row({"8", "Körte"}));  // a row short of fields
  model.Reset();
  ASSERT_EQ(model.columnCount(), 5);
  EXPECT_EQ(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Darab szövegként");
  EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "Alma Kft.");
  EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "9.5 Ft");
  EXPECT_EQ(model.data(model.index(0, 4), Qt::DisplayRole).toString(), "10");
  EXPECT_EQ(model.data(model.index(1, 3), Qt::DisplayRole).toString(), "");
  EXPECT_EQ(model.RowOf(model.index(1, 0))->GetField(1)->AsString(), "Körte");
  EXPECT_EQ(model.RowOf(model.index(2, 0)), nullptr);

  // A window's cell text replaces what is shown, not the table's own text.
  model.SetHooks({[](TMySQLRow*, int column) { return QStringLiteral("cella %1").arg(column); }, {}, {}, {}, {}, {}, {}});
  EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "cella 1");
  EXPECT_EQ(model.ColumnText(model.Rows()[0].get(), 1), "Alma Kft.");
}

TEST(RowTableModel, EachSortKindOrdersItsOwnWay) {
  const struct {
    int column;
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      // ByField: the fields come as whole numbers here.
      {0, "9", "10", -1},
      {0, "10", "10", 0},
      {0, "abc", "ABD", -1},  // not numbers: upper-case texts
      // Text, even over numbers.
      {1, "10", "9", -1},
      {1, "alfa", "Alma", -1},
      {1, "ALMA", "alma", 0},
      // Amount through the getter; a difference under a hundredth is equal.
      {2, "25000000.004", "25000000", 0},
      {2, "9.5", "-3", 1},
      {2, "30000000", "25000000", 1},
      {2, "1 234.50", "1234.5", 0},
      // Number: by value, texts as texts.
      {3, "-5", "9", -1},
      {3, "100", "25", 1},
      {3, "x1", "x2", -1},
      {4, "100", "25", -1},
  };
  TRowTableModel model;
  model.SetColumns(Columns());
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1: %2 / %3").arg(c.column).arg(c.a, c.b).toStdString());
    auto a = Row({c.a, c.a, c.a, c.a});
    auto b = Row({c.b, c.b, c.b, c.b});
    EXPECT_EQ(SignOf(model.CompareByColumn(a.get(), b.get(), c.column)), c.expected);
    EXPECT_EQ(SignOf(model.CompareByColumn(b.get(), a.get(), c.column)), -c.expected);
  }
}

TEST(RowTableProxy, SortsSearchesShownTextsAndCountsOncePerChange) {
  TRowTableModel model;
  model.SetColumns(Columns());
  for (const QStringList& r : QList<QStringList>{{"1001", "Alma", "9.5", "10"},
                                                  {"1002", "Körte", "30000000", "9"},
                                                  {"1003", "Szilva", "-3", "100"}})
    model.Rows().push_back(Row(r));
  model.Reset();
  TRowTableProxy proxy(&model);
  auto ids = [&] {
    QStringList out;
    for (int i = 0; i < proxy.rowCount(); ++i) out << proxy.index(i, 0).data().toString();
    return out;
  };

  proxy.sort(2, Qt::AscendingOrder);
  EXPECT_EQ(ids(), QStringList({"1003", "1001", "1002"}));
  proxy.sort(4, Qt::AscendingOrder);  // the count as text: "10" < "100" < "9"
  EXPECT_EQ(ids(), QStringList({"1001", "1003", "1002"}));

  EXPECT_EQ(proxy.VisibleCount(), 3);
  const int counted = proxy.Counts();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(proxy.VisibleCount(), 3);
  proxy.sort(1, Qt::DescendingOrder);
  EXPECT_EQ(proxy.VisibleCount(), 3);
  EXPECT_EQ(proxy.Counts(), counted);  // neither asking again nor sorting recounts

  // The getter's text is searched; the id column is not.
  proxy.SetSearch("9.5 FT");
  EXPECT_EQ(ids(), QStringList({"1001"}));
  EXPECT_EQ(proxy.VisibleCount(), 1);
  EXPECT_EQ(proxy.Counts(), counted + 1);
  proxy.SetSearch("100");
  EXPECT_EQ(ids(), QStringList({"1003"}));

  // The window's row test and match replace the defaults.
  bool hideAlma = true;
  proxy.SetHooks({[](TMySQLRow* row, const QString&) { return row->GetField(0)->AsString() != "1002"; },
                  [&](const QModelIndex& node) { return !hideAlma || model.RowOf(node)->GetField(1)->AsString() != "Alma"; }});
  proxy.Refilter();
  EXPECT_EQ(ids(), QStringList({"1003"}));
  EXPECT_EQ(proxy.VisibleCount(), 1);
  hideAlma = false;
  proxy.Refilter();
  EXPECT_EQ(proxy.VisibleCount(), 2);

  model.Rows().pop_back();
  model.Reset();
  EXPECT_EQ(proxy.VisibleCount(), 1);
}

TEST(RowTableProxy, RowsThatComeBackAreSortedAgain) {
  TRowTableModel model;
  model.SetColumns(Columns());
  for (const QStringList& r : QList<QStringList>{{"1001", "Cseresznye", "1", "1"}, {"1002", "Alma", "2", "2"},
                                                  {"1003", "Birs", "3", "3"}, {"1004", "Dinnye", "4", "4"}})
    model.Rows().push_back(Row(r));
  model.Reset();
  TRowTableProxy proxy(&model);
  auto names = [&] {
    QStringList out;
    for (int i = 0; i < proxy.rowCount(); ++i) out << proxy.index(i, 1).data().toString();
    return out;
  };
  for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
    proxy.sort(1, order);
    const QStringList sorted = names();
    proxy.SetSearch("DINNYE");  // a type-ahead search, then Esc
    EXPECT_EQ(names(), QStringList{"Dinnye"});
    proxy.SetSearch("");
    EXPECT_EQ(names(), sorted);
    proxy.SetSearch("ALMA");
    proxy.Refilter();
    proxy.SetSearch("");
    EXPECT_EQ(names(), sorted);
  }
  EXPECT_EQ(names(), QStringList({"Dinnye", "Cseresznye", "Birs", "Alma"}));
}

// Keys by slot: each row's key made once however often it is compared, a
// row without a slot keyed by the row, and a slot another row has taken
// since gets that row's key.
TEST(RowTableModel, AnOrderByKeysMakesEachRowsKeyOnce) {
  auto a = Row({"1", "b"}), b = Row({"2", "a"}), c = Row({"3", "c"});
  int made = 0;
  const TRowOrder order = OrderByKeys(
      [&made](TMySQLRow* row) {
        ++made;
        return TextAt(row, 1);
      },
      [](const QString& x, const QString& y) { return SignOf(x.compare(y)); });
  EXPECT_EQ(order({a.get(), 0}, {b.get(), 1}), 1);
  EXPECT_EQ(order({b.get(), 1}, {a.get(), 0}), -1);
  EXPECT_EQ(order({c.get(), -1}, {a.get(), 0}), 1);
  EXPECT_EQ(order({c.get(), -1}, {b.get(), 1}), 1);
  EXPECT_EQ(made, 3);
  EXPECT_EQ(order({c.get(), 0}, {b.get(), 1}), 1);  // slot 0 is c's now
  EXPECT_EQ(made, 4);
}

TEST(RowTableModel, QtsModelTesterPassesTheModelAndItsProxyThroughEveryChange) {
  using Tester = QAbstractItemModelTester;
  TRowTableModel model;
  model.SetColumns(Columns());
  // Sub-rows kept beside the rows, as a partner's contracts are.
  std::vector<std::vector<std::unique_ptr<TMySQLRow>>> subRows;
  std::map<TMySQLRow*, size_t> subRowsOf;
  model.SetHooks({{}, {},
                  [&](TMySQLRow* row) { return subRowsOf.count(row) ? int(subRows[subRowsOf[row]].size()) : 0; },
                  [&](TMySQLRow* row, int i) { return subRows[subRowsOf[row]][size_t(i)].get(); },
                  {},
                  {},
                  {}});
  Tester modelTester(&model, Tester::FailureReportingMode::Fatal);
  TRowTableProxy proxy(&model);
  Tester proxyTester(&proxy, Tester::FailureReportingMode::Fatal);

  const auto fill = [&](int count) {
    subRows.clear();
    subRowsOf.clear();
    model.Rows().clear();
    for (int i = 0; i < count; ++i) {
      model.Rows().push_back(Row({QString::number(1000 + i), QStringLiteral("Név %1").arg(count - i), "1.5", "2"}));
      if (i % 2 == 0) {
        subRows.emplace_back();
        for (int k = 0; k < i % 3 + 1; ++k) subRows.back().push_back(Row({"", QStringLiteral("Szerződés %1").arg(k)}));
        subRowsOf[model.Rows().back().get()] = subRows.size() - 1;
      }
    }
    model.Reset();
  };
  fill(6);
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 1);
  EXPECT_EQ(model.rowCount(model.index(1, 0)), 0);
  proxy.sort(1, Qt::AscendingOrder);
  proxy.SetSearch("NÉV 3");
  proxy.SetSearch("");
  proxy.sort(3, Qt::DescendingOrder);
  fill(0);
  EXPECT_EQ(proxy.rowCount(), 0);
  fill(3);
  EXPECT_EQ(proxy.rowCount(), 3);
  proxy.SetSearch("SZERZŐDÉS");
  proxy.Refilter();
}

TEST(RowTableModel, ObjectRowsCarryTheirOwnSubRowsAndTheWindowAnswersOtherRoles) {
  using Tester = QAbstractItemModelTester;
  TRowTableModel model;
  model.SetColumns({{"Tétel", -1,
                     [](const TMySQLRow& r) {
                       const auto& o = static_cast<const TObjectRow&>(r);
                       return QStringLiteral("%1/%2").arg(o.Index()).arg(o.SubIndex());
                     },
                     TSortKind::Text, 100}});
  TRowTableModel::THooks hooks;
  hooks.cellData = [](TMySQLRow* row, int, int role) -> QVariant {
    if (role != Qt::ForegroundRole) return {};
    return static_cast<TObjectRow*>(row)->SubIndex() < 0 ? QVariant() : QVariant(QBrush(Qt::red));
  };
  model.SetHooks(hooks);
  Tester tester(&model, Tester::FailureReportingMode::Fatal);
  for (int i = 0; i < 2; ++i) {
    auto row = std::make_unique<TObjectRow>(i);
    for (int k = 0; k <= i; ++k) row->SubRows.push_back(std::make_unique<TObjectRow>(i, k));
    model.Rows().push_back(std::move(row));
  }
  model.Reset();
  const QModelIndex second = model.index(1, 0);
  ASSERT_EQ(model.rowCount(second), 2);
  EXPECT_EQ(model.index(1, 0, second).data().toString(), "1/1");
  EXPECT_EQ(model.index(1, 0, second).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
  EXPECT_FALSE(second.data(Qt::ForegroundRole).isValid());
  EXPECT_FALSE(model.index(2, 0, second).isValid());
}
