// The data handler's lookups of Nodrel's network data, the mailboxes of a
// contract and the contract's discounts. Picker queries keep their column
// layout but read credentials as empty texts; a mailbox password enters its
// statements only as a secret literal. Values go in through the statement
// builder: a text the database cannot hold refuses the save with a message.
#include "core/Numbers.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/Vocabulary.h"
#include "data/NetworkData.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/DataContext.h"
#include "data/OperatorLog.h"
#include "data/Tetelek.h"

namespace ledvik {

// Builds the folder from the two halves of the address, domain first: local part "a" in domain "b"
// gives "b/a/Maildir".
bool MailboxDir(const QString& address, QString& dir) {
  // Cleared first, so a refused address leaves an empty folder and not the caller's earlier value.
  dir.clear();
  // Slashes, backslashes and ".." are refused because both halves become folder names, and such a
  // text would lead to another place in the mail tree.
  if (address.count(u'@') != 1 || address.contains(u'/') || address.contains(u'\\') ||
      address.contains(QStringLiteral("..")))
    return false;
  const int at = address.indexOf(u'@');
  const QString local = address.left(at);
  const QString domain = address.mid(at + 1);
  if (local.isEmpty() || domain.isEmpty()) return false;
  dir = domain + u'/' + local + QStringLiteral("/Maildir");
  return true;
}

// ---------------------------------------------------------------- network lookups

bool TNetworkData::LoadAntennas(TRowList* list, bool all) {
  // With all set, the deleted antennas are listed too.
  return Connection().SelectObjects(list, TSql("SELECT ant_id, name, band, usable, power, status FROM dev_ant") +
                             (all ? "" : " WHERE status <> 'deleted'") + " ORDER BY name");
}

// Lists the devices a location may take. A device qualifies when no location uses it and it is
// booked to the signed-in user; deviceId is let through both tests, so the device a location
// already has stays selectable. A deleted device is left out even when it is deviceId.
bool TNetworkData::LoadFreeDevices(TRowList* list, int deviceId) {
  return Connection().SelectObjects(list, Sql("SELECT d.device_id, d.dmac_address, r.name, r.cloning, r.wisp, r.kombi FROM devices d "
                             "LEFT JOIN dev_radio r ON r.radio_id = d.radio_id WHERE d.status <> 'deleted' "
                             "AND (d.device_id NOT IN (SELECT ldevice_id FROM locations) OR d.device_id = %1) "
                             "AND (d.admin_id = %2 OR d.device_id = %1) ORDER BY d.dmac_address",
                             {deviceId, Settings().UserId()}));
}

// Swaps the device of a location: the old one becomes 'usable2', the new one 'installed', and both
// are booked to the signed-in user. The && chain stops at the first failure, so Commit is not
// reached with half of the swap done.
bool TNetworkData::SetDeviceStatus(int oldDeviceId, int newDeviceId) {
  const int admin = Settings().UserId();
  TTransaction transaction(Connection());
  return transaction.Ok() &&
         Connection().Execute(Sql("UPDATE devices SET status = 'usable2', admin_id = %1 WHERE device_id = %2", {admin, oldDeviceId})) &&
         Connection().Execute(Sql("UPDATE devices SET status = 'installed', admin_id = %1 WHERE device_id = %2", {admin, newDeviceId})) &&
         transaction.Commit();
}

// Leaves out the pools of type 'ST', which LoadStaticIPRanges reads.
bool TNetworkData::LoadIPPools(TRowList* list) {
  return Connection().SelectObjects(list, "SELECT ipp_id, ipp_name FROM ippool WHERE ipp_type <> 'ST' AND ipp_next = 0 ORDER BY ipp_name");
}

bool TNetworkData::LoadStaticIPRanges(TRowList* list) {
  // INET_ATON sorts by the numeric value of the address; sorted as text, a range starting with 10
  // would come before one starting with 9.
  return Connection().SelectObjects(list, "SELECT ipp_begin, ipp_end FROM ippool WHERE ipp_type = 'ST' ORDER BY INET_ATON(ipp_begin)");
}

// Each row carries two addresses in use, the location's own and its management address. A disabled
// location is skipped, so its addresses count as unused.
bool TNetworkData::LoadUsedIPs(TRowList* list) {
  return Connection().SelectObjects(list, "SELECT ip_address, mgmt_ip_address FROM locations WHERE status <> 'disabled'");
}

bool TNetworkData::LoadNASList(TRowList* list, bool all) {
  return Connection().SelectObjects(list, TSql("SELECT id, nasname, '' AS secret, '' AS community, description, status, "
                              "comment, DATE_FORMAT(date, '%Y-%m-%d %h:%i:%s'), ruser, '' AS passw, "
                              "d_network FROM nas") +
                             (all ? "" : " WHERE status <> 'deleted'") + " ORDER BY description");
}

// An entry of type 'mikrotik_snmp' takes the network of its parent entry, any other type its own.
// The LEFT JOIN keeps an entry without a parent in the result; for the 'mikrotik_snmp' type the
// network is then NULL. An unknown id selects no row.
bool TNetworkData::GetNASNetwork(TRowList* list, int nasId) {
  return Connection().SelectObjects(list, Sql("SELECT IF(n.type = 'mikrotik_snmp', p.d_network, n.d_network) FROM nas n "
                             "LEFT JOIN nas p ON p.id = n.parent_nas WHERE n.id = %1",
                             {nasId}));
}

// The two switches narrow the list independently. With all false and invoicingOnly true the clause
// reads WHERE u.status = 'active' AND g.group_rights LIKE '%x%'; with all true and invoicingOnly
// false there is no WHERE. A user without a group has NULL rights after the LEFT JOIN, so the
// invoicing filter drops him.
bool TNetworkData::LoadUsers(TRowList* list, bool all, bool invoicingOnly) {
  QStringList conditions;
  if (!all) conditions << QStringLiteral("u.status = 'active'");
  // The collation ignores case: "x" and "X" both name the invoicing right.
  if (invoicingOnly) conditions << QStringLiteral("g.group_rights LIKE '%x%'");
  // Program constants only: nothing typed reaches this statement.
  return Connection().SelectObjects(list, TSql("SELECT u.user_id, u.username, '' AS password, u.email, u.fullname, u.rights, "
                              "u.comment, '' AS vpass, u.status, u.ros FROM users u "
                              "LEFT JOIN groups g ON g.group_id = u.group_id") +
                             TSql::Trusted(conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(" AND ")) +
                             " ORDER BY u.username");
}

// ---------------------------------------------------------------- mailboxes

bool TNetworkData::LoadMailDomains(QStringList& list) {
  // Emptied before the query, so a failed read does not leave the domains of an earlier call.
  list.clear();
  TRowList rows;
  if (!Connection().SelectObjects(&rows, "SELECT domain_name FROM domain ORDER BY domain_name")) return false;
  for (const auto& r : rows) list << TextAt(r.get(), kOnlyColumn);
  return true;
}

// The forwarding column shows the alias row with the lowest id, or an empty text when the address
// has none, which is also how TEmailObj::FForward says that there is no forwarding.
bool TNetworkData::LoadMailboxes(TRowList* list, int locationId) {
  return Connection().SelectObjects(list, Sql("SELECT e.email_id, e.email_address, e.email_pass, e.comment, e.active, "
                             "IFNULL((SELECT a.rcpt FROM aliases a WHERE a.alias = e.email_address "
                             "ORDER BY a.id LIMIT 1), '') FROM email e WHERE e.location_id = %1 ORDER BY e.email_id",
                             {locationId}));
}

// Has three answers: true or false when the count could be read, nullopt when it could not, so a
// caller can tell a free address from a failed query. ownId keeps a mailbox from colliding with
// itself when it is saved under an unchanged address.
std::optional<bool> TNetworkData::IsMailAddressTaken(const QString& address, int ownId) {
  int count = 0;
  if (!Connection().SelectInt(count, Sql("SELECT COUNT(*) FROM email WHERE email_address = %1 AND email_id > 0 "
                                         "AND email_id <> %2",
                                         {SqlText(address), ownId})) ||
      count < 0)
    return std::nullopt;
  return count > 0;
}

// Adds a log line to MailboxDir's refusal. AddMailbox and UpdateMailbox call it before they open a
// transaction, so an unusable address ends the save before any statement is sent.
bool TNetworkData::GetMailboxDir(const TEmailObj& mailbox, QString& dir) {
  if (MailboxDir(mailbox.FAddress, dir)) return true;
  Log(QStringLiteral("HIBA: a postafiók címéből nem képezhető mappa: ") + mailbox.FAddress);
  return false;
}

bool TNetworkData::AddMailbox(int locationId, TEmailObj& mailbox) {
  QString dir;
  if (!GetMailboxDir(mailbox, dir)) return false;
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return false;
  const int id = Connection().InsertGetId(Sql("INSERT INTO email (location_id, email_address, email_pass, comment, dir, active) "
                                 "VALUES (%1, %2, %3, %4, %5, %6)",
                                 {locationId, SqlText(mailbox.FAddress), SqlSecret(mailbox.FPassword),
                                  SqlText(mailbox.FComment), SqlText(dir), mailbox.FActive ? 1 : 0}),
                             TSql());
  // The mailbox and its forwarding are committed together; a failed alias leaves the new row
  // uncommitted.
  if (id <= 0 || !SetMailAlias(mailbox.FAddress, mailbox.FForward) || !transaction.Commit()) return false;
  // Set after the commit, so after a failure the caller's object does not carry the id of a row
  // that was not kept.
  mailbox.FId = id;
  return true;
}

// Saves the changed mailbox and its forwarding in one transaction. The stored address is read
// first, because after the UPDATE the old one could no longer be found; FOR UPDATE locks that row
// until the transaction ends, so another session cannot rename it in between.
bool TNetworkData::UpdateMailbox(int locationId, TEmailObj& mailbox) {
  QString dir;
  if (!GetMailboxDir(mailbox, dir)) return false;
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return false;
  // A renamed account takes its forwarding with it: its old address forwards no more.
  const auto stored = Connection().Select(
      Sql("SELECT email_address FROM email WHERE email_id = %1 AND location_id = %2 FOR UPDATE",
          {mailbox.FId, locationId}));
  // A failed query ends the save here; a query that finds no row gives a null old below.
  if (!stored) return false;
  const TMySQLRow* old = FirstRow(stored);
  // SetMailAlias clears aliases by the new address, so those of the old address have to be deleted
  // here. The comparison is case-sensitive, so a change of case alone also counts as a rename.
  if (old && TextAt(old, kOnlyColumn) != mailbox.FAddress &&
      !Connection().Execute(Sql("DELETE FROM aliases WHERE alias = %1", {SqlText(TextAt(old, kOnlyColumn))})))
    return false;
  // Matching location_id as well as the id keeps the statement from changing a mailbox of another
  // contract.
  return Connection().Execute(Sql("UPDATE email SET email_address = %1, email_pass = %2, comment = %3, dir = %4, active = %5 "
                     "WHERE email_id = %6 AND location_id = %7",
                     {SqlText(mailbox.FAddress), SqlSecret(mailbox.FPassword), SqlText(mailbox.FComment), SqlText(dir),
                      mailbox.FActive ? 1 : 0, mailbox.FId, locationId})) &&
         SetMailAlias(mailbox.FAddress, mailbox.FForward) && transaction.Commit();
}

// Replaces the forwarding of an address by deleting its alias rows and inserting one new row. It
// opens no transaction itself: both callers run it inside theirs, so a delete whose insert failed
// is not committed.
bool TNetworkData::SetMailAlias(const QString& address, const QString& forward) {
  const bool deleted = Connection().Execute(Sql("DELETE FROM aliases WHERE alias = %1", {SqlText(address)}));
  // An empty forward asks for the deletion alone, so the result of the delete is the answer in
  // both cases that end here.
  if (forward.isEmpty() || !deleted) return deleted;
  return Connection().Execute(Sql("INSERT INTO aliases (alias, rcpt) VALUES (%1, %2)", {SqlText(address), SqlText(forward)}));
}

// The contract's id must match too, so a mailbox id belonging to another contract deletes nothing.
bool TNetworkData::DeleteMailbox(int locationId, int mailboxId) {
  return Connection().Execute(Sql("DELETE FROM email WHERE email_id = %1 AND location_id = %2", {mailboxId, locationId}));
}

// ---------------------------------------------------------------- discounts

bool TNetworkData::LoadLocationDiscounts(TRowList* list, int locationId) {
  // Discounts with the value 0 are left out of the list.
  return Connection().SelectObjects(list, Sql("SELECT discount_flag, discount_date_start, discount_date, user_id, "
                             "discount_comment, discount_value, discount_type, discount_date_end, "
                             "discount_id FROM inv_location_discounts WHERE location_id = %1 AND discount_value != 0",
                             {locationId}));
}

// Stores one discount of a contract and logs it. The row's discount_date is the day of entry,
// taken from the data context, while the period comes from the item with its times cut off.
bool TNetworkData::AddLocationDiscount(int locationId, const TDiscountItem& item) {
  const QString unit = DiscountUnitName(item.FUnit);
  const QDate start = item.FStartDate.date();
  const QDate end = item.FEndDate.date();
  // The discount and its log line stand or fall together.
  TTransaction transaction(Connection());
  if (!transaction.Ok() ||
      !Connection().Execute(Sql("INSERT INTO inv_location_discounts (location_id, discount_value, discount_type, "
                   "discount_comment, discount_date, discount_date_start, user_id, discount_flag, "
                   "discount_date_end) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9)",
                   {locationId, SqlAmount(item.FValue), SqlText(unit), SqlText(item.FComment),
                    SqlDate(FContext.Today()), SqlDate(start), Settings().UserId(), SqlText(item.FKind),
                    SqlDate(end)})))
    return false;
  FOperatorLog.Write(
                   QStringLiteral("Szerződéshez kedvezmény felvéve (") + FormatMoney(item.FValue) +
                       QStringLiteral(" Ft, ") + unit + QStringLiteral(", \"") + item.FComment + QStringLiteral("\", ") +
                       DateToSQL(start) + QStringLiteral(", ") + DateToSQL(end) + QStringLiteral(", ") + item.FKind +
                       QStringLiteral(")"),
                   QStringLiteral("chng_discounts"), locationId);
  // Comes last, after the log line has been written inside the same transaction.
  return transaction.Commit();
}

namespace {
// The columns of a discount row (LoadDiscount).
namespace discount_row_col {
// These positions follow the SELECT list of LoadDiscount, from discount_value at 0 to location_id
// at 7. A column added or moved there has to be changed here too, or DeleteLocationDiscount logs
// the wrong fields.
enum : int { kValue = 0, kType, kComment, kDate, kStart, kFlag, kEnd, kLocationId, kCount };
}
}  // namespace

std::unique_ptr<TMySQLRow> TNetworkData::LoadDiscount(int discountId) {
  const auto set = Connection().Select(
      Sql("SELECT discount_value, discount_type, discount_comment, discount_date, discount_date_start, "
          "discount_flag, discount_date_end, location_id FROM inv_location_discounts WHERE discount_id = %1",
          {discountId}));
  const TMySQLRow* row = FirstRow(set);
  // The row belongs to the result set, which ends with this method, so the caller gets a copy of
  // its own. Null stands for an unknown id and for a failed query alike.
  return row ? row->Clone() : nullptr;
}

// The log line is written after the delete has succeeded, so a failed delete is not logged as
// done.
bool TNetworkData::ClearLocationDiscounts(int locationId) {
  if (!Connection().Execute(Sql("DELETE FROM inv_location_discounts WHERE location_id = %1", {locationId}))) return false;
  FOperatorLog.Write(QStringLiteral("Szerződés kedvezményei törlésre kerültek"),
                   QStringLiteral("chng_discounts"), locationId);
  return true;
}

bool TNetworkData::DeleteLocationDiscount(int discountId) {
  // Read before the delete, because the log line quotes values that are gone afterwards.
  const std::unique_ptr<TMySQLRow> old = LoadDiscount(discountId);
  if (!Connection().Execute(Sql("DELETE FROM inv_location_discounts WHERE discount_id = %1", {discountId}))) return false;
  // Without the old row there is nothing to quote: the log line is skipped, and the method still
  // answers true because the delete itself succeeded.
  if (old) {
    const TMySQLRow* r = old.get();
    // The caller passes the discount's id alone, so the contract the log line is filed under comes
    // from the saved row.
    FOperatorLog.Write(
                     QStringLiteral("Szerződés kedvezménye törlölve lett (") +
                         FormatMoney(FloatAt(r, discount_row_col::kValue)) + QStringLiteral(" Ft, ") +
                         TextAt(r, discount_row_col::kType) + QStringLiteral(", \"") +
                         TextAt(r, discount_row_col::kComment) + QStringLiteral("\", ") +
                         TextAt(r, discount_row_col::kStart) + QStringLiteral(", ") +
                         TextAt(r, discount_row_col::kEnd) + QStringLiteral(", ") +
                         TextAt(r, discount_row_col::kFlag) + QStringLiteral(")"),
                     QStringLiteral("chng_discounts"), IntAt(r, discount_row_col::kLocationId));
  }
  return true;
}

}  // namespace ledvik
