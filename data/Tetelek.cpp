/*
 * Reads and changes catalogue items, the items attached to contracts and package prices, and words
 * each change for the operator log. A catalogue edit fetches the stored row first, then
 * LogAndUpdate compares it with the new values and writes log line and update together. Counted
 * contract rows go through WriteCountedRow, which locks the row and lets the caller's function
 * choose the statement; the caller then logs from the count that was read. Larger jobs, such as
 * saving the VoIP lines or adding a new one-off item, wrap these methods in a transaction of their
 * own and commit last. The listings depend on column orders that match the indexes in item_col.
 */
#include "data/Tetelek.h"


#include <functional>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/ProgramLocale.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

namespace {

const QString kChangeTag = QStringLiteral("chng_inv_item");
// The order is tied to item_col::kFlagName to kFlagComment: FieldsOf reads by position, so moving
// a column here would put values into the wrong fields. ListItemsOfFlags appends flag after these
// seven, which makes it index 7, kFlagFlag.
const TSql kItemColumns("name, kod, price, afakulcs, mertekegyseg, id, comment");

// Turns a row selected with kItemColumns into the values the change log compares. A missing price
// field counts as 0. Both callers test the row for null first.
TItemFields FieldsOf(const TMySQLRow* row) {
  TItemFields f;
  f.name = TextAt(row, item_col::kFlagName);
  f.code = TextAt(row, item_col::kFlagCode);
  const TMySQLField* price = FieldAt(row, item_col::kFlagPrice);
  f.price = price ? price->AsMoney() : 0;
  f.vat = IntAt(row, item_col::kFlagVat);
  f.unit = TextAt(row, item_col::kFlagUnit);
  f.comment = TextAt(row, item_col::kFlagComment);
  return f;
}

// Gives one piece such as Név "A" => "B". The parts are joined with + and not filled in with arg,
// so a "%1" inside a name or comment stays as it is.
QString QuotedChange(const char* label, const QString& from, const QString& to) {
  return QString::fromUtf8(label) + QStringLiteral(" \"") + from + QStringLiteral("\" => \"") + to + u'"';
}

}  // namespace

QString ItemChangeLogText(const TItemFields& old, const TItemFields& now) {
  // NewExtraItem stores "-" as the name, so the first filling-in of a new row is not reported as a
  // change.
  if (old.name == u"-") return QString();
  QStringList lines;
  if (old.name != now.name) lines << QuotedChange("Név", old.name, now.name);
  if (old.code != now.code) lines << QuotedChange("Kód", old.code, now.code);
  // Prices are doubles; a plain != would also report differences far below any real amount, so
  // SameAmount decides.
  if (!SameAmount(old.price, now.price))
    lines << QStringLiteral("Ár ") + FormatMoney(old.price) + QStringLiteral(" Ft => ") + FormatMoney(now.price) +
                 QStringLiteral(" Ft");
  // Going from 27 to 5 gives "ÁFA kulcs 27% => 5%".
  if (old.vat != now.vat)
    lines << QStringLiteral("ÁFA kulcs %1% => %2%").arg(QString::number(old.vat), QString::number(now.vat));
  if (old.unit != now.unit) lines << QuotedChange("Mértékegység", old.unit, now.unit);
  if (old.comment != now.comment) lines << QuotedChange("Megjegyzés", old.comment, now.comment);
  // Tested before the heading is put in front, as the list would never be empty after that.
  // LogAndUpdate writes no log line for an empty text.
  if (lines.isEmpty()) return QString();
  lines.prepend(QStringLiteral("Tétel változás (") + old.name + QStringLiteral("): "));
  return JoinCommaText(lines);
}

bool Tetelek::Connected() const { return Connection().Connected(); }

// Contract changes pass their location and item ids. Catalogue changes pass 0 for both, so only
// the text tells which item was meant.
void Tetelek::LogItemChange(const QString& text, int locationId, int itemId) {
  WriteOperatorLog(Connection(), Settings(), text, kChangeTag, locationId, 0, itemId);
}

