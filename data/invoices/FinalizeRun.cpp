#include "data/invoices/FinalizeRun.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <exception>

#include "core/Basics.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/admin/AdminData.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/Finalize.h"
#include "data/invoices/FinalizeBatch.h"

namespace ledvik {

namespace {

const QString kSemaphore = QStringLiteral("semafor_finalyzeIsActive");
constexpr int kSemaphoreOff = 999;

// The semaphore's named lock: one a database, as locks are the server's.
TSql LockName() { return TSql("CONCAT('ledvik_finalize:', DATABASE())"); }

}  // namespace

TFinalizeRun::TFinalizeRun(TDataContext& context, TFinalize& finalize, TFinalisation& finalisation,
                           TAdminData& adminData)
    : TDataUnit(context), FFinalize(finalize), FFinalisation(finalisation), FAdminData(adminData) {}

// The lock first: every run takes it before the row, so that a row set while
// the lock is free was left by a run whose session has ended, which the
// server proves by having freed its lock. A session already holding the lock
// is a run of this copy: a second run of it is refused, not let in.
TFinalizeSemaphore TFinalizeRun::TakeFinalizeSemaphore() {
  if (Settings().GetSetting(kSemaphore).AsInteger() == kSemaphoreOff) return TFinalizeSemaphore::Taken;
  TMySQLConnection& c = Connection();
  enum { Got = 0, IdleLimit, Count };
  const auto lock = c.Select(Sql("SELECT IF(IS_USED_LOCK(%1) <=> CONNECTION_ID(), 0, GET_LOCK(%1, 0)), "
                                 "@@SESSION.wait_timeout",
                                 {LockName()}));
  const TMySQLRow* row = FirstRow(lock);
  if (!row) return TFinalizeSemaphore::Failed;
  if (TextAt(row, Got).isEmpty()) {
    c.NoteError(QStringLiteral("A véglegesítés zárolása nem sikerült."));
    return TFinalizeSemaphore::Failed;
  }
  if (IntAt(row, Got) != 1) return TFinalizeSemaphore::Held;
  FSavedIdleSeconds = IntAt(row, IdleLimit);
  if (!Execute(Sql("SET SESSION wait_timeout = %1", {std::max(1, FHolderIdleSeconds)}))) {
    LetGoOfLock();
    return TFinalizeSemaphore::Failed;
  }
  if (FFinalisation.SetFinalizeFlag()) return TFinalizeSemaphore::Taken;
  int value = -1;
  if (c.SelectInt(value, Sql("SELECT param_value FROM settings WHERE param_name = %1", {SqlText(kSemaphore)})) &&
      value == 1) {
    const QString text = QStringLiteral("The finalisation semaphore was left set by a run whose session has ended; "
                                        "it is reset and taken by this run.");
    Log(text);
    AddAppLog(text, 1);
    return TFinalizeSemaphore::Taken;
  }
  LetGoOfLock();  // the update failed: nobody's semaphore
  return TFinalizeSemaphore::Failed;
}

void TFinalizeRun::LetGoOfLock() {
  int released = 0;
  // A failure is the session's loss, and the server let go of the lock then.
  (void)Connection().SelectInt(released, Sql("SELECT IFNULL(RELEASE_LOCK(%1), 0)", {LockName()}));
  if (FSavedIdleSeconds > 0 && !Execute(Sql("SET SESSION wait_timeout = %1", {FSavedIdleSeconds})))
    Log(QStringLiteral("The session's idle limit was not set back: ") + Connection().LastError());
  FSavedIdleSeconds = 0;
}

int TFinalizeRun::KeepAliveMs() {
  if (Settings().GetSetting(kSemaphore).AsInteger() == kSemaphoreOff) return 0;
  return std::max(200, std::max(1, FHolderIdleSeconds) * 1000 / 3);
}

// A failure here is the connection's loss, which its own hooks report.
void TFinalizeRun::KeepAlive() { (void)Connection().TestConnection(); }

bool TFinalizeRun::ReleaseFinalizeSemaphore() {
  if (Settings().GetSetting(kSemaphore).AsInteger() == kSemaphoreOff) return true;
  int mine = 0;
  if (!Connection().SelectInt(mine, Sql("SELECT IS_USED_LOCK(%1) <=> CONNECTION_ID()", {LockName()}))) return false;
  // Never another run's row: only the session holding the lock clears it.
  if (mine != 1) {
    Log(QStringLiteral("The finalisation semaphore is not this session's to release."));
    return false;
  }
  const bool cleared = FFinalisation.ClearFinalizeFlag();
  LetGoOfLock();
  return cleared;
}

QHash<int, QString> TFinalizeRun::CachedInvoiceNames(const QList<int>& cacheIds) {
  QHash<int, QString> names;
  TRowList rows;
  if (cacheIds.isEmpty() ||
      !QueryList(&rows, Sql("SELECT ic.id, c.name, l.ctr_nr FROM inv_cache ic "
                            "LEFT JOIN clients c ON c.id = ic.client_id "
                            "LEFT JOIN locations l ON l.location_id = ic.location_id WHERE ic.id IN (%1)",
                            {SqlIntList(cacheIds)})))
    return names;
  enum { CacheId = 0, ClientName, ContractNumber, Count };
  for (const auto& r : rows) {
    const QString contract = TextAt(r.get(), ContractNumber);
    names.insert(IntAt(r.get(), CacheId), TextAt(r.get(), ClientName) + (contract.isEmpty() ? QString() : QStringLiteral(" (") + contract + u')'));
  }
  return names;
}

bool TFinalizeRun::FinalizePreparedInvoices(const QList<int>& cacheIds, TFinalizeRunResult& result,
                                            const std::function<bool(int, int)>& next) {
  const QHash<int, QString> names = CachedInvoiceNames(cacheIds);
  const auto name = [&names](int id) { return names.value(id, QStringLiteral("%1. tárolt számla").arg(id)); };
  const int count = int(cacheIds.size());
  result.selected = count;
  TFinalizeRunScope run(FFinalize, cacheIds);
  const int batchSize = FinalizeBatchSize(Settings());
  if (batchSize > 1) {
    TFinalizeBatch(FContext, FFinalize, batchSize).Run(cacheIds, name, result, next);
    return result.failures.isEmpty() && !Connection().ConnectionLost();
  }
  for (int i = 0; i < count; ++i) {
    if (next && !next(i, count)) {
      result.stopped = true;
      break;
    }
    // Found lost between two invoices (by the session's keep-alive): the
    // rest was not tried.
    if (Connection().ConnectionLost()) break;
    if (!IssueOneAndRecord(FFinalize, cacheIds[i], name(cacheIds[i]), result)) break;
  }
  return result.failures.isEmpty() && !Connection().ConnectionLost();
}

// Proven by the rows' locks, not by a session id or a wait: a cached row no
// transaction holds is where the lost session's transaction left it, as the
// batch (or the issue) held it until its end.
bool TFinalizeRun::ReadUnknownOutcomes(TFinalizeRunResult& result, const std::function<void()>& between) {
  const auto unread = [&result] {
    QList<int> ids;
    for (const TFinalizeRunResult::TFailure& f : result.failed)
      if (f.unknown && f.cacheId > 0 && f.later == TFinalizeRunResult::TLater::Unread) ids << f.cacheId;
    return ids;
  };
  QList<int> ids = unread();
  if (ids.isEmpty()) return true;
  TMySQLConnection session;
  if (!Connection().OpenTwin(session)) {
    Log(QStringLiteral("What the lost run's unknown invoices became was not read: no new session."));
    return false;
  }
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    QSet<int> free, present;
    {
      TTransaction look(session);  // rolled back: it only looks
      if (!look.Ok()) return false;
      const auto lockable = session.Select(
          Sql("SELECT id FROM inv_cache WHERE id IN (%1) FOR UPDATE SKIP LOCKED", {SqlIntList(ids)}));
      // The first plain read of the transaction: what is committed now.
      const auto there = session.Select(Sql("SELECT id FROM inv_cache WHERE id IN (%1)", {SqlIntList(ids)}));
      if (!lockable || !there) {
        Log(QStringLiteral("What the lost run's unknown invoices became was not read: ") + session.LastError());
        return false;
      }
      for (int i = 0; i < lockable->RowCount(); ++i) free.insert(IntAt(lockable->GetRow(i), kOnlyColumn));
      for (int i = 0; i < there->RowCount(); ++i) present.insert(IntAt(there->GetRow(i), kOnlyColumn));
    }
    for (TFinalizeRunResult::TFailure& f : result.failed) {
      if (!ids.contains(f.cacheId) || f.later != TFinalizeRunResult::TLater::Unread) continue;
      if (!present.contains(f.cacheId))
        f.later = TFinalizeRunResult::TLater::Issued;
      else if (free.contains(f.cacheId))
        f.later = TFinalizeRunResult::TLater::Cached;
    }
    ids = unread();
    if (ids.isEmpty()) return true;
    if (waited.elapsed() >= qint64(OutcomeWaitSeconds()) * 1000) {
      Log(QStringLiteral("%1 unknown invoices are still held by a transaction; their outcome stays unknown.")
              .arg(ids.size()));
      return false;
    }
    if (between) between();
    QThread::msleep(250);
  }
}

