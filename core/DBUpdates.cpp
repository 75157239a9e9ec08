/*
 * Brings a database up to the running program at start and decides whether that program may work
 * on it. ApplyAll runs the numbered steps that have no marker row in settings yet, renews the
 * views around them, then completes the tavszamla text, the special extra items and the invoice
 * year. The SQL fragments at the top are shared by the views and by the overdue queries used
 * elsewhere, so both apply the same conditions. FStopped carries a stop from a step out through
 * RunStep. The version functions at the end work apart from this, comparing the stored program
 * version with the running one.
 */
#include "core/DBUpdates.h"

#include <QStringList>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/SqlResources.h"
#include "core/db/DbGuards.h"
#include "core/db/LockedCounter.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {
namespace {

// The live invoices of the reports: not cancelling, not cancelled, not a
// receipt, not left out; open amount = sum - paid.
TSql LiveInvoicesOf(const char* header) {
  return Sql("%1.storno = 0 AND %1.inv_type = 0 AND %1.stornozott = 0 AND %1.omit = 0",
             {TSql::Trusted(QLatin1String(header))});
}
// An inner join, so an invoice without its inv_main_extra row drops out of whatever is built on
// this. The aliases imh and ime are fixed here, and the column lists and conditions below rely on
// them.
constexpr const char* kInvoiceWithExtra =
    "inv_main_header imh JOIN inv_main_extra ime ON ime.inv_main_id = imh.inv_id AND ime.inv_main_id IS NOT NULL";

// Yields an SQL expression, not a number: a view built with it reads the setting each time it is
// queried, so a changed setting takes effect without renewing the view. MAX keeps the subquery to
// a single row even if the name is stored twice, and gives NULL when it is missing, which COALESCE
// turns into the fallback.
TSql SettingIntExpr(const char* name, const char* fallback = "0") {
  return Sql("COALESCE((SELECT MAX(CAST(param_value AS SIGNED)) FROM settings WHERE param_name = %1), %2)",
             {SqlText(QString::fromLatin1(name)), TSql::Trusted(fallback)});
}

// The columns shared by the overdue views, grouped per contract or per payer.
TSql OverdueColumns() {
  // Needs the aliases l, c and cd from OverdueFrom besides imh and ime. The invoice list comes out
  // like 2023/000012,2023/000015. MAX around the descriptive columns only reduces the group to one
  // value; for a payer with several contracts, status, username and ctr_nr may come from different
  // ones.
  return TSql(
      "GROUP_CONCAT(CONCAT(YEAR(imh.keltdatum), '/', LPAD(imh.inv_nr, 6, '0')) ORDER BY imh.keltdatum, imh.inv_nr "
      "SEPARATOR ',') AS szamlak, "
      "SUM(imh.sum - ime.payed_in) AS tartozas, MAX(l.status) AS status, MIN(imh.fizhatdatum) AS fizhat, "
      "MAX(l.username) AS username, MAX(l.ctr_nr) AS ctr_nr, MAX(c.name) AS name, "
      "MAX(CONCAT(cd.city_zip, ' ', cd.city_name)) AS cityname, MAX(c.address) AS address, "
      "MAX(imh.befiz_azon) AS client_id");
}

// With contractRowRequired false the join becomes a LEFT JOIN, so a debt still counts for its
// payer when its locations row is gone. Grouping per contract passes true and loses such invoices.
TSql OverdueFrom(bool contractRowRequired) {
  return Sql("%1 %2 JOIN locations l ON l.location_id = imh.location_id "
             "LEFT JOIN clients c ON c.id = imh.befiz_azon LEFT JOIN city_db cd ON cd.city_id = c.city_id",
             {TSql::Trusted(kInvoiceWithExtra), TSql::Trusted(contractRowRequired ? "" : "LEFT")});
}

// Both aliases must be joined in the caller's FROM. The comparison is strict, so settled and
// overpaid invoices stay out and cannot reduce the debt summed from the others.
TSql OpenNonCorrectionOf(const char* header, const char* extra) {
  return Sql("%1 AND %2.korrekcios = 0 AND %2.sum - %3.payed_in > 0",
             {LiveInvoicesOf(header), TSql::Trusted(QLatin1String(header)), TSql::Trusted(QLatin1String(extra))});
}

TSql OpenNonCorrection() { return OpenNonCorrectionOf("imh", "ime"); }

// Tests the total of the group, not single invoices. With a limit of 500, a payer owing 300 and
// 200 is not listed, while 300 and 201 is. Without the setting the limit is 0.
TSql OverdueLimit() { return Sql("HAVING SUM(imh.sum - ime.payed_in) > %1", {OverdueLimitValue()}); }

// condition: more of the WHERE (" AND ..."), nothing for the views.
TSql ClientOverdue(const TSql& columns, const TSql& extraJoin, const TSql& condition = TSql()) {
  // The condition follows the overdue test with no space between %4 and %6, so it has to bring its
  // own leading space. The waiting days and the contract's extension time play no part here: an
  // invoice counts as soon as its due date has passed.
  return Sql("SELECT %1 FROM %2 %3 WHERE %4%6 GROUP BY imh.befiz_azon %5",
             {columns, OverdueFrom(false), extraJoin, OverdueInvoiceCondition("imh", "ime"), OverdueLimit(), condition});
}

// A setting of 0, or none, lets each contract through. Otherwise a contract without an option row
// is dropped although the row is LEFT JOINed, because its NULL isp_name_id does not equal the
// setting.
TSql IspCondition() { return Sql("(%1 = 0 OR lo.isp_name_id = %1)", {SettingIntExpr("isp_name_id")}); }

// The option rows are materialized before the join (DISTINCT keeps them from
// being merged into it) and looked up by a key of their own: locations_opts,
// Nodrel's, has no index on location_id, and joined as it stands every
// contract was compared with every option row.
QList<TSql> IspViewStatements() {
  const TSql options("(SELECT DISTINCT id, location_id, isp_name_id FROM locations_opts)");
  return {
      Sql("CREATE OR REPLACE VIEW inv_view_client_isp AS SELECT l.client_id, MAX(lo.isp_name_id) AS isp_name_id "
          "FROM locations l "
          "LEFT JOIN %2 lo ON lo.location_id = l.location_id WHERE %1 GROUP BY l.client_id",
          {IspCondition(), options}),
      Sql("CREATE OR REPLACE VIEW inv_view_location_isp AS SELECT l.location_id, "
          "COALESCE(MAX(lo.isp_name_id), 0) AS isp_name_id FROM locations l "
          "LEFT JOIN %2 lo ON lo.location_id = l.location_id WHERE %1 GROUP BY l.location_id",
          {IspCondition(), options}),
  };
}

// Example for the overdue view per contract: an invoice due on 10 March with 5 waiting days gives
// 15 March, and an extension to 20 March is later, so it is listed only once 20 March has begun.
// With -1 waiting days the date would be 31 March. The 1999 date stands in for a missing
// extension, since GREATEST returns NULL if one argument is NULL and the invoice would never be
// listed.
QList<TSql> ViewStatements() {
  const TSql live = LiveInvoicesOf("imh");
  const TSql withExtra(kInvoiceWithExtra);
  const TSql openItems = Sql(
      "SELECT imh.location_id, YEAR(imh.keltdatum) AS ev, imh.inv_nr, imh.sum - ime.payed_in AS tartozas, "
      "DATE(imh.fizhatdatum) AS fizhat, imh.befiz_azon AS client_id FROM %1 "
      "WHERE %2 AND imh.sum - ime.payed_in > 0 ORDER BY imh.location_id",
      {withExtra, live});
  // Overdue per contract: the later of due date plus the waiting days (-1: to
  // the end of the due date's month) and the contract's extension time.
  const TSql overdueByContract = Sql(
      "SELECT %1 FROM %2 WHERE %3 AND GREATEST("
      "CAST(IF(%4 = -1, LAST_DAY(imh.fizhatdatum), DATE_ADD(imh.fizhatdatum, INTERVAL %4 DAY)) AS DATETIME), "
      "CAST(COALESCE((SELECT MAX(loh.time_ext) FROM locations_outdate_helper loh WHERE loh.location_id = imh.location_id), "
      "'1999-01-01') AS DATETIME)) < NOW() GROUP BY imh.location_id %5",
      {OverdueColumns() + ", imh.location_id", OverdueFrom(true), OpenNonCorrection(),
       SettingIntExpr("notice_outdate_wait"), OverdueLimit()});
  // CREATE OR REPLACE lets the whole list run again at any start. The filtered client view joins
  // view_params on CONNECTION_ID(), so the payer ids must be put there over the same connection
  // that reads the view, each once, as a repeated id would multiply the sums. The balance is
  // client_brought minus open amounts plus what is left of the tulfiz rows: 1000 - 3000 + 500
  // gives -1500. Its COALESCEs keep one missing part from making the whole balance NULL.
  return QList<TSql>{
      TSql("CREATE OR REPLACE VIEW inv_locationflow_view AS "
           "SELECT location_id, client_id, package_id, status, last_date AS datum, ip_address FROM locations "
           "UNION SELECT location_no AS location_id, client_id, package_id, status, last_date AS datum, "
           "ip_address FROM locations2 WHERE IFNULL(package_id, 0) <> 0 AND IFNULL(client_id, 0) <> 0"),
      Sql("CREATE OR REPLACE VIEW location_tartozas AS SELECT imh.location_id, "
          "SUM(imh.sum - ime.payed_in) AS tartozas, MAX(imh.fizhatdatum) AS fizhat FROM %1 WHERE %2 "
          "GROUP BY imh.location_id",
          {withExtra, live}),
      TSql("CREATE OR REPLACE VIEW csop_besz_details AS SELECT g.grp_id, g.duplum, g.datum AS grpdatum, "
           "g.sorszam AS grpsorszam, i.inv_id, i.sorszam AS itemsorszam, i.status, i.befizdatum, imh.inv_nr, "
           "imh.keltdatum, imh.fizhatdatum, imh.pu_rendezendo, c.name, cd.city_zip, cd.city_name, c.address, "
           "c.bank_account_number, i.last_code, imh.befiz_azon AS client_id, imh.sum - ime.payed_in AS tartozas, "
           "lo.csop_besz_kod, lo.csop_besz_nev, c.pid, imh.stornozott FROM inv_csop_befiz_grp g "
           "LEFT JOIN inv_csop_befiz_items i ON i.grp_id = g.grp_id LEFT JOIN inv_main_header imh ON imh.inv_id = i.inv_id "
           "LEFT JOIN clients c ON c.id = imh.befiz_azon LEFT JOIN city_db cd ON cd.city_id = c.city_id "
           "LEFT JOIN inv_main_extra ime ON ime.inv_main_id = imh.inv_id "
           "LEFT JOIN locations_opts lo ON lo.location_id = imh.location_id WHERE imh.storno = 0"),
      "CREATE OR REPLACE VIEW location_tartozas_advanced AS " + openItems,
      "CREATE OR REPLACE VIEW location_tartozas_advanced_ver2 AS " + openItems,
      "CREATE OR REPLACE VIEW location_tartozas_lejart AS " + overdueByContract,
      "CREATE OR REPLACE VIEW location_tartozas_lejart_client AS " + ClientOverdue(OverdueColumns(), TSql()),
      "CREATE OR REPLACE VIEW location_tartozas_lejart_client_filtered AS " +
          ClientOverdue(OverdueColumns(),
                        TSql("JOIN view_params vp ON vp.view_name = 'location_tartozas_lejart_client_filtered' "
                             "AND vp.connection_id = CONNECTION_ID() AND vp.param_int1 = imh.befiz_azon")),
      "CREATE OR REPLACE VIEW location_tartozas_lejart_client_short AS " +
          ClientOverdue(TSql("MAX(imh.befiz_azon) AS client_id, SUM(imh.sum - ime.payed_in) AS tartozas, "
                             "MIN(imh.fizhatdatum) AS fizhat"),
                        TSql()),
      Sql("CREATE OR REPLACE VIEW inv_folyoszamla_egyenleg_ver1 AS SELECT c.id AS client_id, "
          "COALESCE((SELECT ci.client_brought FROM client_info ci WHERE ci.client_id = c.id LIMIT 1), 0) "
          "- COALESCE((SELECT SUM(imh.sum - ime.payed_in) FROM %1 WHERE imh.befiz_azon = c.id AND imh.storno = 0 "
          "AND imh.stornozott = 0 AND imh.inv_type = 0 AND imh.omit = 0), 0) "
          "+ COALESCE((SELECT SUM(t.tulfiz_value - t.tulfiz_dec) FROM inv_main_tulfizetes t WHERE t.client_id = c.id), 0) "
          "AS egyenleg FROM clients c WHERE c.client_status <> 'deleted' ORDER BY c.id",
          {withExtra}),
  } + IspViewStatements();
}

// A catalogue entry is recognised by flag alone; name and unit are only its starting texts, UTF-8
// literals that must be decoded with fromUtf8.
struct SpecialItem {
  int flag;
  const char* name;
  const char* unit;
};

// A flag added here must also go into the IN list in EnsureSpecialExtraItems. Otherwise its row is
// never found there and another one is inserted at each start.
const SpecialItem kSpecialItems[] = {
    {2, "Visszakapcsolási díj", "db"},
    {5, "VOIP telefon díj", "db"},
    {6, "VOIP telefon adó", "db"},
    {7, "VOIP szolgáltatás díja", "db"},
    {8, "Normál szám használati díj", "db"},
    {9, "Fizetési felszólítás díja", "db"},
    {10, "Fizetési mód kedvezmény", "hó"},
    {11, "Fizetési mód díja", "hó"},
    {12, "Számlázási mód kedvezménye", "hó"},
    {13, "Számlázási mód díja", "hó"},
    {14, "Többhavi számlázás kedvezménye", "hó"},
    {15, "Többhavi számlázás díja", "hó"},
};

}  // namespace

