#pragma once
// Reading a list window's cells through its view's model, as the window's
// operator sees them (sorted and filtered): a node by its path of row numbers
// from the top, its text and its colour, and selecting it as a click would.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QBrush>
#include <QItemSelectionModel>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace ledvik::test {

// The node at rows {top, child, ...} in the given column.
inline QModelIndex Node(const QAbstractItemView* view, std::initializer_list<int> rows, int column = 0) {
  const QAbstractItemModel* model = view->model();
  QModelIndex node;
  for (const int row : rows) node = model->index(row, 0, node);
  return column == 0 || !node.isValid() ? node : node.siblingAtColumn(column);
}

inline QString CellText(const QAbstractItemView* view, std::initializer_list<int> rows, int column = 0) {
  return Node(view, rows, column).data(Qt::DisplayRole).toString();
}

inline QColor CellColour(const QAbstractItemView* view, std::initializer_list<int> rows, int column = 0) {
  return Node(view, rows, column).data(Qt::ForegroundRole).value<QBrush>().color();
}

// How many rows are under the node (top-level rows for none).
inline int RowCount(const QAbstractItemView* view, std::initializer_list<int> rows = {}) {
  return view->model()->rowCount(Node(view, rows));
}

// The texts of the top-level rows in one column.
inline QStringList TopTexts(const QAbstractItemView* view, int column = 0) {
  QStringList texts;
  for (int i = 0; i < view->model()->rowCount(); ++i) texts << CellText(view, {i}, column);
  return texts;
}

// The first node at any depth whose text in the column is text; none when no node has it.
inline QModelIndex FindNode(const QAbstractItemView* view, const QString& text, int column = 0) {
  const QAbstractItemModel* model = view->model();
  return model->match(model->index(0, column), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

// Every node of the view's model, each before the rows under it.
inline QList<QModelIndex> AllNodes(const QAbstractItemView* view) {
  QList<QModelIndex> nodes;
  const QAbstractItemModel* model = view->model();
  const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int i = 0; i < model->rowCount(parent); ++i) {
      nodes << model->index(i, 0, parent);
      walk(nodes.back());
    }
  };
  walk({});
  return nodes;
}

// Adds the node's row to the selection.
inline void SelectRow(QAbstractItemView* view, const QModelIndex& node) {
  view->selectionModel()->select(node, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace ledvik::test
