// The data handler's client, contract and city methods: Nodrel's master data
// and the billing rows Ledvik keeps beside it. Every value goes in through the
// statement builder; the one table name that comes from a setting enters a
// statement only when it names a client table of this database. A text the
// database cannot hold is refused (false, the message in LastError()).
#include <QDateTime>

#include <vector>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/Dates.h"
#include "data/clients/ClientData.h"
#include "core/SystemSettings.h"
#include "core/net/TAgentClient.h"
#include "core/db/DbGuards.h"
#include "data/PartnerDataObject.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

QString ClientTypeWord(int clientType) {
  return clientType == 1 ? QStringLiteral("company") : QStringLiteral("person");
}

QString ClientStatusWord(int clientStatus) {
  switch (clientStatus) {
    case 0: return QStringLiteral("active");
    case 1: return QStringLiteral("deleted");
    case 3: return QStringLiteral("not_installable");
    default: return QStringLiteral("new");
  }
}

TSql TClientData::ClientTable(const QString& name) {
  QStringList allowed{QStringLiteral("clients")};
  TRowList tables;
  // The name clients skips the query. The read keeps tables that have all five listed columns: one
  // with four of them gives COUNT(*) = 4 and is left out.
  if (name != allowed.front()) {
    // A failed read of the table list says nothing about the name: the
    // statement is refused with the read's error, not as an unknown table.
    if (!QueryList(&tables, TSql("SELECT TABLE_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                 "AND TABLE_NAME REGEXP '^[A-Za-z0-9_]+$' AND COLUMN_NAME IN ('name', "
                                 "'client_type', 'client_status', 'city_id', 'bank_account_number') "
                                 "GROUP BY TABLE_NAME HAVING COUNT(*) = 5"))) {
      const QString error = QStringLiteral("HIBA: az ügyféltáblák listája nem olvasható: ") + Connection().LastError();
      Log(error);
      return TSql::Refused(error);
    }
    for (const auto& row : tables) allowed << TextAt(row.get(), kOnlyColumn);
  }
  // An unlisted name comes back as a refused statement, not an empty one. Callers test ok() and
  // hand it to Execute or QueryList, which is how its message reaches LastError().
  const TSql table = Sql("`%1`", {SqlIdent(name, allowed)});
  if (!table.ok()) Log(QStringLiteral("HIBA: érvénytelen ügyféltábla név: ") + name);
  return table;
}

namespace {

// The columns every client row update writes; supplier rows leave out the
// further bank accounts and the pid.
TSql ClientAssignments(const TClientFields& f, bool fullClient) {
  // Values fill the placeholders by position, so a new column needs its number and its value added
  // at the same place in both lists. Kind and status are stored as words, not as the numbers the
  // fields carry.
  TSql s = Sql("client_type = %1, name = %2, mname = %3, birthplace = %4, birthdate = %5, address = %6, "
               "city_id = %7, phone = %8, com_phone = %9, com_email = %10, com_contact = %11, tax_nr = %12, "
               "comment = %13, client_status = %14, ic_no = %15, maiden_name = %16, bank_account_number = %17",
               {SqlText(ClientTypeWord(f.clientType)), SqlText(f.name), SqlText(f.mname), SqlText(f.birthplace),
                // An unset birth date stays the DATE column's own "no date".
                f.birthdate.isValid() ? SqlDate(f.birthdate) : SqlText(QStringLiteral("0000-00-00")), SqlText(f.address), f.cityId, SqlText(f.phone), SqlText(f.comPhone),
                SqlText(f.comEmail), SqlText(f.comContact), SqlText(f.taxNr), SqlText(f.comment),
                SqlText(ClientStatusWord(f.clientStatus)), SqlText(f.icNo), SqlText(f.maidenName),
                SqlText(f.bankAccountNumber)});
  if (fullClient) s += Sql(", bank_account_ext = %1, pid = %2", {SqlText(f.bankAccountExt), f.pid});
  return s;
}

// Parts a, b and c give "a, b, c"; no parts give an empty statement. A refused part makes the
// result refused, which UpsertBillingRow relies on.
TSql Joined(const std::vector<TSql>& parts) {
  TSql out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? TSql() : TSql(", ")) + parts[i];
  return out;
}

// A LIKE test of the client's name or city name against a typed text, its
// wildcards taken literally.
TSql NameOrCityContains(const QString& text) {
  return Sql("(c.name LIKE %1 OR cd.city_name LIKE %1)", {SqlLike(text)});
}

}  // namespace

