/*
 * Two lookups by invoice number, each returning whether the read succeeded and reporting a match
 * through its out parameter, so "not found" stays distinct from "not read".
 */
#include "data/invoices/InvoiceSearch.h"

#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

bool TInvoiceSearch::FindIssuedInvoice(int type, const QString& joined, const QString& typed, TInvoiceSearchHit& hit) {
  hit = {};
  TRowList rows;
  // The serial is matched behind the year of the issue date: 2024 and 123 give "2024123". Should
  // several rows match, the lowest inv_id wins.
  if (!Connection().SelectRows(&rows, Sql("SELECT inv_nr, keltdatum FROM inv_main_header WHERE inv_type = %1 AND "
                                          "(CONCAT(YEAR(keltdatum), inv_nr) = %2 OR szamlaszam = %3) ORDER BY inv_id LIMIT 1",
                                          {type, SqlText(joined), SqlText(typed)})))
    return false;
  enum : int { kSerial = 0, kIssueDate, kCount };
  if (!rows.empty()) hit = {TextAt(rows.front().get(), kSerial), TextAt(rows.front().get(), kIssueDate)};
  return true;
}

bool TInvoiceSearch::FindIncomingInvoice(const QString& number, bool& found) {
  TRowList rows;
  const bool read = Connection().SelectRows(
      &rows, Sql("SELECT szamlaszam FROM inv_main_header_bejovo WHERE szamlaszam = %1 LIMIT 1", {SqlText(number)}));
  found = read && !rows.empty();
  return read;
}

}  // namespace ledvik
