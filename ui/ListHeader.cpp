/*
 * Turns the state of a header view into one comma text and back. Text writes the sort column,
 * positions, visibility and widths, and ApplyText replays them in that order through the class's
 * own setters, so hidden columns keep a width too. Columns left without a stored width are noted
 * in a property on the header itself, where FitUnsizedColumns picks them up once the view has
 * rows.
 */
#include "ui/ListHeader.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>
#include <QVariant>

#include "core/Basics.h"

namespace ledvik {

namespace {
const QString kAscending = QStringLiteral("ascending");
const QString kDescending = QStringLiteral("descending");
// The header's columns that got no stored width, until the first load fits them.
const char* const kUnsizedProperty = "ledvikUnsizedColumns";

// Notes the columns from number from onward. With none left the property is cleared, so a complete
// text also cancels the marks of an earlier ApplyText.
void MarkUnsized(QHeaderView* header, int from) {
  QList<QVariant> columns;
  for (int i = from; i < header->count(); ++i) columns << i;
  header->setProperty(kUnsizedProperty, columns.isEmpty() ? QVariant() : QVariant(columns));
}
}  // namespace

void FitUnsizedColumns(QTreeView* view, int maxWidth) {
  QHeaderView* header = view->header();
  const QList<QVariant> columns = header->property(kUnsizedProperty).toList();
  // An empty list returns with the marks still in place, so a later call with rows can do the
  // fitting.
  if (columns.isEmpty() || !view->model() || view->model()->rowCount() == 0) return;
  // Cleared before the loop: the fitting happens once, and widths the user sets afterwards are not
  // widened again.
  header->setProperty(kUnsizedProperty, QVariant());
  for (const QVariant& c : columns) {
    const int column = c.toInt();
    if (column >= header->count() || header->isSectionHidden(column)) continue;
    // Public on the base class; the tree view's own measure answers.
    const int contents = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column);
    // With maxWidth 360, contents of 500 and a caption of 90 give 360; contents of 60 give 90.
    const int fitted = qMin(maxWidth, qMax(contents, header->sectionSizeHint(column)));
    if (fitted > header->sectionSize(column)) header->resizeSection(column, fitted);
  }
}

QString ListHeaderKey(const QString& windowName) { return windowName + QStringLiteral("_ListHeader"); }

void TListHeader::SetColumnVisible(int column, bool visible) {
  if (visible == IsColumnVisible(column)) return;
  // Read before hiding, because Qt reports size 0 for a hidden section.
  if (!visible) FHiddenWidths[column] = FHeader->sectionSize(column);
  FHeader->setSectionHidden(column, !visible);
  if (visible && FHiddenWidths.contains(column)) FHeader->resizeSection(column, FHiddenWidths.take(column));
}

bool TListHeader::IsColumnVisible(int column) const { return !FHeader->isSectionHidden(column); }

void TListHeader::SetColumnWidth(int column, int width) {
  if (IsColumnVisible(column))
    FHeader->resizeSection(column, width);
  else
    FHiddenWidths[column] = width;
}

int TListHeader::ColumnWidth(int column) const {
  if (IsColumnVisible(column)) return FHeader->sectionSize(column);
  // The default size answers for a column that was hidden without going through this class.
  return FHiddenWidths.value(column, FHeader->defaultSectionSize());
}

QString TListHeader::Text() const {
  const int n = FHeader->count();
  QStringList items;
  items << QString::number(FHeader->sortIndicatorSection() < 0 ? 0 : FHeader->sortIndicatorSection());
  items << (FHeader->sortIndicatorOrder() == Qt::AscendingOrder ? kAscending : kDescending);
  for (int i = 0; i < n; ++i) items << QStringLiteral("%1=%2").arg(i).arg(FHeader->visualIndex(i));
  for (int i = 0; i < n; ++i) items << (IsColumnVisible(i) ? QStringLiteral("1") : QStringLiteral("0"));
  for (int i = 0; i < n; ++i) items << QString::number(ColumnWidth(i));
  return JoinCommaText(items);
}

void TListHeader::ApplyText(const QString& text) {
  const int n = FHeader->count();
  if (text.isEmpty()) {
    // A fresh list sorts ascending; Qt's header starts out descending.
    FHeader->setSortIndicator(0, Qt::AscendingOrder);
    const QAbstractItemModel* model = FHeader->model();
    for (int i = 0; i < n; ++i) {
      const QString caption = model ? model->headerData(i, FHeader->orientation()).toString() : QString();
      SetColumnWidth(i, FHeader->fontMetrics().horizontalAdvance(caption) + 15);
    }
    MarkUnsized(FHeader, 0);
    return;
  }
  const QStringList items = SplitCommaText(text);
  // The stored text holds m columns; its three runs start at 2, 2 + m and 2 + 2m.
  const int m = (items.size() - 2) / 3;
  // Eleven items give m = 3. A single item gives -1 / 3, which is 0, so no column is touched and
  // all are marked unsized below.
  const int k = qMin(n, m);
  const int sortColumn = StrToIntDef(items.value(0), 0);
  FHeader->setSortIndicator(sortColumn, items.value(1) == kAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  for (int i = 0; i < k; ++i) {
    // A pair without "=" leaves the position text empty, and StrToInt throws on it. An unreadable
    // or foreign column number falls back to column 0.
    const QString pair = items[2 + i];
    const int eq = pair.indexOf(u'=');
    int column = StrToIntDef(pair.left(eq), -1);
    if (column < 0 || column >= n) column = 0;
    const int position = StrToInt(eq < 0 ? QString() : pair.mid(eq + 1));
    // The current visual index is looked up for each move, since earlier moves shift the sections.
    // A position of 9 among 4 columns becomes 3.
    FHeader->moveSection(FHeader->visualIndex(column), qBound(0, position, n - 1));
  }
  for (int i = 0; i < k; ++i) SetColumnVisible(i, items[2 + m + i] == QStringLiteral("1"));
  for (int i = 0; i < k; ++i) {
    const int at = 2 + 2 * m + i;
    if (at < items.size()) SetColumnWidth(i, StrToIntDef(items[at], 50));
  }
  MarkUnsized(FHeader, k);
}

}  // namespace ledvik