// The aliases are parameters so that queries with other names for the two tables can use the same
// rule as the views. They are spliced in as SQL, so pass alias names written in code, not input.
TSql OverdueInvoiceCondition(const char* header, const char* extra) {
  return Sql("%1 AND %2.fizhatdatum < NOW()", {OpenNonCorrectionOf(header, extra), TSql::Trusted(QLatin1String(header))});
}

TSql OverdueLimitValue() { return SettingIntExpr("notice_outdate_limit"); }

// payerCondition is placed behind an AND, so it must not be empty, and one containing OR needs its
// own parentheses. It may refer to the aliases of OverdueFrom, such as imh.befiz_azon.
TSql ClientOverdueSelect(const TSql& payerCondition) {
  return ClientOverdue(TSql("MAX(imh.befiz_azon) AS client_id, SUM(imh.sum - ime.payed_in) AS tartozas"), TSql(),
                       Sql(" AND %1", {payerCondition}));
}

TDBUpdates::TDBUpdates(TMySQLConnection& connection, TDBUpdateOptions options)
    : FConnection(connection), FOptions(std::move(options)) {
  // The date comes through a replaceable function, so a caller can have the year check run as if
  // on another day.
  if (!FOptions.today) FOptions.today = [] { return QDate::currentDate(); };
}

