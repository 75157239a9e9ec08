#pragma once
// The column layout of a list kept per user as comma text, under the window name
// + "_ListHeader": sort column, "ascending"/"descending", one "index=position"
// per column, one "1"/"0" visibility per column, one width per column. The
// header also remembers the width of a hidden column, which Qt does not report.
#include <QHash>
#include <QString>

class QHeaderView;
class QTreeView;

namespace ledvik {

class TListHeader {
 public:
  explicit TListHeader(QHeaderView* header) : FHeader(header) {}

  QString Text() const;
  // An empty text gives each column its caption width plus 15 pixels and
  // sorts by column 0, ascending; those columns, and the columns a shorter
  // text does not reach, are fitted to their contents at the first load
  // (FitUnsizedColumns). A text for another number of columns applies to the
  // columns both have. Throws ConversionError on an unreadable position; the
  // items before it stay applied.
  void ApplyText(const QString& text);

  void SetColumnVisible(int column, bool visible);
  bool IsColumnVisible(int column) const;
  void SetColumnWidth(int column, int width);
  int ColumnWidth(int column) const;

  QHeaderView* Header() const { return FHeader; }

 private:
  QHeaderView* FHeader;
  QHash<int, int> FHiddenWidths;
};

QString ListHeaderKey(const QString& windowName);

// Widens each column that got no stored width to its contents, at most
// maxWidth pixels, once the list has rows; stored widths are left alone.
void FitUnsizedColumns(QTreeView* view, int maxWidth = 360);

}  // namespace ledvik
