#pragma once
// Recording a payment on an issued invoice and keeping invoices' paid amounts
// right. RecordPayment writes the payment row, moves the invoice's paid
// amount, turns what a payment brings beyond the open amount into an
// overpayment credited at once to the payer's other open invoices, issues the
// cash receipt, records a late fee and queues the payment notice; the roll-back
// undoes a payment with everything made from it.
// One payment is one transaction: its row, the paid amount, the overpayment and
// its credits, the receipt, the late fee and the log rows are kept together or
// not at all; inside a caller's transaction (finalisation, storno) it joins
// that one. An invoice's paid amount is read and written only under the row
// lock of its inv_main_extra row, so payments made at the same moment by two
// copies both count. What may only follow a kept payment (the notice mail, the
// operator's boxes and question, the link repair) waits for the commit.
// Failures are answered false with the reason in LastError(); nothing raises.
// It issues the receipt through the cash receipts, writes the system log and
// reactivates contracts through the restriction data, and queues the notices
// through the mail queue.
#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QStringList>
#include <vector>

#include "core/db/DbGuards.h"
#include "data/DataContext.h"
#include "data/PaymentDialogModel.h"
#include "data/RowClasses.h"

namespace ledvik {

class TCashReceipts;
class TMailQueue;
class TRestrictionData;

// One open invoice of a payer, as the crediting of an overpayment walks them.
class TBefizetniValoSzamla {
 public:
  TBefizetniValoSzamla(int invoiceId, const QDate& issueDate, int invoiceNumber, int openAmount)
      : FInvoiceId(invoiceId), FIssueDate(issueDate), FInvoiceNumber(invoiceNumber), FOpenAmount(openAmount) {}
  int FInvoiceId;
  QDate FIssueDate;
  int FInvoiceNumber;
  int FOpenAmount;  // lowered while an overpayment is credited to it
};
using TBefizetniValoSzamlaList = std::vector<std::unique_ptr<TBefizetniValoSzamla>>;

// The arguments of a RecordPayment call that the dialog is prepared from.
struct TPaymentCall {
  int amount = 0;
  bool cash = false;
  bool automatic = false;
  QString comment;
  QDate paymentDate;  // null or date 0: none
  int payMode = 0;
};

// Fills the dialog from the invoice row and the call; pbtulfiz is the setting
// that lifts the cash pay-in limit.
void PreparePaymentDialog(const TInvoicePayIn& invoice, TPaymentDialogModel& dialog, const TPaymentCall& call,
                          bool pbtulfiz, const QDate& today);

// The invoice row of a payment: the normal invoices of serial/year (two rows
// at most: two companies' counters can give the same number), or the
// invoice of that id.
TSql InvoicePayInSQL(int serial, int year);
TSql InvoicePayInSQL(int invoiceId);

// The text of the payment notice mail: the payment skeleton filled with the
// client name and the company name as HTML references, the date as "YYYY.MM.DD".
QString PaymentNoticeBody(const QString& skeleton, const QString& clientName, const QString& numberText,
                          const QDate& date, int amount, int remainingDebt, int overpayment, int balance,
                          const QString& companyName);

// The condition on an invoice (h, with its extra row x) that a payment or a
// credit may still settle, for the payers payerCondition names.
TSql OpenInvoiceCondition(const TSql& payerCondition);
// The company of the invoice an overpayment row t came from (its payer's
// invoice of the row's number and year), NULL when there is none.
TSql OverpaymentSourceCompany();

class TPayments : public TDataUnit {
 public:
  TPayments(TDataContext& context, TCashReceipts& cashReceipts, TRestrictionData& restrictionData,
            TMailQueue& mailQueue)
      : TDataUnit(context),
        FCashReceipts(cashReceipts),
        FRestrictionData(restrictionData),
        FMailQueue(mailQueue) {}

