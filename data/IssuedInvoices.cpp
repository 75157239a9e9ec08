/*
 * Builds the SELECT statements for issued invoices and pending stornos, copies their rows into
 * TInvoice objects by column index, and runs the loaders, print bookkeeping and lookups on top of
 * them. Header and item statements each start from one shared column list, so their variants fit
 * the same reader. A single invoice is loaded in two steps, header before items, because the item
 * loader takes the id from FInvoiceId. The client list reads ids first, then headers and items in
 * one statement each, and joins them in memory.
 */
#include "data/IssuedInvoices.h"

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
  // ReadInvoiceHeader reads these columns by position, 0 to 63, so one inserted in the middle
  // shifts every field after it; add new ones at the end with a matching read. The LEFT JOINs keep
  // a header whose extra row, location, client or user is missing. The subselect for the stornoed
  // invoice's number needs its LIMIT 1, since MySQL rejects a scalar subquery that returns several
  // rows.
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

TSql InvoiceItemsSelect(const TSql& table = TSql("inv_header_items")) {
  // The order is fixed by ReadInvoiceItem, which reads positions 0 to 19. The columns carry no
  // table alias, so the WHERE clauses appended by the callers use bare names too.
  return Sql("SELECT inv_item_id, inv_id, szj, nev, mennyiseg, egysegar, kedvezmeny, netto, afakulcs, afaosszeg, "
             "brutto, ctrnr, loginname, item_start, item_end, tetel_id, package_id, special_text, menny_ertek, "
             "menny_mertek FROM %1 ",
             {table});
}

}  // namespace

TSql InvoiceHeaderSQL(int defaultPayMode, int invoiceId) {
  return InvoiceHeaderSelect(defaultPayMode) + Sql("WHERE h.inv_id = %1", {invoiceId});
}

TSql InvoiceHeaderSQL(int defaultPayMode, const QList<int>& invoiceIds) {
  return InvoiceHeaderSelect(defaultPayMode) +
         Sql("WHERE h.inv_id IN (%1) ORDER BY h.inv_id DESC", {SqlIntList(invoiceIds)});
}

// An id of 0 or below drops the WHERE and selects all pending stornos in ascending id order. The
// item statement below has no such case and takes the id as it is.
TSql PendingStornoHeaderSQL(int defaultPayMode, int webCacheId) {
  return InvoiceHeaderSelect(defaultPayMode, TSql("inv_cache_web")) +
         (webCacheId > 0 ? Sql("WHERE h.inv_id = %1 ", {webCacheId}) : TSql()) + TSql("ORDER BY h.inv_id");
}

TSql PendingStornoItemsSQL(int webCacheId) {
  return InvoiceItemsSelect(TSql("inv_cache_items_web")) +
         Sql("WHERE inv_id = %1 ORDER BY inv_item_id", {webCacheId});
}

