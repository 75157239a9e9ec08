/*
 * Draws the two kinds of rows in the partners tree. The constructor keeps the delegate the view
 * already had and listens for opened partners and inserted rows, so that SpanContracts can stretch
 * contract nodes over all columns. During painting, paint sends contract rows to PaintContract and
 * passes the others to the kept delegate, with a grey text colour when the row's status is
 * deleted.
 */
#include "customers/PartnersListPainting.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QTreeView>

#include "core/db/RowAccess.h"
#include "data/PartnerDataObject.h"
#include "data/clients/PartnerList.h"

namespace ledvik {

namespace {

const QColor kSelectedContract(166, 202, 240);  // sky blue

bool IsContractNode(const QModelIndex& index) { return index.isValid() && index.parent().isValid(); }

}  // namespace

QColor DeletedPartnerColor() { return QColor(128, 128, 128); }

// Build this before installing it on the view: the delegate found here is the one that partner
// rows are later painted with.
TPartnersListDelegate::TPartnersListDelegate(QTreeView* view, std::function<TMySQLRow*(const QModelIndex&)> rowOf)
    : QStyledItemDelegate(view), FView(view), FPartnerDelegate(view->itemDelegate()), FRowOf(std::move(rowOf)) {
  // Spans are set where contract rows come into sight: when their partner
  // opens, and when rows are inserted under an open partner.
  connect(view, &QTreeView::expanded, this, [this](const QModelIndex& partner) {
    SpanContracts(partner, 0, FView->model()->rowCount(partner) - 1);
  });
  // The model must be set by now, or contracts inserted later under an open partner stay
  // unspanned.
  if (QAbstractItemModel* model = FView->model())
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
      if (parent.isValid() && !parent.parent().isValid() && FView->isExpanded(parent))
        SpanContracts(parent, first, last);
    });
}

void TPartnersListDelegate::SpanContracts(const QModelIndex& partner, int first, int last) {
  for (int i = first; i <= last; ++i) FView->setFirstColumnSpanned(i, partner, true);
}

void TPartnersListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const TMySQLRow* row = IsContractNode(index) ? FRowOf(index) : nullptr;
  // A child node without a row, or whose row is a partner, falls through to the partner drawing.
  if (row && !dynamic_cast<const TPartnerDataObject*>(row)) {
    if (index.column() == 0) PaintContract(painter, option, *row);
    return;
  }
  QStyleOptionViewItem partner(option);
  const TMySQLRow* shown = FRowOf(index);
  if (shown && TextAt(shown, partner_col::kStatus) == u"deleted")
    partner.palette.setColor(QPalette::Text, DeletedPartnerColor());
  if (FPartnerDelegate)
    FPartnerDelegate->paint(painter, partner, index);
  else
    QStyledItemDelegate::paint(painter, partner, index);
}

void TPartnersListDelegate::PaintContract(QPainter* painter, const QStyleOptionViewItem& option,
                                          const TMySQLRow& contract) const {
  painter->save();
  const QRect rect = option.rect;
  const bool selected = option.state & QStyle::State_Selected;
  painter->fillRect(rect, selected ? kSelectedContract : option.palette.color(QPalette::Base));
  QFont font(QStringLiteral("Courier New"), option.font.pointSize());
  font.setStyleHint(QFont::TypeWriter);
  const QColor text = option.palette.color(QPalette::Text);
  int x = rect.left() + 50;
  const QStringList tags = contract.Tags();
  for (int i = 0; i < tags.size(); ++i) {
    font.setBold(i == 0 || i == 5);
    painter->setFont(font);
    painter->setPen(i == 4 ? QColor(Qt::red) : text);
    // Measured after the weight is set, since bold text can be wider. If the first tag is 40
    // pixels wide, the second starts 50 + 40 + 10 = 100 pixels from the left edge.
    const int width = QFontMetrics(font).horizontalAdvance(tags[i]);
    painter->drawText(QRect(x, rect.top() + 2, width + 1, rect.height() - 2), Qt::AlignLeft | Qt::AlignTop, tags[i]);
    x += width + 10;
  }
  painter->restore();
}

}  // namespace ledvik