// The log line and the update share one transaction, and true is answered only after the commit.
// The old row must have been read before the call, since the new values are compared with it.
bool Tetelek::LogAndUpdate(const TMySQLRow* old, const TItemFields& now, const TSql& update) {
  // A statement the builder refused is answered before anything is logged;
  // a change log line without its change (or the reverse) is never left.
  if (!update.ok()) return Connection().Execute(update);
  TTransaction tx(Connection());
  if (!tx.Ok()) return false;
  // Without a stored row there is nothing to compare, so the update runs with no log line.
  if (old) {
    const QString text = ItemChangeLogText(FieldsOf(old), now);
    if (!text.isEmpty()) LogItemChange(text, 0, 0);
  }
  // Commit is reached only when the update succeeded; otherwise the log line written above is not
  // committed either.
  return Connection().Execute(update) && tx.Commit();
}

// --- Catalogue ---------------------------------------------------------------

int Tetelek::NewExtraItem() {
  if (!Connected()) return -1;
  const int vat = Settings().GetSetting(QStringLiteral("SzolgAFA")).AsInteger();
  // The row begins with the name "-" and the VAT rate from the settings; UpdateExtraItem is
  // expected to fill in the rest.
  return Connection().InsertGetId(Sql("INSERT INTO inv_cache_extra_items (name, afakulcs) VALUES ('-', %1)", {vat}),
                                  TSql("SELECT MAX(id) FROM inv_cache_extra_items"));
}

// Reads the stored row, then leaves comparing, logging and writing to LogAndUpdate. tipus, darab
// and the ledger code are written too, but TItemFields has no place for them, so a change in those
// alone leaves no log line.
bool Tetelek::UpdateExtraItem(int itemId, const QString& name, double price, int vat, const QString& code,
                              const QString& unit, const QString& comment, int tipus, int darab,
                              int ledgerCodeId) {
  if (!Connected()) return false;
  auto old = Connection().Select(Sql("SELECT %1 FROM inv_cache_extra_items WHERE id = %2", {kItemColumns, itemId}));
  // The braces follow the member order of TItemFields (name, code, unit, comment, price, vat), not
  // the parameter order. The first four are all strings, so a swap would compile and log the wrong
  // labels.
  return LogAndUpdate(FirstRow(old), {name, code, unit, comment, price, vat},
                      Sql("UPDATE inv_cache_extra_items SET name = %1, price = %2, afakulcs = %3, kod = %4, "
                          "mertekegyseg = %5, comment = %6, tipus = %7, darab = %8, fokonyvi_kod_id = %9 "
                          "WHERE id = %10",
                          {SqlText(name), SqlAmount(price), vat, SqlText(code), SqlText(unit), SqlText(comment), tipus,
                           darab, ledgerCodeId, itemId}));
}

bool Tetelek::UpdateSpecialItem(int flag, const QString& name, double price, int vat, const QString& code,
                                const QString& unit, const QString& comment) {
  if (!Connected()) return false;
  bool read = false;
  // A null row has two meanings, which read tells apart: false is a failed read, true means there
  // is no item with this flag. In the second case nothing is logged and the UPDATE matches no row.
  const auto old = GetExtraItemByFlag(flag, &read);
  // Unread, the change would go in without its log line.
  if (!read) return false;
  return LogAndUpdate(old.get(), {name, code, unit, comment, price, vat},
                      Sql("UPDATE inv_cache_extra_items SET name = %1, afakulcs = %2, price = %3, kod = %4, "
                          "mertekegyseg = %5, comment = %6 WHERE flag = %7",
                          {SqlText(name), vat, SqlAmount(price), SqlText(code), SqlText(unit), SqlText(comment), flag}));
}

// The catalogue row is only flagged, not removed, so one-off rows that point to it still find its
// name and price in their join. Its inv_services rows are really deleted. Commit stands last in
// the chain, so a failure in either statement leaves both uncommitted.
bool Tetelek::DeleteExtraItem(int itemId) {
  if (!Connected()) return false;
  TTransaction tx(Connection());
  return tx.Ok() &&
         Connection().Execute(Sql("UPDATE inv_cache_extra_items SET flag = %1 WHERE id = %2 AND flag <> %3",
                                  {kItemDeleted, itemId, kItemReconnectionFee})) &&
         Connection().Execute(Sql("DELETE FROM inv_services WHERE tetel_id = %1", {itemId})) &&
         tx.Commit();
}

