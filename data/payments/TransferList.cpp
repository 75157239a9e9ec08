/*
 * Fills the caller's rows from one SELECT over inv_main_trans, oldest transfer first. Nothing is
 * kept between calls; the waiting filter is all that varies.
 */
#include "data/payments/TransferList.h"

#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

bool TTransferList::ListTransfers(bool waitingOnly, TRowList& rows) {
  // The transfer that used a waiting row is the one its trans_id_out names.
  const TSql filter = waitingOnly ? Sql(" WHERE imt.trans_sum > 0 AND imt.trans_id_out = 0") : TSql();
  // The columns must stay in the order of transfer_col, which readers index by. The LEFT JOINs
  // keep a transfer whose client, invoice or user row is gone; the client name and source number
  // are then NULL. The last column goes through the using transfer (imt2) to the number of that
  // transfer's own invoice.
  return Connection().SelectObjects(
      &rows, Sql("SELECT c.name, imh.szamlaszam, imt.trans_id, imt.trans_sum, imt.trans_date, "
                 "IF(u.user_id IS NULL, '', CONCAT(u.fullname, ' (', u.username, ')')), imt.trans_id_out, imt.befiz_id, "
                 "imt.client_id, imt.szla_id, IFNULL(imt.comment, ''), IFNULL(imh2.szamlaszam, '') "
                 "FROM inv_main_trans imt "
                 "LEFT JOIN inv_main_header imh ON imh.inv_id = imt.szla_id "
                 "LEFT JOIN inv_main_befizetes imb ON imb.id = imt.befiz_id "
                 "LEFT JOIN clients c ON c.id = imt.client_id "
                 "LEFT JOIN users u ON u.user_id = imt.trans_user_id "
                 "LEFT JOIN inv_main_trans imt2 ON imt2.trans_id = imt.trans_id_out AND imt.trans_id_out > 0 "
                 "LEFT JOIN inv_main_header imh2 ON imh2.inv_id = imt2.szla_id"
                 "%1 ORDER BY imt.trans_date",
                 {filter}));
}

}  // namespace ledvik
