#pragma once
// The cash desk's documents: the "P" pay-in receipt and the "K" pay-out
// voucher of a payment, rows of inv_main_header (inv_type 1 and 2) with their
// inv_main_extra row, and the two counters their serials come from. A serial
// is drawn inside the transaction that writes its document, under the
// counter's row lock, so a document that is not written gives its serial back
// and two copies never draw the same one. A document whose serial cannot be
// drawn (the counter row missing or damaged) is not written: the answer is
// false with the reason in LastError(), and nothing is left behind.
// It reads the paid invoice through the issued invoices.
#include <QDate>
#include <QList>

#include "core/db/LockedCounter.h"
#include "data/DataContext.h"

namespace ledvik {

class TIssuedInvoices;

// What a batch of finalisations (one transaction) draws ahead for every
// document it writes: the ids of its headers (invoices and receipts alike, in
// the order written) and of its payment rows, and the pay-in receipts'
// serials under one lock of their counter. A document finding no drawn id
// left inserts its row as it would alone.
struct TBatchDraws {
  TDrawnIds headerIds{TIdTable::InvoiceHeaders};
  TDrawnIds paymentIds{TIdTable::Payments};
  // The "P" serials drawn at once for the receipts the batch is sure to
  // write, in order; beyond them each is drawn from the locked counter.
  QList<int> payInSerials;
  TCounterRun payIns{TCounter::PayIn};
};

class TCashReceipts : public TDataUnit {
 public:
  TCashReceipts(TDataContext& context, TIssuedInvoices& issuedInvoices)
      : TDataUnit(context), FIssuedInvoices(issuedInvoices) {}

  // The next serials of settings invoice_kp_id_gen ("P") and of the counter
  // invoice_kp_ki_id_gen ("K") that the pay-out vouchers of payments and of
  // incoming invoices share; 999999 is followed by 1; -1 when none could be drawn.
  int NextCashReceiptNumber();
  int NextCashOutReceiptNumber();

  // What a receipt copies from the invoice it was paid on.
  struct TReceiptSource {
    QString clientName;
    int payerId = 0;
    QString numberText;
  };
  // The receipt of a payment of amount on the normal invoice serial/year:
  // "K" when payOut is set or the amount is negative, else "P". receiptId is
  // the new document's id, 0 (and true) when setting SzolgNoPB switches
  // receipts off. paid, when the caller has the paid invoice's own row at
  // hand, is taken instead of reading the invoice the payment (paymentId)
  // names. false when the invoice cannot be loaded, no serial could be drawn
  // or a statement failed; then nothing is written.
  bool CreateCashReceipt(int serial, int year, const QDate& receiptDate, int& receiptId, int amount, bool payOut,
                         int paymentId, const TReceiptSource* paid = nullptr);

  // Inside a batch's transaction: the draws its documents take; null after it.
  void SetBatchDraws(TBatchDraws* draws) { FDraws = draws; }
  TBatchDraws* BatchDraws() const { return FDraws; }

 private:
  TIssuedInvoices& FIssuedInvoices;
  TBatchDraws* FDraws = nullptr;
};

}  // namespace ledvik
