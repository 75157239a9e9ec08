// Which contracts a billing month invoices, and the billing facts of a
// contract. The state history is copied once per run into MEMORY tables of
// names of their own, so concurrent operators never share them; they are
// dropped on every way out.
#include "data/billing/BillableLocations.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/MessageBoxes.h"
#include "core/SystemSettings.h"
#include "data/BillingRules.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/billing/BillingRun.h"
#include "data/BillingSource.h"

namespace ledvik {

QDateTime RowDateTime(const TMySQLRow* row, int column) {
  const QString text = TextAt(row, column);
  if (text.isEmpty() || text.startsWith(u"0000")) return {};
  const QDateTime d = DecodeMySQLDateTime(text);
  return d.isValid() && d.date() > DateZero() ? d : QDateTime();
}

double ToDayNumber(const QDateTime& moment) {
  return moment.isValid() && moment.date() > DateZero() ? DateTimeToDayNumber(moment) : 0;
}

QDateTime FromDayNumber(double dayNumber) {
  return dayNumber > 0 ? DayNumberToDateTime(dayNumber) : QDateTime();
}

namespace {

QString Bool(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
QString Short(const QDateTime& d) { return DateToDisplay(d.date()); }

// The client-group condition of the selection; 9999 takes every group.
TSql GroupCondition(int group) {
  return group == 9999 ? TSql("1") : Sql("c.client_group_id = %1", {group});
}

// A per-run table's name: a program constant and a number, nothing else.
TSql TableName(const char* kind, int code) {
  return TSql::Trusted(QLatin1String("inv_gen_") + QLatin1String(kind) + u'_' + QString::number(code));
}

// Lookups of the selection, built once per run.
struct TInvoicedIndex {
  QSet<int> locations;
  QSet<QString> contracts;
  bool Has(int location, const QString& contract) const {
    return locations.contains(location) || contracts.contains(contract);
  }
};
TInvoicedIndex IndexOf(const TRowList& rows) {
  TInvoicedIndex index;
  for (const auto& r : rows) {
    index.locations.insert(IntAt(r.get(), invoiced_col::kLocationId));
    index.contracts.insert(TextAt(r.get(), invoiced_col::kContract));
  }
  return index;
}

}  // namespace



bool TBillableLocations::IsContractBillable(int durationMonths, int locationId, double contractStart, bool& pastLoyalty) {
  const QDateTime start = FromDayNumber(contractStart);
  pastLoyalty = start.isValid() && IsPastLoyalty(FromDayNumber(FBilling.BillingNow()), start, durationMonths);
  const QDate month = DayNumberToDate(FBilling.FBillingMonth);
  if (!start.isValid() || StartsByBillingMonth(start.date(), month)) return true;
  FBilling.BillingLog(QStringLiteral("[%1] mar volt szamlazva!").arg(locationId));
  return false;
}

bool RangeCheckWith(const TBillingContext& h, const QString& status, int locationId, const QDateTime& start,
                    const QDateTime& end, const QDateTime& contractStart, const QDate& month,
                    const std::function<std::optional<QDateTime>()>& firstInv) {
  const TRangeCheck r = EvaluateBillingRange(status, start, end, contractStart, month);
  h.BillingLog(QStringLiteral("[%1] szamlazas tartomany vizsgalat:").arg(locationId));
  h.BillingLog(QStringLiteral("X: %1 - %2").arg(Short(r.start), Short(r.end)));
  h.BillingLog(QStringLiteral("Y: %1 - %2").arg(Short(r.first), Short(r.last)));
  h.BillingLog(QStringLiteral("Mindketto ertek kilog a tartomanybol: ") + Bool(r.outside));
  bool result = !r.outside && r.ordered;
  h.BillingLog(QStringLiteral("Finish > Start: ") + Bool(result));
  if (result) result = r.statusBillable;
  if (result) {
    const std::optional<QDateTime> first = firstInv();
    if (first && first->isValid() && r.first.date() < first->date()) {
      h.BillingLog(QStringLiteral("Nem szamlazhatunk meg most (%1 > %2)").arg(Short(*first), Short(r.first)));
      result = false;
    }
  }
  h.BillingLog(QStringLiteral("RESULT = %1 [status: %2]").arg(Bool(result), status));
  return result;
}

bool TBillableLocations::CheckBillingRange(const QString& status, int locationId, double start, double end,
                                      double contractStart) {
  return RangeCheckWith(FBilling, status, locationId, FromDayNumber(start), FromDayNumber(end),
                        FromDayNumber(contractStart), DayNumberToDate(FBilling.FBillingMonth),
                        [&]() -> std::optional<QDateTime> { return FirstInvoiceDate(FBilling, locationId); });
}

bool TBillableLocations::CheckBillingRangeForItem(const QString& status, int locationId, double start, double end,
                                             double contractStart, double month) {
  double& billingMonth = FBilling.FBillingMonth;
  const double kept = billingMonth;
  billingMonth = month > 0 ? month : DateToDayNumber(DayNumberToDate(billingMonth).addMonths(-1));
  const bool result = CheckBillingRange(status, locationId, start, end, contractStart);
  billingMonth = kept;
  return result;
}

// A MEMORY table holds no more than the session's max_heap_table_size lets
// it (16 MB by default: the history of some 50,000 contracts), and the
// server's own temporary table, in which the state history's UNION drops its
// repeated rows, no more than tmp_table_size before it goes to disk (five
// times slower at 100,000 contracts); for the copies the session allows up
// to 1 GB of each, and its own limits are put back after.
bool TBillableLocations::CreateGenTables(int code) {
  const TSql a = TableName("a", code), b = TableName("b", code);
  TMySQLConnection& c = Connection();
  if (!c.Execute(TSql("SET @ledvik_heap_table_size = @@max_heap_table_size, @ledvik_tmp_table_size = @@tmp_table_size, "
                      "max_heap_table_size = GREATEST(@@max_heap_table_size, 1073741824), "
                      "tmp_table_size = GREATEST(@@tmp_table_size, 1073741824)")))
    return false;
  // Each table is filled with its indexes already declared (an index added
  // afterwards copies the whole table once more), and holds only the columns
  // the period check reads: the view's rows as they are, none merged.
  const bool created =
      c.Execute(Sql("CREATE TABLE %1 (INDEX idx_%1_location_id (location_id), INDEX idx_%1_datum (datum)) "
                    "ENGINE=MEMORY SELECT location_id, status, datum FROM inv_locationflow_view",
                    {a})) &&
      c.Execute(Sql("CREATE TABLE %1 (INDEX idx_%1_location_id (location_id)) ENGINE=MEMORY "
                    "SELECT location_id, isp_name_id FROM inv_view_location_isp",
                    {b}));
  return c.Execute(TSql("SET max_heap_table_size = @ledvik_heap_table_size, tmp_table_size = @ledvik_tmp_table_size")) &&
         created;
}

bool TBillableLocations::DropGenTables(int code) {
  const bool a = Connection().Execute(Sql("DROP TABLE IF EXISTS %1", {TableName("a", code)}));
  const bool b = Connection().Execute(Sql("DROP TABLE IF EXISTS %1", {TableName("b", code)}));
  return a && b;
}

// The answer is whether the periods could be read: read as empty they would
// let every contract of the month be invoiced again. The issued lines are
// found by their dates (the lines touching one month) and their invoices
// joined to them: left to choose, the server read every invoice of the
// history and its lines once it held two million (4.9 s at 100,000
// contracts, 0.5 s this way).
bool TBillableLocations::LoadInvoicedContractPeriods(TRowList& rows, bool previousMonth) {
  rows.clear();
  QDate month = DayNumberToDate(FBilling.FBillingMonth);
  if (previousMonth) month = month.addMonths(-1);
  const auto touches = [&](const char* t) {
    return Sql("((%1.item_start BETWEEN %2 AND %3) OR (%1.item_end BETWEEN %2 AND %3) OR "
               "(%1.item_start < %2 AND %1.item_end > %3))",
               {TSql::Trusted(t), SqlDate(FirstOfMonth(month)), SqlDate(LastOfMonth(month))});
  };
  return BillingRead(
      FBilling,
      Connection().SelectRows(
          &rows, ManyContractsRead(Sql("SELECT c.location_id, ci.item_start, ci.item_end, NULL, NULL, ci.ctrnr FROM inv_cache_items ci "
                     "JOIN inv_cache c ON c.id = ci.inv_cache_id WHERE c.korrekcios = 0 AND ci.ctrnr <> '' AND %1 "
                     "UNION ALL SELECT DISTINCT h.location_id, NULL, NULL, i.item_start, i.item_end, i.ctrnr "
                     "FROM inv_header_items i STRAIGHT_JOIN inv_main_header h ON h.inv_id = i.inv_id "
                     "WHERE h.stornozott = 0 AND h.omit = 0 AND h.storno = 0 AND h.inv_type = 0 "
                     "AND h.korrekcios = 0 AND i.ctrnr <> '' AND %2",
                     {touches("ci"), touches("i")}))),
      previousMonth ? QStringLiteral("az előző hónap már számlázott időszakai nem olvashatók")
                    : QStringLiteral("a hónap már számlázott időszakai nem olvashatók"));
}

bool TBillableLocations::IsContractInvoiced(const TRowList& rows, int locationId, const QString& contractNumber) const {
  for (const auto& r : rows)
    if (IntAt(r.get(), invoiced_col::kLocationId) == locationId ||
        TextAt(r.get(), invoiced_col::kContract) == contractNumber)
      return true;
  return false;
}

bool TBillableLocations::IsLocationInvoiced(int locationId, bool& invoiced) {
  invoiced = false;
  TRowList rows;
  if (!BillingRead(FBilling,
                   Connection().SelectRows(&rows, Sql("SELECT l.ctr_nr, IFNULL(ic.postinv, 0) FROM locations l "
                                                      "LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
                                                      "WHERE l.location_id = %1",
                                                      {locationId})),
                   QStringLiteral("[%1] a szerződés nem olvasható").arg(locationId)))
    return false;
  enum : int { kContract = 0, kArrears, kColumns };
  const TMySQLRow* contract = rows.empty() ? nullptr : rows.front().get();
  TRowList periods;
  if (!LoadInvoicedContractPeriods(periods, contract && IntAt(contract, kArrears) == 1)) return false;
  invoiced = IsContractInvoiced(periods, locationId, contract ? TextAt(contract, kContract) : QString());
  return true;
}

bool TBillableLocations::LoadLocationStartDates(TRowList& rows) {
  rows.clear();
  return BillingRead(
      FBilling,
      Connection().SelectRows(&rows, TSql("SELECT location_id, start_date FROM inv_location_start_dates ORDER BY location_id")),
      QStringLiteral("a szerződések kezdő dátumai nem olvashatók"));
}

bool TBillableLocations::IsStartBeforeThisMonth(const TRowList& rows, int locationId) const {
  const QDate first = FirstOfMonth(DayNumberToDate(FBilling.BillingNow()));
  for (const auto& r : rows)
    if (IntAt(r.get(), start_date_col::kLocationId) == locationId) {
      const QDateTime start = RowDateTime(r.get(), start_date_col::kStartDate);
      if (start.isValid() && start.date() > first) return false;
    }
  return true;
}

// A read that fails leaves both lists empty and answers false: a contract the
// selection could not check is never offered for invoicing.
bool TBillableLocations::LoadBillableLocations(QList<int>& locations, QList<int>& pastLoyalty, int clientGroupId) {
  locations.clear();
  pastLoyalty.clear();
  TBillingRunScope scope(FBilling);
  const auto failed = [&] {
    locations.clear();
    pastLoyalty.clear();
    return false;
  };
  FBilling.LoadModeItemIds();
  const TSql group = GroupCondition(clientGroupId);
  TRowList candidates;
  if (!BillingRead(FBilling,
                   Connection().SelectRows(
                       &candidates,
                       Sql("SELECT l.location_id, ic.last_inv_date, ic.last_cache_date, l.location_date, l.ctr_duration, "
                           "l.ctr_nr, IFNULL(ic.postinv, 0) FROM locations l JOIN clients c ON c.id = l.client_id "
                           "JOIN inv_view_location_isp isp ON isp.location_id = l.location_id "
                           "LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
                           "WHERE c.client_status NOT IN ('deleted', 'invisible') AND %1 AND l.billing_omit = 0 "
                           "ORDER BY l.location_id",
                           {group})),
                   QStringLiteral("a számlázható szerződések nem olvashatók")))
    return failed();
  // In the contracts' order: the generation's snapshot reads them in chunks of neighbouring ids.
  FBilling.BillingLog(QStringLiteral("POSSIBLE CONTRACTS: %1").arg(candidates.size()));
  // What the selection keeps of the candidates; the rows go (a run of a
  // hundred thousand contracts would hold them all the time).
  struct TCandidate {
    int id;
    QString contract;
    bool arrears;
    int duration;
    double start;
  };
  std::vector<TCandidate> kept;
  kept.reserve(candidates.size());
  for (const auto& c : candidates)
    kept.push_back({IntAt(c.get(), candidate_col::kLocationId), TextAt(c.get(), candidate_col::kContract),
                    IntAt(c.get(), candidate_col::kArrears) == 1, IntAt(c.get(), candidate_col::kDuration),
                    ToDayNumber(RowDateTime(c.get(), candidate_col::kStart))});
  TRowList().swap(candidates);

  TInvoicedIndex invoicedNow, invoicedBefore;
  QSet<int> startsLater;
  {
    TRowList thisMonth, previousMonth, startDates;
    if (!LoadInvoicedContractPeriods(thisMonth, false) || !LoadInvoicedContractPeriods(previousMonth, true) ||
        !LoadLocationStartDates(startDates) || scope.FailedSince())
      return failed();
    // The lists are searched once per candidate: indexed here, same answers.
    invoicedNow = IndexOf(thisMonth);
    invoicedBefore = IndexOf(previousMonth);
    const QDate currentFirst = FirstOfMonth(DayNumberToDate(FBilling.BillingNow()));
    for (const auto& r : startDates) {
      const QDateTime s = RowDateTime(r.get(), start_date_col::kStartDate);
      if (s.isValid() && s.date() > currentFirst) startsLater.insert(IntAt(r.get(), start_date_col::kLocationId));
    }
  }

  for (const TCandidate& c : kept) {
    if ((c.arrears ? invoicedBefore : invoicedNow).Has(c.id, c.contract)) continue;
    if (startsLater.contains(c.id)) continue;
    bool past = false;
    if (!IsContractBillable(c.duration, c.id, c.start, past)) continue;
    locations << c.id;
    if (past) pastLoyalty << c.id;
  }
  std::vector<TCandidate>().swap(kept);
  if (locations.isEmpty()) return true;

  const int userId = Settings().UserId();
  const TBillingRun& run = scope.Run();
  const int code = userId + 1000 * (run.FRandom ? run.FRandom(1, 999998) : QRandomGenerator::global()->bounded(1, 999999));
  FBilling.BillingLog(QStringLiteral("Table code: %1").arg(code));
  if (!CreateGenTables(code)) {
    // Unchecked against the state history the candidates would bill periods
    // that have nothing to bill: none is offered.
    BillingRead(FBilling, false, QStringLiteral("a számlázás munkatáblái nem hozhatók létre"));
    ShowErrorMessage(QStringLiteral("Hiba történt a számla generálás előkészítése során!"));
    if (!DropGenTables(code))
      ShowErrorMessage(QStringLiteral("Hiba történt a számla generálás előkészítése során (adatbázis hiba)!"));
    return failed();
  }
  const TSql a = TableName("a", code), b = TableName("b", code);
  QHash<int, std::optional<QDateTime>> firstInv;
  bool read = false;
  {
    TRowList opts;
    read = BillingRead(FBilling, Connection().SelectRows(&opts, TSql("SELECT location_id, first_inv FROM locations_opts")),
                       QStringLiteral("a szerződések első számlázási dátumai nem olvashatók"));
    // The columns of the options rows read here.
    enum : int { kOptionLocation = 0, kOptionFirstInvoice, kOptionCount };
    for (const auto& o : opts)
      if (const int location = IntAt(o.get(), kOptionLocation); !firstInv.contains(location))
        firstInv.insert(location, RowDateTime(o.get(), kOptionFirstInvoice));
  }
  // The period rows are read for a range of neighbouring locations at a
  // time, walked from the last location to the first as the check always
  // walked them; one location's rows never part (its duplicates neither).
  const int chunk = std::max(1, scope.Run().FChunkContracts);
  const QDate month = DayNumberToDate(FBilling.FBillingMonth);
  for (int end = locations.size(); read && end > 0;) {
    int begin = std::max(0, end - chunk);
    while (begin > 0 && locations[begin - 1] == locations[begin]) --begin;
    const auto [lowest, highest] = std::minmax_element(locations.begin() + begin, locations.begin() + end);
    const TSql range = Sql("BETWEEN %1 AND %2", {*lowest, *highest});
    TRowList periods;
    read = BillingRead(
        FBilling,
        Connection().SelectRows(
            &periods,
            Sql("SELECT SQL_BUFFER_RESULT a.datum AS DATUM, a.status, "
                "(SELECT MAX(p.datum) FROM %1 p WHERE p.location_id = a.location_id AND p.datum < a.datum) "
                "AS DATUMSTART, l.location_date, a.location_id FROM %1 a JOIN %2 b ON b.location_id = a.location_id "
                "JOIN locations l ON l.location_id = a.location_id JOIN clients c ON c.id = l.client_id "
                "WHERE %3 AND a.location_id %4 "
                "UNION ALL SELECT NULL, l.status, l.last_date, l.location_date, l.location_id FROM locations l "
                "JOIN %2 b ON b.location_id = l.location_id JOIN clients c ON c.id = l.client_id "
                "WHERE %3 AND l.location_id %4 ORDER BY DATUM DESC",
                {a, b, group, range})),
        QStringLiteral("a szerződések állapottörténete nem olvasható"));
    if (!read) break;
    // The rows of each location in list order; a location walks its own rows
    // from the last, so grouping them keeps the order the check sees.
    QHash<int, std::vector<const TMySQLRow*>> byLocation;
    for (const auto& p : periods) byLocation[IntAt(p.get(), period_col::kLocationId)].push_back(p.get());
    for (int i = end - 1; i >= begin; --i) {
      const int id = locations[i];
      bool billable = false;
      auto& rows = byLocation[id];
      while (!rows.empty() && !billable) {
        const TMySQLRow* p = rows.back();
        rows.pop_back();
        billable = RangeCheckWith(FBilling, TextAt(p, period_col::kStatus), id, RowDateTime(p, period_col::kStart),
                                  RowDateTime(p, period_col::kEnd), RowDateTime(p, period_col::kContractStart),
                                  month, [&]() -> std::optional<QDateTime> {
                                    auto it = firstInv.constFind(id);
                                    return it == firstInv.constEnd() ? std::nullopt : *it;
                                  });
      }
      if (!billable) {
        FBilling.BillingLog(QStringLiteral("<debug>: INV[%1] nem szamlazhato, mert vagy volt szamlazva elozo honapra, vagy "
                                  "pedig nincs ervenyes tetele.").arg(id));
        locations.removeAt(i);
      }
    }
    end = begin;
  }
  if (!DropGenTables(code))
    ShowErrorMessage(QStringLiteral("Hiba történt a számla generálás előkészítése során (adatbázis hiba)!"));
  if (!read) return failed();
  return true;
}

// Months per invoice: 1 when unset; a failed read is recorded (1 would bill
// a quarterly contract for one month only).
int TBillableLocations::GetPayRateMonths(int locationId) {
  TRowRefs rows;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::PayRateMonths, locationId, rows),
                   QStringLiteral("[%1] a számlázási gyakoriság nem olvasható").arg(locationId)))
    return 1;
  const TMySQLRow* row = FirstOf(rows);
  return row && !TextAt(row, pay_rate_col::kMonths).isEmpty() ? IntAt(row, pay_rate_col::kMonths) : 1;
}

