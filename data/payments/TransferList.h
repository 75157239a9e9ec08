#pragma once
// The list of payment transfers (inv_main_trans) the transfers window shows:
// each row with its client, its source invoice's number, the operator who
// made it and the number of the invoice the transfer was used for. A unit
// of the data handler (h.TransferList()); the window reads nothing else.
#include <memory>
#include <vector>

#include "data/DataContext.h"

namespace ledvik {

class TMySQLRow;

// The columns of a row, in the statement's order.
namespace transfer_col {
enum : int {
  kClientName = 0, kSourceNumber = 1, kTransferId = 2, kAmount = 3, kDate = 4, kUser = 5, kUsedBy = 6,
  kPaymentId = 7, kClientId = 8, kSourceInvoiceId = 9, kComment = 10, kUsedByNumber = 11, kCount = 12,
};
}

class TTransferList : public TDataUnit {
 public:
  explicit TTransferList(TDataContext& context) : TDataUnit(context) {}

  // Every transfer, or (waitingOnly) those still waiting to be used, by date.
  // False when the read failed.
  bool ListTransfers(bool waitingOnly, std::vector<std::unique_ptr<TMySQLRow>>& rows);
};

}  // namespace ledvik