// Flag 4 takes the row out of ListExtraItems and brings it into ListFlag4Items.
bool Tetelek::SetExtraItemFlag4(int itemId) {
  if (!Connected()) return false;
  return Connection().Execute(Sql("UPDATE inv_cache_extra_items SET flag = %1 WHERE id = %2", {kItemOneOffRow, itemId}));
}

// The callers in the contract section need the name for their log texts only, so an empty answer
// does not stop the change itself.
QString Tetelek::GetExtraItemName(int itemId) {
  if (!Connected()) return QString();
  // The data set is a temporary that lives until the end of this whole expression, so its row is
  // still there while the text is taken from it.
  return TextAt(FirstRow(Connection().Select(Sql("SELECT name FROM inv_cache_extra_items WHERE id = %1", {itemId}))), 0);
}

std::unique_ptr<TMySQLRow> Tetelek::GetExtraItemByFlag(int flag, bool* ok) {
  if (ok) *ok = false;
  if (!Connected()) return nullptr;
  // If several rows carry the flag, the one with the lowest id is taken, so repeated calls agree
  // on the row.
  auto set = Connection().Select(
      Sql("SELECT %1 FROM inv_cache_extra_items WHERE flag = %2 ORDER BY id LIMIT 1", {kItemColumns, flag}));
  // Set before the row count is looked at: an empty result is a successful read that found no
  // item.
  if (ok) *ok = set != nullptr;
  if (!set || set->RowCount() == 0) return nullptr;
  // The row is moved out of the set, so it outlives the set, which is destroyed on return.
  return std::move(set->Rows().front());
}

// The argument is the part of the condition after the column name: "IN (2, 9)" becomes "WHERE flag
// IN (2, 9)".
std::unique_ptr<TMySQLDataSet> Tetelek::ListItemsOfFlags(const TSql& flags) {
  if (!Connected()) return nullptr;
  return Connection().Select(
      Sql("SELECT %1, flag FROM inv_cache_extra_items WHERE flag %2 ORDER BY id", {kItemColumns, flags}));
}

std::unique_ptr<TMySQLDataSet> Tetelek::ListExtraItems(bool servicesOnly, bool allCompanies) {
  if (!Connected()) return nullptr;
  // The optional conditions are put in as pieces of SQL, each with its own leading " AND". With
  // servicesOnly true and allCompanies false the filter reads "flag NOT IN (1, 4) AND tipus = 1
  // AND company_id = 0".
  return Connection().Select(
      Sql("SELECT id, name, price, afakulcs, kod, mertekegyseg, flag, comment, tipus, darab, nettobesz, "
          "fokonyvi_kod_id FROM inv_cache_extra_items WHERE flag NOT IN (%1, %2)%3%4 ORDER BY name",
          {kItemDeleted, kItemOneOffRow, TSql(servicesOnly ? " AND tipus = 1" : ""),
           TSql(allCompanies ? "" : " AND company_id = 0")}));
}

std::unique_ptr<TMySQLDataSet> Tetelek::ListFlag4Items() {
  if (!Connected()) return nullptr;
  // These are the first eight columns of ListExtraItems in the same order, so kListId to
  // kListComment serve both; the later kList indexes have no column here.
  return Connection().Select(
      Sql("SELECT id, name, price, afakulcs, kod, mertekegyseg, flag, comment FROM inv_cache_extra_items "
          "WHERE flag = %1 ORDER BY id",
          {kItemOneOffRow}));
}

namespace {
// Position i here belongs to line i of TVoipItems. LoadVoipItems indexes both with one counter, so
// the two lengths and the order must stay in step.
constexpr std::array<int, 4> kVoipFlags = {kItemVoipServiceFee, kItemVoipTax, kItemVoipCallFee, kItemNormalNumberFee};
}

