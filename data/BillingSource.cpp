/*
 * Answers the reads of monthly billing in two ways that hand back the same kind of row lists: a
 * live source that runs a statement for one key, and a snapshot that loads a whole chunk of
 * contracts and answers from memory. Both build their statements from the same functions, so
 * columns and row order agree. The snapshot is filled by LoadRun once and then by LoadChunk for
 * each chunk; a key it has not loaded goes to its inner live source and is counted in
 * FLiveAnswers. Callers get bare pointers into rows the source owns, so they stay usable only
 * until the same live slot is read again or the chunk is released.
 */
#include "data/BillingSource.h"

#include <algorithm>

#include "core/Basics.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/billing/BillableLocations.h"
#include "data/BillingRules.h"
#include "data/billing/BillingRun.h"
#include "data/CachedInvoice.h"
#include "data/DbInvoiceLookups.h"
#include "data/Tetelek.h"

namespace ledvik {

namespace {

// The live source keeps its last result per read in FKept, indexed by the enum's value. The two
// slots after those belong to LastInvoiced and StateBefore, so asking them does not free rows a
// caller still holds from an ordinary read. FKept needs room for kReads + 2 entries.
constexpr int kReads = static_cast<int>(TBillingRead::Count);
constexpr int kLastInvoicedSlot = kReads;
constexpr int kStateBeforeSlot = kReads + 1;
// The snapshot's store of the last invoiced prices, after those of the reads.
constexpr TBillingRead kLastInvoicedStore = TBillingRead::Count;

// The catalogue flags the builders ask for: reconnection, reminder, the mode items.
const QList<int> kBuilderFlags = {kItemReconnectionFee, kItemReminderFee, 10, 11, 12, 13, 14, 15};

// Decides both the LIMIT 1 of a live read and how many rows per key the snapshot keeps. A read
// that is not listed falls into the default and yields one row, so a new read with several rows
// per key has to be added to the first group or its further rows vanish without an error.
bool FirstRowOnly(TBillingRead read) {
  switch (read) {
    case TBillingRead::History:
    case TBillingRead::PaidPools:
    case TBillingRead::Overdue:
    case TBillingRead::ExtraServices:
    case TBillingRead::OneOffItems:
    case TBillingRead::LateFees:
    case TBillingRead::Discounts:
    case TBillingRead::IssuedInvoices:
    case TBillingRead::BillingRows:
    case kLastInvoicedStore:  // the snapshot's: filtered by month when asked
      return false;
    default:
      return true;
  }
}

// A date range on a date column of the issued invoices, or none.
struct TRange {
  QDate from, to;
  // A range with only one valid end counts as no range.
  bool IsSet() const { return from.isValid() && to.isValid(); }
};

// The option rows of the keys' locations, joined by location_id: materialized
// first (DISTINCT keeps the optimizer from merging it into the join), so the
// join looks rows up by a key of the materialized rows instead of comparing
// every contract with every row (locations_opts has no index of ours).
TSql OptionsOf(const TSql& keys, const char* columns) {
  // The id is selected because the statements joining these rows sort by it to find the first
  // option row. The column list goes into the SQL as it stands, so pass only constants from the
  // code.
  return Sql("(SELECT DISTINCT id, location_id, %1 FROM locations_opts WHERE location_id %2)", {TSql::Trusted(columns), keys});
}

// Each read's one statement. keys is the condition on its key column ("= 5"
// for one, "IN (...)" for a chunk); the key follows as the last column. The
// live reader asks it for one key (and LIMIT 1 for a first-row read), the
// snapshot for a chunk. The ORDER BY of a first-row read decides which row
// is the first where several could be (several option or billing rows of
// one contract): the lowest id.
TSql ReadSql(TBillingRead read, const TSql& keys, TSystemSettings& settings, const TRange& range = {}) {
  // The order of the selected columns is a contract with the column constants of each read: a
  // column added or moved here has to be moved there too, with the key kept last.
  switch (read) {
    // The payment mode of the contract's own inv_clients row wins over the client's in
    // inv_locations, and -1 means that neither has one. The payment term comes from the client's
    // row only, the postinv value from the contract's only.
    case TBillingRead::PaymentTerms:
      return Sql("SELECT COALESCE(ic.paymode, il.paymode, -1), IFNULL(il.payterm, 0), IFNULL(ic.postinv, 0), "
                 "l.location_id FROM locations l LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
                 "LEFT JOIN inv_locations il ON il.original_client_id = l.client_id WHERE l.location_id %1 "
                 "ORDER BY ic.id",
                 {keys});
    case TBillingRead::Prepared: {
      // With the setting at 1 the login column carries the password in the form that LoginForLog
      // cuts off, so this text should pass through that function before it is logged.
      const TSql login = settings.GetSetting(QStringLiteral("jelszo_a_szamlan")).AsInteger() == 1
                             ? TSql("CONCAT(l.username, ' (jelszó: ', l.password, ')')")
                             : TSql("l.username");
      // The contract id is selected twice: as a value of the row and again as the trailing key.
      // The LEFT JOIN keeps a contract without option rows, with einvoice 0.
      return Sql("SELECT l.location_id, l.client_id, l.ctr_nr, l.package_id, %2, l.status, "
                 "IF(l.comment_on_invoice = 1, IFNULL(l.comment, ''), ''), IFNULL(lo.einvoice, 0), l.address, "
                 "l.location_id FROM locations l LEFT JOIN %3 lo ON lo.location_id = l.location_id "
                 "WHERE l.location_id %1 ORDER BY lo.id",
                 {keys, login, OptionsOf(keys, "einvoice")});
    }
    // The inner join gives no row for a contract whose client has no inv_locations row; LoadChunk
    // then counts it as one month, the value its maximum starts from.
    case TBillingRead::PayRateMonths:
      return Sql("SELECT IFNULL(il.pay_rate_month, 1), l.location_id FROM locations l "
                 "JOIN inv_locations il ON il.original_client_id = l.client_id WHERE l.location_id %1",
                 {keys});
    case TBillingRead::BillingMode:
      return Sql("SELECT COALESCE(ic.paymode, il.paymode, -1), IFNULL(lo.einvoice, 0), IFNULL(il.pay_rate_month, 1), "
                 "IFNULL(lo.no_paymode_disc, 0), IFNULL(lo.no_invmode_disc, 0), IFNULL(lo.no_invterm_disc, 0), "
                 "l.location_id FROM locations l LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
                 "LEFT JOIN inv_locations il ON il.original_client_id = l.client_id "
                 "LEFT JOIN %2 lo ON lo.location_id = l.location_id WHERE l.location_id %1 "
                 "ORDER BY ic.id, lo.id",
                 {keys, OptionsOf(keys, "einvoice, no_paymode_disc, no_invmode_disc, no_invterm_disc")});
    // The current state comes from locations and the former ones from locations2, where the
    // contract's key is location_no. In a chunk the rows of several contracts are mixed, but
    // newest first still holds within each key once Load has split them, and StateBefore depends
    // on that order.
    case TBillingRead::History:
      // Newest first; a row ends where the next later one begins.
      return Sql("SELECT status, last_date AS datum, package_id, ip_address, location_id AS k FROM locations "
                 "WHERE location_id %1 UNION SELECT status, last_date, package_id, ip_address, location_no "
                 "FROM locations2 WHERE location_no %1 AND IFNULL(package_id, 0) <> 0 AND IFNULL(client_id, 0) <> 0 "
                 "ORDER BY datum DESC",
                 {keys});
    case TBillingRead::FirstInvoiceDate:
      return Sql("SELECT first_inv, location_id FROM locations_opts WHERE location_id %1 ORDER BY id", {keys});
    case TBillingRead::LocationDate:
      return Sql("SELECT location_date, location_id FROM locations WHERE location_id %1", {keys});
    // Returns the contract's own date beside its earliest installed date in either table. Zero
    // dates are dropped before the MIN is chosen, since they would win it; a contract never
    // installed keeps its row with a null second column.
    case TBillingRead::LocationStartDate:
      return Sql("SELECT l.location_date, m.d, l.location_id FROM locations l LEFT JOIN (SELECT k, MIN(d) AS d FROM "
                 "(SELECT location_id AS k, last_date AS d FROM locations WHERE location_id %1 AND status = 'installed' "
                 "UNION ALL SELECT location_no, last_date FROM locations2 WHERE location_no %1 AND status = 'installed') s "
                 "WHERE d > '1900-01-01' GROUP BY k) m ON m.k = l.location_id WHERE l.location_id %1",
                 {keys});
    case TBillingRead::LocationIp:
      return Sql("SELECT ip_address, location_id FROM locations WHERE location_id %1", {keys});
    // Takes no key: the pools are the same for all contracts, so Load files them under 0 and Read
    // looks them up there.
    case TBillingRead::PaidPools:
      return Sql("SELECT ipp_begin, ipp_end FROM ippool WHERE ipp_pay = 1 AND ipp_type = 'st'");
    case TBillingRead::Package:
      return Sql("SELECT price, suspend_price, invtermprice3, invtermprice6, invtermprice12, install_price, discount, "
                 "discount_rate, afa, package_id FROM package_type WHERE package_id %1",
                 {keys});
    case TBillingRead::Overdue:
      return Sql("SELECT location_id FROM location_tartozas_lejart WHERE location_id %1", {keys});
    // The key is the client, not the contract. A fee counts only while it is positive, carries no
    // invoice number or issue date and is not yet on a cached invoice line; the NOT EXISTS keeps a
    // fee that already has such a line from being picked up again.
    case TBillingRead::LateFees:
      return Sql("SELECT k.id, k.osszeg, k.keso_keltdatum, k.keso_inv_nr, k.client_id FROM inv_kesedelmi_dijak k "
                 "WHERE k.client_id %1 AND IFNULL(k.inv_nr, 0) = 0 "
                 "AND (k.keltdatum IS NULL OR k.keltdatum = '0000-00-00') AND k.osszeg > 0 AND k.flag = 0 "
                 "AND NOT EXISTS (SELECT 1 FROM inv_cache_items ci WHERE ci.kesedelmi_dij_id = k.id) "
                 "ORDER BY k.keso_keltdatum, k.keso_inv_nr",
                 {keys});
    case TBillingRead::Discounts:
      return Sql("SELECT discount_flag, discount_date_start, discount_comment, discount_value, discount_type, "
                 "discount_date_end, location_id FROM inv_location_discounts WHERE location_id %1 "
                 "AND discount_value <> 0 ORDER BY discount_id",
                 {keys});
    // Because of the GROUP BY, a contract without such invoices gives no row at all rather than a
    // row with 0, so an empty result has to be read as none. The same holds for the package line
    // count below.
    case TBillingRead::NormalInvoices:
      return Sql("SELECT COUNT(*), location_id FROM inv_main_header WHERE location_id %1 AND inv_type = 0 "
                 "GROUP BY location_id",
                 {keys});
    // Lines are matched by the contract number printed on them, not by the location of the invoice
    // header, and count as package lines by their package id or by a name found among the
    // packages.
    case TBillingRead::PackageInvoiceLines:
      return Sql("SELECT COUNT(*), l.location_id FROM inv_header_items i JOIN inv_main_header h ON h.inv_id = i.inv_id "
                 "JOIN locations l ON l.location_id %1 WHERE h.storno = 0 AND h.stornozott = 0 "
                 "AND h.inv_type = 0 AND i.ctrnr = l.ctr_nr AND (i.package_id > 0 OR i.nev IN "
                 "(SELECT package_name FROM package_type)) GROUP BY l.location_id",
                 {keys});
    // Without a range, as in the live read, issued invoices of any period come back. For a range
    // from 1 March to 31 May an invoice for 15 February to 14 March is kept, since it starts
    // before the end and finishes after the beginning. The snapshot therefore agrees with the live
    // read only for periods inside the months it loaded.
    case TBillingRead::IssuedInvoices:
      // The range keeps what can meet a period within it: an invoice reaching
      // into it, or one lying between its bounds (even with its dates crossed).
      return Sql("SELECT inv_nr, keltdatum, szolg_start, szolg_finish, location_id FROM inv_main_header "
                 "WHERE location_id %1 AND storno = 0 AND stornozott = 0 AND inv_type = 0 AND omit = 0 "
                 "AND szolg_start > '1900-01-01' AND szolg_finish > '1900-01-01'%2",
                 {keys, range.IsSet() ? Sql(" AND ((szolg_start <= %2 AND szolg_finish >= %1) OR "
                                            "(szolg_start >= %1 AND szolg_finish <= %2))",
                                            {SqlDate(range.from), SqlDate(range.to)})
                                      : TSql("")});
    // A package without discount months yields 9999 in the first column, not 0. LoadChunk tests
    // for that value before it adds the months to a date, so the two places have to change
    // together.
    case TBillingRead::UnbilledPeriod:
      return Sql("SELECT IF(IFNULL(p.discount, 0) <= 0, 9999, p.discount), l.package_id, IFNULL(p.price, 0), l.ctr_nr, "
                 "l.username, IF(l.comment_on_invoice = 1, IFNULL(l.comment, ''), ''), l.location_date, l.location_id "
                 "FROM locations l LEFT JOIN package_type p ON p.package_id = l.package_id WHERE l.location_id %1",
                 {keys});
    case TBillingRead::LatestItemEnd:
      return Sql("SELECT MAX(i.item_end), h.location_id FROM inv_header_items i JOIN inv_main_header h "
                 "ON h.inv_id = i.inv_id WHERE h.location_id %1 AND i.item_start > '2000-01-01' "
                 "AND i.item_end > '2000-01-01' GROUP BY h.location_id",
                 {keys});
    // The order by id matters: FactsOf takes the first of these rows as the one for the VAT
    // lookup.
    case TBillingRead::BillingRows:
      return Sql("SELECT eupartner, location_id FROM inv_clients WHERE location_id %1 ORDER BY id", {keys});
    case TBillingRead::ItemOfFlag:
    case TBillingRead::ExtraServices:
    case TBillingRead::OneOffItems:
    case TBillingRead::Count:
      break;  // the catalogue's own statements (Tetelek)
  }
  // Reached for the catalogue reads, whose statements are built elsewhere; callers ask
  // IsCatalogueRead first so that this blank statement is never sent for them.
  return TSql();
}

// The invoice issued last within [from, to], its first dated package line's
// unit price; newest first.
TSql LastInvoicedSql(const TSql& keys, const QDate& from, const QDate& to) {
  // The price is a subselect, so an invoice with no dated package line still appears, with a null
  // price, and is not passed over for an older one. Invoices of the same day are ordered by the
  // higher inv_id first. The live source cuts the result to one row, while the snapshot may load
  // several months and picks within them.
  return Sql("SELECT h.keltdatum, (SELECT i.egysegar FROM inv_header_items i WHERE i.inv_id = h.inv_id "
             "AND i.package_id > 0 AND i.item_start > '1900-01-01' AND i.item_end > '1900-01-01' "
             "AND i.location_id = h.location_id ORDER BY i.inv_item_id LIMIT 1), h.location_id "
             "FROM inv_main_header h WHERE h.location_id %1 AND h.keltdatum BETWEEN %2 AND %3 "
             "ORDER BY h.keltdatum DESC, h.inv_id DESC",
             {keys, SqlDate(from), SqlDate(to)});
}

TSql One(int key) { return Sql("= %1", {key}); }

// LoadChunk tests its key lists for being empty before any statement with this condition runs.
TSql AnyOf(const QList<int>& keys) { return Sql("IN (%1)", {SqlIntList(keys)}); }

// The catalogue's statements of the three reads it owns.
std::unique_ptr<TMySQLDataSet> CatalogueRead(TBillingContext& h, TBillingRead read, const TSql& keys) {
  // Any read other than the first two ends up at the one-off items, so call this only where
  // IsCatalogueRead is true.
  Tetelek& items = h.ItemCatalogue();
  if (read == TBillingRead::ItemOfFlag) return items.ListItemsOfFlags(keys);
  if (read == TBillingRead::ExtraServices) return items.ListExtraServicesWithItemsWhere(keys);
  return items.ListOneOffItemsWhere(keys);
}

bool IsCatalogueRead(TBillingRead read) {
  return read == TBillingRead::ItemOfFlag || read == TBillingRead::ExtraServices ||
         read == TBillingRead::OneOffItems;
}

// The key column of a read's rows; the paid pools have none.
int KeyColumnOf(TBillingRead read) {
  // For the statements of ReadSql this is also the last column, which BillingReadColumnCount
  // relies on. The value -1 tells Load to put all rows into one group.
  switch (read) {
    case TBillingRead::PaymentTerms: return payment_terms_col::kKey;
    case TBillingRead::Prepared: return prepared_read_col::kKey;
    case TBillingRead::PayRateMonths: return pay_rate_col::kKey;
    case TBillingRead::BillingMode: return billing_mode_col::kKey;
    case TBillingRead::History: return history_col::kKey;
    case TBillingRead::FirstInvoiceDate: return first_invoice_col::kKey;
    case TBillingRead::LocationDate: return location_date_col::kKey;
    case TBillingRead::LocationStartDate: return location_start_col::kKey;
    case TBillingRead::LocationIp: return location_ip_col::kKey;
    case TBillingRead::PaidPools: return -1;
    case TBillingRead::Package: return package_col::kKey;
    case TBillingRead::ItemOfFlag: return item_col::kFlagFlag;
    case TBillingRead::Overdue: return overdue_col::kKey;
    case TBillingRead::ExtraServices: return item_col::kWithLocation;
    case TBillingRead::OneOffItems: return item_col::kOnceLocation;
    case TBillingRead::LateFees: return late_fee_col::kKey;
    case TBillingRead::Discounts: return discount_col::kKey;
    case TBillingRead::NormalInvoices: return normal_invoices_col::kKey;
    case TBillingRead::PackageInvoiceLines: return package_lines_col::kKey;
    case TBillingRead::IssuedInvoices: return issued_invoice_col::kKey;
    case TBillingRead::UnbilledPeriod: return unbilled_col::kKey;
    case TBillingRead::LatestItemEnd: return latest_item_end_col::kKey;
    case TBillingRead::BillingRows: return billing_rows_col::kKey;
    case TBillingRead::Count: return last_invoiced_col::kKey;  // kLastInvoicedStore
  }
  return -1;
}

// Gives midnight in the text form the history dates are compared with, so an ordinary string
// comparison orders them. For 1 March, a state from the evening before is earlier, while one dated
// exactly at midnight of 1 March is not.
QString DayStart(const QDate& day) { return DateToSQL(day) + QStringLiteral(" 00:00:00"); }

// The store's facts of a contract's prepared row and billing rows: the first
// billing row's flag as the VAT lookup reads it, the highest that is set as
// the EU-partner VAT of the store takes it.
TBillingStoreFacts FactsOf(const TMySQLRow* prepared, const TRowRefs& billing) {
  TBillingStoreFacts facts;
  // A missing contract leaves the default, and a negative value is raised to 0.
  if (prepared) facts.einvoice = std::max(IntAt(prepared, prepared_read_col::kEinvoice), 0);
  // Kept optional so that a flag below 0 is not beaten by a made-up starting 0; the 0 comes in
  // only when no row has the flag set. Rows with 0, 2 and 1 give a first flag of 0 and a highest
  // of 2. A blank flag can be the first but is left out of the highest.
  std::optional<int> highest;
  for (const TMySQLRow* r : billing) {
    const int eu = IntAt(r, billing_rows_col::kEuPartner);
    if (!facts.firstEuPartner) facts.firstEuPartner = eu;
    if (!TextAt(r, billing_rows_col::kEuPartner).isEmpty()) highest = std::max(highest.value_or(eu), eu);
  }
  facts.euPartner = highest.value_or(0);
  return facts;
}

}  // namespace

// Gives the statement without a date range, so issued invoices are not limited here, and a blank
// one for the catalogue reads.
TSql BillingReadSql(TBillingRead read, const TSql& keys, TSystemSettings& settings) {
  return ReadSql(read, keys, settings);
}

int BillingReadColumnCount(TBillingRead read) {
  switch (read) {
    case TBillingRead::PaidPools: return paid_pool_col::kCount;
    case TBillingRead::ItemOfFlag: return item_col::kFlagColumnCount;
    case TBillingRead::ExtraServices: return item_col::kWithColumnCount;
    case TBillingRead::OneOffItems: return item_col::kOnceColumnCount;
    default: return KeyColumnOf(read) + 1;  // the key is last
  }
}

// SET STATEMENT ... FOR changes the optimizer switch for this one select, so the connection's own
// setting stays as it was for the statements that follow. It is put before the snapshot's chunk
// and run-wide selects, not before those for one key.
TSql ManyContractsRead(const TSql& select) {
  return TSql("SET STATEMENT optimizer_switch = 'index_merge_intersection=off' FOR ") + select;
}

// ------------------------------------------------------------- live reads

bool TLiveBillingSource::Keep(int slot, std::unique_ptr<TMySQLDataSet> set, TRowRefs& rows) {
  // Replacing the slot frees the earlier result, so pointers from the previous read of the same
  // slot are dead after this call, even when it fails. False means the select gave no data set;
  // true with no rows means that nothing was found. Callers have to keep these two apart.
  rows.clear();
  FKept[static_cast<size_t>(slot)] = std::move(set);
  const auto& kept = FKept[static_cast<size_t>(slot)];
  if (!kept) return false;
  for (const auto& r : kept->Rows()) rows.push_back(r.get());
  return true;
}

bool TLiveBillingSource::Read(TBillingRead read, int key, TRowRefs& rows) {
  const int slot = static_cast<int>(read);
  // A key below 1 is answered as a success without rows and without asking the database.
  if (read == TBillingRead::ExtraServices && key < 1) return Keep(slot, std::make_unique<TMySQLDataSet>(), rows);
  const TSql keys = One(key);
  if (IsCatalogueRead(read)) {
    if (!Keep(slot, CatalogueRead(FHandler, read, keys), rows)) return false;
    // The catalogue's statements get no LIMIT, so a first-row read is shortened here. Only the
    // pointer list shrinks; the kept set still owns all its rows.
    if (FirstRowOnly(read) && rows.size() > 1) rows.resize(1);
    return true;
  }
  // The LIMIT is appended after the statement's ORDER BY, so ReadSql has to end with the sort and
  // nothing that may not stand before a LIMIT.
  const TSql statement = ReadSql(read, keys, FHandler.Settings()) + TSql::Trusted(FirstRowOnly(read) ? " LIMIT 1" : "");
  return Keep(slot, FHandler.Connection().Select(statement), rows);
}

bool TLiveBillingSource::LastInvoiced(int location, const QDate& month, TRowRefs& rows) {
  return Keep(kLastInvoicedSlot,
              FHandler.Connection().Select(LastInvoicedSql(One(location), FirstOfMonth(month), LastOfMonth(month)) +
                                           TSql(" LIMIT 1")),
              rows);
}

// Only status, date and package id stand at the same positions as in a History row; the fourth
// column here is the contract, there the IP address. Since the snapshot answers the same question
// with History rows, callers may use just those first three.
bool TLiveBillingSource::StateBefore(int location, const QDate& day, TRowRefs& rows) {
  return Keep(kStateBeforeSlot,
              FHandler.Connection().Select(Sql("SELECT status, datum, package_id, location_id FROM inv_locationflow_view "
                                               "WHERE location_id = %1 AND datum < %2 ORDER BY datum DESC LIMIT 1",
                                               {location, SqlDate(day)})),
              rows);
}

// --------------------------------------------------------------- snapshot

TBillingSnapshot::TBillingSnapshot(TBillingContext& handler) : FHandler(handler), FLive(handler) {}

TBillingSnapshot::~TBillingSnapshot() = default;

// An empty key list marks the store as complete for every key, so a caller whose list may be empty
// has to skip the load instead. The keys are recorded apart from the rows, which lets a contract
// without any rows be answered with an empty list rather than by a live read. For catalogue reads
// the statement argument is just the key condition.
bool TBillingSnapshot::Load(TBillingRead read, const QList<int>& keys, const TSql& statement, bool runWide) {
  TStore& store = FStores[static_cast<size_t>(read)];
  store = TStore();
  store.runWide = runWide;
  store.everyKey = keys.isEmpty();
  store.keys = QSet<int>(keys.begin(), keys.end());
  std::unique_ptr<TMySQLDataSet> set;
  if (IsCatalogueRead(read))
    set = CatalogueRead(FHandler, read, statement);
  else
    set = FHandler.Connection().Select(ManyContractsRead(statement));
  if (!set) return false;
  // The store takes over the rows, and byKey below points into them. Moving the owning pointers
  // leaves the row objects where they are, so both have to be replaced together, as the reset
  // above does.
  store.rows = std::move(set->Rows());
  const int keyColumn = KeyColumnOf(read);
  for (const auto& r : store.rows) {
    TRowRefs& of = store.byKey[keyColumn < 0 ? 0 : IntAt(r.get(), keyColumn)];
    // Rows arrive in the statement's order, so for a first-row read the first one seen per key is
    // the row that LIMIT 1 would give.
    if (!FirstRowOnly(read) || of.empty()) of.push_back(r.get());
  }
  return true;
}

// Says whether the key was loaded, not whether it has rows.
bool TBillingSnapshot::Answers(TBillingRead read, int key) const {
  const TStore& store = FStores[static_cast<size_t>(read)];
  return store.everyKey || store.keys.contains(key);
}

// Loads what does not depend on the contracts and marks it run-wide, so ReleaseChunk keeps it. All
// packages are loaded, so an unknown package id is answered with no row; of the catalogue flags
// only the listed ones are, and another flag is read live. It has to run before the first chunk,
// which looks up the reminder fee's price here.
bool TBillingSnapshot::LoadRun() {
  TSystemSettings& s = FHandler.Settings();
  const auto failed = [&](const QString& what) {
    return BillingRead(FHandler, false, what);
  };
  if (!Load(TBillingRead::Package, {}, ReadSql(TBillingRead::Package, TSql("IS NOT NULL"), s), true))
    return failed(QStringLiteral("a díjcsomagok nem olvashatók"));
  if (!Load(TBillingRead::ItemOfFlag, kBuilderFlags, AnyOf(kBuilderFlags), true))
    return failed(QStringLiteral("a különleges tételek nem olvashatók"));
  if (s.GetSetting(QStringLiteral("SzolgStaticIPKind")).AsInteger() > 0 &&
      !Load(TBillingRead::PaidPools, {}, ReadSql(TBillingRead::PaidPools, TSql(), s), true))
    return failed(QStringLiteral("a fizetős IP-tartományok nem olvashatók"));
  // The server's date decides the correction month of every invoice of the run.
  if (FHandler.FBillingRun && !FHandler.FBillingRun->FServerNow) {
    // Asked once and kept in the run, so that a run passing midnight at the end of a month does
    // not change its correction month halfway. A moment that is already set is left alone.
    auto now = FHandler.Connection().Select(Sql("SELECT NOW()"));
    if (!now) return failed(QStringLiteral("a szerver dátuma nem olvasható"));
    FHandler.FBillingRun->FServerNow = RowDateTime(FirstRow(now), kOnlyColumn);
  }
  return true;
}

// Clears rows and keys alike: pointers handed out for the chunk become invalid, and a later
// question about its contracts goes to the live source. FStoreFacts is left alone on purpose, as
// it is needed past the chunk.
void TBillingSnapshot::ReleaseChunk() {
  for (TStore& store : FStores)
    if (!store.runWide) store = TStore();
}

// The order of the loads matters. The billing terms come first because they set the range of
// months, the prepared rows give the clients for the late fees, and the contract dates and
// unbilled periods choose the contracts for the last reads. Reads skipped by a setting or a date
// test are not marked as loaded, so a question about them is still answered, only live.
bool TBillingSnapshot::LoadChunk(const QList<int>& locations, const QDate& month) {
  ReleaseChunk();
  TSystemSettings& s = FHandler.Settings();
  const TSql all = AnyOf(locations);
  QString what;
  const auto load = [&](TBillingRead read, const QList<int>& keys, const TSql& statement, const char* text) {
    // The name of the failed read is stored for the message that fail builds. The chains of ||
    // below stop at the first failure, so the text belongs to the read that failed.
    if (Load(read, keys, statement, false)) return true;
    what = QString::fromUtf8(text);
    return false;
  };
  const auto chunk = [&](TBillingRead read, const char* text) {
    return load(read, locations, ReadSql(read, all, s), text);
  };
  const auto fail = [&] {
    return BillingRead(FHandler, false,
                       QStringLiteral("[%1 - %2] %3 nem olvashatók, a(z) %4 szerződés számlája nem készül el")
                           .arg(QString::number(locations.front()), QString::number(locations.back()), what,
                                QString::number(locations.size())));
  };
  // Has to stand before the first load, where an empty key list would mean every key, and before
  // fail, which takes the first and last element of the list.
  if (locations.isEmpty()) return true;

  // The months the chunk's invoices bill: from month for as many months as the longest term.
  if (!chunk(TBillingRead::PayRateMonths, "a számlázási gyakoriságok")) return fail();
  // The longest term in the chunk decides, and a blank term counts as 1. With terms of 1 and 3 and
  // a billing month of March, first is 1 March and last is 1 May; last is a month's first day, so
  // the issued invoices are asked for up to its end, 31 May.
  int months = 1;
  for (const auto& r : FStores[static_cast<size_t>(TBillingRead::PayRateMonths)].rows)
    months = std::max(months, TextAt(r.get(), pay_rate_col::kMonths).isEmpty() ? 1 : IntAt(r.get(), pay_rate_col::kMonths));
  const QDate first = FirstOfMonth(month), last = first.addMonths(months - 1);

  if (!chunk(TBillingRead::Prepared, "a szerződések") || !chunk(TBillingRead::PaymentTerms, "a fizetési adatok") ||
      !chunk(TBillingRead::BillingMode, "a számlázási módok") ||
      !chunk(TBillingRead::FirstInvoiceDate, "az első számlázás dátumai") ||
      !chunk(TBillingRead::LocationDate, "a szerződések dátumai") ||
      !chunk(TBillingRead::LocationStartDate, "a szerződések kezdetei") ||
      !chunk(TBillingRead::Discounts, "a kedvezmények") ||
      !load(TBillingRead::ExtraServices, locations, all, "a többletszolgáltatások") ||
      !load(TBillingRead::OneOffItems, locations, all, "az egyszeri tételek") ||
      !chunk(TBillingRead::UnbilledPeriod, "a ki nem számlázott időszakok") ||
      !chunk(TBillingRead::BillingRows, "a szerződések számlázási sorai") ||
      !load(TBillingRead::IssuedInvoices, locations,
            ReadSql(TBillingRead::IssuedInvoices, all, s, TRange{first, LastOfMonth(last)}),
            "a kiállított számlák"))
    return fail();

  // Late fees by the chunk's clients.
  QList<int> clients;
  // Several contracts can belong to one client; each client id goes into the list once.
  QSet<int> seenClients;
  for (const auto& r : FStores[static_cast<size_t>(TBillingRead::Prepared)].rows) {
    const int client = IntAt(r.get(), prepared_read_col::kClientId);
    if (!seenClients.contains(client)) {
      seenClients.insert(client);
      clients << client;
    }
  }
  // These rows are stored under the client's id, so they have to be asked for by client, unlike
  // the other reads of the chunk.
  if (!clients.isEmpty() &&
      !load(TBillingRead::LateFees, clients, ReadSql(TBillingRead::LateFees, AnyOf(clients), s), "a késedelmi díjak"))
    return fail();

  if (s.GetSetting(QStringLiteral("SzolgStaticIPKind")).AsInteger() > 0 &&
      !chunk(TBillingRead::LocationIp, "a szerződések IP-címei"))
    return fail();
  // The overdue debts only when a reminder fee is billed for them. The view
  // groups every invoice unless its condition is a range of the grouped
  // column: the chunk's range, the contracts of other chunks in it never asked.
  TRowRefs reminder;
  // For contracts 12, 40 and 95 the condition becomes BETWEEN 12 AND 95. Rows of contract 50 may
  // come along, but the store's keys hold just the three, so 50 is not answered from here.
  const auto [lowest, highest] = std::minmax_element(locations.begin(), locations.end());
  if (Read(TBillingRead::ItemOfFlag, kItemReminderFee, reminder) && MoneyAt(FirstOf(reminder), item_col::kFlagPrice) > 0 &&
      !load(TBillingRead::Overdue, locations,
            ReadSql(TBillingRead::Overdue, Sql("BETWEEN %1 AND %2", {*lowest, *highest}), s), "a lejárt tartozások"))
    return fail();

  // The history and the last invoiced prices only for the months with a correction month.
  if (s.GetSetting(QStringLiteral("SzolgIgnoreChanges")).AsInteger() == 0) {
    // The server's moment kept by LoadRun comes first; BillingNow stands in when the run has none,
    // and the next line falls back to its day when the moment is invalid.
    const QDateTime now = FHandler.FBillingRun && FHandler.FBillingRun->FServerNow
                              ? *FHandler.FBillingRun->FServerNow
                              : FromDayNumber(FHandler.BillingNow());
    const QDate today = now.isValid() ? now.date() : DayNumberToDate(FHandler.BillingNow());
    QDate from, to;
    // Widens one range over the correction months of all billing months. With today in March and
    // billing months March to May, March and April both give February and May gives none, so the
    // range is the whole of February.
    for (QDate m = first; m <= last; m = m.addMonths(1))
      if (const std::optional<QDate> c = CorrectionMonth(today, m)) {
        if (!from.isValid() || *c < from) from = FirstOfMonth(*c);
        if (!to.isValid() || LastOfMonth(*c) > to) to = LastOfMonth(*c);
      }
    // Without a correction month neither read is needed. The history is loaded without a date
    // limit, because StateBefore may need a state that began long before the month.
    if (from.isValid() && (!chunk(TBillingRead::History, "a szerződések állapottörténetei") ||
                           !load(kLastInvoicedStore, locations, LastInvoicedSql(all, from, to), "a legutóbb számlázott díjak")))
      return fail();
  }

  // The first invoices' reads for the contracts that start near the billing months.
  QList<int> starting;
  for (const auto& r : FStores[static_cast<size_t>(TBillingRead::LocationDate)].rows) {
    const QDate start = RowDateTime(r.get(), location_date_col::kLocationDate).date();
    // The window opens one month before the first billing month. With first at 1 March and last at
    // 1 May, a start on 10 February is included and one on 31 January is not.
    if (IsDateSet(start) && FirstOfMonth(start) >= first.addMonths(-1) && FirstOfMonth(start) <= last)
      starting << IntAt(r.get(), location_date_col::kKey);
  }
  if (!starting.isEmpty() &&
      (!load(TBillingRead::NormalInvoices, starting, ReadSql(TBillingRead::NormalInvoices, AnyOf(starting), s),
             "a korábbi számlák") ||
       !load(TBillingRead::PackageInvoiceLines, starting,
             ReadSql(TBillingRead::PackageInvoiceLines, AnyOf(starting), s), "a korábbi csomagtételek")))
    return fail();

  // The latest issued line end only where a package discount ended in a month before a billing month.
  QList<int> discountEnded;
  for (const auto& r : FStores[static_cast<size_t>(TBillingRead::UnbilledPeriod)].rows) {
    const int discountMonths = IntAt(r.get(), unbilled_col::kDiscountMonths);
    const QDate l = RowDateTime(r.get(), unbilled_col::kLocationDate).date();
    if (discountMonths <= 0 || !IsDateSet(l)) continue;
    // The month in which the package discount ended. A contract dated 10 January with 2 discount
    // months gives 1 March, which lies in the window when April is billed; with 9999 the
    // contract's own start month is taken instead, here 1 January.
    const QDate e = FirstOfMonth(discountMonths == 9999 ? LastOfMonth(l) : l.addMonths(discountMonths));
    if (e >= first.addMonths(-1) && e <= last.addMonths(-1)) discountEnded << IntAt(r.get(), unbilled_col::kKey);
  }
  if (!discountEnded.isEmpty() &&
      !load(TBillingRead::LatestItemEnd, discountEnded, ReadSql(TBillingRead::LatestItemEnd, AnyOf(discountEnded), s),
            "a kiállított számlák tételei"))
    return fail();

  // What the store of each contract's invoice needs, kept past the chunk.
  TRowRefs prepared, billing;
  // Both reads were loaded above for these contracts, so nothing goes to the database here. The
  // facts are copied as plain values, which is why they survive the release of the rows.
  for (int location : locations) {
    Read(TBillingRead::Prepared, location, prepared);
    Read(TBillingRead::BillingRows, location, billing);
    FStoreFacts.insert(location, FactsOf(FirstOf(prepared), billing));
  }
  return true;
}

// True with no rows means the key was loaded and has none; false can come only from the live
// source.
bool TBillingSnapshot::Read(TBillingRead read, int key, TRowRefs& rows) {
  rows.clear();
  if (!Answers(read, key)) {
    ++FLiveAnswers;
    return FLive.Read(read, key, rows);
  }
  const TStore& store = FStores[static_cast<size_t>(read)];
  const auto found = store.byKey.constFind(read == TBillingRead::PaidPools ? 0 : key);
  if (found != store.byKey.constEnd()) rows = *found;
  return true;
}

// The loaded invoices cover just the correction months found by LoadChunk. For a loaded contract,
// a month outside them gives no rows and no live read, so ask only for a correction month of the
// chunk.
bool TBillingSnapshot::LastInvoiced(int location, const QDate& month, TRowRefs& rows) {
  rows.clear();
  const TStore& store = FStores[static_cast<size_t>(kLastInvoicedStore)];
  if (!store.keys.contains(location)) {
    ++FLiveAnswers;
    return FLive.LastInvoiced(location, month, rows);
  }
  const QString from = DateToSQL(FirstOfMonth(month)), to = DateToSQL(LastOfMonth(month));
  for (const TMySQLRow* r : store.byKey.value(location)) {
    // Only the date part is compared. With a time still attached, an invoice from the last day of
    // the month would sort after the end date as text and be missed.
    const QString issued = TextAt(r, last_invoiced_col::kIssueDate).left(10);
    if (issued >= from && issued <= to) {
      // The rows are newest first, so the first match is the invoice issued last in that month.
      rows.push_back(r);
      break;
    }
  }
  return true;
}

bool TBillingSnapshot::StateBefore(int location, const QDate& day, TRowRefs& rows) {
  rows.clear();
  if (!Answers(TBillingRead::History, location)) {
    ++FLiveAnswers;
    return FLive.StateBefore(location, day, rows);
  }
  // The history is newest first, so the first row strictly before this moment is the state in
  // force when the day began.
  const QString before = DayStart(day);
  for (const TMySQLRow* r : FStores[static_cast<size_t>(TBillingRead::History)].byKey.value(location))
    if (TextAt(r, history_col::kDate) < before) {
      rows.push_back(r);
      break;
    }
  return true;
}

// Null means that no chunk has loaded the contract. The pointer leads into the container that
// LoadChunk inserts into, so do not hold it across the next chunk.
const TBillingStoreFacts* TBillingSnapshot::LoadedFacts(int location) const {
  const auto found = FStoreFacts.constFind(location);
  return found == FStoreFacts.constEnd() ? nullptr : &*found;
}

bool TBillingSnapshot::StoreFacts(int location, TBillingStoreFacts& facts) {
  if (const TBillingStoreFacts* loaded = LoadedFacts(location)) {
    facts = *loaded;
    return true;
  }
  ++FLiveAnswers;
  return FLive.StoreFacts(location, facts);
}

// Goes through the Prepared and BillingRows slots, so rows a caller got earlier from those two
// live reads are no longer valid afterwards.
bool TLiveBillingSource::StoreFacts(int location, TBillingStoreFacts& facts) {
  TRowRefs prepared, billing;
  if (!Read(TBillingRead::Prepared, location, prepared) || !Read(TBillingRead::BillingRows, location, billing))
    return false;
  facts = FactsOf(FirstOf(prepared), billing);
  return true;
}

// The lookups of an invoice's VAT from the snapshot: package VAT codes from
// the packages, a contract's EU flag from what its chunk kept; anything else,
// and a contract no chunk loaded, from the database.
class TBillingSnapshot::TLookups : public InvoiceLookups {
 public:
  TLookups(TBillingSnapshot& snapshot, TMySQLConnection& connection) : FSnapshot(snapshot), FLive(connection) {}
  std::optional<int> PackageVat(int packageId) override {
    TRowRefs rows;
    if (!FSnapshot.Answers(TBillingRead::Package, packageId)) {
      ++FSnapshot.FLiveAnswers;
      return FLive.PackageVat(packageId);
    }
    // All packages are in memory after LoadRun, so a missing row means the package does not exist
    // and no query follows.
    FSnapshot.Read(TBillingRead::Package, packageId, rows);
    if (!FirstOf(rows)) return std::nullopt;
    return IntAt(FirstOf(rows), package_col::kVat);
  }
  std::optional<int> LocationEuPartner(int locationId) override {
    // The flag stays unset when the contract has no billing rows, and it is passed on that way
    // instead of as 0.
    if (const TBillingStoreFacts* facts = FSnapshot.LoadedFacts(locationId)) return facts->firstEuPartner;
    ++FSnapshot.FLiveAnswers;
    return FLive.LocationEuPartner(locationId);
  }
  std::optional<StoredLine> StoredCachedLine(int itemId) override { return Live().StoredCachedLine(itemId); }
  std::optional<Login> LocationLogin(int locationId) override { return Live().LocationLogin(locationId); }
  QString CompanyPrefix(int companyId) override { return Live().CompanyPrefix(companyId); }
  std::optional<int> Balance(int clientId) override { return Live().Balance(clientId); }
  std::optional<int> OverdueDebt(int clientId) override { return Live().OverdueDebt(clientId); }
  // Speaks only of the lookups that went to the database; answers from memory cannot set it.
  bool Failed() const { return FLive.Failed(); }

 private:
  DbInvoiceLookups& Live() {
    // Counting here covers the lookups the snapshot holds no data for, so FLiveAnswers shows how
    // often the database was turned to despite the loaded chunk.
    ++FSnapshot.FLiveAnswers;
    return FLive;
  }
  TBillingSnapshot& FSnapshot;
  DbInvoiceLookups FLive;
};

// The lookups object lives for one call, so failed concerns this invoice alone. Check failed
// before using the rate, which is returned even when a lookup failed.
int TBillingSnapshot::InvoiceVatRate(const TCachedInvoice& invoice, const InvoiceSettings& settings, bool& failed) {
  TLookups lookups(*this, FHandler.Connection());
  const int rate = invoice.GetInvoiceVatRate({settings, &lookups});
  failed = lookups.Failed();
  return rate;
}

int TLiveBillingSource::InvoiceVatRate(const TCachedInvoice& invoice, const InvoiceSettings& settings, bool& failed) {
  DbInvoiceLookups lookups(FHandler.Connection());
  const int rate = invoice.GetInvoiceVatRate({settings, &lookups});
  failed = lookups.Failed();
  return rate;
}

}  // namespace ledvik
