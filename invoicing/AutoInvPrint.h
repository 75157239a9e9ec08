#pragma once
// The rules of the automatic-invoicing window's print steps that need no
// widgets: whether an issued document gets a cover sheet, the page range a
// document prints in each step, and the file name of a cached invoice's
// preview image.
#include <QDate>
#include <QString>

namespace ledvik {

class TInvoice;
class TSystemSettings;

// Flag 1 always; flag 2 never; otherwise a normal invoice without a cover
// sheet yet whose postal name or address is set, unless the postal address
// prints on the invoice itself (SzolgPostAddrOnInvoice).
bool CoverSheetNeeded(const TInvoice& invoice, TSystemSettings& settings);

// What step 2 (plain paper) prints of an invoice of that many pages: a
// cheque invoice its pages after the first ("2-" + pages, nothing for one
// page), any other all pages (empty range). printed: whether it prints.
QString PlainPaperPages(int payMode, int pageCount, bool& printed);

// "elonezeti_szamla_kep_" + the contract number + "_" + the day as
// "YYYY.MM.DD" + ".pdf"; line breaks, "/", "\" and control characters of
// the contract number become "-".
QString PreviewPdfName(const QString& contractNumber, const QDate& day);

// Whether the sibling system writes the direct-debit orders itself (nodrelcsopbesz).
bool CollectionOrdersOff(TSystemSettings& settings);

}  // namespace ledvik
