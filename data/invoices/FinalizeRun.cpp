#include "data/invoices/FinalizeRun.h"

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

TSqlValue HolderName() { return SqlText(QLatin1String(kFinalizeHolderSetting)); }

}  // namespace

TFinalizeRun::TFinalizeRun(TDataContext& context, TFinalize& finalize, TFinalisation& finalisation,
                           TAdminData& adminData)
    : TDataUnit(context), FFinalize(finalize), FFinalisation(finalisation), FAdminData(adminData) {}

TFinalizeSemaphore TFinalizeRun::TakeFinalizeSemaphore() {
  if (Settings().GetSetting(kSemaphore).AsInteger() == kSemaphoreOff) return TFinalizeSemaphore::Taken;
  if (FFinalisation.SetFinalizeFlag()) {
    // Copies that know only the semaphore row never read this one.
    if (!Execute(Sql("INSERT INTO settings (param_name, param_value) VALUES (%1, CONNECTION_ID()) "
                     "ON DUPLICATE KEY UPDATE param_value = CONNECTION_ID()",
                     {HolderName()})))
      Log(QStringLiteral("The finalisation semaphore's holder was not recorded: ") + Connection().LastError());
    return TFinalizeSemaphore::Taken;
  }
  int value = -1;
  if (!Connection().SelectInt(value, Sql("SELECT param_value FROM settings WHERE param_name = %1", {SqlText(kSemaphore)})))
    return TFinalizeSemaphore::Failed;
  if (value != 1) return TFinalizeSemaphore::Failed;  // the update failed, not a holder
  return TakeOverDeadHolder() ? TFinalizeSemaphore::Taken : TFinalizeSemaphore::Held;
}

// Both rows locked in one transaction, so a holder releasing meanwhile waits
// for us and a second copy taking over at the same moment finds our id. A
// holder whose session is idle for longer than this program waits for an
// answer belongs to a copy that gave up on a silent link, while the server
// keeps the session for hours; a live run's session is never idle that long
// (TFinalizeSemaphoreGuard), and one busy with a statement is not idle.
bool TFinalizeRun::TakeOverDeadHolder() {
  TMySQLConnection& c = Connection();
  TTransaction transaction(c);
  if (!transaction.Ok()) return false;
  auto rows = c.Select(Sql("SELECT param_name, param_value FROM settings WHERE param_name IN (%1, %2) FOR UPDATE",
                           {SqlText(kSemaphore), HolderName()}));
  if (!rows) return false;
  QString flag;
  long long holder = 0;
  enum { Name = 0, Value, Count };
  for (int i = 0; i < rows->RowCount(); ++i) {
    const TMySQLRow* r = rows->GetRow(i);
    if (TextAt(r, Name) == kSemaphore) flag = Trim(TextAt(r, Value));
    else holder = TextAt(r, Value).toLongLong();
  }
  if (flag != QLatin1String("1") || holder <= 0) return false;  // free again, or a holder we cannot name
  int self = 0;
  // Without the sight of our own connection the holder's absence means nothing.
  if (!c.SelectInt(self, TSql("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()")) ||
      self != 1)
    return false;
  auto session = c.Select(Sql("SELECT COMMAND, TIME FROM information_schema.PROCESSLIST WHERE ID = %1", {holder}));
  if (!session) return false;
  const bool gone = session->RowCount() == 0;
  QString why = QStringLiteral("which no longer exists");
  if (!gone) {
    enum { Command = 0, Idle, SessionCount };
    const int limit = c.IoTimeout();  // 0: this program waits for ever, and so may the holder
    const int idle = IntAt(session->GetRow(0), Idle);
    if (limit <= 0 || TextAt(session->GetRow(0), Command) != QLatin1String("Sleep") || idle <= limit) return false;
    why = QStringLiteral("idle for %1 s, longer than the %2 s a copy waits for an answer")
              .arg(QString::number(idle), QString::number(limit));
  }
  if (c.ExecAffected(Sql("UPDATE settings SET param_value = CONNECTION_ID() WHERE param_name = %1", {HolderName()})) < 1 ||
      !transaction.Commit())
    return false;
  const QString text =
      QStringLiteral("The finalisation semaphore of connection %1, %2, is taken over.").arg(QString::number(holder), why);
  Log(text);
  AddAppLog(text, 1);
  // What the dead run may still hold (an unfinished batch's rows) is let go.
  if (!gone && !Execute(Sql("KILL CONNECTION %1", {holder})))
    Log(QStringLiteral("The session of connection %1 was not ended: ").arg(holder) + c.LastError());
  return true;
}

int TFinalizeRun::KeepAliveMs() {
  if (Settings().GetSetting(kSemaphore).AsInteger() == kSemaphoreOff) return 0;
  const int seconds = Connection().IoTimeout();
  return seconds > 0 ? std::max(200, seconds * 1000 / 3) : 0;
}

// A failure here is the connection's loss, which its own hooks report.
void TFinalizeRun::KeepAlive() { (void)Connection().TestConnection(); }

bool TFinalizeRun::ReleaseFinalizeSemaphore() {
  if (Settings().GetSetting(kSemaphore).AsInteger() == kSemaphoreOff) return true;
  // The holder row first: a copy that finds the semaphore taken meanwhile
  // then finds no holder to take over.
  if (!Execute(Sql("UPDATE settings SET param_value = '0' WHERE param_name = %1", {HolderName()})))
    Log(QStringLiteral("The finalisation semaphore's holder was not cleared: ") + Connection().LastError());
  return FFinalisation.ClearFinalizeFlag();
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
    return result.failures.isEmpty();
  }
  for (int i = 0; i < count; ++i) {
    if (next && !next(i, count)) {
      result.stopped = true;
      break;
    }
    if (!IssueOneAndRecord(FFinalize, cacheIds[i], name(cacheIds[i]), result)) break;
  }
  return result.failures.isEmpty();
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
