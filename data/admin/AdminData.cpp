// The data handler's administration data: restore points ordered through the
// server agent, the release notes the program carries as news, the bug list,
// the agent's file list and the deletion of every invoice and payment.
#include <QFile>

#include "core/Constants.h"
#include "core/Log.h"
#include "data/admin/AdminData.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/db/LockedCounter.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "core/net/TAgentClient.h"
#include "data/LocalRestorePoints.h"

// The release notes live in a static library: referenced here so they register.
static void InitReleaseNotes() { Q_INIT_RESOURCE(ReleaseNotes); }

namespace ledvik {
namespace {

QString ReleaseNote(const QString& resourceName) {
  // The static local makes the registration run once, on the first call, and before any resource
  // is opened.
  static const bool registered = (InitReleaseNotes(), true);
  (void)registered;
  // Resource names are asked for without regard to case.
  QFile file(QStringLiteral(":/news/") + resourceName.toLower());
  // A resource that cannot be opened gives an empty text rather than an error, so InsertNews goes
  // on with empty data.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString SessionText(TSystemSettings& s, const char* name) {
  // A value the session does not hold comes back as an empty string, so NewBug can still write its
  // row without a user name.
  const TSettingElement* e = s.GetSessionValue(QString::fromLatin1(name));
  return e ? e->AsString() : QString();
}

}  // namespace

const QStringList& ReleaseNoteVersions() {
  static const QStringList versions = [] {
    QStringList v;
    // The bound is inclusive: a kBuildNumber of 2 would give "8.0", "8.1" and "8.2". Raising the
    // constant makes InitReleaseNews look for a news row of the new version too.
    for (int minor = 0; minor <= kBuildNumber; ++minor) v << QStringLiteral("8.%1").arg(minor);
    return v;
  }();
  return versions;
}

QString BugStatusName(int statusCode) {
  // LoadBugs filters on the texts "finished" and "failed", so changing either here without its
  // WHERE clause would bring closed bugs back into the open list. Codes outside 1 to 3, zero
  // included, become "noticed".
  switch (statusCode) {
    case 1: return QStringLiteral("working");
    case 2: return QStringLiteral("finished");
    case 3: return QStringLiteral("failed");
    default: return QStringLiteral("noticed");
  }
}

// ---------------------------------------------------------------- restore points

QString TAdminData::FirstValue(const TSql& sql) {
  TRowList rows;
  // A failed query and one without rows both give an empty string, so the caller cannot tell them
  // apart and falls back on its own default.
  if (!QueryList(&rows, sql) || rows.empty()) return QString();
  return TextAt(rows.front().get(), kOnlyColumn);
}

// Without an agent (local mode) the program serves the order itself and
// marks the point done as the agent would.
bool TAdminData::ServeRestorePointLocally(int id, const QString& action) {
  QString error;
  // Any action other than "backup" is carried out as a restore.
  const bool done = action == QLatin1String("backup") ? FLocalRestorePoints.Backup(id, &error)
                                                      : FLocalRestorePoints.Restore(id, &error);
  // The update below touches only a row marked 'restore'. A point whose backup failed keeps the
  // flag 'backup' and so stays out of LoadRestorePoints, which lists 'noop' rows only.
  if (!done) {
    ledvik::Log(QStringLiteral("ERROR: restore point %1 (%2) not served locally: %3").arg(id).arg(action, error));
    // A restore that did not happen leaves the point in the list, to try again.
    if (!Execute(Sql("UPDATE inv_restore_points SET work_flag = 'noop' WHERE id = %1 AND work_flag = 'restore'",
                     {id})))
      ledvik::Log(QStringLiteral("ERROR: restore point %1 stays marked for a restore").arg(id));
    return false;
  }
  return Execute(Sql("UPDATE inv_restore_points SET work_flag = 'noop' WHERE id = %1", {id}));
}

// Expects the point's row to carry its work_flag already: the callers write 'backup' or 'restore'
// first, and the flag turning to 'noop' is the sign that the order was served.
bool TAdminData::OrderRestorePoint(int id, const QString& action) {
  const ProgramValues& program = FContext.Program();
  if (program.localMode) return ServeRestorePointLocally(id, action);
  TAgentClient agent(QStringLiteral("localhost"), program.tunnelAgentPort, program.localMode);
  TAgentClient::Limits limits;
  // The limit is in milliseconds, so the default of 60000 is one minute.
  limits.longMs = FRestorePointWaitMs;
  agent.SetLimits(limits);
  // The callback lets the agent client ask the database whether the point is done; it captures
  // this, so the unit must outlive the call.
  return agent.CommitInvoice(id, action, [this, id] { return IsRestorePointDone(id); });
}

bool TAdminData::AddRestorePoint(const QString& comment) {
  // An empty table has no newest invoice: the zero date.
  QString date = FirstValue("SELECT max(keltdatum) FROM inv_main_header").left(10);
  if (date.isEmpty()) date = QStringLiteral("1899-12-30");
  // Stores the number after the highest one of the newest day: with 17 as the highest serial the
  // point gets 18. Where there is no invoice, the empty text converts to 0 and the point gets 1.
  // AddRestorePointLegacy stores the highest number itself.
  const int number =
      FirstValue(Sql("SELECT max(inv_nr) FROM inv_main_header WHERE keltdatum = %1", {SqlText(date)})).toInt() + 1;
  const int id = InsertGetId(Sql("INSERT INTO inv_restore_points (datum, num, uname, comment, version) "
                                 "VALUES (%1, %2, %3, %4, 1)",
                                 {SqlText(date), number, SqlText(Settings().UserName()), SqlText(comment)}),
                             "SELECT max(id) FROM inv_restore_points");
  // Without a valid id neither the flag nor the order could name the row.
  if (id <= 0) return false;
  // The flag is written before the order goes out, since it is what IsRestorePointDone watches. If
  // this or the order fails, the inserted row remains.
  if (!Execute(Sql("UPDATE inv_restore_points SET work_flag = 'backup' WHERE id = %1", {id}))) return false;
  return OrderRestorePoint(id, QStringLiteral("backup"));
}

bool TAdminData::AddRestorePointLegacy(const QString& comment) {
  TRowList newest;
  // Date and serial come from the same row, so they belong to one invoice; the second sort key
  // picks the highest serial of the newest day.
  if (!QueryList(&newest, "SELECT keltdatum, inv_nr FROM inv_main_header ORDER BY keltdatum DESC, inv_nr DESC LIMIT 1"))
    return false;
  enum : int { kIssueDate = 0, kSerial, kCount };
  const QString date =
      newest.empty() ? QStringLiteral("1899-12-30") : TextAt(newest.front().get(), kIssueDate).left(10);
  const int number = newest.empty() ? 0 : IntAt(newest.front().get(), kSerial);
  // Databases made before the agent's scheme keep the day in datum_cr;
  // later ones have created, which the server fills.
  int dayColumn = 0;
  if (!QueryInt(dayColumn, "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE() "
                           "AND table_name = 'inv_restore_points' AND column_name = 'datum_cr'"))
    return false;
  // The first and last placeholders must be filled or left empty together, or the column and value
  // counts differ. With datum_cr present the list ends in "comment, datum_cr" and the values in
  // "CURDATE()". The version and work_flag columns are left to the table's defaults.
  return Execute(Sql("INSERT INTO inv_restore_points (datum, num, uname, comment%1) VALUES (%2, %3, %4, %5%6)",
                     {TSql(dayColumn > 0 ? ", datum_cr" : ""), SqlText(date), number, SqlText(Settings().UserName()),
                      SqlText(comment), TSql(dayColumn > 0 ? ", CURDATE()" : "")}));
}

bool TAdminData::RestoreToPoint(int restorePointId) {
  // A listed point still has the flag 'noop', which IsRestorePointDone reads as finished. Ordering
  // without this update would therefore make the restore look done before it began.
  if (!Execute(Sql("UPDATE inv_restore_points SET work_flag = 'restore' WHERE id = %1", {restorePointId})))
    return false;
  return OrderRestorePoint(restorePointId, QStringLiteral("restore"));
}

bool TAdminData::LoadRestorePoints(TRowList* list) {
  // The column order must match restore_point_col. Points with an order still pending are filtered
  // out by their flag, and the id settles the order of points made at the same moment.
  return QueryList(list,
                   "SELECT datum, num, uname, comment, created, id FROM inv_restore_points "
                   "WHERE version = 1 AND work_flag = 'noop' ORDER BY created DESC, id DESC");
}

bool TAdminData::IsRestorePointDone(int restorePointId) {
  TRowList rows;
  // A failed read or a missing row counts as not done, so neither can pass for a finished order.
  if (!QueryList(&rows, Sql("SELECT work_flag FROM inv_restore_points WHERE id = %1", {restorePointId})) ||
      rows.empty())
    return false;
  const QString flag = TextAt(rows.front().get(), kOnlyColumn);
  Log(QStringLiteral("DEBUG: Work Flag=") + flag);
  return flag == QLatin1String("noop");
}

// ---------------------------------------------------------------- news

void TAdminData::InitReleaseNews() {
  for (const QString& version : ReleaseNoteVersions()) {
    // Each version is checked on its own, so this can run at every connect and adds only the notes
    // not yet in the table.
    int count = 0;
    // A failed count writes nothing: a note twice is worse than one late.
    if (!QueryInt(count, Sql("SELECT count(*) FROM news WHERE version = %1", {SqlText(version)}))) continue;
    if (count > 0) continue;
    // For "8.12" the resource is "help_8_12", which ReleaseNote opens as ":/news/help_8_12".
    InsertNews(QStringLiteral("help_") + QString(version).replace(QLatin1Char('.'), QLatin1Char('_')),
               QStringLiteral("LedVIK ") + version + QStringLiteral(" fontosabb változások"), version);
  }
}

void TAdminData::InsertNews(const QString& resourceName, const QString& header, const QString& version) {
  // A release note that fails to go in is only missing from the news list.
  (void)Execute(Sql("INSERT INTO news (application, version, header, data) VALUES ('ledvik', %1, %2, %3)",
                    {SqlText(version), SqlText(header), SqlText(ReleaseNote(resourceName))}));
}

namespace {
// The columns of the news rows (LoadNews).
namespace news_col {
// The order must follow the SELECT in LoadNews; FormatNewsList and SetNewsState read the same rows
// through these indexes.
enum : int { kNewsId = 0, kData, kHeader, kStatus, kCount };
}
}  // namespace

TRowList TAdminData::LoadNews(int userId, bool& somethingNew) {
  TRowList rows;
  // A failed read shows no news; nothing else rests on it.
  (void)QueryList(&rows, Sql("SELECT n.news_id, n.data, n.header, r.status FROM news n "
                       "LEFT JOIN news_reads r ON r.news_id = n.news_id AND r.user_id = %1 AND r.status <> 'closed' "
                       "WHERE n.application = 'ledvik' AND n.version = %2 "
                       "AND n.news_id NOT IN (SELECT news_id FROM news_reads WHERE user_id = %1 "
                       "AND status = 'closed') ORDER BY n.news_id",
                       {userId, SqlText(VersionText())}));
  somethingNew = false;
  // An item without a news_reads row for the user comes out of the LEFT JOIN with no status and
  // counts as new. One marked 'read' is still listed but does not raise the flag, while 'closed'
  // items are already excluded by the query.
  for (const auto& row : rows) {
    const QString status = TextAt(row.get(), news_col::kStatus);
    if (status.isEmpty() || status == QLatin1String("new")) somethingNew = true;
  }
  return rows;
}

void TAdminData::FormatNewsList(const TRowList& list, QString& html) const {
  // Each item fills its own box, header first and data second, and the joined boxes then fill the
  // outer skeleton. An empty list still yields that skeleton, with nothing in it.
  QString boxes;
  for (const auto& row : list)
    boxes += FillSkeleton(FContext.Program().newsBoxSkeleton,
                          {TextAt(row.get(), news_col::kHeader), TextAt(row.get(), news_col::kData)});
  html = FillSkeleton(FContext.Program().newsSkeleton, {boxes});
}

bool TAdminData::SetNewsState(bool closed, const TRowList& list) {
  const TSql status = closed ? TSql("'closed'") : TSql("'read'");
  const int user = Settings().UserId();
  // A news item's old state and its new one are replaced together.
  TTransaction tx(Connection());
  // The first failure ends the loop and keeps the commit from being reached, so the items are
  // marked together or not at all.
  bool ok = tx.Ok();
  for (const auto& row : list) {
    if (!ok) break;
    const int news = IntAt(row.get(), news_col::kNewsId);
    // Deleting first keeps one row per user and item; a second row would make the join in LoadNews
    // return the item twice.
    ok = Execute(Sql("DELETE FROM news_reads WHERE news_id = %1 AND user_id = %2", {news, user})) &&
         Execute(Sql("INSERT INTO news_reads (status, news_id, user_id) VALUES (%1, %2, %3)", {status, news, user}));
  }
  return ok && tx.Commit();
}

// ---------------------------------------------------------------- bugs and files

bool TAdminData::LoadBugs(TRowList* list, bool all) {
  // The fragment ends in a blank because ORDER BY follows the placeholder directly.
  const TSql open = all ? TSql() : TSql("WHERE bug_status NOT IN ('finished', 'failed') ");
  return QueryList(list, Sql("SELECT bug_id, bug_username, bug_date, bug_status, bug_msg FROM bugs %1ORDER BY bug_date DESC",
                             {open}));
}

int TAdminData::NewBug() {
  // The row is created with a placeholder message so that the caller has an id to pass to
  // UpdateBug, which writes the real text and status.
  return InsertGetId(Sql("INSERT INTO bugs (bug_username, bug_date, bug_msg) VALUES (%1, NOW(), 'empty')",
                         {SqlText(SessionText(Settings(), "UserFullName"))}),
                     "SELECT max(bug_id) FROM bugs");
}

bool TAdminData::UpdateBug(int statusCode, const QString& message, int bugId) {
  // Status and message are both overwritten, so a caller changing one must pass the other's
  // current value as well.
  return Execute(Sql("UPDATE bugs SET bug_status = %1, bug_msg = %2 WHERE bug_id = %3",
                     {SqlText(BugStatusName(statusCode)), SqlText(message), bugId}));
}

bool TAdminData::LoadCoreFileNames(QStringList& list) {
  // Cleared before the query, so a failed read leaves an empty list and not the names of an
  // earlier call.
  list.clear();
  TRowList rows;
  if (!QueryList(&rows, "SELECT file_sname FROM core_files")) return false;
  for (const auto& row : rows) list << TextAt(row.get(), kOnlyColumn);
  return true;
}

// ---------------------------------------------------------------- bulk deletion

bool TAdminData::DeleteAllInvoices() {
  // The order matters for the UPDATE: it runs after inv_main_header is emptied, so its subquery
  // finds no invoice and sets last_inv_date to NULL for the clients. Placed before that TRUNCATE
  // it would store the latest dates of invoices about to vanish.
  static const char* const statements[] = {
      "TRUNCATE inv_main_header",
      "TRUNCATE inv_header_items",
      "TRUNCATE inv_main_extra",
      "UPDATE inv_clients c SET last_inv_date = "
      "(SELECT max(h.keltdatum) FROM inv_main_header h WHERE h.location_id = c.location_id)",
      "TRUNCATE inv_main_befizetes",
      "TRUNCATE inv_main_tulfizetes",
      "TRUNCATE inv_autoprint",
      "TRUNCATE inv_kesedelmi_dijak",
      "TRUNCATE inv_restore_points",
      "TRUNCATE inv_csop_befiz_grp",
      "TRUNCATE inv_csop_befiz_items",
      "TRUNCATE inv_main_header_bejovo",
      "TRUNCATE inv_main_extra_bejovo",
      "TRUNCATE inv_main_befizetes_bejovo",
      "TRUNCATE inv_header_items_bejovo",
      "TRUNCATE tulfiz_jovairas",
      "TRUNCATE tulfiz_jovairas2",
      "TRUNCATE client_logs",
  };
  // MySQL commits each TRUNCATE implicitly, so a failure part way leaves the earlier tables empty
  // and cannot be rolled back. Running the whole list again is possible, as emptying an empty
  // table does no harm.
  for (const char* statement : statements)
    if (!Execute(TSql(statement))) return false;
  // The counters come last, reached only when every statement succeeded, so numbering is not reset
  // while old invoices may remain.
  return ResetLockedCounters(Connection(), {TCounter::Invoice, TCounter::PayIn, TCounter::PayOut});
}

}  // namespace ledvik