// The namespace is needed: a plain Log would find this method again and recurse.
void TDBUpdates::Log(const QString& text) const { ledvik::Log(QStringLiteral("<DBUpdates>: ") + text); }

// False means that the program should end, either because a step set FStopped or because the year
// rollover was declined. Failed statements do not lead to false by themselves.
bool TDBUpdates::ApplyAll() {
  FExitCode = 0;
  FStopped = false;
  // The views are renewed before the steps too, so a run that a step ends
  // leaves them current; a database no step has run on yet has none of the
  // tables they read, and gets them after its steps only.
  if (!IsStepPending(MarkerName(1))) CreateViews();
  for (int step = 1; step <= kStepCount; ++step)
    if (!RunStep(step)) return false;
  // Steps may have changed the tables the views read, so the views are renewed once more on the
  // final schema.
  CreateViews();
  ApplyTavszamlaText();
  EnsureSpecialExtraItems();
  // Comes last because it may ask the user; a No then leaves the rest of the work done.
  return CheckInvoiceYear();
}

// The key is stored in the database, as in ledvik_sql_12, so a changed prefix or renumbered steps
// would make finished steps run again.
QString TDBUpdates::MarkerName(int step) { return QStringLiteral("ledvik_sql_") + QString::number(step); }

// The mere presence of the row counts, not its value. A failed read also counts as pending, which
// covers a database that has no settings table yet.
bool TDBUpdates::IsStepPending(const QString& marker) {
  auto rows = FConnection.Select(Sql("SELECT param_value FROM settings WHERE param_name = %1", {SqlText(marker)}));
  return !rows || rows->RowCount() == 0;
}

