/*
 * Fills a database with contracts whose every value is computed from the contract number by
 * remainders, so no randomness or clock enters. Settings and catalogue go in first; then one loop
 * derives start day, package and states for each contract and queues its rows, and the invoices
 * queued there share one running id. Rows gather in a BulkInsert per table and must be flushed
 * before the statistics are taken at the end. The remainders are chosen to combine or exclude
 * cases, so changing one can shift which contracts show which mix.
 */
#include "tests/support/BillingSeed.h"

#include <QStringList>

#include <algorithm>
#include <vector>

#include "tests/support/TestDatabase.h"

namespace ledvik::test {

namespace {

// Rows go in with multi-row inserts of up to 1,000 rows.
class BulkInsert {
 public:
  // Keeps only a reference to db, which must outlive the object. The head ends before VALUES, and
  // row texts are joined in as they stand, so callers do their own quoting.
  BulkInsert(const TestDatabase& db, QString head) : db_(db), head_(std::move(head)) {}
  ~BulkInsert() { Flush(); }
  void Add(const QString& values) {
    rows_ << values;
    if (rows_.size() >= 1000) Flush();
  }
  void Flush() {
    // An empty buffer sends nothing, which makes repeated flushes harmless, such as the
    // destructor's after an explicit one.
    if (rows_.isEmpty()) return;
    db_.Exec(head_ + QStringLiteral(" VALUES ") + rows_.join(u','));
    rows_.clear();
  }

 private:
  const TestDatabase& db_;
  QString head_;
  QStringList rows_;
};

QString Day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QDate First(const QDate& d) { return QDate(d.year(), d.month(), 1); }
QDate Last(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

// Both arrays are indexed by package id, with slot 0 as filler. They must match the package_type
// rows inserted below, or invoice sums and line names drift from the catalogue.
const double kPrices[] = {0, 3100, 4650, 6200};
const char* const kNames[] = {"", "Alap", "Közép", "Extra"};

// One state of a contract: from day on, this status and package.
struct TState {
  QDate day;
  const char* status;
  int package;
};

// The contract's states, oldest first; the last is the current one.
std::vector<TState> StatesOf(int i, const QDate& start, int package) {
  // For i % 20 == 7 the contract begins on another package than PackageOf gives and moves to that
  // one in February 2026. Contract 7 has package 2, so it begins on 1 + 3 % 3 = 1. The formula
  // never yields the same package.
  std::vector<TState> states{{start, "installed", i % 20 == 7 ? 1 + (package + 1) % 3 : package}};
  const int base = states.front().package;
  const QDate first(2024, 3, 1);
  // A payment notice and the reconnection after it, every eight months or so.
  for (int k = 0; k < 3; ++k) {
    // For contract 1 the month offsets are 7, 15 and 23 % 22 = 1, giving notices on 2024-10-02,
    // 2025-06-02 and 2024-04-02. The wrap-around is why the states need sorting afterwards.
    // Notices of one contract lie at least about six months apart, so the six-day pairs never
    // interleave.
    const QDate notice = first.addMonths((i * 7 + k * 8) % 22).addDays(i % 25);
    if (notice <= start.addDays(10) || notice >= QDate(2026, 1, 20)) continue;
    states.push_back({notice, "notice1", base});
    states.push_back({notice.addDays(6), "installed", base});
  }
  std::sort(states.begin(), states.end(), [](const TState& a, const TState& b) { return a.day < b.day; });
  // Contracts started in 2026 keep their single state. Without this return contract 11, which
  // starts on 2026-03-05, would be suspended on 2026-02-14, before it exists.
  if (start >= QDate(2026, 1, 1)) return states;
  // From here on states are appended without another sort. That holds because the generated
  // notices and reconnections end within 2025 and the branches below add their days in ascending
  // order.
  if (i % 10 == 3) states.push_back({QDate(2026, 1, 25), "suspended", base});
  if (i % 20 == 7) {  // disabled, reconnected with another package in the correction month
    states.push_back({QDate(2026, 2, 5), "disabled", base});
    states.push_back({QDate(2026, 2, 9), "installed", package});
  } else if (i % 20 == 9) {  // a notice and its reconnection in the correction month
    states.push_back({QDate(2026, 2, 3), "notice1", base});
    states.push_back({QDate(2026, 2, 12), "installed", base});
  } else if (i % 20 == 11) {  // suspended for eleven days of it
    states.push_back({QDate(2026, 2, 14), "suspended", base});
    states.push_back({QDate(2026, 2, 25), "installed", base});
  }
  return states;
}

QDate StartOf(int i) {
  if (i % 50 == 11) return QDate(2026, 3, 5);    // starts in the billing month
  if (i % 50 == 12) return QDate(2026, 2, 10);   // started last month, not invoiced yet
  if (i % 50 == 13) return QDate(2025, 12, 20);  // a package discount running out
  if (i % 50 == 14) return QDate(2025, 11, 5);   // a package discount that ended last month
  // Ordinary contracts start between January and September 2023, before the first seeded invoice
  // month, so they get the full invoice history.
  return QDate(2023, 1 + i % 9, 15);
}

// The two discount cases of StartOf are forced onto package 3, the only one seeded with a non-zero
// discount and rate. Both functions must test the same remainders.
int PackageOf(int i) { return i % 50 == 13 || i % 50 == 14 ? 3 : 1 + i % 3; }

void SeedSettingsAndCatalogue(const TestDatabase& db) {
  db.Exec("INSERT INTO package_type (package_id, package_name, price, install_price, discount, discount_rate, "
          "suspend_price) VALUES (1, 'Alap', 3100, 5000, 0, 0, 500), (2, 'Közép', 4650, 5000, 0, 0, 500), "
          "(3, 'Extra', 6200, 8000, 3, 20, 0)");
  // These updates rely on rows with flags 2, 9 and 11 already being in the table; where one is
  // absent, its update changes nothing.
  db.Exec("UPDATE inv_cache_extra_items SET price = 1500 WHERE flag = 2");
  db.Exec("UPDATE inv_cache_extra_items SET price = 990 WHERE flag = 9");
  db.Exec("UPDATE inv_cache_extra_items SET price = 200 WHERE flag = 11");
  // The ids 9001 and 9002 are fixed because the service, one-off and invoice line rows refer to
  // them by number.
  db.Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, flag) VALUES "
          "(9001, 'Tévé okos doboz', 990, 27, 0), (9002, 'Kiszállás', 6000, 27, 4)");
  db.Exec("INSERT INTO settings (param_name, param_value) VALUES ('fizmodprice1', '200'), ('SzolgSuspendKind', '2'), "
          "('SzolgSuspendValue', '500'), ('PackageOnSuspend', '1'), ('fiz_mod_discount_once', '1'), "
          "('SzolgFizHat', '8'), ('SzolgStaticIPKind', '1'), ('SzolgStaticIPValue', '1000') "
          "ON DUPLICATE KEY UPDATE param_value = VALUES(param_value)");
  db.Exec("INSERT INTO ippool (ipp_name, ipp_begin, ipp_end, ipp_type, ipp_pay) VALUES "
          "('Fix címek', '10.0.0.1', '10.0.0.200', 'st', 1), ('Dinamikus', '10.0.1.0', '10.0.255.255', 'st', 0)");
}

}  // namespace

