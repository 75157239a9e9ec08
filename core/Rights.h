#pragma once
// What the logged-in session may do and where the server's web tools live,
// read from the settings store; and the operator log rows of Nodrel's shared
// logs table, Nodrel's history of its records. A failed log insert is left to
// the connection's error log; the caller goes on.
#include <QString>
#include <functional>

namespace ledvik {

class TMySQLConnection;
class TSystemSettings;

// Right levels from a rights text: 1 for the lower-case (read) letter, 2 for
// the upper-case (full) one, 0 for neither; the lower case wins.
int RightLevel(const QString& rights, QChar letter);
// The logged-in user's "userrights" text, and its level of the invoicing letter.
QString UserRights();
int InvoicingRightLevel();
int IssueRightLevel();
bool HasIncomingMenuRight();

QString PortalBaseUrl();
QString VoipInvoiceUrl(int clientId);
QString TvInvoiceUrl(int clientId);
QString TaxExportUrl();
// Opens client_view_url + id through the opener the windows set; false when
// the setting is empty or no opener is set.
bool OpenClientView(int clientId);
void SetUrlOpener(std::function<void(const QString&)> opener);

// The widths of Nodrel's logs columns the program writes texts into, in bytes.
constexpr int kLogsHostBytes = 128;
constexpr int kLogsProgramBytes = 50;
constexpr int kLogsMsgBytes = 65535;  // TEXT, also ledvik_logs.data

// One row into logs on the shared connection for the shared session. A text
// Latin-2 cannot hold or too long for its column is stored converted and cut,
// never lost; false when the row could not be written (or held, under
// write-behind), or there is no shared connection.
bool WriteOperatorLog(const QString& message, const QString& program, int locationId = 0, int clientId = 0,
                      int packageId = 0);
bool WriteOperatorLog(TMySQLConnection& connection, const TSystemSettings& settings, const QString& message,
                      const QString& program, int locationId = 0, int clientId = 0, int packageId = 0);

}  // namespace ledvik
