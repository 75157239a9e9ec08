/*
 * Loads many issued invoices with two statements instead of two per invoice, then matches the rows
 * to the requested ids in memory. Headers must be placed before lines, because a line is attached
 * only where its invoice already exists; sorting comes last.
 */
#include "data/InvoiceBatch.h"

#include <QHash>

#include "core/SystemSettings.h"
#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "data/invoices/IssuedInvoices.h"

namespace ledvik {

bool LoadInvoicesByIds(TMySQLConnection& connection, TSystemSettings& settings, const QList<int>& ids,
                       TInvoiceList& byPosition) {
  byPosition.clear();
  if (ids.isEmpty()) return true;
  QHash<int, int> slot;
  for (int i = 0; i < ids.size(); ++i) slot.insert(ids[i], i);
  const int payMode = settings.GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  const bool byClientId = settings.GetSetting(QStringLiteral("csop_besz_client_id")).AsBoolean();
  TRowList headers, items;
  if (!connection.SelectObjects(&headers, InvoiceHeaderSQL(payMode, ids)) ||
      !connection.SelectObjects(&items, InvoiceItemsSQL(ids)))
    return false;
  // Sized only after both reads succeeded, so a failure leaves the list empty. Each place starts
  // null and stays so without a header row.
  byPosition.resize(ids.size());
  for (const auto& r : headers) {
    const auto at = slot.constFind(IntAt(r.get(), issued_header_col::kInvoiceId));
    if (at == slot.constEnd() || byPosition[*at]) continue;
    byPosition[*at] = std::make_unique<TInvoice>();
    ReadInvoiceHeader(*byPosition[*at], *r, byClientId);
  }
  for (const auto& r : items) {
    const auto at = slot.constFind(IntAt(r.get(), issued_item_col::kInvoiceId));
    if (at != slot.constEnd() && byPosition[*at]) ReadInvoiceItem(*byPosition[*at], *r);
  }
  for (auto& inv : byPosition)
    if (inv) inv->SortItems();
  return true;
}

}  // namespace ledvik
