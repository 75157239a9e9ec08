#pragma once
// Issuing a cached invoice: the issued header and lines built from the cached
// rows, the serial, totals, rounding and VAT, and everything the new invoice
// books (its credit, the cash taken at once, the overpayments it uses, the late
// fees and one-off items it bills, the correction payments, the e-invoice
// notice). One invoice is one transaction, serial included: a failure anywhere
// leaves no invoice, no gap in the numbering, no money moved and the cached
// invoice where it was.
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

#include "data/DataContext.h"
#include "data/Folyoszamla.h"
#include "data/Invoice.h"
#include "data/InvoiceSettings.h"
#include "data/LineAmount.h"
#include "data/admin/MailQueue.h"
#include "data/payments/CashReceipts.h"
#include "data/payments/Overpayments.h"
#include "data/payments/Payments.h"

namespace ledvik {

class TFinalisation;
class TInvoiceCache;
class TItemPipeline;
class TPaymentTransfers;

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

class TFinalize;

// A run of finalisations: while one lives, FinalizeInvoice takes the payers'
// overdue debts and unused-overpayment facts from one read for the whole run
// (see TFinalize::TRunFacts), with the same results as reading them per invoice.
// Given the cached invoices the run will issue, in order, it also reads their
// cached rows and their payers' balances a chunk at a time, a few hundred
// invoices in a few statements, instead of several reads per invoice.
class TFinalizeRunScope {
 public:
  explicit TFinalizeRunScope(TFinalize& handler, const QList<int>& cacheIds = {});
  ~TFinalizeRunScope();
  TFinalizeRunScope(const TFinalizeRunScope&) = delete;
  TFinalizeRunScope& operator=(const TFinalizeRunScope&) = delete;

 private:
  TFinalize& FHandler;
};

// How an issue ended: the invoice issued (and out of the cache), not issued
// (nothing of it kept), passed over because its cached copy is gone or
// another copy is issuing it, or not known because the connection was lost
// on the way (its commit may have reached the server).
enum class TIssueOutcome { Issued, Failed, Skipped, Unknown };

// The unit takes the invoice's serial from the finalisation, its cached rows
// from the cache, its issuer's texts from the item pipeline, and books its
// money through the payment units.
class TFinalize : public TDataUnit {
 public:
  TFinalize(TDataContext& context, TFinalisation& finalisation, TInvoiceCache& cache, TItemPipeline& pipeline,
            TPayments& payments, TCashReceipts& cashReceipts, TOverpayments& overpayments,
            TPaymentTransfers& transfers, TMailQueue& mailQueue);

  // ids receives the new invoice's id for direct debit or with collectAll;
  // the flags report the contract's e-invoice option 1 and 2. false (nothing
  // issued, the cached invoice kept, the reason logged and in LastError())
  // when the cached invoice is missing or any step failed.
  // The cached invoice is locked while it is issued and goes out of the
  // cache with the issue's own commit: issued or still cached, never both.
  bool FinalizeInvoice(int cacheId, QList<int>& ids, bool& einvoiceOption1, bool& einvoiceOption2,
                       bool collectAll);
  // How the last FinalizeInvoice ended; with Skipped, why (a text to show).
  TIssueOutcome LastIssueOutcome() const { return FLastIssue; }
  const QString& LastSkipReason() const { return FSkipReason; }
  // Why the last FinalizeInvoice issued nothing: the skip reason, or the
  // error of the statement that failed.
  const QString& LastIssueReason() const { return FLastReason; }
  // Uses the payer's unused overpayments for a new invoice of sum, raising
  // each one's used part; uses gets one entry per overpayment drawn on.
  // Answers the part of the sum not covered, -1 when a statement failed.
  int UseOverpaymentsOnNewInvoice(int payerId, int sum, int companyId, std::vector<TTulfizBefizObj>& uses);

  // What a batch of issues in one transaction settles for all its invoices
  // at once (TFinalizeBatch): their cached rows locked, their serials drawn,
  // their removal from the cache, which the batch does at its end for the
  // invoices listed in issued. Without one each issue does all three itself.
  // An unused overpayment of a payer as the batch read it under its lock, with
  // what the batch's invoices have used of it since.
  struct TBatchCredit {
    int id = 0, unused = 0, used = 0;
    QDate date;
    QString document;
    int payMode = 0;
    bool anyCompany = false;  // no source invoice: it pays any company's invoice
    int companyId = 0;        // the source invoice's issuing company
  };
  struct TIssueBatch {
    QSet<int> locked;
    QHash<int, QList<int>> serials;  // company -> serials still to hand out, in order
    QList<int> issued;
    TBatchDraws draws;
    QHash<int, QStringList> issuers;  // company -> its provider texts, as LoadIssuerCompany sets them
    // Payers whose unused overpayments the batch locked and read at its start,
    // until an invoice of the batch books one for them otherwise.
    QHash<int, std::vector<TBatchCredit>> credit;
    // The e-invoice notices of its invoices, queued in order at its end.
    std::vector<TMailQueue::TEInvoiceNotice> notices;
    // What its invoices' steps 1 and 15 write, written for all of them at
    // its end in one statement each: the cached invoices whose remarks go,
    // and each contract's last issue day (the last invoice's in the run's order).
    QList<int> remarksGo;
    std::map<int, QDate> lastIssued;
    std::map<int, int> stockTaken;  // catalogue item -> quantity its lines take (step 12)
    // Step 20's marks, set at its end in one statement a table: each late fee
    // the invoice that charged it (serial, issue day), each one-off item the
    // invoice that billed it. Nothing in the batch reads them meanwhile.
    std::map<int, std::pair<int, QDate>> feesCharged;
    std::map<int, int> onceBilled;
  };
  void SetIssueBatch(TIssueBatch* batch);
  // At a batch's start, its invoices in order (locked): the ids its headers
  // and payments are expected to take drawn ahead, and its payers' unused
  // overpayments locked and read in one statement. false when a statement failed.
  bool PrepareIssueBatch(const QList<int>& locked, TIssueBatch& batch);
  // After a rolled-back batch: what the run read once for many invoices is
  // read again, as it may have been read inside the batch.
  void ForgetRunReads();
  // At a batch's end, before its commit: the stock, remarks and last issue
  // days its invoices left to it written, the notices of its invoices queued
  // and the invoices taken out of the cache. false when any of it failed.
  bool FinishIssueBatch(const TIssueBatch& batch);
  // A batch's transaction: the notices of its payments wait for its commit.
  class TIssueUnit {
   public:
    explicit TIssueUnit(TFinalize& issuer) : FUnit(issuer.FPayments) {}
    bool Ok() const { return FUnit.Ok(); }
    bool Commit() { return FUnit.Commit(); }

