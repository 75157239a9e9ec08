/*
 * Turns cached invoices into the texts, the order and the filter answers of the preview list.
 * PreviewCellText builds a cell from the invoice and the row context, and ComparePreviewCells
 * later sorts by those finished texts, so the format of a cell also decides how its column sorts.
 * The filters look at the invoice's items or at its own fields instead. The functions keep no
 * state between calls, apart from two constant name lists; ApplyPreviewHeaderText is the one that
 * changes a widget.
 */
#include "invoicing/AutoInvPreview.h"

#include <QHeaderView>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/Vocabulary.h"
#include "core/db/RowAccess.h"
#include "data/CachedInvoice.h"
#include "data/LineAmount.h"
#include "ui/ListHeader.h"

namespace ledvik {

namespace {
const QString kBreak = QStringLiteral("\r\n");
const QString kAscending = QStringLiteral("ascending");

// Columns of the cached layout read here besides those the model names.
enum : int {
  // Positions in the cached row, not in the visible list; they must move together with the cached
  // layout, since fields are read by number.
  kPostalFlag = 4, kPostalName = 5, kPostalLine1 = 6, kPostalLine2 = 7, kFlagged = 26, kPostalZip = 27,
  kClientType = 29, kAdminName = 45, kAdminLogin = 46, kGeneratedAt = 47, kInvoiceMode = 49, kIssuer = 55,
};

QString Spaced(const QString& text) { return QString(text).replace(u';', u' '); }

// Reads the first ten characters as an ISO date, so "2024-03-05 10:20:00" becomes "2024.03.05."; a
// text that is no date comes back unchanged.
QString DottedDate(const QString& stored) {
  const QDate d = QDate::fromString(stored.left(10), Qt::ISODate);
  return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd.")) : stored;
}

// A negative mode on the invoice means it has none of its own: -1 with a default of 2 gives 2,
// which IsCashInvoice counts as cash.
int EffectivePayMode(const TCachedInvoice& invoice) {
  const int own = invoice.IntAt(cached_col::kPayMode);
  return own >= 0 ? own : invoice.IntAt(cached_col::kDefaultPayMode);
}

bool IsNumber(const QString& text, qint64& value) { return TryStrToInt64(text, value); }

// Shortens a name of several lines to its first and marks the cut with "...". A period item gets
// whole months from two upwards; below that, 30 days starting in April read "(1 hó)", but 30 days
// starting in March "(30 nap)", as March has 31. Quantity items show their count, other types the
// name alone.
QString ItemLine(const TInvItem& item) {
  QString line = FirstLine(item.FName);
  if (line.size() < item.FName.size()) line += QStringLiteral("...");
  if (item.FItemType == kItemPeriod) {
    const QDate start = item.FStartDate, end = item.FEndDate;
    const int months = WholeMonthsSpan(start, end);
    if (months >= 2)
      line += QStringLiteral(" (%1 hó)").arg(months);
    else if (start.isValid() && item.FDays == start.daysInMonth())
      line += QStringLiteral(" (1 hó)");
    else
      line += QStringLiteral(" (%1 nap)").arg(item.FDays);
  } else if (item.FItemType == kItemQuantity) {
    line += item.FExtraItemId == 0 ? QStringLiteral(" (%1 db)").arg(item.FDays)
                                   : QStringLiteral(" (") + QString::number(item.FDays) + u' ' + item.FUnit + u')';
  }
  return line;
}

// The net amount of a line as the sum columns show it.
double NetOf(const TInvItem& item, const TCachedInvoice& invoice, const InvoiceSettings& settings) {
  return item.GetNetAmount(settings, invoice.GetPeriodStart(), invoice.GetPeriodEnd());
}
}  // namespace

// The order must follow TPreviewColumn, because a column's number is its index here.
const QStringList& PreviewColumnCaptions() {
  static const QStringList captions = {
      "Nyomtatni", "Szerzödésszám", "Név és cím",      "Postázási név és cím", "Számla kelte",
      "Szolgáltatások", "Végösszeg", "Fizetési mód",   "Admin",                "Generálás ideje",
      "Számlázási mód", "Teljesítés", "Fizetési határidő", "Egyenleg",           "Lejárt tartozás",
      "Kibocsátó",      "ID"};
  return captions;
}

QString FirstLine(const QString& text) {
  const int at = text.indexOf(u'\n');
  if (at < 0) return text;
  return text.left(at > 0 && text[at - 1] == u'\r' ? at - 1 : at);
}

// Notes where each break begins, at the "\r" when there is one, so a cut leaves no stray "\r"
// behind.
QString CutCellText(const QString& text) {
  QList<int> breaks;
  for (int i = 0; i < text.size(); ++i)
    if (text[i] == u'\n') breaks << (i > 0 && text[i - 1] == u'\r' ? i - 1 : i);
  // ServicesText ends its last line with a break too, so three items give exactly three breaks and
  // lose just the closing one here.
  if (breaks.size() == 3) return text.left(breaks[2]);
  if (breaks.size() >= 4) return text.left(breaks[3]);
  return text;
}

bool IsFlagged(const TCachedInvoice& invoice) { return invoice.IntAt(kFlagged) == 1; }
bool IsCashInvoice(const TCachedInvoice& invoice) { return EffectivePayMode(invoice) == 2; }
bool IsCorrective(const TCachedInvoice& invoice) { return invoice.IntAt(cached_col::kCorrection) == 1; }

// daysTo leaves the first day out: 1 January to 1 February is 31, not more than January's 31 days,
// so it is no multi-month period; 2 February gives 32 and is. A missing date gives false.
bool IsMultiMonth(const TCachedInvoice& invoice) {
  const QDate start = invoice.DateAt(cached_col::kPeriodStart), end = invoice.DateAt(cached_col::kPeriodEnd);
  return start.isValid() && end.isValid() && start.daysTo(end) > start.daysInMonth();
}

QString ServicesText(const TCachedInvoice& invoice) {
  QString text;
  for (int i = 0; i < invoice.ItemCount() && i < 4; ++i) text += ItemLine(*invoice.GetItem(i)) + kBreak;
  if (invoice.ItemCount() > 3) text += QStringLiteral("...") + kBreak;
  return text;
}

// ComparePreviewCells recognises amounts by this " Ft" ending, so the two must change together.
QString TotalText(const TCachedInvoice& invoice, const InvoiceContext& context) {
  return FormatThousands(invoice.GetPayableTotal(context, invoice.IsCashOrCheque())) + QStringLiteral(" Ft");
}

QString PreviewCellText(const TCachedInvoice* invoice, int column, const TPreviewRowContext& context) {
  if (!invoice) return QStringLiteral("-");
  const TCachedInvoice& v = *invoice;
  const int client = v.IntAt(cached_col::kClientId);
  switch (column) {
    case kColMark: return QStringLiteral("Y");  // the window shows its mark
    case kColContract: return v.TextAt(cached_col::kContractNumber);
    case kColName:
      // An invoice with a payer shows the payer's name and address in place of the client's.
      if (v.IntAt(cached_col::kPayer) > 0)
        return Spaced(v.TextAt(cached_col::kPayerName)) + kBreak + Spaced(v.TextAt(cached_col::kPayerCity)) + kBreak +
               Spaced(v.TextAt(cached_col::kPayerAddress));
      return Spaced(v.TextAt(cached_col::kClientName)) + kBreak + Spaced(v.TextAt(cached_col::kClientCity)) + kBreak +
             Spaced(v.TextAt(cached_col::kClientAddress));
    case kColPostal: {
      if (v.IntAt(kPostalFlag) <= 0) return QString();
      const QString zip = v.TextAt(kPostalZip), line1 = v.TextAt(kPostalLine1);
      return Spaced(v.TextAt(kPostalName)) + kBreak + Spaced(zip.isEmpty() ? line1 : zip + u' ' + line1) + kBreak +
             Spaced(v.TextAt(kPostalLine2));
    }
    case kColIssue: return v.TextAt(cached_col::kIssueDate);
    case kColServices: return ServicesText(v);
    // Totals are looked up by cache id, not calculated here; an invoice missing from the context
    // shows "-".
    case kColTotal: return context.totals.value(v.IntAt(cached_col::kCacheId), QStringLiteral("-"));
    case kColPayMode: return PaymentModeName(EffectivePayMode(v));
    case kColAdmin: return v.TextAt(kAdminName) + QStringLiteral(" (") + v.TextAt(kAdminLogin) + u')';
    case kColGenerated: return v.TextAt(kGeneratedAt);
    case kColInvoiceMode:
      switch (v.IntAt(kInvoiceMode)) {
        case 0: return QStringLiteral("normál számla");
        case 1: return QStringLiteral("távszámla");
        case 2: return QStringLiteral("e-számla");
        default: return QString();
      }
    case kColFulfilment: return DottedDate(v.TextAt(cached_col::kFulfilmentDate));
    case kColDue: return DottedDate(v.TextAt(cached_col::kDueDate));
    case kColBalance:
      // "-" means the balances are not loaded yet. Once they are, a client missing from the hash
      // counts as 0, the value QHash returns for an unknown key.
      return context.balancesLoaded ? FormatThousands(context.balances.value(client)) + QStringLiteral(" Ft")
                                    : QStringLiteral("-");
    case kColOverdue:
      return context.balancesLoaded ? FormatThousands(context.overdue.value(client)) + QStringLiteral(" Ft")
                                    : QStringLiteral("-");
    case kColIssuer: {
      const QString issuer = v.TextAt(kIssuer);
      return issuer.isEmpty() ? context.companyName : issuer;
    }
    case kColId: return v.TextAt(cached_col::kCacheId);
    default: return QString();
  }
}

int ComparePreviewCells(const QString& a, const QString& b) {
  const QString x = FirstLine(a), y = FirstLine(b);
  qint64 i = 0, j = 0;
  if (IsNumber(x, i) && IsNumber(y, j)) return i < j ? -1 : (i > j ? 1 : 0);
  const QString ft = QStringLiteral(" Ft");
  if (x.contains(ft) && y.contains(ft)) {
    const auto bare = [&ft](QString t) {
      // Drops the suffix and the plain and no-break spaces between thousands: "9 900 Ft" and "12
      // 500 Ft" compare as 9900 and 12500, while as texts the "9" would sort last.
      return t.remove(ft).remove(QChar(0x00A0)).remove(u' ');
    };
    if (!IsNumber(bare(x), i) || !IsNumber(bare(y), j)) return 0;
    return i < j ? -1 : (i > j ? 1 : 0);
  }
  return QString::localeAwareCompare(x.toUpper(), y.toUpper());
}

// With a flagged and b not, the answer is true ascending and false descending; after the view's
// reversal a stands above b both times. Rows with the same flag are ordered by their cells, and
// equal cells give false, as a sort requires.
bool PreviewLessThan(bool flaggedA, const QString& a, bool flaggedB, const QString& b, bool ascending) {
  // The view reverses "less than" when it sorts descending.
  if (flaggedA != flaggedB) return ascending ? flaggedA : flaggedB;
  return ComparePreviewCells(a, b) < 0;
}

// The order must follow TItemFilter, whose values are the indexes into this list.
const QStringList& ItemFilterNames() {
  static const QStringList names = {
      "Összes számla",  "Bekötési díj", "Visszakapcsolási díj", "Késedelmi kamat", "Tört időszak",
      "Többletszolgáltatás", "Egyszeri tétel", "Kedvezmény", "Fixdíjas", "Lejárt tartozás",
      "Lejárt szerződés", "Vállalat", "Magánszemély", "Több havi számla", "Több szerződéshez tartozik"};
  return names;
}

bool MatchesItemFilter(int filter, const TCachedInvoice& invoice, const TItemFilterContext& context,
                       double* amount) {
  // Cleared before anything is tested, so a caller reusing its variable does not keep the sum of
  // the previous invoice.
  if (amount) *amount = 0;
  // The filters that look for one item: the first matching item's net amount is the sum.
  const auto anyItem = [&](auto&& test, bool summed) {
    // Stops at the first match: when two items fit, the second adds nothing to the amount.
    for (int i = 0; i < invoice.ItemCount(); ++i) {
      const TInvItem& it = *invoice.GetItem(i);
      if (!test(it)) continue;
      if (amount && summed) *amount = NetOf(it, invoice, context.settings);
      return true;
    }
    return false;
  };
  switch (filter) {
    case kFilterAll: return true;
    case kFilterInstallation:
      return anyItem([](const TInvItem& it) { return it.FName == u"Bekötési díj"; }, true);
    case kFilterReconnection:
      return anyItem(
          [&](const TInvItem& it) {
            // An id of 0 means no reconnection item is known, and then no item matches, rather
            // than those without an extra code.
            return it.FPackageId == 0 && context.reconnectionItemId > 0 && it.FExtraItemId == context.reconnectionItemId;
          },
          true);
    case kFilterLateInterest:
      return anyItem([](const TInvItem& it) { return it.FPackageId == kPackageLateInterest; }, true);
    case kFilterFractional:
      return anyItem(
          [&](const TInvItem& it) {
            // An item without its own start borrows the invoice's. Starting in April, 20 days are
            // fractional and 30 are not.
            const QDate start = it.FStartDate.isValid() ? it.FStartDate : invoice.GetPeriodStart();
            return it.FItemType == kItemPeriod && start.isValid() && it.FDays < start.daysInMonth();
          },
          false);
    case kFilterExtraService:
      return anyItem(
          [&](const TInvItem& it) {
            // The reconnection fee is left out because it has a filter of its own.
            return it.FPackageId == 0 && it.FExtraItemId > 0 && it.FExtraItemId != context.reconnectionItemId;
          },
          true);
    case kFilterOneOff: return anyItem([](const TInvItem& it) { return it.FOnceItemId > 0; }, true);
    case kFilterDiscount:
      return anyItem([](const TInvItem& it) { return it.FPackageId == kPackageDiscount; }, false);
    case kFilterFixedFee:
      return anyItem([](const TInvItem& it) { return it.FPackageId == kPackageFixedFee; }, false);
    case kFilterOverdue: return context.overdueClients.contains(invoice.IntAt(cached_col::kClientId));
    case kFilterExpired: return IsFlagged(invoice);
    case kFilterCompany: return invoice.TextAt(kClientType).compare(u"company", Qt::CaseInsensitive) == 0;
    case kFilterPerson: return invoice.TextAt(kClientType).compare(u"person", Qt::CaseInsensitive) == 0;
    case kFilterMultiMonth: return IsMultiMonth(invoice);
    // A line break in the contract number field means that it lists several contracts.
    case kFilterMultiContract: return invoice.TextAt(cached_col::kContractNumber).contains(u'\n');
    default: return false;
  }
}

// The extra code goes before the package id: code 42 gives 1000000042 whatever the package, while
// package 7 without a code gives 7.
qint64 PackageFilterKey(const TInvItem& item) {
  if (item.FExtraItemId != 0) return kExtraItemKeyBase + item.FExtraItemId;
  return item.FPackageId;
}

bool MatchesPackageFilter(const TCachedInvoice& invoice, qint64 key) {
  for (int i = 0; i < invoice.ItemCount(); ++i) {
    const TInvItem& it = *invoice.GetItem(i);
    // The size of the key tells its kind: above the base the extra code is compared, otherwise the
    // package id alone, whatever extra code the item has.
    if (key > kExtraItemKeyBase ? kExtraItemKeyBase + it.FExtraItemId == key : it.FPackageId == key) return true;
  }
  return false;
}

void ApplyPreviewHeaderText(QHeaderView* header, const QString& text) {
  TListHeader list(header);
  const int n = header->count();
  if (text.isEmpty()) {
    list.ApplyText(text);
    return;
  }
  const QStringList items = SplitCommaText(text);
  // A missing or unreadable sort column becomes 0, and a direction other than "ascending" sorts
  // descending.
  header->setSortIndicator(StrToIntDef(items.value(0), 0),
                           items.value(1) == kAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  for (int i = 0; i < n; ++i) list.SetColumnVisible(i, true);
  // The stored text holds n positions, n visibility flags and n widths after the two sort items.
  for (int i = 0; i < n; ++i) {
    // Takes what follows the "="; without one indexOf gives -1 and the whole item is taken.
    const QString pair = items.value(2 + i);
    static_cast<void>(StrToInt(pair.mid(pair.indexOf(u'=') + 1)));  // read, not applied: the layout is fixed
  }
  // Reached when all positions were numbers. With 17 columns the positions are items 2 to 18, the
  // flags 19 to 35 and the widths 36 to 52; a missing width also becomes 50.
  for (int i = 0; i < n; ++i) list.SetColumnWidth(i, StrToIntDef(items.value(2 + 2 * n + i), 50));
}

// Takes the date from the field itself, not from its displayed text.
double IssueDay(const TCachedInvoice& v) {
  const TMySQLField* f = FieldAt(&v, cached_col::kIssueDate);
  return f ? f->AsDateTime() : 0;
}

}  // namespace ledvik
