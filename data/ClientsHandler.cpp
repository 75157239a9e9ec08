// The data handler's client, contract and city methods: Nodrel's master data
// and the billing rows Ledvik keeps beside it. Every text goes in through the
// connection's escaping; the one table name that comes from a setting is
// checked as a plain identifier before it enters a statement.
#include <QDateTime>
#include <QRegularExpression>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/Dates.h"
#include "core/MySQLHandler.h"
#include "core/SystemSettings.h"
#include "core/net/TAgentClient.h"
#include "data/Clients.h"
#include "core/db/DbGuards.h"
#include "data/PartnerDataObject.h"
#include "core/db/RowAccess.h"

namespace ledvik {

QString ClientTypeWord(int clientType) {
  return clientType == 1 ? QStringLiteral("company") : QStringLiteral("person");
}

// A new TClientFields starts with status 2, which has no case of its own and is therefore written
// as "new".
QString ClientStatusWord(int clientStatus) {
  switch (clientStatus) {
    case 0: return QStringLiteral("active");
    case 1: return QStringLiteral("deleted");
    case 3: return QStringLiteral("not_installable");
    default: return QStringLiteral("new");
  }
}

// Table names cannot be passed as quoted values, so they are checked by pattern. An empty name
// fails, and so does one with a dot, which rules out a "schema.table" form.
bool IsPlainIdentifier(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
  return plain.match(name).hasMatch();
}

namespace {

QString Num(int value) { return QString::number(value); }

// The wildcards are added before quoting because Quote returns a complete literal, with its
// quotation marks.
QString LikeContains(const TMySQLConnection& c, const QString& text) {
  return c.Quote(QStringLiteral("%") + text + QStringLiteral("%"));
}

// A client table name as it may enter a statement, or empty (and a log line)
// when the name is not a plain identifier.
QString QuotedTable(const TMySQLHandler& h, const QString& name) {
  // Callers must test for the empty result before building a statement. The backticks let a
  // reserved word, or a name made only of digits, serve as a table name.
  if (IsPlainIdentifier(name)) return QStringLiteral("`") + name + QStringLiteral("`");
  h.Log(QStringLiteral("HIBA: érvénytelen ügyféltábla név: ") + name);
  return QString();
}

// The columns every client row update writes; supplier rows leave out the
// further bank accounts and the pid.
QString ClientAssignments(const TMySQLConnection& c, const TClientFields& f, bool fullClient) {
  // Gives the assignment list without SET or WHERE. Every listed column is overwritten, so a
  // caller has to fill all fields, the unchanged ones too; a field left at its default replaces
  // what was stored.
  QString s = QStringLiteral("client_type = ") + c.Quote(ClientTypeWord(f.clientType)) +
              QStringLiteral(", name = ") + c.Quote(f.name) + QStringLiteral(", mname = ") + c.Quote(f.mname) +
              QStringLiteral(", birthplace = ") + c.Quote(f.birthplace) + QStringLiteral(", birthdate = ") +
              c.Quote(DateToSQL(f.birthdate)) + QStringLiteral(", address = ") + c.Quote(f.address) +
              QStringLiteral(", city_id = ") + Num(f.cityId) + QStringLiteral(", phone = ") + c.Quote(f.phone) +
              QStringLiteral(", com_phone = ") + c.Quote(f.comPhone) + QStringLiteral(", com_email = ") +
              c.Quote(f.comEmail) + QStringLiteral(", com_contact = ") + c.Quote(f.comContact) +
              QStringLiteral(", tax_nr = ") + c.Quote(f.taxNr) + QStringLiteral(", comment = ") + c.Quote(f.comment) +
              QStringLiteral(", client_status = ") + c.Quote(ClientStatusWord(f.clientStatus)) +
              QStringLiteral(", ic_no = ") + c.Quote(f.icNo) + QStringLiteral(", maiden_name = ") +
              c.Quote(f.maidenName) + QStringLiteral(", bank_account_number = ") + c.Quote(f.bankAccountNumber);
  if (fullClient)
    s += QStringLiteral(", bank_account_ext = ") + c.Quote(f.bankAccountExt) + QStringLiteral(", pid = ") + Num(f.pid);
  return s;
}

// Updates the row found by `where` or, when there is none and the
// installation is not one provider among several, inserts it.
bool UpsertBillingRow(TMySQLHandler& h, const QString& table, const QString& keyColumn, int key,
                      const QStringList& columns, const QStringList& values) {
  // columns and values run in parallel by index and must be equally long. Values are finished SQL,
  // so texts have to be quoted by the caller. With key 7 on inv_clients the condition reads WHERE
  // location_id = 7, and an insert puts 7 in front of the other values.
  int count = 0;
  const QString where = QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = ") + Num(key);
  // A failed count must stop here: taken as "no row", it would lead to a second billing row for
  // the same key.
  if (!h.QueryInt(count, QStringLiteral("SELECT COUNT(*) FROM ") + table + where)) return false;
  if (count > 0) {
    QStringList assignments;
    for (int i = 0; i < columns.size(); ++i) assignments << columns[i] + QStringLiteral(" = ") + values[i];
    return h.Execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments.join(", ") + where);
  }
  // With a nonzero isp_name_id a missing row is reported as failure and nothing is inserted;
  // existing rows have been updated above regardless of this setting.
  if (h.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() != 0) return false;
  return h.Execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + keyColumn + QStringLiteral(", ") +
                   columns.join(", ") + QStringLiteral(") VALUES (") + Num(key) + QStringLiteral(", ") +
                   values.join(", ") + QStringLiteral(")"));
}

}  // namespace

