// The control of a finalisation run: the pre-run checks, the operator's
// selection of cached invoices, the settings-row semaphore that keeps two
// copies from finalising at once, invoice serials, the print queue and the
// printing house's text export. Nothing raises; failures are results.
#include <QDateTime>
#include <QStringList>

#include <algorithm>

#include "core/Basics.h"
#include "data/invoices/Finalisation.h"
#include "core/SystemSettings.h"
#include "core/net/TAgentClient.h"
#include "core/db/DbGuards.h"
#include "core/db/LockedCounter.h"
#include "core/db/RowAccess.h"
#include "data/clients/PartnerList.h"
#include "core/db/SqlBuilder.h"
#include "data/clients/ClientData.h"
#include "data/billing/BillableLocations.h"
#include "data/billing/BillingRun.h"

namespace ledvik {

namespace {

const QString kSemaphore = QStringLiteral("semafor_finalyzeIsActive");
// With this value in the settings row the exclusion is switched off: setting, clearing and the
// idle check all answer true without touching the row.
constexpr int kSemaphoreOff = 999;

// " AND column = id" for one user, nothing for all; column is a program constant.
TSql UserFilter(const char* column, int userId) {
  // The empty text for all users is why callers write "WHERE 1" before it: the condition then
  // stands alone, and with user 7 it becomes "WHERE 1 AND p.user_id = 7".
  return userId > 0 ? Sql(" AND %1 = %2", {TSql(column), userId}) : TSql();
}

}  // namespace

namespace {
// The columns of the prepared invoices' rows (LoadPreparedInvoices' two statements).
namespace prepared_list_col {
// The values are positions in the SELECT list, so both statements must keep the order id, client
// name, issue date.
enum : int { kCacheId = 0, kClientName, kIssueDate, kCount };
}
}  // namespace

int ComparePreparedRows(const TMySQLRow& a, const TMySQLRow& b) {
  return QString::localeAwareCompare(TextAt(&a, prepared_list_col::kClientName),
                                     TextAt(&b, prepared_list_col::kClientName));
}

// Answers 1 when the client may be finalised and 0 when not. Clients that are not companies pass
// without a number, and a company passes with any text that is not blank: the number's form is not
// checked here. Up to and including midnight at the start of 1 July 2018 everyone passes, before
// the client is even loaded.
int TFinalisation::CheckTaxNumber(int clientId) {
  if (FContext.Now() <= QDateTime(QDate(2018, 7, 1), QTime(0, 0))) {
    Log(QStringLiteral("Adoszam ellenorzet csak 2018.07.01-tol kell vegezni."));
    return 1;
  }
  TRowList rows;
  FClientData.LoadClients(&rows, true, false, false, QString(), false, clientId);
  // A failed load and an unknown id both end here, and the client is held back.
  if (rows.size() != 1) {
    Log(QStringLiteral("Ugyfel nem talalhato: %1").arg(clientId));
    return 0;
  }
  const TMySQLRow* c = rows.front().get();
  const QString who = QStringLiteral("(%1,%2)").arg(QString::number(clientId), TextAt(c, partner_col::kName));
  const QString taxNumber = TextAt(c, partner_col::kTaxNr);
  if (TextAt(c, partner_col::kClientType) != QLatin1String("company")) {
    Log(QStringLiteral("Lakossagi ugyfel, nincs szukseg adoszam ellenorzesre ") + who);
    return 1;
  }
  if (!Trim(taxNumber).isEmpty()) {
    Log(QStringLiteral("Ki van toltve az adoszam, mehet a veglegesites, (ceges ugyfel) ") + who + taxNumber);
    return 1;
  }
  Log(QStringLiteral("Nincs kitoltve az adoszam, nem engedunk veglegesiteni, (ceges ugyfel) ") + who + taxNumber);
  return 0;
}

// condition: a program constant.
bool TFinalisation::LoadPreRunList(TRowList* list, const QString& condition) {
  // The condition goes into the statement as raw SQL. The list has rows per location, not per
  // client, so a client with several locations can appear more than once.
  return QueryList(list, Sql("SELECT c.name, l.ctr_nr, l.username FROM locations l "
                             "JOIN clients c ON c.id = l.client_id "
                             "JOIN inv_view_location_isp v ON v.location_id = l.location_id WHERE %1 ORDER BY c.name",
                             {TSql::Trusted(condition)}));
}

bool TFinalisation::LoadBillingOmitLocations(TRowList* list) {
  return LoadPreRunList(list, QStringLiteral("l.status IN ('notice', 'notice1', 'notice2', 'installed', 'suspend') "
                                             "AND l.billing_omit <> 0"));
}

bool TFinalisation::LoadCompaniesWithoutTaxNumber(TRowList* list) {
  return LoadPreRunList(list, QStringLiteral("c.client_type = 'company' AND c.tax_nr = ''"));
}

// The selection is replaced whole or not at all.
bool TFinalisation::SavePreparedList(const QList<int>& cacheIds) {
  const int user = Settings().UserId();
  TTransaction transaction(Connection());
  // The clearing runs inside this transaction, so a failed insert brings the earlier selection
  // back.
  if (!transaction.Ok() || !ClearPreparedList()) return false;
  TSql rows;
  // One statement carries all rows: ids 5 and 8 for user 3 give "(5, 3), (8, 3)". With no ids the
  // insert is skipped, since VALUES needs at least one row, and the commit leaves the selection
  // empty.
  for (int id : cacheIds) rows += Sql(rows.isEmpty() ? "(%1, %2)" : ", (%1, %2)", {id, user});
  return (rows.isEmpty() || Execute(TSql("INSERT INTO inv_prepared_temp (inv_cache_id, user_id) VALUES ") + rows)) &&
         transaction.Commit();
}

bool TFinalisation::ClearPreparedList() {
  return Execute(Sql("DELETE FROM inv_prepared_temp WHERE user_id = %1", {Settings().UserId()}));
}

// Appends the ids in client name order, which is the order the caller gets them in. The sort is
// stable, so invoices of the same name stay as the query returned them.
void TFinalisation::CollectPreparedIds(TRowList& rows, QList<int>& ids) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return ComparePreparedRows(*a, *b) < 0; });
  // Read once, so that all rows are measured against the same latest issue date.
  const double latest = FLocations.GetLatestInvoiceDate();
  for (const auto& r : rows) {
    const int id = IntAt(r.get(), prepared_list_col::kCacheId);
    const TMySQLField* issue = FieldAt(r.get(), prepared_list_col::kIssueDate);
    // A row without an issue date field is tested with 0 as its date.
    if (id > 0 && FLocations.IsTodayWithin(latest, issue ? issue->AsDateTime() : 0)) ids << id;
  }
}