// A failed read does not end the loop; the other lines are still loaded, and ok tells the caller
// that the result is incomplete.
TVoipItems Tetelek::LoadVoipItems(bool* ok) {
  TVoipItems items;
  if (ok) *ok = true;
  for (size_t i = 0; i < items.size(); ++i) {
    // Made before the row is read, so every place in the array holds an object even when its item
    // is missing.
    items[i] = std::make_unique<TInvItem>(0, 0);
    const int flag = kVoipFlags[i];
    bool read = false;
    auto row = GetExtraItemByFlag(flag, &read);
    // ok begins as true and is only ever lowered, so a later good read cannot hide an earlier
    // failure.
    if (!read && ok) *ok = false;
    // The line keeps item id 0, which SaveVoipItems passes over.
    if (!row) continue;
    TInvItem& item = *items[i];
    item.FItemId = flag;
    item.FCode = TextAt(row.get(), item_col::kFlagCode);
    item.FVatRate = IntAt(row.get(), item_col::kFlagVat);
    item.FUnit = TextAt(row.get(), item_col::kFlagUnit);
    // Only these two carry a price of their own; SaveVoipItems writes 0 for the call fee and the
    // tax whatever the line holds.
    if (flag == kItemVoipServiceFee || flag == kItemNormalNumberFee)
      item.FUnitPrice = FieldsOf(row.get()).price;
  }
  return items;
}

// UpdateSpecialItem opens a transaction for each line inside the one opened here. A return before
// the last line leaves the outer one uncommitted, which makes the save all or nothing.
bool Tetelek::SaveVoipItems(TVoipItems items) {
  if (!Connected()) return false;
  TTransaction tx(Connection());
  if (!tx.Ok()) return false;
  for (const auto& item : items) {
    if (!item) continue;
    QString name;
    double price = item->FUnitPrice;
    // The flag in FItemId decides what a line is, not its place in the array. The name always
    // comes from here, so a renamed VoIP item gets its fixed name back on saving.
    switch (item->FItemId) {
      case kItemVoipCallFee:
        name = QStringLiteral("VOIP telefon díja");
        price = 0;
        break;
      case kItemVoipTax:
        name = QStringLiteral("VOIP telefon adó");
        price = 0;
        break;
      case kItemVoipServiceFee: name = QStringLiteral("VOIP szolgáltatás díja"); break;
      case kItemNormalNumberFee: name = QStringLiteral("Normál szám használati díja"); break;
      default: continue;  // an empty line: no ordinary item is touched
    }
    // The last argument is an empty comment, so a comment stored on the item is replaced.
    if (!UpdateSpecialItem(item->FItemId, name, price, item->FVatRate, item->FCode, item->FUnit, QString()))
      return false;
  }
  return tx.Commit();
}

// --- Contract items ----------------------------------------------------------

bool Tetelek::WriteCountedRow(const TSql& select, TCountedRow& found,
                              const std::function<TSql(const TCountedRow&)>& write) {
  // Has to be open before the select: a FOR UPDATE lock lasts only until its transaction ends.
  TTransaction tx(Connection());
  if (!tx.Ok()) return false;
  // The lock keeps two clients from both reading count 2 and both writing 3. The ordering is
  // appended here, so the statement passed in must end with its WHERE condition.
  auto set = Connection().Select(select + " ORDER BY id LIMIT 1 FOR UPDATE");
  // A failed read must not pass for "no row", or the callers that add would insert a second row
  // beside the existing one.
  if (!set) return false;
  // The columns of every counted row's statement (ServiceRow and the one-off items').
  enum : int { kRowId = 0, kItemCount, kCount };
  // When nothing is found, the caller's values stay at -1 and -1; the write functions take a
  // negative rowId as "no row yet".
  if (const TMySQLRow* row = FirstRow(set)) found = {IntAt(row, kRowId), IntAt(row, kItemCount)};
  const TSql statement = write(found);
  // An empty statement gives false without a commit, so the caller writes no log line.
  return !statement.isEmpty() && Connection().Execute(statement) && tx.Commit();
}

namespace {
TSql ServiceRow(int locationId, int itemId) {
  return Sql("SELECT id, cnt FROM inv_services WHERE inv_id = %1 AND tetel_id = %2", {locationId, itemId});
}

// The log texts name an item as it is: one pass over the text, so a name
// holding "%1" is not filled in by the count.
QString WithNameAndCount(const char* text, const QString& name, int count) {
  // The two-argument arg fills both places in one go: the name "A %1" with count 3 gives "(A %1, 3
  // db)".
  return QString::fromUtf8(text).arg(name, QString::number(count));
}
}  // namespace

