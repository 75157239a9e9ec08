#pragma once
// The ageing view that the receivables and the incoming-invoice lists share:
// the dark panel at the list's right edge with one sum per category in the
// category's colour and their total, and the row background of a category
// (a selected row keeps a shade of it). The categories themselves are
// AgeingCategory's.
#include <QColor>

class QFrame;
class QLabel;
class QWidget;

namespace ledvik {

struct TAgeingPanel {
  QFrame* panel = nullptr;  // "pnlKorositas", hidden until the view is switched on
  QLabel* sums[7] = {};     // "lKorositas1" ... "lKorositas7"
  QLabel* total = nullptr;  // "lKorositasOsszes"
};

// Puts the panel right of the list, in the list's place in its layout.
TAgeingPanel AddAgeingPanel(QWidget* list, const QString& emptySum);
// The sums and their total as whole forints with " Ft"; sums[0] is unused.
void ShowAgeingSums(const TAgeingPanel& panel, const qint64 (&sums)[8]);
// The row's background in the ageing view: its category's colour (base for
// none), ANDed with sky blue when selected.
QColor AgeingRowBackground(int category, bool selected, const QColor& base);

}  // namespace ledvik
