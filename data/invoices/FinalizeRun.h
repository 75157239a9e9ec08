#pragma once
// The data side of a finalisation run: the semaphore, taken with its holder's
// connection id beside it so that a run that died holding it can be taken
// over (only when this account can see its own connections in the server's
// process list and the holder is no longer among them, or its session has
// been idle for longer than this program waits for an answer: its copy gave
// up on a link that went silent), released by a guard on every way out, which
// keeps the live run's session from looking idle meanwhile; and the selected
// cached invoices issued one by one, each removed from the cache by its own
// issue's commit. A cached invoice that could not be issued stays where it
// was, is counted and named with its reason; a lost connection stops the run.
// Nothing raises.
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

// The settings row that names the connection holding the semaphore.
inline constexpr char kFinalizeHolderSetting[] = "semafor_finalyzeHolder";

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
  struct TFailure {
    QString name;
    QString reason;
    bool unknown = false;
  };
  QList<TFailure> failed;
  bool stopped = false;    // the operator stopped the run between two invoices
  bool outcomeUnknown = false;  // the run stopped at an invoice whose commit may have reached the server
  void Fail(const QString& name, const QString& what, const QString& reason = {}, bool unknown = false) {
    failures << name + what;
    failed << TFailure{name, reason, unknown};
  }
};

// The run issues through the finalisation's issue unit, holds the
// finalisation's semaphore and makes its restore points through the
// administration data.
class TFinalizeRun : public TDataUnit {
 public:
  TFinalizeRun(TDataContext& context, TFinalize& finalize, TFinalisation& finalisation, TAdminData& adminData);

  // Taken: this connection holds the semaphore (or it is switched off);
  // Held: another live run holds it; Failed: the statements failed. A
  // holder that is gone, or whose session has been idle for longer than
  // this connection's wait for an answer (IoTimeout), is taken over and its
  // session ended where the account may.
  TFinalizeSemaphore TakeFinalizeSemaphore();
  // How often a live run's session answers while the semaphore is held, so
  // that it never looks idle to the rule above; 0: never needed.
  int KeepAliveMs();
  void KeepAlive();
  // Clears the holder row, then the semaphore; false when the semaphore
  // could not be cleared.
  bool ReleaseFinalizeSemaphore();

  // Issues the cached invoices in order, in batches of the batch size
  // setting (one by one below 2); before each batch (invoice), next(index,
  // count) may stop the run (false). Answers false when any invoice was not
  // issued or could not be taken out of the cache.
  bool FinalizePreparedInvoices(const QList<int>& cacheIds, TFinalizeRunResult& result,
                                const std::function<bool(int index, int count)>& next = {});

  // A restore point by the handler's scheme (1: through the server agent,
  // 0: a row of the in-database scheme); false when none was made (an agent
  // that cannot be reached included).
  bool MakeRestorePoint(const QString& comment, int scheme);

 private:
  bool TakeOverDeadHolder();
  // "client name (contract)" of each cached invoice, by cache id.
  QHash<int, QString> CachedInvoiceNames(const QList<int>& cacheIds);

  TFinalize& FFinalize;
  TFinalisation& FFinalisation;
  TAdminData& FAdminData;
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
