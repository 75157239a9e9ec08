#pragma once
// The maker's support user's repair statements of the current-accounts
// window: an invoice's raw paid amount, amount to settle, print count and pay
// mode written at once, the invoice a correction corrects, and the payment
// sums of the invoice-against-payment grid. Values are integers the window
// has parsed; nothing typed reaches a statement as text. Failures answer
// false with the reason in LastError(); nothing raises.
#include <QHash>

#include "data/DataContext.h"

namespace ledvik {

class TAccountRepairs : public TDataUnit {
 public:
  explicit TAccountRepairs(TDataContext& context) : TDataUnit(context) {}

  // The four fields in one transaction: all of them or none.
  bool SaveInvoiceRawFields(int invoiceId, int paidIn, int toSettle, int printCount, int payMode);
  // The normal invoice serial/year of companyId that a correction names (its
  // own company's: another company's counter may give the same number);
  // invoiceId is 0 (and the answer true) when there is none.
  bool FindCorrectedInvoiceId(int serial, int year, int companyId, int& invoiceId);
  // Per invoice id of the payer: the sum of its payments that came as money,
  // leaving out those made from an overpayment, the overpayment deductions
  // and the correction bookings. An invoice without such payments is absent.
  bool LoadCrossCheckPaymentSums(int payerId, QHash<int, int>& sums);
};

}  // namespace ledvik
