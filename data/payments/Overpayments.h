#pragma once
// A client's overpayments after they arose: the list with what became of
// them, spreading their unused part over the client's open invoices, paying
// them out (from the cash desk with a "K" voucher, or recorded as paid by
// voucher or transfer), the maintainers' clone, edit and delete, a part of a
// payment turned into an overpayment, and the opening balance, whose credit is
// kept as an overpayment. Each operation that moves money is one transaction
// (joining a caller's) and locks the overpayment it uses, so an overpayment is
// never used or paid out beyond its unused part, also by two copies at once.
// Failures answer false with the reason in LastError(); nothing raises.
// It books through the payments unit and issues the payout voucher through
// the cash receipts.
#include <QDate>
#include <QString>
#include <QStringList>

#include "data/DataContext.h"

namespace ledvik {

class TCashReceipts;
class TPayments;

// One overpayment part the finalisation deducts from a new invoice.
class TTulfizBefizObj {
 public:
  TTulfizBefizObj(int overpaymentId, int amount, const QDate& paymentDate, const QString& documentNumber, int payMode)
      : FOverpaymentId(overpaymentId), FAmount(amount), FPayMode(payMode), FPaymentDate(paymentDate),
        FDocumentNumber(documentNumber) {}
  int FOverpaymentId;
  int FAmount;   // the part used
  int FPayMode;  // of the payment that produced the overpayment
  QDate FPaymentDate;
  QString FDocumentNumber;
};

// Columns of the rows LoadOverpayments gives, newest recording day first; an
// overpayment with several payout records comes once per record.
namespace overpayment_col {
enum : int {
  kId = 0, kSourceNumber = 1, kSourceDate = 2, kPaymentId = 3, kValue = 4, kUsed = 5, kRecorded = 6,
  kPaymentIdAgain = 7, kPayoutValue = 8, kPayoutDocument = 9, kPayoutDate = 10, kPayoutKind = 11,
  kPaymentPayMode = 12, kSourceNumberText = 13, kPayoutComment = 14,
};
}

class TOverpayments : public TDataUnit {
 public:
  TOverpayments(TDataContext& context, TPayments& payments, TCashReceipts& cashReceipts)
      : TDataUnit(context), FPayments(payments), FCashReceipts(cashReceipts) {}

  bool LoadOverpayments(TRowList* list, int clientId);
  bool SetOverpaymentUsed(int overpaymentId, int used);
  // Credits at most the overpayment's unused part (read under its lock) to
  // the client's open invoices in issue order; lines gets one line per
  // invoice paid. false when the distribution could not be kept.
  bool DistributeOverpayment(int overpaymentId, int amount, QStringList& lines, int payMode, const QDate& date);
  // Each unused overpayment of the client over their open invoices; false
  // when they could not be read or one could not be distributed (inside a
  // caller's transaction: the caller's unit has failed).
  bool DistributeClientOverpayments(int clientId, QStringList& lines);
  // A part of a payment, at most what of it is still on its invoice, becomes
  // an overpayment credited at once; the invoice's paid amount follows.
  bool CreditPaymentToInvoices(int paymentId, int amount);

  // Payouts take at most the unused part, which grows the used part by the
  // amount paid out (the whole unused part closes the overpayment). The cash
  // voucher goes to the overpayment's source invoice, found by the id its
  // payment holds (by number only for an overpayment without one).
  bool PayOutOverpaymentCash(int overpaymentId, int& receiptId, int amount);
  // kind "bizonylat", "atutalas" or "atvezetes".
  bool RecordOverpaymentPayout(int overpaymentId, int amount, const QString& kind, const QString& documentNumber,
                               const QDate& bookingDate, const QString& comment);

  // Maintenance powers, shown to the maker's support user only.
  bool CloneOverpayment(int overpaymentId);
  bool UpdateOverpayment(int overpaymentId, int value, int creditable, int paymentId);
  bool DeleteOverpayment(int overpaymentId);  // true whatever happened

  // true when the client exists; amount 0 without a client_info row.
  bool GetClientBrought(int& amount, int clientId);
  // A credit is kept as an overpayment credited at once (client_brought 0),
  // a debt or 0 as client_brought.
  bool SetClientBrought(int amount, int clientId);

  // The normal invoices without any payment and on no multi-invoice cheque
  // as (year, serial, amount to settle, 0), then the cheques as (id, 0, sum, 1).
  bool LoadUnpaidForMultiCheque(TRowList* list);

 private:
  // The overpayment's row locked: its client and unused part.
  bool LockOverpayment(int overpaymentId, int& clientId, int& unused);

  TPayments& FPayments;
  TCashReceipts& FCashReceipts;
};

}  // namespace ledvik