void ReadInvoiceHeader(TInvoice& inv, const TMySQLRow& row, bool payerByClientId) {
  const TMySQLRow* r = &row;
  inv.FInvoiceId = IntAt(r, 0);
  inv.FClientName = TextAt(r, 1);
  inv.FClientAddress1 = TextAt(r, 2);
  inv.FClientAddress2 = TextAt(r, 3);
  inv.FPostalName = TextAt(r, 4);
  inv.FPostalAddress1 = TextAt(r, 5);
  inv.FPostalAddress2 = TextAt(r, 6);
  // A negative stored pay mode was already replaced by the default in the statement.
  inv.FPayMode = IntAt(r, 7);
  inv.FIssueDate = DateAt(r, 8);
  inv.FFulfilmentDate = DateAt(r, 9);
  inv.FDueDate = DateAt(r, 10);
  inv.FSerial = IntAt(r, 11);
  inv.FProviderName = TextAt(r, 12);
  inv.FProviderAddress1 = TextAt(r, 13);
  inv.FProviderAddress2 = TextAt(r, 14);
  inv.FProviderPhone = TextAt(r, 15);
  inv.FProviderBank = TextAt(r, 16);
  inv.FProviderAccount = TextAt(r, 17);
  inv.FProviderTaxNumber = TextAt(r, 18);
  inv.FTotal = IntAt(r, 19);
  inv.FTotalText = TextAt(r, 20);
  inv.FPayerId = IntAt(r, 21);
  inv.FPrintCount = IntAt(r, 22);
  inv.FPrintMax = IntAt(r, 23);
  inv.FCopyCount = IntAt(r, 24);
  inv.FPaidIn = IntAt(r, 25);
  inv.FCoverSheet = IntAt(r, 26);
  inv.FPeriodStart = DateAt(r, 27);
  inv.FPeriodEnd = DateAt(r, 28);
  inv.FBalance = IntAt(r, 29);
  inv.FStorno = IntAt(r, 30);
  inv.FStornoCode = IntAt(r, 31);
  inv.FKind = IntAt(r, 32);
  inv.FReceiptInvoiceCode = TextAt(r, 33);
  // The statement falls back to the invoice sum when no separate amount to settle is stored.
  inv.FToSettle = IntAt(r, 34);
  // Falls back to the issue date when there is no storno date, so a date here does not by itself
  // mean a storno.
  inv.FStornoDate = DateAt(r, 35);
  inv.FCredited = IntAt(r, 36);
  inv.FHideBalance = IntAt(r, 37);
  inv.FTaxNumber = TextAt(r, 38);
  inv.FSpecialText = TextAt(r, 39);
  inv.FCorrection = IntAt(r, 40) == 1;
  inv.FOverdue = IntAt(r, 41);
  inv.FHidePeriod = IntAt(r, 42);
  inv.FLocationId = IntAt(r, 43);
  inv.FLocationStatus = TextAt(r, 44);
  inv.FComment = TextAt(r, 45);
  inv.FClientPid = IntAt(r, 46);
  inv.FEInvoice = IntAt(r, 47);
  inv.FOmit = IntAt(r, 48);
  inv.FHideLocationInfo = IntAt(r, 49);
  inv.FExtraComment = TextAt(r, 50);
  inv.FCoverSheetFlag = IntAt(r, 51);
  inv.FDirectDebitCode = TextAt(r, 52);
  inv.FCreator = TextAt(r, 53);
  inv.FCorrected = IntAt(r, 54);
  inv.FRounding = MoneyAt(r, 55);
  inv.FCreationTime = DecodeMySQLDateTime(TextAt(r, 56));
  inv.FAdditionalComment = TextAt(r, 57);
  inv.FQrCode = TextAt(r, 58);
  inv.FNumberText = TextAt(r, 59);
  inv.FCompanyId = IntAt(r, 60);
  inv.FStornoedNumberText = TextAt(r, 61);
  inv.FStornoed = IntAt(r, 62);
  inv.FOriginalStornoedId = IntAt(r, 63);
  // Derived from the issue date, so it has to follow that assignment; QDate gives year 0 for an
  // invalid date.
  inv.FYear = inv.FIssueDate.year();
  // Without the setting, the direct debit code wins, then a positive client pid, then the payer
  // id. Payer 120 with pid 45 gets "45", or "D7" if that is the direct debit code; with the
  // setting on it gets "120" regardless.
  if (payerByClientId) {
    inv.FPayerReference = QString::number(inv.FPayerId);
  } else {
    inv.FPayerReference = QString::number(inv.FClientPid > 0 ? inv.FClientPid : inv.FPayerId);
    if (!inv.FDirectDebitCode.isEmpty()) inv.FPayerReference = inv.FDirectDebitCode;
  }
}

TSql InvoiceItemsSQL(int invoiceId) {
  return InvoiceItemsSelect() + Sql("WHERE inv_id = %1 ORDER BY inv_item_id", {invoiceId});
}

TSql InvoiceItemsSQL(const QList<int>& invoiceIds) {
  // Sorting by invoice first keeps the lines of one invoice together, which LoadClientInvoices
  // relies on when it looks up their owner.
  return InvoiceItemsSelect() +
         Sql("WHERE inv_id IN (%1) ORDER BY inv_id DESC, inv_item_id", {SqlIntList(invoiceIds)});
}

void ReadInvoiceItem(TInvoice& invoice, const TMySQLRow& row) {
  const TMySQLRow* r = &row;
  // A new object per row, handed over to the invoice at the end. Nothing here clears lines the
  // invoice already holds.
  auto it = std::make_unique<TInvoiceItem>();
  it->FItemId = IntAt(r, 0);
  it->FInvoiceId = IntAt(r, 1);
  it->FCode = TextAt(r, 2);
  it->FName = TextAt(r, 3);
  it->FQuantityText = TextAt(r, 4);
  it->FUnitPriceText = TextAt(r, 5);
  it->FDiscountText = TextAt(r, 6);
  it->FNet = MoneyAt(r, 7);
  it->FVatRate = IntAt(r, 8);
  it->FVat = MoneyAt(r, 9);
  it->FGross = MoneyAt(r, 10);
  it->FContractNumber = TextAt(r, 11);
  it->FLoginName = TextAt(r, 12);
  it->FStartDate = DateAt(r, 13);
  it->FEndDate = DateAt(r, 14);
  it->FCatalogueItemId = IntAt(r, 15);
  it->FPackageId = IntAt(r, 16);
  it->FSpecialText = TextAt(r, 17);
  it->FQuantityValue = TextAt(r, 18);
  it->FQuantityUnit = TextAt(r, 19);
  invoice.AddItem(std::move(it));
}