// A read that fails answers false with no ids: an unread selection is not
// "none chosen" (the fall-back would finalise every cached invoice of the
// user, those the tax-number check kept out among them), and an unread latest
// issue date is not "nothing issued yet".
bool TFinalisation::LoadPreparedInvoices(QList<int>& ids, int userId) {
  ids.clear();
  TBillingRunScope reads(FBilling);  // records the date read's failure
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT ic.id, c.name, ic.inv_keltez FROM inv_prepared_temp p "
                            "JOIN inv_cache ic ON ic.id = p.inv_cache_id "
                            "LEFT JOIN clients c ON c.id = ic.client_id WHERE 1%1",
                            {UserFilter("p.user_id", userId)})))
    return false;
  CollectPreparedIds(rows, ids);
  // This is reached when nothing was selected and also when no selected invoice passed the date
  // rule. With userId 0 it takes in the cached invoices of all users.
  if (ids.isEmpty()) {
    // No usable selection: every cached invoice of the user that passes the date rule.
    rows.clear();
    if (!QueryList(&rows, Sql("SELECT ic.id, c.name, ic.inv_keltez FROM inv_cache ic "
                              "LEFT JOIN clients c ON c.id = ic.client_id WHERE 1%1",
                              {UserFilter("ic.user_id", userId)})))
      return false;
    CollectPreparedIds(rows, ids);
  }
  // QueryList reports its own failure, but the latest date comes back as a bare number. Its
  // failure shows only here, and the ids chosen by that date are thrown away.
  if (!reads.FailedSince()) return true;
  ids.clear();
  return false;
}

// Testing and setting happen in one UPDATE, so no other copy can slip in between. If two copies
// set "1" on a row holding "0", the first changes one row and gets true; the second finds the
// value already there, changes none and gets false. Clearing a flag that is already "0" answers
// false in the same way.
bool TFinalisation::SetFinalizeFlagTo(const char* value) {
  if (Settings().GetSetting(kSemaphore).AsInteger() == kSemaphoreOff) return true;
  // Only a row that really changes counts: that is the whole exclusion.
  return Connection().ExecAffected(Sql("UPDATE settings SET param_value = %1 WHERE param_name = %2 AND param_value <> %1",
                                       {SqlText(QLatin1String(value)), SqlText(kSemaphore)})) >= 1;
}

bool TFinalisation::SetFinalizeFlag() { return SetFinalizeFlagTo("1"); }
bool TFinalisation::ClearFinalizeFlag() { return SetFinalizeFlagTo("0"); }