// ---------------------------------------------------------------- clients

bool TMySQLHandler::LoadClients(TRowList* list, bool all, bool withContracts, bool supplier,
                                const QString& searchText, bool search, int clientId) {
  // Cleared before the table name is checked, so a refused name leaves an empty list and not the
  // previous result.
  if (list) list->clear();
  const QString setting = Settings().GetSetting(QStringLiteral("clients_table")).AsString();
  // The chosen table is remembered in the handler, and NewSupplierClient and SaveSupplierClient
  // write to it. A supplier load must therefore come before those calls, and a later load of
  // ordinary clients points them back at clients.
  FClientTable = supplier && !setting.isEmpty() ? setting : QStringLiteral("clients");
  const QString table = QuotedTable(*this, FClientTable);
  if (table.isEmpty()) return false;
  TMySQLConnection& c = Connection();

  // Two result columns are called name, the client's and the billing row's, so their position
  // tells them apart. A client without a billing row, or without a pay mode in it, gets -1,
  // because 0 counts as a real pay mode.
  QString sql = QStringLiteral(
      "SELECT c.id, c.name, c.address, CONCAT(cd.city_zip, ' ', cd.city_name), c.client_type, c.mname, "
      "c.birthplace, DATE_FORMAT(c.birthdate, '%Y-%m-%d %h:%i:%s'), c.phone, c.com_phone, c.com_email, "
      "c.com_contact, c.comment, c.client_status, c.client_flag, c.city_id, c.tax_nr, il.post_addr, il.name, "
      "il.addr1, il.addr2, IFNULL(il.paymode, -1), il.mergeinv, c.ic_no, il.payterm, il.pay_rate_month, "
      "c.maiden_name, c.bank_account_number, il.zipcode, c.pid, il.szolg_ido, c.bank_account_ext, "
      "il.voip_details_level, il.fedlap, il.extra_comment FROM ");
  // The left joins keep clients that have no city or billing row yet, such as one just made by
  // NewClient. The billing join relies on one row per client; a second would list the client
  // twice.
  sql += table + QStringLiteral(
                     " c LEFT JOIN city_db cd ON cd.city_id = c.city_id "
                     "LEFT JOIN inv_locations il ON il.original_client_id = c.id");
  // This is an inner join, so clients absent from the view disappear from the list even when all
  // is set.
  if (Settings().GetSetting(QStringLiteral("isp_client_filter")).AsBoolean())
    sql += QStringLiteral(" JOIN inv_view_client_isp vci ON vci.client_id = c.id");

  QStringList conditions;
  // withContracts matters only when all is false. It then selects by the presence of an internet,
  // voice or television contract row and ignores the client's status, so a deleted client with a
  // contract is listed; without it only new and active clients are.
  if (!all)
    conditions << (withContracts ? QStringLiteral("(c.id IN (SELECT client_id FROM locations) "
                                                  "OR c.id IN (SELECT client_id FROM voip_locations) "
                                                  "OR c.id IN (SELECT client_id FROM tv_locations))")
                                 : QStringLiteral("c.client_status IN ('new', 'active')"));
  // Added to the conditions above, not in place of them: asking for a deleted client without
  // contracts by id finds it only when all is set.
  if (clientId > 0) conditions << QStringLiteral("c.id = ") + Num(clientId);
  // Four characters are needed here. A shorter text is ignored and the list comes unfiltered:
  // "Kis" does not filter, "Kiss" does. The brackets keep the OR from undoing the other
  // conditions.
  if (search && searchText.length() > 3)
    conditions << QStringLiteral("(c.name LIKE ") + LikeContains(c, searchText) +
                      QStringLiteral(" OR cd.city_name LIKE ") + LikeContains(c, searchText) + QStringLiteral(")");
  if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" ORDER BY c.id");
  return QueryList(list, sql, RowClass<TPartnerDataObject>());
}

