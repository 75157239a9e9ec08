#pragma once
// The values the invoice, cheque, cover-sheet and receipt templates ask for
// by name while they print: one resolver for a cached invoice shown as a
// preview (TCachedInvoice::GetPrintValue), one for an issued invoice
// (TInvoice::GetPrintValue) and one for a cash-desk receipt. Names are exact
// (letter case counts); a name a resolver does not know answers "-" for a
// cached invoice and "<error>" for an issued one, so a misspelt template
// field shows on the print. Line variables read the line at the index given;
// an index without a line answers the same default. Nothing here raises or
// reads the database: what lies outside the invoice comes in TPrintContext.
#include <QString>

#include "data/InvoiceLookups.h"

namespace ledvik {

class TCachedInvoice;
class TInvoice;
class TSystemSettings;

// What the resolvers read besides the invoice.
struct TPrintContext {
  TSystemSettings* settings = nullptr;  // setting values and CompanyName; null reads them empty
  InvoiceContext invoice;               // amounts and lookups of cached invoices
  int totalPages = 0;                   // TOTALPAGES: the prepared report's page count
};

// The defaults of unknown names.
inline constexpr char16_t kCachedUnknownValue[] = u"-";
inline constexpr char16_t kIssuedUnknownValue[] = u"<error>";

QString CachedInvoicePrintValue(TCachedInvoice& invoice, const QString& name, int line, const TPrintContext& ctx);
QString InvoicePrintValue(const TInvoice& invoice, const QString& name, int line, const TPrintContext& ctx);

// The pay-in receipt and the pay-out voucher (issued documents of kind 1 and
// 2), printed three times: copy is 1, 2 or 3; contractNumber is what
// GetReceiptContractNumber answered for the document.
QString ReceiptPrintValue(const TInvoice& receipt, const QString& name, int copy, const QString& contractNumber,
                          const TPrintContext& ctx);

// The provider's header fields of the statement and itemisation reports:
// "companyname" (CompanyName), "companyaddress1", "companyaddress2",
// "companyphone", "companybank", "companybankszamla" and "adoszam" (the
// SzolgCim1 .. SzolgAdoszam settings); false for another name. A null
// settings store reads them empty.
bool ProviderHeaderValue(const QString& name, TSystemSettings* settings, QString& value);

// One line of the cheque's two-line amount in words (line 1 or 2): with a
// "-" in the words, "*" + the words up to and including the first "-", and
// the rest + "*"; without one, "*" + words + "*" and an empty second line.
QString AmountWordsLine(const QString& words, int line);

}  // namespace ledvik