// Reads the row without claiming it, so a true answer is no promise that SetFinalizeFlag will
// succeed afterwards. A failed read, a missing row or a value that is no number counts as busy.
bool TFinalisation::IsFinalizeIdle() {
  if (Settings().GetSetting(kSemaphore).AsInteger() == kSemaphoreOff) return true;
  const auto set =
      Connection().Select(Sql("SELECT SQL_NO_CACHE param_value FROM settings WHERE param_name = %1", {SqlText(kSemaphore)}));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return false;
  int value = -1;
  return TryStrToInt(Trim(TextAt(row, kOnlyColumn)), value) && (value == 0 || value == kSemaphoreOff);
}

// A company id above 0 draws from that company's own counter; 0 or less draws from the common
// invoice counter.
int TFinalisation::NextInvoiceNumber(int companyId) {
  return companyId > 0 ? DrawLockedCounter(Connection(), TCounter::Company, companyId)
                       : DrawLockedCounter(Connection(), TCounter::Invoice);
}

bool TFinalisation::LoadPrintQueue(TRowList* list, bool reprint, int sortKind, int userId, int limit) {
  static const char* const kOrders[] = {"ORDER BY 5,6", "ORDER BY 5,6 DESC", "ORDER BY 7,8", "ORDER BY 7,8 DESC"};
  // Columns 7 and 8 serve the address sorting. The postal address stands in when the first address
  // is empty, and the text up to the first blank is cut off: "1111 Budapest" sorts as "Budapest".
  // Without a blank LOCATE gives 0, so SUBSTRING starts at 1 and keeps the whole text.
  TSql sql = Sql(
      "SELECT SQL_NO_CACHE h.inv_id, x.print_max - x.print_count, x.print_max, h.client_name, YEAR(h.keltdatum), "
      "h.inv_nr, "
      "SUBSTRING(IF(h.client_addr1 = '', h.client_postaddr1, h.client_addr1), "
      "LOCATE(' ', IF(h.client_addr1 = '', h.client_postaddr1, h.client_addr1)) + 1), "
      "IF(h.client_addr2 = '', h.client_postaddr2, h.client_addr2) "
      "FROM inv_main_header h JOIN inv_main_extra x ON x.inv_main_id = h.inv_id WHERE h.inv_type = 0 ");
  // A reprint lists documents printed at least once. Otherwise the list holds unprinted ones that
  // are neither storno, stornoed nor e-invoices, joined by the inv_autoprint entries. Those carry
  // one print to do and an empty name, and their column count must match the first SELECT.
  if (reprint)
    sql += Sql("AND x.print_count > 0%1", {UserFilter("h.user_id", userId)});
  else
    sql += Sql("AND x.print_count = 0 AND h.storno = 0 AND h.stornozott = 0 AND h.einvoice = 0%1"
               " UNION SELECT a.inv_id, 1, 1, '', 0, 0, '', '' FROM inv_autoprint a WHERE 1%2",
               {UserFilter("h.user_id", userId), UserFilter("a.user_id", userId)});
  // Added last so that it orders the whole UNION, which is why the columns are given by number. A
  // sort kind outside 0 to 3 takes the nearest end: 7 sorts as 3.
  sql += Sql(" %1", {TSql(kOrders[std::clamp(sortKind, 0, 3)])});
  // The limit also counts over the joined result, after sorting; 0 or less means no limit.
  if (limit > 0) sql += Sql("\nLIMIT %1", {limit});
  const bool ok = QueryList(list, sql);
  if (list)
    for (const auto& r : *list) Log(QStringLiteral("NYOMTAT: ") + TextAt(r.get(), print_queue_col::kClientName));
  return ok;
}

// There is no user filter, so the document leaves the queue of every user who had it there.
bool TFinalisation::DeleteAutoprint(int documentId) {
  return Execute(Sql("DELETE FROM inv_autoprint WHERE inv_id = %1", {documentId}));
}

bool TFinalisation::DownloadTextExport(const QString& kind, const QString& localFile) {
  // Without a server address in the settings, the agent is looked for on the database host.
  const QString host = Settings().FServerAddress.isEmpty() ? Connection().Host() : Settings().FServerAddress;
  TAgentClient client(host, FContext.WebPort(), Connection().LocalMode());
  TAgentClient::Limits limits;
  // Only the long wait is replaced, the other limits keep their defaults; it has to be set before
  // the request below.
  limits.longMs = FTextExportWaitMs;
  client.SetLimits(limits);
  return client.GetTxtExport(kind, localFile);
}

}  // namespace ledvik