QDateTime SeedNow() { return QDateTime(QDate(2026, 3, 10), QTime(9, 0)); }
QDate SeedMonth() { return QDate(2026, 3, 1); }

void SeedBillingContracts(const TestDatabase& db, int n) {
  SeedSettingsAndCatalogue(db);
  BulkInsert clients(db, "INSERT INTO clients (id, name, address, client_status) ");
  BulkInsert locations(db, "INSERT INTO locations (location_id, client_id, ctr_nr, location_date, ctr_duration, "
                           "status, last_date, package_id, username, password, address, ip_address) ");
  BulkInsert history(db, "INSERT INTO locations2 (location_no, client_id, package_id, status, last_date) ");
  BulkInsert options(db, "INSERT INTO locations_opts (location_id, einvoice, first_inv, no_paymode_disc) ");
  BulkInsert billing(db, "INSERT INTO inv_locations (original_client_id, paymode, payterm, pay_rate_month, mergeinv) ");
  BulkInsert perContract(db, "INSERT INTO inv_clients (location_id, defrayer_id, postinv, paymode) ");
  BulkInsert discounts(db, "INSERT INTO inv_location_discounts (location_id, discount_value, discount_type, "
                           "discount_comment, discount_flag, discount_date_start, discount_date_end) ");
  BulkInsert services(db, "INSERT INTO inv_services (inv_id, tetel_id, cnt) ");
  BulkInsert once(db, "INSERT INTO inv_services_once (location_id, tetel_id, cnt, idopont, inv_id) ");
  BulkInsert fees(db, "INSERT INTO inv_kesedelmi_dijak (client_id, osszeg, flag, keso_inv_nr, keso_keltdatum, keltdatum, "
                      "inv_nr) ");
  BulkInsert headers(db, "INSERT INTO inv_main_header (inv_id, inv_nr, location_id, keltdatum, szolgdatum, fizhatdatum, "
                         "szolg_start, szolg_finish, befiz_azon, sum, paymode) ");
  BulkInsert extras(db, "INSERT INTO inv_main_extra (inv_main_id, payed_in) ");
  BulkInsert lines(db, "INSERT INTO inv_header_items (inv_id, package_id, tetel_id, location_id, egysegar, ctrnr, "
                       "item_start, item_end, nev, afakulcs) ");
  int invoiceId = 0;
  // Indexed by issue year minus 2024, so the invoice loop must stay within 2024 to 2026.
  int serial[3] = {0, 0, 0};  // per year 2024, 2025, 2026
  for (int i = 1; i <= n; ++i) {
    const QDate start = StartOf(i);
    const int package = PackageOf(i);
    const bool quarterly = i % 10 == 5;
    const bool arrears = i % 40 == 17;
    const bool cash = i % 7 == 0;
    // Contract 18 is paid by 17, for example. Both remainders 7 and 8 get mergeinv 1 below, and a
    // contract paying for itself is stored with defrayer 0.
    const int payer = i % 10 == 8 ? i - 1 : i;
    const std::vector<TState> states = StatesOf(i, start, package);
    const TState& now = states.back();
    clients.Add(QStringLiteral("(%1, 'Ügyfél %1', 'Fő utca %1', 'active')").arg(i));
    // The current state goes here and the earlier ones to locations2. The address is built from
    // the number's bytes: contract 300 gets 10.0.1.44.
    locations.Add(QStringLiteral("(%1, %1, 'K-%1', '%2', %3, '%4', '%5 08:30:00', %6, 'user%1', 'pw%1', 'Fő utca %1', "
                                 "'10.%7.%8.%9')")
                      .arg(i).arg(Day(start)).arg(i % 4 == 0 ? 1 : 24).arg(QLatin1String(now.status)).arg(Day(now.day))
                      .arg(now.package).arg(i / 65536 % 256).arg(i / 256 % 256).arg(i % 256));
    // Stops before the last state, which locations already holds; a contract with a single state
    // gets no history row.
    for (size_t k = 0; k + 1 < states.size(); ++k)
      history.Add(QStringLiteral("(%1, %1, %2, '%3', '%4 08:30:00')").arg(i).arg(states[k].package)
                      .arg(QLatin1String(states[k].status)).arg(Day(states[k].day)));
    // The three conditions never meet in one contract, since they leave remainders 1, 2 and 0 when
    // divided by 3. Each row therefore sets exactly one option and there is never a second row for
    // a contract.
    if (i % 15 == 4 || i % 33 == 5 || i % 60 == 21)
      options.Add(QStringLiteral("(%1, %2, '%3', %4)").arg(i).arg(i % 15 == 4 ? 1 : 0)
                      .arg(i % 60 == 21 ? QStringLiteral("2026-04-01") : QStringLiteral("0000-00-00"))
                      .arg(i % 33 == 5 ? 1 : 0));
    billing.Add(QStringLiteral("(%1, %2, %3, %4, %5)").arg(i).arg(cash ? 2 : i % 3 == 0 ? 1 : 0).arg(i % 2 ? 0 : 15)
                    .arg(quarterly ? 3 : 1).arg(i % 10 == 7 || i % 10 == 8 ? 1 : 0));
    // Payer groups: every tenth contract is paid by the one before it.
    perContract.Add(QStringLiteral("(%1, %2, %3, NULL)").arg(i).arg(payer == i ? 0 : payer).arg(arrears ? 1 : 0));
    // Odd contracts get a fixed 500, even ones 10 percent: contract 1 has the former, contract 8
    // the latter.
    if (i % 7 == 1)
      discounts.Add(QStringLiteral("(%1, %2, '%3', 'hűség', 'T', '2025-01-01', '0000-00-00')").arg(i)
                        .arg(i % 2 ? 500 : 10).arg(i % 2 ? "ft" : "precent"));
    if (i % 31 == 2)
      discounts.Add(QStringLiteral("(%1, 1000, 'ft', 'akció', 'i', '2026-02-15', '2026-03-15')").arg(i));
    if (i % 37 == 3) discounts.Add(QStringLiteral("(%1, 5, 'day', 'jóváírás', 't', '2026-03-01', '0000-00-00')").arg(i));
    if (i % 10 == 2) services.Add(QStringLiteral("(%1, 9001, 1)").arg(i));
    if (i % 20 == 4) once.Add(QStringLiteral("(%1, 9002, 1, '2026-03-12', 0)").arg(i));
    // Contract 4 meets this condition and the one before, so it holds a 2025 item with inv_id 1
    // beside a March 2026 item with inv_id 0.
    if (i % 9 == 4) once.Add(QStringLiteral("(%1, 9002, 1, '2025-05-20', 1)").arg(i));
    if (i % 20 == 6) fees.Add(QStringLiteral("(%1, 184, 0, %1, '2026-01-05', NULL, 0)").arg(i));
    if (i % 8 == 1)
      for (int k = 0; k < 3; ++k) fees.Add(QStringLiteral("(%1, 95, 1, %2, '2025-0%3-05', '2025-0%4-03', 7)").arg(i)
                                               .arg(i + k).arg(3 + k).arg(4 + k));

    // Two years of issued invoices: monthly (in arrears the month before), or quarterly.
    const double price = kPrices[states.front().package];
    // Quarterly steps from March 2024 end with December 2025, whose period runs to 2026-02-28, so
    // the next quarter begins exactly in the billed month. The first state's package serves for
    // all invoices because the package change comes on 2026-02-09, after February's issue day.
    for (QDate month(2024, 3, 1); month <= QDate(2026, 2, 1); month = month.addMonths(quarterly ? 3 : 1)) {
      // The starting month itself is not invoiced. A start on 2025-12-20 gives January 2026 as the
      // first invoice, and one on 2026-02-10 gives none.
      if (month <= First(start)) continue;
      const QDate from = arrears ? month.addMonths(-1) : month;
      const QDate to = quarterly ? Last(month.addMonths(2)) : Last(from);
      const QDate issued(month.year(), month.month(), 3);
      const QDate due = issued.addDays(cash ? 0 : 8);
      const int months = quarterly ? 3 : 1;
      // Contract 2 pays 6200 + 990 = 7190 a month; contract 5 pays 6200 * 3 = 18600 a quarter.
      const double sum = price * months + (i % 10 == 2 ? 990 * months : 0);
      // Numbers run by contract and then by month, not by issue date: contract 1 takes 1 to 10 of
      // 2024 and contract 2 goes on from 11.
      const int nr = ++serial[issued.year() - 2024];
      // The id is advanced here, so the header must be queued before the extra and line rows that
      // reuse invoiceId.
      headers.Add(QStringLiteral("(%1, %2, %3, '%4', '%5', '%5', '%6', '%7', %8, %9, %10)").arg(++invoiceId).arg(nr)
                      .arg(i).arg(Day(issued)).arg(Day(due)).arg(Day(from)).arg(Day(to)).arg(payer).arg(sum)
                      .arg(cash ? 2 : 0));
      // Paid, but the last two of every twenty-fifth contract.
      const bool unpaid = i % 25 == 3 && month >= QDate(2026, 1, 1);
      extras.Add(QStringLiteral("(%1, %2)").arg(invoiceId).arg(unpaid ? 0 : sum));
      // Contract 14's February line stops on the 5th, while its header period and price stay those
      // of the full month.
      const QDate lineEnd = i % 50 == 14 && month == QDate(2026, 2, 1) ? QDate(2026, 2, 5) : to;
      lines.Add(QStringLiteral("(%1, %2, NULL, %3, %4, 'K-%3', '%5', '%6', '%7', 27)").arg(invoiceId)
                    .arg(states.front().package).arg(i).arg(price).arg(Day(from)).arg(Day(lineEnd))
                    .arg(QLatin1String(kNames[states.front().package])));
      if (i % 10 == 2)
        lines.Add(QStringLiteral("(%1, 0, 9001, %2, 990, 'K-%2', '%3', '%4', 'Tévé okos doboz', 27)").arg(invoiceId)
                      .arg(i).arg(Day(from)).arg(Day(to)));
    }
  }
  // The destructors would flush too, but only on return, after ANALYZE had looked at tables still
  // lacking the last partial batches.
  for (BulkInsert* rows : {&clients, &locations, &history, &options, &billing, &perContract, &discounts, &services,
                           &once, &fees, &headers, &extras, &lines})
    rows->Flush();
  // The counter stands where the seeded invoices of the run's year left it,
  // as in a database in use: the run's serials follow them.
  db.Exec(QStringLiteral("UPDATE settings SET param_value = '%1' WHERE param_name = 'invoice_id_gen'")
              .arg(serial[SeedNow().date().year() - 2024]));
  // A database in use has its statistics; freshly filled tables would be
  // planned as if they were nearly empty.
  db.Exec("ANALYZE TABLE clients, locations, locations2, locations_opts, inv_locations, inv_clients, "
          "inv_location_discounts, inv_services, inv_services_once, inv_kesedelmi_dijak, inv_main_header, "
          "inv_main_extra, inv_header_items, package_type, inv_cache_extra_items, ippool");
}

}  // namespace ledvik::test
