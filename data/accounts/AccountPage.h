#pragma once
// The statements of the current-accounts window's account page that belong
// to no other unit: the payments of one invoice with their source (the
// overpayment or the transfer they came from), what became of a payment's
// overpayments, the invoice's summary-print partners, the months that have a
// call table, taking an invoice out of the account and back, and the
// customer-portal login record. Every list answers false when its statement
// failed (the page then shows the list empty); nothing raises.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "data/DataContext.h"

namespace ledvik {

// Columns of the rows LoadInvoicePayments gives, newest payment date first.
namespace invoice_payment_col {
enum : int {
  kId = 0, kArrival = 1, kPaymentDate = 2, kAmount = 3, kComment = 4, kCash = 5, kUserFullName = 6,
  kUserName = 7, kBankReference = 8, kBooked = 9, kDocumentNumber = 10, kPayMode = 11, kCashDesk = 12,
  kSourcePaymentId = 13, kTransferSourceNumber = 14,
};
}
// Columns of LoadPaymentOverpayments', LoadOverpaymentPayments' and
// LoadTriplePlayPairs' rows.
namespace payment_overpayment_col {
enum : int { kId = 0, kValue = 1, kUsed = 2 };
}
namespace overpayment_payment_col {
enum : int { kId = 0, kAmount = 1, kInvoiceNumber = 2 };
}
namespace triple_pair_col {
enum : int { kInvoiceId = 0, kPairedInvoiceId = 1, kNumber = 2, kPairedNumber = 3, kGroupId = 4 };
}

class TAccountPage : public TDataUnit {
 public:
  explicit TAccountPage(TDataContext& context) : TDataUnit(context) {}

  bool LoadInvoicePayments(TRowList* list, int invoiceId);
  // The overpayments made from a payment (id, value, used part), and the
  // payments paid from an overpayment (id, amount, invoice number text).
  bool LoadPaymentOverpayments(TRowList* list, int paymentId);
  bool LoadOverpaymentPayments(TRowList* list, int overpaymentId);
  // Pairs of a summary print: this invoice's id, the paired one's, their
  // number texts and the print group.
  bool LoadTriplePlayPairs(TRowList* list, int invoiceId);
  // The call tables' names ("voip_cdr_YYMM"), the file table left out, in
  // the server's order.
  bool LoadVoipTableNames(QStringList& names);
  // omit: out of the account from now; false: back in.
  bool SetInvoiceOmit(int invoiceId, bool omit);
  bool AddPortalLoginHash(int locationId, const QDateTime& start, const QString& hash);
};

}  // namespace ledvik
