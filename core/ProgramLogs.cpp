/*
 * Writes and reads the program's logs and lists the active client groups. Application log lines go
 * through the shared data handler, while client log rows and groups go straight to a connection
 * that Live has checked. Kinds and operations are numbers in the program and names in the
 * database; the name lists translate both ways, and FormatClientLogLine turns a stored row into
 * Hungarian text. A call without an open connection sends nothing.
 */
#include "core/ProgramLogs.h"

#include <QDateTime>
#include <QStringList>

#include "core/Basics.h"
#include "core/MySQLHandlerCore.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {
namespace {

// The position is the kind's code and the name is what client_logs stores, so reordering would
// change the meaning of codes in use. kKindTexts runs in parallel and needs an entry at the same
// position for each new kind.
const QStringList kKindNames = {"invoice", "invoice_second", "invoice_copy", "einvoice", "balance",
                                "debit",   "payin",          "eszamla",      "eszamla_payin"};
const QStringList kKindTexts = {"Számla első példánya", "Számla második példánya", "Számla másolat",
                                "Távszámla értesítő",   "Folyószámla kivonat",     "Kintlévőség kivonat",
                                "Befizetés",            "E-számla",                ""};
// Same scheme as the kinds: position is code, name is stored, and kOperationTexts must keep step.
const QStringList kOperationNames = {"created", "email", "print", "pdf"};
const QStringList kOperationTexts = {"kiállítva", "e-mailben továbbítva", "nyomtatva/feltöltve", "PDF-be exportálva"};

// A given connection is not replaced by the shared one when it is closed; the answer is then null.
TMySQLConnection* Live(TMySQLConnection* given) {
  TMySQLConnection* c = given ? given : SharedConnection();
  return c && c->Connected() ? c : nullptr;
}

// indexOf answers -1 for an unknown name, which max turns into code 0.
int CodeOf(const QStringList& names, const QString& name) { return std::max(0, static_cast<int>(names.indexOf(name))); }

}  // namespace

QString AppLogKindName(int kind) {
  static const QStringList names = {"sql", "system", "operation"};
  return names.value(kind);
}

void AddAppLog(const QString& message, int kind) {
  // The result of the write is dropped, so callers do not learn of a failed log line.
  if (TMySQLHandlerCore* h = SharedHandlerCore()) h->WriteAppLog(message, AppLogKindName(kind));
}

QString ClientLogKindName(int kind) { return kKindNames.value(kind); }
int ClientLogKindCode(const QString& name) { return CodeOf(kKindNames, name); }
QString ClientLogOperationName(int operation) { return kOperationNames.value(operation); }
int ClientLogOperationCode(const QString& name) { return CodeOf(kOperationNames, name); }

bool AddClientLog(int clientId, int locationId, int invoiceSerial, int kind, int operation, double issueDate,
                  TMySQLConnection* connection) {
  TMySQLConnection* c = Live(connection);
  if (!c) return false;
  const TSystemSettings* s = SharedSettings();
  // The row names the operator of the session; without settings or a session value the user column
  // gets an empty text.
  const TSettingElement* user = s ? s->GetSessionValue(QStringLiteral("username")) : nullptr;
  return c->Execute(
      Sql("INSERT INTO client_logs (client_id, location_id, inv_nr, keltdatum, operation, kind, idopont, user) "
          "VALUES (%1, %2, %3, %4, %5, %6, %7, %8)",
          {clientId, locationId, invoiceSerial, SqlDate(DayNumberToDate(issueDate)),
           SqlText(ClientLogOperationName(operation)), SqlText(ClientLogKindName(kind)),
           SqlDateTime(QDateTime::currentDateTime()), SqlText(user ? user->AsString() : QString())}));
}

std::unique_ptr<TMySQLDataSet> LoadClientLogs(int clientId, bool allKinds, TMySQLConnection* connection) {
  TMySQLConnection* c = Live(connection);
  if (!c) return nullptr;
  // The leading blank matters because %2 follows %1 directly: client 7 gives "client_id = 7 AND
  // kind IN (...)". The names are those of codes 2 to 5.
  const TSql kinds = allKinds ? TSql() : TSql(" AND kind IN ('invoice_copy', 'einvoice', 'balance', 'debit')");
  return c->Select(Sql("SELECT idopont, inv_nr, keltdatum, kind, operation, user FROM client_logs "
                       "WHERE client_id = %1%2 ORDER BY idopont DESC LIMIT 100",
                       {clientId, kinds}));
}

QString FormatClientLogLine(const TMySQLRow& row) {
  // A column absent from the row reads as empty instead of failing.
  auto text = [&row](const char* name) {
    const TMySQLField* f = row.FieldByName(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
  };
  const TMySQLField* moment = row.FieldByName(QStringLiteral("idopont"));
  const TMySQLField* issued = row.FieldByName(QStringLiteral("keltdatum"));
  const int serial = StrToIntDef(text("inv_nr"), 0);
  QString line = u'[' + DateTimeToDisplay(DayNumberToDateTime(moment ? moment->AsDateTime() : 0)) + QStringLiteral("]: ");
  // Entries without an invoice, such as balances stored with serial 0, show no number. The year
  // comes from the issue date, not from the moment of logging.
  if (serial > 0)
    line += YearSerialText(DayNumberToDate(issued ? issued->AsDateTime() : 0).year(), serial);
  const QString kind = text("kind");
  const QString operation = text("operation");
  // The contains test is needed because ClientLogKindCode reads an unknown name as 0, which would
  // show it as a first invoice copy. The operation below is guarded for the same reason.
  const QString kindText = kKindNames.contains(kind) ? kKindTexts.value(ClientLogKindCode(kind)) : QString();
  const QString operationText =
      kOperationNames.contains(operation) ? kOperationTexts.value(ClientLogOperationCode(operation)) : QString();
  return line + u' ' + kindText + u' ' + operationText + QStringLiteral(" (") + text("user") + u')';
}

bool LoadClientGroups(std::unique_ptr<TMySQLDataSet>& groups, TMySQLConnection* connection) {
  // Emptied first, so a failed call leaves null and not the previous list.
  groups.reset();
  TMySQLConnection* c = Live(connection);
  if (!c) return false;
  // The column order is what client_group_col indexes: id first, then name.
  groups = c->Select("SELECT client_group_id, client_group_name FROM client_groups "
                     "WHERE client_group_status = 'active' ORDER BY client_group_name");
  return groups != nullptr;
}

}  // namespace ledvik