// One column of a billing row with its value.
struct TClientData::TBillingValue {
  // Goes into the statement as SQL text without quoting, so it must be a name written in the code,
  // not a value typed by a user.
  const char* column;
  TSqlValue value;
};

// Updates the row of key or, when there is none and the installation is not
// one provider among several, inserts it. A value the database cannot hold
// refuses the save before anything is read.
bool TClientData::UpsertBillingRow(const char* table, const char* keyColumn, int key,
                                   const std::vector<TBillingValue>& values) {
  // The loop renders each value twice because it is not yet known which statement will run:
  // "paymode = 2" for the UPDATE, and the bare 2 with its column name for the INSERT.
  std::vector<TSql> assignments, literals;
  QStringList columns;
  for (const TBillingValue& v : values) {
    columns << QString::fromLatin1(v.column);
    assignments.push_back(Sql(QString::fromLatin1(v.column) + QStringLiteral(" = %1"), {v.value}));
    literals.push_back(Sql("%1", {v.value}));
  }
  const TSql assigned = Joined(assignments);
  if (!assigned.ok()) return Execute(assigned);
  const TSql where = Sql(" WHERE %1 = %2", {TSql(keyColumn), key});
  int count = 0;
  if (!QueryInt(count, Sql("SELECT COUNT(*) FROM %1", {TSql(table)}) + where)) return false;
  if (count > 0) return Execute(Sql("UPDATE %1 SET %2", {TSql(table), assigned}) + where);
  if (Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() != 0) return false;
  // The key leads both lists, and columns and literals were filled in the same loop, so each value
  // lands in its own column.
  return Execute(Sql("INSERT INTO %1 (%2, %3) VALUES (%4, %5)",
                     {TSql(table), TSql(keyColumn), TSql::Trusted(columns.join(QStringLiteral(", "))), key,
                      Joined(literals)}));
}

// ---------------------------------------------------------------- clients

bool TClientData::LoadClients(TRowList* list, bool all, bool withContracts, bool supplier,
                                const QString& searchText, bool search, int clientId) {
  // Emptied before the table check, so a refused table name does not leave the rows of an earlier
  // load in the list.
  if (list) list->clear();
  const QString setting = Settings().GetSetting(QStringLiteral("clients_table")).AsString();
  // Kept as state: NewSupplierClient and SaveSupplierClient write to the table chosen by the last
  // load. A supplier load must come before them, and a later ordinary load points them back to
  // clients.
  FClientTable = supplier && !setting.isEmpty() ? setting : QStringLiteral("clients");
  const TSql table = ClientTable(FClientTable);
  if (!table.ok()) return QueryList(list, table);

  // A client without a billing row gets -1 as paymode, the same value as the default in
  // TClientBilling; the other il columns stay NULL for it.
  TSql sql = TSql(
      "SELECT c.id, c.name, c.address, CONCAT(cd.city_zip, ' ', cd.city_name), c.client_type, c.mname, "
      "c.birthplace, DATE_FORMAT(c.birthdate, '%Y-%m-%d %h:%i:%s'), c.phone, c.com_phone, c.com_email, "
      "c.com_contact, c.comment, c.client_status, c.client_flag, c.city_id, c.tax_nr, il.post_addr, il.name, "
      "il.addr1, il.addr2, IFNULL(il.paymode, -1), il.mergeinv, c.ic_no, il.payterm, il.pay_rate_month, "
      "c.maiden_name, c.bank_account_number, il.zipcode, c.pid, il.szolg_ido, c.bank_account_ext, "
      "il.voip_details_level, il.fedlap, il.extra_comment FROM ");
  // Left joins, since a client may have no city, as after NewClient, or no billing row, and must
  // still be listed.
  sql += table + " c LEFT JOIN city_db cd ON cd.city_id = c.city_id "
                 "LEFT JOIN inv_locations il ON il.original_client_id = c.id";
  if (Settings().GetSetting(QStringLiteral("isp_client_filter")).AsBoolean())
    sql += " JOIN inv_view_client_isp vci ON vci.client_id = c.id";

  std::vector<TSql> conditions;
  // With all set, neither test is added. Otherwise withContracts takes clients with a row in one
  // of the three contract tables, whatever their status; without it only the status counts.
  if (!all)
    conditions.push_back(withContracts ? TSql("(c.id IN (SELECT client_id FROM locations) "
                                              "OR c.id IN (SELECT client_id FROM voip_locations) "
                                              "OR c.id IN (SELECT client_id FROM tv_locations))")
                                       : TSql("c.client_status IN ('new', 'active')"));
  // Narrows the other conditions instead of replacing them: a deleted client asked for by id is
  // not found while all and withContracts are both false.
  if (clientId > 0) conditions.push_back(Sql("c.id = %1", {clientId}));
  // Shorter texts are ignored and the list comes back unsearched: "Kis" does not filter, "Kiss"
  // does.
  if (search && searchText.length() > 3) conditions.push_back(NameOrCityContains(searchText));
  for (size_t i = 0; i < conditions.size(); ++i) sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
  sql += " ORDER BY c.id";
  return QueryList(list, sql, RowClass<TPartnerDataObject>());
}