// A schema statement may fail where its change is there already (a column
// added by hand); the connection logs it and the steps go on.
void TDBUpdates::MarkStepDone(const QString& marker) {
  (void)FConnection.Execute(Sql("INSERT INTO settings (param_name, param_value) VALUES (%1, '1')", {SqlText(marker)}));
}

void TDBUpdates::ExecSQL(const TSql& statement) { (void)FConnection.Execute(statement); }
void TDBUpdates::Exec(const TSql& statement) { (void)FConnection.Execute(statement); }

// A failed query gives false, the same answer as for a missing column. DATABASE() keeps a table of
// the same name in another schema from matching.
bool TDBUpdates::HasColumn(const QString& table, const QString& column) {
  int count = 0;
  return FConnection.SelectInt(count, Sql("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "
                                          "DATABASE() AND table_name = %1 AND column_name = %2",
                                          {SqlText(table), SqlText(column)})) &&
         count > 0;
}

// Returns 0 for a failed query too, so 0 does not prove that there are no rows.
int TDBUpdates::QueryRowCount(const TSql& query) {
  auto rows = FConnection.Select(query);
  return rows ? rows->RowCount() : 0;
}

// A missing setting and a failed read both give 0, so callers cannot tell them from a stored 0.
int TDBUpdates::SettingInt(const QString& name) {
  auto rows = FConnection.Select(Sql("SELECT param_value FROM settings WHERE param_name = %1", {SqlText(name)}));
  if (!rows || rows->RowCount() == 0) return 0;
  TMySQLField* value = rows->GetRow(0)->GetField(0);
  return value ? value->AsInteger() : 0;
}

