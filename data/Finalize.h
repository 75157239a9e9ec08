#pragma once
// Issuing a cached invoice: the issued header and lines built from the cached
// rows, the serial, totals, rounding and VAT, and everything the new invoice
// books (its credit, the cash taken at once, the overpayments it uses, the late
// fees and one-off items it bills, the correction payments, the e-invoice
// notice). One invoice is one transaction, serial included: a failure anywhere
// leaves no invoice, no gap in the numbering, no money moved and the cached
// invoice where it was.
#include <QDate>
#include <QList>
#include <QString>

#include <vector>

#include "data/Finalisation.h"
#include "data/Invoice.h"
#include "data/InvoiceCache.h"
#include "data/ItemPipeline.h"
#include "data/LineAmount.h"
#include "data/PaymentTransfers.h"

namespace ledvik {

// "nap", "%" or "Ft" for a discount kind.
QString UnitText(int discountKind);

// The quantity of a line as printed, its value and its unit.
struct TQuantityText {
  QString text;
  QString value;
  QString unit;
};
TQuantityText QuantityText(int kind, int days, const QDate& end, const QDate& start);

// The printed unit price of a package or special line.
QString UnitPriceText(int kind, int packageId, double suspendPrice, double extraPrice, double listPrice,
                      const InvoiceSettings& settings);

// The unrounded sum of the lines' gross amounts.
double InvoiceTotal(const TInvoice& invoice);
// The payable sum of the invoice at its pay mode.
qint64 RoundInvoiceTotal(const TInvoice& invoice, bool csekkNoRound);
// What the payable sum differs from the unrounded one by: cash and cheque
// totals keep their cash rounding (a negative ordinary total does not), all
// others the whole-forint rounding alone.
double InvoiceRounding(double grossSum, qint64 sum, int payMode, bool correction);

class TFinalize : public virtual TFinalisation,
                  public virtual TInvoiceCache,
                  public virtual TItemPipeline,
                  public virtual TPaymentTransfers {
 public:
  // ids receives the new invoice's id for direct debit or with collectAll;
  // the flags report the contract's e-invoice option 1 and 2. false (nothing
  // issued, the cached invoice kept, the reason logged and in LastError())
  // when the cached invoice is missing or any step failed.
  bool FinalizeInvoice(int cacheId, QList<int>& ids, bool& einvoiceOption1, bool& einvoiceOption2,
                       bool collectAll);
  // Uses the payer's unused overpayments for a new invoice of sum, raising
  // each one's used part; uses gets one entry per overpayment drawn on.
  // Answers the part of the sum not covered, -1 when a statement failed.
  int UseOverpaymentsOnNewInvoice(int payerId, int sum, int companyId, std::vector<TTulfizBefizObj>& uses);

 private:
  bool IssueCachedInvoice(int cacheId, QList<int>& ids, bool& einvoiceOption1, bool& einvoiceOption2,
                          bool collectAll);
};

}  // namespace ledvik
