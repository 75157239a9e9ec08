#pragma once
// The settings every flat list of rows shares: no tree decoration, rows of
// one height selected whole and one at a time, no editing in place.
class QTreeView;

namespace ledvik {

void MakeRowList(QTreeView* list);

}  // namespace ledvik