// Joins the provider view whatever isp_client_filter says. Only deleted and invisible clients are
// left out, so not_installable ones appear here although the default list of LoadClients omits
// them.
bool TMySQLHandler::LoadActiveClientNames(TRowList* list) {
  return QueryList(list,
                   "SELECT c.id, c.name FROM clients c JOIN inv_view_client_isp vci ON vci.client_id = c.id "
                   "WHERE c.client_status NOT IN ('deleted', 'invisible') ORDER BY c.name");
}

// Inserts a nearly empty row for UpdateClient to fill. City 0 stands until one is chosen, and the
// left join in LoadClients still shows the client.
int TMySQLHandler::NewClient() {
  return InsertGetId("INSERT INTO clients (client_status, city_id) VALUES ('new', 0)", "SELECT MAX(id) FROM clients");
}

int TMySQLHandler::NextClientPid(int clientId) {
  // IFNULL covers a table with no pid at all, which gives 1, and GREATEST lifts negative results:
  // a maximum of 41 gives 42, a maximum of -5 gives 1.
  const QString next = QStringLiteral("SELECT GREATEST(IFNULL(MAX(pid), 0) + 1, 1) FROM clients");
  int pid = -1;
  // Without a client the number is only a preview; nothing is locked or stored, so another call
  // may give the same one.
  if (clientId <= 0) return QueryInt(pid, next) ? pid : -1;
  // Drawn and stored under one lock: a second operator drawing meanwhile
  // waits and then sees this pid as the largest.
  TTableLock lock(Connection(), TLockedTable::Clients);
  // The lock object lives to the end of the function, so it spans both the read and the update. If
  // the lock was not obtained, no number is drawn.
  if (!lock.Held() || !QueryInt(pid, next)) return -1;
  if (!Execute(QStringLiteral("UPDATE clients SET pid = ") + Num(pid) + QStringLiteral(" WHERE id = ") + Num(clientId)))
    return -1;
  return pid;
}

// Writes to clients by name, not to the remembered table, so it is unaffected by an earlier
// supplier load. Supplier rows go through SaveSupplierClient.
bool TMySQLHandler::UpdateClient(int clientId, const TClientFields& fields) {
  return Execute(QStringLiteral("UPDATE clients SET ") + ClientAssignments(Connection(), fields, true) +
                 QStringLiteral(" WHERE id = ") + Num(clientId));
}

// The row stays and only its status changes, so joins on the client id still find it.
// CanDeleteClient is not consulted here; the caller has to ask it first.
bool TMySQLHandler::DeleteClient(int clientId) {
  return Execute(QStringLiteral("UPDATE clients SET client_status = 'deleted' WHERE id = ") + Num(clientId));
}

