#include "ui/CellLines.h"

#include <QPainter>
#include <QRegularExpression>

namespace ledvik {

void DrawCellLines(QPainter* painter, const QRect& area, const QString& text) {
  static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
  int top = area.top() + 1;
  for (const QString& line : text.split(lineBreak)) {
    painter->drawText(QRect(area.left() + 8, top, area.width() - 10, 13), Qt::AlignLeft | Qt::AlignVCenter, line);
    top += 13;
  }
}

}  // namespace ledvik
