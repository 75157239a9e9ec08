#pragma once
// The rules of the preview page's pane of pending storno and credit
// documents that need no widgets: what a row shows, how two rows order, and
// the header a pending document gets when its sum is worked out again from
// its lines.
#include <QString>

namespace ledvik {

class TInvoice;

enum TStornoColumn { kStornoClient, kStornoRelated, kStornoSum, kStornoKind, kStornoPeriod, kStornoComment, kStornoColumnCount };

// The cell of a pending document's row; "-" for an empty one.
QString StornoCellText(const TInvoice& invoice, int column);
// <0, 0 or >0: the sum by value, the comment not at all, the others by
// their text ignoring case.
int CompareStornoRows(const TInvoice& a, const TInvoice& b, int column);

// The header worked out from the lines: the payable sum at the pay mode, what
// it differs from the lines' gross sum by, and the sum in words with that
// difference noted.
struct TStornoHead {
  qint64 sum = 0;
  double rounding = 0;
  QString sumText;
};
TStornoHead RecalcStornoHead(const TInvoice& invoice, bool csekkNoRound);

}  // namespace ledvik