// Contracts count whatever their status, resigned ones too. The query has to succeed and give
// zero, so a database error refuses the deletion.
bool TMySQLHandler::CanDeleteClient(int clientId) {
  int count = -1;
  return QueryInt(count, QStringLiteral("SELECT COUNT(*) FROM locations WHERE client_id = ") + Num(clientId)) &&
         count == 0;
}

// Inserts into the table remembered by the last LoadClients, with only the user id set, and reads
// the id back from that same table.
int TMySQLHandler::NewSupplierClient() {
  const QString table = QuotedTable(*this, FClientTable);
  if (table.isEmpty()) return -1;
  return InsertGetId(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (last_mod_user) VALUES (") +
                         Num(Settings().UserId()) + QStringLiteral(")"),
                     QStringLiteral("SELECT MAX(id) FROM ") + table);
}

bool TMySQLHandler::SaveSupplierClient(int clientId, const TClientFields& fields) {
  const QString table = QuotedTable(*this, FClientTable);
  if (table.isEmpty()) return false;
  // Id 0 means a supplier not yet stored: it gets a row first and is then updated like an existing
  // one. Negative ids, including the -1 of a failed insert, end in false.
  if (clientId == 0) clientId = NewSupplierClient();
  if (clientId <= 0) return false;
  return Execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                 ClientAssignments(Connection(), fields, false) + QStringLiteral(" WHERE id = ") + Num(clientId));
}

bool TMySQLHandler::SaveClientBilling(int clientId, const TClientBilling& b) {
  const TMySQLConnection& c = Connection();
  // The key is the same original_client_id that LoadClients joins on. Each value stands at the
  // place of its column in the list before it, so a new column must be added to both at the same
  // position.
  return UpsertBillingRow(*this, QStringLiteral("inv_locations"), QStringLiteral("original_client_id"), clientId,
                          {"post_addr", "name", "addr1", "addr2", "paymode", "mergeinv", "payterm", "pay_rate_month",
                           "zipcode", "szolg_ido", "voip_details_level", "fedlap", "extra_comment"},
                          {Num(b.postAddr), c.Quote(b.name), c.Quote(b.addr1), c.Quote(b.addr2), Num(b.paymode),
                           Num(b.mergeInv), Num(b.payTerm), Num(b.payRateMonth), c.Quote(b.zipcode), Num(b.szolgIdo),
                           Num(b.voipDetailsLevel), Num(b.fedlap), c.Quote(b.extraComment)});
}

// ---------------------------------------------------------------- contracts

bool TMySQLHandler::LoadLocations(TRowList* list, int billingFilter, const QString& searchText, bool search) {
  TMySQLConnection& c = Connection();
  // Contracts need a client that is new or active and an entry in the provider view; resigned ones
  // are excluded. Missing billing or option rows do not drop a contract: IFNULL supplies 0, an
  // empty text, a zero date or, for the pay mode, -1.
  QString sql = QStringLiteral(
      "SELECT l.location_id, l.ctr_nr, l.address, l.location_date, l.ctr_duration, l.package_id, l.comment, "
      "l.status, l.ip_address, l.ip_pool_id, l.pppnas_id, l.username, l.password, l.connection_type, "
      "l.ldevice_id, l.dmac_address, l.nas_id, l.wireless_forward, l.mgmt_ip_address, l.ant_id, "
      "IFNULL(ic.defrayer_id, 0), l.client_id, l.location_nick, l.access_type, l.billing_omit, "
      "l.comment_on_invoice, IFNULL(ic.postinv, 0), IFNULL(lo.einvoice, 0), IFNULL(ic.paymode, -1), l.last_date, "
      "IFNULL(ic.eupartner, 0), IFNULL(ic.extra_comment, ''), IFNULL(ic.hide_location_info, 0), "
      "IFNULL(lo.csop_besz_kod, ''), IFNULL(lo.no_paymode_disc, 0), IFNULL(lo.no_invmode_disc, 0), "
      "IFNULL(lo.no_invterm_disc, 0), IFNULL(lo.first_inv, '0000-00-00 00:00:00'), IFNULL(lo.csop_besz_nev, ''), "
      "IFNULL(lo.csop_besz_comment, '') FROM locations l JOIN clients c ON c.id = l.client_id "
      "JOIN inv_view_location_isp vli ON vli.location_id = l.location_id "
      "LEFT JOIN city_db cd ON cd.city_id = c.city_id LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
      "LEFT JOIN locations_opts lo ON lo.location_id = l.location_id "
      "WHERE l.status <> 'resigned' AND c.client_status IN ('new', 'active')");
  // Filter 1 keeps the contracts that are billed, 2 those left out of billing; other values list
  // both.
  if (billingFilter == 1) sql += QStringLiteral(" AND l.billing_omit = 0");
  if (billingFilter == 2) sql += QStringLiteral(" AND l.billing_omit = 1");
  // Three characters are enough here, one fewer than in LoadClients. AND binds tighter than OR, so
  // without the brackets a city match would bring back resigned contracts.
  if (search && searchText.length() >= 3)
    sql += QStringLiteral(" AND (c.name LIKE ") + LikeContains(c, searchText) + QStringLiteral(" OR cd.city_name LIKE ") +
           LikeContains(c, searchText) + QStringLiteral(")");
  // The highest client id comes first, and the contracts of one client stay next to each other.
  sql += QStringLiteral(" ORDER BY l.client_id DESC");
  return QueryList(list, sql);
}

