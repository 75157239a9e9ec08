/*
 * Each method builds one SQL statement and hands it to the unit's QueryList or Execute, whose
 * success answer goes back to the caller. The reads select their columns in the order the header's
 * enums number them, so a changed SELECT list needs its enum changed with it. The methods share no
 * state of their own and need no order among themselves.
 */
#include "data/accounts/AccountPage.h"

#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

// GROUP BY b.id folds the transfer joins into one row per payment, and MAX keeps one source number
// when several transfers match. The join to the payment's own invoice is an inner one, so a
// payment whose invoice is not of type 0 is left out, while the LEFT JOINs keep payments without a
// user, cash desk or source.
bool TAccountPage::LoadInvoicePayments(TRowList* list, int invoiceId) {
  // The source payment of an overpayment made on a stornoed invoice (-2) is
  // the payment of that invoice's serial and year.
  return QueryList(
      list,
      Sql("SELECT b.id, IFNULL(b.beerkezett, '0000-00-00'), b.payed_date, b.payed_in, b.comment, b.kp, "
          "IFNULL(u.fullname, ''), IFNULL(u.username, ''), IFNULL(b.unique_id, ''), b.konyvelve, "
          "IFNULL(b.bizonylatszam, ''), b.paymode, IFNULL(pt.name, ''), "
          "IFNULL(IF(t.befiz_id = -2, (SELECT MIN(p2.id) FROM inv_main_befizetes p2 WHERE p2.inv_id = t.inv_nr "
          "AND YEAR(p2.datum) = YEAR(t.keltdatum)), t.befiz_id), 0), IFNULL(MAX(src_h.szamlaszam), '') "
          "FROM inv_main_befizetes b "
          "JOIN inv_main_header h ON h.inv_id = b.inv_id_primary_key AND h.inv_type = 0 "
          "LEFT JOIN users u ON u.user_id = b.user_id "
          "LEFT JOIN inv_main_tulfizetes t ON t.id = b.tulfiz_id AND b.tulfiz_id > 0 "
          "LEFT JOIN inv_penztarak pt ON pt.fkkod = b.fkkod AND b.fkkod <> '' "
          "LEFT JOIN inv_main_trans tin ON tin.befiz_id = b.id "
          "LEFT JOIN inv_main_trans tout ON tout.trans_id_out = tin.trans_id AND tin.trans_id > 0 "
          "LEFT JOIN inv_main_header src_h ON src_h.inv_id = tout.szla_id "
          "WHERE b.inv_id_primary_key = %1 GROUP BY b.id ORDER BY b.payed_date DESC, b.id DESC",
          {invoiceId}));
}

bool TAccountPage::LoadPaymentOverpayments(TRowList* list, int paymentId) {
  return QueryList(list, Sql("SELECT id, tulfiz_value, tulfiz_dec FROM inv_main_tulfizetes WHERE befiz_id = %1 "
                             "ORDER BY id",
                             {paymentId}));
}

bool TAccountPage::LoadOverpaymentPayments(TRowList* list, int overpaymentId) {
  return QueryList(list, Sql("SELECT imb.id, imb.payed_in, IFNULL(imh.szamlaszam, '') FROM inv_main_befizetes imb "
                             "LEFT JOIN inv_main_header imh ON imh.inv_id = imb.inv_id_primary_key "
                             "WHERE imb.tulfiz_id = %1 ORDER BY imb.id",
                             {overpaymentId}));
}

// The unequal-id test stands in the ON clause, so an invoice alone in its group still gives a row,
// with a NULL partner. In a group of invoices 5, 6 and 7, asking for 5 gives the pairs 5-6 and
// 5-7.
bool TAccountPage::LoadTriplePlayPairs(TRowList* list, int invoiceId) {
  return QueryList(list, Sql("SELECT tpi1.inv_id, tpi2.inv_id, IFNULL(imh1.szamlaszam, ''), "
                             "IFNULL(imh2.szamlaszam, ''), tpi1.tp_print_id FROM tp_print_invs tpi1 "
                             "LEFT JOIN tp_print_invs tpi2 ON tpi1.tp_print_id = tpi2.tp_print_id "
                             "AND tpi2.inv_id != tpi1.inv_id "
                             "LEFT JOIN inv_main_header imh1 ON imh1.inv_id = tpi1.inv_id "
                             "LEFT JOIN inv_main_header imh2 ON imh2.inv_id = tpi2.inv_id WHERE tpi1.inv_id = %1",
                             {invoiceId}));
}

bool TAccountPage::LoadVoipTableNames(QStringList& names) {
  names.clear();
  TRowList rows;
  // A bare underscore in LIKE matches any one character; the doubled backslash in the C++ literal
  // sends the single one that escapes it.
  if (!QueryList(&rows, TSql("SHOW TABLES LIKE 'voip\\_cdr\\_%'"))) return false;
  for (const auto& row : rows) {
    const QString name = TextAt(row.get(), kOnlyColumn);
    if (name != QLatin1String("voip_cdr_files")) names << name;
  }
  return true;
}

bool TAccountPage::SetInvoiceOmit(int invoiceId, bool omit) {
  // Putting the invoice back leaves omit_date as it was, so omit alone tells the state.
  return Execute(omit ? Sql("UPDATE inv_main_header SET omit = 1, omit_date = NOW() WHERE inv_id = %1", {invoiceId})
                      : Sql("UPDATE inv_main_header SET omit = 0 WHERE inv_id = %1", {invoiceId}));
}

bool TAccountPage::AddPortalLoginHash(int locationId, const QDateTime& start, const QString& hash) {
  return Execute(Sql("INSERT INTO cip_login_hashes (location_id, start_time, hash) VALUES (%1, %2, %3)",
                     {locationId, SqlDateTime(start), SqlText(hash)}));
}

}  // namespace ledvik
