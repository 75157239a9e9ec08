#pragma once
// The data side of a finalisation run: the semaphore, the settings row every
// reader of it reads, taken only under a named lock of the server that is
// bound to the taking session, so that the server, not a guess, says whether
// the holder lives: it frees the lock when that session ends, whatever the
// account or workstation, and no copy ever ends another copy's session. The
// holder's session is ended by the server itself once idle for longer than
// FHolderIdleSeconds (its link fell silent); a guard keeps a live run's
// session answering meanwhile and releases on every way out. A row left set
// by a run whose session has ended is reset by the next run that finds the
// lock free. The selected cached invoices are issued one by one or in
// batches, each removed from the cache by its own issue's commit. A cached
// invoice that could not be issued stays where it was, is counted and named
// with its reason; a lost connection stops the run, and what it cannot know
// is named so, until a new session reads what became of it. Nothing raises.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "data/DataContext.h"

namespace ledvik {

class TAdminData;
class TFinalisation;
class TFinalize;

enum class TFinalizeSemaphore { Taken, Held, Failed };

// What a run issued and what it could not.
struct TFinalizeRunResult {
  int selected = 0;        // the cached invoices the run was given
  int issued = 0;
  int remoteInvoices = 0;  // "Távszámlák": e-invoice option 1
  int eInvoices = 0;       // "E-számla": e-invoice option 2
  QList<int> collection;   // issued invoices to collect by direct debit
  // One line per cached invoice that was not issued, or may not have been:
  // "name: what happened".
  QStringList failures;
  // Beside each line of failures, in its order: the invoice (or the step)
  // named, the server's reason when the line does not say it, and whether
  // its outcome is unknown (its commit may have reached the server).
  // What a new session read later of an invoice whose outcome was unknown.
  enum class TLater { Unread, Issued, Cached };
  struct TFailure {
    QString name;
    QString reason;
    bool unknown = false;
    int cacheId = 0;  // the cached invoice named; 0: a step of the run
    TLater later = TLater::Unread;
  };
  QList<TFailure> failed;
  bool stopped = false;    // the operator stopped the run between two invoices
  bool outcomeUnknown = false;  // the run stopped at an invoice whose commit may have reached the server
  void Fail(const QString& name, const QString& what, const QString& reason = {}, bool unknown = false,
            int cacheId = 0) {
    failures << name + what;
    failed << TFailure{name, reason, unknown, cacheId};
  }
};

// The run issues through the finalisation's issue unit, holds the
// finalisation's semaphore and makes its restore points through the
// administration data.
class TFinalizeRun : public TDataUnit {
 public:
  TFinalizeRun(TDataContext& context, TFinalize& finalize, TFinalisation& finalisation, TAdminData& adminData);

  // Taken: this session holds the semaphore (or it is switched off); Held:
  // another live session, or a run of this one, holds its lock; Failed: the
  // statements failed. Taken also when the row was left set by a run whose
  // session has ended (logged).
  TFinalizeSemaphore TakeFinalizeSemaphore();
  // While it holds the semaphore, a session idle for longer is ended by the
  // server, which frees the lock for the next run.
  int FHolderIdleSeconds = 120;
  // How often a live run's session answers while the semaphore is held, so
  // that it never stays idle that long; 0: never needed.
  int KeepAliveMs();
  void KeepAlive();
  // Clears the semaphore row, then the lock, when this session holds them;
  // false when it does not or the row could not be cleared.
  bool ReleaseFinalizeSemaphore();

  // Issues the cached invoices in order, in batches of the batch size
  // setting (one by one below 2); before each batch (invoice), next(index,
  // count) may stop the run (false). Answers false when any invoice was not
  // issued or could not be taken out of the cache.
  bool FinalizePreparedInvoices(const QList<int>& cacheIds, TFinalizeRunResult& result,
                                const std::function<bool(int index, int count)>& next = {});

  // After a run that lost its connection: a new session on the same server
  // and account reads what became of each invoice whose outcome was unknown,
  // once no transaction holds its cached row any more (the lost session's
  // commit made or rolled back): gone from the cache, it was issued; still
  // there, it was not. Waits up to OutcomeWaitSeconds() for that, calling
  // between() between two looks; false when no session could be opened or
  // some stay unknown.
  bool ReadUnknownOutcomes(TFinalizeRunResult& result, const std::function<void()>& between = {});
  // The longest a lost session keeps its rows: its idle limit, and the
  // server's limit for a packet it waits to send.
  int OutcomeWaitSeconds() const { return FHolderIdleSeconds + 70; }

  // A restore point by the handler's scheme (1: through the server agent,
  // 0: a row of the in-database scheme); false when none was made (an agent
  // that cannot be reached included).
  bool MakeRestorePoint(const QString& comment, int scheme);

 private:
  // The lock is released, and the session's idle limit is what it was.
  void LetGoOfLock();
  // "client name (contract)" of each cached invoice, by cache id.
  QHash<int, QString> CachedInvoiceNames(const QList<int>& cacheIds);

  TFinalize& FFinalize;
  TFinalisation& FFinalisation;
  TAdminData& FAdminData;
  int FSavedIdleSeconds = 0;  // the session's idle limit before it took the lock
};

// Releases the semaphore when it goes out of scope, once. Until then, while
// the event loop runs (a dialog of the run, the progress between batches),
// the run's session answers now and then.
class TFinalizeSemaphoreGuard {
 public:
  explicit TFinalizeSemaphoreGuard(TFinalizeRun& handler);
  ~TFinalizeSemaphoreGuard();
  TFinalizeSemaphoreGuard(const TFinalizeSemaphoreGuard&) = delete;
  TFinalizeSemaphoreGuard& operator=(const TFinalizeSemaphoreGuard&) = delete;
  // Releases now; false (and an application log line) when it failed.
  bool Release();

 private:
  TFinalizeRun& FHandler;
  bool FReleased = false;
  QTimer FKeepAlive;
};

}  // namespace ledvik