// Each view is a statement of its own and Exec drops the result, so one that fails does not keep
// the others from being renewed.
void TDBUpdates::CreateViews() {
  for (const TSql& view : ViewStatements()) Exec(view);
}

void TDBUpdates::CreateIspViews() {
  for (const TSql& view : IspViewStatements()) Exec(view);
}

// A stored text wins. Without one, the resource text is used and stored; after a failed read it
// serves for this run only. Either way the result is published through Program().
void TDBUpdates::ApplyTavszamlaText() {
  auto rows = FConnection.Select("SELECT param_value FROM settings WHERE param_name = 'tavszamla_text'");
  if (rows && rows->RowCount() > 0) {
    // An older copy wrote the text quoted.
    FTavszamlaText = DequotedText(rows->GetRow(0)->GetField(0)->AsString());
  } else {
    FTavszamlaText = TextResource(QStringLiteral("TAVSZAMLAKIALL"));
    // A failed read must not add a second row next to an existing one.
    if (rows)
      Exec(Sql("INSERT INTO settings (param_name, param_value) VALUES ('tavszamla_text', %1)", {SqlText(FTavszamlaText)}));
  }
  Program().tavszamlaKiall = FTavszamlaText;
}

// Inserts a row named '-' just to obtain an id; the caller fills in the real values and must treat
// an id of 0 or less as failure.
int TDBUpdates::NewExtraItemId(int afakulcs) {
  return FConnection.InsertGetId(Sql("INSERT INTO inv_cache_extra_items (name, afakulcs) VALUES ('-', %1)", {afakulcs}),
                                 "SELECT MAX(id) FROM inv_cache_extra_items");
}