// The view is joined whatever isp_client_filter says, unlike in LoadClients.
bool TClientData::LoadActiveClientNames(TRowList* list) {
  return QueryList(list,
                   "SELECT c.id, c.name FROM clients c JOIN inv_view_client_isp vci ON vci.client_id = c.id "
                   "WHERE c.client_status NOT IN ('deleted', 'invisible') ORDER BY c.name");
}

int TClientData::NewClient() {
  return InsertGetId("INSERT INTO clients (client_status, city_id) VALUES ('new', 0)", "SELECT MAX(id) FROM clients");
}

int TClientData::NextClientPid(int clientId) {
  // An empty table gives 0 + 1 = 1, a largest pid of 41 gives 42, and a largest of -5 gives -4,
  // which GREATEST lifts to 1.
  const TSql next("SELECT GREATEST(IFNULL(MAX(pid), 0) + 1, 1) FROM clients");
  int pid = -1;
  // Without a client this is a preview: nothing is stored or locked, so a later call can return
  // the same number.
  if (clientId <= 0) return QueryInt(pid, next) ? pid : -1;
  // Drawn and stored under one lock: a second operator drawing meanwhile
  // waits and then sees this pid as the largest.
  TTableLock lock(Connection(), TLockedTable::Clients);
  if (!lock.Held() || !QueryInt(pid, next)) return -1;
  // Must stay within the scope of the lock; stored after its release, the same pid could be drawn
  // twice.
  if (!Execute(Sql("UPDATE clients SET pid = %1 WHERE id = %2", {pid, clientId}))) return -1;
  return pid;
}

// Overwrites every column ClientAssignments names, so the caller must pass complete fields: one
// left at its default replaces the stored value. Works on clients even when FClientTable names a
// supplier table.
bool TClientData::UpdateClient(int clientId, const TClientFields& fields) {
  return Execute(Sql("UPDATE clients SET %1 WHERE id = %2", {ClientAssignments(fields, true), clientId}));
}

// Only marks the row, so contracts keep a client to refer to. The contract check is not made here;
// callers have to ask CanDeleteClient first.
bool TClientData::DeleteClient(int clientId) {
  return Execute(Sql("UPDATE clients SET client_status = 'deleted' WHERE id = %1", {clientId}));
}

// A failed read answers false, so a client is not reported deletable when the count is unknown.
// Contracts of any status count, resigned ones included.
bool TClientData::CanDeleteClient(int clientId) {
  int count = -1;
  return QueryInt(count, Sql("SELECT COUNT(*) FROM locations WHERE client_id = %1", {clientId})) && count == 0;
}

int TClientData::NewSupplierClient() {
  const TSql table = ClientTable(FClientTable);
  if (!table.ok()) {
    (void)Execute(table);  // refused, so that LastError() says why
    return -1;
  }
  return InsertGetId(Sql("INSERT INTO %1 (last_mod_user) VALUES (%2)", {table, Settings().UserId()}),
                     Sql("SELECT MAX(id) FROM %1", {table}));
}