bool TBillableLocations::GetLocationBillingMode(int locationId, int& payMode, int& monthsPerInvoice, int& einvoiceMode) {
  const int defaultMode = Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  payMode = defaultMode;
  einvoiceMode = 0;
  TRowRefs rows;
  BillingRead(FBilling, FBilling.Source().Read(TBillingRead::BillingMode, locationId, rows),
              QStringLiteral("[%1] a számlázási mód nem olvasható").arg(locationId));
  const TMySQLRow* row = FirstOf(rows);
  if (!row) return false;
  namespace c = billing_mode_col;
  payMode = IntAt(row, c::kPayMode);
  einvoiceMode = IntAt(row, c::kEinvoice);
  monthsPerInvoice = IntAt(row, c::kMonths);
  if (payMode == -1) payMode = defaultMode;
  if (IntAt(row, c::kNoPayModeDiscount) > 0) payMode = -2;
  if (IntAt(row, c::kNoInvoiceModeDiscount) > 0) einvoiceMode = -1;
  if (IntAt(row, c::kNoTermDiscount) > 0) monthsPerInvoice = -1;
  return true;
}

bool TBillableLocations::LoadContractDurations(QStringList& list) {
  auto set = Connection().Select(Sql("SELECT param_value FROM settings WHERE param_name = 'ctr_durs_array'"));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return false;
  list = SplitCommaText(TextAt(row, kOnlyColumn));
  return true;
}

