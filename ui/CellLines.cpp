/*
 * Paints list cells that hold several lines of text. The delegate asks its FLookOf callback for
 * the colours and font style of a cell, fills the background, lets DrawCellLines place the text
 * and draws the grid line last, so the text cannot cover it. The callback is called unchecked and
 * must not be empty.
 */
#include "ui/CellLines.h"

#include <QPainter>
#include <QRegularExpression>

namespace ledvik {

void DrawCellLines(QPainter* painter, const QRect& area, const QString& text) {
  static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
  int top = area.top() + 1;
  for (const QString& line : text.split(lineBreak)) {
    painter->drawText(QRect(area.left() + 8, top, area.width() - 10, 13), Qt::AlignLeft | Qt::AlignVCenter, line);
    // From a top of 100 the lines start at 101, 114 and 127. Nothing stops at the area's bottom,
    // so three lines need a row of 40 pixels.
    top += 13;
  }
}

TLinesCellDelegate::TLinesCellDelegate(QObject* parent, int rowHeight, TLookOf lookOf)
    : QStyledItemDelegate(parent), FRowHeight(rowHeight), FLookOf(std::move(lookOf)) {}

void TLinesCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TCellLook look = FLookOf(index, option);
  painter->save();
  painter->fillRect(option.rect, look.background);
  QFont font = option.font;
  font.setBold(look.bold);
  font.setItalic(look.italic);
  painter->setFont(font);
  painter->setPen(look.text);
  DrawCellLines(painter, option.rect, index.data(Qt::DisplayRole).toString());
  painter->setPen(option.palette.color(QPalette::Midlight));
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->restore();
}

QSize TLinesCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), FRowHeight};
}

}  // namespace ledvik
