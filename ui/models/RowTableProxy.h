#pragma once
// Sort and search over a TRowTableModel: rows order by the model's Compare,
// and a row is shown when it matches the search text (upper case; empty
// matches all) and the window's row test. The number of visible records (the
// rows; a sub-row is part of its row's record) is counted once after each
// change of rows, filter or search, not on every status-line tick.
#include <QSortFilterProxyModel>
#include <functional>

#include "ui/models/RowTableModel.h"

namespace ledvik {

class TRowTableProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  struct THooks {
    // Whether a row holds the upper-case search text; empty: MatchesColumns.
    std::function<bool(TMySQLRow* row, const QString& upperSearch)> matches;
    // The window's own row test, given the node of the source model.
    std::function<bool(const QModelIndex& sourceNode)> visible;
  };

  explicit TRowTableProxy(TRowTableModel* source, QObject* parent = nullptr);

  void SetHooks(THooks hooks) { FHooks = std::move(hooks); }
  TRowTableModel* Table() const { return FTable; }
  TMySQLRow* RowOf(const QModelIndex& node) const { return FTable->RowOf(mapToSource(node)); }

  // Sets the search and filters again.
  void SetSearch(const QString& upperSearch);
  // Sorts by the model's order of that column (TRowTableModel::SortOrder),
  // asked anew for each sort.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  const QString& Search() const { return FSearch; }
  // Filters again (the window's row test changed) and sorts the shown rows
  // again by the list's sort column.
  void Refilter();
  // Whether any column but the first (the id) shows the search text.
  bool MatchesColumns(TMySQLRow* row, const QString& upperSearch) const;

  // Visible rows, their sub-rows not counted.
  int VisibleCount() const;
  // How many times the visible nodes were counted (tests).
  int Counts() const { return FCounts; }

 protected:
  // Whether a row shows sub-rows, from the source: the base answers by
  // keeping a mapping of the row asked, and a tree view asks it of every row
  // of the list when it lays the list out.
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  void Stale() { FCountStale = true; }

  TRowTableModel* FTable;
  THooks FHooks;
  // The order the last sort asked for. The base also sorts by itself, when it
  // maps the rows anew after the model changed: that sort asks for it again.
  mutable TRowOrder FSortOrder;
  mutable int FSortOrderColumn = -1;
  void ForgetSortOrder() const { FSortOrder = {}; }
  QString FSearch;
  mutable int FVisible = 0;
  mutable bool FCountStale = true;
  mutable int FCounts = 0;
};

}  // namespace ledvik
