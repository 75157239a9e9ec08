/*
 * Turns the shared settings and session values into right levels and web addresses, and writes the
 * operator log rows. Nothing is cached: each call asks SharedSettings() again, so a reload or a
 * new login shows at the next call. While no shared settings are set, texts come back empty and
 * switches count as off, which leaves the user without rights. The log function without a
 * connection parameter only supplies the shared objects to the one that builds the row.
 */
#include "core/Rights.h"

#include "core/Codec.h"
#include "core/SystemSettings.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {
namespace {

std::function<void(const QString&)> g_urlOpener;

QString Setting(const char* key) {
  TSystemSettings* s = SharedSettings();
  return s ? s->GetSetting(QString::fromLatin1(key)).AsString() : QString();
}

// On for a number above 0: "2" counts as on, while an empty text reads as 0 and is off.
// TSettingElement::AsBoolean is stricter and takes only 1.
bool SwitchOn(const char* key) {
  TSystemSettings* s = SharedSettings();
  return s && s->GetSetting(QString::fromLatin1(key)).AsInteger() > 0;
}

QString Scheme(const char* switchKey) {
  return SwitchOn(switchKey) ? QStringLiteral("https://") : QStringLiteral("http://");
}

QString ServerAddress() {
  TSystemSettings* s = SharedSettings();
  return s ? s->FServerAddress : QString();
}

// WithClient(url, 7) appends "/index.php?client_id=7"; an id of 0 or below leaves the address as
// it is.
QString WithClient(QString url, int clientId) {
  if (clientId > 0) url += QStringLiteral("/index.php?client_id=%1").arg(clientId);
  return url;
}

}  // namespace

QString UserRights() {
  TSystemSettings* s = SharedSettings();
  const TSettingElement* e = s ? s->GetSessionValue(QStringLiteral("userrights")) : nullptr;
  return e ? e->AsString() : QString();
}

int RightLevel(const QString& rights, QChar letter) {
  if (rights.contains(letter.toLower())) return 1;
  if (rights.contains(letter.toUpper())) return 2;
  return 0;
}

int InvoicingRightLevel() { return RightLevel(UserRights(), u'x'); }
int IssueRightLevel() { return RightLevel(UserRights(), u'y'); }
// Only the upper-case letter grants this right; a "c" in the text does not.
bool HasIncomingMenuRight() { return UserRights().contains(u'C'); }

QString PortalBaseUrl() {
  const QString host = Setting("cip_hostname");
  // A host from the settings replaces server address and port together; ":85" goes only with the
  // fallback.
  return Scheme("force_https_cip") + (host.isEmpty() ? ServerAddress() + QStringLiteral(":85") : host);
}

QString VoipInvoiceUrl(int clientId) {
  const QString set = Setting("SzolgVoipInvoiceURL");
  // An address from the settings is taken whole, its own scheme included, so "force_https" matters
  // only for the built one. The client id is added to either.
  return WithClient(set.isEmpty() ? Scheme("force_https") + ServerAddress() + QStringLiteral("/tools/voip_szamlazas_ephone") : set,
                    clientId);
}

QString TvInvoiceUrl(int clientId) {
  const QString set = Setting("SzolgTVInvoiceURL");
  return WithClient(set.isEmpty() ? Scheme("force_https") + ServerAddress() : set, clientId);
}

QString TaxExportUrl() {
  const QString set = Setting("navexporturl");
  return set.isEmpty() ? Scheme("force_https") + ServerAddress() + QStringLiteral("/tools/nav_export") : set;
}

bool OpenClientView(int clientId) {
  const QString base = Setting("client_view_url");
  if (base.isEmpty() || !g_urlOpener) return false;
  // The id follows with nothing between, so the setting must end just where the number belongs,
  // for instance in "id=".
  g_urlOpener(base + QString::number(clientId));
  return true;
}

void SetUrlOpener(std::function<void(const QString&)> opener) { g_urlOpener = std::move(opener); }

bool WriteOperatorLog(const QString& message, const QString& program, int locationId, int clientId, int packageId) {
  TMySQLConnection* c = SharedConnection();
  TSystemSettings* s = SharedSettings();
  // The order of the tests matters: without a connection or settings the answer is false before
  // either pointer is followed.
  return c && s && WriteOperatorLog(*c, *s, message, program, locationId, clientId, packageId);
}

// The program text fills %1 and the message %2, the reverse of the parameter order. FitLatin2 gets
// each column's width in bytes, 50 and 65535, not in characters.
bool WriteOperatorLog(TMySQLConnection& c, const TSystemSettings& s, const QString& message, const QString& program,
                      int locationId, int clientId, int packageId) {
  // The connection logs a failure. Under write-behind the row goes with the
  // transaction's next statement, and a row that cannot be written fails it
  // like its other writes.
  return c.ExecuteLater(Sql("INSERT INTO logs (host, facility, priority, level, tag, datetime, program, msg, seq, "
                            "location_id, client_id, package_id, user_id) VALUES ('NodREL', 'user', 'notice', "
                            "'notice', '0d', NOW(), %1, %2, '0', %3, %4, %5, %6)",
                            {SqlText(FitLatin2(program, kLogsProgramBytes)), SqlText(FitLatin2(message, kLogsMsgBytes)),
                             locationId, clientId, packageId, s.UserId()}));
}

}  // namespace ledvik
