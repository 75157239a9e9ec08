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
// What is left of a payment to move is its amount less what earlier
// transfers withdrew from it; a move is read and written under the lock of
// the payment's row, so two copies never move the same money twice, and it
// takes off the payer's account exactly the amount it parks.
#include <QDate>
#include <QString>

#include "data/DataContext.h"

namespace ledvik {

class TOverpayments;
class TPayments;

// Answers of TransferPayment and WithdrawPayment.
// kTransferBeyondRest: more than is left of the payment (nothing changed).
enum : int { kTransferDone = 0, kTransferUnreadable = -1, kTransferRefused = -2, kTransferBeyondRest = -3 };

class TPaymentTransfers : public TDataUnit {
 public:
  TPaymentTransfers(TDataContext& context, TPayments& payments, TOverpayments& overpayments)
      : TDataUnit(context), FPayments(payments), FOverpayments(overpayments) {}

  bool IsPaymentTransferable(int paymentId);
  // What is left of the payment to move (its amount less its earlier
  // withdrawals); false when the payment is gone or cannot be read.
  bool TransferableRest(int paymentId, int& rest);
  // Withdraws the amount and parks it as a waiting transfer.
  int TransferPayment(int paymentId, int amount, const QString& comment);
  // -3 (nothing changed) for an amount that is not above 0 or is more than
  // is left of the payment; -2 (nothing changed) when the payment's
  // overpayment paid an invoice whose payment in turn produced an
  // overpayment, or the amount cannot be taken back off the account; -1 when
  // the payment cannot be read or the withdrawal cannot be kept.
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
  // What is left of the payment; with lock, the payment's row is locked and
  // the rows are read as they are committed, so a copy that waited for the
  // lock reads what the other one wrote. found is false without the payment.
  bool ReadRest(int paymentId, bool lock, bool& found, int& rest);
  TPayments& FPayments;
  TOverpayments& FOverpayments;
};

}  // namespace ledvik
