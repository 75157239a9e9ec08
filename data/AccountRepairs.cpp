/*
 * Writes and reads invoice data through single SQL statements built from integer arguments. The
 * save stands alone, while the two lookups reset their result first, so a failed query never
 * leaves an earlier call's values behind.
 */
#include "data/AccountRepairs.h"

#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/MoneyRules.h"
#include "data/DataContext.h"

namespace ledvik {

bool TAccountRepairs::SaveInvoiceRawFields(int invoiceId, int paidIn, int toSettle, int printCount, int payMode) {
  TTransaction transaction(Connection());
  // The chain stops at the first statement that fails, so Commit is reached only after all four
  // updates have succeeded.
  return transaction.Ok() &&
         Connection().Execute(Sql("UPDATE inv_main_extra SET payed_in = %1 WHERE inv_main_id = %2", {paidIn, invoiceId})) &&
         Connection().Execute(Sql("UPDATE inv_main_header SET pu_rendezendo = %1 WHERE inv_id = %2", {toSettle, invoiceId})) &&
         Connection().Execute(Sql("UPDATE inv_main_extra SET print_count = %1 WHERE inv_main_id = %2", {printCount, invoiceId})) &&
         Connection().Execute(Sql("UPDATE inv_main_header SET paymode = %1 WHERE inv_id = %2", {payMode, invoiceId})) &&
         transaction.Commit();
}

bool TAccountRepairs::FindCorrectedInvoiceId(int serial, int year, int companyId, int& invoiceId) {
  invoiceId = 0;
  // IFNULL turns "no such invoice" into a row holding 0, which keeps a false answer for a failed
  // query. Should several invoices match, the lowest inv_id wins.
  return Connection().SelectInt(invoiceId, Sql("SELECT IFNULL((SELECT inv_id FROM inv_main_header WHERE %1 "
                                 "AND company_id = %2 ORDER BY inv_id LIMIT 1), 0)",
                                 {InvoiceOfNumber(nullptr, serial, year), companyId}));
}

bool TAccountRepairs::LoadCrossCheckPaymentSums(int payerId, QHash<int, int>& sums) {
  sums.clear();
  TRowList rows;
  // "_" stands for the accented letters, which older rows hold in another code page.
  if (!Connection().SelectObjects(&rows, Sql("SELECT imh.inv_id, SUM(imb.payed_in) FROM inv_main_befizetes imb "
                            "INNER JOIN inv_main_header imh "
                            "ON imh.inv_id = imb.inv_id_primary_key AND imh.inv_type = 0 "
                            "WHERE imh.befiz_azon = %1 AND imb.tulfiz_id = 0 "
                            "AND imb.comment NOT LIKE %2 AND imb.comment NOT LIKE 'Korrekció' "
                            "GROUP BY imh.inv_id",
                            {payerId, SqlText(QString::fromUtf8(kOverpaymentDeduction.like))})))
    return false;
  // These positions follow the column order of the SELECT above and must change with it.
  enum : int { kInvoiceId = 0, kPaidIn, kCount };
  // GROUP BY yields each invoice id once, so no insert overwrites an earlier sum.
  for (const auto& r : rows) sums.insert(IntAt(r.get(), kInvoiceId), IntAt(r.get(), kPaidIn));
  return true;
}

}  // namespace ledvik
