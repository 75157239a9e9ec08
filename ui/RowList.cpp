/*
 * Gives flat row lists their common view settings and copies column widths from the model's table
 * by index.
 */
#include "ui/RowList.h"

#include <QTreeView>

#include "ui/models/RowTableModel.h"

namespace ledvik {

void MakeRowList(QTreeView* list) {
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ApplyColumnWidths(QTreeView* list, const TRowTableModel& model) {
  // The view needs its model first: widths for columns it lacks are dropped.
  for (int i = 0; i < model.ColumnCount(); ++i) list->setColumnWidth(i, model.Columns()[size_t(i)].width);
}

}  // namespace ledvik
