#pragma once
// Reading issued invoices (inv_main_header with its inv_main_extra row and its
// inv_header_items lines) into TInvoice objects: the statements, read by
// index, for one invoice or for a list of ids. The handler's loaders and the
// print bookkeeping are in data/IssuedInvoices.cpp; a client's invoice list
// whose headers or lines cannot be read is answered false and left empty.
#include <QList>
#include <QString>

#include "core/db/MySQLConnection.h"
#include "data/InvoiceCalcs.h"

namespace ledvik {

// The header statement for one invoice, or for a list of them in descending
// id order; defaultPayMode stands in for a negative pay mode.
TSql InvoiceHeaderSQL(int defaultPayMode, int invoiceId);
TSql InvoiceHeaderSQL(int defaultPayMode, const QList<int>& invoiceIds);
// payerByClientId: setting csop_besz_client_id (the payer reference is the
// payer id then).
void ReadInvoiceHeader(TInvoice& invoice, const TMySQLRow& row, bool payerByClientId);
// The item statement for one invoice, or for a list of them (in descending
// invoice order).
TSql InvoiceItemsSQL(int invoiceId);
TSql InvoiceItemsSQL(const QList<int>& invoiceIds);
void ReadInvoiceItem(TInvoice& invoice, const TMySQLRow& row);

}  // namespace ledvik
