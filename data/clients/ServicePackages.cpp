/*
 * Lists, adds, saves and retires the rows of package_type, and converts burst pairs and zone rules
 * to and from text. A new package takes two steps: Insert makes a row of column defaults and
 * returns its id, then Save fills that row. Insert, Save and Delete send their change notice only
 * once their statement has succeeded. Both ways of listing share one SELECT, so they agree on
 * columns, filter and order.
 */
#include "data/clients/ServicePackages.h"

#include <QStringList>

#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/clients/ClientData.h"

namespace ledvik {

namespace {

const char* const kDayNames[7] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// Readers find these columns by position, so the order matters. A negative discount is read as
// 9999; Save is the side that stores -1.
const TSql kColumns(
    "package_id, package_name, rx_limit, tx_limit, price, bursting, limiting, burst_max, burst_tres, burst_time, "
    "limit_tr, limit_do, limit_package, status, package_code, pkg_mailboxes, tlimiting, tlimit, tlimit_do, "
    "tlimit_package, zlimiting, zlimit, zlimit_do, zlimit_package, pkg_filterid, "
    "IF(install_price IS NULL, 0, install_price), IF(duration=0, 1, duration), IF(discount < 0, 9999, discount), "
    "discount_rate, plocation_id, rx_limit_cir, tx_limit_cir, fokonyvi_kod_id, suspend_price, invtermprice3, "
    "invtermprice6, invtermprice12");

}  // namespace

// Two empty halves give an empty text, not a lone slash. One empty half keeps the slash: "" and
// "512k" give "/512k", which SplitBurstPair takes apart again.
QString BurstPairText(const QString& upload, const QString& download) {
  return upload.isEmpty() && download.isEmpty() ? QString() : upload + QLatin1Char('/') + download;
}

// Cuts at the first slash; without one the whole text is the upload half. text must not be the
// same object as upload, which is written before download is cut from it.
void SplitBurstPair(const QString& text, QString& upload, QString& download) {
  const qsizetype slash = text.indexOf(QLatin1Char('/'));
  upload = slash < 0 ? text : text.left(slash);
  download = slash < 0 ? QString() : text.mid(slash + 1);
}

// Monday and Friday from 08:00 to 16:30 give "08:00:00-16:30:00@monday,friday"; with no day set
// the text ends at the @.
QString ZoneText(const TZoneRule& zone) {
  QStringList days;
  for (int d = 0; d < 7; ++d)
    if (zone.days[d]) days << QString::fromLatin1(kDayNames[d]);
  return zone.from.toString(kTimeFormat) + QLatin1Char('-') + zone.to.toString(kTimeFormat) + QLatin1Char('@') +
         days.join(QLatin1Char(','));
}

TZoneRule ParseZoneText(const QString& text) {
  TZoneRule zone;
  // Searching the whole text is enough because no day name is contained in another. It also finds
  // days in a text without an @.
  for (int d = 0; d < 7; ++d) zone.days[d] = text.contains(QString::fromLatin1(kDayNames[d]));
  const qsizetype at = text.indexOf(QLatin1Char('@'));
  if (at < 0) return zone;
  const QString times = text.left(at);
  const qsizetype dash = times.indexOf(QLatin1Char('-'));
  const QTime from = QTime::fromString(dash < 0 ? times : times.left(dash), kTimeFormat);
  const QTime to = QTime::fromString(dash < 0 ? QString() : times.mid(dash + 1), kTimeFormat);
  // A half that does not parse leaves the default of TZoneRule: "08:00-16:30:00@monday" sets only
  // the end, as "08:00" lacks its seconds.
  if (from.isValid()) zone.from = from;
  if (to.isValid()) zone.to = to;
  return zone;
}

// Any index other than 1 falls back to "disable". IsUnusedAsLimitTarget searches for the same
// "pkgchange", so the two must change together.
QString LimitActionWord(int index) { return index == 1 ? QStringLiteral("pkgchange") : QStringLiteral("disable"); }

QString PackageStatusWord(int index) { return index == 1 ? QStringLiteral("deleted") : QStringLiteral("active"); }

// Rows with plocation_id 0 pass for every location. With both flags false and location 7 the
// result is status = 'active' AND (plocation_id=0 OR plocation_id=7); the brackets keep the OR
// from escaping the status test.
TSql SzolgaltatasCsomagok::Condition(bool allStatuses, bool allLocations, int locationId) {
  if (allStatuses && allLocations) return TSql("(plocation_id=0 OR plocation_id<>0)");
  const TSql location = Sql("(plocation_id=0 OR plocation_id=%1)", {locationId});
  if (allStatuses) return location;
  const TSql status("status = 'active'");
  return allLocations ? status : status + " AND " + location;
}

TSql SzolgaltatasCsomagok::BuildSelect(bool allStatuses, bool allLocations, int locationId) {
  return Sql("SELECT %1 FROM package_type WHERE %2 ORDER BY plocation_id, package_name, tx_limit",
             {kColumns, Condition(allStatuses, allLocations, locationId)});
}

bool SzolgaltatasCsomagok::Connected() const { return Connection().Connected(); }

// Null without a connection, so the caller must test the pointer before reading rows.
std::unique_ptr<TMySQLDataSet> SzolgaltatasCsomagok::Query(bool allStatuses, bool allLocations, int locationId) {
  if (!Connected()) return nullptr;
  return Connection().Select(BuildSelect(allStatuses, allLocations, locationId));
}

bool SzolgaltatasCsomagok::LoadList(TRowList* list, bool allStatuses, int locationId, bool allLocations) {
  // Emptied before the connection check, so a lost connection leaves no rows of an earlier load
  // behind.
  if (list) list->clear();
  if (!Connected()) return false;
  return Connection().SelectObjects(list, BuildSelect(allStatuses, allLocations, locationId),
                                    RowClass<TAncientDataObject>());
}

void SzolgaltatasCsomagok::Announce(int packageId) {
  FClients.NotifyChange(QStringLiteral("package_type ") + QString::number(packageId));
}

int SzolgaltatasCsomagok::Insert() {
  if (!Connected()) return -1;
  const int id = Connection().InsertGetId(TSql("INSERT INTO package_type () VALUES()"), TSql());
  if (id <= 0) return -1;
  Announce(id);
  return id;
}

bool SzolgaltatasCsomagok::Save(const TPackageValues& v, int packageId) {
  if (!Connected()) return false;
  // Values are matched to %1 to %36 by their place in the list, so a new column means renumbering
  // or appending. The first fractional month is stored as -1. plocation_id is not written here.
  const TSql update = Sql(
      "UPDATE package_type SET package_name = %1, rx_limit = %2, tx_limit = %3, price = %4, bursting = %5, "
      "limiting = %6, burst_max = %7, burst_tres = %8, burst_time = %9, limit_tr = %10, limit_do = %11, "
      "limit_package = %12, status = %13, package_code = %14, tlimiting = %15, tlimit = %16, tlimit_do = %17, "
      "tlimit_package = %18, zlimiting = %19, zlimit = %20, zlimit_do = %21, zlimit_package = %22, "
      "pkg_filterid = %23, pkg_mailboxes = %24, install_price = %25, duration = %26, discount = %27, "
      "discount_rate = %28, rx_limit_cir = %29, tx_limit_cir = %30, fokonyvi_kod_id = %31, suspend_price = %32, "
      "invtermprice3 = %33, invtermprice6 = %34, invtermprice12 = %35 WHERE package_id = %36",
      {SqlText(v.name), SqlText(v.rxLimit), SqlText(v.txLimit), SqlAmount(v.price), v.bursting ? 1 : 0,
       v.limiting ? 1 : 0, SqlText(v.burstMax), SqlText(v.burstTres), SqlText(v.burstTime), v.limitTr,
       SqlText(LimitActionWord(v.limitDo)), v.limitPackage, SqlText(PackageStatusWord(v.status)), SqlText(v.code),
       v.tlimiting ? 1 : 0, v.tlimit, SqlText(LimitActionWord(v.tlimitDo)), v.tlimitPackage, v.zlimiting ? 1 : 0,
       SqlText(v.zlimit), SqlText(LimitActionWord(v.zlimitDo)), v.zlimitPackage, SqlText(v.filterId), v.mailboxes,
       SqlAmount(v.installPrice), v.duration, v.discount == kFirstFractionalMonth ? -1 : v.discount, v.discountRate,
       SqlText(v.rxLimitCir), SqlText(v.txLimitCir), v.ledgerCodeId, SqlAmount(v.suspendPrice), v.term3, v.term6,
       v.term12, packageId});
  if (!Connection().Execute(update)) return false;
  Announce(packageId);
  return true;
}

// The row stays and only its status changes, so contracts can still refer to it. Use is not
// checked here; the two IsUnused checks answer that.
bool SzolgaltatasCsomagok::Delete(int packageId) {
  if (!Connected() ||
      !Connection().Execute(
          Sql("UPDATE package_type SET status = 'deleted' WHERE package_id = %1", {packageId})))
    return false;
  Announce(packageId);
  return true;
}

bool SzolgaltatasCsomagok::Count(int& count, const TSql& sql) {
  // Starts at -1 so that a query that never ran cannot pass for a count of zero.
  count = -1;
  return Connected() && Connection().SelectInt(count, sql);
}

// A failed count answers false, so a package counts as in use when in doubt. Contracts of whatever
// status are counted.
bool SzolgaltatasCsomagok::IsUnusedByLocations(int packageId) {
  int count = -1;
  return Count(count, Sql("SELECT count(package_id) FROM locations WHERE package_id = %1", {packageId})) &&
         count == 0;
}

// A target counts only where its limit is switched on and its action is a package change; a number
// left in a disabled limit does not. Deleted packages are ignored, but a package naming itself
// counts as a use.
bool SzolgaltatasCsomagok::IsUnusedAsLimitTarget(int packageId) {
  int count = -1;
  return Count(count, Sql("SELECT COUNT(*) FROM package_type WHERE status <> 'deleted' AND ("
                          "(limiting = 1 AND limit_do = 'pkgchange' AND limit_package = %1) OR "
                          "(tlimiting = 1 AND tlimit_do = 'pkgchange' AND tlimit_package = %1) OR "
                          "(zlimiting = 1 AND zlimit_do = 'pkgchange' AND zlimit_package = %1))",
                          {packageId})) &&
         count == 0;
}

}  // namespace ledvik
