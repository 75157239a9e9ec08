/*
 * Carries a month's billing from the choice of contracts to stored invoices, and keeps the record
 * of what failed on the way. A scope attaches a run to the billing context, and the shared reads
 * report failures into that run. Preparation builds invoices contract by contract and month by
 * month, merges those of one payer, and leaves them for storing in batches. Each step notes the
 * run's failure count beforehand and compares it afterwards, so work done over a failed read is
 * dropped. The order is Prepare, StoreNext until it answers false, then Finish, which judges the
 * whole run.
 */
#include "data/billing/BillingRun.h"

#include <QDate>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/Log.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "core/db/DbGuards.h"
#include "core/db/MySQLConnection.h"
#include "data/BillingRules.h"
#include "data/BillingSource.h"
#include "data/billing/BillableLocations.h"
#include "data/billing/ItemBuilders.h"
#include "data/billing/ItemPipeline.h"
#include "data/invoices/InvoiceCache.h"
#include "data/CachedInvoice.h"
#include "data/MySQLHandler.h"

namespace ledvik {

// ------------------------------------------------------------- TBillingRun

void TBillingRun::Fail(const QString& what, const QString& error) {
  FFailures.append({what, error});
  ledvik::Log(QStringLiteral("HIBA: ") + what + (error.isEmpty() ? QString() : QStringLiteral(" (") + error + u')'));
  if (FLogSink) FLogSink(QStringLiteral("HIBA: ") + what);
}

// The flag is set once and only the first call raises FailureCount. Code that compares counts
// before and after a read must therefore also ask SessionLost, since a second loss leaves the
// count unchanged.
void TBillingRun::FailSessionLost() {
  if (FSessionLost) return;
  FSessionLost = true;
  Fail(kConnectionLostText);
}

QString TBillingRun::FailureReport() const {
  if (FFailures.isEmpty()) return QString();
  // The first ones name the cause; a lost session fails every contract after it.
  constexpr int kNamed = 10;
  // With 13 failures the line gives the total of 13, names the first ten and ends by saying that 3
  // more follow.
  QStringList whats;
  for (int i = 0; i < FFailures.size() && i < kNamed; ++i) whats << FFailures[i].what;
  if (FFailures.size() > kNamed) whats << QStringLiteral("és még %1 további").arg(FFailures.size() - kNamed);
  return QStringLiteral("A számlák generálása hibával ért véget (%1 hiba): ").arg(FFailures.size()) +
         whats.join(QStringLiteral("; "));
}

void TBillingRun::Log(const QString& text) const {
  ledvik::Log(text);
  if (FLogSink) FLogSink(text);
}

bool TBillingRun::Claimed(int lateFeeId, int onceItemId) const {
  return (lateFeeId > 0 && FLateFees.contains(lateFeeId)) || (onceItemId > 0 && FOnceItems.contains(onceItemId));
}

void TBillingRun::Claim(const TCachedInvoice& invoice) {
  for (int i = 0; i < invoice.ItemCount(); ++i) {
    const TInvItem* it = invoice.GetItem(i);
    if (it->FLateFeeId > 0) FLateFees.insert(it->FLateFeeId);
    if (it->FOnceItemId > 0) FOnceItems.insert(it->FOnceItemId);
  }
}

// Gives back what a dropped invoice had claimed, so that a later invoice of the run can bill it.
// Ids of 0 need no test here: Claim inserts positive ids only, and removing an absent value from a
// QSet does nothing.
void TBillingRun::Unclaim(const TCachedInvoice& invoice) {
  for (int i = 0; i < invoice.ItemCount(); ++i) {
    FLateFees.remove(invoice.GetItem(i)->FLateFeeId);
    FOnceItems.remove(invoice.GetItem(i)->FOnceItemId);
  }
}

// --------------------------------------------------------- TBillingContext

TBillingContext::TBillingContext(TDataContext& context, Tetelek& itemCatalogue)
    : TDataUnit(context), FItemCatalogue(itemCatalogue) {}
TBillingContext::~TBillingContext() = default;

// The source is chosen on every call, because the run's FSource is set and cleared while the
// context lives. The live source is created on first need and then kept.
TBillingSource& TBillingContext::Source() {
  if (FBillingRun && FBillingRun->FSource) return *FBillingRun->FSource;
  if (!FLiveSource) FLiveSource = std::make_unique<TLiveBillingSource>(*this);
  return *FLiveSource;
}

double TBillingContext::BillingNow() const {
  return FBillingRun && FBillingRun->FClock ? FBillingRun->FClock() : DateTimeToDayNumber(FContext.Now());
}

void TBillingContext::BillingLog(const QString& text) const {
  Log(text);
  if (FBillingRun && FBillingRun->FLogSink) FBillingRun->FLogSink(text);
}

// A failed read leaves FOnceModeItemIds null, and IsDiscountOnceItem then answers false for every
// item. Only the failure recorded here tells that apart from a selection without such items.
void TBillingContext::LoadModeItemIds() {
  FOnceModeItemIds = Connection().Select(Sql("SELECT id, flag FROM inv_cache_extra_items WHERE flag IN (11, 10, 13, 12)"));
  BillingRead(*this, FOnceModeItemIds != nullptr, QStringLiteral("a fizetési mód tételei nem olvashatók"));
}

bool TBillingContext::IsModeItemOnce(int flag) const {
  if (flag == 10 || flag == 11) return Settings().GetSetting(QLatin1String("fiz_mod_discount_once")).AsBoolean();
  if (flag == 12 || flag == 13) return Settings().GetSetting(QLatin1String("szla_mod_discount_once")).AsBoolean();
  return false;
}

bool TBillingContext::IsDiscountOnceItem(int extraItemId) const {
  // The columns of the mode items' rows (LoadModeItemIds).
  enum : int { kItemId = 0, kFlag, kCount };
  if (extraItemId <= 0 || !FOnceModeItemIds) return false;
  for (const auto& row : FOnceModeItemIds->Rows())
    if (IntAt(row.get(), kItemId) == extraItemId) return IsModeItemOnce(IntAt(row.get(), kFlag));
  return false;
}

// -------------------------------------------------------- TBillingRunScope

TBillingRunScope::TBillingRunScope(TBillingContext& handler, TBillingRun* run)
    : FHandler(handler), FPrevious(handler.FBillingRun) {
  // A given run replaces the attached one; without one, the attached run stays, and only when
  // there is none does the scope create its own. The start count below reads through the attached
  // pointer, so it has to come after this choice.
  if (run)
    FHandler.FBillingRun = run;
  else if (!FHandler.FBillingRun) {
    FOwn = std::make_unique<TBillingRun>();
    FHandler.FBillingRun = FOwn.get();
  }
  FFailuresAtStart = Run().FailureCount();
}

TBillingRunScope::TBillingRunScope(TMySQLHandler& handler, TBillingRun* run)
    : TBillingRunScope(handler.BillingContext(), run) {}

// The previous pointer is put back before FOwn is destroyed, as members go after the destructor's
// body, so the context is not left pointing at a dead run. Nested scopes must end in reverse
// order, or an outdated pointer would be restored.
TBillingRunScope::~TBillingRunScope() { FHandler.FBillingRun = FPrevious; }

TBillingRun& TBillingRunScope::Run() const { return *FHandler.FBillingRun; }

bool TBillingRunScope::FailedSince() const { return Run().FailureCount() > FFailuresAtStart; }

bool BillingRead(const TBillingContext& handler, bool ok, const QString& what) {
  if (ok) return true;
  const QString error = handler.Connection().LastError();
  if (handler.FBillingRun && handler.Connection().ConnectionLost())
    handler.FBillingRun->FailSessionLost();
  else if (handler.FBillingRun)
    handler.FBillingRun->Fail(what, error);
  else
    ledvik::Log(QStringLiteral("HIBA: ") + what + QStringLiteral(" (") + error + u')');
  return false;
}

// ---------------------------------------------------------- TGenerationRun

TGenerationRun::TGenerationRun(TMySQLHandler& handler, TBillingRun& run)
    : FHandler(handler), FRun(run), FScope(handler, &run) {}

TGenerationRun::~TGenerationRun() {
  // The run belongs to the caller and can outlive this object, so its pointer to the snapshot is
  // cleared here. A source that someone else has set meanwhile is left alone.
  if (FSnapshot && FRun.FSource == FSnapshot.get()) FRun.FSource = nullptr;
}

int TGenerationRun::LiveAnswers() const { return FSnapshot ? FSnapshot->LiveAnswers() : 0; }

// Asks the connection and turns a loss into the run's lasting flag; the answer is that flag, so it
// stays true even if the connection were to recover.
bool TGenerationRun::SessionLost() {
  if (FHandler.Connection().ConnectionLost()) FRun.FailSessionLost();
  return FRun.SessionLost();
}

bool TGenerationRun::Prepare(int clientGroupId, bool installation) {
  FInvoices.clear();
  FNext = 0;
  FStored.clear();
  FPrepared = true;
  TBillingContext& billing = FHandler.BillingContext();
  // Any moment of the month becomes its first day, so 17 March is billed as 1 March, and stepping
  // by addMonths later cannot be cut short by a shorter month.
  const double month = DateToDayNumber(FirstOfMonth(DayNumberToDate(FRun.FMonth)));
  billing.FBillingMonth = month;
  FRun.Log(QStringLiteral("Szamlak generalasa erre a honapra: ") +
           DayNumberToDate(month).toString(QStringLiteral("yyyy-MM")));
  QList<int> locations, pastLoyalty;
  if (!FHandler.BillableLocations().LoadBillableLocations(locations, pastLoyalty, clientGroupId)) {
    // Without the selection nothing may be built: every contract could look un-invoiced.
    if (!FRun.Failed()) FRun.Fail(QStringLiteral("a számlázandó szerződések nem olvashatók"));
    return false;
  }
  FSelected = static_cast<int>(locations.size());
  FRun.Log(QStringLiteral("Összesen %1 darab érvényes szerződést találtam.").arg(locations.size()));
  if (!pastLoyalty.isEmpty())
    FRun.Log(QStringLiteral("Ebből %1 szerződés túllépte a hűségidőt.").arg(pastLoyalty.size()));
  // Asked once per invoice: a list searched each time grows with the run squared.
  const QSet<int> flagged(pastLoyalty.begin(), pastLoyalty.end());

  // The builds read a snapshot, loaded chunk by chunk: each input once for
  // all the chunk's contracts. A chunk whose load failed is not built.
  FSnapshot.reset();
  if (!FRun.FLiveReads && !locations.isEmpty()) {
    FSnapshot = std::make_unique<TBillingSnapshot>(billing);
    if (!FSnapshot->LoadRun()) return false;
    FRun.FSource = FSnapshot.get();
  }
  const int chunkSize = std::max(1, FRun.FChunkContracts);
  bool chunkLoaded = true;
  for (int at = 0; at < locations.size(); ++at) {
    const int location = locations[at];
    if (FRun.FStopRequested && FRun.FStopRequested()) {
      // Invoices built so far still go through the merge and stay in FInvoices, where Finish
      // counts them as pending. StoreNext stores none of them while FStopped is set.
      FStopped = true;
      break;
    }
    // With 4500 contracts and chunks of 2000, loads happen at positions 0, 2000 and 4000, the last
    // for 500 contracts. chunkLoaded keeps its value until the next load, so a failed one skips
    // its whole chunk.
    if (FSnapshot && at % chunkSize == 0) {
      chunkLoaded = FSnapshot->LoadChunk(locations.mid(at, chunkSize), DayNumberToDate(month));
      if (SessionLost()) break;
    }
    if (!chunkLoaded) continue;
    const int failures = FRun.FailureCount();
    const size_t first = FInvoices.size();
    const int months = FHandler.BillableLocations().GetPayRateMonths(location);
    for (int m = 0; m < months && FRun.FailureCount() == failures; ++m) {
      std::unique_ptr<TCachedInvoice> invoice;
      if (!FHandler.ItemPipeline().BuildCachedInvoice(invoice, location, installation)) continue;
      if (invoice->FAlreadyInvoiced) {
        FRun.Log(QStringLiteral("A számla nem lesz legenerálva (korábban kiállított számla miatt): ") +
                 invoice->TextAt(prepared_col::kContract) + QStringLiteral(" (") +
                 LoginForLog(invoice->TextAt(prepared_col::kLogin)) + u')');
        FRun.Unclaim(*invoice);
        continue;
      }
      invoice->FFlagged = flagged.contains(location);
      if (FAfterBuild) FAfterBuild(*invoice);
      FInvoices.push_back(std::move(invoice));
      // The month is shared state that moves on with each kept invoice: three months from January
      // build January, February and March. It is put back after the loop, or the next contract
      // would start in April.
      billing.FBillingMonth = DateToDayNumber(DayNumberToDate(billing.FBillingMonth).addMonths(1));
    }
    billing.FBillingMonth = month;
    if (SessionLost()) break;
    if (FRun.FailureCount() == failures) continue;
    // A month of the contract was built over a failed read: none of its months is stored.
    for (size_t i = first; i < FInvoices.size(); ++i) FRun.Unclaim(*FInvoices[i]);
    // Everything from first onwards belongs to this contract. If first is 40 and two months were
    // built before the third failed, entries 40 and 41 go. Their claims are released beforehand,
    // while the items can still be read.
    FInvoices.erase(FInvoices.begin() + static_cast<std::ptrdiff_t>(first), FInvoices.end());
  }
  // The store keeps the snapshot for what it kept of the contracts (the VAT
  // lookups of the once-only limit); the chunk's rows go.
  if (FSnapshot) FSnapshot->ReleaseChunk();
  if (SessionLost() || !FHandler.ItemPipeline().MergeInvoicesOfPayers(FInvoices)) {
    // Unknown which invoices belong together: storing them apart would bill a payer twice over.
    FInvoices.clear();
    return false;
  }
  FRun.Log(QStringLiteral("Feldolgozás..."));
  return !FStopped;
}

bool TGenerationRun::StoreNext() {
  if (FStopped || FRun.SessionLost() || FNext >= FInvoices.size()) return false;
  if (FRun.FStopRequested && FRun.FStopRequested()) {
    FStopped = true;
    return false;
  }
  // With 450 invoices and batches of 200, the ends are 200, 400 and 450. The lower bound of 1
  // makes every call advance; with a batch size of 0 the loop in RunAll would never finish.
  const size_t end = std::min(FInvoices.size(), FNext + static_cast<size_t>(std::max(1, FRun.FBatchInvoices)));
  const auto failedOne = [&](const TCachedInvoice& invoice, const QString& error) {
    FRun.Fail(QStringLiteral("[%1] a számla nem került az előnézeti listába (%2)")
                  .arg(QString::number(invoice.IntAt(short_col::kLocationId)), invoice.TextAt(prepared_col::kContract)),
              error);
  };
  TBillingContext& billing = FHandler.BillingContext();
  std::vector<TGeneratedInvoice> batch;
  for (size_t i = FNext; i < end; ++i) {
    TCachedInvoice& invoice = *FInvoices[i];
    const int failures = FRun.FailureCount();  // a read failed in the limit below also keeps the invoice out
    FHandler.ItemBuilders().LimitModeDiscountItems(invoice);
    const int location = invoice.IntAt(short_col::kLocationId);
    TBillingStoreFacts facts;
    BillingRead(billing, billing.Source().StoreFacts(location, facts),
                QStringLiteral("[%1] a szerződés e-számla és EU-s adatai nem olvashatók").arg(location));
    if (FRun.SessionLost()) return false;
    if (FRun.FailureCount() != failures) continue;
    TGeneratedInvoice entry;
    entry.invoice = &invoice;
    entry.einvoiceMode = facts.einvoice;
    entry.euPartner = facts.euPartner > 0;
    if (FBeforeStore) FBeforeStore(invoice, entry);
    batch.push_back(entry);
  }
  // The batch counts as handled from here on, whatever the store answers, so the next call never
  // takes the same invoices again. Those skipped above are already named in the failures.
  FNext = end;
  // The batch, its service dates and its EU VAT are one unit: never half of
  // it. A batch that fails is rolled back whole and its invoices are stored
  // one by one, so that only the one the failure belongs to stays out.
  std::vector<std::vector<TGeneratedInvoice>> units{batch};
  if (!batch.empty() && !FHandler.InvoiceCache().StoreGeneratedInvoices(units.front())) {
    if (SessionLost()) return false;
    FRun.Log(QStringLiteral("[%1 - %2] a(z) %3 számla együtt nem menthető (%4), egyenként kerülnek mentésre")
                 .arg(QString::number(batch.front().invoice->IntAt(short_col::kLocationId)),
                      QString::number(batch.back().invoice->IntAt(short_col::kLocationId)),
                      QString::number(batch.size()), FHandler.Connection().LastError().section(u'\n', 0, 0)));
    units.clear();
    for (const TGeneratedInvoice& g : batch) {
      units.push_back({g});
      if (!FHandler.InvoiceCache().StoreGeneratedInvoices(units.back())) {
        if (SessionLost()) return false;
        // The loop below takes a positive newId as proof of storing, so an id left by the failed
        // attempt must not survive.
        units.back().front().newId = 0;
        units.back().front().refusal = FHandler.Connection().LastError();
      }
    }
  }
  for (const auto& unit : units)
    for (const TGeneratedInvoice& g : unit) {
      if (g.newId > 0) {
        FStored << g.newId;
        FRun.Log(QStringLiteral("Számla mentve a gyorsítótárba: ") + g.invoice->TextAt(prepared_col::kContract));
      } else {
        failedOne(*g.invoice, g.refusal);
      }
    }
  if (FRun.FProgress) FRun.FProgress(static_cast<int>(FNext), static_cast<int>(FInvoices.size()));
  return true;
}

bool TGenerationRun::Finish() {
  // FPrepared is needed because without Prepare the list is empty and FNext >= size would hold. A
  // prepared month with nothing to bill does count as whole.
  const bool whole = FPrepared && !FStopped && FNext >= FInvoices.size() && !FRun.Failed();
  if (whole)
    FRun.Log(QStringLiteral("Generálás kész!"));
  else if (FRun.Failed())
    FRun.Log(FRun.FailureReport());
  else
    FRun.Log(QStringLiteral("A generálás megszakadt: %1 számla nem került mentésre.").arg(Pending()));
  return whole;
}

bool TGenerationRun::RunAll(int clientGroupId, bool installation) {
  if (Prepare(clientGroupId, installation))
    while (StoreNext()) {
    }
  // Finish also runs after a failed or stopped Prepare, so the closing log line is written in
  // those cases too.
  return Finish();
}

}  // namespace ledvik