// In a run, read once per contract: several builders of one invoice ask.
double TBillableLocations::GetLocationDate(int locationId) {
  TBillingRun* run = FBilling.FBillingRun;
  if (run)
    if (auto known = run->FLocationDates.constFind(locationId); known != run->FLocationDates.constEnd())
      return *known;
  TRowRefs rows;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::LocationDate, locationId, rows),
                   QStringLiteral("[%1] a szerződés dátuma nem olvasható").arg(locationId)))
    return 0;
  const double date = ToDayNumber(RowDateTime(FirstOf(rows), location_date_col::kLocationDate));
  if (run) run->FLocationDates.insert(locationId, date);
  return date;
}

double TBillableLocations::GetLocationStartDate(int locationId) {
  TRowRefs rows;
  BillingRead(FBilling, FBilling.Source().Read(TBillingRead::LocationStartDate, locationId, rows),
              QStringLiteral("[%1] a szerződés kezdete nem olvasható").arg(locationId));
  const TMySQLRow* row = FirstOf(rows);
  const QDateTime start = RowDateTime(row, location_start_col::kLocationDate),
                  installed = RowDateTime(row, location_start_col::kFirstInstalled);
  if (installed.isValid() && (!start.isValid() || installed.date() > start.date()))
    return DateToDayNumber(installed.date());
  return ToDayNumber(start);
}

