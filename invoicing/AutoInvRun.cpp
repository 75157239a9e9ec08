#include "invoicing/AutoInvRun.h"

#include "core/Basics.h"
#include "data/BillingRules.h"
#include "data/CachedInvoice.h"
#include "data/billing/BillableLocations.h"
#include "data/invoices/InvoiceCache.h"
#include "data/MySQLHandler.h"

namespace ledvik {

namespace {
// The e-invoice pay modes are stored as the pay mode they are settled by,
// with the e-invoice mark 2.
constexpr int kPayModeEInvoiceTransfer = 4;
constexpr int kPayModeEInvoiceCollection = 5;
}  // namespace

TAutoInvRun::TAutoInvRun(TMySQLHandler& handler, TAutoInvOptions options)
    : FHandler(handler), FOptions(std::move(options)) {
  FRun.FMonth = DateToDayNumber(FirstOfMonth(FOptions.month));
  FRun.FClock = FOptions.clock;
  FRun.FBatchInvoices = FOptions.batchInvoices;
  FRun.FLogSink = [this](const QString& line) {
    if (FMemo && IsMemoLine(line)) FMemo(line);
  };
  // The run asks between two contracts of its preparation, and before each store.
  FRun.FStopRequested = [this] {
    if (FPreparing && !FStopRequested) {
      // The first question comes before the first contract.
      if (FAsked++ > 0) {
        ++FPrepared;
        if (FBetweenLocations) FBetweenLocations(FPrepared);
      }
    }
    return FStopRequested;
  };
  FGeneration = std::make_unique<TGenerationRun>(FHandler, FRun);
  FGeneration->FAfterBuild = [this](const TCachedInvoice& invoice) { AfterBuild(invoice); };
  FGeneration->FBeforeStore = [this](TCachedInvoice& invoice, TGeneratedInvoice& stored) {
    BeforeStore(invoice, stored);
  };
}

TAutoInvRun::~TAutoInvRun() = default;

bool TAutoInvRun::IsMemoLine(const QString& line) {
  static const QStringList prefixes = {
      QStringLiteral("Összesen "),        QStringLiteral("Ebből "),
      QStringLiteral("A számla nem lesz legenerálva"), QStringLiteral("Feldolgozás..."),
      QStringLiteral("Számla mentve a gyorsítótárba: "), QStringLiteral("HIBA: "),
      QStringLiteral("Generálás kész!"),  QStringLiteral("A generálás megszakadt"),
      QStringLiteral("A számlák generálása hibával")};
  for (const QString& p : prefixes)
    if (line.startsWith(p)) return true;
  return false;
}

bool TAutoInvRun::Prepare() {
  FPreparing = true;
  FAsked = 0;
  const bool ok = FGeneration->Prepare(FOptions.clientGroup, FOptions.installation);
  FPreparing = false;
  // The last contract is done when the preparation returns.
  if (FAsked > 0 && FPrepared < Locations()) ++FPrepared;
  if (ok) FToStore = FGeneration->Pending();
  return ok;
}

bool TAutoInvRun::step() {
  if (FStopRequested) return false;
  const int pending = FGeneration->Pending();
  const int stored = Stored();
  const bool more = FGeneration->StoreNext();
  const int attempted = pending - FGeneration->Pending();
  FAttempted += attempted;
  FFailedStores += attempted - (Stored() - stored);
  return more;
}

bool TAutoInvRun::Finish() {
  const bool whole = FGeneration->Finish();
  if (FFailedStores > 0 && FMemo)
    FMemo(QStringLiteral("Generálás kész! Sikertelen mentések száma: ") + QString::number(FFailedStores));
  return whole;
}

int TAutoInvRun::Locations() const { return FGeneration->Selected(); }
int TAutoInvRun::Stored() const { return static_cast<int>(FGeneration->StoredIds().size()); }
int TAutoInvRun::Pending() const { return FGeneration->Pending(); }

// Read with the build, from the run's snapshot: a read that fails leaves
// the contract out, since an invoice stored with its e-invoice pay mode
// unmapped would be settled wrongly.
void TAutoInvRun::AfterBuild(const TCachedInvoice& invoice) {
  const int location = invoice.IntAt(short_col::kLocationId);
  if (FEInvoicePayModes.contains(location)) return;
  int payMode = 0, months = 0, einvoice = 0;
  static_cast<void>(FHandler.BillableLocations().GetLocationBillingMode(location, payMode, months,
                                                    einvoice));  // a missing contract keeps the system's pay mode
  if (payMode == kPayModeEInvoiceTransfer || payMode == kPayModeEInvoiceCollection)
    FEInvoicePayModes.insert(location, payMode);
}

void TAutoInvRun::BeforeStore(TCachedInvoice& invoice, TGeneratedInvoice& stored) const {
  if (FOptions.minimumDueDate) invoice.ApplyMinimumDueDate(*FOptions.minimumDueDate);
  stored.hideBalance = FOptions.hideBalance;
  switch (FEInvoicePayModes.value(invoice.IntAt(short_col::kLocationId))) {
    case kPayModeEInvoiceTransfer:
      stored.payMode = 0;
      stored.einvoiceMode = 2;
      break;
    case kPayModeEInvoiceCollection:
      stored.payMode = 3;
      stored.einvoiceMode = 2;
      break;
    default:
      break;
  }
}

}  // namespace ledvik
