#include "ui/models/RowTableProxy.h"

#include "core/TextUtils.h"

namespace ledvik {

TRowTableProxy::TRowTableProxy(TRowTableModel* source, QObject* parent) : QSortFilterProxyModel(parent), FTable(source) {
  setSourceModel(source);
  // Rows are sorted and filtered when the window asks, not on every change.
  setDynamicSortFilter(false);
  // Whatever changes the proxy's rows makes the count stale; sorting alone does not.
  connect(this, &QAbstractItemModel::modelReset, this, &TRowTableProxy::Stale);
  connect(this, &QAbstractItemModel::rowsInserted, this, &TRowTableProxy::Stale);
  connect(this, &QAbstractItemModel::rowsRemoved, this, &TRowTableProxy::Stale);
  // An order's keys are the rows' as they were: whatever changes the rows ends it.
  connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &TRowTableProxy::ForgetSortOrder);
  connect(source, &QAbstractItemModel::modelReset, this, &TRowTableProxy::ForgetSortOrder);
  connect(source, &QAbstractItemModel::dataChanged, this, &TRowTableProxy::ForgetSortOrder);
  connect(source, &QAbstractItemModel::rowsInserted, this, &TRowTableProxy::ForgetSortOrder);
  connect(source, &QAbstractItemModel::rowsRemoved, this, &TRowTableProxy::ForgetSortOrder);
  connect(source, &QAbstractItemModel::layoutChanged, this, &TRowTableProxy::ForgetSortOrder);
}

void TRowTableProxy::SetSearch(const QString& upperSearch) {
  FSearch = upperSearch;
  Refilter();
}

void TRowTableProxy::Refilter() {
  invalidateFilter();
  // Without dynamic sorting the rows a wider filter lets back in stand at the
  // end; the list's order is made again.
  if (sortColumn() >= 0) sort(sortColumn(), sortOrder());
  Stale();
}

void TRowTableProxy::sort(int column, Qt::SortOrder order) {
  // A window may have changed its rows without a signal before it sorts again.
  ForgetSortOrder();
  QSortFilterProxyModel::sort(column, order);
  ForgetSortOrder();
}

bool TRowTableProxy::MatchesColumns(TMySQLRow* row, const QString& upperSearch) const {
  for (int i = 1; i < FTable->ColumnCount(); ++i)
    if (UpperCased(FTable->ColumnText(row, i)).contains(upperSearch)) return true;
  return false;
}

int TRowTableProxy::VisibleCount() const {
  if (FCountStale) {
    // A sub-row (a partner's contract) belongs to its row's record; nor is
    // the proxy asked for a row's children, which would make it keep a
    // mapping for every row of the list.
    FVisible = rowCount();
    FCountStale = false;
    ++FCounts;
  }
  return FVisible;
}

bool TRowTableProxy::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return QSortFilterProxyModel::hasChildren(parent);
  const QModelIndex source = mapToSource(parent);
  for (int j = 0, n = FTable->rowCount(source); j < n; ++j)
    if (filterAcceptsRow(j, source)) return true;
  return false;
}

bool TRowTableProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  TMySQLRow* a = FTable->RowOf(left);
  TMySQLRow* b = FTable->RowOf(right);
  if (!a || !b) return false;
  if (!FSortOrder || FSortOrderColumn != left.column()) {
    FSortOrder = FTable->SortOrder(left.column());
    FSortOrderColumn = left.column();
  }
  // A row of the list has its row number as its slot; a sub-row has none.
  const auto slot = [](const QModelIndex& node) { return node.parent().isValid() ? -1 : node.row(); };
  return FSortOrder({a, slot(left)}, {b, slot(right)}) < 0;
}

bool TRowTableProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const QModelIndex node = FTable->index(sourceRow, 0, sourceParent);
  TMySQLRow* row = FTable->RowOf(node);
  if (!row) return true;
  const bool matches =
      FSearch.isEmpty() || (FHooks.matches ? FHooks.matches(row, FSearch) : MatchesColumns(row, FSearch));
  return matches && (!FHooks.visible || FHooks.visible(node));
}

}  // namespace ledvik