std::optional<QDateTime> FirstInvoiceDate(TBillingContext& h, int locationId) {
  TRowRefs rows;
  // Unknown, it holds the contract back; the recorded failure keeps its invoice from being stored.
  if (!BillingRead(h, h.Source().Read(TBillingRead::FirstInvoiceDate, locationId, rows),
                   QStringLiteral("[%1] az első számlázás dátuma nem olvasható").arg(locationId)))
    return QDateTime(QDate(9999, 12, 31), QTime(0, 0));
  const TMySQLRow* row = FirstOf(rows);
  if (!row) return std::nullopt;
  return RowDateTime(row, first_invoice_col::kFirstInvoice);
}

// A merged invoice (a payer's contracts, or one contract's months) names one
// contract in its header; its lines carry the contract numbers of every
// contract it bills. Read by the header alone, the other contracts looked
// unbilled and an operator supplementing them billed their month twice.
bool TBillableLocations::LoadInvoicedPeriods(TRowList* rows) {
  return Connection().SelectRows(
      rows, TSql("SELECT location_id, szolg_start, szolg_finish, inv_id FROM ("
                 "SELECT h.location_id, h.szolg_start, h.szolg_finish, h.inv_id FROM inv_main_header h "
                 "WHERE h.storno = 0 AND h.stornozott = 0 AND h.inv_type = 0 "
                 "UNION SELECT l.location_id, h.szolg_start, h.szolg_finish, h.inv_id FROM inv_main_header h "
                 "JOIN inv_header_items i ON i.inv_id = h.inv_id JOIN locations l ON l.ctr_nr = i.ctrnr "
                 "WHERE h.storno = 0 AND h.stornozott = 0 AND h.inv_type = 0 AND i.ctrnr <> '') p "
                 "ORDER BY inv_id, location_id"));
}