// ------------------------------------------------------- the handler's part

bool TIssuedInvoices::LoadInvoice(TInvoice& invoice, int invoiceId) {
  TRowList rows;
  const int payMode = Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  // A failed query and an unknown id both answer false, and in both cases the invoice is left as
  // it was passed in.
  if (!QueryList(&rows, InvoiceHeaderSQL(payMode, invoiceId)) || rows.empty()) return false;
  ReadInvoiceHeader(invoice, *rows.front(), Settings().GetSetting(QStringLiteral("csop_besz_client_id")).AsBoolean());
  return true;
}

// Needs FInvoiceId filled, so LoadInvoice comes first. False means either a failed read or an
// invoice without lines; the caller cannot tell which.
bool TIssuedInvoices::LoadInvoiceItems(TInvoice& invoice) {
  TRowList rows;
  if (!QueryList(&rows, InvoiceItemsSQL(invoice.FInvoiceId))) return false;
  for (const auto& r : rows) ReadInvoiceItem(invoice, *r);
  invoice.SortItems();
  return !rows.empty();
}

// Kind 1 lists the invoices not fully paid, 2 those issued in the last 6 months, 3 those of the
// last 12; any other value lists all of the payer's. The result is in descending id order, as the
// header statement sorts it, although the ids are collected ascending.
bool TIssuedInvoices::LoadClientInvoices(std::vector<std::unique_ptr<TInvoice>>& list, int payerId, int kind) {
  list.clear();
  TSql sql("SELECT h.inv_id FROM inv_main_header h ");
  // An inner join, so an invoice without its extra row is left out of the unpaid list.
  if (kind == 1) sql += "JOIN inv_main_extra x ON x.inv_main_id = h.inv_id ";
  sql += Sql("WHERE h.befiz_azon = %1", {payerId});
  // With no separate amount to settle, a sum of 5000 and 3000 paid, 3000 < 5000 keeps the invoice
  // listed; at 5000 paid it drops out.
  if (kind == 1) sql += " AND x.payed_in < IFNULL(h.pu_rendezendo, h.sum)";
  if (kind == 2 || kind == 3)
    sql += Sql(" AND h.keltdatum >= DATE_SUB(CURDATE(), INTERVAL %1 MONTH)", {kind == 2 ? 6 : 12});
  sql += " ORDER BY h.inv_id";
  TRowList idRows;
  if (!QueryList(&idRows, sql)) return false;
  // A payer with no matching invoice is a success with an empty list, and no IN list is built from
  // zero ids.
  if (idRows.empty()) return true;
  QList<int> ids;
  for (const auto& r : idRows) ids << IntAt(r.get(), 0);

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
    // The headers are already in the list at this point; without clearing it the caller would hold
    // invoices that lack their lines.
    list.clear();
    return false;
  }
  TInvoice* owner = nullptr;
  for (const auto& r : items) {
    const int id = IntAt(r.get(), 1);
    if (!owner || owner->FInvoiceId != id) {
      // Reset before the search, so that lines of an id with no header in the list are not added
      // to the previous invoice.
      owner = nullptr;
      for (const auto& inv : list)
        if (inv->FInvoiceId == id) owner = inv.get();
    }
    if (owner) ReadInvoiceItem(*owner, *r);
  }
  return true;
}

// SQL_NO_CACHE keeps MySQL's query cache from answering with an older count. A failed read gives
// false just like a differing count.
bool TIssuedInvoices::CheckPrintCount(const TInvoice& invoice, int expected) {
  int stored = -1;
  return QueryInt(stored, Sql("SELECT SQL_NO_CACHE print_count FROM inv_main_extra WHERE inv_main_id = %1",
                              {invoice.FInvoiceId})) &&
         stored == expected;
}

// Writes the count held in the object plus one, then reads it back. With FPrintCount 2 it stores 3
// and expects 3; if the extra row does not exist, the UPDATE changes nothing and the read-back
// catches it. The object's own count moves only after that check, so on failure it keeps the old
// value.
bool TIssuedInvoices::IncrementInvoicePrintCount(TInvoice& invoice) {
  const int count = invoice.FPrintCount + 1;
  if (!Execute(Sql("UPDATE inv_main_extra SET print_count = %1 WHERE inv_main_id = %2", {count, invoice.FInvoiceId})) ||
      !CheckPrintCount(invoice, count))
    return false;
  invoice.FPrintCount = count;
  return true;
}

