#pragma once
// Issued invoices read by id in one statement pair (headers, then every line
// of them), for the windows and exports that work through many at once.
#include <QList>

#include <memory>
#include <vector>

#include "data/Invoice.h"

namespace ledvik {

class TMySQLConnection;
class TSystemSettings;

using TInvoiceList = std::vector<std::unique_ptr<TInvoice>>;

// byPosition[i]: the invoice of ids[i] with its lines sorted, null when no
// such invoice was found. false (and byPosition empty) when a read failed.
bool LoadInvoicesByIds(TMySQLConnection& connection, TSystemSettings& settings, const QList<int>& ids,
                       TInvoiceList& byPosition);

}  // namespace ledvik
