#pragma once
// How the partners list draws its rows: a contract row is one line across the
// whole list of its six tags in a fixed-pitch font (the number in bold, the
// billing-suspended tag in red, the address in bold); a deleted partner's
// row is grey.
#include <QStyledItemDelegate>

#include <functional>

class QTreeView;

namespace ledvik {

class TMySQLRow;

// The grey of a deleted partner's row.
QColor DeletedPartnerColor();

class TPartnersListDelegate : public QStyledItemDelegate {
 public:
  // rowOf: the row a node of the view shows. Partner rows are drawn by the
  // view's delegate so far (kept, not owned).
  TPartnersListDelegate(QTreeView* view, std::function<TMySQLRow*(const QModelIndex&)> rowOf);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void PaintContract(QPainter* painter, const QStyleOptionViewItem& option, const TMySQLRow& contract) const;
  // A contract row takes the whole width of the list.
  void SpanContracts(const QModelIndex& partner, int first, int last);

  QTreeView* FView;
  QAbstractItemDelegate* FPartnerDelegate;
  std::function<TMySQLRow*(const QModelIndex&)> FRowOf;
};

}  // namespace ledvik
