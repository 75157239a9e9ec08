#pragma once
// The multi-line cells of the old lists, drawn one way by every list that has
// them: the text split at its line breaks (CR LF or LF), each line 13 pixels
// high, 8 pixels right of the area's left edge, from one pixel below its top.
#include <QRect>
#include <QString>

class QPainter;

namespace ledvik {

void DrawCellLines(QPainter* painter, const QRect& area, const QString& text);

}  // namespace ledvik
