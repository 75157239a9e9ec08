#pragma once
// The rules of the automatic-invoicing window's preview list, apart from
// its widgets: the columns and their texts, the four-line cut of a cell,
// the "Szolgáltatások" lines, the order of two rows (flagged invoices first
// whichever way), the fifteen item-type filters, the package filter's keys
// and the restoring of the list header. Nothing here reads the database:
// what a row needs beyond its invoice comes in a context the window fills
// once per load.
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/InvoiceLookups.h"

class QHeaderView;

namespace ledvik {

class TCachedInvoice;
class TInvItem;

// The 17 columns of the list; 0 is the mark.
enum TPreviewColumn : int {
  kColMark = 0, kColContract = 1, kColName = 2, kColPostal = 3, kColIssue = 4, kColServices = 5,
  kColTotal = 6, kColPayMode = 7, kColAdmin = 8, kColGenerated = 9, kColInvoiceMode = 10,
  kColFulfilment = 11, kColDue = 12, kColBalance = 13, kColOverdue = 14, kColIssuer = 15, kColId = 16,
  kPreviewColumnCount = 17
};
const QStringList& PreviewColumnCaptions();

// What a row shows beyond its invoice.
struct TPreviewRowContext {
  bool balancesLoaded = false;
  QHash<int, int> balances;  // client id: balance
  QHash<int, int> overdue;   // client id: overdue amount
  QString companyName;       // setting "CompanyName": the issuer of an invoice without one
  QHash<int, QString> totals;  // cache id: the invoice's "SUM" text
};

// At most four lines: a text with exactly three line breaks ends before the
// third, one with four or more before the fourth.
QString CutCellText(const QString& text);
// The whole (uncut) text of a column; "-" without an invoice.
QString PreviewCellText(const TCachedInvoice* invoice, int column, const TPreviewRowContext& context);
// One line per item of the first four, each followed by a line break, and a
// "..." line when there are more than three.
QString ServicesText(const TCachedInvoice& invoice);
// The invoice's "SUM": its payable total in thousands and " Ft".
QString TotalText(const TCachedInvoice& invoice, const InvoiceContext& context);
bool IsFlagged(const TCachedInvoice& invoice);
bool IsCashInvoice(const TCachedInvoice& invoice);
// The service period spans more days than its start's month has.
bool IsMultiMonth(const TCachedInvoice& invoice);
bool IsCorrective(const TCachedInvoice& invoice);

// The first lines of two cells compared: as integers when both are; as
// integers without " Ft" and blanks when both hold " Ft" (equal when either
// then is none); else as upper-case texts in the locale's order.
int ComparePreviewCells(const QString& a, const QString& b);
// The sorting proxy's "less than" for the list sorted in order: flagged
// invoices first in either direction, then the cells.
bool PreviewLessThan(bool flaggedA, const QString& a, bool flaggedB, const QString& b, bool ascending);

// The fifteen item-type filters; 0 is none.
enum TItemFilter : int {
  kFilterAll = 0, kFilterInstallation, kFilterReconnection, kFilterLateInterest, kFilterFractional,
  kFilterExtraService, kFilterOneOff, kFilterDiscount, kFilterFixedFee, kFilterOverdue, kFilterExpired,
  kFilterCompany, kFilterPerson, kFilterMultiMonth, kFilterMultiContract, kItemFilterCount
};
const QStringList& ItemFilterNames();
struct TItemFilterContext {
  int reconnectionItemId = 0;  // the catalogue's reconnection-fee item (special flag 2)
  QSet<int> overdueClients;
  InvoiceSettings settings;
};
// Whether the invoice matches; amount receives the net amount of the first
// matching item for the filters with a sum column, else 0.
bool MatchesItemFilter(int filter, const TCachedInvoice& invoice, const TItemFilterContext& context,
                       double* amount = nullptr);

// The package filter: an item's key is its package id, or 1000000000 plus
// its extra item code when it has one; 0 gives no entry.
constexpr qint64 kExtraItemKeyBase = 1000000000;
qint64 PackageFilterKey(const TInvItem& item);
bool MatchesPackageFilter(const TCachedInvoice& invoice, qint64 key);
// The item text up to its first line break.
QString FirstLine(const QString& text);

// The list header as this window restores it: the sort column and
// direction, every column visible, the widths (50 where one is not a
// number); the positions are read and not applied. An empty text gives
// caption-wide columns sorted by column 0 ascending. Throws on a position
// that is not a number; what came before it stays applied.
void ApplyPreviewHeaderText(QHeaderView* header, const QString& text);

// The issue date of a cached invoice as a day number; 0 when unreadable.
double IssueDay(const TCachedInvoice& invoice);

}  // namespace ledvik