// Only ordinary invoices (inv_type 0) can answer true. A failed read answers false too, the same
// as an invoice that was not corrected.
bool TIssuedInvoices::IsInvoiceCorrected(int invoiceId) {
  int n = 0;
  return QueryInt(n, Sql("SELECT COUNT(*) FROM inv_main_header WHERE inv_id = %1 AND inv_type = 0 "
                         "AND korrekciozott = 1",
                         {invoiceId})) &&
         n == 1;
}

// Repeating this is harmless, as it stores a constant. The passed object is const, so its
// FCoverSheet keeps the value it was loaded with.
bool TIssuedInvoices::SetCoverSheetPrinted(const TInvoice& invoice) {
  return Execute(Sql("UPDATE inv_main_extra SET fedlap = 1 WHERE inv_main_id = %1", {invoice.FInvoiceId}));
}

// A negative companyId searches across all companies, while 0 is already a filter. The id stays -1
// unless exactly one invoice matches, so callers must look at the result before using it.
TIssuedInvoices::TInvoiceFind TIssuedInvoices::FindInvoiceId(int serial, int year, int companyId, int& id) {
  id = -1;
  TSql sql = Sql("SELECT inv_id FROM inv_main_header WHERE %1", {InvoiceOfNumber(nullptr, serial, year)});
  if (companyId >= 0) sql += Sql(" AND company_id = %1", {companyId});
  // Two rows are enough to tell a unique match from an ambiguous one. If two companies both have
  // serial 15 in 2023 and no company is given, the answer is Ambiguous and the noted error ends in
  // 2023/15.
  const auto set = Connection().Select(sql + TSql(" ORDER BY inv_id LIMIT 2"));
  if (!set) return TInvoiceFind::Unread;
  if (set->RowCount() == 0) return TInvoiceFind::None;
  if (set->RowCount() > 1) {
    Connection().NoteError(QStringLiteral("Több számla is ezzel a számmal: ") + QString::number(year) + u'/' +
                           QString::number(serial));
    return TInvoiceFind::Ambiguous;
  }
  id = IntAt(set->GetRow(0), 0);
  return TInvoiceFind::Found;
}

// False only when the document's own row cannot be had; from then on the answer is true, and "-"
// stands for no number found.
bool TIssuedInvoices::GetReceiptContractNumber(int documentId, QString& text) {
  text = QStringLiteral("-");
  const auto doc = Connection().Select(
      Sql("SELECT d.inv_type, d.nyugta_szla_kod, d.location_id, d.befiz_azon, IFNULL((SELECT b.inv_id_primary_key "
          "FROM inv_main_befizetes b WHERE b.id = d.befiz_id AND d.befiz_id > 0), 0) "
          "FROM inv_main_header d WHERE d.inv_id = %1",
          {documentId}));
  const TMySQLRow* d = FirstRow(doc);
  if (!d) return false;
  // A document of another kind that has a location of its own keeps the "-".
  if (IntAt(d, 0) != kInvoicePayIn && IntAt(d, 2) > 0) return true;
  // The receipt's payment names its invoice; an older receipt only the
  // number, which another company's invoice may also carry: the payer's.
  TSql invoice = Sql("h.inv_id = %1", {IntAt(d, 4)});
  // The subselect gives 0 when the receipt has no linked payment, or the payment names no invoice;
  // the lookup then goes by the year and serial parsed from the receipt's invoice code.
  if (IntAt(d, 4) <= 0) {
    int year = 0, serial = 0;
    ParseYearSerial(TextAt(d, 1), year, serial);
    invoice = Sql("%1 AND h.befiz_azon = %2", {InvoiceOfNumber("h", serial, year), IntAt(d, 3)});
  }
  const auto found = Connection().Select(Sql("SELECT IFNULL(lo.ctr_nr, '') FROM inv_main_header h "
                                            "LEFT JOIN locations lo ON lo.location_id = h.location_id "
                                            "WHERE %1 ORDER BY h.inv_id LIMIT 1",
                                            {invoice}));
  // An invoice found without a contract number turns the text from "-" into an empty string.
  if (const TMySQLRow* r = FirstRow(found)) text = TextAt(r, 0);
  return true;
}

// No value means the query failed, 0 that there is no such ordinary invoice.
std::optional<int> TIssuedInvoices::GetDaysSinceServiceDate(int invoiceId) {
  const auto set = Connection().Select(Sql("SELECT DATEDIFF(CURDATE(), szolgdatum) FROM inv_main_header "
                                          "WHERE inv_id = %1 AND inv_type = 0",
                                          {invoiceId}));
  if (!set) return std::nullopt;
  const TMySQLRow* r = FirstRow(set);
  if (!r) return 0;
  const int days = IntAt(r, 0);
  // The service date itself counts as day 1: a difference of 0 gives 1 and 5 gives 6, while a
  // service date three days ahead stays -3.
  return days >= 0 ? days + 1 : days;
}

}  // namespace ledvik
