#include "ui/RowList.h"

#include <QTreeView>

namespace ledvik {

void MakeRowList(QTreeView* list) {
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

}  // namespace ledvik
