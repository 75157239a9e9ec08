#pragma once
// The context of a billing run and the generation run built on it.
// TBillingRun carries the month a run bills, the clock, the random source and
// the log sink it runs with, the late fees and one-off items its invoices
// bill so far, and the failures it met. The billing units work in the run
// attached to their billing context (TBillingContext::FBillingRun; a build
// with none attached works in one of its own): a read that fails records a
// failure naming what could not be read, and the method answers false. A
// failed read is never "nothing there": already-invoiced periods read as
// empty would bill a month twice. TGenerationRun selects, builds and stores a
// month's invoices; an invoice built over a failure is never stored, and the
// run ends by naming every failure, never by saying done over one.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "core/db/MySQLConnection.h"
#include "data/DataContext.h"

namespace ledvik {

class TMySQLHandler;
class TCachedInvoice;
class TBillingContext;
class TBillingSource;
class TLiveBillingSource;
class TBillingSnapshot;
class Tetelek;
struct TGeneratedInvoice;

struct TBillingFailure {
  QString what;   // for the operator: what could not be done
  QString error;  // the connection's error text, for the log
};

class TBillingRun {
 public:
  double FMonth = 0;                                    // day number of a moment of the month billed
  std::function<double()> FClock;                       // null: the system clock
  std::function<int(int lowest, int highest)> FRandom;  // null: the system's random source
  std::function<void(const QString&)> FLogSink;         // also receives the billing log lines
  std::function<bool()> FStopRequested;                 // asked between invoices; null: never

  // Records a failure (and logs it with the error text).
  void Fail(const QString& what, const QString& error = QString());
  // The session is lost: one failure says so, whatever read finds it after.
  void FailSessionLost();
  bool SessionLost() const { return FSessionLost; }
  const QList<TBillingFailure>& Failures() const { return FFailures; }
  int FailureCount() const { return static_cast<int>(FFailures.size()); }
  bool Failed() const { return !FFailures.isEmpty(); }
  // One line naming every failure; empty without one.
  QString FailureReport() const;
  void Log(const QString& text) const;

  // The late fees and one-off items that an invoice of this run bills: a
  // later invoice of the run (the next month of a contract, another contract
  // of the client) leaves them out, as the stored marks would.
  bool Claimed(int lateFeeId, int onceItemId) const;
  void Claim(const TCachedInvoice& invoice);
  void Unclaim(const TCachedInvoice& invoice);

  // Facts one run reads once: the server's clock (which decides the
  // correction month of every invoice of the run alike) and the contracts'
  // start dates, which several builders of one invoice ask for.
  std::optional<QDateTime> FServerNow;
  QHash<int, double> FLocationDates;
  // Where the builds read from: a generation run's snapshot; null: each
  // read runs its own statement (TLiveBillingSource).
  TBillingSource* FSource = nullptr;
  // A generation run's builds read statement by statement, as they always
  // did, instead of from a snapshot: the reference the tests hold it to.
  bool FLiveReads = false;
  // Contracts per snapshot chunk; invoices per store batch (one transaction).
  int FChunkContracts = 2000;
  int FBatchInvoices = 200;
  // Called after each stored batch with the invoices done so far (stored or
  // not) and all of them: the gauge of the window.
  std::function<void(int done, int total)> FProgress;
  // The step of the ids one multi-row insert draws (0: not consecutive, each
  // header goes alone); read once per run.
  std::optional<int> FIdStep;

 private:
  QList<TBillingFailure> FFailures;
  QSet<int> FLateFees, FOnceItems;
  bool FSessionLost = false;
};

// Attaches a run to the billing context for the scope: the given one, or
// (run null and none attached) a run of its own; an attached run is kept.
class TBillingRunScope {
 public:
  explicit TBillingRunScope(TBillingContext& handler, TBillingRun* run = nullptr);
  // The handler's billing context.
  explicit TBillingRunScope(TMySQLHandler& handler, TBillingRun* run = nullptr);
  ~TBillingRunScope();
  TBillingRunScope(const TBillingRunScope&) = delete;
  TBillingRunScope& operator=(const TBillingRunScope&) = delete;

  TBillingRun& Run() const;
  // Failures recorded since the scope began.
  bool FailedSince() const;