  // paymentId out: -1 invoice not found, -3 dialog cancelled, 0 recorded, or
  // with returnId the new payment's id (0 when none was recorded). false when
  // the invoice could not be read or the payment could not be kept (nothing
  // of it is); true also for an invoice not found and a cancelled dialog.
  bool RecordPayment(int serial, int year, int& paymentId, int amount, bool cash, bool automatic,
                     const QString& comment, const QString& uniqueId, const QDate& paymentDate,
                     const QDate& arrivalDate, const QString& documentNumber, int overpaymentId, int payMode,
                     bool returnId);
  // The same on the invoice of that id: how a caller that knows the invoice
  // pays it, whatever other invoice shares its number.
  bool RecordPaymentOf(int invoiceId, int& paymentId, int amount, bool cash, bool automatic, const QString& comment,
                       const QString& uniqueId, const QDate& paymentDate, const QDate& arrivalDate,
                       const QString& documentNumber, int overpaymentId, int payMode, bool returnId);
  // The payment row of the normal invoice of serial and year (null when
  // there is none). false when it could not be read, or when invoices of two
  // companies share the number: refused (LastError says so), never read as
  // the first of them.
  bool LoadInvoicePayIn(int serial, int year, std::unique_ptr<TInvoicePayIn>& invoice);
  // The same of the invoice of this id (none when there is no such invoice).
  bool LoadInvoicePayInOf(int invoiceId, std::unique_ptr<TInvoicePayIn>& invoice);

  // Queued after the payment's commit; SendMailMode other than 0-2 sends nothing.
  void SendPaymentNotice(int payerId, int serial, int year, int amount, int overpayment, int remainingDebt,
                         const QString& clientName, const QDate& date);

  // The overpayment row and its crediting to the client's open invoices, in
  // issue order; credited (when given) gets one line per invoice paid from it.
  // false when the row or a credit could not be written, or the open
  // invoices could not be read (then none is kept). The invoice whose payment
  // made the overpayment (exceptInvoiceId) is never credited from it, and a
  // credit that would make a further overpayment beyond a few steps is refused.
  bool AddOverpayment(int clientId, int serial, int paymentId, const QDate& invoiceDate, int amount,
                      QStringList* credited, int payMode, int exceptInvoiceId = 0);
  // Pays the target from the overpayment, at most remaining and its open
  // amount; text says what was paid (empty when nothing). false when a
  // statement failed.
  bool UseOverpayment(TBefizetniValoSzamla& target, int overpaymentId, QString& text, int payMode,
                      const QString& uniqueId, const QDate& paymentDate, int& remaining);
  // The payer's open invoices as they are now, locked until the
  // transaction's end (a copy paying one of them meanwhile is waited for,
  // never read from an older snapshot); false only when the read failed.
  bool LoadOpenInvoicesOfPayer(int payerId, TBefizetniValoSzamlaList& list, int exceptInvoiceId = 0);
  // Whether the normal invoice of this id is stornoed: false also when it
  // cannot be read (no caller books by it).
  bool IsInvoiceStornoed(int invoiceId);

  // The paid amount again from the invoice's payments, less the overpayments
  // they produced. false (nothing changed) for an invoice without its paid
  // amount row, with a negative total, or when a statement failed.
  bool RecalcInvoicePaidAmount(int invoiceId);
  // A payment the operator may roll back: fresh money, not through the cash
  // desk, not exported (unless rollback_payments_exported), and none of its
  // money paid out or transferred since.
  bool CanRollBackPayment(int paymentId);
  bool RollBackPayment(int paymentId);
  // Deletes the payment row and its unbilled late fees only.
  bool ForceRollBackPayment(int paymentId);
  bool RepairPaymentLinks();

  // The receipt of the last cash payment (0 before one); the windows print it.
  int FLastCashReceiptId = 0;

  // What a composed unit that books payments opens (the issue of an invoice,
  // the storno, the group settlement).
  // The transaction of one payment operation: it joins a caller's; the
  // outermost one holds the notices back until its commit and drops them when
  // it rolls back.
  class TPaymentUnit {
   public:
    explicit TPaymentUnit(TPayments& payments);
    ~TPaymentUnit();
    TPaymentUnit(const TPaymentUnit&) = delete;
    TPaymentUnit& operator=(const TPaymentUnit&) = delete;
    bool Ok() const { return FTransaction.Ok(); }
    bool Commit();
    bool Outermost() const { return FOutermost; }

   private:
    void EndDeferral();
    TPayments& FPayments;
    bool FOutermost;
    bool FDeferring = false;
    TTransaction FTransaction;
  };

