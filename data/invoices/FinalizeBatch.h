#pragma once
// A finalisation run in batches: up to the batch size of cached invoices
// issued in one transaction. The batch locks its cached rows in one
// statement, draws each issuing company's serials for them in one step under
// the counter's row lock, issues the invoices in the run's order by the steps
// and the amounts of a single issue (their writes going with the next
// statement that needs an answer), takes them out of the cache together and
// commits once. A batch that fails is rolled back whole and its invoices are
// issued again one by one, so that only the invoice that fails stays cached
// and is named. A stop takes effect between batches; the progress moves per
// batch. Serials stay contiguous and in the run's order.
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

#include "data/invoices/Finalize.h"
#include "data/invoices/FinalizeRun.h"

namespace ledvik {

class TDataContext;
class TSystemSettings;

// The setting holding how many invoices a batch takes.
inline constexpr char kFinalizeBatchSetting[] = "finalize_batch_size";
inline constexpr int kDefaultFinalizeBatch = 200;
// The server reads a list of 1000 ids or more as a join that it may answer
// by reading the whole cache, and a locking read holds what it read.
inline constexpr int kMaxFinalizeBatch = 500;

// The batch size the settings ask for: the default when unset or unreadable,
// 1 or less for one invoice at a time, never above the largest batch.
int FinalizeBatchSize(TSystemSettings& settings);

// Issues one cached invoice in a transaction of its own and records how it
// ended in result (counted, or named in failures with its reason). false
// when the run must stop: the outcome is unknown.
bool IssueOneAndRecord(TFinalize& issuer, int cacheId, const QString& name, TFinalizeRunResult& result);

class TFinalizeBatch {
 public:
  // issuer issues the invoices; the run's scope (TFinalizeRunScope) is the caller's.
  TFinalizeBatch(TDataContext& context, TFinalize& issuer, int batchSize);

  // The cached invoices in order, a batch at a time; before each batch
  // next(index of its first invoice, count) may stop the run (false).
  void Run(const QList<int>& cacheIds, const std::function<QString(int cacheId)>& name, TFinalizeRunResult& result,
           const std::function<bool(int index, int count)>& next);

 private:
  enum class TBatchEnd { Committed, RolledBack, Unknown };
  struct TIssued {
    int cacheId = 0;
    bool remote = false;
    bool einvoice = false;
  };
  // One batch in one transaction. locked receives the invoices the batch
  // held (the others are gone, or were held by another transaction for
  // longer than the lock wait), issued what it issued, collection the
  // invoices to collect; Unknown when the connection was lost on the way.
  TBatchEnd IssueBatch(const QList<int>& cacheIds, QList<int>& locked, QList<TIssued>& issued,
                       QList<int>& collection);
  bool LockAndDraw(const QList<int>& cacheIds, TFinalize::TIssueBatch& batch, QList<int>& locked);

  TDataContext& FContext;
  TFinalize& FIssuer;
  int FBatchSize;
};

}  // namespace ledvik