bool TClientData::SaveSupplierClient(int clientId, const TClientFields& fields) {
  const TSql table = ClientTable(FClientTable);
  if (!table.ok()) return Execute(table);
  const TSql assignments = ClientAssignments(fields, false);
  if (!assignments.ok()) return Execute(assignments);  // refused before a new row is made
  // The id 0 stands for a supplier not stored yet: a row is made first and the UPDATE below then
  // fills it, so both cases share one statement.
  if (clientId == 0) clientId = NewSupplierClient();
  if (clientId <= 0) return false;
  return Execute(Sql("UPDATE %1 SET %2 WHERE id = %3", {table, assignments, clientId}));
}

bool TClientData::SaveClientBilling(int clientId, const TClientBilling& b) {
  return UpsertBillingRow("inv_locations", "original_client_id", clientId,
                          {{"post_addr", b.postAddr},
                           {"name", SqlText(b.name)},
                           {"addr1", SqlText(b.addr1)},
                           {"addr2", SqlText(b.addr2)},
                           {"paymode", b.paymode},
                           {"mergeinv", b.mergeInv},
                           {"payterm", b.payTerm},
                           {"pay_rate_month", b.payRateMonth},
                           {"zipcode", SqlText(b.zipcode)},
                           {"szolg_ido", b.szolgIdo},
                           {"voip_details_level", b.voipDetailsLevel},
                           {"fedlap", b.fedlap},
                           {"extra_comment", SqlText(b.extraComment)}});
}

// ---------------------------------------------------------------- contracts

bool TClientData::LoadLocations(TRowList* list, int billingFilter, const QString& searchText, bool search) {
  // The IFNULL defaults match those of TLocationBilling, so a contract without an inv_clients row
  // reads like one saved with the defaults: defrayer 0, paymode -1, empty comment.
  TSql sql = TSql(
      "SELECT l.location_id, l.ctr_nr, l.address, l.location_date, l.ctr_duration, l.package_id, l.comment, "
      "l.status, l.ip_address, l.ip_pool_id, l.pppnas_id, l.username, l.password, l.connection_type, "
      "l.ldevice_id, l.dmac_address, l.nas_id, l.wireless_forward, l.mgmt_ip_address, l.ant_id, "
      "IFNULL(ic.defrayer_id, 0), l.client_id, l.location_nick, l.access_type, l.billing_omit, "
      "l.comment_on_invoice, IFNULL(ic.postinv, 0), IFNULL(lo.einvoice, 0), IFNULL(ic.paymode, -1), l.last_date, "
      "IFNULL(ic.eupartner, 0), IFNULL(ic.extra_comment, ''), IFNULL(ic.hide_location_info, 0), "
      "IFNULL(lo.csop_besz_kod, ''), IFNULL(lo.no_paymode_disc, 0), IFNULL(lo.no_invmode_disc, 0), "
      "IFNULL(lo.no_invterm_disc, 0), IFNULL(lo.first_inv, '0000-00-00 00:00:00'), IFNULL(lo.csop_besz_nev, ''), "
      "IFNULL(lo.csop_besz_comment, '') FROM locations l JOIN clients c ON c.id = l.client_id "
      "LEFT JOIN city_db cd ON cd.city_id = c.city_id LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
      "LEFT JOIN locations_opts lo ON lo.location_id = l.location_id ");
  // The provider's contracts only. An installation bound to no provider
  // (isp_name_id 0) has the view pass every contract, and joining it cost a
  // grouped read of each: a third of the partners window's load.
  if (Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() != 0)
    sql += "JOIN inv_view_location_isp vli ON vli.location_id = l.location_id ";
  sql += "WHERE l.status <> 'resigned' AND c.client_status IN ('new', 'active')";
  // 1 lists the contracts that are billed, 2 the ones left out of billing, and any other number
  // both.
  if (billingFilter == 1) sql += " AND l.billing_omit = 0";
  if (billingFilter == 2) sql += " AND l.billing_omit = 1";
  // Matches the client's name or city, not the contract's own address or number. Here three
  // characters are enough to filter.
  if (search && searchText.length() >= 3) sql += " AND " + NameOrCityContains(searchText);
  sql += " ORDER BY l.client_id DESC";
  return QueryList(list, sql);
}

bool TClientData::NotifyLocationChange(int locationId) {
  return NotifyChange(QStringLiteral("locations ") + QString::number(locationId));
}