// Adds only the flags that no row carries yet, so existing items keep whatever name and price they
// have been given.
void TDBUpdates::EnsureSpecialExtraItems() {
  auto present = FConnection.Select(
      "SELECT DISTINCT flag FROM inv_cache_extra_items WHERE flag IN (2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)");
  if (!present) return;  // no catalogue table: nothing to complete
  QList<int> have;
  for (int i = 0; i < present->RowCount(); ++i) have << present->GetRow(i)->GetField(0)->AsInteger();
  const int afa = SettingInt(QStringLiteral("SzolgAFA"));
  for (const SpecialItem& item : kSpecialItems) {
    if (have.contains(item.flag)) continue;
    const int id = NewExtraItemId(afa);
    if (id <= 0) continue;
    // The pay-mode and invoice-mode items are prorated by days, like those
    // that existed when that column was introduced.
    const bool prorated = item.flag >= 10 && item.flag <= 13;
    // Flag 6 gets afakulcs 0, replacing the rate NewExtraItemId inserted; the others keep the
    // SzolgAFA setting. Flags 10 to 13 get naposithato 1, while 14 and 15 get 0.
    Exec(Sql("UPDATE inv_cache_extra_items SET name = %1, mertekegyseg = %2, price = 0, kod = '', "
             "afakulcs = %3, flag = %4, naposithato = %5 WHERE id = %6",
             {SqlText(QString::fromUtf8(item.name)), SqlText(QString::fromUtf8(item.unit)), item.flag == 6 ? 0 : afa,
              item.flag, prorated ? 1 : 0, id}));
  }
}

int TDBUpdates::GetInvoiceYear() {
  int year = -1;
  (void)FConnection.SelectInt(year, "SELECT param_value FROM settings WHERE param_name = 'inv_year'");  // -1 unread
  return year;
}

// Returns false only when the user declines the rollover. With 2023 stored and today in 2024 it
// asks; with 2024 stored, or a later year because the clock is behind, it passes silently. A gap
// of several years is still a single question and a single reset.
bool TDBUpdates::CheckInvoiceYear() {
  const int y = FOptions.today().year();
  const int stored = GetInvoiceYear();
  if (stored <= 0) {
    Exec(Sql("INSERT INTO settings (param_name, param_value) VALUES ('inv_year', %1)", {SqlText(QString::number(y))}));
    return true;
  }
  if (stored >= y) return true;
  const QString ys = QString::number(y);
  const bool yes = AskYesNoLines({
      QStringLiteral("Új számlázási év indult (") + ys +
          QStringLiteral("), kívánja a számlaszámokhoz tartozó számlálókat nullázni?"),
      QString(),
      QStringLiteral("Amennyiben IGEN, a számlázó a továbbiakban a(z) ") + ys + QStringLiteral("/000001, illetve p") +
          ys + QStringLiteral("/000001 számozással fogja kezdeni a számlák kiállítását."),
      QStringLiteral("Ha NEM kívánja nullázni a számlálókat, akkor a program kilép."),
  });
  // The stored year is left as it is, so the question returns at the next start. Exit code 0 makes
  // this an ordinary end, not an error.
  if (!yes) {
    Log(QStringLiteral("Invoice year rollover declined, terminating"));
    FExitCode = 0;
    FStopped = true;
    return false;
  }
  ResetInvoiceCounters(y);
  ShowInfoMessage(QStringLiteral("A számlálók nullázva lettek, a következő számlaszámok ezek lesznek: ") + ys +
                  QStringLiteral("/000001, illetve p") + ys + QStringLiteral("/000001."));
  return true;
}