  // Locks the invoice's inv_main_extra row; paid and total read under it.
  bool LockPaidAmount(int invoiceId, int& paid, int& total);
  // RecordPayment on an invoice row already read (the crediting of an
  // overpayment names its target by id, not by number).
  bool RecordPaymentOn(const TInvoicePayIn& invoice, int& paymentId, int amount, bool cash, bool automatic,
                       const QString& comment, const QString& uniqueId, const QDate& paymentDate,
                       const QDate& arrivalDate, const QString& documentNumber, int overpaymentId, int payMode,
                       bool returnId);

  // RecalcInvoicePaidAmount, where a negative total (whose paid amount the
  // recomputation leaves as it is) answers true: false only on a failure.
  bool RecalcPaidAmountIfPositive(int invoiceId);
  // Refuses with the reason in LastError() (also for the overpayments and
  // the transfers built on this unit).
  bool Refuse(const QString& reason);

  // An invoice this transaction has just written with its paid amount row
  // (finalisation): its row is locked by the insert, so a payment on it is
  // booked on these facts instead of reading them again. The paid amount
  // follows every payment booked on it; anything else that writes it, and the
  // end of the caller's unit, forgets it.
  // A fresh invoice's paid amount row (inv_main_extra) but for the paid amount.
  struct TFreshExtra {
    int printCount = 0, printMax = 0, userId = 0;
  };
  struct TFreshInvoice {
    int invoiceId = 0, paid = 0, total = 0, payerId = 0, serial = 0, locationId = 0;
    bool correction = false;
    QDate issued, due;
    QString clientName, clientAddress1, clientAddress2, numberText;
  };
  // The fresh invoice's paid amount row is not written yet: WriteFreshExtra
  // writes it with what was paid, and until then the payments on it only
  // move paid.
  void HoldFreshExtra(const TFreshExtra& extra) {
    FFreshExtra = extra;
    FFreshExtraHeld = true;
  }
  // The paid amount row of an invoice this transaction wrote, as it goes in.
  static bool WriteExtraRow(TMySQLConnection& connection, int invoiceId, const TFreshExtra& extra, int paid);
  // The fresh invoice's paid amount row, with what the payments on it paid
  // (once; true when there is none to write).
  bool WriteFreshExtra();
  // Within a run of payments (finalisation) the administrators a payment
  // notice also goes to are read once; off forgets them.
  void KeepAdminRecipients(bool on);
  void KnowFreshInvoice(const TFreshInvoice& invoice) {
    FFresh = invoice;
    FFreshExtraHeld = false;
  }
  void ForgetFreshInvoice() {
    FFresh = TFreshInvoice();
    FFreshExtraHeld = false;
  }
  // The payment row of the fresh invoice as InvoicePayInSQL would read it;
  // null for another invoice, or a text the stored row may not hold as it stands.
  std::unique_ptr<TInvoicePayIn> FreshInvoicePayIn(int invoiceId) const;

  // What a batch of finalisations read and locked at its start of the
  // payers whose unused credit its invoices settle open invoices with: each
  // one's overpayments with something unused (and the company each came
  // from), and its open invoices with what a payment on one is booked on.
  // While a payer is known, spreading its credit reads none of it: the
  // payments and uses booked keep the rows as they move them. A new
  // overpayment of the payer forgets it; the batch forgets all at its end.
  struct TKnownInvoice {
    int invoiceId = 0, payerId = 0, serial = 0, total = 0, stornoed = 0;
    int paidAtRead = 0, paid = 0;
    bool countsInBalance = false, countsOverdue = false;
    QDate issued, due;
    QString company;         // as read: the text the source's is compared with
    QStringList payInRow;    // as InvoicePayInSQL reads it, the paid amount as read
  };
  struct TKnownOverpayment {
    int id = 0, unusedAtRead = 0, unused = 0;
    QString sourceCompany;  // empty: it came from no invoice
  };
  struct TKnownPayer {
    std::vector<TKnownOverpayment> overpayments;  // in id order
    std::vector<int> invoices;                    // open as read, in id order
    int overdueLimit = 0;
  };
  void KnowPayers(QHash<int, TKnownPayer> payers, QHash<int, TKnownInvoice> invoices);
  void ForgetKnownPayers();
  void ForgetKnownPayer(int payerId);
  const TKnownPayer* KnownPayer(int payerId) const;
  const TKnownInvoice* KnownInvoice(int invoiceId) const;
  // A known overpayment's payer and what is unused of it now; false for another.
  bool KnownOverpayment(int overpaymentId, int& payerId, int& unused) const;

