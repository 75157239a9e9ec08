#pragma once
// The settings every flat list of rows shares: no tree decoration, rows of
// one height selected whole and one at a time, no editing in place.
class QTreeView;

namespace ledvik {

class TRowTableModel;

void MakeRowList(QTreeView* list);
// The list's columns take the widths of its model's column table.
void ApplyColumnWidths(QTreeView* list, const TRowTableModel& model);

}  // namespace ledvik