// With no row yet it inserts one with count 1. With a row holding count 2 it writes 3 and logs "3
// db".
bool Tetelek::AddContractExtraService(int locationId, int itemId) {
  if (!Connected()) return false;
  const QString name = GetExtraItemName(itemId);
  TCountedRow row;
  const bool ok = WriteCountedRow(ServiceRow(locationId, itemId), row, [&](const TCountedRow& r) -> TSql {
    if (r.rowId < 0)
      return Sql("INSERT INTO inv_services (inv_id, tetel_id, cnt) VALUES (%1, %2, 1)", {locationId, itemId});
    return Sql("UPDATE inv_services SET cnt = %1 WHERE id = %2", {r.count + 1, r.rowId});
  });
  // row holds the values from before the write, so the new count is worked out again here with the
  // same + 1 as in the statement.
  if (ok)
    LogItemChange(row.rowId < 0 ? QStringLiteral("Szerződéshez többletszolgáltatás felvételre került (%1)").arg(name)
                                : WithNameAndCount("Szerződéshez többletszolgáltatás mennyisége növelve lett (%1, %2 db)",
                                                   name, row.count + 1),
                  locationId, itemId);
  return ok;
}

// Count 3 becomes 2, and count 1 deletes the row. If the contract has no such service, the answer
// is false and nothing is logged.
bool Tetelek::RemoveContractExtraService(int locationId, int itemId) {
  if (!Connected()) return false;
  const QString name = GetExtraItemName(itemId);
  TCountedRow row;
  const bool ok = WriteCountedRow(ServiceRow(locationId, itemId), row, [&](const TCountedRow& r) -> TSql {
    if (r.rowId < 0) return TSql();  // the contract has no such service
    if (r.count <= 1) return Sql("DELETE FROM inv_services WHERE id = %1", {r.rowId});
    return Sql("UPDATE inv_services SET cnt = %1 WHERE id = %2", {r.count - 1, r.rowId});
  });
  // Repeats the lambda's limit of 1 on the count as read, so the text says "deleted" exactly when
  // the DELETE was run. A missing row, with its count of -1, never gets here because ok is false.
  if (ok)
    LogItemChange(row.count <= 1
                      ? QStringLiteral("Szerződésből többletszolgáltatás törölve lett (%1)").arg(name)
                      : WithNameAndCount("Szerződéshez kapcsolt többletszolgáltatás mennyisége csökkentve lett (%1, %2 db)",
                                         name, row.count - 1),
                  locationId, itemId);
  return ok;
}

// Drops the service whatever its count. As no count is read and written back, it needs no row lock
// and does not use WriteCountedRow.
bool Tetelek::DeleteContractExtraService(int locationId, int itemId) {
  if (!Connected()) return false;
  const bool ok =
      Connection().Execute(Sql("DELETE FROM inv_services WHERE inv_id = %1 AND tetel_id = %2", {locationId, itemId}));
  if (ok)
    LogItemChange(QStringLiteral("Szerződésből többletszolgáltatás törölve lett (%1)").arg(GetExtraItemName(itemId)),
                  locationId, itemId);
  return ok;
}

std::unique_ptr<TMySQLDataSet> Tetelek::ListContractExtraServices(int locationId) {
  if (!Connected()) return nullptr;
  return Connection().Select(Sql("SELECT tetel_id, cnt FROM inv_services WHERE inv_id = %1 ORDER BY id", {locationId}));
}

std::unique_ptr<TMySQLDataSet> Tetelek::ListContractExtraServicesWithItems(int locationId) {
  if (!Connected()) return nullptr;
  // An empty set and not null, so the caller can tell "no services" from a failed read.
  if (locationId < 1) return std::make_unique<TMySQLDataSet>();
  return ListExtraServicesWithItemsWhere(Sql("= %1", {locationId}));
}