// Sends the table name and id, for example "locations 42". NewLocation and UpdateLocation ignore
// the answer, so a failed notice does not turn a stored change into a failure.
bool TMySQLHandler::NotifyLocationChange(int locationId) {
  CommitContext context;
  context.localMode = Program().localMode;
  context.noCommit = FNoCommit;
  context.agentPort = Program().tunnelAgentPort;
  return NotifyServerCommit(QStringLiteral("locations ") + Num(locationId), context);
}

int TMySQLHandler::NewLocation(int clientId) {
  const int id = InsertGetId(QStringLiteral("INSERT INTO locations (client_id, status, comment) VALUES (") +
                                 Num(clientId) + QStringLiteral(", 'installed', '')"),
                             "SELECT MAX(location_id) FROM locations");
  if (id <= 0) return -1;
  // Having a contract makes the client active whatever its status was, which brings it into the
  // lists that show only new and active clients. The result is not checked: the contract exists by
  // now and its id is returned either way.
  Execute(QStringLiteral("UPDATE clients SET client_status = 'active' WHERE id = ") + Num(clientId));
  NotifyLocationChange(id);
  return id;
}

// Copies the row inside the database with one INSERT ... SELECT. Both sides use the same column
// list, so their order cannot drift apart; only the key differs, location_id in locations and
// location_no in locations2. A column added to the list must exist in both tables under one name.
bool TMySQLHandler::ArchiveLocation(int locationId) {
  static const char* const kColumns =
      "client_id, %1, address, ctr_nr, ctr_duration, connection_type, access_type, status, location_date, "
      "last_date, last_mod_user, ip_address, mgmt_ip_address, ip_pool_id, dmac_address, ldevice_id, nas_id, "
      "nas_port_name, pppnas_id, pppnas_port_name, wireless_forward, package_id, ant_id, limited, username, "
      "password, comment, cstatus, mgmt_ip_address_dhcp, billing_omit, location_nick, service_id, "
      "comment_on_invoice";
  const QString columns = QString::fromLatin1(kColumns);
  return Execute(QStringLiteral("INSERT INTO locations2 (") + columns.arg(QStringLiteral("location_no")) +
                 QStringLiteral(") SELECT ") + columns.arg(QStringLiteral("location_id")) +
                 QStringLiteral(" FROM locations WHERE location_id = ") + Num(locationId));
}

