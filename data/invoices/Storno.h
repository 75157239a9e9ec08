#pragma once
// Storno and credit invoices. An issued invoice is never changed: a storno
// cancels it with its lines negated, a credit (korrekcios) corrects it. Either
// is issued at once, or with storno_cache first kept as a pending document in
// inv_cache_web (serial 0) that FinalizeStornoFromCache issues later. Issuing
// is one transaction with the serial drawn inside it, together with all it
// undoes (late fees and one-off items released, the cancelled invoice marked,
// its payments turned into overpayments or the credit booked onto it): a
// failure writes nothing, answers -1 (false) and leaves the reason in
// LastError(). The operator's two dialogs are reached through the installed
// TStornoPrompt; without one the dates stay today's and the comment as given.
// An invoice gets one storno or credit at most, and one pending document at
// most: under the lock of its header row a second is refused (also between
// two copies), and a pending document is issued under the lock of its own
// row, which the issue deletes, so it is issued once. A refusal answers
// kStornoRefused with the operator's sentence in LastError().
// It reads the cancelled invoice through the issued invoices, draws the
// serial from the finalisation, and books what it undoes through the
// payments and their transfers, inside one payments' unit that takes the
// payer's lock first. What was paid on the cancelled invoice becomes an
// overpayment of exactly its paid amount.
#include <QDate>
#include <QString>

#include <memory>
#include <vector>

#include "data/DataContext.h"
#include "data/Invoice.h"

namespace ledvik {

class TFinalisation;
class TIssuedInvoices;
class TPayerLocks;
class TPaymentTransfers;
class TPayments;

// The credit's dates dialog: three labels with the cancelled invoice's
// dates, and the new performance and due dates the operator may change.
struct TStornoDates {
  QString issueLabel, fulfilmentLabel, dueLabel;
  QDate fulfilment, due;
};
// The comment dialog: its caption and the text the operator edits.
struct TStornoComment {
  QString caption;
  QString text;
};

// Shows a dialog and writes the operator's entries back; true on OK.
class TStornoPrompt {
 public:
  virtual ~TStornoPrompt() = default;
  virtual bool AskDates(TStornoDates& dates) = 0;
  virtual bool AskComment(TStornoComment& comment) = 0;
};
// Installs the prompt (not owned; nullptr for none) and answers the one before.
TStornoPrompt* SetStornoPrompt(TStornoPrompt* prompt);

// What the storno methods answer instead of an id when nothing was written:
// a failure (the connection's error in LastError()), or a refusal.
enum : int { kStornoFailed = -1, kStornoRefused = -2 };
// The refusals' sentences: the invoice has its storno or credit, a pending
// document waits for it, the pending document is gone.
extern const QString kStornoTwice, kStornoPendingWaits, kStornoPendingGone;

// The leading number of a quantity text ("3 db" gives 3), 0 when there is none.
int LeadingQuantity(const QString& quantityText);
// A unit price text of the other sign: "-" put in front, or its first "-" taken away.
QString NegatedPriceText(const QString& text);

class TStorno : public TDataUnit {
 public:
  TStorno(TDataContext& context, TIssuedInvoices& issuedInvoices, TFinalisation& finalisation, TPayments& payments,
          TPaymentTransfers& paymentTransfers, TPayerLocks& payerLocks)
      : TDataUnit(context),
        FIssuedInvoices(issuedInvoices),
        FFinalisation(finalisation),
        FPayments(payments),
        FPaymentTransfers(paymentTransfers),
        FPayerLocks(payerLocks) {}

  // The invoice of this id is a kind-0 invoice, neither storno nor stornoed
  // and, unless storno_invoice_exported, neither handed to accounting nor
  // exported. false too when it cannot be read.
  bool CanStorno(int invoiceId);
  // Loads the invoice and makes its storno (or credit): newId is an
  // inv_cache_web id with storno_cache on, else the issued document's id
  // (kStornoRefused for an invoice that has its storno, credit or pending
  // document already; then nothing is asked of the operator).
  // By number only when one invoice has that serial and year (two
  // companies' counters can share them: then nothing is made).
  bool StornoInvoice(int serial, int year, int& newId, bool credit, const QString& comment);
  // The invoice by its id.
  bool StornoInvoiceOf(int invoiceId, int& newId, bool credit, const QString& comment);
  // invoice: loaded with its items, FStorno or FCorrection set; it is
  // negated in place. The new document's id, -1 when nothing was written.
  int CreateStornoInvoice(TInvoice& invoice, const QString& comment);
  int CreateStornoInCache(TInvoice& invoice, const QString& comment);
  // Adds the pending documents (one id, or all for 0 or less) with their items;
  // nothing with storno_cache off. false when they cannot be read.
  bool LoadPendingStornoInvoices(std::vector<std::unique_ptr<TInvoice>>& list, int webCacheId);
  // What the preview's pane does to a pending document besides issuing it;
  // false on a failed statement, the connection's error left for the
  // caller's log line. The document and its lines go together, or neither.
  bool DeletePendingStorno(int webId);
  // The header worked out again from the lines: the payable sum (also what
  // is still to settle), the sum in words and the rounding.
  bool StorePendingStornoHead(int webId, qint64 sum, const QString& sumText, double rounding);
  // Issues a pending document and removes it from inv_cache_web in the same
  // transaction. The new invoice's id; kStornoRefused (nothing asked or
  // written) when the document was issued or deleted meanwhile or its invoice
  // has its storno or credit already, kStornoFailed when nothing was written.
  int FinalizeStornoFromCache(TInvoice& pending);
  // What a new storno or credit undoes on the invoice it cancels; joins the
  // caller's transaction. false when any of it could not be written.
  bool FinishStornoInvoice(int kind, int serial, const QDate& issueDate, int cancelledId, bool credit,
                           const QDate& newIssueDate, int newSerial, int payerId, int newId, int paidAmount,
                           const QString& numberText, int cancelledSum, int locationId);
  bool MarkStornoed(int invoiceId);
  bool MarkCorrected(int invoiceId);

 private:
  // The negation common to both ways of creating: amounts, texts, dates,
  // the kind, the operator's dates and comment.
  void NegateForStorno(TInvoice& invoice, const QString& comment);
  // Inserts the header (issued or pending) and its lines; the new id, -1 on failure.
  int InsertStornoDocument(TInvoice& invoice, bool pending);
  // Issues the negated document inside the caller's transaction.
  int IssueStornoDocument(TInvoice& invoice, const QDate& cancelledIssueDate, int cancelledSerial,
                          int cancelledSum);
  // Why a new storno, credit or pending document of the invoice is refused
  // (empty: it is not); with lock its header row is locked first and read as
  // committed. false when it cannot be read.
  bool RefusalFor(int invoiceId, bool lock, bool pending, QString& refusal, int* kind = nullptr);
  // Whether the pending document is still there; with lock its row is locked.
  bool PendingThere(int webId, bool lock, bool& there);
  // kStornoRefused with the sentence in LastError().
  int Refused(const QString& refusal);

  TIssuedInvoices& FIssuedInvoices;
  TFinalisation& FFinalisation;
  TPayments& FPayments;
  TPaymentTransfers& FPaymentTransfers;
  TPayerLocks& FPayerLocks;
};

}  // namespace ledvik