bool TClientData::NotifyChange(const QString& notice) {
  CommitContext context;
  context.localMode = FContext.Program().localMode;
  context.noCommit = FNoCommit;
  context.agentPort = FContext.Program().tunnelAgentPort;
  return NotifyServerCommit(notice, context);
}

int TClientData::NewLocation(int clientId) {
  // The contract and its client's activation stand or fall together.
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return -1;
  const int id = InsertGetId(Sql("INSERT INTO locations (client_id, status, comment) VALUES (%1, 'installed', '')",
                                 {clientId}),
                             "SELECT MAX(location_id) FROM locations");
  if (id <= 0 || !Execute(Sql("UPDATE clients SET client_status = 'active' WHERE id = %1", {clientId})) ||
      !transaction.Commit())
    return -1;
  // Sent after the commit, so the agent is not told of a contract that was rolled back. The result
  // is ignored because the contract is already stored.
  NotifyLocationChange(id);
  return id;
}

bool TClientData::ArchiveLocation(int locationId) {
  // The archive keeps the contract's id in location_no.
  const auto columns = [](const char* id) {
    // Building both lists here keeps them in the same order; only the id column differs,
    // location_no on the insert side and location_id on the select side. A column added here must
    // exist in both tables.
    return Sql("client_id, %1, address, ctr_nr, ctr_duration, connection_type, access_type, status, location_date, "
               "last_date, last_mod_user, ip_address, mgmt_ip_address, ip_pool_id, dmac_address, ldevice_id, nas_id, "
               "nas_port_name, pppnas_id, pppnas_port_name, wireless_forward, package_id, ant_id, limited, username, "
               "password, comment, cstatus, mgmt_ip_address_dhcp, billing_omit, location_nick, service_id, "
               "comment_on_invoice",
               {TSql(id)});
  };
  return Execute(Sql("INSERT INTO locations2 (%1) SELECT %2 FROM locations WHERE location_id = %3",
                     {columns("location_no"), columns("location_id"), locationId}));
}

TSql LocationAssignments(const TLocationFields& f) {
  return Sql("address = %1, ctr_duration = %2, status = %3, location_date = %4, package_id = %5, password = %6, "
             "comment = %7, location_nick = %8, comment_on_invoice = %9, billing_omit = %10",
             {SqlText(f.address), f.ctrDuration, SqlText(f.status), SqlDate(f.locationDate), f.packageId,
              SqlSecret(f.password), SqlText(f.comment), SqlText(f.locationNick), f.commentOnInvoice, f.billingOmit});
}

bool TClientData::UpdateLocation(int locationId, const TLocationFields& f) {
  const QString now = FContext.Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  const TSql update = Sql("UPDATE locations SET %1, last_date = %2, last_mod_user = %3 WHERE location_id = %4",
                          {LocationAssignments(f), SqlText(now), SqlText(Settings().UserName()), locationId});
  if (!update.ok()) return Execute(update);  // refused: nothing archived for a change that cannot be made
  // The archive copy and the change stand or fall together: one history row per save.
  TTransaction transaction(Connection());
  // The copy must be made before the UPDATE, since it reads the row as it stands; afterwards it
  // would archive the new values.
  if (!transaction.Ok() || !ArchiveLocation(locationId)) return false;
  if (!Execute(update) || !transaction.Commit()) return false;
  NotifyLocationChange(locationId);
  return true;
}

bool TClientData::IsLocationChangedSince(int locationId, double moment) {
  const auto set = Connection().Select(Sql("SELECT last_date FROM locations WHERE location_id = %1", {locationId}));
  const TMySQLRow* row = FirstRow(set);
  // A missing row or a failed read is answered like an unchanged contract.
  if (!row) return false;
  const QDateTime stored = DecodeMySQLDateTime(TextAt(row, kOnlyColumn));
  // Positive when the stored stamp is later. A difference of one millisecond is tolerated: stored
  // 12:00:00.001 against 12:00:00.000 gives 1, unchanged, and .002 gives 2, changed. Qt gives 0
  // when either time is invalid, which also reads as unchanged.
  return DayNumberToDateTime(moment).msecsTo(stored) > 1;
}

