/*
 * Turns a pending storno or credit document into the texts of its list row, the order of two rows
 * and a recalculated header. Ordering goes through the cell text for the columns other than the
 * sum and the comment, so a change to a cell's text also changes how its column sorts. The
 * functions only read the document; storing a new header is left to the caller.
 */
#include "invoicing/AutoInvStorno.h"

#include <cmath>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "data/Invoice.h"
#include "data/invoices/Finalize.h"

namespace ledvik {

namespace {

QString OrDash(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

int CompareTexts(const QString& a, const QString& b) { return a.toUpper().localeAwareCompare(b.toUpper()); }

}  // namespace

QString StornoCellText(const TInvoice& inv, int column) {
  switch (column) {
    case kStornoClient:
      return OrDash(inv.FClientName);
    case kStornoRelated:
      return OrDash(inv.FStornoedNumberText);
    case kStornoSum:
      return FormatThousands(inv.FTotal) + QStringLiteral(" Ft");
    case kStornoKind:
      return inv.FStorno > 0 ? QStringLiteral("stornó") : inv.FCorrection ? QStringLiteral("jóváíró") : QStringLiteral("-");
    case kStornoPeriod:
      // A start in 2000 or earlier counts as no period, like an invalid date: 31 December 2000
      // gives "-".
      if (!inv.FPeriodStart.isValid() || inv.FPeriodStart.year() <= 2000) return QStringLiteral("-");
      return DateToDisplay(inv.FPeriodStart) + QStringLiteral(" - ") + DateToDisplay(inv.FPeriodEnd);
    case kStornoComment:
      return OrDash(inv.FComment);
    default:
      return QStringLiteral("-");
  }
}

int CompareStornoRows(const TInvoice& a, const TInvoice& b, int column) {
  if (column == kStornoSum) return a.FTotal < b.FTotal ? -1 : a.FTotal > b.FTotal ? 1 : 0;
  if (column == kStornoComment) return 0;
  return CompareTexts(StornoCellText(a, column), StornoCellText(b, column));
}

TStornoHead RecalcStornoHead(const TInvoice& invoice, bool csekkNoRound) {
  TStornoHead head;
  const double exact = InvoiceTotal(invoice);
  // The rule the finalisation rounds an invoice's sum by.
  head.sum = RoundInvoiceTotal(invoice, csekkNoRound);
  // Rounded to two decimals to drop binary residue before the zero test: lines of 1234.40 with a
  // sum of 1235 give 0.60, a sum of 1234 gives -0.40.
  head.rounding = std::round((double(head.sum) - exact) * 100.0) / 100.0;
  head.sumText = SzamToText(qint32(head.sum));
  if (!SameAmount(head.rounding, 0))
    head.sumText += QStringLiteral(" (Kerekítés: ") + FormatMoney(head.rounding) + QStringLiteral(" Ft)");
  return head;
}

}  // namespace ledvik
