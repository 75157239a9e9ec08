/*
 * Builds the SQL pieces that tie payments to invoices: InvoiceOfNumber states the match by number
 * and year, PaymentInvoiceId falls back on it when a payment has no link, and the other two build
 * on that id.
 */
#include "data/MoneyRules.h"

namespace ledvik {

TSql InvoiceOfNumber(const char* alias, const TSqlValue& serial, const TSqlValue& year) {
  // Alias "hp" gives "hp.inv_type"; a null or empty alias gives the bare column name.
  const TSql prefix = TSql::Trusted(alias && *alias ? QString::fromUtf8(alias) + u'.' : QString());
  return Sql("%1inv_type = 0 AND %1inv_nr = %2 AND YEAR(%1keltdatum) = %3", {prefix, serial, year});
}

TSql PaymentInvoiceId() {
  return Sql("IF(b.inv_id_primary_key > 0, b.inv_id_primary_key, IFNULL((SELECT hp.inv_id FROM inv_main_header hp "
             "WHERE %1 ORDER BY hp.inv_id LIMIT 1), 0))",
             {InvoiceOfNumber("hp", TSql("b.inv_id"), TSql("YEAR(b.datum)"))});
}

TSql PaymentInvoiceJoin() { return Sql("JOIN inv_main_header h ON h.inv_id = %1 ", {PaymentInvoiceId()}); }

TSql PaymentOfH() {
  return Sql(" %1 AND %2 = h.inv_id ",
             {InvoiceOfNumber("h", TSql("b.inv_id"), TSql("YEAR(b.datum)")), PaymentInvoiceId()});
}

}  // namespace ledvik
