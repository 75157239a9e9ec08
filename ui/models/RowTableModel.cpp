/*
 * Presents owned rows and their sub-rows as a two-level tree whose cells are worked out when a
 * view asks. A node holds no row pointer, only its position and its parent's, and RowOf turns that
 * back into a row with range checks, so data, flags and setData all go through it. Texts and
 * comparisons come from the column table unless a hook replaces them. Rows are changed from
 * outside through Rows(), so Reset or RowChanged must follow each change.
 */
#include "ui/models/RowTableModel.h"

#include "core/Basics.h"

namespace ledvik {

namespace {

// Internal id of a top-level node; a sub-row's node carries its parent row + 1.
constexpr quintptr kTopLevel = 0;

// Reduces a 64-bit difference to -1, 0 or 1; plain narrowing to int could turn 4294967296 into 0.
int Sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CompareTexts(const QString& a, const QString& b) { return a.toUpper().localeAwareCompare(b.toUpper()); }

}  // namespace

std::unique_ptr<TMySQLRow> MakeTextRow(const QStringList& cells) {
  auto row = std::make_unique<TMySQLRow>();
  for (const QString& cell : cells) row->AddField(QString(), cell);
  return row;
}

TRowTableModel::TRowTableModel(QObject* parent) : QAbstractItemModel(parent) {}

void TRowTableModel::SetColumns(TColumnTable columns) {
  beginResetModel();
  FColumns = std::move(columns);
  endResetModel();
}

int TRowTableModel::AddColumn(TListColumn column) {
  const int n = ColumnCount();
  // Views must hear of the insertion before the column exists; the old count is also the new
  // column's number.
  beginInsertColumns({}, n, n);
  FColumns.push_back(std::move(column));
  endInsertColumns();
  return n;
}

void TRowTableModel::Reset() {
  // The rows have already been replaced by now; the empty reset makes views and proxies drop their
  // old nodes and ask again.
  beginResetModel();
  endResetModel();
}

void TRowTableModel::RowChanged(int row) {
  if (row >= 0 && row < int(FRows.size()) && ColumnCount() > 0) emit dataChanged(index(row, 0), index(row, ColumnCount() - 1));
}

int TRowTableModel::SubRowCount(TMySQLRow* row) const {
  if (FHooks.subRowCount) return FHooks.subRowCount(row);
  // Only a TObjectRow carries sub-rows of its own; any other row counts none.
  const auto* own = dynamic_cast<const TObjectRow*>(row);
  return own ? int(own->SubRows.size()) : 0;
}

TMySQLRow* TRowTableModel::SubRow(TMySQLRow* row, int index) const {
  if (FHooks.subRow) return FHooks.subRow(row, index);
  const auto* own = dynamic_cast<const TObjectRow*>(row);
  return own && index >= 0 && index < int(own->SubRows.size()) ? own->SubRows[size_t(index)].get() : nullptr;
}

// Sub-row 2 under top-level row 4 has the internal id 5, so the parent is found at 5 - 1 = 4. Both
// levels are checked against the present sizes, because a view may still hold a node from before
// the rows shrank; such a node gives null.
TMySQLRow* TRowTableModel::RowOf(const QModelIndex& node) const {
  if (!node.isValid() || node.model() != this) return nullptr;
  if (node.internalId() == kTopLevel) return node.row() < int(FRows.size()) ? FRows[size_t(node.row())].get() : nullptr;
  const int parentRow = int(node.internalId() - 1);
  if (parentRow >= int(FRows.size())) return nullptr;
  TMySQLRow* parent = FRows[size_t(parentRow)].get();
  return node.row() < SubRowCount(parent) ? SubRow(parent, node.row()) : nullptr;
}

QString TRowTableModel::ColumnText(TMySQLRow* row, int column) const {
  if (!row) return {};
  // A column number outside the table is used as the row's field number instead.
  const TListColumn* c = column >= 0 && column < ColumnCount() ? &FColumns[size_t(column)] : nullptr;
  if (c && c->getter) return c->getter(*row);
  // Read without unpacking the row: a list keeps its rows packed.
  return row->Text(c ? c->field : column);
}

int TRowTableModel::CompareByColumn(TMySQLRow* a, TMySQLRow* b, int column) const {
  if (!a || !b) return 0;
  const TListColumn* c = column >= 0 && column < ColumnCount() ? &FColumns[size_t(column)] : nullptr;
  const int field = c ? c->field : column;
  TSortKind kind = c ? c->sort : TSortKind::ByField;
  if (kind == TSortKind::ByField) {
    if (c && c->getter) {
      // A getter's text has no field kind to go by, so it is ordered as text.
      kind = TSortKind::Text;
    } else {
      // Rows too short to have the field compare as equal.
      if (field < 0 || field >= a->FieldCount() || field >= b->FieldCount()) return 0;
      // The kind is taken from the first row's field alone, so both rows are expected to have the
      // same layout.
      const int fieldKind = a->FieldKind(field);
      kind = fieldKind == kExactNumber ? TSortKind::Number
             : fieldKind == kFloatNumber ? TSortKind::Amount
                                         : TSortKind::Text;
    }
  }
  const QString x = ColumnText(a, column), y = ColumnText(b, column);
  switch (kind) {
    case TSortKind::Number: {
      qint64 m = 0, n = 0;
      // Both texts must be whole numbers: 9 then comes before 10, while as texts 10 would come
      // first.
      if (TryStrToInt64(x, m) && TryStrToInt64(y, n)) return Sign(m - n);
      return CompareTexts(x, y);
    }
    case TSortKind::Amount:
      // Only the sign of the difference in hundredths counts, so amounts a
      // rounding apart sort as equal.
      return Sign(static_cast<qint64>((TMySQLField(x).AsFloat() - TMySQLField(y).AsFloat()) * 100.0));
    default:
      return CompareTexts(x, y);
  }
}

int TRowTableModel::Compare(TMySQLRow* a, TMySQLRow* b, int column) const {
  return FHooks.compare ? FHooks.compare(a, b, column) : CompareByColumn(a, b, column);
}

TRowOrder TRowTableModel::SortOrder(int column) const {
  if (FSortOrderHook)
    if (TRowOrder order = FSortOrderHook(column)) return order;
  // The order refers to this model, so it must not outlive it. Slots are ignored here, as no keys
  // are kept.
  return [this, column](const TSortRow& a, const TSortRow& b) { return Compare(a.row, b.row, column); };
}

QModelIndex TRowTableModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount()) return {};
  if (!parent.isValid()) return row < int(FRows.size()) ? createIndex(row, column, kTopLevel) : QModelIndex();
  // Sub-rows have no children, which limits the tree to two levels.
  if (parent.internalId() != kTopLevel || row >= rowCount(parent)) return {};
  // Adding 1 keeps the children of row 0 apart from top-level nodes, whose id is 0.
  return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex TRowTableModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kTopLevel) return {};
  // Parents are given in column 0, the only column for which rowCount reports children.
  return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int TRowTableModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(FRows.size());
  if (parent.internalId() != kTopLevel || parent.column() != 0) return 0;
  TMySQLRow* row = RowOf(parent);
  return row ? SubRowCount(row) : 0;
}