// Example: two clients both move 2023 to 2024. Once the first has committed, the second's
// condition reads 2024 < 2024, it changes no row and leaves the counters alone. Without that test
// it would zero them again after the first had perhaps issued invoices, and numbers would repeat.
bool TDBUpdates::ResetInvoiceCounters(int year) {
  // Two operators may both have answered Yes: only the one whose conditional
  // move of inv_year changes the row resets, and all of it or none.
  TTransaction transaction(FConnection);
  if (!transaction.Ok()) return false;
  // Through Execute, so the move is audited like the resets that follow.
  const bool moved = FConnection.Execute(Sql("UPDATE settings SET param_value = %1 WHERE param_name = 'inv_year' "
                                             "AND CAST(param_value AS SIGNED) < %2",
                                             {SqlText(QString::number(year)), year})) &&
                     FConnection.AffectedRows() == 1;
  if (!moved) {
    Log(QStringLiteral("Invoice counters already reset for %1 by another client").arg(year));
    return false;
  }
  // Commit is reached only if the counters were reset, so the new year is not stored without them.
  return ResetYearCounters(FConnection) && transaction.Commit();
}

// Returns true to go on with the next step, also when this one was skipped. Steps 64 and 65 are
// passed over without a marker while isp_name_id is not 0, so they remain pending and would run if
// the setting became 0.
bool TDBUpdates::RunStep(int step) {
  using Step = void (TDBUpdates::*)();
  // Position gives the step number: step 1 is entry 0. Append new steps at the end and raise
  // kStepCount with them; too many entries do not compile, but too few leave null pointers that
  // would be called.
  static constexpr Step kSteps[kStepCount] = {
      &TDBUpdates::Update1,  &TDBUpdates::Update2,  &TDBUpdates::Update3,  &TDBUpdates::Update4,
      &TDBUpdates::Update5,  &TDBUpdates::Update6,  &TDBUpdates::Update7,  &TDBUpdates::Update8,
      &TDBUpdates::Update9,  &TDBUpdates::Update10, &TDBUpdates::Update11, &TDBUpdates::Update12,
      &TDBUpdates::Update13, &TDBUpdates::Update14, &TDBUpdates::Update15, &TDBUpdates::Update16,
      &TDBUpdates::Update17, &TDBUpdates::Update18, &TDBUpdates::Update19, &TDBUpdates::Update20,
      &TDBUpdates::Update21, &TDBUpdates::Update22, &TDBUpdates::Update23, &TDBUpdates::Update24,
      &TDBUpdates::Update25, &TDBUpdates::Update26, &TDBUpdates::Update27, &TDBUpdates::Update28,
      &TDBUpdates::Update29, &TDBUpdates::Update30, &TDBUpdates::Update31, &TDBUpdates::Update32,
      &TDBUpdates::Update33, &TDBUpdates::Update34, &TDBUpdates::Update35, &TDBUpdates::Update36,
      &TDBUpdates::Update37, &TDBUpdates::Update38, &TDBUpdates::Update39, &TDBUpdates::Update40,
      &TDBUpdates::Update41, &TDBUpdates::Update42, &TDBUpdates::Update43, &TDBUpdates::Update44,
      &TDBUpdates::Update45, &TDBUpdates::Update46, &TDBUpdates::Update47, &TDBUpdates::Update48,
      &TDBUpdates::Update49, &TDBUpdates::Update50, &TDBUpdates::Update51, &TDBUpdates::Update52,
      &TDBUpdates::Update53, &TDBUpdates::Update54, &TDBUpdates::Update55, &TDBUpdates::Update56,
      &TDBUpdates::Update57, &TDBUpdates::Update58, &TDBUpdates::Update59, &TDBUpdates::Update60,
      &TDBUpdates::Update61, &TDBUpdates::Update62, &TDBUpdates::Update63, &TDBUpdates::Update64,
      &TDBUpdates::Update65, &TDBUpdates::Update66, &TDBUpdates::Update67, &TDBUpdates::Update68, &TDBUpdates::Update69,
      &TDBUpdates::Update70, &TDBUpdates::Update71, &TDBUpdates::Update72, &TDBUpdates::Update73,
      &TDBUpdates::Update74, &TDBUpdates::Update75, &TDBUpdates::Update76, &TDBUpdates::Update77,
  };
  if (step < 1 || step > kStepCount) return true;
  // Steps 64 and 65 belong to databases that only one provider uses.
  if ((step == 64 || step == 65) && SettingInt(QStringLiteral("isp_name_id")) != 0) return true;
  const QString marker = MarkerName(step);
  if (!IsStepPending(marker)) return true;
  // Written before the step runs, so once the marker is stored the step is not tried again,
  // whatever its statements did.
  MarkStepDone(marker);
  (this->*kSteps[step - 1])();
  return !FStopped;
}