// The inner join leaves out service rows whose catalogue row does not exist. There is no test on
// the flag, so the flag is handed out for the caller to judge.
std::unique_ptr<TMySQLDataSet> Tetelek::ListExtraServicesWithItemsWhere(const TSql& locations) {
  if (!Connected()) return nullptr;
  return Connection().Select(
      Sql("SELECT e.name, e.kod, e.price, e.afakulcs, e.mertekegyseg, s.tetel_id, s.cnt, e.flag, s.inv_id "
          "FROM inv_services s JOIN inv_cache_extra_items e ON e.id = s.tetel_id "
          "WHERE s.inv_id %1 ORDER BY s.id",
          {locations}));
}

namespace {
// The contract stands in location_id in this table, while in inv_services it is inv_id.
// ListOneOffItemsWhere spells out the same condition with a table prefix, so a change to what
// counts as pending must be made in both.
TSql PendingOnce(int locationId) {
  return Sql("location_id = %1 AND inv_id = 0 AND inv_cache_id = 0", {locationId});
}
}  // namespace

// With 2 pending, adding 3 updates the row to 5 and replaces its date; with none pending, a row
// with count 3 is inserted.
bool Tetelek::AddOneOffItem(int locationId, int itemId, int count, const QDate& date) {
  if (!Connected()) return false;
  const QString name = GetExtraItemName(itemId);
  TCountedRow row;
  const bool ok = WriteCountedRow(
      Sql("SELECT id, cnt FROM inv_services_once WHERE %1 AND tetel_id = %2", {PendingOnce(locationId), itemId}), row,
      [&](const TCountedRow& r) -> TSql {
        // The INSERT leaves out inv_id and inv_cache_id, so PendingOnce finds the new row only if
        // both columns default to 0.
        if (r.rowId < 0)
          return Sql("INSERT INTO inv_services_once (location_id, tetel_id, cnt, idopont) VALUES (%1, %2, %3, %4)",
                     {locationId, itemId, count, SqlDate(date)});
        return Sql("UPDATE inv_services_once SET cnt = %1, idopont = %2 WHERE id = %3",
                   {r.count + count, SqlDate(date), r.rowId});
      });
  // For a new row row.count is still -1 and must not be added, hence the choice between count and
  // the sum.
  if (ok)
    LogItemChange(WithNameAndCount(row.rowId < 0 ? "Szerződéshez egyszeri tétel felvételre került (%1, %2 db)"
                                                 : "Szerződéshez egyszeri tétel mennyisége növelve lett (%1, %2 db)",
                                   name, row.rowId < 0 ? count : row.count + count),
                  locationId, itemId);
  return ok;
}

// The order of steps matters: the catalogue row is filled in before AddOneOffItem reads its name,
// so the log shows the real name and not "-". The first of the three zeros is tipus, which keeps
// the item from being a service.
int Tetelek::AddNewOneOffItem(int locationId, const TItemFields& item, int count, const QDate& date) {
  if (!Connected()) return -1;
  TTransaction tx(Connection());
  if (!tx.Ok()) return -1;
  const int id = NewExtraItem();
  // The chain stops at the first step that fails, and the return of -1 then leaves the outer
  // transaction uncommitted.
  if (id <= 0 ||
      !UpdateExtraItem(id, item.name, item.price, item.vat, item.code, item.unit, item.comment, 0, 0, 0) ||
      !SetExtraItemFlag4(id) || !AddOneOffItem(locationId, id, count, date) || !tx.Commit())
    return -1;
  return id;
}

// Only the contract's pending row goes. The catalogue row stays, so its name can still be read for
// the log after the delete.
bool Tetelek::DeleteOneOffItem(int locationId, int itemId) {
  if (!Connected()) return false;
  const bool ok =
      Connection().Execute(Sql("DELETE FROM inv_services_once WHERE %1 AND tetel_id = %2", {PendingOnce(locationId), itemId}));
  if (ok)
    LogItemChange(QStringLiteral("Szerződésből egyszeri tétel törölve lett (%1)").arg(GetExtraItemName(itemId)),
                  locationId, itemId);
  return ok;
}

std::unique_ptr<TMySQLDataSet> Tetelek::ListPendingOneOffItems(int locationId) {
  if (!Connected()) return nullptr;
  return Connection().Select(
      Sql("SELECT tetel_id, cnt, idopont FROM inv_services_once WHERE %1 ORDER BY id", {PendingOnce(locationId)}));
}