   private:
    TPayments::TPaymentUnit FUnit;
  };

 private:
  friend class TFinalizeRunScope;
  // What a run of finalisations reads once for every payer instead of once
  // per invoice: the overdue debts and who has an unused overpayment. A
  // payer's facts hold until an invoice of the run was issued (or tried) for
  // them, or the distribution of this invoice's step 5 moved their money;
  // then, as outside a run, they are read for the invoice itself. An invoice
  // that corrects another may move any payer's money: the facts are read
  // again, as they are at the server's midnight.
  //
  // The cached rows of the planned invoices are read a chunk ahead: nothing
  // an invoice of the run does changes what another one's cached rows read
  // (the stock it lowers is not read, the invoices it pays or corrects are
  // issued ones), and its own period update (step 1) is worked out from its
  // lines. A chunk's payers' balances, and whether they have an invoice
  // their credit could settle (step 5), hold for a payer until an invoice of
  // the run touched them, or this invoice's own steps 5 and 7 moved money;
  // a correction clears them all. Each prefetched invoice is used once.
  struct TPrefetched {
    TRowList header;  // one row
    TRowList extras;
    TRowList lines;
    bool comments = false;
  };
  struct TRunFacts {
    int depth = 0;
    bool switchedWriteBehind = false;  // the run turned it on and turns it off
    bool switchedJoin = false;         // the same for joining held inserts
    bool loaded = false;
    QHash<int, int> overdue;
    // Whose overdue debts overdue holds: every payer's (read for the whole
    // run, a run not told its invoices), else those of the chunks read.
    bool overdueOfAll = false;
    QSet<int> overdueRead;
    QSet<int> withCredit;
    QSet<int> touched;
    QElapsedTimer age;
    qint64 validMs = 0;
    QHash<int, int> planIndex;  // cache id -> position in plan
    QList<int> plan;
    qsizetype fetchedUpTo = 0;  // plan positions before it were asked for
    std::map<int, TPrefetched> cached;
    QHash<int, TBalanceParts> balances;
    QSet<int> withOpenInvoice;  // of the payers in openChecked
    // The chunk's payers whose open invoices were looked for: those with a
    // credit to settle them with, when the run's credit list was read.
    QSet<int> openChecked;
  };
  // The run's facts of the payer, loaded when due; known false outside a run
  // or once the payer was touched. false when the facts could not be read.
  bool RunFactsOf(int payerId, bool& known);
  // The prefetched rows of a planned invoice, reading its chunk when due;
  // false when it is not planned or its chunk could not be read (then the
  // invoice reads its own rows, as outside a run).
  bool TakePrefetched(int cacheId, TPrefetched& out, int defaultPayMode);
  void PrefetchChunk(qsizetype from, int defaultPayMode);
  TFinalisation& FFinalisation;
  TInvoiceCache& FCache;
  TItemPipeline& FPipeline;
  TPayments& FPayments;
  TCashReceipts& FCashReceipts;
  TOverpayments& FOverpayments;
  TPaymentTransfers& FTransfers;
  TMailQueue& FMailQueue;
  TRunFacts FRun;
  TIssueOutcome FLastIssue = TIssueOutcome::Failed;
  TIssueBatch* FBatch = nullptr;
  QString FSkipReason;
  QString FLastReason;

  // After step 5 spread the credit of a payer the batch read the rows of
  // (TPayments::KnowPayers): the payer's balance, overdue debt and credit as
  // that left them, from those rows. false when they are to be read.
  bool SettledFromKnownRows(int payerId);
  // The stock the lines of an invoice (or a batch) take from their catalogue items, in one statement.
  bool TakeStock(const std::map<int, int>& taken);
  bool IssueCachedInvoice(int cacheId, QList<int>& ids, bool& einvoiceOption1, bool& einvoiceOption2,
                          bool collectAll);
};

}  // namespace ledvik
