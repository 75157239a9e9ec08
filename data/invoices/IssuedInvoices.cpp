/*
 * Reads issued invoices, and the pending stornos stored with the same columns, into TInvoice
 * objects, and answers small questions about single documents. The statement builders fix the
 * column order and the two row readers decode by the matching index enums, so a select list and
 * its enum have to change together. Loaders read the header first and then attach lines by invoice
 * id. Two settings shape a header: SzolgFizMod replaces a negative pay mode, and
 * csop_besz_client_id decides which payer reference is built.
 */
#include "data/invoices/IssuedInvoices.h"

#include <QHash>
#include <QStringList>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/MoneyRules.h"

namespace ledvik {

namespace {

// The header statement before its WHERE; %1 the default pay mode, %2 the
// header table (the pending stornos' table has the issued header's columns).
TSql InvoiceHeaderSelect(int defaultPayMode, const TSql& table = TSql("inv_main_header")) {
  // The side tables are LEFT JOINed, so a header without a row in one of them still comes back,
  // with NULLs in those columns. A NULL pu_rendezendo reads as the invoice's sum and a NULL
  // storno_datum as its own issue date. The subselect finds the number text of the invoice that
  // storno_code and storno_datum point to; its LIMIT 1 keeps it a single value, as MySQL refuses a
  // scalar subselect of several rows.
  return Sql(
             "SELECT h.inv_id, h.client_name, h.client_addr1, h.client_addr2, h.client_postname, h.client_postaddr1, "
             "h.client_postaddr2, IF(h.paymode < 0, %1, h.paymode), h.keltdatum, h.szolgdatum, h.fizhatdatum, "
             "h.inv_nr, h.serv_name, h.serv_addr1, h.serv_addr2, h.serv_phone, h.serv_bank, h.serv_bankszamla, "
             "h.serv_taxnr, h.sum, h.sumtext, h.befiz_azon, x.print_count, x.print_max, x.print_copy_count, "
             "x.payed_in, x.fedlap, h.szolg_start, h.szolg_finish, h.balance, h.storno, h.storno_code, h.inv_type, "
             "h.nyugta_szla_kod, IFNULL(h.pu_rendezendo, h.sum), IFNULL(h.storno_datum, h.keltdatum), h.jovairas, "
             "h.hide_egyenleg, h.adoszam, h.specialtext, h.korrekcios, h.lejart, h.hide_szolgido, h.location_id, "
             "lo.status, h.comment, c.pid, h.einvoice, h.omit, h.hide_location_info, h.extra_comment, "
             "h.fedlap_flag, lop.csop_besz_kod, "
             "IF(u.user_id IS NULL, 'n/a', CONCAT(u.fullname, ' (', u.username, ')')), h.korrekciozott, "
             "h.kerekites, h.creation_time, h.additional_comment, h.qrcode, h.szamlaszam, h.company_id, "
             "(SELECT s.szamlaszam FROM inv_main_header s WHERE s.inv_type = 0 AND s.inv_nr = h.storno_code "
             "AND s.keltdatum = h.storno_datum ORDER BY s.inv_id LIMIT 1), h.stornozott, "
             "h.original_stornozott_inv_id "
             "FROM %2 h LEFT JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
             "LEFT JOIN locations lo ON lo.location_id = h.location_id "
             "LEFT JOIN clients c ON c.id = h.befiz_azon "
             "LEFT JOIN locations_opts lop ON lop.location_id = h.location_id "
             "LEFT JOIN users u ON u.user_id = h.user_id ",
             {defaultPayMode, table});
}

// The column order is that of issued_item_col, and the trailing space lets callers append their
// WHERE directly. The table parameter lets pending stornos use the same list.
TSql InvoiceItemsSelect(const TSql& table = TSql("inv_header_items")) {
  return Sql("SELECT inv_item_id, inv_id, szj, nev, mennyiseg, egysegar, kedvezmeny, netto, afakulcs, afaosszeg, "
             "brutto, ctrnr, loginname, item_start, item_end, tetel_id, package_id, special_text, menny_ertek, "
             "menny_mertek FROM %1 ",
             {table});
}

}  // namespace

TSql InvoiceHeaderSQL(int defaultPayMode, int invoiceId) {
  return InvoiceHeaderSelect(defaultPayMode) + Sql("WHERE h.inv_id = %1", {invoiceId});
}

// Newest id first, an order LoadClientInvoices passes on to its caller. Both callers in this unit
// return before building this for an empty id list.
TSql InvoiceHeaderSQL(int defaultPayMode, const QList<int>& invoiceIds) {
  return InvoiceHeaderSelect(defaultPayMode) +
         Sql("WHERE h.inv_id IN (%1) ORDER BY h.inv_id DESC", {SqlIntList(invoiceIds)});
}

// A webCacheId of 0 or below drops the condition and selects all pending stornos, oldest id first.
TSql PendingStornoHeaderSQL(int defaultPayMode, int webCacheId) {
  return InvoiceHeaderSelect(defaultPayMode, TSql("inv_cache_web")) +
         (webCacheId > 0 ? Sql("WHERE h.inv_id = %1 ", {webCacheId}) : TSql()) + TSql("ORDER BY h.inv_id");
}

TSql PendingStornoItemsSQL(int webCacheId) {
  return InvoiceItemsSelect(TSql("inv_cache_items_web")) +
         Sql("WHERE inv_id = %1 ORDER BY inv_item_id", {webCacheId});
}

// The row must come from InvoiceHeaderSelect, since fields are taken by position. Lines are not
// touched; they are added by ReadInvoiceItem.
void ReadInvoiceHeader(TInvoice& inv, const TMySQLRow& row, bool payerByClientId) {
  const TMySQLRow* r = &row;
  namespace c = issued_header_col;
  inv.FInvoiceId = IntAt(r, c::kInvoiceId);
  inv.FClientName = TextAt(r, c::kClientName);
  inv.FClientAddress1 = TextAt(r, c::kClientAddress1);
  inv.FClientAddress2 = TextAt(r, c::kClientAddress2);
  inv.FPostalName = TextAt(r, c::kPostalName);
  inv.FPostalAddress1 = TextAt(r, c::kPostalAddress1);
  inv.FPostalAddress2 = TextAt(r, c::kPostalAddress2);
  inv.FPayMode = IntAt(r, c::kPayMode);
  inv.FIssueDate = DateAt(r, c::kIssueDate);
  inv.FFulfilmentDate = DateAt(r, c::kFulfilmentDate);
  inv.FDueDate = DateAt(r, c::kDueDate);
  inv.FSerial = IntAt(r, c::kSerial);
  inv.FProviderName = TextAt(r, c::kProviderName);
  inv.FProviderAddress1 = TextAt(r, c::kProviderAddress1);
  inv.FProviderAddress2 = TextAt(r, c::kProviderAddress2);
  inv.FProviderPhone = TextAt(r, c::kProviderPhone);
  inv.FProviderBank = TextAt(r, c::kProviderBank);
  inv.FProviderAccount = TextAt(r, c::kProviderAccount);
  inv.FProviderTaxNumber = TextAt(r, c::kProviderTaxNumber);
  inv.FTotal = IntAt(r, c::kTotal);
  inv.FTotalText = TextAt(r, c::kTotalText);
  inv.FPayerId = IntAt(r, c::kPayerId);
  inv.FPrintCount = IntAt(r, c::kPrintCount);
  inv.FPrintMax = IntAt(r, c::kPrintMax);
  inv.FCopyCount = IntAt(r, c::kCopyCount);
  inv.FPaidIn = IntAt(r, c::kPaidIn);
  inv.FCoverSheet = IntAt(r, c::kCoverSheet);
  inv.FPeriodStart = DateAt(r, c::kPeriodStart);
  inv.FPeriodEnd = DateAt(r, c::kPeriodEnd);
  inv.FBalance = IntAt(r, c::kBalance);
  inv.FStorno = IntAt(r, c::kStorno);
  inv.FStornoCode = IntAt(r, c::kStornoCode);
  inv.FKind = IntAt(r, c::kKind);
  inv.FReceiptInvoiceCode = TextAt(r, c::kReceiptInvoiceCode);
  inv.FToSettle = IntAt(r, c::kToSettle);
  inv.FStornoDate = DateAt(r, c::kStornoDate);
  inv.FCredited = IntAt(r, c::kCredited);
  inv.FHideBalance = IntAt(r, c::kHideBalance);
  inv.FTaxNumber = TextAt(r, c::kTaxNumber);
  inv.FSpecialText = TextAt(r, c::kSpecialText);
  inv.FCorrection = IntAt(r, c::kCorrection) == 1;
  inv.FOverdue = IntAt(r, c::kOverdue);
  inv.FHidePeriod = IntAt(r, c::kHidePeriod);
  inv.FLocationId = IntAt(r, c::kLocationId);
  inv.FLocationStatus = TextAt(r, c::kLocationStatus);
  inv.FComment = TextAt(r, c::kComment);
  inv.FClientPid = IntAt(r, c::kClientPid);
  inv.FEInvoice = IntAt(r, c::kEInvoice);
  inv.FOmit = IntAt(r, c::kOmit);
  inv.FHideLocationInfo = IntAt(r, c::kHideLocationInfo);
  inv.FExtraComment = TextAt(r, c::kExtraComment);
  inv.FCoverSheetFlag = IntAt(r, c::kCoverSheetFlag);
  inv.FDirectDebitCode = TextAt(r, c::kDirectDebitCode);
  inv.FCreator = TextAt(r, c::kCreator);
  inv.FCorrected = IntAt(r, c::kCorrected);
  inv.FRounding = MoneyAt(r, c::kRounding);
  inv.FCreationTime = DecodeMySQLDateTime(TextAt(r, c::kCreationTime));
  inv.FAdditionalComment = TextAt(r, c::kAdditionalComment);
  inv.FQrCode = TextAt(r, c::kQrCode);
  inv.FNumberText = TextAt(r, c::kNumberText);
  inv.FCompanyId = IntAt(r, c::kCompanyId);
  inv.FStornoedNumberText = TextAt(r, c::kStornoedNumberText);
  inv.FStornoed = IntAt(r, c::kStornoed);
  inv.FOriginalStornoedId = IntAt(r, c::kOriginalStornoedId);
  // Derived from the issue date, so it has to follow that assignment.
  inv.FYear = inv.FIssueDate.year();
  if (payerByClientId) {
    inv.FPayerReference = QString::number(inv.FPayerId);
  } else {
    // Here the direct debit code wins, then a positive client pid, then the payer id. With payer
    // 57 and pid 812 the reference is "812", with pid 0 it is "57", and a non-empty code replaces
    // either.
    inv.FPayerReference = QString::number(inv.FClientPid > 0 ? inv.FClientPid : inv.FPayerId);
    if (!inv.FDirectDebitCode.isEmpty()) inv.FPayerReference = inv.FDirectDebitCode;
  }
}

TSql InvoiceItemsSQL(int invoiceId) {
  return InvoiceItemsSelect() + Sql("WHERE inv_id = %1 ORDER BY inv_item_id", {invoiceId});
}

TSql InvoiceItemsSQL(const QList<int>& invoiceIds) {
  return InvoiceItemsSelect() +
         Sql("WHERE inv_id IN (%1) ORDER BY inv_id DESC, inv_item_id", {SqlIntList(invoiceIds)});
}

// Appends one line and hands its ownership to the invoice. Lines already there are not cleared, so
// the invoice should come in without any; sorting is left to the caller, once the last line is in.
void ReadInvoiceItem(TInvoice& invoice, const TMySQLRow& row) {
  const TMySQLRow* r = &row;
  namespace c = issued_item_col;
  auto it = std::make_unique<TInvoiceItem>();
  it->FItemId = IntAt(r, c::kItemId);
  it->FInvoiceId = IntAt(r, c::kInvoiceId);
  it->FCode = TextAt(r, c::kCode);
  it->FName = TextAt(r, c::kName);
  it->FQuantityText = TextAt(r, c::kQuantityText);
  it->FUnitPriceText = TextAt(r, c::kUnitPriceText);
  it->FDiscountText = TextAt(r, c::kDiscountText);
  it->FNet = MoneyAt(r, c::kNet);
  it->FVatRate = IntAt(r, c::kVatRate);
  it->FVat = MoneyAt(r, c::kVat);
  it->FGross = MoneyAt(r, c::kGross);
  it->FContractNumber = TextAt(r, c::kContractNumber);
  it->FLoginName = TextAt(r, c::kLoginName);
  it->FStartDate = DateAt(r, c::kStartDate);
  it->FEndDate = DateAt(r, c::kEndDate);
  it->FCatalogueItemId = IntAt(r, c::kCatalogueItemId);
  it->FPackageId = IntAt(r, c::kPackageId);
  it->FSpecialText = TextAt(r, c::kSpecialText);
  it->FQuantityValue = TextAt(r, c::kQuantityValue);
  it->FQuantityUnit = TextAt(r, c::kQuantityUnit);
  invoice.AddItem(std::move(it));
}

// ------------------------------------------------------- the handler's part

bool TIssuedInvoices::LoadInvoice(TInvoice& invoice, int invoiceId) {
  TRowList rows;
  const int payMode = Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  // A failed read and an unknown id both answer false, and the invoice is left as it was.
  if (!QueryList(&rows, InvoiceHeaderSQL(payMode, invoiceId)) || rows.empty()) return false;
  ReadInvoiceHeader(invoice, *rows.front(), Settings().GetSetting(QStringLiteral("csop_besz_client_id")).AsBoolean());
  return true;
}

bool TIssuedInvoices::LoadInvoiceItems(TInvoice& invoice) {
  TRowList rows;
  // Goes by FInvoiceId, so the header must have been loaded before. An invoice without lines
  // answers false, just as a failed read does.
  if (!QueryList(&rows, InvoiceItemsSQL(invoice.FInvoiceId))) return false;
  for (const auto& r : rows) ReadInvoiceItem(invoice, *r);
  invoice.SortItems();
  return !rows.empty();
}

// Collects the ids that pass the filter first, then reads headers and lines for that id list with
// one statement each. kind 1 keeps invoices not fully paid, 2 those issued in the last 6 months, 3
// in the last 12; other values do not filter. No match answers true with an empty list, and a
// false answer leaves the list empty too.
bool TIssuedInvoices::LoadClientInvoices(std::vector<std::unique_ptr<TInvoice>>& list, int payerId, int kind) {
  list.clear();
  TSql sql("SELECT h.inv_id FROM inv_main_header h ");
  if (kind == 1) sql += "JOIN inv_main_extra x ON x.inv_main_id = h.inv_id ";
  sql += Sql("WHERE h.befiz_azon = %1", {payerId});
  // Paid-in money is compared with pu_rendezendo, or with the sum when that is NULL: for a sum of
  // 10000, 4000 paid in keeps the invoice and 10000 drops it. The inner join above leaves out
  // invoices without an inv_main_extra row.
  if (kind == 1) sql += " AND x.payed_in < IFNULL(h.pu_rendezendo, h.sum)";
  if (kind == 2 || kind == 3)
    sql += Sql(" AND h.keltdatum >= DATE_SUB(CURDATE(), INTERVAL %1 MONTH)", {kind == 2 ? 6 : 12});
  sql += " ORDER BY h.inv_id";
  TRowList idRows;
  if (!QueryList(&idRows, sql)) return false;
  if (idRows.empty()) return true;
  QList<int> ids;
  for (const auto& r : idRows) ids << IntAt(r.get(), kOnlyColumn);

  TRowList headers, items;
  const int payMode = Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  const bool byClientId = Settings().GetSetting(QStringLiteral("csop_besz_client_id")).AsBoolean();
  // A list the operator pays from or prints is whole or not given: a failed
  // read is no "these are all".
  if (!QueryList(&headers, InvoiceHeaderSQL(payMode, ids))) return false;
  for (const auto& r : headers) {
    list.push_back(std::make_unique<TInvoice>());
    ReadInvoiceHeader(*list.back(), *r, byClientId);
  }
  // Items in descending invoice order like the headers; the search for the
  // owner restarts only when the id changes.
  if (!QueryList(&items, InvoiceItemsSQL(ids))) {
    list.clear();
    return false;
  }
  TInvoice* owner = nullptr;
  for (const auto& r : items) {
    const int id = IntAt(r.get(), issued_item_col::kInvoiceId);
    if (!owner || owner->FInvoiceId != id) {
      owner = nullptr;
      for (const auto& inv : list)
        if (inv->FInvoiceId == id) owner = inv.get();
    }
    // Headers and lines come from separate statements; a line whose header was not returned has no
    // owner and is skipped.
    if (owner) ReadInvoiceItem(*owner, *r);
  }
  return true;
}

// Reads the count from the table again, with SQL_NO_CACHE so that MySQL's query cache does not
// answer with an older one. A failed read counts as a mismatch.
bool TIssuedInvoices::CheckPrintCount(const TInvoice& invoice, int expected) {
  int stored = -1;
  return QueryInt(stored, Sql("SELECT SQL_NO_CACHE print_count FROM inv_main_extra WHERE inv_main_id = %1",
                              {invoice.FInvoiceId})) &&
         stored == expected;
}

// Writes the object's own count plus one and reads it back: from 2 it stores 3 and expects 3. The
// read-back matters because an UPDATE matching no row is no error in MySQL. FPrintCount moves only
// after both steps succeed, so a failure leaves the object at its old count.
bool TIssuedInvoices::IncrementInvoicePrintCount(TInvoice& invoice) {
  const int count = invoice.FPrintCount + 1;
  if (!Execute(Sql("UPDATE inv_main_extra SET print_count = %1 WHERE inv_main_id = %2", {count, invoice.FInvoiceId})) ||
      !CheckPrintCount(invoice, count))
    return false;
  invoice.FPrintCount = count;
  return true;
}

// A failed read answers false, the same as an invoice that has not been corrected.
bool TIssuedInvoices::IsInvoiceCorrected(int invoiceId) {
  int n = 0;
  return QueryInt(n, Sql("SELECT COUNT(*) FROM inv_main_header WHERE inv_id = %1 AND inv_type = 0 "
                         "AND korrekciozott = 1",
                         {invoiceId})) &&
         n == 1;
}

// True means only that the statement ran. The invoice is const here, so its FCoverSheet keeps the
// value it was loaded with.
bool TIssuedInvoices::SetCoverSheetPrinted(const TInvoice& invoice) {
  return Execute(Sql("UPDATE inv_main_extra SET fedlap = 1 WHERE inv_main_id = %1", {invoice.FInvoiceId}));
}

TIssuedInvoices::TInvoiceFind TIssuedInvoices::FindInvoiceId(int serial, int year, int companyId, int& id) {
  // Stays -1 for every outcome except Found.
  id = -1;
  TSql sql = Sql("SELECT inv_id FROM inv_main_header WHERE %1", {InvoiceOfNumber(nullptr, serial, year)});
  // A negative companyId searches all companies; 0 is already a real filter value.
  if (companyId >= 0) sql += Sql(" AND company_id = %1", {companyId});
  // Two rows are enough to tell a unique number from an ambiguous one, so no more are fetched.
  const auto set = Connection().Select(sql + TSql(" ORDER BY inv_id LIMIT 2"));
  if (!set) return TInvoiceFind::Unread;
  if (set->RowCount() == 0) return TInvoiceFind::None;
  if (set->RowCount() > 1) {
    Connection().NoteError(QStringLiteral("Több számla is ezzel a számmal: ") + QString::number(year) + u'/' +
                           QString::number(serial));
    return TInvoiceFind::Ambiguous;
  }
  id = IntAt(set->GetRow(0), kOnlyColumn);
  return TInvoiceFind::Found;
}

bool TIssuedInvoices::GetReceiptContractNumber(int documentId, QString& text) {
  // The dash is what the caller gets unless an invoice row is found below. An invoice whose
  // location has no contract number gives an empty text instead, through the IFNULL.
  text = QStringLiteral("-");
  const auto doc = Connection().Select(
      Sql("SELECT d.inv_type, d.nyugta_szla_kod, d.location_id, d.befiz_azon, IFNULL((SELECT b.inv_id_primary_key "
          "FROM inv_main_befizetes b WHERE b.id = d.befiz_id AND d.befiz_id > 0), 0) "
          "FROM inv_main_header d WHERE d.inv_id = %1",
          {documentId}));
  const TMySQLRow* d = FirstRow(doc);
  if (!d) return false;
  // The columns of the document's row.
  enum : int { kType = 0, kReceiptCode, kLocationId, kPayerId, kPaidInvoiceId, kCount };
  // Only pay-in documents and documents without a location are traced to an invoice; the others
  // answer true with the dash.
  if (IntAt(d, kType) != kInvoicePayIn && IntAt(d, kLocationId) > 0) return true;
  // The receipt's payment names its invoice; an older receipt only the
  // number, which another company's invoice may also carry: the payer's.
  TSql invoice = Sql("h.inv_id = %1", {IntAt(d, kPaidInvoiceId)});
  // The subselect above yields 0 when befiz_id is not positive or its payment row is missing; then
  // the year and serial parsed from the receipt's code, together with the payer, identify the
  // invoice.
  if (IntAt(d, kPaidInvoiceId) <= 0) {
    int year = 0, serial = 0;
    ParseYearSerial(TextAt(d, kReceiptCode), year, serial);
    invoice = Sql("%1 AND h.befiz_azon = %2", {InvoiceOfNumber("h", serial, year), IntAt(d, kPayerId)});
  }
  const auto found = Connection().Select(Sql("SELECT IFNULL(lo.ctr_nr, '') FROM inv_main_header h "
                                            "LEFT JOIN locations lo ON lo.location_id = h.location_id "
                                            "WHERE %1 ORDER BY h.inv_id LIMIT 1",
                                            {invoice}));
  if (const TMySQLRow* r = FirstRow(found)) text = TextAt(r, kOnlyColumn);
  return true;
}

std::optional<int> TIssuedInvoices::GetDaysSinceServiceDate(int invoiceId) {
  const auto set = Connection().Select(Sql("SELECT DATEDIFF(CURDATE(), szolgdatum) FROM inv_main_header "
                                          "WHERE inv_id = %1 AND inv_type = 0",
                                          {invoiceId}));
  // No value means the read failed, while 0 means there is no such invoice of type 0.
  if (!set) return std::nullopt;
  const TMySQLRow* r = FirstRow(set);
  if (!r) return 0;
  const int days = IntAt(r, kOnlyColumn);
  // Counts the service date itself as day one: today gives 1, ten days ago gives 11. A future date
  // stays negative, tomorrow being -1, so 0 is left to mean that no invoice was found.
  return days >= 0 ? days + 1 : days;
}

bool TIssuedInvoices::LoadInvoicesByIds(const QList<int>& ids, TInvoiceList& byPosition) {
  TMySQLConnection& connection = Connection();
  TSystemSettings& settings = Settings();
  // On success byPosition[i] belongs to ids[i] and is null where no header was found, so callers
  // must check each entry.
  byPosition.clear();
  if (ids.isEmpty()) return true;
  QHash<int, int> slot;
  // Maps an id to its place in the request. The ids should be distinct: for 7, 9, 7 the later
  // insert wins, so invoice 7 lands at position 2 and position 0 stays null.
  for (int i = 0; i < ids.size(); ++i) slot.insert(ids[i], i);
  const int payMode = settings.GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  const bool byClientId = settings.GetSetting(QStringLiteral("csop_besz_client_id")).AsBoolean();
  TRowList headers, items;
  // Both reads finish before the list is sized, so a failure leaves it empty rather than half
  // filled.
  if (!connection.SelectObjects(&headers, InvoiceHeaderSQL(payMode, ids)) ||
      !connection.SelectObjects(&items, InvoiceItemsSQL(ids)))
    return false;
  byPosition.resize(ids.size());
  for (const auto& r : headers) {
    const auto at = slot.constFind(IntAt(r.get(), issued_header_col::kInvoiceId));
    // The joins can return a header more than once; the first row fills the position and repeats
    // are skipped.
    if (at == slot.constEnd() || byPosition[*at]) continue;
    byPosition[*at] = std::make_unique<TInvoice>();
    ReadInvoiceHeader(*byPosition[*at], *r, byClientId);
  }
  for (const auto& r : items) {
    const auto at = slot.constFind(IntAt(r.get(), issued_item_col::kInvoiceId));
    if (at != slot.constEnd() && byPosition[*at]) ReadInvoiceItem(*byPosition[*at], *r);
  }
  // Sorting waits until the last line is attached; the null check passes over ids without an
  // invoice.
  for (auto& inv : byPosition)
    if (inv) inv->SortItems();
  return true;
}

}  // namespace ledvik
