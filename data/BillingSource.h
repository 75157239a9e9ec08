#pragma once
// Where a contract's build reads from. TBillingSource is what the billing
// builders ask for: the rows of one read for one contract, client, package
// or catalogue flag. Two readers answer it. TLiveBillingSource runs the
// read's statement for the one key asked: the builders' reads as they always
// were, what every build outside a generation run uses, and the reference
// the tests hold the other to. TBillingSnapshot runs the same statements
// once for a chunk of contracts, every key of the chunk at once, and answers
// from memory: a generation run costs a handful of statements per chunk
// instead of some thirty per contract.
// Rows are those of the live statement, in its order (the key follows as a
// last column). A read answers false when it failed; the caller records the
// failure in the run. The snapshot records a failed load itself, and the
// run builds none of that chunk's contracts, so a build never meets one.
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/db/MySQLConnection.h"
#include "data/InvoiceSettings.h"

namespace ledvik {

class TBillingContext;
class TCachedInvoice;
class TSystemSettings;

using TRowRefs = std::vector<const TMySQLRow*>;
inline const TMySQLRow* FirstOf(const TRowRefs& rows) { return rows.empty() ? nullptr : rows.front(); }

// The reads of a build and what each row holds (the column enums below).
// First-row reads answer at most one row.
enum class TBillingRead : int {
  PaymentTerms,         // first; location: pay mode (contract, client, -1), payment term, arrears flag
  Prepared,             // first; location: id, client, contract number, package, login text, status,
                        //   comment for the invoice, e-invoice option, address
  PayRateMonths,        // first; location: months per invoice (no row: no billing data)
  BillingMode,          // first; location: pay mode, e-invoice mode, months, no_paymode/invmode/invterm_disc
  History,              // location: status, datum, package, IP address; newest first
  FirstInvoiceDate,     // first; location: first_inv (no row: no options row)
  LocationDate,         // first; location: location_date
  LocationStartDate,    // first; location: location_date, earliest "installed" date after 1900
  LocationIp,           // first; location: ip_address
  PaidPools,            // key 0: ipp_begin, ipp_end of the paid static pools
  Package,              // first; package: price, suspend_price, invtermprice3, 6, 12, install_price,
                        //   discount, discount_rate, afa
  ItemOfFlag,           // first; flag: the catalogue item in Tetelek's flag layout
  Overdue,              // location: a row when it has overdue debt
  ExtraServices,        // location: Tetelek's extra-service layout
  OneOffItems,          // location: Tetelek's pending one-off layout
  LateFees,             // client: id, osszeg, keso_keltdatum, keso_inv_nr; open ones by date and number
  Discounts,            // location: flag, date_start, comment, value, type, date_end; by discount id
  NormalInvoices,       // first; location: how many normal invoices (no row: none)
  PackageInvoiceLines,  // first; location: issued package lines of its contract number (no row: none)
  IssuedInvoices,       // location: inv_nr, keltdatum, szolg_start, szolg_finish of its live normal invoices
  UnbilledPeriod,       // first; location: discount months (9999: none), package, price, contract number,
                        //   user name, comment for the invoice, location_date
  LatestItemEnd,        // first; location: the latest end of its issued lines (no row: none)
  BillingRows,          // location: the EU-partner flag of each of its billing rows, by id
  Count
};

// The columns of each read's rows, the key last (the catalogue's three
// reads are Tetelek's layouts). Each ends in its count.
namespace payment_terms_col {
enum : int { kPayMode = 0, kPayTerm, kArrears, kKey, kCount };
}
namespace prepared_read_col {
enum : int { kLocationId = 0, kClientId, kContract, kPackage, kLogin, kStatus, kComment, kEinvoice, kAddress, kKey,
             kCount };
}
namespace pay_rate_col {
enum : int { kMonths = 0, kKey, kCount };
}
namespace billing_mode_col {
enum : int { kPayMode = 0, kEinvoice, kMonths, kNoPayModeDiscount, kNoInvoiceModeDiscount, kNoTermDiscount, kKey,
             kCount };
}
// History rows; StateBefore answers the same first three columns.
namespace history_col {
enum : int { kStatus = 0, kDate, kPackage, kIpAddress, kKey, kCount };
}
namespace first_invoice_col {
enum : int { kFirstInvoice = 0, kKey, kCount };
}
namespace location_date_col {
enum : int { kLocationDate = 0, kKey, kCount };
}
namespace location_start_col {
enum : int { kLocationDate = 0, kFirstInstalled, kKey, kCount };
}
namespace location_ip_col {
enum : int { kIpAddress = 0, kKey, kCount };
}
// The paid pools have no key: every contract reads the same rows.
namespace paid_pool_col {
enum : int { kBegin = 0, kEnd, kCount };
}
namespace package_col {
enum : int { kPrice = 0, kSuspendPrice, kTerm3, kTerm6, kTerm12, kInstallPrice, kDiscount, kDiscountRate, kVat, kKey,
             kCount };
}
namespace overdue_col {
enum : int { kKey = 0, kCount };
}
namespace late_fee_col {
enum : int { kId = 0, kAmount, kDate, kInvoiceNumber, kKey, kCount };
}
namespace discount_col {
enum : int { kFlag = 0, kStart, kComment, kValue, kType, kEnd, kKey, kCount };
}
namespace normal_invoices_col {
enum : int { kInvoices = 0, kKey, kCount };
}
namespace package_lines_col {
enum : int { kLines = 0, kKey, kCount };
}
namespace issued_invoice_col {
enum : int { kNumber = 0, kIssueDate, kServiceStart, kServiceEnd, kKey, kCount };
}
namespace unbilled_col {
enum : int { kDiscountMonths = 0, kPackage, kPrice, kContract, kUserName, kComment, kLocationDate, kKey, kCount };
}
namespace latest_item_end_col {
enum : int { kEnd = 0, kKey, kCount };
}
namespace billing_rows_col {
enum : int { kEuPartner = 0, kKey, kCount };
}
// LastInvoiced's rows.
namespace last_invoiced_col {
enum : int { kIssueDate = 0, kUnitPrice, kKey, kCount };
}

// The column count of a read's rows (the catalogue's reads: their layout's).
int BillingReadColumnCount(TBillingRead read);
// A read's statement for the keys' condition on its key column ("= 5",
// "IN (...)"); empty for the catalogue's reads, which Tetelek makes.
TSql BillingReadSql(TBillingRead read, const TSql& keys, TSystemSettings& settings);

// What storing a contract's invoice needs and the VAT of its invoice looks
// up: its e-invoice mode (of its first options row, not below 0), the
// EU-partner flag of its first billing row (none without one) and the
// highest one set (0 when none is).
struct TBillingStoreFacts {
  int einvoice = 0;
  std::optional<int> firstEuPartner;
  int euPartner = 0;
};

// A read of many contracts at once, planned without intersecting indexes:
// the flag columns of the invoice tables (storno, omit, inv_type, ...) each
// have an index, and with nearly every row 0 the planner would intersect them
// over the whole table instead of reading the contracts' rows by location.
TSql ManyContractsRead(const TSql& select);

class TBillingSource {
 public:
  virtual ~TBillingSource() = default;
  // The rows stay valid until the same read is asked again.
  virtual bool Read(TBillingRead read, int key, TRowRefs& rows) = 0;
  // The location's invoice issued last within month (first row: keltdatum,
  // the unit price of its first dated package line).
  virtual bool LastInvoiced(int location, const QDate& month, TRowRefs& rows) = 0;
  // The location's latest state dated before day (first row: status, datum, package).
  virtual bool StateBefore(int location, const QDate& day, TRowRefs& rows) = 0;
  // The invoice's own VAT rate (TCachedInvoice::GetInvoiceVatRate) with the
  // package VAT codes and EU flags it looks up; failed tells a lookup failed.
  virtual int InvoiceVatRate(const TCachedInvoice& invoice, const InvoiceSettings& settings, bool& failed) = 0;
  virtual bool StoreFacts(int location, TBillingStoreFacts& facts) = 0;
};

class TLiveBillingSource : public TBillingSource {
 public:
  explicit TLiveBillingSource(TBillingContext& handler) : FHandler(handler) {}
  bool Read(TBillingRead read, int key, TRowRefs& rows) override;
  bool LastInvoiced(int location, const QDate& month, TRowRefs& rows) override;
  bool StateBefore(int location, const QDate& day, TRowRefs& rows) override;
  int InvoiceVatRate(const TCachedInvoice& invoice, const InvoiceSettings& settings, bool& failed) override;
  bool StoreFacts(int location, TBillingStoreFacts& facts) override;