int TRowTableModel::columnCount(const QModelIndex&) const { return ColumnCount(); }

QVariant TRowTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole) {
    // The row is looked up only when a hook could answer, since views ask for many roles per cell.
    TMySQLRow* row = FHooks.cellData ? RowOf(index) : nullptr;
    return row ? FHooks.cellData(row, index.column(), role) : QVariant();
  }
  TMySQLRow* row = RowOf(index);
  if (!row) return QStringLiteral("<error>");
  return FHooks.cellText ? FHooks.cellText(row, index.column()) : ColumnText(row, index.column());
}

Qt::ItemFlags TRowTableModel::flags(const QModelIndex& index) const {
  const Qt::ItemFlags base = QAbstractItemModel::flags(index);
  TMySQLRow* row = FHooks.flags ? RowOf(index) : nullptr;
  // The hook can add abilities to a cell but not take away the basic ones.
  return row ? base | FHooks.flags(row, index.column()) : base;
}

bool TRowTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TMySQLRow* row = FHooks.setCellData ? RowOf(index) : nullptr;
  // A stale node, a missing hook or a refused change answers false, and views are not told of any
  // change.
  if (!row || !FHooks.setCellData(row, index.column(), value, role)) return false;
  emit dataChanged(index, index, {role});
  return true;
}

QVariant TRowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount()) return {};
  if (role == Qt::DisplayRole) return FColumns[size_t(section)].caption;
  // Hints may be fewer than the columns; a missing or empty one gives no tooltip.
  if (role == Qt::ToolTipRole && section < FHints.size() && !FHints[section].isEmpty()) return FHints[section];
  if (role == Qt::InitialSortOrderRole) return int(Qt::AscendingOrder);  // a new sort column starts ascending
  return {};
}

}  // namespace ledvik
