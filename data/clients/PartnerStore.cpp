#include "data/clients/PartnerStore.h"

#include <QDateTime>

#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/clients/RestrictionData.h"

namespace ledvik {

int PayRateIndex(int months) {
  switch (months) {
    case 3: return 1;
    case 6: return 2;
    case 12: return 3;
    default: return 0;
  }
}

int PayRateMonths(int index) {
  switch (index) {
    case 1: return 3;
    case 2: return 6;
    case 3: return 12;
    default: return 1;
  }
}

QString TPartnerStore::LastError() const { return Connection().LastError(); }

bool TPartnerStore::WriteBilling(int clientId, const TClientBilling& billing) {
  // Bound to Nodrel, billing rows are only updated: a client without one keeps none.
  if (Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() > 0) {
    int count = -1;
    if (!Connection().SelectInt(
            count, Sql("SELECT COUNT(*) FROM inv_locations WHERE original_client_id = %1", {clientId})))
      return false;
    if (count == 0) return true;
  }
  return FClients.SaveClientBilling(clientId, billing);
}

int TPartnerStore::SavePartner(const TPartnerSave& s) {
  TMySQLConnection& conn = Connection();
  if (s.supplier) {
    // The supplier table has no billing rows: one write, made whole by itself.
    TTransaction transaction(conn);
    int id = s.clientId > 0 ? s.clientId : FClients.NewSupplierClient();
    if (!transaction.Ok() || id <= 0 || !FClients.SaveSupplierClient(id, s.fields) || !transaction.Commit()) return -1;
    return id;
  }
  TTransaction transaction(conn);
  if (!transaction.Ok()) return -1;
  TClientFields fields = s.fields;
  int id = s.clientId;
  if (id <= 0) {
    if (fields.pid == 0) {
      // Read under the lock of the rows it reads: a second operator drawing
      // meanwhile waits for this commit and then sees this pid as the largest.
      if (!conn.SelectInt(fields.pid, TSql("SELECT GREATEST(IFNULL(MAX(pid), 0) + 1, 1) FROM clients FOR UPDATE")))
        return -1;
    }
    id = conn.InsertGetId(TSql("INSERT INTO clients (client_status, city_id) VALUES ('new', 0)"), TSql());
    if (id <= 0) return -1;
  }
  if (!FClients.UpdateClient(id, fields) || !WriteBilling(id, s.billing) || !transaction.Commit()) return -1;
  return id;
}

bool TPartnerStore::WriteOptions(int locationId, const TContractSave& s) {
  static const char* const kKinds[] = {"normál", "távszámla", "e-számla"};
  const QString user = Settings().UserName();
  const QString by = QStringLiteral(" (") + user + QLatin1Char(')');
  const QString kind = QString::fromUtf8(kKinds[qBound(0, s.einvoice, 2)]);
  const struct {
    const char* column;
    QString value;
    QString log;
  } options[] = {
      {"einvoice", QString::number(s.einvoice),
       QStringLiteral("E-számlázási mód ( ") + s.userEditText + QStringLiteral(" ): ") + kind + by},
      {"einvoice_ip", user, QString()},
      {"einvoice_date", FContext.Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString()},
      {"csop_besz_kod", s.csopBeszKod, QStringLiteral("Csoportos beszedés kódja: ") + s.csopBeszKod + by},
      {"csop_besz_comment", s.csopBeszComment, QString()},
      {"csop_besz_nev", s.csopBeszNev, QStringLiteral("Csoportos beszedés név: ") + s.csopBeszNev + by},
      {"no_paymode_disc", s.noPaymodeDisc ? QStringLiteral("1") : QStringLiteral("0"), QString()},
      {"no_invmode_disc", s.noInvmodeDisc ? QStringLiteral("1") : QStringLiteral("0"), QString()},
      {"no_invterm_disc", s.noInvtermDisc ? QStringLiteral("1") : QStringLiteral("0"), QString()},
      {"first_inv", s.firstInv.isValid() ? s.firstInv.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("0000-00-00"), QString()},
  };
  for (const auto& o : options)
    if (!FOptions.SetLocationOption(locationId, QString::fromLatin1(o.column), o.log, o.value)) return false;
  return true;
}

TContractSaveResult TPartnerStore::SaveContract(const TContractSave& s, int& locationId) {
  TMySQLConnection& conn = Connection();
  const TSql assignments = LocationAssignments(s.fields);
  if (!assignments.ok()) {
    (void)conn.Execute(assignments);  // refused, so that LastError() says why
    return TContractSaveResult::Failed;
  }
  TTransaction transaction(conn);
  if (!transaction.Ok()) return TContractSaveResult::Failed;
  int id = s.locationId;
  if (id <= 0) {
    id = conn.InsertGetId(Sql("INSERT INTO locations (client_id, ctr_nr, status, comment) "
                              "VALUES (%1, %2, 'installed', '')",
                              {s.clientId, SqlText(s.ctrNr)}),
                          TSql());
    if (id <= 0 || !conn.Execute(Sql("UPDATE clients SET client_status = 'active' WHERE id = %1", {s.clientId})))
      return TContractSaveResult::Failed;
  } else {
    // The row stays locked to the commit: a second operator's check waits
    // here and then sees this save's last_date.
    const auto set = conn.Select(Sql("SELECT last_date FROM locations WHERE location_id = %1 FOR UPDATE", {id}));
    const TMySQLRow* row = FirstRow(set);
    if (!row) return TContractSaveResult::Failed;
    if (TextAt(row, kOnlyColumn) != s.lastDate) return TContractSaveResult::ChangedMeanwhile;
  }
  // last_date is the server's time, and always later than the one it replaces,
  // so a save in the same second as the last one still counts as a change.
  if (!FClients.ArchiveLocation(id) ||
      !conn.Execute(Sql("UPDATE locations SET %1, last_date = IF(last_date >= NOW(), last_date + INTERVAL 1 SECOND, NOW()), "
                        "last_mod_user = %2 WHERE location_id = %3",
                        {assignments, SqlText(Settings().UserName()), id})) ||
      !FClients.SaveLocationBilling(id, s.billing) || !WriteOptions(id, s) || !transaction.Commit())
    return TContractSaveResult::Failed;
  locationId = id;
  FClients.NotifyChange(QStringLiteral("locations ") + QString::number(id));
  return TContractSaveResult::Saved;
}

}  // namespace ledvik
