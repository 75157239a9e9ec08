#pragma once
// The multi-line cells of the old lists, drawn one way by every list that has
// them: the text split at its line breaks (CR LF or LF), each line 13 pixels
// high, 8 pixels right of the area's left edge, from one pixel below its top.
#include <QColor>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class QPainter;

namespace ledvik {

void DrawCellLines(QPainter* painter, const QRect& area, const QString& text);

// How one cell of a row looks.
struct TCellLook {
  QColor background;
  QColor text;
  bool bold = false;
  bool italic = false;
};

// A list's cells drawn as DrawCellLines draws them, over the look its window
// gives each cell, with a grid line at the bottom and rows of a fixed height.
class TLinesCellDelegate : public QStyledItemDelegate {
 public:
  using TLookOf = std::function<TCellLook(const QModelIndex& index, const QStyleOptionViewItem& option)>;
  TLinesCellDelegate(QObject* parent, int rowHeight, TLookOf lookOf);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int FRowHeight;
  TLookOf FLookOf;
};

}  // namespace ledvik
