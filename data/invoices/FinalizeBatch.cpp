#include "data/invoices/FinalizeBatch.h"

#include <algorithm>
#include <map>

#include "core/Basics.h"
#include "core/SystemSettings.h"
#include "core/db/LockedCounter.h"
#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/DataContext.h"

namespace ledvik {

namespace {

QString UnknownOutcomeText() {
  return QStringLiteral(": a véglegesítés kimenetele ismeretlen (megszakadt a kapcsolat), a futás leállt");
}

// What the operator is shown of a failed statement: the server's own words
// without the statement, or the program's note as it stands.
QString ServerReason(const QString& lastError) {
  static const QString marker = QStringLiteral("MySQL message:");
  const qsizetype at = lastError.indexOf(marker);
  return Trim(at < 0 ? lastError : lastError.mid(at + marker.size()));
}

}  // namespace

int FinalizeBatchSize(TSystemSettings& settings) {
  bool ok = false;
  const int size = Trim(settings.GetSetting(QLatin1String(kFinalizeBatchSetting)).AsString()).toInt(&ok);
  return ok ? std::min(size, kMaxFinalizeBatch) : kDefaultFinalizeBatch;
}

bool IssueOneAndRecord(TFinalize& issuer, int cacheId, const QString& name, TFinalizeRunResult& result) {
  bool remote = false;
  bool einvoice = false;
  if (issuer.FinalizeInvoice(cacheId, result.collection, remote, einvoice, false)) {
    ++result.issued;
    if (remote) ++result.remoteInvoices;
    if (einvoice) ++result.eInvoices;
    return true;
  }
  if (issuer.LastIssueOutcome() == TIssueOutcome::Unknown) {
    // Its commit may have reached the server: nothing more is issued until
    // someone looks. A committed invoice left the cache with it.
    result.Fail(name, UnknownOutcomeText(), {}, true, cacheId);
    result.outcomeUnknown = true;
    return false;
  }
  // The issue left nothing behind: the cached invoice keeps what it bills.
  if (issuer.LastIssueOutcome() == TIssueOutcome::Skipped)
    result.Fail(name, QStringLiteral(": ") + issuer.LastSkipReason());
  else
    result.Fail(name, QStringLiteral(": nem lett véglegesítve"), ServerReason(issuer.LastIssueReason()));
  return true;
}

TFinalizeBatch::TFinalizeBatch(TDataContext& context, TFinalize& issuer, int batchSize)
    : FContext(context), FIssuer(issuer), FBatchSize(batchSize < 1 ? 1 : batchSize) {}

void TFinalizeBatch::Run(const QList<int>& cacheIds, const std::function<QString(int)>& name,
                         TFinalizeRunResult& result, const std::function<bool(int, int)>& next) {
  const int count = int(cacheIds.size());
  TMySQLConnection& c = FContext.Connection();
  for (int from = 0; from < count; from += FBatchSize) {
    if (next && !next(from, count)) {
      result.stopped = true;
      return;
    }
    // Found lost between two batches (by the session's keep-alive): the
    // rest was not tried.
    if (c.ConnectionLost()) return;
    const QList<int> part = cacheIds.mid(from, FBatchSize);
    QList<int> locked;
    QList<TIssued> issued;
    QList<int> collection;
    const TBatchEnd end = IssueBatch(part, locked, issued, collection);
    if (end == TBatchEnd::Unknown) {
      // The session went on the way: its commit may have reached the
      // server (all of the batch or none), and what this run did not issue
      // another may issue once the session is gone. Nothing more is tried
      // on a lost connection.
      for (int id : locked.isEmpty() ? part : locked) result.Fail(name(id), UnknownOutcomeText(), {}, true, id);
      result.outcomeUnknown = true;
      return;
    }
    if (end == TBatchEnd::Committed) {
      result.issued += int(issued.size());
      for (const TIssued& one : issued) {
        if (one.remote) ++result.remoteInvoices;
        if (one.einvoice) ++result.eInvoices;
      }
      result.collection << collection;
    }
    // A rolled-back batch goes again invoice by invoice; after a commit, the
    // invoices the batch could not hold are tried alone, which names them.
    for (int id : part)
      if ((end == TBatchEnd::RolledBack || !locked.contains(id)) && !IssueOneAndRecord(FIssuer, id, name(id), result))
        return;
  }
}

TFinalizeBatch::TBatchEnd TFinalizeBatch::IssueBatch(const QList<int>& cacheIds, QList<int>& locked,
                                                     QList<TIssued>& issued, QList<int>& collection) {
  TMySQLConnection& c = FContext.Connection();
  const bool lostBefore = c.ConnectionLost();
  bool ok = false;
  int failedId = 0;
  {
    TFinalize::TIssueUnit unit(FIssuer);
    TFinalize::TIssueBatch batch;
    ok = unit.Ok() && LockAndDraw(cacheIds, batch, locked) && FIssuer.PrepareIssueBatch(locked, batch);
    if (ok && !locked.isEmpty()) {
      FIssuer.SetIssueBatch(&batch);
      for (int id : locked) {
        TIssued one;
        one.cacheId = id;
        if (!FIssuer.FinalizeInvoice(id, collection, one.remote, one.einvoice, false)) {
          ok = false;
          failedId = id;
          break;
        }
        issued << one;
      }
      FIssuer.SetIssueBatch(nullptr);
      // Every number drawn went to an invoice of the batch, or none is kept.
      for (auto left = batch.serials.cbegin(); ok && left != batch.serials.cend(); ++left)
        if (!left.value().isEmpty()) {
          c.NoteError(QStringLiteral("A köteg %1 előre húzott sorszáma kimaradt.").arg(left.value().size()));
          ok = false;
        }
      if (ok && !batch.draws.payInSerials.isEmpty()) {
        c.NoteError(QStringLiteral("A köteg %1 előre húzott pénztárbizonylat-sorszáma kimaradt.")
                        .arg(batch.draws.payInSerials.size()));
        ok = false;
      }
      ok = ok && FIssuer.FinishIssueBatch(batch);
    }
    ok = ok && unit.Commit();
  }
  if (ok) return TBatchEnd::Committed;
  const QString reason = c.LastError();
  issued.clear();
  collection.clear();
  // What the run read for many invoices may have been read inside the batch.
  FIssuer.ForgetRunReads();
  if (!lostBefore && c.ConnectionLost()) return TBatchEnd::Unknown;
  FContext.Log(QStringLiteral("A %1 számlás köteg nem véglegesíthető%2, egyenként folytatva: %3")
                   .arg(QString::number(cacheIds.size()),
                        failedId > 0 ? QStringLiteral(" (%1. tárolt számla)").arg(failedId) : QString(), reason));
  return TBatchEnd::RolledBack;
}

// The cached rows of the batch locked at once (a row another transaction
// holds is waited for, up to the server's lock wait: a run before this one
// may still be letting go of it; one gone meanwhile is not the batch's), and
// each issuing company's serials for them drawn in one step.
// By the primary key: read through another index, or as a whole table when
// the batch is a large share of the cache, the lock would hold every row it
// passed until the commit, so that other copies could neither issue, change
// nor add a cached invoice meanwhile.
bool TFinalizeBatch::LockAndDraw(const QList<int>& cacheIds, TFinalize::TIssueBatch& batch, QList<int>& locked) {
  TMySQLConnection& c = FContext.Connection();
  const auto rows = c.Select(Sql("SELECT id, company_id FROM inv_cache FORCE INDEX (PRIMARY) WHERE id IN (%1) "
                                 "FOR UPDATE",
                                 {SqlIntList(cacheIds)}));
  if (!rows) return false;
  enum { CacheId = 0, CompanyId, Count };
  QHash<int, int> companyOf;
  for (int i = 0; i < rows->RowCount(); ++i)
    companyOf.insert(IntAt(rows->GetRow(i), CacheId), IntAt(rows->GetRow(i), CompanyId));
  std::map<int, int> perCompany;
  for (int id : cacheIds) {
    const auto company = companyOf.constFind(id);
    if (company == companyOf.cend() || batch.locked.contains(id)) continue;
    locked << id;
    batch.locked.insert(id);
    ++perCompany[company.value()];
  }
  for (const auto& [company, count] : perCompany) {
    const int first = company > 0 ? DrawLockedCounterRun(c, TCounter::Company, company, count)
                                  : DrawLockedCounterRun(c, TCounter::Invoice, 0, count);
    if (first < 0) return false;
    // 0: not to be had in one go; each invoice draws its own.
    for (int k = 0; first > 0 && k < count; ++k) batch.serials[company] << first + k;
  }
  return true;
}

}  // namespace ledvik