// Unlike UpdateLocation this leaves the locations row alone: nothing is archived, last_date keeps
// its value and no notice is sent.
bool TClientData::SaveLocationBilling(int locationId, const TLocationBilling& b) {
  return UpsertBillingRow("inv_clients", "location_id", locationId,
                          {{"defrayer_id", b.defrayerId},
                           {"postinv", b.postInv},
                           {"paymode", b.paymode},
                           {"eupartner", b.euPartner},
                           {"extra_comment", SqlText(b.extraComment)},
                           {"hide_location_info", b.hideLocationInfo}});
}

bool TClientData::LoadClientLocations(TRowList* list, int clientId) {
  return QueryList(
      list, Sql("SELECT ctr_nr, status, billing_omit, location_id FROM locations WHERE client_id = %1 ORDER BY ctr_nr",
                {clientId}));
}

bool TClientData::LoadClientLocationsForInvoice(TRowList* list, int clientId) {
  const int systemPayMode = Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  // The pay mode is the contract's own, else the client's, else the system setting; a missing or
  // negative one is passed over. Contract -1, client 2 and system 0 give 2, while contract 0 gives
  // 0 because zero is a real choice.
  return QueryList(list, Sql("SELECT l.location_id, l.ctr_nr, l.address, l.location_date, p.package_name, l.package_id, "
                             "l.ip_address, l.status, p.price, IFNULL(ic.postinv, 0), "
                             "IF(IFNULL(ic.paymode, -1) >= 0, ic.paymode, IF(IFNULL(il.paymode, -1) >= 0, il.paymode, "
                             "%1)), IFNULL(lo.einvoice, 0), l.billing_omit, p.afa AS package_afa FROM locations l "
                             "LEFT JOIN package_type p ON p.package_id = l.package_id "
                             "LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
                             "LEFT JOIN inv_locations il ON il.original_client_id = l.client_id "
                             "LEFT JOIN locations_opts lo ON lo.location_id = l.location_id WHERE l.client_id = %2 "
                             "ORDER BY l.ctr_nr",
                             {systemPayMode, clientId}));
}

bool TClientData::DownloadContractPdf(int locationId, const QString& fileName) {
  // Without a configured server address the agent is sought on the database host.
  const QString host = Settings().FServerAddress.isEmpty() ? Connection().Host() : Settings().FServerAddress;
  TAgentClient web(host, FContext.WebPort(), FContext.Program().localMode);
  return web.GetContractPdf(locationId, fileName);
}

// ---------------------------------------------------------------- cities

bool TClientData::LoadCities(TRowList* list) {
  return QueryList(list,
                   "SELECT cd.city_id, cd.city_zip, cd.city_name, u.fullname FROM city_db cd "
                   "LEFT JOIN users u ON u.user_id = cd.user_id ORDER BY cd.city_name, cd.city_zip");
}

// Makes a row holding the creator only; UpdateCity supplies zip and name afterwards, whereas
// TCities::NewCity writes all three at once.
int TClientData::NewCity() {
  return InsertGetId(Sql("INSERT INTO city_db (user_id) VALUES (%1)", {Settings().UserId()}),
                     "SELECT MAX(city_id) FROM city_db");
}

// Takes zip before name, while CityExists takes name before zip; both are strings, so the compiler
// does not notice a swap.
bool TClientData::UpdateCity(const QString& zip, const QString& name, int cityId) {
  return Execute(Sql("UPDATE city_db SET city_name = %1, city_zip = %2 WHERE city_id = %3",
                     {SqlText(name), SqlText(zip), cityId}));
}

// Removes the row for good, unlike DeleteClient. Ask CanDeleteCity first, because clients refer to
// it by city_id.
bool TClientData::DeleteCity(int cityId) {
  return Execute(Sql("DELETE FROM city_db WHERE city_id = %1", {cityId}));
}

// Clients marked deleted still count, as their rows keep the city_id. As in CanDeleteClient, a
// failed read gives false.
bool TClientData::CanDeleteCity(int cityId) {
  int count = -1;
  return QueryInt(count, Sql("SELECT COUNT(*) FROM clients WHERE city_id = %1", {cityId})) && count == 0;
}

// Name and zip must match in the same row, so one name may exist under several zips. A failed read
// also answers false.
bool TClientData::CityExists(const QString& name, const QString& zip) {
  int count = 0;
  return QueryInt(count, Sql("SELECT COUNT(*) FROM city_db WHERE city_name = %1 AND city_zip = %2",
                             {SqlText(name), SqlText(zip)})) &&
         count > 0;
}

}  // namespace ledvik
