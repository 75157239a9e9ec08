#pragma once
// Money moved between accounts and corrections booked onto invoices. A
// transfer takes an amount of a payment back from its invoice and from the
// invoices its overpayment paid (withdrawal payments of pay mode 8, and an
// "atvezetes" payout of what of the overpayment was unused) and parks it as a
// waiting transfer, which is later booked onto an invoice (pay mode 9). A
// correction invoice is booked onto the invoice it corrects as a payment of
// pay mode 10, what was already paid beyond the corrected total becoming an
// overpayment. Each operation is one transaction, joining a caller's; a
// waiting transfer is booked once only, also by two copies at once.
// It books through the payments unit and records the payout of an unused
// overpayment through the overpayments unit.
#include <QDate>
#include <QString>

#include "data/DataContext.h"

namespace ledvik {

class TOverpayments;
class TPayments;

// Answers of TransferPayment and WithdrawPayment.
enum : int { kTransferDone = 0, kTransferUnreadable = -1, kTransferRefused = -2 };

class TPaymentTransfers : public TDataUnit {
 public:
  TPaymentTransfers(TDataContext& context, TPayments& payments, TOverpayments& overpayments)
      : TDataUnit(context), FPayments(payments), FOverpayments(overpayments) {}

  bool IsPaymentTransferable(int paymentId);
  // Withdraws the amount and parks it as a waiting transfer.
  int TransferPayment(int paymentId, int amount, const QString& comment);
  // -2 (nothing changed) when the payment's overpayment paid an invoice
  // whose payment in turn produced an overpayment; -1 when the payment cannot
  // be read or the withdrawal cannot be kept.
  int WithdrawPayment(int paymentId, int amount, const QString& comment);
  bool AddWithdrawalPayment(int paymentId, int amount);
  bool RecordTransferOut(int paymentId, int amount, const QString& comment);
  // Books the waiting transfer onto the normal invoice of this id; paymentId
  // gets the new payment's id. false (nothing written) for a transfer booked
  // already, a correction or storno invoice, or a source payment that is gone.
  bool BookWaitingTransfer(int transferId, int invoiceId, int& paymentId);
  // true when the payment row is there; false when it is gone or unread.
  bool PaymentExists(int paymentId);
  // The payment a transfer was used for (0 while it waits); false when unread.
  bool TransferUsedBy(int transferId, int& usedBy);

  // Does nothing for a correction invoice already booked onto it, or one
  // whose total is not negative.
  bool BookCorrectionPayment(int correctedInvoiceId, int correctionInvoiceId);

 private:
  TPayments& FPayments;
  TOverpayments& FOverpayments;
};

}  // namespace ledvik