// No connection test is needed here, as ListOneOffItemsWhere makes it.
std::unique_ptr<TMySQLDataSet> Tetelek::ListContractOneOffItems(int locationId) {
  return ListOneOffItemsWhere(Sql("= %1", {locationId}));
}

std::unique_ptr<TMySQLDataSet> Tetelek::ListOneOffItemsWhere(const TSql& locations) {
  if (!Connected()) return nullptr;
  return Connection().Select(
      Sql("SELECT e.name, e.kod, e.price, e.afakulcs, e.mertekegyseg, o.tetel_id, o.cnt, o.id, o.idopont, o.location_id "
          "FROM inv_services_once o JOIN inv_cache_extra_items e ON e.id = o.tetel_id "
          "WHERE o.location_id %1 AND o.inv_id = 0 AND o.inv_cache_id = 0 ORDER BY o.id",
          {locations}));
}

// --- Packages ----------------------------------------------------------------

std::optional<double> Tetelek::PackageMoney(int packageId, const char* column) {
  if (!Connected()) return std::nullopt;
  // The column name goes in as SQL, not as a quoted value, so callers must pass fixed column names
  // and never typed text.
  auto set = Connection().Select(Sql("SELECT %1 FROM package_type WHERE package_id = %2", {TSql(column), packageId}));
  // A failed select ends as "no price", which keeps it apart from a package that has no row.
  if (!set) return std::nullopt;
  return MoneyAt(FirstRow(set), kOnlyColumn);
}

std::optional<double> Tetelek::GetPackagePrice(int packageId) { return PackageMoney(packageId, "price"); }
std::optional<double> Tetelek::GetPackageSuspendPrice(int packageId) {
  return PackageMoney(packageId, "suspend_price");
}

std::optional<int> Tetelek::GetPackageTermPrice(int packageId, int months) {
  // Other terms have no column, so 0 is answered without asking the database, even when there is
  // no connection.
  if (months != 3 && months != 6 && months != 12) return 0;
  const char* column = months == 3 ? "invtermprice3" : months == 6 ? "invtermprice6" : "invtermprice12";
  const std::optional<double> price = PackageMoney(packageId, column);
  if (!price) return std::nullopt;
  // The cast alone cuts off the fraction, and 2990.6 would become 2990, so the price is rounded
  // first.
  return static_cast<int>(RoundHalfAway(*price));
}

// --- Discount lines ----------------------------------------------------------

TDiscountItem::TDiscountItem(const QDateTime& now) : FKind(QStringLiteral("T")), FRecordDate(now), FStartDate(now) {}

// Builds the line from left to right in fixed widths, so values and labels line up in a list.
QString TDiscountItem::GetDisplayText() const {
  static const char* const kUnits[] = {" Ft", " % ", " nap"};
  // 1500 becomes "1500,00" with two spaces in front to make nine characters; a longer number is
  // not cut. QString::number always writes a point, hence the exchange for a comma.
  QString text = QString::number(RoundToCents(FValue), 'f', 2).replace(u'.', u',').rightJustified(9, u' ');
  text += QString::fromUtf8(FUnit >= 0 && FUnit <= 2 ? kUnits[FUnit] : " ? ");
  struct Label {
    QChar letter;
    const char* label;
  };
  static const Label kLabels[] = {{u't', " [  egyszeri]"}, {u'T', " [folyamatos]"}, {u'F', " [  fixdíjas]"},
                                  {u'i', " [ időszakos]"}};
  QString label = QStringLiteral(" [ismeretlen]");
  // The search minds the case, as "t" and "T" are different kinds. If FKind holds several of the
  // letters, the first in table order wins; with none of them the label stays " [ismeretlen]".
  for (const Label& l : kLabels)
    if (FKind.contains(l.letter)) {
      label = QString::fromUtf8(l.label);
      break;
    }
  text += label;
  const QString start = ShortDateText(FStartDate.date());
  // Only a period discount shows its end date; for the other kinds FEndDate is ignored.
  if (FKind.contains(u'i'))
    text += QStringLiteral(" [") + start + QStringLiteral(" - ") + ShortDateText(FEndDate.date()) + u']';
  else
    text += QStringLiteral(" [") + start + u']';
  return text;
}

}  // namespace ledvik
