#pragma once
// Reading issued invoices (inv_main_header with its inv_main_extra row and its
// inv_header_items lines) into TInvoice objects: the statements, read by
// index, for one invoice or for a list of ids. The handler's loaders and the
// print bookkeeping are in data/IssuedInvoices.cpp.
#include <QString>

#include "core/db/MySQLConnection.h"
#include "data/InvoiceCalcs.h"

namespace ledvik {

// The header statement: %1 the default pay mode, %2 an invoice id or (list)
// a comma list of ids; a list comes in descending id order.
QString InvoiceHeaderSQL(bool list);
// payerByClientId: setting csop_besz_client_id (the payer reference is the
// payer id then).
void ReadInvoiceHeader(TInvoice& invoice, const TMySQLRow& row, bool payerByClientId);
// The item statement: %1 an invoice id or (list) a comma list of ids.
QString InvoiceItemsSQL(bool list);
void ReadInvoiceItem(TInvoice& invoice, const TMySQLRow& row);

}  // namespace ledvik