 private:
  TBillingContext& FHandler;
  TBillingRun* FPrevious;
  std::unique_ptr<TBillingRun> FOwn;
  int FFailuresAtStart = 0;
};

// A read of the billing code: ok passed through; a failure recorded in the
// handler's run (or only logged outside one) as what, with the error text.
bool BillingRead(const TBillingContext& handler, bool ok, const QString& what);

// A month's generation, as the automatic-invoicing window runs it: Prepare
// (selection, builds, merging), then StoreNext until it answers false (the
// window stores one batch per timer tick, so a stop acts between two), then
// Finish. The builds read a snapshot loaded chunk by chunk (FLiveReads: each
// read its own statement), the stores take a batch of invoices a unit.
class TGenerationRun {
 public:
  TGenerationRun(TMySQLHandler& handler, TBillingRun& run);
  ~TGenerationRun();

  // false when the selection failed (then nothing is built); locations whose
  // build failed are left out, each named in the run's failures.
  bool Prepare(int clientGroupId, bool installation);
  // Stores the next batch of prepared invoices with their service dates and
  // EU VAT in one transaction; false when none is left or a stop was asked.
  // A batch that fails stores nothing and is named in the run's failures;
  // the next batch goes on.
  bool StoreNext();
  // true when every prepared invoice was stored and nothing failed; logs the
  // end line ("Generálás kész!" or what failed).
  bool Finish();
  // Prepare, every StoreNext, Finish.
  bool RunAll(int clientGroupId, bool installation);

  // The caller's own steps: after each build, while the snapshot still
  // answers the contract's reads (a read failing there leaves the contract
  // out as a failed build does); and as each invoice enters its batch, with
  // what it is stored with (its header goes in as set there).
  std::function<void(const TCachedInvoice& invoice)> FAfterBuild;
  std::function<void(TCachedInvoice& invoice, TGeneratedInvoice& stored)> FBeforeStore;

  int Selected() const { return FSelected; }
  // The prepared invoices, stored or not, in the order they are stored.
  const std::vector<std::unique_ptr<TCachedInvoice>>& Invoices() const { return FInvoices; }
  int Pending() const { return static_cast<int>(FInvoices.size() - FNext); }
  const QList<int>& StoredIds() const { return FStored; }
  // Reads a build asked for that the run's snapshot did not hold (answered
  // live): none when the snapshot covered the builds.
  int LiveAnswers() const;
  bool Stopped() const { return FStopped; }

 private:
  // true once the session is found lost: the run stops at once, every later
  // statement would fail as well.
  bool SessionLost();

  TMySQLHandler& FHandler;
  TBillingRun& FRun;
  TBillingRunScope FScope;
  std::unique_ptr<TBillingSnapshot> FSnapshot;
  std::vector<std::unique_ptr<TCachedInvoice>> FInvoices;
  size_t FNext = 0;
  int FSelected = 0;
  QList<int> FStored;
  bool FPrepared = false;
  bool FStopped = false;
};


// What every billing unit of the handler shares: the run, the month and the
// mode items of the selection. A unit of its own, built from the data
// context and the item catalogue its reads use; the billing units and the
// invoice cache take it.
class TBillingContext : public TDataUnit {
 public:
  TBillingContext(TDataContext& context, Tetelek& itemCatalogue);
  ~TBillingContext();
  TBillingContext(const TBillingContext&) = delete;
  TBillingContext& operator=(const TBillingContext&) = delete;
  // What the billing reads run on (the snapshot, BillingRead).
  using TDataUnit::Connection;
  using TDataUnit::Settings;
  Tetelek& ItemCatalogue() const { return FItemCatalogue; }
  // The run the billing methods work in: its clock, random source, log sink
  // and failures; null outside a run.
  TBillingRun* FBillingRun = nullptr;
  // A moment (day number) of the month being billed.
  double FBillingMonth = 0;
  double BillingNow() const;
  void BillingLog(const QString& text) const;
  // The reads of a build: the run's snapshot, else statement by statement.
  TBillingSource& Source();
  // The pay-mode and invoice-mode items, read once at the selection: which of
  // them count once per contract.
  void LoadModeItemIds();
  bool IsModeItemOnce(int flag) const;
  bool IsDiscountOnceItem(int extraItemId) const;
  std::unique_ptr<TMySQLDataSet> FOnceModeItemIds;

 private:
  Tetelek& FItemCatalogue;
  std::unique_ptr<TLiveBillingSource> FLiveSource;
};

}  // namespace ledvik
