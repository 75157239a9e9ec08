#pragma once
// The program's own logs and the client-group list: the application log
// (ledvik_logs through the data handler), the per-customer output log
// (client_logs) with its display line, and the active client groups. Without
// a database connection these answer false or null and send nothing.
#include <QString>
#include <memory>

#include "core/db/MySQLConnection.h"

namespace ledvik {

// Application-log kinds 0 "sql", 1 "system", 2 "operation"; others "".
QString AppLogKindName(int kind);
// Writes through the shared data handler; nothing when there is none.
void AddAppLog(const QString& message, int kind);

// Client-log document kinds (0 "invoice" .. 8 "eszamla_payin") and operations
// (0 "created" .. 3 "pdf"); an unknown name reads as 0, an unknown number "".
QString ClientLogKindName(int kind);
int ClientLogKindCode(const QString& name);
QString ClientLogOperationName(int operation);
int ClientLogOperationCode(const QString& name);

// One client_logs row; issueDate is a day number. The shared connection unless one is given.
bool AddClientLog(int clientId, int locationId, int invoiceSerial, int kind, int operation, double issueDate,
                  TMySQLConnection* connection = nullptr);
// The client's 100 newest rows (idopont, inv_nr, keltdatum, kind, operation, user),
// with allKinds false only copies, e-invoice notices, balances and debits.
std::unique_ptr<TMySQLDataSet> LoadClientLogs(int clientId, bool allKinds, TMySQLConnection* connection = nullptr);
// "[YYYY.MM.DD hh:nn:ss]: " + "YYYY/NNNNNN" for an invoice + " " + kind text + " " + operation text + " (user)".
QString FormatClientLogLine(const TMySQLRow& row);

// The active client groups by name.
namespace client_group_col {
enum : int { kId = 0, kName = 1 };
}
bool LoadClientGroups(std::unique_ptr<TMySQLDataSet>& groups, TMySQLConnection* connection = nullptr);

}  // namespace ledvik