bool TMySQLHandler::UpdateLocation(int locationId, const TLocationFields& f) {
  TMySQLConnection& c = Connection();
  // The time comes from this machine's clock, with milliseconds, and becomes last_date, the value
  // IsLocationChangedSince compares.
  const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  // The archive copy and the change stand or fall together: one history row per save.
  TTransaction transaction(Connection());
  // The copy has to be made before the update, or the history would hold the new values in place
  // of the old. If it fails, the contract is not changed.
  if (!transaction.Ok() || !ArchiveLocation(locationId)) return false;
  // The password is the one value that goes through QuoteSecret, joined between two ordinary text
  // parts of a TSql. Keep it apart like this when adding columns; the other texts use Quote.
  const TSql update = TSql(QStringLiteral("UPDATE locations SET address = ") + c.Quote(f.address) +
                           QStringLiteral(", ctr_duration = ") + Num(f.ctrDuration) + QStringLiteral(", status = ") +
                           c.Quote(f.status) + QStringLiteral(", location_date = ") +
                           c.Quote(DateToSQL(f.locationDate)) + QStringLiteral(", last_date = ") + c.Quote(now) +
                           QStringLiteral(", last_mod_user = ") + c.Quote(Settings().UserName()) +
                           QStringLiteral(", package_id = ") + Num(f.packageId) + QStringLiteral(", password = ")) +
                      c.QuoteSecret(f.password) +
                      (QStringLiteral(", comment = ") + c.Quote(f.comment) + QStringLiteral(", location_nick = ") +
                       c.Quote(f.locationNick) + QStringLiteral(", comment_on_invoice = ") + Num(f.commentOnInvoice) +
                       QStringLiteral(", billing_omit = ") + Num(f.billingOmit) +
                       QStringLiteral(" WHERE location_id = ") + Num(locationId));
  if (!Execute(update) || !transaction.Commit()) return false;
  // Sent after the commit, so whoever reads the contract on this notice finds the new values.
  NotifyLocationChange(locationId);
  return true;
}

// Tells whether a contract was saved after the given moment, a day number with the time as its
// fraction. A contract that no longer exists counts as unchanged.
bool TMySQLHandler::IsLocationChangedSince(int locationId, double moment) {
  const auto set = Connection().Select(QStringLiteral("SELECT last_date FROM locations WHERE location_id = ") +
                                       Num(locationId));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return false;
  const QDateTime stored = DecodeMySQLDateTime(TextAt(row, 0));
  // The difference is positive when the stored time is later. One millisecond is tolerated because
  // the moment passes through a floating-point day number: a save 1 ms later counts as unchanged,
  // one 2 ms later as changed. An undecodable date gives a difference of 0, hence false.
  return DayNumberToDateTime(moment).msecsTo(stored) > 1;
}

bool TMySQLHandler::SaveLocationBilling(int locationId, const TLocationBilling& b) {
  const TMySQLConnection& c = Connection();
  // Keyed by contract, unlike the client's billing row. A pay mode of -1 stored here means the
  // contract has none of its own, and LoadClientLocationsForInvoice then falls back to the
  // client's.
  return UpsertBillingRow(*this, QStringLiteral("inv_clients"), QStringLiteral("location_id"), locationId,
                          {"defrayer_id", "postinv", "paymode", "eupartner", "extra_comment", "hide_location_info"},
                          {Num(b.defrayerId), Num(b.postInv), Num(b.paymode), Num(b.euPartner),
                           c.Quote(b.extraComment), Num(b.hideLocationInfo)});
}

// Lists every contract of the client, resigned and unbilled ones included, without the provider
// view that LoadLocations joins.
bool TMySQLHandler::LoadClientLocations(TRowList* list, int clientId) {
  return QueryList(list, QStringLiteral("SELECT ctr_nr, status, billing_omit, location_id FROM locations "
                                        "WHERE client_id = ") +
                             Num(clientId) + QStringLiteral(" ORDER BY ctr_nr"));
}