bool TFinalizeRun::MakeRestorePoint(const QString& comment, int scheme) {
  // The agent's client raises on a socket error; a missing point must not
  // end the run half way.
  if (scheme == 1) try {
      return FAdminData.AddRestorePoint(comment);
    } catch (const std::exception& e) {
      Log(QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what()));
      return false;
    }
  if (scheme == 0) return FAdminData.AddRestorePointLegacy(comment);
  Log(QStringLiteral("No restore point of scheme %1: no such scheme.").arg(scheme));
  return false;
}

TFinalizeSemaphoreGuard::TFinalizeSemaphoreGuard(TFinalizeRun& handler) : FHandler(handler) {
  if (const int ms = FHandler.KeepAliveMs(); ms > 0) {
    FKeepAlive.callOnTimeout([this] { FHandler.KeepAlive(); });
    FKeepAlive.start(ms);
  }
}

TFinalizeSemaphoreGuard::~TFinalizeSemaphoreGuard() { Release(); }

bool TFinalizeSemaphoreGuard::Release() {
  if (FReleased) return true;
  FReleased = true;
  FKeepAlive.stop();
  if (FHandler.ReleaseFinalizeSemaphore()) return true;
  AddAppLog(QStringLiteral("Nem sikerült feloldani a véglegesités semafort."), 0);
  return false;
}

}  // namespace ledvik
