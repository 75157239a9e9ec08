#pragma once
// The report of an issued document as every window prints it: an invoice
// (its number's barcode, the cheque positions asked once per run, the storno
// memo, the items grouped by contract), its cover sheet, and the three-copy
// pay-in receipt and pay-out voucher. The report reads the document and the
// cheque-position state it is given, which must outlive it. A template the
// store lacks answers null (and a log line); nothing here raises.
#include <QString>

#include <memory>

#include "platform/report/ReportEngine.h"

namespace ledvik {

class TInvoice;
class TMySQLHandler;
class TSystemSettings;
class TVOIPReszletezo;

// The store's template of that name; null, and a log line, when it has none.
const report::ReportTemplate* PrintTemplate(const QString& name);

// The Code 128 text of an issued invoice: its year and six-digit serial.
QString InvoiceBarcodeText(const TInvoice& invoice);

// Kind 1 "NYUGTA", kind 2 "NYUGTA_KI"; an invoice the store's template for
// its pay mode (the cheque or cheque-copy template for pay mode 1, else
// "MASOLATSZAMLA" for a copy and "NORMALSZAMLA" for the first print).
QString IssuedDocumentTemplateName(const TInvoice& document, bool copy);

// Where a run of cheque prints stands: the profile chosen (-1: ask at the
// next cheque invoice) and whether only the settings' shifts apply.
struct TChequePositions {
  int& profileIndex;
  bool& shiftMode;
};

// The report of the document from the named template (empty: the first-print
// template of IssuedDocumentTemplateName).
std::unique_ptr<report::Report> IssuedDocumentReport(TInvoice& document, const QString& templateName,
                                                     TMySQLHandler& handler, TChequePositions positions);

// A cash-desk document (pay-in receipt or pay-out voucher) printed as it is
// handed over: the print dialog first (its answer does not stop the print),
// then its three copies on the printer of setting SzolgNormal. A document
// that cannot be read or a print that fails tells the operator, writes the
// application log line and answers false. templateName empty: by its kind.
bool PrintCashDocument(TMySQLHandler& handler, int documentId, const QString& templateName = QString());

// A client's VoIP itemisation of a month: call by call when the client's
// detail level asks for it, else summed by tariff and calling number. The
// itemisation and the settings outlive the report.
std::unique_ptr<report::Report> VoipItemisationReport(const TVOIPReszletezo& itemisation, TSystemSettings* settings);

}  // namespace ledvik
