/*
 * Finds issued invoices in need of repair and writes the corrections straight to the invoice,
 * setting and item tables with SQL. The two storno lists differ only in their id query; a shared
 * loader turns the ids into full invoices. Changes spanning several statements run in a
 * transaction whose Commit comes last in an && or || chain, so a failed statement stops the chain
 * before it. The storno link is a single update, confirmed by reading the row back.
 */
#include "data/InvoiceRepairs.h"

#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

namespace {
// An SQL expression, not a value, hence passed through TSql::Trusted: serial 123 issued in 2024
// gives "2024/000123".
const char* kNumberText = "CONCAT(YEAR(keltdatum), '/', LPAD(inv_nr, 6, '0'))";
}

bool TInvoiceRepairs::LoadWithItems(TInvoiceList& list, const TSql& idQuery) {
  list.clear();
  TRowList idRows;
  if (!QueryList(&idRows, idQuery)) return false;
  QList<int> ids;
  for (const auto& r : idRows) ids << IntAt(r.get(), kOnlyColumn);
  TInvoiceList byPosition;
  if (!FInvoices.LoadInvoicesByIds(ids, byPosition)) return false;
  // Positions without an invoice are dropped, so the list can be shorter than the ids but keeps
  // their order.
  for (auto& inv : byPosition)
    if (inv) list.push_back(std::move(inv));
  return true;
}

bool TInvoiceRepairs::LoadStornoInvoicesWithoutCode(TInvoiceList& list) {
  return LoadWithItems(list, TSql("SELECT inv_id FROM inv_main_header WHERE storno = 1 AND inv_type = 0 AND "
                                  "(storno_code = 0 OR storno_datum IS NULL OR storno_datum = '0000-00-00') "
                                  "ORDER BY inv_id"));
}

bool TInvoiceRepairs::LoadStornoedInvoicesOfClient(TInvoiceList& list, int payerId, const QDate& date) {
  return LoadWithItems(list, Sql("SELECT inv_id FROM inv_main_header WHERE storno = 0 AND stornozott = 1 AND "
                                 "inv_type = 0 AND befiz_azon = %1 AND keltdatum <= %2 ORDER BY inv_id",
                                 {payerId, SqlDate(date)}));
}

bool TInvoiceRepairs::SetStornoDate(int stornoId, const QDate& date, int cancelledSerial) {
  TMySQLConnection& connection = Connection();
  // An existing code is never overwritten: with serial 57, code 0 becomes 57 but 41 stays 41. The
  // default serial 0 leaves the code as it is and sets only the date.
  if (!connection.Execute(Sql("UPDATE inv_main_header SET storno_datum = %1, "
                              "storno_code = IF(storno_code = 0 AND %2 > 0, %2, storno_code) "
                              "WHERE inv_id = %3 AND storno = 1 AND inv_type = 0",
                              {SqlDate(date), cancelledSerial, stornoId})))
    return false;
  // An UPDATE that matches no row still succeeds, so the row is read back. Repeating the call with
  // the same date also answers true.
  int changed = 0;
  return QueryInt(changed, Sql("SELECT COUNT(*) FROM inv_main_header WHERE inv_id = %1 AND storno = 1 "
                                         "AND inv_type = 0 AND storno_datum = %2",
                                         {stornoId, SqlDate(date)})) &&
         changed == 1;
}

bool TInvoiceRepairs::LoadStornoCandidates(const QList<int>& ids, std::vector<TStornoCandidate>& list) {
  list.clear();
  if (ids.isEmpty()) return true;
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT inv_id, %1 AS szla FROM inv_main_header WHERE inv_id IN (%2) "
                                      "AND inv_type = 0 AND storno = 0 AND korrekcios = 0 AND korrekciozott = 0 "
                                      "AND stornozott = 0 ORDER BY 2",
                                      {TSql::Trusted(kNumberText), SqlIntList(ids)})))
    return false;
  // These column indexes hide the file-level kNumberText from here on. The enum must stay below
  // the query, which needs the SQL text of that name.
  enum : int { kInvoiceId = 0, kNumberText, kCount };
  for (const auto& r : rows) list.push_back({IntAt(r.get(), kInvoiceId), TextAt(r.get(), kNumberText)});
  return true;
}

QString TInvoiceRepairs::InvoiceNumberText(int invoiceId) {
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT %1 FROM inv_main_header WHERE inv_id = %2",
                                      {TSql::Trusted(kNumberText), invoiceId})) ||
      rows.empty())
    return QString();
  return TextAt(rows.front().get(), kOnlyColumn);
}

bool TInvoiceRepairs::ChangeVatRate(int oldRate, int newRate) {
  TMySQLConnection& connection = Connection();
  TTransaction transaction(connection);
  // The setting is compared as text, the catalogue rate as a number. A setting holding another
  // rate matches no row, which is no failure, and the items still change.
  if (!transaction.Ok() ||
      !connection.Execute(Sql("UPDATE settings SET param_value = %1 WHERE param_name = 'SzolgAFA' AND "
                              "param_value = %2",
                              {SqlText(QString::number(newRate)), SqlText(QString::number(oldRate))})) ||
      !connection.Execute(Sql("UPDATE inv_cache_extra_items SET afakulcs = %1 WHERE afakulcs = %2",
                              {newRate, oldRate})) ||
      !transaction.Commit())
    return false;
  // Touched only after the commit, so a failed change leaves the loaded setting at the old rate.
  TSettingElement& rate = Settings().GetSetting(QStringLiteral("SzolgAFA"));
  if (rate.AsInteger() == oldRate && !rate.Name().isEmpty()) rate.SetInteger(newRate);
  return true;
}

bool TInvoiceRepairs::MarkCachedInvoiceAsCorrection(int cacheId, int issuedId) {
  TMySQLConnection& connection = Connection();
  TTransaction transaction(connection);
  // The join matches nothing when the issued invoice's company_id is 0; the cached invoice then
  // keeps its own company and the call still succeeds.
  return transaction.Ok() &&
         connection.Execute(Sql("UPDATE inv_cache SET korrekcios = 1, korrekciozott_inv_id = %1 WHERE id = %2",
                                {issuedId, cacheId})) &&
         connection.Execute(Sql("UPDATE inv_cache c JOIN inv_main_header h ON h.inv_id = %1 "
                                "SET c.company_id = h.company_id WHERE c.id = %2 AND h.company_id > 0",
                                {issuedId, cacheId})) &&
         transaction.Commit();
}

}  // namespace ledvik
