// The data handler's lookups of Nodrel's network data, the mailboxes of a
// contract and the contract's discounts. Picker queries keep their column
// layout but read credentials as empty texts; a mailbox password enters its
// statements only as a secret literal.
#include "core/Numbers.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/Vocabulary.h"
#include "core/MySQLHandler.h"
#include "core/db/DbGuards.h"
#include "data/Network.h"
#include "core/db/RowAccess.h"
#include "data/Tetelek.h"

namespace ledvik {

// dir is cleared before the checks, so a false answer leaves it empty and never holding an earlier
// folder. Local part info of domain example.com gives example.com/info/Maildir.
bool MailboxDir(const QString& address, QString& dir) {
  dir.clear();
  // A slash or backslash would add a level to the path and two dots could climb out of it, so they
  // are refused anywhere in the address. A local part such as a..b fails for the same reason.
  if (address.count(u'@') != 1 || address.contains(u'/') || address.contains(u'\\') ||
      address.contains(QStringLiteral("..")))
    return false;
  // There is exactly one "@" at this point, so the split has one answer. An "@" in front gives an
  // empty local part and one at the end an empty domain; the check after the split refuses both.
  const int at = address.indexOf(u'@');
  const QString local = address.left(at);
  const QString domain = address.mid(at + 1);
  if (local.isEmpty() || domain.isEmpty()) return false;
  dir = domain + u'/' + local + QStringLiteral("/Maildir");
  return true;
}

namespace {

// QString::number ignores the locale and writes no group separators, so 12345 goes into a
// statement as 12345.
QString Num(int value) { return QString::number(value); }

}  // namespace

// ---------------------------------------------------------------- network lookups

bool TMySQLHandler::LoadAntennas(TRowList* list, bool all) {
  // Rows are read by position, so the column list and antenna_col have to change together. Deleted
  // antennas come along only when all is set.
  return QueryList(list, QStringLiteral("SELECT ant_id, name, band, usable, power, status FROM dev_ant") +
                             (all ? QString() : QStringLiteral(" WHERE status <> 'deleted'")) +
                             QStringLiteral(" ORDER BY name"));
}

// A device is offered when no location uses it and it is assigned to the current user. The
// contract's own device passes both tests through the OR branches: with deviceId 7, device 7 is
// listed although a location holds it and another user has it, while device 8 in the same state is
// not. A deleted device is left out even when it is the own one. The LEFT JOIN keeps devices
// without a radio.
bool TMySQLHandler::LoadFreeDevices(TRowList* list, int deviceId) {
  const QString own = Num(deviceId);
  return QueryList(
      list, QStringLiteral("SELECT d.device_id, d.dmac_address, r.name, r.cloning, r.wisp, r.kombi FROM devices d "
                           "LEFT JOIN dev_radio r ON r.radio_id = d.radio_id WHERE d.status <> 'deleted' "
                           "AND (d.device_id NOT IN (SELECT ldevice_id FROM locations) OR d.device_id = ") +
                own + QStringLiteral(") AND (d.admin_id = ") + Num(Settings().UserId()) +
                QStringLiteral(" OR d.device_id = ") + own + QStringLiteral(") ORDER BY d.dmac_address"));
}

// Releases the old device and installs the new one in one transaction; the && chain stops at the
// first failure and so never reaches Commit. The old device comes first: if both ids are the same,
// the second update wins and the device ends as installed. An id that matches no device is no SQL
// error and changes nothing.
bool TMySQLHandler::SetDeviceStatus(int oldDeviceId, int newDeviceId) {
  const QString admin = Num(Settings().UserId());
  TTransaction transaction(Connection());
  return transaction.Ok() &&
         Execute(QStringLiteral("UPDATE devices SET status = 'usable2', admin_id = ") + admin +
                 QStringLiteral(" WHERE device_id = ") + Num(oldDeviceId)) &&
         Execute(QStringLiteral("UPDATE devices SET status = 'installed', admin_id = ") + admin +
                 QStringLiteral(" WHERE device_id = ") + Num(newDeviceId)) &&
         transaction.Commit();
}

bool TMySQLHandler::LoadIPPools(TRowList* list) {
  // Rows of type 'ST' are left out here because LoadStaticIPRanges hands them out; a pool whose
  // ipp_next is not 0 is not listed either.
  return QueryList(list, "SELECT ipp_id, ipp_name FROM ippool WHERE ipp_type <> 'ST' AND ipp_next = 0 ORDER BY ipp_name");
}

bool TMySQLHandler::LoadStaticIPRanges(TRowList* list) {
  // INET_ATON sorts the ranges as numbers. Sorted as text, an address ending in 10 would come
  // before one ending in 9.
  return QueryList(list, "SELECT ipp_begin, ipp_end FROM ippool WHERE ipp_type = 'ST' ORDER BY INET_ATON(ipp_begin)");
}

bool TMySQLHandler::LoadUsedIPs(TRowList* list) {
  // A disabled location gives no row, so its addresses do not count as used.
  return QueryList(list, "SELECT ip_address, mgmt_ip_address FROM locations WHERE status <> 'disabled'");
}

bool TMySQLHandler::LoadNASList(TRowList* list, bool all) {
  // The empty literals hold the places of the credential columns. Dropping one would shift the
  // columns behind it: without secret, description would move from 4 to 3 and nas_col would read
  // the wrong fields.
  return QueryList(list, QStringLiteral("SELECT id, nasname, '' AS secret, '' AS community, description, status, "
                                        "comment, DATE_FORMAT(date, '%Y-%m-%d %h:%i:%s'), ruser, '' AS passw, "
                                        "d_network FROM nas") +
                             (all ? QString() : QStringLiteral(" WHERE status <> 'deleted'")) +
                             QStringLiteral(" ORDER BY description"));
}

bool TMySQLHandler::GetNASNetwork(TRowList* list, int nasId) {
  // A row of type mikrotik_snmp answers with the network of its parent, the others with their own.
  // The LEFT JOIN keeps a row without a parent, whose network is then NULL if it has that type. An
  // unknown nasId gives no row.
  return QueryList(list, QStringLiteral("SELECT IF(n.type = 'mikrotik_snmp', p.d_network, n.d_network) FROM nas n "
                                        "LEFT JOIN nas p ON p.id = n.parent_nas WHERE n.id = ") +
                             Num(nasId));
}

bool TMySQLHandler::LoadUsers(TRowList* list, bool all, bool invoicingOnly) {
  // The conditions are collected first so that WHERE appears only if there is one. With all false
  // and invoicingOnly true the statement asks for u.status = 'active' AND g.group_rights LIKE
  // '%x%'. Users without a group survive the LEFT JOIN but not the LIKE, which is not true for
  // NULL.
  QStringList conditions;
  if (!all) conditions << QStringLiteral("u.status = 'active'");
  // The collation ignores case: "x" and "X" both name the invoicing right.
  if (invoicingOnly) conditions << QStringLiteral("g.group_rights LIKE '%x%'");
  return QueryList(list, QStringLiteral("SELECT u.user_id, u.username, '' AS password, u.email, u.fullname, u.rights, "
                                        "u.comment, '' AS vpass, u.status, u.ros FROM users u "
                                        "LEFT JOIN groups g ON g.group_id = u.group_id") +
                             (conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(" AND ")) +
                             QStringLiteral(" ORDER BY u.username"));
}

// ---------------------------------------------------------------- mailboxes

bool TMySQLHandler::LoadMailDomains(QStringList& list) {
  // Cleared before the query, so a failed read leaves an empty list and not the earlier domains.
  list.clear();
  TRowList rows;
  if (!QueryList(&rows, "SELECT domain_name FROM domain ORDER BY domain_name")) return false;
  for (const auto& r : rows) list << TextAt(r.get(), 0);
  return true;
}

bool TMySQLHandler::LoadMailboxes(TRowList* list, int locationId) {
  // The subselect takes the forwarding from the alias with the lowest id, so an address with
  // several aliases still gives one row. IFNULL turns a missing alias into the empty text that
  // TEmailObj uses for no forwarding.
  return QueryList(list, QStringLiteral("SELECT e.email_id, e.email_address, e.email_pass, e.comment, e.active, "
                                        "IFNULL((SELECT a.rcpt FROM aliases a WHERE a.alias = e.email_address "
                                        "ORDER BY a.id LIMIT 1), '') FROM email e WHERE e.location_id = ") +
                             Num(locationId) + QStringLiteral(" ORDER BY e.email_id"));
}

bool TMySQLHandler::IsMailAddressTaken(const QString& address, int ownId) {
  int count = 0;
  // ownId leaves the mailbox being edited out of the count, so saving it under its unchanged
  // address is no clash. For a new mailbox, whose id is still 0, this excludes nothing.
  return QueryInt(count, QStringLiteral("SELECT COUNT(*) FROM email WHERE email_address = ") +
                             Connection().Quote(address) + QStringLiteral(" AND email_id > 0 AND email_id <> ") +
                             Num(ownId)) &&
         count > 0;
}

// AddMailbox and UpdateMailbox ask for the folder before they open a transaction, so an address
// that gives none ends in a log line with no row touched.
bool TMySQLHandler::GetMailboxDir(const TEmailObj& mailbox, QString& dir) {
  if (MailboxDir(mailbox.FAddress, dir)) return true;
  Log(QStringLiteral("HIBA: a postafiók címéből nem képezhető mappa: ") + mailbox.FAddress);
  return false;
}

bool TMySQLHandler::AddMailbox(int locationId, TEmailObj& mailbox) {
  TMySQLConnection& c = Connection();
  QString dir;
  if (!GetMailboxDir(mailbox, dir)) return false;
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return false;
  // The password is joined through QuoteSecret and the other texts through Quote. Keep that split
  // when adding columns, as it is what keeps the password out of the logs.
  const int id = InsertGetId(
      TSql(QStringLiteral("INSERT INTO email (location_id, email_address, email_pass, comment, dir, active) VALUES (") +
           Num(locationId) + QStringLiteral(", ") + c.Quote(mailbox.FAddress) + QStringLiteral(", ")) +
          c.QuoteSecret(mailbox.FPassword) +
          (QStringLiteral(", ") + c.Quote(mailbox.FComment) + QStringLiteral(", ") + c.Quote(dir) +
           QStringLiteral(", ") + Num(mailbox.FActive ? 1 : 0) + QStringLiteral(")")),
      TSql());
  // The mailbox row and its alias are committed together. FId is set only after the commit, so
  // after a failure the caller's object still has its former id.
  if (id <= 0 || !SetMailAlias(mailbox.FAddress, mailbox.FForward) || !transaction.Commit()) return false;
  mailbox.FId = id;
  return true;
}

// Works out dir again from the address, so a changed address also changes the stored folder. Only
// the column is written; nothing is moved on disk here. The location_id in the WHERE keeps a
// mailbox of another contract from being overwritten.
bool TMySQLHandler::UpdateMailbox(int locationId, TEmailObj& mailbox) {
  TMySQLConnection& c = Connection();
  QString dir;
  if (!GetMailboxDir(mailbox, dir)) return false;
  TTransaction transaction(Connection());
  return transaction.Ok() &&
         Execute(TSql(QStringLiteral("UPDATE email SET email_address = ") + c.Quote(mailbox.FAddress) +
                      QStringLiteral(", email_pass = ")) +
                 c.QuoteSecret(mailbox.FPassword) +
                 (QStringLiteral(", comment = ") + c.Quote(mailbox.FComment) + QStringLiteral(", dir = ") +
                  c.Quote(dir) + QStringLiteral(", active = ") + Num(mailbox.FActive ? 1 : 0) +
                  QStringLiteral(" WHERE email_id = ") + Num(mailbox.FId) + QStringLiteral(" AND location_id = ") +
                  Num(locationId))) &&
         SetMailAlias(mailbox.FAddress, mailbox.FForward) && transaction.Commit();
}

// Replaces the forwarding by deleting the aliases of the address and inserting the new one, so
// repeated saves do not pile up rows. With an empty forward the delete is the whole job and its
// result the answer. It opens no transaction: AddMailbox and UpdateMailbox call it inside theirs,
// so that a failed insert does not cost the old forwarding.
bool TMySQLHandler::SetMailAlias(const QString& address, const QString& forward) {
  const TMySQLConnection& c = Connection();
  const bool deleted = Execute(QStringLiteral("DELETE FROM aliases WHERE alias = ") + c.Quote(address));
  if (forward.isEmpty() || !deleted) return deleted;
  return Execute(QStringLiteral("INSERT INTO aliases (alias, rcpt) VALUES (") + c.Quote(address) +
                 QStringLiteral(", ") + c.Quote(forward) + QStringLiteral(")"));
}

bool TMySQLHandler::DeleteMailbox(int locationId, int mailboxId) {
  // Both ids have to match, so a mailbox id of another contract deletes nothing.
  return Execute(QStringLiteral("DELETE FROM email WHERE email_id = ") + Num(mailboxId) +
                 QStringLiteral(" AND location_id = ") + Num(locationId));
}

// ---------------------------------------------------------------- discounts

bool TMySQLHandler::LoadLocationDiscounts(TRowList* list, int locationId) {
  // Rows with a value of 0 are not handed out. The order of the columns is that of
  // location_discount_col.
  return QueryList(list, QStringLiteral("SELECT discount_flag, discount_date_start, discount_date, user_id, "
                                        "discount_comment, discount_value, discount_type, discount_date_end, "
                                        "discount_id FROM inv_location_discounts WHERE location_id = ") +
                             Num(locationId) + QStringLiteral(" AND discount_value != 0"));
}

bool TMySQLHandler::AddLocationDiscount(int locationId, const TDiscountItem& item) {
  const TMySQLConnection& c = Connection();
  const QString unit = DiscountUnitName(item.FUnit);
  const QString start = DateToSQL(item.FStartDate.date());
  const QString end = DateToSQL(item.FEndDate.date());
  // The unit name goes into discount_type and FKind into discount_flag. discount_date is the day
  // of recording by this machine's clock, apart from the start and end of the discount.
  if (!Execute(QStringLiteral("INSERT INTO inv_location_discounts (location_id, discount_value, discount_type, "
                              "discount_comment, discount_date, discount_date_start, user_id, discount_flag, "
                              "discount_date_end) VALUES (") +
               Num(locationId) + QStringLiteral(", ") + FloatToSQLText(item.FValue) + QStringLiteral(", ") +
               c.Quote(unit) + QStringLiteral(", ") + c.Quote(item.FComment) + QStringLiteral(", ") +
               c.Quote(DateToSQL(QDate::currentDate())) + QStringLiteral(", ") + c.Quote(start) +
               QStringLiteral(", ") + Num(Settings().UserId()) + QStringLiteral(", ") + c.Quote(item.FKind) +
               QStringLiteral(", ") + c.Quote(end) + QStringLiteral(")")))
    return false;
  // Written only once the insert has succeeded, so the operator log names no discount that was
  // refused.
  WriteOperatorLog(Connection(), Settings(),
                   QStringLiteral("Szerződéshez kedvezmény felvéve (") + FormatMoney(item.FValue) +
                       QStringLiteral(" Ft, ") + unit + QStringLiteral(", \"") + item.FComment + QStringLiteral("\", ") +
                       start + QStringLiteral(", ") + end + QStringLiteral(", ") + item.FKind + QStringLiteral(")"),
                   QStringLiteral("chng_discounts"), locationId);
  return true;
}

std::unique_ptr<TMySQLRow> TMySQLHandler::LoadDiscount(int discountId) {
  const auto set = Connection().Select(
      QStringLiteral("SELECT discount_value, discount_type, discount_comment, discount_date, discount_date_start, "
                     "discount_flag, discount_date_end, location_id FROM inv_location_discounts WHERE discount_id = ") +
      Num(discountId));
  const TMySQLRow* row = FirstRow(set);
  // The row belongs to the local result set, which ends with this method, so the caller gets a
  // copy of its own.
  return row ? row->Clone() : nullptr;
}

bool TMySQLHandler::ClearLocationDiscounts(int locationId) {
  if (!Execute(QStringLiteral("DELETE FROM inv_location_discounts WHERE location_id = ") + Num(locationId)))
    return false;
  // One line stands for the whole clearing. A contract without discounts gets it too, since a
  // DELETE that matches no row is no error.
  WriteOperatorLog(Connection(), Settings(), QStringLiteral("Szerződés kedvezményei törlésre kerültek"),
                   QStringLiteral("chng_discounts"), locationId);
  return true;
}

bool TMySQLHandler::DeleteLocationDiscount(int discountId) {
  // Read before the delete, because the log line needs the values and the contract id, which are
  // gone afterwards. Without an old row nothing is logged.
  const std::unique_ptr<TMySQLRow> old = LoadDiscount(discountId);
  if (!Execute(QStringLiteral("DELETE FROM inv_location_discounts WHERE discount_id = ") + Num(discountId)))
    return false;
  if (old) {
    const TMySQLRow* r = old.get();
    // The indexes follow the SELECT in LoadDiscount: value 0, type 1, comment 2, start 4, end 6,
    // flag 5, the same order as in the line AddLocationDiscount writes. Field 7 is the contract
    // the line is filed under. A column added in front there would shift all of these.
    WriteOperatorLog(Connection(), Settings(),
                     QStringLiteral("Szerződés kedvezménye törlölve lett (") + FormatMoney(r->GetField(0)->AsFloat()) +
                         QStringLiteral(" Ft, ") + TextAt(r, 1) + QStringLiteral(", \"") + TextAt(r, 2) +
                         QStringLiteral("\", ") + TextAt(r, 4) + QStringLiteral(", ") + TextAt(r, 6) +
                         QStringLiteral(", ") + TextAt(r, 5) + QStringLiteral(")"),
                     QStringLiteral("chng_discounts"), IntAt(r, 7));
  }
  return true;
}

}  // namespace ledvik