 private:
  bool Keep(int slot, std::unique_ptr<TMySQLDataSet> set, TRowRefs& rows);

  TBillingContext& FHandler;
  std::array<std::unique_ptr<TMySQLDataSet>, static_cast<size_t>(TBillingRead::Count) + 2> FKept;
};

class TBillingSnapshot : public TBillingSource {
 public:
  explicit TBillingSnapshot(TBillingContext& handler);
  ~TBillingSnapshot() override;

  // The reads of the run (packages, catalogue items, paid pools) and the
  // server's clock; false when one failed (recorded).
  bool LoadRun();
  // The reads of these contracts for the billing months from month on, in
  // place of the chunk before; false when one failed (recorded: none of these
  // contracts is to be built).
  bool LoadChunk(const QList<int>& locations, const QDate& month);
  // Drops the chunk's rows; what the store needs stays.
  void ReleaseChunk();

  bool Read(TBillingRead read, int key, TRowRefs& rows) override;
  bool LastInvoiced(int location, const QDate& month, TRowRefs& rows) override;
  bool StateBefore(int location, const QDate& day, TRowRefs& rows) override;
  int InvoiceVatRate(const TCachedInvoice& invoice, const InvoiceSettings& settings, bool& failed) override;
  // A contract no chunk loaded is read live.
  bool StoreFacts(int location, TBillingStoreFacts& facts) override;

  // Reads a build asked for that the snapshot did not hold, answered live
  // instead: none in a run whose loads covered what its builds need.
  int LiveAnswers() const { return FLiveAnswers; }

 private:
  // Kept past the chunk; null for a contract no chunk loaded.
  const TBillingStoreFacts* LoadedFacts(int location) const;

  struct TStore {
    TRowList rows;
    QHash<int, TRowRefs> byKey;
    QSet<int> keys;         // the keys the load answers for, rows or none
    bool everyKey = false;  // loaded for every key: a key without rows has none
    bool runWide = false;   // kept from chunk to chunk
  };
  // keys empty: every key. A catalogue read takes statement as its condition.
  bool Load(TBillingRead read, const QList<int>& keys, const TSql& statement, bool runWide);
  bool Answers(TBillingRead read, int key) const;

  TBillingContext& FHandler;
  TLiveBillingSource FLive;
  std::array<TStore, static_cast<size_t>(TBillingRead::Count) + 1> FStores;  // and the last invoiced prices
  QHash<int, TBillingStoreFacts> FStoreFacts;
  class TLookups;
  std::unique_ptr<TLookups> FLookups;
  int FLiveAnswers = 0;
};

}  // namespace ledvik