bool TBillableLocations::LoadAllLocationsBrief(TRowList* rows) {
  return Connection().SelectRows(
      rows, Sql("SELECT l.location_id, l.ctr_nr, c.name, cd.city_zip, cd.city_name, c.address, c.id FROM locations l "
                "JOIN inv_view_location_isp isp ON isp.location_id = l.location_id JOIN clients c ON c.id = l.client_id "
                "LEFT JOIN city_db cd ON cd.city_id = c.city_id"));
}

bool TBillableLocations::IsPeriodInvoiced(int, double, double) const { return false; }

double TBillableLocations::GetLatestInvoiceDate() {
  auto set = Connection().Select(Sql("SELECT MAX(keltdatum) FROM inv_main_header WHERE inv_type = 0"));
  BillingRead(FBilling, set != nullptr, QStringLiteral("a legutóbbi számla dátuma nem olvasható"));
  return ToDayNumber(RowDateTime(FirstRow(set), kOnlyColumn));
}

bool TBillableLocations::IsTodayWithin(double from, double to) const {
  const double today = DayOf(FBilling.BillingNow());
  return DayOf(from) <= today && today <= DayOf(to);
}

double TBillableLocations::GetInvoiceIssueDate(int invoiceId) {
  auto set = Connection().Select(Sql("SELECT keltdatum FROM inv_main_header WHERE inv_id = %1", {invoiceId}));
  BillingRead(FBilling, set != nullptr, QStringLiteral("a(z) %1. számla kelte nem olvasható").arg(invoiceId));
  return ToDayNumber(RowDateTime(FirstRow(set), kOnlyColumn));
}

}  // namespace ledvik
