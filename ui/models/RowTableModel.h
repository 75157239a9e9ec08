#pragma once
// The rows of a list window as a two-level item model, shown through a column
// table. The model owns the rows (a window refills Rows() and calls Reset());
// sub-rows (a partner's contracts) stay with whoever makes them and are asked
// for through a hook, or are a TObjectRow's own. Cells are computed on demand
// from the column table; a window may replace the cell text and the order
// through hooks, answer the other roles (colours, fonts, check marks), and
// reach the table's own answers through ColumnText and CompareByColumn. A node
// that no longer has its row shows "<error>".
#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/db/MySQLConnection.h"

namespace ledvik {

// How a column orders its rows.
enum class TSortKind {
  ByField,  // by the kind the server gave the shown field (numbers, amounts, texts)
  Text,     // upper-case texts, in the locale's order
  Number,   // whole numbers by value; texts that are not numbers as texts
  Amount,   // amounts; closer than a hundredth counts as equal
};

struct TListColumn {
  QString caption;
  int field = -1;  // the row's field shown; ignored when getter is set
  std::function<QString(const TMySQLRow& row)> getter;
  TSortKind sort = TSortKind::ByField;
  int width = 80;
};
using TColumnTable = std::vector<TListColumn>;

// A row as one sort meets it: its place among the rows the sort orders (its
// row number in the list), or -1 where it has none (a sub-row).
struct TSortRow {
  TMySQLRow* row = nullptr;
  int slot = -1;
};

// The order of two rows within one sort: <0, 0 or >0.
using TRowOrder = std::function<int(const TSortRow& a, const TSortRow& b)>;

// An order over keys: make(row) is called once a row, when the sort first
// meets it, and compare(keyA, keyB) orders the keys. The keys stand in a
// table by slot, so a comparison finds its two by index (a row without a
// slot by a hash look-up). For one sort: a row whose fields change
// afterwards keeps its old key; a slot another row has taken since (the
// list changed under the order) gets that row's key.
template <typename Make, typename Compare>
TRowOrder OrderByKeys(Make make, Compare compare) {
  using Key = std::invoke_result_t<Make&, TMySQLRow*>;
  struct TKeys {
    std::vector<const TMySQLRow*> rowOf;  // by slot: whose key stands there
    std::vector<std::optional<Key>> bySlot;
    std::unordered_map<const TMySQLRow*, Key> others;  // rows without a slot
  };
  auto keys = std::make_shared<TKeys>();
  return [keys, make = std::move(make), compare = std::move(compare)](const TSortRow& a, const TSortRow& b) mutable {
    // The table grows before either key is taken from it.
    const size_t needed = size_t(std::max(a.slot, b.slot) + 1);
    if (keys->bySlot.size() < needed) {
      keys->bySlot.resize(needed);
      keys->rowOf.resize(needed, nullptr);
    }
    const auto keyOf = [&](const TSortRow& r) -> const Key& {
      if (r.slot < 0) {
        auto found = keys->others.find(r.row);
        if (found == keys->others.end()) found = keys->others.emplace(r.row, make(r.row)).first;
        return found->second;  // stays where it is when the map grows
      }
      std::optional<Key>& key = keys->bySlot[size_t(r.slot)];
      if (!key || keys->rowOf[size_t(r.slot)] != r.row) {
        key.emplace(make(r.row));
        keys->rowOf[size_t(r.slot)] = r.row;
      }
      return *key;
    };
    const Key& x = keyOf(a);
    return compare(x, keyOf(b));
  };
}

// A shown row that stands for one of the window's own objects (a batch and
// its items, an administrator and the payments): the window finds the object
// again by the numbers the row keeps, and the rows under it are the row's own.
class TObjectRow : public TMySQLRow {
 public:
  explicit TObjectRow(int index, int subIndex = -1) : FIndex(index), FSubIndex(subIndex) {}
  int Index() const { return FIndex; }
  int SubIndex() const { return FSubIndex; }
  TRowList SubRows;

 private:
  int FIndex;
  int FSubIndex;
};

// A row of texts, one field a cell, for a list whose window makes its texts
// itself; the fields have no names.
std::unique_ptr<TMySQLRow> MakeTextRow(const QStringList& cells);

class TRowTableModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  // What a window decides instead of the column table; an empty hook leaves
  // the table's answer.
  struct THooks {
    std::function<QString(TMySQLRow* row, int column)> cellText;
    std::function<int(TMySQLRow* a, TMySQLRow* b, int column)> compare;
    std::function<int(TMySQLRow* row)> subRowCount;
    std::function<TMySQLRow*(TMySQLRow* row, int index)> subRow;
    // Any role but the text shown; an empty answer leaves the view's default.
    std::function<QVariant(TMySQLRow* row, int column, int role)> cellData;
    // What an operator may change in a cell (a check mark) beside selecting
    // it, and the change itself: true when it was taken.
    std::function<Qt::ItemFlags(TMySQLRow* row, int column)> flags;
    std::function<bool(TMySQLRow* row, int column, const QVariant& value, int role)> setCellData;
  };

  explicit TRowTableModel(QObject* parent = nullptr);

  void SetHooks(THooks hooks) { FHooks = std::move(hooks); }
  // The order of one sort by a column, asked as the sort starts and kept
  // until it ends: a window whose cells cost more to work out than to
  // compare makes each row's key once instead of twice a comparison. An
  // empty hook or answer: Compare.
  void SetSortOrderHook(std::function<TRowOrder(int column)> hook) { FSortOrderHook = std::move(hook); }
  void SetColumns(TColumnTable columns);
  // Tooltips of the captions, in column order: what a short caption stands for.
  void SetColumnHints(QStringList hints) { FHints = std::move(hints); }
  // Appends a column; answers its number.
  int AddColumn(TListColumn column);
  const TColumnTable& Columns() const { return FColumns; }
  int ColumnCount() const { return int(FColumns.size()); }

  TRowList& Rows() { return FRows; }
  const TRowList& Rows() const { return FRows; }
  // After the rows (or their sub-rows) were refilled: views start over.
  void Reset();
  // After one top-level row's fields changed in place: views show it again.
  void RowChanged(int row);

  // The row a node of this model shows; none for an invalid or stale node.
  TMySQLRow* RowOf(const QModelIndex& node) const;
  // The cell text as the column table gives it (the window's hook aside).
  QString ColumnText(TMySQLRow* row, int column) const;
  // The column table's order of two rows: <0, 0 or >0.
  int CompareByColumn(TMySQLRow* a, TMySQLRow* b, int column) const;
  // The order a sorting proxy uses: the window's hook, else the table's.
  int Compare(TMySQLRow* a, TMySQLRow* b, int column) const;
  // The order of one sort by column: the sort-order hook's, else Compare.
  TRowOrder SortOrder(int column) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  int SubRowCount(TMySQLRow* row) const;
  TMySQLRow* SubRow(TMySQLRow* row, int index) const;

  TColumnTable FColumns;
  QStringList FHints;
  TRowList FRows;
  THooks FHooks;
  std::function<TRowOrder(int column)> FSortOrderHook;
};

}  // namespace ledvik