 private:
  // Whether the overpayment may pay the target invoice: the same issuing
  // company, unless tulfiz_mas_vallalat; an overpayment with no source
  // invoice (an opening balance) may pay any.
  bool OverpaymentMayPay(int overpaymentId, int targetInvoiceId, bool& mayPay);
  // Some of the payment's money, or of what was made from its overpayments,
  // was paid out or transferred: a roll-back would count it twice.
  bool PaymentMoneyMovedOn(int paymentId, bool& moved);

  struct TNotice {
    int payerId, serial, year, amount, overpayment, remainingDebt;
    QString clientName;
    QDate date;
    // Of an invoice known by its own row (one this transaction wrote): its
    // location and stored number text; -1 reads them by serial and year.
    int locationId = -1;
    QString numberText;
  };
  // The entries a payment is booked with, as the dialog gave them back.
  struct TPaymentEntry {
    int amount = 0;
    bool cash = false, automatic = false, kp = false;
    QString cashDesk;
    QDate date;
    QString comment, uniqueId;
    QDate arrivalDate;
    QString documentNumber;
    int overpaymentId = 0, payMode = 0;
  };
  // What a kept payment shows: the timed box's text and its id.
  struct TBooking {
    QString box;
    int id = 0;
    bool receiptRefused = false;
  };
  // What a late fee is decided on: the invoice's open amount after the
  // payment, its payer, total, serial, due and issue dates.
  struct TLateFeeFacts {
    int open = 0, payerId = 0, total = 0, serial = 0;
    QDate due, issued;
  };
  // LockPaidAmount, with what a payment is booked on read under the same
  // lock: whether the invoice is stornoed, and the late fee's facts.
  bool LockInvoiceForPayment(int invoiceId, int& paid, int& stornoed, TLateFeeFacts& facts);
  // The statements of one payment, inside its unit.
  bool BookPayment(const TInvoicePayIn& invoice, const TPaymentEntry& entry, TBooking& booking);
  bool RollBackOne(int paymentId);
  // A late fee when this payment settled the invoice after its due date. false
  // only when a statement failed (inside a payment: the payment is not kept).
  bool LateFeeFor(int invoiceId, const QDate& paymentDate, int openBefore, int paymentId);
  bool LateFeeFrom(const TLateFeeFacts& invoice, const QDate& paymentDate, int openBefore, int paymentId);
  // Queues the notice, or holds it for the commit of the payment's unit.
  void Notify(const TNotice& notice);
  void QueuePaymentNotice(const TNotice& notice);
  // The notices a unit held back, after its commit.
  void QueuePaymentNotices(const std::vector<TNotice>& notices);
  void AfterPayment(int locationId, bool automatic, bool outermost);

  TCashReceipts& FCashReceipts;
  TRestrictionData& FRestrictionData;
  TMailQueue& FMailQueue;
  int FNoticeDeferral = 0;
  std::vector<TNotice> FWaitingNotices;
  TFreshInvoice FFresh;
  TFreshExtra FFreshExtra;
  bool FFreshExtraHeld = false;
  QHash<int, TKnownPayer> FKnownPayers;
  QHash<int, TKnownInvoice> FKnownInvoices;
  QHash<int, int> FKnownOverpaymentPayer;  // overpayment -> its known payer
  TKnownOverpayment* FindKnownOverpayment(int overpaymentId);
  int FOverpaymentDepth = 0;  // overpayments being credited inside one another
  bool FKeepAdminRecipients = false;
  std::optional<QStringList> FAdminRecipients;
  // While QueuePaymentNotices runs: the recipients of its notices on
  // invoices known by their row, by (payer, contract).
  const QHash<QPair<int, int>, QStringList>* FNoticeRecipients = nullptr;
};

}  // namespace ledvik