bool TMySQLHandler::LoadClientLocationsForInvoice(TRowList* list, int clientId) {
  // The pay mode is settled in the query: the contract's own, else the client's, else this system
  // setting. Contract -1 and client 2 give 2; if both are -1 or have no row, the setting is used.
  // The test is >= 0 because 0 is a valid mode.
  const QString systemPayMode = Num(Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger());
  // Package, billing and option rows are left joined, so a contract without a package is still
  // listed, with no package name or price.
  return QueryList(
      list, QStringLiteral("SELECT l.location_id, l.ctr_nr, l.address, l.location_date, p.package_name, l.package_id, "
                           "l.ip_address, l.status, p.price, IFNULL(ic.postinv, 0), "
                           "IF(IFNULL(ic.paymode, -1) >= 0, ic.paymode, IF(IFNULL(il.paymode, -1) >= 0, il.paymode, ") +
                systemPayMode +
                QStringLiteral(")), IFNULL(lo.einvoice, 0), l.billing_omit, p.afa AS package_afa FROM locations l "
                               "LEFT JOIN package_type p ON p.package_id = l.package_id "
                               "LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
                               "LEFT JOIN inv_locations il ON il.original_client_id = l.client_id "
                               "LEFT JOIN locations_opts lo ON lo.location_id = l.location_id WHERE l.client_id = ") +
                Num(clientId) + QStringLiteral(" ORDER BY l.ctr_nr"));
}

bool TMySQLHandler::DownloadContractPdf(int locationId, const QString& fileName) {
  // Without a configured server address, the web service is looked for on the database host.
  const QString host = Settings().FServerAddress.isEmpty() ? Connection().Host() : Settings().FServerAddress;
  TAgentClient web(host, FWebPort, Program().localMode);
  return web.GetContractPdf(locationId, fileName);
}

// ---------------------------------------------------------------- cities

bool TMySQLHandler::LoadCities(TRowList* list) {
  // The left join keeps cities whose recorded user no longer exists; their user name is then null.
  return QueryList(list,
                   "SELECT cd.city_id, cd.city_zip, cd.city_name, u.fullname FROM city_db cd "
                   "LEFT JOIN users u ON u.user_id = cd.user_id ORDER BY cd.city_name, cd.city_zip");
}

// Creates a city with only its creator set; UpdateCity supplies the name and postcode.
int TMySQLHandler::NewCity() {
  return InsertGetId(QStringLiteral("INSERT INTO city_db (user_id) VALUES (") + Num(Settings().UserId()) +
                         QStringLiteral(")"),
                     "SELECT MAX(city_id) FROM city_db");
}

// The postcode comes before the name, as in no other city method here: CityExists takes the name
// first. Both are QStrings, so swapped arguments still compile.
bool TMySQLHandler::UpdateCity(const QString& zip, const QString& name, int cityId) {
  const TMySQLConnection& c = Connection();
  return Execute(QStringLiteral("UPDATE city_db SET city_name = ") + c.Quote(name) + QStringLiteral(", city_zip = ") +
                 c.Quote(zip) + QStringLiteral(" WHERE city_id = ") + Num(cityId));
}

// Really removes the row, unlike DeleteClient. Clients that still point to the city would lose its
// name and postcode in LoadClients, so CanDeleteCity has to be asked first.
bool TMySQLHandler::DeleteCity(int cityId) {
  return Execute(QStringLiteral("DELETE FROM city_db WHERE city_id = ") + Num(cityId));
}

// Deleted clients count too, because their rows keep the city id. As in CanDeleteClient, a failed
// query answers false.
bool TMySQLHandler::CanDeleteCity(int cityId) {
  int count = -1;
  return QueryInt(count, QStringLiteral("SELECT COUNT(*) FROM clients WHERE city_id = ") + Num(cityId)) && count == 0;
}

// Name and postcode must both match, so one town may be stored under several postcodes. A failed
// query answers false, just as an absent city does.
bool TMySQLHandler::CityExists(const QString& name, const QString& zip) {
  const TMySQLConnection& c = Connection();
  int count = 0;
  return QueryInt(count, QStringLiteral("SELECT COUNT(*) FROM city_db WHERE city_name = ") + c.Quote(name) +
                             QStringLiteral(" AND city_zip = ") + c.Quote(zip)) &&
         count > 0;
}

}  // namespace ledvik
