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

// One row into logs on the shared connection for the shared session.
void WriteOperatorLog(const QString& message, const QString& program, int locationId = 0, int clientId = 0,
                      int packageId = 0);
void WriteOperatorLog(TMySQLConnection& connection, const TSystemSettings& settings, const QString& message,
                      const QString& program, int locationId = 0, int clientId = 0, int packageId = 0);

}  // namespace ledvik
