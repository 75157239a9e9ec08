#include "ui/models/RowTableModel.h"

#include "core/Basics.h"

namespace ledvik {

namespace {

// Internal id of a top-level node; a sub-row's node carries its parent row + 1.
constexpr quintptr kTopLevel = 0;

int Sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CompareTexts(const QString& a, const QString& b) { return a.toUpper().localeAwareCompare(b.toUpper()); }

}  // namespace

TRowTableModel::TRowTableModel(QObject* parent) : QAbstractItemModel(parent) {}

void TRowTableModel::SetColumns(TColumnTable columns) {
  beginResetModel();
  FColumns = std::move(columns);
  endResetModel();
}

int TRowTableModel::AddColumn(TListColumn column) {
  const int n = ColumnCount();
  beginInsertColumns({}, n, n);
  FColumns.push_back(std::move(column));
  endInsertColumns();
  return n;
}

void TRowTableModel::Reset() {
  beginResetModel();
  endResetModel();
}

int TRowTableModel::SubRowCount(TMySQLRow* row) const { return FHooks.subRowCount ? FHooks.subRowCount(row) : 0; }

TMySQLRow* TRowTableModel::SubRow(TMySQLRow* row, int index) const {
  return FHooks.subRow ? FHooks.subRow(row, index) : nullptr;
}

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
  const TListColumn* c = column >= 0 && column < ColumnCount() ? &FColumns[size_t(column)] : nullptr;
  if (c && c->getter) return c->getter(*row);
  const int field = c ? c->field : column;
  TMySQLField* f = field >= 0 && field < row->FieldCount() ? row->GetField(field) : nullptr;
  return f ? f->AsString() : QString();
}

int TRowTableModel::CompareByColumn(TMySQLRow* a, TMySQLRow* b, int column) const {
  if (!a || !b) return 0;
  const TListColumn* c = column >= 0 && column < ColumnCount() ? &FColumns[size_t(column)] : nullptr;
  const int field = c ? c->field : column;
  TSortKind kind = c ? c->sort : TSortKind::ByField;
  if (kind == TSortKind::ByField) {
    if (c && c->getter) {
      kind = TSortKind::Text;
    } else {
      if (field < 0 || field >= a->FieldCount() || field >= b->FieldCount()) return 0;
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

QModelIndex TRowTableModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount()) return {};
  if (!parent.isValid()) return row < int(FRows.size()) ? createIndex(row, column, kTopLevel) : QModelIndex();
  if (parent.internalId() != kTopLevel) return {};
  return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex TRowTableModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kTopLevel) return {};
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
  if (role != Qt::DisplayRole) return {};
  TMySQLRow* row = RowOf(index);
  if (!row) return QStringLiteral("<error>");
  return FHooks.cellText ? FHooks.cellText(row, index.column()) : ColumnText(row, index.column());
}

QVariant TRowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount()) return {};
  if (role == Qt::DisplayRole) return FColumns[size_t(section)].caption;
  if (role == Qt::InitialSortOrderRole) return int(Qt::AscendingOrder);  // a new sort column starts ascending
  return {};
}

}  // namespace ledvik
