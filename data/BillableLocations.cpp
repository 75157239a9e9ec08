// Which contracts a billing month invoices, and the billing facts of a
// contract. The state history is copied once per run into MEMORY tables of
// names of their own, so concurrent operators never share them; they are
// dropped on every way out.
#include "data/BillableLocations.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/MessageBoxes.h"
#include "data/MySQLHandler.h"
#include "core/SystemSettings.h"
#include "data/BillingRules.h"
#include "core/db/RowAccess.h"

namespace ledvik {

// An empty text, a text starting with 0000 and a moment whose day is not after DateZero() all come
// back as an invalid QDateTime. The first two return before DecodeMySQLDateTime is called, so an
// unset column never reaches the decoder. Callers need to test isValid() only.
QDateTime RowDateTime(const TMySQLRow* row, int column) {
  const QString text = TextAt(row, column);
  if (text.isEmpty() || text.startsWith(u"0000")) return {};
  const QDateTime d = DecodeMySQLDateTime(text);
  return d.isValid() && d.date() > DateZero() ? d : QDateTime();
}

// Counterpart of FromDayNumber: an unset moment becomes 0 and 0 becomes an invalid moment again,
// so "not set" survives the passage through the handler's double parameters.
double ToDayNumber(const QDateTime& moment) {
  return moment.isValid() && moment.date() > DateZero() ? DateTimeToDayNumber(moment) : 0;
}

QDateTime FromDayNumber(double dayNumber) {
  return dayNumber > 0 ? DayNumberToDateTime(dayNumber) : QDateTime();
}

namespace {

QString Sql(const QDate& d) { return DateToSQL(d); }
QString Bool(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
QString Short(const QDateTime& d) { return DateToDisplay(d.date()); }

// The client-group condition of the selection; 9999 takes every group.
QString GroupCondition(int group) {
  // The "1" is a true condition in SQL, so the text fits after AND and after WHERE alike.
  return group == 9999 ? QStringLiteral("1") : QStringLiteral("c.client_group_id = %1").arg(group);
}

// CreateGenTables, DropGenTables and the period query all take their names from here, which keeps
// them on the same pair of tables. Kind "a" with code 42007 gives inv_gen_a_42007.
QString TableName(const char* kind, int code) {
  return QStringLiteral("inv_gen_%1_%2").arg(QLatin1String(kind)).arg(code);
}

// Lookups of the selection, built once per run.
struct TInvoicedIndex {
  QSet<int> locations;
  QSet<QString> contracts;
  bool Has(int location, const QString& contract) const {
    // One matching key is enough, the same rule as in IsContractInvoiced. The rows loaded for the
    // index carry no empty contract number, so a candidate without a number can match through its
    // location id only.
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

double TMySQLHandler::BillingNow() const {
  // A clock set in FBillingClock replaces the system time for every rule that asks for "now"
  // through this method: the loyalty end, the start-date limit and IsTodayWithin.
  return FBillingClock ? FBillingClock() : DateTimeToDayNumber(QDateTime::currentDateTime());
}

void TMySQLHandler::BillingLog(const QString& text) const {
  Log(text);
  if (FBillingLogSink) FBillingLogSink(text);
}

// Refuses a contract whose start falls in a month after the billing month: with March billed, a
// start on 31 March passes and one on 1 April does not. An unset start passes. pastLoyalty is
// worked out first and is therefore filled in on a refusal too; it stays false without a start,
// because IsPastLoyalty needs a valid one.
bool TMySQLHandler::IsContractBillable(int durationMonths, int locationId, double contractStart, bool& pastLoyalty) {
  const QDateTime start = FromDayNumber(contractStart);
  pastLoyalty = start.isValid() && IsPastLoyalty(FromDayNumber(BillingNow()), start, durationMonths);
  const QDate month = DayNumberToDate(FBillingMonth);
  if (!start.isValid() || StartsByBillingMonth(start.date(), month)) return true;
  BillingLog(QStringLiteral("[%1] mar volt szamlazva!").arg(locationId));
  return false;
}

// The common judgement behind CheckBillingRange and LoadBillableLocations. The tests run from
// cheap to costly: position and order of the period, then status, and firstInv last, so a callback
// that queries the database runs only for periods that passed everything else.
bool RangeCheckWith(const TMySQLHandler& h, const QString& status, int locationId, const QDateTime& start,
                    const QDateTime& end, const QDateTime& contractStart, const QDate& month,
                    const std::function<std::optional<QDateTime>()>& firstInv) {
  const TRangeCheck r = EvaluateBillingRange(status, start, end, contractStart, month);
  h.BillingLog(QStringLiteral("[%1] szamlazas tartomany vizsgalat:").arg(locationId));
  h.BillingLog(QStringLiteral("X: %1 - %2").arg(Short(r.start), Short(r.end)));
  h.BillingLog(QStringLiteral("Y: %1 - %2").arg(Short(r.first), Short(r.last)));
  h.BillingLog(QStringLiteral("Mindketto ertek kilog a tartomanybol: ") + Bool(r.outside));
  // The value logged next joins both tests, so False there can also mean that the period lies
  // wholly outside the month.
  bool result = !r.outside && r.ordered;
  h.BillingLog(QStringLiteral("Finish > Start: ") + Bool(result));
  if (result) result = r.statusBillable;
  if (result) {
    const std::optional<QDateTime> first = firstInv();
    // The first day of the billing month is compared, not the period's own start. With first_inv
    // on 15 March the March run is refused (1 March is earlier) and April is the first month to
    // pass; with first_inv on 1 March, March passes already. No options row or an unset date sets
    // no limit.
    if (first && first->isValid() && r.first.date() < first->date()) {
      h.BillingLog(QStringLiteral("Nem szamlazhatunk meg most (%1 > %2)").arg(Short(*first), Short(r.first)));
      result = false;
    }
  }
  h.BillingLog(QStringLiteral("RESULT = %1 [status: %2]").arg(Bool(result), status));
  return result;
}

// Takes day numbers, where 0 means not set, and judges against the month in FBillingMonth.
// first_inv is queried inside the callback, hence at most once per call and not at all for a
// period refused earlier.
bool TMySQLHandler::CheckBillingRange(const QString& status, int locationId, double start, double end,
                                      double contractStart) {
  return RangeCheckWith(*this, status, locationId, FromDayNumber(start), FromDayNumber(end),
                        FromDayNumber(contractStart), DayNumberToDate(FBillingMonth),
                        [&]() -> std::optional<QDateTime> {
                          auto set = Connection().Select(
                              QStringLiteral("SELECT first_inv FROM locations_opts WHERE location_id = %1 LIMIT 1")
                                  .arg(locationId));
                          const TMySQLRow* row = FirstRow(set);
                          if (!row) return std::nullopt;
                          return RowDateTime(row, 0);
                        });
}

bool TMySQLHandler::CheckBillingRangeForItem(const QString& status, int locationId, double start, double end,
                                             double contractStart, double month) {
  const double kept = FBillingMonth;
  // CheckBillingRange reads its month from the member, so the member is swapped for the call and
  // put back afterwards; whatever reads FBillingMonth during the call sees the swapped month. A
  // month of 0 or less stands for the one before the billing month: May becomes April.
  FBillingMonth = month > 0 ? month : DateToDayNumber(DayNumberToDate(FBillingMonth).addMonths(-1));
  const bool result = CheckBillingRange(status, locationId, start, end, contractStart);
  FBillingMonth = kept;
  return result;
}

// Copies the state history into table a and the location and ISP pairs into table b. The chain
// stops at the first statement that fails and may leave a table behind, so the caller has to call
// DropGenTables after a failure too. These are ordinary tables that outlive the connection until
// dropped. The indexes serve the period query, which joins on location_id and looks up the
// preceding datum for each history row.
bool TMySQLHandler::CreateGenTables(int code) {
  const QString a = TableName("a", code), b = TableName("b", code);
  TMySQLConnection& c = Connection();
  return c.Execute(QStringLiteral("CREATE TABLE %1 ENGINE=MEMORY SELECT * FROM inv_locationflow_view").arg(a)) &&
         c.Execute(QStringLiteral("CREATE INDEX idx_%1_location_id ON %1 (location_id)").arg(a)) &&
         c.Execute(QStringLiteral("CREATE INDEX idx_%1_datum ON %1 (datum)").arg(a)) &&
         c.Execute(QStringLiteral("CREATE TABLE %1 ENGINE=MEMORY SELECT location_id, isp_name_id "
                                  "FROM inv_view_location_isp").arg(b)) &&
         c.Execute(QStringLiteral("CREATE INDEX idx_%1_location_id ON %1 (location_id)").arg(b));
}

bool TMySQLHandler::DropGenTables(int code) {
  // Both results are stored before they are combined, so the second drop is tried even when the
  // first one fails. IF EXISTS lets this run after a half-finished CreateGenTables.
  const bool a = Connection().Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(TableName("a", code)));
  const bool b = Connection().Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(TableName("b", code)));
  return a && b;
}

bool TMySQLHandler::LoadInvoicedContractPeriods(TRowList& rows, bool previousMonth) {
  rows.clear();
  QDate month = DayNumberToDate(FBillingMonth);
  if (previousMonth) month = month.addMonths(-1);
  const QString first = Connection().Quote(Sql(FirstOfMonth(month)));
  const QString last = Connection().Quote(Sql(LastOfMonth(month)));
  // A period touches the month when it starts in it, ends in it, or reaches over both of its
  // edges. The third case is needed for long periods: 1 January to 31 March has neither end in
  // February, yet it covers February.
  const auto touches = [&](const QString& t) {
    return QStringLiteral("((%1.item_start BETWEEN %2 AND %3) OR (%1.item_end BETWEEN %2 AND %3) OR "
                          "(%1.item_start < %2 AND %1.item_end > %3))").arg(t, first, last);
  };
  // Unions the cached invoice items with the items of final invoices. The cached half fills
  // columns 1 and 2 and the final half columns 3 and 4, so both fit invoiced_col; the location id
  // and contract number keep their place in each. Correction invoices and items without a contract
  // number are left out of both halves. Repeated rows do no harm, since the list serves only to
  // look up whether something matches.
  Connection().SelectRows(
      &rows, QStringLiteral("SELECT c.location_id, ci.item_start, ci.item_end, NULL, NULL, ci.ctrnr FROM inv_cache_items ci "
                            "JOIN inv_cache c ON c.id = ci.inv_cache_id WHERE c.korrekcios = 0 AND ci.ctrnr <> '' AND %1 "
                            "UNION ALL SELECT DISTINCT h.location_id, NULL, NULL, i.item_start, i.item_end, i.ctrnr "
                            "FROM inv_header_items i JOIN inv_main_header h ON h.inv_id = i.inv_id "
                            "WHERE h.stornozott = 0 AND h.omit = 0 AND h.storno = 0 AND h.inv_type = 0 "
                            "AND h.korrekcios = 0 AND i.ctrnr <> '' AND %2")
                 .arg(touches(QStringLiteral("ci")), touches(QStringLiteral("i"))));
  return true;
}

// A match on the location or on the contract number counts, so a contract number invoiced under
// another location also answers true. This scans the whole list on each call;
// LoadBillableLocations uses TInvoicedIndex for the same question.
bool TMySQLHandler::IsContractInvoiced(const TRowList& rows, int locationId, const QString& contractNumber) const {
  for (const auto& r : rows)
    if (IntAt(r.get(), invoiced_col::kLocationId) == locationId ||
        TextAt(r.get(), invoiced_col::kContract) == contractNumber)
      return true;
  return false;
}

bool TMySQLHandler::LoadLocationStartDates(TRowList& rows) {
  rows.clear();
  Connection().SelectRows(&rows, "SELECT location_id, start_date FROM inv_location_start_dates ORDER BY location_id");
  return true;
}

// The limit comes from today's month through BillingNow(), not from the billing month. On 10 May a
// start on 1 May gives true and one on 2 May gives false. A location without a row, or with an
// unset date, gives true.
bool TMySQLHandler::IsStartBeforeThisMonth(const TRowList& rows, int locationId) const {
  const QDate first = FirstOfMonth(DayNumberToDate(BillingNow()));
  for (const auto& r : rows)
    if (IntAt(r.get(), 0) == locationId) {
      const QDateTime start = RowDateTime(r.get(), 1);
      if (start.isValid() && start.date() > first) return false;
    }
  return true;
}

// Narrows the list in two stages: the candidates are first filtered in memory by earlier invoicing
// and start dates, then each survivor needs one state period that passes RangeCheckWith.
// pastLoyalty is filled in the first stage and not trimmed in the second, so it can name contracts
// that are no longer in locations. A failed read of the candidates returns false with both lists
// empty.
bool TMySQLHandler::LoadBillableLocations(QList<int>& locations, QList<int>& pastLoyalty, int clientGroupId) {
  locations.clear();
  pastLoyalty.clear();
  LoadModeItemIds();
  TRowList candidates;
  // The inner join on inv_view_location_isp drops contracts that have no row there. inv_clients is
  // joined with LEFT and postinv defaults to 0, so a contract without billing data stays in and is
  // treated as not in arrears.
  if (!Connection().SelectRows(
          &candidates,
          QStringLiteral("SELECT l.location_id, ic.last_inv_date, ic.last_cache_date, l.location_date, l.ctr_duration, "
                         "l.ctr_nr, IFNULL(ic.postinv, 0) FROM locations l JOIN clients c ON c.id = l.client_id "
                         "JOIN inv_view_location_isp isp ON isp.location_id = l.location_id "
                         "LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
                         "WHERE c.client_status NOT IN ('deleted', 'invisible') AND %1 AND l.billing_omit = 0")
              .arg(GroupCondition(clientGroupId))))
    return false;
  BillingLog(QStringLiteral("POSSIBLE CONTRACTS: %1").arg(candidates.size()));

  TRowList thisMonth, previousMonth, startDates;
  LoadInvoicedContractPeriods(thisMonth, false);
  LoadInvoicedContractPeriods(previousMonth, true);
  LoadLocationStartDates(startDates);
  // The lists are searched once per candidate: indexed here, same answers.
  const TInvoicedIndex invoicedNow = IndexOf(thisMonth), invoicedBefore = IndexOf(previousMonth);
  // Holds the ids for which IsStartBeforeThisMonth would answer false, gathered once so that the
  // loop below does not scan the start dates for each candidate.
  QSet<int> startsLater;
  const QDate currentFirst = FirstOfMonth(DayNumberToDate(BillingNow()));
  for (const auto& r : startDates) {
    const QDateTime s = RowDateTime(r.get(), 1);
    if (s.isValid() && s.date() > currentFirst) startsLater.insert(IntAt(r.get(), 0));
  }

  for (const auto& c : candidates) {
    const TMySQLRow* row = c.get();
    const int id = IntAt(row, candidate_col::kLocationId);
    const QString contract = TextAt(row, candidate_col::kContract);
    const bool arrears = IntAt(row, candidate_col::kArrears) == 1;
    // A contract with postinv = 1 is compared with what was invoiced for the month before the
    // billing month, the others with the billing month itself. In a May run an item covering April
    // therefore stops the first kind and leaves the second.
    if ((arrears ? invoicedBefore : invoicedNow).Has(id, contract)) continue;
    if (startsLater.contains(id)) continue;
    bool past = false;
    if (!IsContractBillable(IntAt(row, candidate_col::kDuration), id,
                            ToDayNumber(RowDateTime(row, candidate_col::kStart)), past))
      continue;
    locations << id;
    if (past) pastLoyalty << id;
  }
  // Leaves before any table is created, so there is nothing to drop here.
  if (locations.isEmpty()) return true;

  const int userId = Settings().UserId();
  // User 7 with the random number 42 gets code 42007. For user ids below 1000 the last three
  // digits are the id, so two users cannot get the same code. bounded() excludes its upper end, so
  // the random part is at most 999998 and the product stays within an int.
  const int code = userId + 1000 * (FBillingRandom ? FBillingRandom(1, 999998)
                                                   : QRandomGenerator::global()->bounded(1, 999999));
  BillingLog(QStringLiteral("Table code: %1").arg(code));
  if (!CreateGenTables(code)) {
    ShowErrorMessage(QStringLiteral("Hiba történt a számla generálás előkészítése során!"));
    if (!DropGenTables(code))
      ShowErrorMessage(QStringLiteral("Hiba történt a számla generálás előkészítése során (adatbázis hiba)!"));
    return true;
  }
  const QString a = TableName("a", code), b = TableName("b", code);
  const QString group = GroupCondition(clientGroupId);
  TRowList periods;
  // The first half yields closed states: each ends at its datum and starts at the location's
  // previous datum, NULL for the earliest. The second half yields the current state from
  // locations, with no end. MySQL puts NULL last in descending order, so the current state closes
  // each location's list.
  const bool read = Connection().SelectRows(
      &periods,
      QStringLiteral("SELECT SQL_BUFFER_RESULT a.datum AS DATUM, a.status, "
                     "(SELECT MAX(p.datum) FROM %1 p WHERE p.location_id = a.location_id AND p.datum < a.datum) AS DATUMSTART, "
                     "l.location_date, a.location_id FROM %1 a JOIN %2 b ON b.location_id = a.location_id "
                     "JOIN locations l ON l.location_id = a.location_id JOIN clients c ON c.id = l.client_id WHERE %3 "
                     "UNION ALL SELECT NULL, l.status, l.last_date, l.location_date, l.location_id FROM locations l "
                     "JOIN %2 b ON b.location_id = l.location_id JOIN clients c ON c.id = l.client_id WHERE %3 "
                     "ORDER BY DATUM DESC")
          .arg(a, b, group));
  if (read) {
    // The rows of each location in list order; a location walks its own rows
    // from the last, so grouping them keeps the order the check sees.
    QHash<int, std::vector<const TMySQLRow*>> byLocation;
    // The map stores bare pointers into periods, so periods must stay alive and unchanged while
    // byLocation is in use.
    for (const auto& p : periods) byLocation[IntAt(p.get(), period_col::kLocationId)].push_back(p.get());
    QHash<int, std::optional<QDateTime>> firstInv;
    {
      TRowList opts;
      // One read for all contracts in place of a query per contract. When a location has several
      // rows, the first one read is kept.
      Connection().SelectRows(&opts, "SELECT location_id, first_inv FROM locations_opts");
      for (const auto& o : opts)
        if (!firstInv.contains(IntAt(o.get(), 0))) firstInv.insert(IntAt(o.get(), 0), RowDateTime(o.get(), 1));
    }
    const QDate month = DayNumberToDate(FBillingMonth);
    // Runs backwards because removeAt(i) shifts just the entries behind i, which have been visited
    // already.
    for (int i = locations.size() - 1; i >= 0; --i) {
      const int id = locations[i];
      bool billable = false;
      auto& rows = byLocation[id];
      // Rows are taken from the end: for rows ending 10 May, 3 February and NULL, the current
      // state is tried first, then February, then May. One passing period is enough and stops the
      // walk. A location without rows never enters the loop and is removed below.
      while (!rows.empty() && !billable) {
        const TMySQLRow* p = rows.back();
        rows.pop_back();
        billable = RangeCheckWith(*this, TextAt(p, period_col::kStatus), id, RowDateTime(p, period_col::kStart),
                                  RowDateTime(p, period_col::kEnd), RowDateTime(p, period_col::kContractStart),
                                  month, [&]() -> std::optional<QDateTime> {
                                    auto it = firstInv.constFind(id);
                                    return it == firstInv.constEnd() ? std::nullopt : *it;
                                  });
      }
      if (!billable) {
        BillingLog(QStringLiteral("<debug>: INV[%1] nem szamlazhato, mert vagy volt szamlazva elozo honapra, vagy "
                                  "pedig nincs ervenyes tetele.").arg(id));
        locations.removeAt(i);
      }
    }
  }
  if (!DropGenTables(code))
    ShowErrorMessage(QStringLiteral("Hiba történt a számla generálás előkészítése során (adatbázis hiba)!"));
  return true;
}

// The rate is stored per client, reached through the contract's client_id, so contracts of one
// client share it. A missing row and a NULL rate both give 1.
int TMySQLHandler::GetPayRateMonths(int locationId) {
  int months = 1;
  if (!Connection().SelectInt(months, QStringLiteral("SELECT IFNULL(il.pay_rate_month, 1) FROM locations l "
                                                     "JOIN inv_locations il ON il.original_client_id = l.client_id "
                                                     "WHERE l.location_id = %1 LIMIT 1").arg(locationId)))
    return 1;
  return months;
}

// The contract's own paymode in inv_clients goes before the client's in inv_locations, and the
// SzolgFizMod setting fills in when both are NULL. When the contract is not found, the result is
// false, payMode holds the setting, einvoiceMode is 0 and monthsPerInvoice is left as the caller
// passed it.
bool TMySQLHandler::GetLocationBillingMode(int locationId, int& payMode, int& monthsPerInvoice, int& einvoiceMode) {
  const int defaultMode = Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  payMode = defaultMode;
  einvoiceMode = 0;
  auto set = Connection().Select(
      QStringLiteral("SELECT COALESCE(ic.paymode, il.paymode, -1), IFNULL(lo.einvoice, 0), IFNULL(il.pay_rate_month, 1), "
                     "IFNULL(lo.no_paymode_disc, 0), IFNULL(lo.no_invmode_disc, 0), IFNULL(lo.no_invterm_disc, 0) "
                     "FROM locations l LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
                     "LEFT JOIN inv_locations il ON il.original_client_id = l.client_id "
                     "LEFT JOIN locations_opts lo ON lo.location_id = l.location_id WHERE l.location_id = %1 LIMIT 1")
          .arg(locationId));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return false;
  payMode = IntAt(row, 0);
  einvoiceMode = IntAt(row, 1);
  monthsPerInvoice = IntAt(row, 2);
  if (payMode == -1) payMode = defaultMode;
  // The option flags overwrite whatever was found, with values outside the normal modes: -2 for
  // payMode, -1 for the other two. -1 is not used for payMode because the query already uses it
  // for "no mode stored".
  if (IntAt(row, 3) > 0) payMode = -2;
  if (IntAt(row, 4) > 0) einvoiceMode = -1;
  if (IntAt(row, 5) > 0) monthsPerInvoice = -1;
  return true;
}

// Without a settings row the result is false and list keeps its earlier content; otherwise the
// content is replaced.
bool TMySQLHandler::LoadContractDurations(QStringList& list) {
  auto set = Connection().Select("SELECT param_value FROM settings WHERE param_name = 'ctr_durs_array'");
  const TMySQLRow* row = FirstRow(set);
  if (!row) return false;
  list = SplitCommaText(TextAt(row, 0));
  return true;
}

double TMySQLHandler::GetLocationDate(int locationId) {
  auto set = Connection().Select(
      QStringLiteral("SELECT location_date FROM locations WHERE location_id = %1").arg(locationId));
  return ToDayNumber(RowDateTime(FirstRow(set), 0));
}

// Gives the later of the contract date and the first installation. A contract of 10 January
// installed on 5 February starts on 5 February; installed on 3 January, it keeps 10 January. An
// unset contract date also yields to the installation date.
double TMySQLHandler::GetLocationStartDate(int locationId) {
  // The earliest installed date is sought in the current row and in the history of locations2. The
  // 1900 limit keeps zero dates out, as MIN would otherwise pick them.
  auto set = Connection().Select(
      QStringLiteral("SELECT l.location_date, (SELECT MIN(d) FROM (SELECT last_date AS d FROM locations "
                     "WHERE location_id = %1 AND status = 'installed' UNION ALL SELECT last_date FROM locations2 "
                     "WHERE location_no = %1 AND status = 'installed') s WHERE d > '1900-01-01') "
                     "FROM locations l WHERE l.location_id = %1").arg(locationId));
  const TMySQLRow* row = FirstRow(set);
  const QDateTime start = RowDateTime(row, 0), installed = RowDateTime(row, 1);
  if (installed.isValid() && (!start.isValid() || installed.date() > start.date()))
    return DateToDayNumber(installed.date());
  return ToDayNumber(start);
}

bool TMySQLHandler::LoadInvoicedPeriods(TRowList* rows) {
  return Connection().SelectRows(rows, "SELECT location_id, szolg_start, szolg_finish FROM inv_main_header "
                                       "WHERE storno = 0 AND stornozott = 0 AND inv_type = 0");
}

bool TMySQLHandler::LoadAllLocationsBrief(TRowList* rows) {
  return Connection().SelectRows(
      rows, "SELECT l.location_id, l.ctr_nr, c.name, cd.city_zip, cd.city_name, c.address, c.id FROM locations l "
            "JOIN inv_view_location_isp isp ON isp.location_id = l.location_id JOIN clients c ON c.id = l.client_id "
            "LEFT JOIN city_db cd ON cd.city_id = c.city_id");
}

bool TMySQLHandler::IsPeriodInvoiced(int, double, double) const { return false; }

// MAX over no rows is NULL, which comes out as 0. Unlike LoadInvoicedPeriods this does not filter
// on storno or stornozott, so those invoices count towards the latest date as well.
double TMySQLHandler::GetLatestInvoiceDate() {
  auto set = Connection().Select("SELECT MAX(keltdatum) FROM inv_main_header WHERE inv_type = 0");
  return ToDayNumber(RowDateTime(FirstRow(set), 0));
}

// Compares through DayOf on all three values, and both end days count as within.
bool TMySQLHandler::IsTodayWithin(double from, double to) const {
  const double today = DayOf(BillingNow());
  return DayOf(from) <= today && today <= DayOf(to);
}

double TMySQLHandler::GetInvoiceIssueDate(int invoiceId) {
  auto set = Connection().Select(
      QStringLiteral("SELECT keltdatum FROM inv_main_header WHERE inv_id = %1").arg(invoiceId));
  return ToDayNumber(RowDateTime(FirstRow(set), 0));
}

}  // namespace ledvik
