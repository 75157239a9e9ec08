#pragma once
// One month's generation as the automatic-invoicing window runs it, over the
// data handler's generation run (data/billing/BillingRun.h), which this class alone
// talks to. Prepare selects and builds every invoice, asking between two
// contracts whether to stop (the window pumps its events there); step()
// stores what one save tick stores, a batch of invoices in one transaction,
// with the window's own options (minimum due date, hidden balance,
// e-invoice pay modes) in their stored rows. A failed store is logged with
// its contract by the run and counted here; the run goes on with the next
// one. The lines for the window's memo reach FMemo; the billing log lines
// only reach the log.
#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "data/billing/BillingRun.h"

namespace ledvik {

class TMySQLHandler;

struct TAutoInvOptions {
  QDate month;                         // any day of the month billed
  int clientGroup = 9999;              // a group id, 0 for no group, 9999 for every group
  bool installation = true;            // the installation fee and the first fractional period are charged
  std::optional<QDate> minimumDueDate;  // "Fizetési határidő legalább:"
  bool hideBalance = false;            // "Folyószámla egyenleg elrejtése"
  std::function<double()> clock;       // null: the system clock
  int batchInvoices = 200;             // invoices a save tick stores
};

class TAutoInvRun {
 public:
  TAutoInvRun(TMySQLHandler& handler, TAutoInvOptions options);
  ~TAutoInvRun();
  TAutoInvRun(const TAutoInvRun&) = delete;
  TAutoInvRun& operator=(const TAutoInvRun&) = delete;

  // The selection, every build and the payers' merge; false when the
  // selection failed or a stop came first (then step() stores nothing).
  bool Prepare();
  // One save tick, one batch: true while there was something to store
  // (stored or failed); false once nothing is left, after a stop or a lost
  // session.
  bool step();
  // Between two contracts of the preparation or before the next store.
  void Stop() { FStopRequested = true; }
  bool StopRequested() const { return FStopRequested; }
  // The closing lines for the memo; true when every invoice was stored.
  bool Finish();

  int Locations() const;
  // The gauge: a step per contract prepared, then a step per invoice to
  // store. Until the preparation is done every contract counts for one
  // store; then the invoices it left (fewer where contracts were merged or
  // already billed), so a finished run ends full. It never goes past its
  // maximum, and a run of nothing is full once prepared.
  int GaugeMaximum() const { return FToStore < 0 ? qMax(0, 2 * Locations()) : qMax(1, Locations() + FToStore); }
  int GaugePosition() const {
    if (FToStore >= 0 && Locations() + FToStore == 0) return 1;
    return qMin(GaugeMaximum(), FPrepared + FAttempted);
  }
  int Stored() const;
  int FailedStores() const { return FFailedStores; }
  int Pending() const;
  const TBillingRun& Run() const { return FRun; }

  // A memo line.
  std::function<void(const QString& line)> FMemo;
  // Called after each contract of the preparation with the number done.
  std::function<void(int done)> FBetweenLocations;

 private:
  static bool IsMemoLine(const QString& line);
  void AfterBuild(const TCachedInvoice& invoice);
  void BeforeStore(TCachedInvoice& invoice, TGeneratedInvoice& stored) const;

  TMySQLHandler& FHandler;
  TAutoInvOptions FOptions;
  TBillingRun FRun;
  std::unique_ptr<TGenerationRun> FGeneration;
  bool FPreparing = false;
  bool FStopRequested = false;
  int FAsked = 0;  // the run's questions during the preparation
  int FPrepared = 0;
  int FAttempted = 0;
  int FToStore = -1;  // the invoices the preparation left to store; -1 before it is done
  int FFailedStores = 0;
  QHash<int, int> FEInvoicePayModes;  // contracts paying by e-invoice: their pay mode
};

}  // namespace ledvik