// ---- version gate ----

QString GetProgramVersion() { return VersionText() + QStringLiteral(".0"); }

// Without a connection or a stored row the answer is 1.0.0, the low starting point that lets a
// program of that version or newer in.
QString GetDatabaseVersion(TMySQLConnection& connection) {
  if (!connection.Connected()) return QStringLiteral("1.0.0");
  auto rows = connection.Select("SELECT param_value FROM settings WHERE param_name = 'ledvik_version'");
  if (!rows || rows->RowCount() == 0) return QStringLiteral("1.0.0");
  return rows->GetRow(0)->GetField(0)->AsString();
}

qint64 VersionToNumber(const QString& version) {
  QString text = version.trimmed();
  if (const qsizetype space = text.lastIndexOf(u' '); space >= 0) text = text.mid(space + 1);
  QStringList parts = text.split(u'.');
  while (parts.size() < 3) parts << QStringLiteral("0");
  qint64 number = 0;
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    const qint64 part = parts[i].toLongLong(&ok);
    number = number * 100 + (ok ? part : 0);
  }
  return number;
}

int CompareVersions(const QString& a, const QString& b) {
  const qint64 x = VersionToNumber(a);
  const qint64 y = VersionToNumber(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Deleting first leaves a single row even if there were several. The transaction matters because a
// delete without its insert would make the database read as 1.0.0 and admit older programs.
void StoreProgramVersion(TMySQLConnection& connection, const QString& version) {
  if (!connection.Connected()) return;
  // The version is written again at every start; the two go together.
  TTransaction tx(connection);
  if (tx.Ok() && connection.Execute("DELETE FROM settings WHERE param_name = 'ledvik_version'") &&
      connection.Execute(Sql("INSERT INTO settings (param_name, param_value) VALUES ('ledvik_version', %1)",
                             {SqlText(version)})))
    (void)tx.Commit();  // a refused commit has rolled back and is logged
}

bool TestLoginVersion(TMySQLConnection& connection, const QString& programVersion) {
  const QString program = programVersion.isEmpty() ? GetProgramVersion() : programVersion;
  const QString database = GetDatabaseVersion(connection);
  const int order = CompareVersions(program, database);
  if (order > 0) StoreProgramVersion(connection, program);
  return order >= 0;
}

}  // namespace ledvik
