// The data handler's single contract options, debtors' grace dates, the
// restriction of a debtor's contract and its reactivation, and Nodrel's
// system log rows that record them. A state change archives the old state,
// changes it and logs it in one transaction, then announces it to the agent.
#include "data/clients/RestrictionData.h"

#include <QDateTime>

#include "core/Basics.h"
#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/admin/AdminData.h"
#include "data/clients/ClientData.h"
#include "data/NetworkData.h"

namespace ledvik {

QString RestrictionStatus(int mode) {
  switch (mode) {
    case 1: return QStringLiteral("notice2");
    case 2: return QStringLiteral("notice");
    case 3: return QStringLiteral("disabled");
    default: return QString();
  }
}

namespace {

// The columns of locations_opts the program stores one by one.
const QStringList& OptionColumns() {
  static const QStringList columns{
      "vip",          "einvoice",        "einvoice_ip",     "einvoice_date",          "vip_ip_address",
      "cisco_smtp_acl", "drop_afa",      "additional_inv_comment", "csop_besz_kod",   "csop_besz_nev",
      "csop_besz_comment", "no_paymode_disc", "no_invmode_disc", "no_invterm_disc", "location_close_date",
      "location_close_comment", "first_inv"};
  return columns;
}

// username and ctr_nr of a contract; false when there is no such contract.
bool ContractLogin(const TDataContext& context, int locationId, QString& username, QString& ctrNr) {
  const auto set =
      context.Connection().Select(Sql("SELECT username, ctr_nr FROM locations WHERE location_id = %1", {locationId}));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return false;
  enum : int { kUserName = 0, kContract, kCount };
  username = TextAt(row, kUserName);
  ctrNr = TextAt(row, kContract);
  return true;
}

}  // namespace

bool TRestrictionData::WriteSystemLog(const QString& text, int locationId, const QString& level) {
  // location_id is written as the text of the number, as Nodrel's own rows have it.
  return Execute(Sql("INSERT INTO logs (host, facility, priority, level, tag, datetime, program, msg, seq, "
                     "location_id, user_id) VALUES ('NodREL', 'user', %1, %1, '0d', NOW(), 'system', %2, '0', %3, %4)",
                     {SqlText(level), SqlText(text), SqlText(QString::number(locationId)), Settings().UserId()}));
}

bool TRestrictionData::SetLocationOption(int locationId, const QString& column, const QString& logText,
                                      const QString& value) {
  const TSql name = Sql("%1", {SqlIdent(column, OptionColumns())});
  if (!name.ok()) {
    Log(QStringLiteral("HIBA: ismeretlen szerződés opció: ") + column);
    return false;
  }
  // A value the database cannot hold is refused before anything is read.
  const TSql assignment = Sql(column + QStringLiteral(" = %1"), {SqlText(value)});
  if (!assignment.ok()) return Execute(assignment);
  const TSql where = Sql(" FROM locations_opts WHERE location_id = %1", {locationId});
  int count = 0;
  if (!QueryInt(count, "SELECT COUNT(*)" + where)) return false;
  if (count == 0)
    return Execute(
        Sql("INSERT INTO locations_opts (location_id, %1) VALUES (%2, %3)", {name, locationId, SqlText(value)}));
  const auto set = Connection().Select(Sql("SELECT %1", {name}) + where + " ORDER BY id LIMIT 1");
  const TMySQLRow* row = FirstRow(set);
  if (!row) return false;
  if (DequotedText(TextAt(row, kOnlyColumn)) == value) return true;
  TTransaction transaction(Connection());
  if (!transaction.Ok() ||
      !Execute(Sql("UPDATE locations_opts SET %1 WHERE location_id = %2", {assignment, locationId})))
    return false;
  if (!logText.isEmpty() && !WriteSystemLog(logText, locationId, QStringLiteral("notice"))) return false;
  return transaction.Commit();
}

bool TRestrictionData::ExtendGracePeriod(int locationId, double date) {
  QString username, ctrNr;
  if (!ContractLogin(FContext, locationId, username, ctrNr)) return false;
  const QDate day = DayNumberToDate(date);
  // The look-up locks what it reads, so two operators granting at once
  // cannot each find no row and insert one.
  TTransaction transaction(Connection());
  int count = 0;
  const bool stored =
      transaction.Ok() &&
      QueryInt(count, Sql("SELECT COUNT(*) FROM locations_outdate_helper WHERE location_id = %1 FOR UPDATE",
                           {locationId})) &&
      (count == 0 ? Execute(Sql("INSERT INTO locations_outdate_helper (location_id, code, fizhatdatum, lastemail, "
                                "time_ext) VALUES (%1, '', '1899-01-01', '1899-01-01', %2)",
                                {locationId, SqlDate(day)}))
                  : Execute(Sql("UPDATE locations_outdate_helper SET time_ext = %1 WHERE location_id = %2",
                                {SqlDate(day), locationId}))) &&
      WriteSystemLog(QStringLiteral(" ") + username + QStringLiteral(" ügyfél ") + ctrNr +
                         QStringLiteral(" számú szerződéséhez további türelmi idő lett rögzítve (") +
                         DateToDisplay(day) + QStringLiteral("-ig)"),
                     locationId, QStringLiteral("error"));
  return stored && transaction.Commit();
}

bool TRestrictionData::LoadOverdueLocations(TRowList* list) {
  return QueryList(list,
                   "SELECT tartozas, ctr_nr, username, fizhat, location_id, name, cityname, address, szamlak, client_id "
                   "FROM location_tartozas_lejart WHERE status = 'installed'");
}

bool TRestrictionData::RestrictLocation(int locationId) {
  const int mode = Settings().GetSetting(QStringLiteral("notice_outdate_todo")).AsInteger();
  const QString status = RestrictionStatus(mode);
  if (status.isEmpty()) {
    Log(QStringLiteral("HIBA: a korlátozás módja ismeretlen (notice_outdate_todo = ") + QString::number(mode) +
        QStringLiteral("), a szerződés nem változik"));
    return false;
  }
  // A contract that cannot be read (gone, or the read failed) is not
  // restricted: an update of nothing would read as done.
  QString username, ctrNr;
  if (!ContractLogin(FContext, locationId, username, ctrNr)) {
    Log(QStringLiteral("HIBA: a szerződés nem olvasható, nem korlátozható: ") + QString::number(locationId));
    return false;
  }
  // The log line, the archive copy and the new state stand or fall together.
  TTransaction transaction(Connection());
  const int omit = Settings().GetSetting(QStringLiteral("notice_outdate_inv")).AsInteger();
  if (!transaction.Ok() ||
      !WriteSystemLog(QStringLiteral(" ") + username + QStringLiteral(" ügyfél ") + ctrNr +
                          QStringLiteral(" számú szerződése korlátozva lett!"),
                      locationId, QStringLiteral("error")) ||
      !FClientData.ArchiveLocation(locationId) ||
      !Execute(Sql("UPDATE locations SET status = %1, billing_omit = %2, last_date = %3, last_mod_user = %4 "
                   "WHERE location_id = %5",
                   {SqlText(status), omit, SqlDateTime(FContext.Now()), SqlText(Settings().UserName()), locationId})) ||
      !transaction.Commit())
    return false;
  FClientData.NotifyLocationChange(locationId);
  return true;
}

bool TRestrictionData::LoadRestrictedLocationsWithoutDebt(TRowList* list) {
  return QueryList(
      list,
      "SELECT l.ctr_nr, l.address, IFNULL(ic.defrayer_id, 0), c.name, CONCAT_WS(' ', cd.city_zip, cd.city_name), "
      "c.address, p.name, CONCAT_WS(' ', pcd.city_zip, pcd.city_name), p.address, l.client_id, "
      "IFNULL(ic.defrayer_id, 0), l.status "
      "FROM locations l LEFT JOIN clients c ON c.id = l.client_id LEFT JOIN city_db cd ON cd.city_id = c.city_id "
      "LEFT JOIN inv_clients ic ON ic.location_id = l.location_id LEFT JOIN clients p ON p.id = ic.defrayer_id "
      "LEFT JOIN city_db pcd ON pcd.city_id = p.city_id WHERE l.status IN ('notice', 'notice2', 'disabled') "
      "AND l.location_id NOT IN (SELECT location_id FROM location_tartozas_lejart) ORDER BY l.ctr_nr");
}

bool TRestrictionData::ReactivateLocations(const QStringList& contractNumbers, QStringList* failed) {
  if (failed) failed->clear();
  bool all = true;
  const auto fail = [&](const QString& number) {
    Log(QStringLiteral("HIBA: a szerződés visszakapcsolása nem sikerült: ") + number);
    if (failed) *failed << number;
    all = false;
  };
  for (const QString& number : contractNumbers) {
    // Every contract of the number is archived, changed, logged and then
    // announced, all of them or none: the network cuts off or lets through
    // each contract by its own notice. The rows are locked as they are read,
    // so the set changed is the set archived.
    TTransaction transaction(Connection());
    TRowList rows;
    if (!transaction.Ok() ||
        !QueryList(&rows, Sql("SELECT username, location_id FROM locations WHERE ctr_nr = %1 "
                              "ORDER BY location_id FOR UPDATE",
                              {SqlText(number)}))) {
      fail(number);  // a failed read is no "not found"
      continue;
    }
    if (rows.empty()) continue;  // an unknown number is passed over
    enum : int { kUserName = 0, kLocationId, kCount };
    QList<int> locations;
    bool stored = true;
    for (const auto& row : rows) {
      const int locationId = IntAt(row.get(), kLocationId);
      locations << locationId;
      stored = stored && FClientData.ArchiveLocation(locationId) &&
               WriteSystemLog(QStringLiteral(" ") + TextAt(row.get(), kUserName) +
                                  QStringLiteral(" felhasználó szolgáltatása újra lett aktiválva, mivel rendezte a "
                                                 "tartozását."),
                              locationId, QStringLiteral("error"));
    }
    if (!stored ||
        !Execute(Sql("UPDATE locations SET status = 'installed', last_date = %1, last_mod_user = %2, "
                     "billing_omit = 0 WHERE location_id IN (%3)",
                     {SqlDateTime(FContext.Now()), SqlText(Settings().UserName()), SqlIntList(locations)})) ||
        !transaction.Commit()) {
      fail(number);
      continue;
    }
    for (const int locationId : locations) FClientData.NotifyLocationChange(locationId);
  }
  return all;
}

bool TRestrictionData::LoadNewsText(QString& html) {
  TRowList rows;
  if (!QueryList(&rows, "SELECT '', data, header FROM news ORDER BY INET_ATON(CONCAT(version, '.0.0')) DESC"))
    return false;
  FAdminData.FormatNewsList(rows, html);
  return true;
}

int TRestrictionData::CountServicesUsingItem(int itemId) {
  int count = -1;
  return QueryInt(count, Sql("SELECT COUNT(*) FROM inv_services WHERE tetel_id = %1", {itemId})) ? count : -1;
}

bool TRestrictionData::HidePlaceholderExtraItems() {
  return Execute("UPDATE inv_cache_extra_items SET flag = 1 WHERE name = '-'");
}

}  // namespace ledvik
