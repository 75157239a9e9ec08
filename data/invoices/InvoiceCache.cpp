#include "data/invoices/InvoiceCache.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/Vocabulary.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/BillingRules.h"
#include "data/billing/BillingRun.h"
#include "data/Invoice.h"
#include "data/invoices/IssuedInvoices.h"

namespace ledvik {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

QString CityText(const QString& alias) {
  return QStringLiteral("CONCAT(IFNULL(") + alias + QStringLiteral(".city_zip, ''), ' ', IFNULL(") + alias +
         QStringLiteral(".city_name, ''))");
}

// The condition of one user's cached invoices, or of everybody's below 1.
TSql UserCondition(int userId) { return userId < 1 ? TSql("1") : Sql("ic.user_id = %1", {userId}); }
TSql CacheIdCondition(int cacheId) { return Sql("ic.id = %1", {cacheId}); }


// A text as one entry of a delimited list: quoted when it holds a blank, a
// control character or a double quote.
QString DelimitedEntry(const QString& text) {
  const bool quote = std::any_of(text.begin(), text.end(), [](QChar c) {
    return c == u'"' || c.unicode() <= 0x20;
  });
  if (!quote) return text;
  QString inner = text;
  inner.replace(u'"', QStringLiteral("\"\""));
  return u'"' + inner + u'"';
}

}  // namespace

// The contract's own pay mode when one is stored (a stored -1 is the
// system's), else its client's, else the system's.
TSql ContractPayModeSQL(int defaultPayMode) {
  return Sql("IF(icl.paymode IS NOT NULL, IF(icl.paymode < 0, %1, icl.paymode), IF(il.paymode >= 0, il.paymode, %1))",
             {defaultPayMode});
}

TSql CachedInvoiceHeaderSQL(const TSql& where, int defaultPayMode) {
  // The columns before and after the default pay mode, which the one value goes into.
  const QStringList before = {
      "c1.id", "c1.name", CityText("cc1"), "c1.address", "il.post_addr", "il.name", "il.addr1", "il.addr2",
      "icl.defrayer_id", "c2.name", CityText("cc2"), "c2.address"};
  const QStringList after = {
      "ic.inv_paymode", "ic.inv_postname", "ic.inv_addr1", "ic.inv_addr2", "ic.inv_keltez", "ic.inv_fizhat",
      "ic.inv_szolg", "lo.ctr_nr AS ctr_nr", "'00000'", "ic.id", "ic.inv_szolg_start", "ic.inv_szolg_finish",
      "lo.username", "ic.inv_flagged", "il.zipcode", "ic.location_id", "c1.client_type", "lo.ctr_duration",
      "ic.hide_egyenleg", "c1.client_type", "c1.tax_nr", "lo.comment_on_invoice", "lo.comment", "lo.address",
      "c2.tax_nr", "c2.client_type", "ic.korrekcios", "il.szolg_ido", "icl.eupartner", "icl.hide_location_info",
      "icl.extra_comment", "il.extra_comment", "u.fullname", "u.username", "ic.creation_date", "ic.user_id",
      "ic.eszamla", "ic.korrekciozott_inv_id", "imh.inv_nr", "imh.keltdatum", "ic.storno_comment",
      "ic.additional_comment", "icomp.serv_name", "icomp.serv_addr1", "icomp.serv_addr2", "icomp.serv_phone",
      "icomp.serv_bank", "icomp.serv_bankszamla", "icomp.serv_taxnr", "imh.szamlaszam",
      "IFNULL(YEAR(imh.keltdatum), 0)"};
  return Sql("SELECT %1, %2, %3 FROM inv_cache ic"
             " LEFT JOIN inv_locations il ON il.original_client_id = ic.client_id"
             " LEFT JOIN locations lo ON lo.location_id = ic.location_id"
             " LEFT JOIN clients c1 ON c1.id = ic.client_id"
             " LEFT JOIN inv_clients icl ON icl.location_id = ic.location_id"
             " LEFT JOIN clients c2 ON c2.id = icl.defrayer_id"
             " LEFT JOIN city_db cc1 ON cc1.city_id = c1.city_id"
             " LEFT JOIN city_db cc2 ON cc2.city_id = c2.city_id"
             " LEFT JOIN users u ON u.user_id = ic.user_id"
             " LEFT JOIN inv_main_header imh ON imh.inv_id = ic.korrekciozott_inv_id AND ic.korrekciozott_inv_id > 0"
             " LEFT JOIN inv_companies icomp ON icomp.id = ic.company_id AND ic.company_id > 0"
             " WHERE %4 ORDER BY ic.id",
             {TSql::Trusted(before.join(QStringLiteral(", "))), ContractPayModeSQL(defaultPayMode),
              TSql::Trusted(after.join(QStringLiteral(", "))), where});
}

TSql CachedInvoiceItemsSQL(const TSql& where) {
  return Sql("SELECT ici.package_id, ici.item_days, ici.item_handicap, ici.item_type, p.package_name, p.price, "
             "ici.id, p.package_code, ici.item_handicap_kind, ici.item_extra_price, ici.inv_cache_id, "
             "ici.item_start, ici.item_end, ici.correction_package_id, cp.package_name, cp.package_code, "
             "ici.extra_item_code, x.name, x.price, x.afakulcs, x.kod, x.mertekegyseg, ici.ctrnr, ici.loginname, "
             "ici.comment, ici.kesedelmi_dij_id, x.comment, ici.service_once_id, ici.item_extra_afa, "
             "ici.special_text, p.suspend_price, p.invtermprice3, p.invtermprice6, p.invtermprice12, "
             "x.naposithato, ici.menny_str, ici.egys_str, ici.item_extra_mertekegyseg, "
             // The line's package rate as the stored function getPackageAFA gives it (the internet
             // rate 5 by the earlier of the start and issue years), without its two reads a line.
             "(SELECT CASE WHEN pa.afa <> 5 THEN pa.afa WHEN %2 < 2017 THEN 27 WHEN %2 = 2017 THEN 18 ELSE 5 END "
             "FROM package_type pa WHERE pa.package_id = IF(ici.discount_package_id > 0, ici.discount_package_id, "
             "IF(ici.correction_package_id > 0, ici.correction_package_id, ici.package_id)) LIMIT 1), "
             "ici.discount_package_id, ici.item_extra_afa, x.flag, "
             "IF(ic.korrekcios = 1, (SELECT hi.afakulcs FROM inv_header_items hi "
             "WHERE hi.inv_id = ic.korrekciozott_inv_id AND hi.package_id = ici.package_id "
             "ORDER BY hi.inv_item_id LIMIT 1), NULL) "
             "FROM inv_cache_items ici JOIN inv_cache ic ON ic.id = ici.inv_cache_id "
             "LEFT JOIN package_type p ON p.package_id = ici.package_id AND ici.package_id > 0 "
             "LEFT JOIN package_type cp ON cp.package_id = ici.correction_package_id "
             "AND ici.correction_package_id > 0 "
             "LEFT JOIN inv_cache_extra_items x ON x.id = ici.extra_item_code AND ici.extra_item_code > 0 "
             "WHERE %1 ORDER BY ici.inv_cache_id DESC, ici.ctrnr DESC, ici.package_id DESC, ici.extra_item_code, "
             "ici.comment, ici.id DESC",
             {where, TSql("LEAST(YEAR(ici.item_start), COALESCE(YEAR(ic.inv_keltez), YEAR(ici.item_start)))")});
}

TSql CachedInvoiceCommentsSQL(const TSql& where) {
  return Sql("SELECT cc.inv_cache_id, cc.comment FROM inv_cache_comments cc "
             "JOIN inv_cache ic ON ic.id = cc.inv_cache_id WHERE %1 ORDER BY cc.inv_cache_id DESC, cc.id DESC",
             {where});
}

std::unique_ptr<TInvItem> CachedLineFromRow(const TMySQLRow& row, const TCachedInvoice& invoice,
                                            const InvoiceSettings& settings, TCachedLineUse use) {
  namespace c = cached_item_col;
  const TMySQLRow* r = &row;
  const bool preview = use == TCachedLineUse::Preview;
  const bool cached = invoice.IsCachedLayout();
  const bool correction = cached && invoice.IntAt(cached_col::kCorrection) == 1;

  auto item = std::make_unique<TInvItem>(IntAt(r, c::kPackageId), IntAt(r, c::kDays));
  TInvItem& it = *item;
  it.FDiscountValue = IntAt(r, c::kDiscount);
  it.FItemType = IntAt(r, c::kType);
  it.FName = TextAt(r, c::kPackageName);
  it.FUnitPrice = FloatAt(r, c::kPackagePrice);
  it.FItemId = IntAt(r, c::kItemId);
  it.FCode = TextAt(r, c::kPackageCode);
  it.FDiscountKind = IntAt(r, c::kDiscountKind);
  it.FExtraPrice = FloatAt(r, c::kExtraPrice);
  it.FStartDate = DateAt(r, c::kStart);
  it.FEndDate = DateAt(r, c::kEnd);
  it.FComment = TextAt(r, c::kComment);
  it.FLateFeeId = IntAt(r, c::kLateFeeId);

  if (IsPackageId(it.FPackageId))
    it.FPackageVat = preview && correction ? IntAt(r, c::kCorrectedVat) : IntAt(r, c::kPackageVat);
  it.FDiscountPackageId = IntAt(r, c::kDiscountPackageId);
  if (it.FDiscountPackageId == -2) it.FPackageVat = settings.SzolgAFA;

  it.FContractNumber = TextAt(r, c::kContractNumber);
  if (it.FContractNumber.isEmpty() && cached) it.FContractNumber = invoice.TextAt(cached_col::kContractNumber);
  it.FLoginText = TextAt(r, c::kLoginName);
  if (it.FLoginText.isEmpty() && cached) it.FLoginText = invoice.TextAt(cached_col::kLoginName);

  it.FSpecialText = TextAt(r, c::kSpecialText);
  it.FSuspendPrice = FloatAt(r, c::kSuspendPrice);
  it.FTermPrice3 = IntAt(r, c::kTermPrice3);
  it.FTermPrice6 = IntAt(r, c::kTermPrice6);
  it.FTermPrice12 = IntAt(r, c::kTermPrice12);
  it.FDayProratable = IntAt(r, c::kDayProratable);
  if (preview) {
    it.FNegative = correction;
    const int flag = IntAt(r, c::kCatalogueFlag);
    it.FFollowsInvoiceVat = flag >= 10 && flag <= 13;
    it.FPayModeFee = flag == 11;
    it.FPayModeDiscount = flag == 10;
    it.FInvoiceModeFee = flag == 13;
    it.FInvoiceModeDiscount = flag == 12;
  }

  const int extraItem = IntAt(r, c::kExtraItemCode);
  switch (it.FPackageId) {
    case 0:
      if (extraItem >= 1) {
        it.FUnitPrice = FloatAt(r, c::kCataloguePrice);
        it.FCode = TextAt(r, c::kCatalogueCode);
        it.FName = TextAt(r, c::kCatalogueName);
        it.FUnit = TextAt(r, c::kCatalogueUnit);
        it.FItemType = kItemQuantity;
        it.FExtraItemId = extraItem;
        it.FVatRate = preview ? IntAt(r, c::kExtraVat) : IntAt(r, c::kCatalogueVat);
        const QString catalogueComment = TextAt(r, c::kCatalogueComment);
        if (!it.FComment.isEmpty())
          it.FName += QStringLiteral(" (") + it.FComment + u')';
        else if (!catalogueComment.isEmpty())
          it.FName += QStringLiteral(" (") + catalogueComment + u')';
      }
      break;
    case kPackageLateInterest:
      it.FUnitPrice = it.FExtraPrice;
      it.FName = QStringLiteral("Késedelmi kamat ") + kLineBreak + u'(' + it.FComment + u')';
      it.FCode.clear();
      break;
    case kPackageInstallFee:
      it.FUnitPrice = it.FExtraPrice;
      it.FName = QStringLiteral("Bekötési díj");
      it.FCode.clear();
      break;
    case kPackageFixedFee:
      it.FUnitPrice = it.FExtraPrice;
      it.FName = QStringLiteral("Fixdíjas (") +
                 (it.FComment.isEmpty() ? TextAt(r, c::kCorrectionName) : it.FComment) + u')';
      it.FCode = TextAt(r, c::kCorrectionCode);
      break;
    case kPackageCorrection:
      it.FUnitPrice = it.FExtraPrice;
      it.FName = QStringLiteral("Díjcsomag korrekció (") + TextAt(r, c::kCorrectionName) + u')';
      it.FCode = TextAt(r, c::kCorrectionCode);
      break;
    case kPackageDiscount:
      it.FUnitPrice = it.FExtraPrice;
      it.FName = QStringLiteral("Kedvezmény ") + kLineBreak + u'(' + it.FComment + u')';
      it.FCode.clear();
      break;
    case kPackageSuspended:
      it.FUnitPrice = it.FExtraPrice;
      it.FName = QStringLiteral("Szolgáltatás fenntartás");
      it.FCode.clear();
      if (!SameAmount(it.FSuspendPrice, 0)) it.FUnitPrice = it.FExtraPrice = it.FSuspendPrice;
      break;
    case kPackageStaticIp:
      it.FName = QStringLiteral("Statikus IP cím");
      it.FCode = QStringLiteral("64.20");
      it.FUnitPrice = it.FExtraPrice > 0 ? it.FExtraPrice : settings.SzolgStaticIPValue;
      break;
    default:
      break;
  }

  const int onceItem = IntAt(r, c::kOnceItemId);
  if (onceItem > 0) {
    const int eu = cached ? invoice.IntAt(cached_col::kEuPartner) : 0;
    it.FVatRate = VatRateUnlessExempt(eu, settings.SzolgAFA);
    it.FUnit = TextAt(r, c::kCatalogueUnit);
    it.FOnceItemId = onceItem;
  }
  it.FQuantityText = TextAt(r, c::kQuantityText);
  it.FUnitPriceText = TextAt(r, c::kUnitPriceText);
  const QString storedUnit = TextAt(r, c::kUnit);
  if (!storedUnit.isEmpty()) it.FUnit = storedUnit;
  it.FCorrectionPackageId = IntAt(r, c::kCorrectionPackageId);
  if (it.FFollowsInvoiceVat) {
    if (IsDateSet(it.FEndDate)) it.FEndDate = LastOfMonth(it.FEndDate);
    it.FUnit = QStringLiteral("hó");
  }
  // The single-invoice window carries a correction's sign in the price of
  // its dated lines (and so leaves FNegative off: the sign counts once).
  if (!preview && correction && IsDateSet(it.FStartDate) &&
      IsDateSet(it.FEndDate))
    it.FUnitPrice = -it.FUnitPrice;
  return item;
}

QString JoinedContractNumbers(const TCachedInvoice& invoice) {
  QStringList numbers;
  const QString own = invoice.TextAt(cached_col::kContractNumber);
  if (own.isEmpty()) return own;
  numbers << own;
  for (int i = 0; i < invoice.ItemCount(); ++i) {
    const QString n = invoice.GetItem(i)->FContractNumber;
    if (!n.isEmpty() && !numbers.contains(n)) numbers << n;
  }
  for (QString& n : numbers) n = DelimitedEntry(n);
  return numbers.join(kLineBreak);
}

// ------------------------------------------------------- the handler's part

namespace {

// A cached invoice without a pay mode of its own: the preview and the
// finalisation take the contract's.
constexpr int kNoChosenPayMode = -1;

// One column of a header insert, as "column = value" (a value the session
// cannot hold is refused with the column's name).
struct THeaderValue {
  const char* column;
  TSqlValue value;
};

// The one insert of a cached invoice's header: its owner and the moment it
// was made, then the columns given.
TSql NewHeaderSQL(int userId, const std::vector<THeaderValue>& values) {
  TSql sql = Sql("INSERT INTO inv_cache SET user_id = %1, creation_date = NOW(), korrekciozott_inv_id = 0", {userId});
  for (const THeaderValue& v : values) sql += Sql(QStringLiteral(", ") + QLatin1String(v.column) + QStringLiteral(" = %1"), {v.value});
  return sql;
}

// The columns a line writer writes beyond those every one of them writes;
// a column not written keeps the table's default.
struct TLineColumns {
  bool discount = false;     // the line's own discount; else 0 (set later, UpdateCachedInvoiceItemDiscount)
  bool vat = true;           // item_extra_afa
  bool specialText = true;   // special_text
  bool asCatalogue = false;  // package 0, whatever the line's package
};
constexpr TLineColumns kStoredLine{true, true, true, false};
constexpr TLineColumns kAddedLine{false, true, false, false};
constexpr TLineColumns kEditedLine{false, false, false, false};
constexpr TLineColumns kCatalogueLine{false, true, false, true};

const char* const kItemColumns =
    "INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, item_handicap, "
    "item_handicap_kind, item_extra_price, item_start, item_end, correction_package_id, ctrnr, loginname, comment, "
    "extra_item_code, kesedelmi_dij_id, service_once_id, item_extra_afa, special_text, menny_str, egys_str, "
    "item_extra_mertekegyseg, discount_package_id) VALUES ";

// One stored line as a row of the one line insert; with head, the whole
// statement of that one row (whose refusal names the column).
TSql ItemRow(const TInvItem& it, int cacheId, const TLineColumns& columns, const char* head = "") {
  const bool discount = columns.discount && it.FDiscountValue > 0;
  const TSql unwritten("DEFAULT");
  // The login text can carry the contract password (jelszo_a_szamlan): it
  // goes in as a secret, so the audit row shows it masked.
  return Sql(QString::fromUtf8(head) +
                 QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16, %17, %18, "
                                "%19, %20, %21, %22)"),
             {cacheId, columns.asCatalogue ? 0 : it.FPackageId, it.FDays, it.FItemType,
              discount ? it.FDiscountValue : 0, discount ? it.FDiscountKind : 0, SqlAmount(it.FExtraPrice),
              SqlDate(it.FStartDate), SqlDate(it.FEndDate), it.FCorrectionPackageId, SqlText(it.FContractNumber),
              SqlSecret(it.FLoginText), SqlText(it.FComment), it.FExtraItemId, it.FLateFeeId, it.FOnceItemId,
              columns.vat ? TSqlValue(it.FVatRate) : TSqlValue(unwritten),
              columns.specialText ? SqlText(it.FSpecialText) : TSqlValue(unwritten), SqlText(it.FQuantityText),
              SqlText(it.FUnitPriceText), SqlText(it.FUnit), it.FDiscountPackageId});
}

const char* const kRemarkColumns = "INSERT INTO inv_cache_comments (inv_cache_id, comment) VALUES ";

TSql RemarkRow(const QString& remark, int cacheId, const char* head = "") {
  return Sql(QString::fromUtf8(head) + QStringLiteral("(%1, %2)"), {cacheId, SqlText(remark)});
}

// The rows of one multi-row insert; a refused row is built again as a
// statement of its own, whose error names the column.
template <class Item, class Row>
TSql Rows(const std::vector<Item>& items, int cacheId, const char* head, const Row& row) {
  TSql rows;
  for (size_t i = 0; i < items.size(); ++i) {
    TSql one = row(items[i], cacheId, "");
    if (!one.ok()) one = row(items[i], cacheId, head);
    if (i > 0) rows += TSql(", ");
    rows += one;
  }
  return rows;
}

TSql ItemRows(const std::vector<const TInvItem*>& lines, int cacheId) {
  return Rows(lines, cacheId, kItemColumns,
              [](const TInvItem* it, int id, const char* head) { return ItemRow(*it, id, kStoredLine, head); });
}

TSql RemarkRows(const QStringList& remarks, int cacheId) {
  return Rows(std::vector<QString>(remarks.begin(), remarks.end()), cacheId, kRemarkColumns,
              [](const QString& r, int id, const char* head) { return RemarkRow(r, id, head); });
}

QStringList RemarksOf(const TCachedInvoice& invoice) {
  QStringList remarks;
  for (int i = 0; i < invoice.CommentCount(); ++i) remarks << invoice.GetComment(i);
  return remarks;
}

bool StoreRemarks(TMySQLConnection& c, const QStringList& remarks, int cacheId) {
  return remarks.isEmpty() || c.Execute(TSql(kRemarkColumns) + RemarkRows(remarks, cacheId));
}

// The ids of the cached invoices a condition on ic picks, and their lines
// (a condition on ici): lines and remarks go before their headers.
TSql IdsOf(const TSql& invoices) { return Sql("SELECT ic.id FROM inv_cache ic WHERE %1", {invoices}); }
TSql LinesOf(const TSql& invoices) { return Sql("ici.inv_cache_id IN (%1)", {IdsOf(invoices)}); }

// Late fees and one-off items back to the open pool. A one-off item an
// issued invoice took stays with it.
TSql ReleaseFeesSQL(const TSql& feeIds) {
  return Sql("UPDATE inv_kesedelmi_dijak SET flag = 0 WHERE id IN (%1)", {feeIds});
}
TSql ReleaseOnceItemsSQL(const TSql& onceIds) {
  return Sql("UPDATE inv_services_once SET inv_cache_id = 0 WHERE inv_id = 0 AND id IN (%1)", {onceIds});
}

TSql DeleteLinesSQL(const TSql& lines) { return Sql("DELETE ici FROM inv_cache_items ici WHERE %1", {lines}); }
TSql DeleteRemarksSQL(const TSql& invoices) {
  return Sql("DELETE FROM inv_cache_comments WHERE inv_cache_id IN (%1)", {IdsOf(invoices)});
}
TSql DeleteHeadersSQL(const TSql& invoices) { return Sql("DELETE ic FROM inv_cache ic WHERE %1", {invoices}); }

// Deletes the lines a condition on ici picks, handing back first what they
// held: a mark left without its line would keep a fee or an item from ever
// being billed, a line left without its mark would let it be billed twice.
// In the caller's unit.
bool DeleteLines(TMySQLConnection& c, const TSql& lines) {
  return c.Execute(ReleaseFeesSQL(Sql("SELECT ici.kesedelmi_dij_id FROM inv_cache_items ici "
                                      "WHERE ici.kesedelmi_dij_id > 0 AND %1",
                                      {lines}))) &&
         c.Execute(ReleaseOnceItemsSQL(Sql("SELECT ici.service_once_id FROM inv_cache_items ici "
                                           "WHERE ici.service_once_id > 0 AND %1",
                                           {lines}))) &&
         c.Execute(DeleteLinesSQL(lines));
}

bool DeleteLinesOfOne(TMySQLConnection& c, int cacheId, const char* kind) {
  TTransaction transaction(c);
  return transaction.Ok() && DeleteLines(c, Sql("%1 AND %2", {LinesOf(CacheIdCondition(cacheId)), TSql(kind)})) &&
         transaction.Commit();
}

// Takes the marks of what one line bills, in the caller's transaction: 1
// taken (or nothing to take), 0 another invoice holds one of them (and none
// is kept), -1 a statement failed.
int TakeLineMarks(TMySQLConnection& c, const TInvItem& line) {
  const auto take = [&](const TSql& guardedUpdate) {
    if (!c.Execute(guardedUpdate)) return -1;
    return c.AffectedRows() == 1 ? 1 : 0;
  };
  if (line.FLateFeeId > 0) {
    const int fee = take(Sql("UPDATE inv_kesedelmi_dijak SET flag = 1 WHERE id = %1 AND flag = 0", {line.FLateFeeId}));
    if (fee != 1) return fee;
  }
  if (line.FOnceItemId <= 0) return 1;
  const int once = take(Sql("UPDATE inv_services_once SET inv_cache_id = 1 WHERE id = %1 AND inv_cache_id = 0 "
                            "AND inv_id = 0",
                            {line.FOnceItemId}));
  if (once == 0 && line.FLateFeeId > 0 && !c.Execute(ReleaseFeesSQL(Sql("%1", {line.FLateFeeId})))) return -1;
  return once;
}

// One line added to a stored invoice with the marks it takes, and the
// period refreshed when asked: one unit.
// The lines of a prepared invoice that are stored, and its remarks. A line
// whose late fee or one-off item cannot be taken (take: 1 taken, 0 another
// invoice holds one, or this invoice bills it twice; -1 the take failed)
// drops out with a log line, and a remark about lines that all dropped out
// goes with them. false when a take failed.
struct TKeptLines {
  std::vector<const TInvItem*> lines;
  QStringList remarks;
};
bool KeepLines(const TBillingContext& h, const TCachedInvoice& invoice,
               const std::function<int(const TInvItem&)>& take, TKeptLines& kept) {
  const int location = invoice.IntAt(short_col::kLocationId);
  kept = TKeptLines();
  QSet<int> fees, once;
  bool feeDropped = false;
  QSet<QString> onceDropped;
  for (int i = 0; i < invoice.ItemCount(); ++i) {
    const TInvItem* it = invoice.GetItem(i);
    const bool twice = (it->FLateFeeId > 0 && fees.contains(it->FLateFeeId)) ||
                       (it->FOnceItemId > 0 && once.contains(it->FOnceItemId));
    const int taken = twice ? 0 : take(*it);
    if (taken < 0) return false;
    if (taken != 1) {
      if (it->FLateFeeId > 0) feeDropped = true;
      if (it->FOnceItemId > 0) onceDropped.insert(it->FName);
      h.BillingLog(QStringLiteral("[%1]: a tétel kimarad a számláról, mert egy másik számla már tartalmazza: %2")
                       .arg(QString::number(location), it->FName));
      continue;
    }
    if (it->FLateFeeId > 0) fees.insert(it->FLateFeeId);
    if (it->FOnceItemId > 0) once.insert(it->FOnceItemId);
    kept.lines.push_back(it);
  }
  const auto keptRemark = [&](const QString& remark) {
    if (feeDropped && remark == kLateFeeRemark)
      return std::any_of(kept.lines.begin(), kept.lines.end(), [](const TInvItem* l) { return l->FLateFeeId > 0; });
    for (const QString& name : onceDropped)
      if (remark == OneOffRemark(name))
        return std::any_of(kept.lines.begin(), kept.lines.end(),
                           [&](const TInvItem* l) { return l->FOnceItemId > 0 && l->FName == name; });
    return true;
  };
  for (const QString& remark : RemarksOf(invoice))
    if (keptRemark(remark)) kept.remarks << remark;
  return true;
}

// The columns of a prepared invoice's header, after its owner and moment.
std::vector<THeaderValue> PreparedHeader(const TCachedInvoice& invoice, const TSqlValue& einvoice, const QDate& start,
                                         const QDate& end, const QDate& fulfilment) {
  return {{"client_id", invoice.IntAt(short_col::kClientId)},
          {"location_id", invoice.IntAt(short_col::kLocationId)},
          {"inv_keltez", SqlDate(invoice.DateAt(short_col::kIssueDate))},
          {"inv_fizhat", SqlDate(invoice.DateAt(short_col::kDueDate))},
          {"inv_szolg", SqlDate(fulfilment)},
          {"inv_paymode", kNoChosenPayMode},
          {"inv_szolg_start", SqlDate(start)},
          {"inv_szolg_finish", SqlDate(end)},
          {"inv_flagged", invoice.FFlagged ? 1 : 0},
          {"eszamla", einvoice}};
}

bool AddLine(TMySQLConnection& c, TInvoiceCache& h, int cacheId, const TInvItem& line, const TLineColumns& columns, bool period,
             int* newItemId) {
  const TSql insert = ItemRow(line, cacheId, columns, kItemColumns);
  if (!insert.ok()) return c.Execute(insert);  // refused: sends nothing, answers false with the message
  TTransaction transaction(c);
  // The header row stays locked until the line is in: a line of an invoice
  // deleted meanwhile would hold its marks for ever.
  int headers = 0;
  if (!transaction.Ok() ||
      !c.SelectInt(headers, Sql("SELECT COUNT(*) FROM inv_cache WHERE id = %1 FOR UPDATE", {cacheId})))
    return false;
  if (headers != 1) {
    c.NoteError(QStringLiteral("A számla nincs az előnézeti listában, a tétel nem menthető."));
    return false;
  }
  const int taken = TakeLineMarks(c, line);
  if (taken == 0) c.NoteError(QStringLiteral("A tétel nem menthető: egy másik számla már tartalmazza."));
  if (taken != 1) return false;
  const int id = c.InsertGetId(insert, TSql());
  const bool ok = id > 0 && (!period || h.UpdateCachedInvoicePeriod(cacheId)) && transaction.Commit();
  if (ok && newItemId) *newItemId = id;
  return ok;
}

}  // namespace

TInvoiceCache::TInvoiceCache(TDataContext& context, TIssuedInvoices& issued, TBillingContext& billing)
    : TDataUnit(context), FIssued(issued), FBilling(billing) {}

int TInvoiceCache::NewCachedInvoice() {
  return Connection().InsertGetId(NewHeaderSQL(Settings().UserId(), {{"inv_paymode", kNoChosenPayMode}}), TSql());
}

int TInvoiceCache::NewCachedInvoiceItem() {
  return Connection().InsertGetId(ItemRow(TInvItem(0, 0), 0, kStoredLine, kItemColumns), TSql());
}

bool TInvoiceCache::SaveCachedInvoiceItem(int cacheId, const TInvItem& item, int* newItemId) {
  return AddLine(Connection(), *this, cacheId, item, kAddedLine, true, newItemId);
}

bool TInvoiceCache::SaveEditedCachedInvoiceItem(int cacheId, const TInvItem& item, int* newItemId) {
  return AddLine(Connection(), *this, cacheId, item, kEditedLine, false, newItemId);
}

bool TInvoiceCache::SaveCachedInvoiceExtraItem(int cacheId, const TInvItem& item, int* newItemId) {
  return AddLine(Connection(), *this, cacheId, item, kCatalogueLine, false, newItemId);
}

bool TInvoiceCache::SaveCachedInvoiceComments(const TCachedInvoice& invoice, int cacheId) {
  TMySQLConnection& c = Connection();
  const QStringList remarks = RemarksOf(invoice);
  // Refused before the stored remarks are gone.
  if (const TSql rows = RemarkRows(remarks, cacheId); !rows.ok()) return c.Execute(rows);
  TTransaction transaction(c);
  return transaction.Ok() && c.Execute(DeleteRemarksSQL(CacheIdCondition(cacheId))) &&
         StoreRemarks(c, remarks, cacheId) && transaction.Commit();
}

bool TInvoiceCache::UpdateCachedInvoiceHeader(int cacheId, int payMode, const TCachedInvoiceDates& dates) {
  TMySQLConnection& c = Connection();
  TTransaction transaction(c);
  return transaction.Ok() &&
         c.Execute(Sql("UPDATE inv_cache SET inv_paymode = %1, inv_keltez = %2, inv_szolg = %3, inv_fizhat = %4 "
                       "WHERE id = %5",
                       {payMode, SqlDate(dates.issue), SqlDate(dates.fulfilment), SqlDate(dates.due), cacheId})) &&
         UpdateCachedInvoicePeriod(cacheId) && transaction.Commit();
}

// A line without dates carries the zero date and leaves the period alone;
// an invoice without a dated line keeps the period it has.
bool TInvoiceCache::UpdateCachedInvoicePeriod(int cacheId) {
  return Connection().Execute(
      Sql("UPDATE inv_cache ic SET "
          "ic.inv_szolg_start = IFNULL((SELECT MIN(i.item_start) FROM inv_cache_items i "
          "WHERE i.inv_cache_id = ic.id AND i.item_start > %2), ic.inv_szolg_start), "
          "ic.inv_szolg_finish = IFNULL((SELECT MAX(i.item_end) FROM inv_cache_items i "
          "WHERE i.inv_cache_id = ic.id AND i.item_end > %2), ic.inv_szolg_finish) WHERE ic.id = %1",
          {cacheId, SqlDate(QDate())}));
}

bool TInvoiceCache::SetCachedInvoicePeriod(int cacheId, const QDate& start, const QDate& end) {
  if (!start.isValid() && !end.isValid()) return true;
  TSql set;
  if (start.isValid()) set = Sql("inv_szolg_start = %1", {SqlDate(start)});
  if (end.isValid()) set += Sql(set.isEmpty() ? "inv_szolg_finish = %1" : ", inv_szolg_finish = %1", {SqlDate(end)});
  return Connection().ExecuteLater(Sql("UPDATE inv_cache SET %1 WHERE id = %2", {set, cacheId}));
}

bool TInvoiceCache::UpdateCachedInvoiceItemDiscount(int itemId, int discountValue, int discountKind) {
  return Connection().Execute(Sql("UPDATE inv_cache_items SET item_handicap = %1, item_handicap_kind = %2 WHERE id = %3",
                                  {discountValue, discountKind, itemId}));
}

bool TInvoiceCache::SetCachedInvoiceAdditionalComment(int cacheId, const QString& text) {
  return Connection().Execute(Sql("UPDATE inv_cache SET additional_comment = %1 WHERE id = %2", {SqlText(text), cacheId}));
}

bool TInvoiceCache::SetCachedInvoiceStornoComment(int cacheId, const QString& text) {
  return Connection().Execute(Sql("UPDATE inv_cache SET storno_comment = %1 WHERE id = %2", {SqlText(text), cacheId}));
}

bool TInvoiceCache::SetCachedInvoiceHideBalance(int cacheId, int value) {
  return Connection().Execute(Sql("UPDATE inv_cache SET hide_egyenleg = %1 WHERE id = %2", {value, cacheId}));
}

std::unique_ptr<TCachedInvoice> TInvoiceCache::LoadCachedInvoiceHeader(int cacheId) {
  TRowList headers, remarks;
  const TSql one = CacheIdCondition(cacheId);
  // An invoice shown without the remarks it has would lose them at its next save.
  if (!UpdateCachedInvoicePeriod(cacheId) ||
      !QueryList(&headers,
                 Sql("SELECT ic.location_id, ic.inv_keltez, ic.inv_fizhat, ic.inv_szolg, ic.client_id, "
                     "ic.inv_szolg_start, ic.inv_szolg_finish, IFNULL(lo.ctr_nr, '') AS ctr_nr, ic.id FROM inv_cache ic "
                     "LEFT JOIN locations lo ON lo.location_id = ic.location_id WHERE %1",
                     {one}),
                 TCachedInvoice::RowClassOf(TInvoiceLayout::Header)) ||
      headers.empty() || !QueryList(&remarks, CachedInvoiceCommentsSQL(one)))
    return nullptr;
  auto invoice = std::unique_ptr<TCachedInvoice>(static_cast<TCachedInvoice*>(headers.front().release()));
  for (auto it = remarks.rbegin(); it != remarks.rend(); ++it)
    invoice->AddComment(DequotedText(TextAt(it->get(), cached_comment_col::kComment)));
  return invoice;
}

bool TInvoiceCache::DeleteCachedInvoiceExtraItems(int cacheId) {
  return DeleteLinesOfOne(Connection(), cacheId, "ici.package_id = 0 AND ici.extra_item_code <> 0");
}

bool TInvoiceCache::DeleteNegativeCachedInvoiceItems(int cacheId) {
  return DeleteLinesOfOne(Connection(), cacheId, "ici.package_id < 0");
}

bool TInvoiceCache::DeleteCachedInvoicePackageItems(int cacheId) {
  return DeleteLinesOfOne(Connection(), cacheId, "ici.package_id > 0");
}

// The same rule as the discount builder's: a package line deleted for a
// fixed fee the builder would not add would leave the contract unbilled.
bool TInvoiceCache::HasFixDiscount(int locationId) {
  TRowList flags;
  if (!BillingRead(FBilling,
                   Connection().SelectRows(&flags, Sql("SELECT discount_flag FROM inv_location_discounts "
                                                       "WHERE location_id = %1 AND discount_value <> 0",
                                                       {locationId})),
                   QStringLiteral("[%1] a kedvezmények nem olvashatók").arg(locationId)))
    return false;
  return std::any_of(flags.begin(), flags.end(),
                     [](const auto& row) { return DiscountKindOf(TextAt(row.get(), kOnlyColumn)) == u'F'; });
}

bool TInvoiceCache::LoadOverdueDebts(TRowList* rows) {
  rows->clear();
  if (Settings().GetSetting(QStringLiteral("cache_noload_debits")).AsBoolean()) return true;
  // Live invoices only: a cancelled invoice is no debt.
  return Connection().SelectRows(
      rows, Sql("SELECT IFNULL(lo.client_id, 0), h.inv_nr, e.payed_in - h.sum FROM inv_main_header h "
                "JOIN inv_main_extra e ON e.inv_main_id = h.inv_id LEFT JOIN locations lo ON lo.location_id = h.location_id "
                "WHERE h.fizhatdatum < NOW() AND e.payed_in < h.sum AND h.storno = 0 AND h.stornozott = 0 "
                "AND h.inv_type = 0 AND h.omit = 0 ORDER BY h.inv_id"));
}

bool TInvoiceCache::SaveCachedInvoice(const TCachedInvoice& invoice, int& newId, int einvoiceMode) {
  TMySQLConnection& c = Connection();
  newId = 0;
  const int location = invoice.IntAt(short_col::kLocationId);
  const QDate issue = invoice.DateAt(short_col::kIssueDate);
  const auto refused = [&] {
    Log(QStringLiteral("[%1]: a számla nem került az előnézeti listába").arg(location));
    return false;
  };
  std::vector<const TInvItem*> lines;
  for (int i = 0; i < invoice.ItemCount(); ++i) lines.push_back(invoice.GetItem(i));
  QStringList remarks = RemarksOf(invoice);
  // A text the database cannot hold refuses the store before anything is
  // sent; the refused statement leaves its message in LastError().
  if (const TSql check = ItemRows(lines, 0) + RemarkRows(remarks, 0); !check.ok()) {
    static_cast<void>(c.Execute(check));  // refused: it sends nothing and answers false by design
    return refused();
  }
  const TSql einvoice =
      einvoiceMode == -1 && location >= 1
          ? Sql("IFNULL((SELECT GREATEST(o.einvoice, 0) FROM locations_opts o WHERE o.location_id = %1 "
                "ORDER BY o.id LIMIT 1), 0)",
                {location})
          : Sql("%1", {einvoiceMode == -1 ? 0 : einvoiceMode});

  bool ok = false;
  {
    TTransaction transaction(c);
    ok = transaction.Ok();
    // The marks of what the lines bill are taken here, with the lines: a run
    // that stops or loses its session leaves no mark without its line. A mark
    // another run took since the build drops that line from this invoice.
    TKeptLines kept;
    ok = ok && KeepLines(FBilling, invoice, [&](const TInvItem& line) { return TakeLineMarks(c, line); }, kept);
    lines = kept.lines;
    remarks = kept.remarks;
    if (ok && lines.empty() && invoice.ItemCount() > 0) {
      FBilling.BillingLog(QStringLiteral("[%1]: a számla minden tétele kimaradt").arg(location));
      c.NoteError(QStringLiteral("A számla nem menthető: minden tételét egy másik számla már tartalmazza."));
      ok = false;
    }

    if (ok)
      newId = c.InsertGetId(
          NewHeaderSQL(Settings().UserId(),
                       PreparedHeader(invoice, einvoice, invoice.DateAt(short_col::kPeriodStart),
                                      invoice.DateAt(short_col::kPeriodEnd),
                                      invoice.DateAt(short_col::kFulfilmentDate))),
          TSql());
    ok = ok && newId > 0 && StoreRemarks(c, remarks, newId);
    // The period the stored lines span, else the prepared one.
    if (ok && !lines.empty())
      ok = c.Execute(TSql(kItemColumns) + ItemRows(lines, newId)) && UpdateCachedInvoicePeriod(newId);
    if (ok && location > 0) {
      ok = c.Execute(Sql("UPDATE inv_clients SET last_cache_date = %1 WHERE location_id = %2", {SqlDate(issue), location}));
      if (ok && Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() == 0)
        ok = c.Execute(Sql("INSERT INTO inv_clients (location_id, last_cache_date, last_inv_date) "
                           "SELECT %1, %2, DATE_SUB(%2, INTERVAL 1 MONTH) FROM DUAL "
                           "WHERE NOT EXISTS (SELECT 1 FROM inv_clients WHERE location_id = %1)",
                           {location, SqlDate(issue)}));
    }
    ok = ok && transaction.Commit();
  }
  if (ok) return true;
  newId = 0;
  return refused();
}

namespace {

// A statement of many rows stays within what an audit row can hold (its
// column is a TEXT of 64 KB, and the audit escapes the statement once more).
constexpr int kMaxStatementChars = 30000;

// Runs head + rows as statements of as many rows as fit. With ids, each
// row's generated id: the first of its statement's, then step by step.
bool RunRows(TMySQLConnection& c, const TSql& head, const std::vector<TSql>& rows, std::vector<int>* ids = nullptr,
             int step = 1) {
  TSql statement;
  int inStatement = 0;
  const auto flush = [&] {
    if (inStatement == 0) return true;
    bool ok = true;
    if (ids) {
      const int first = c.InsertGetId(head + statement, TSql());
      ok = first > 0;
      for (int i = 0; i < inStatement; ++i) ids->push_back(first + i * step);
    } else {
      ok = c.Execute(head + statement);
    }
    statement = TSql();
    inStatement = 0;
    return ok;
  };
  for (const TSql& row : rows) {
    if (inStatement > 0 && statement.text().size() + row.text().size() > kMaxStatementChars && !flush()) return false;
    if (inStatement > 0) statement += TSql(", ");
    statement += row;
    ++inStatement;
  }
  return flush();
}

// The ids of the rows still free of a guarded table among ids, locked for
// this transaction: a mark taken meanwhile by another invoice is not among them.
bool FreeMarks(TMySQLConnection& c, const char* freeIn, const QList<int>& ids, QSet<int>& free) {
  free.clear();
  if (ids.isEmpty()) return true;
  TRowList rows;
  if (!c.SelectRows(&rows, Sql(freeIn, {SqlIntList(ids)}) + TSql(" FOR UPDATE"))) return false;
  for (const auto& r : rows) free.insert(IntAt(r.get(), kOnlyColumn));
  return true;
}

// Takes the marks of ids by one guarded update, its changed rows checked:
// the rows are locked, so any other count is a fault of this unit.
bool TakeMarks(TMySQLConnection& c, const char* update, const QList<int>& ids) {
  if (ids.isEmpty()) return true;
  if (!c.Execute(Sql(update, {SqlIntList(ids)}))) return false;
  if (c.AffectedRows() == ids.size()) return true;
  c.NoteError(QStringLiteral("A tételek jelölése nem sikerült (%1 helyett %2 sor).")
                  .arg(QString::number(ids.size()), QString::number(c.AffectedRows())));
  return false;
}

// The period a stored invoice's lines span (their zero dates left out),
// else the prepared one: as UpdateCachedInvoicePeriod stores it.
std::pair<QDate, QDate> StoredPeriod(const TCachedInvoice& invoice, const std::vector<const TInvItem*>& lines) {
  QDate start, end;
  for (const TInvItem* it : lines) {
    if (IsDateSet(it->FStartDate) && (!start.isValid() || it->FStartDate < start)) start = it->FStartDate;
    if (IsDateSet(it->FEndDate) && (!end.isValid() || it->FEndDate > end)) end = it->FEndDate;
  }
  return {start.isValid() ? start : invoice.DateAt(short_col::kPeriodStart),
          end.isValid() ? end : invoice.DateAt(short_col::kPeriodEnd)};
}

}  // namespace

bool TInvoiceCache::StoreGeneratedInvoices(std::vector<TGeneratedInvoice>& batch) {
  TMySQLConnection& c = Connection();
  TSystemSettings& s = Settings();
  const bool rule2016 = s.GetSetting(QStringLiteral("SzolgTeljKalkulacio2016")).AsBoolean();
  for (TGeneratedInvoice& g : batch) {
    g.newId = 0;
    g.refusal.clear();
    // A text the database cannot hold leaves the invoice out, named.
    std::vector<const TInvItem*> lines;
    for (int i = 0; i < g.invoice->ItemCount(); ++i) lines.push_back(g.invoice->GetItem(i));
    if (const TSql check = ItemRows(lines, 0) + RemarkRows(RemarksOf(*g.invoice), 0); !check.ok())
      g.refusal = check.error();
  }
  // Consecutive ids of one multi-row insert, by the server's increment; the
  // interleaving lock mode gives none, and then each header goes alone.
  int idStep = 0;
  if (FBilling.FBillingRun && FBilling.FBillingRun->FIdStep) {
    idStep = *FBilling.FBillingRun->FIdStep;
  } else {
    auto modes = c.Select(TSql("SELECT @@innodb_autoinc_lock_mode, @@auto_increment_increment"));
    const TMySQLRow* row = FirstRow(modes);
    enum : int { kLockMode = 0, kIncrement, kCount };
    idStep = row && IntAt(row, kLockMode) != 2 ? std::max(1, IntAt(row, kIncrement)) : 0;
    if (FBilling.FBillingRun) FBilling.FBillingRun->FIdStep = idStep;
  }

  TTransaction transaction(c);
  if (!transaction.Ok()) return false;
  QList<int> feeIds, onceIds;
  for (const TGeneratedInvoice& g : batch)
    for (int i = 0; g.refusal.isEmpty() && i < g.invoice->ItemCount(); ++i) {
      if (g.invoice->GetItem(i)->FLateFeeId > 0) feeIds << g.invoice->GetItem(i)->FLateFeeId;
      if (g.invoice->GetItem(i)->FOnceItemId > 0) onceIds << g.invoice->GetItem(i)->FOnceItemId;
    }
  QSet<int> freeFees, freeOnce;
  if (!FreeMarks(c, "SELECT id FROM inv_kesedelmi_dijak WHERE id IN (%1) AND flag = 0", feeIds, freeFees) ||
      !FreeMarks(c, "SELECT id FROM inv_services_once WHERE id IN (%1) AND inv_cache_id = 0 AND inv_id = 0", onceIds,
                 freeOnce))
    return false;

  // Each invoice's lines whose marks are free, the marks then its own.
  std::vector<TKeptLines> kept(batch.size());
  QList<int> takenFees, takenOnce;
  for (size_t k = 0; k < batch.size(); ++k) {
    TGeneratedInvoice& g = batch[k];
    if (!g.refusal.isEmpty()) continue;
    const auto take = [&](const TInvItem& line) {
      if ((line.FLateFeeId > 0 && !freeFees.contains(line.FLateFeeId)) ||
          (line.FOnceItemId > 0 && !freeOnce.contains(line.FOnceItemId)))
        return 0;
      if (line.FLateFeeId > 0) {
        takenFees << line.FLateFeeId;
        freeFees.remove(line.FLateFeeId);
      }
      if (line.FOnceItemId > 0) {
        takenOnce << line.FOnceItemId;
        freeOnce.remove(line.FOnceItemId);
      }
      return 1;
    };
    KeepLines(FBilling, *g.invoice, take, kept[k]);
    if (kept[k].lines.empty() && g.invoice->ItemCount() > 0) {
      const int location = g.invoice->IntAt(short_col::kLocationId);
      FBilling.BillingLog(QStringLiteral("[%1]: a számla minden tétele kimaradt").arg(location));
      g.refusal = QStringLiteral("a számla minden tétele kimaradt");
    }
  }
  if (!TakeMarks(c, "UPDATE inv_kesedelmi_dijak SET flag = 1 WHERE id IN (%1) AND flag = 0", takenFees) ||
      !TakeMarks(c, "UPDATE inv_services_once SET inv_cache_id = 1 WHERE id IN (%1) AND inv_cache_id = 0 AND inv_id = 0",
                 takenOnce))
    return false;

  // The headers with their period, their service date and their e-invoice
  // mode as they are at last: nothing is read back.
  std::vector<size_t> stored;
  std::vector<TSql> headers;
  TSql head;
  const int userId = s.UserId();
  for (size_t k = 0; k < batch.size(); ++k) {
    const TGeneratedInvoice& g = batch[k];
    if (!g.refusal.isEmpty()) continue;
    const auto [start, end] = StoredPeriod(*g.invoice, kept[k].lines);
    const TCachedInvoice& inv = *g.invoice;
    const QDate service = PerformanceDate2016(inv.DateAt(short_col::kIssueDate), start, end,
                                              inv.DateAt(short_col::kDueDate), inv.DateAt(short_col::kFulfilmentDate),
                                              rule2016);
    std::vector<THeaderValue> values = PreparedHeader(inv, g.einvoiceMode, start, end, service);
    for (THeaderValue& v : values)
      if (g.payMode && QLatin1String(v.column) == QLatin1String("inv_paymode")) v.value = *g.payMode;
    values.push_back({"hide_egyenleg", g.hideBalance ? 1 : 0});
    TSql row = Sql("(%1, NOW(), 0", {userId});
    for (const THeaderValue& v : values) row += Sql(", %1", {v.value});
    // Every header has the same columns: the list is named once.
    if (head.text().isEmpty()) {
      QStringList columns = {QStringLiteral("user_id"), QStringLiteral("creation_date"),
                             QStringLiteral("korrekciozott_inv_id")};
      for (const THeaderValue& v : values) columns << QLatin1String(v.column);
      head = TSql::Trusted(QStringLiteral("INSERT INTO inv_cache (") + columns.join(QStringLiteral(", ")) +
                           QStringLiteral(") VALUES "));
    }
    headers.push_back(row + TSql(")"));
    stored.push_back(k);
  }
  if (stored.empty()) return transaction.Commit();
  const auto failed = [&] {
    for (TGeneratedInvoice& g : batch) g.newId = 0;
    return false;
  };
  std::vector<int> ids;
  if (idStep > 0) {
    if (!RunRows(c, head, headers, &ids, idStep)) return failed();
  } else {
    for (const TSql& header : headers) {
      ids.push_back(c.InsertGetId(head + header, TSql()));
      if (ids.back() <= 0) return failed();
    }
  }
  for (size_t i = 0; i < stored.size(); ++i) batch[stored[i]].newId = ids[i];

  // Remarks and lines of all of them; an EU partner's lines carry no VAT.
  std::vector<TSql> remarks, lines;
  for (size_t k : stored) {
    const TGeneratedInvoice& g = batch[k];
    for (const QString& r : kept[k].remarks) remarks.push_back(RemarkRow(r, g.newId));
    for (const TInvItem* it : kept[k].lines) {
      if (g.euPartner) {
        TInvItem exempt = *it;
        exempt.FVatRate = 0;
        lines.push_back(ItemRow(exempt, g.newId, kStoredLine));
      } else {
        lines.push_back(ItemRow(*it, g.newId, kStoredLine));
      }
    }
  }
  if (!RunRows(c, TSql(kRemarkColumns), remarks) || !RunRows(c, TSql(kItemColumns), lines)) return failed();

  // The contracts' billing rows: the last cache date, and a row for a
  // contract without one (its first invoice's date a month back as the last invoice).
  QList<int> order;
  QHash<int, QPair<QDate, QDate>> dates;  // first and last issue of a contract
  for (size_t k : stored) {
    const int location = batch[k].invoice->IntAt(short_col::kLocationId);
    if (location <= 0) continue;
    const QDate issue = batch[k].invoice->DateAt(short_col::kIssueDate);
    if (!dates.contains(location)) {
      order << location;
      dates.insert(location, {issue, issue});
    }
    dates[location].second = issue;
  }
  QMap<QDate, QList<int>> byLastDate;
  for (int location : order) byLastDate[dates[location].second] << location;
  for (auto it = byLastDate.constBegin(); it != byLastDate.constEnd(); ++it)
    if (!c.Execute(Sql("UPDATE inv_clients SET last_cache_date = %1 WHERE location_id IN (%2)",
                       {SqlDate(it.key()), SqlIntList(it.value())})))
      return failed();
  if (!order.isEmpty() && s.GetSetting(QStringLiteral("isp_name_id")).AsInteger() == 0) {
    // In the invoices' order, as one invoice at a time would add them; as
    // many contracts a statement as fit an audit row.
    for (int from = 0; from < order.size();) {
      TSql rows;
      int i = from;
      for (; i < order.size() && (i == from || rows.text().size() < kMaxStatementChars); ++i)
        rows += Sql(i == from ? "SELECT %1 AS n, %2 AS location_id, %3 AS cache_date, %4 AS first_date"
                              : " UNION ALL SELECT %1, %2, %3, %4",
                    {i, order[i], SqlDate(dates[order[i]].second), SqlDate(dates[order[i]].first)});
      from = i;
      if (!c.Execute(Sql("INSERT INTO inv_clients (location_id, last_cache_date, last_inv_date) "
                         "SELECT v.location_id, v.cache_date, DATE_SUB(v.first_date, INTERVAL 1 MONTH) FROM (%1) v "
                         "WHERE NOT EXISTS (SELECT 1 FROM inv_clients ic WHERE ic.location_id = v.location_id) "
                         "ORDER BY v.n",
                         {rows})))
        return failed();
    }
  }
  return transaction.Commit() || failed();
}

bool TInvoiceCache::LoadCachedInvoices(std::vector<std::unique_ptr<TCachedInvoice>>& list, int userId) {
  return LoadCachedInvoicesWhere(list, UserCondition(userId));
}

// false when there is no invoice and when one of the three reads failed: an
// invoice shown without lines or remarks it has would be finalised so.
bool TInvoiceCache::LoadCachedInvoicesWhere(std::vector<std::unique_ptr<TCachedInvoice>>& list, const TSql& where) {
  list.clear();
  const InvoiceSettings settings = InvoiceSettingsFrom(Settings());
  TRowList headers, lines, comments;
  if (!QueryList(&headers, CachedInvoiceHeaderSQL(where, settings.SzolgFizMod),
                           TCachedInvoice::RowClassOf(TInvoiceLayout::Cached)) ||
      headers.empty() || !QueryList(&lines, CachedInvoiceItemsSQL(where)) ||
      !QueryList(&comments, CachedInvoiceCommentsSQL(where)))
    return false;

  // Both lists run by descending invoice id, headers by ascending: each
  // header takes its rows from the ends of the lists.
  auto takeFromEnd = [](TRowList& rows, int column, int id, const std::function<void(const TMySQLRow&)>& use) {
    while (!rows.empty() && IntAt(rows.back().get(), column) <= id) {
      if (IntAt(rows.back().get(), column) == id) use(*rows.back());
      rows.pop_back();
    }
  };
  for (auto& row : headers) {
    auto invoice = std::unique_ptr<TCachedInvoice>(static_cast<TCachedInvoice*>(row.release()));
    const int id = invoice->IntAt(cached_col::kCacheId);
    takeFromEnd(lines, cached_item_col::kCacheId, id, [&](const TMySQLRow& r) {
      invoice->AddItem(CachedLineFromRow(r, *invoice, settings, TCachedLineUse::Preview));
    });
    invoice->SortItems();
    takeFromEnd(comments, cached_comment_col::kCacheId, id, [&](const TMySQLRow& r) {
      invoice->AddComment(DequotedText(TextAt(&r, cached_comment_col::kComment)));
    });
    invoice->SetTextAt(cached_col::kContractNumber, JoinedContractNumbers(*invoice));
    list.push_back(std::move(invoice));
  }
  return true;
}

std::unique_ptr<TCachedInvoice> TInvoiceCache::FindCachedInvoice(int cacheId) {
  std::vector<std::unique_ptr<TCachedInvoice>> list;
  if (cacheId < 1 || !LoadCachedInvoicesWhere(list, CacheIdCondition(cacheId))) return nullptr;
  return std::move(list.front());
}

bool TInvoiceCache::LoadCachedInvoiceItems(TCachedInvoice& invoice) {
  // Only the two layouts read from the cache carry the invoice's id; a
  // prepared or blank invoice has no stored lines.
  const int id = invoice.IsCachedLayout()                      ? invoice.IntAt(cached_col::kCacheId)
                 : invoice.Layout() == TInvoiceLayout::Header ? invoice.IntAt(header_col::kCacheId)
                                                               : 0;
  const InvoiceSettings settings = InvoiceSettingsFrom(Settings());
  TRowList lines;
  const bool ok = QueryList(&lines, CachedInvoiceItemsSQL(CacheIdCondition(id)));
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    invoice.AddItem(CachedLineFromRow(**it, invoice, settings, TCachedLineUse::SingleInvoice));
  invoice.SortItems();
  return ok;
}

// After finalisation: the issued invoice now bills what the lines held, so
// nothing is handed back (a fee handed back would be billed again if the
// finalisation could not record it). Remarks stay.
bool TInvoiceCache::DeleteCachedInvoice(int cacheId) {
  TTransaction transaction(Connection());
  return transaction.Ok() && RemoveIssuedFromCache(cacheId) && transaction.Commit();
}

TInvoiceCache::TCacheLock TInvoiceCache::LockCachedInvoice(int cacheId) {
  TMySQLConnection& c = Connection();
  // A row another transaction holds is waited for: that copy's issue, or a
  // run before this one still letting go of it, ends within the server's
  // lock wait, and the row is then gone or free, not passed over.
  const auto locked = c.Select(Sql("SELECT id FROM inv_cache WHERE id = %1 FOR UPDATE", {cacheId}));
  if (locked) return locked->RowCount() == 1 ? TCacheLock::Held : TCacheLock::Gone;
  // The wait ran out, or the read failed: which, the rows say. The first
  // plain read of the transaction sees what is committed now.
  const auto free = c.Select(Sql("SELECT id FROM inv_cache WHERE id = %1 FOR UPDATE SKIP LOCKED", {cacheId}));
  int found = 0;
  if (!free || !c.SelectInt(found, Sql("SELECT COUNT(*) FROM inv_cache WHERE id = %1", {cacheId})))
    return TCacheLock::Failed;
  if (free->RowCount() == 1) return TCacheLock::Held;
  return found > 0 ? TCacheLock::Locked : TCacheLock::Gone;
}

bool TInvoiceCache::RemoveIssuedFromCache(int cacheId) {
  TMySQLConnection& c = Connection();
  // By the keys alone: inside the issue's transaction a statement that read
  // other cached invoices would wait for a second run issuing them.
  if (!c.ExecuteLater(Sql("DELETE FROM inv_cache_items WHERE inv_cache_id = %1", {cacheId}))) return false;
  if (!c.Execute(Sql("DELETE FROM inv_cache WHERE id = %1", {cacheId}))) return false;
  if (c.AffectedRows() == 1) return true;
  c.NoteError(QStringLiteral("A tárolt számla (%1) törlése %2 sort érintett, nem egyet.")
                  .arg(QString::number(cacheId), QString::number(c.AffectedRows())));
  return false;
}

bool TInvoiceCache::RemoveIssuedFromCache(const QList<int>& cacheIds) {
  if (cacheIds.isEmpty()) return true;
  TMySQLConnection& c = Connection();
  // One statement a table, each reaching the batch's rows by their keys
  // from the batch's ids: a statement over the ids as a list is read as a
  // scan of the whole table when the batch is a large share of the cache,
  // and the scan would hold every cached invoice and line until the commit.
  // The batch holds each of its rows locked since its start, so each one
  // is there to go, and the removal is counted.
  const TSql keys = SqlIdRows(cacheIds);
  if (!c.ExecuteLater(Sql("DELETE i FROM %1 k STRAIGHT_JOIN inv_cache_items i ON i.inv_cache_id = k.id", {keys})) ||
      !c.Execute(Sql("DELETE ic FROM %1 k STRAIGHT_JOIN inv_cache ic ON ic.id = k.id", {keys})))
    return false;
  if (c.AffectedRows() == cacheIds.size()) return true;
  c.NoteError(QStringLiteral("A köteg %1 tárolt számlájának törlése %2 sort érintett.")
                  .arg(QString::number(cacheIds.size()), QString::number(c.AffectedRows())));
  return false;
}

// All or nothing: marks released while the invoice's lines stay would let
// another invoice bill the same fees and items a second time.
bool TInvoiceCache::DeleteCachedInvoiceFull(int cacheId) {
  TMySQLConnection& c = Connection();
  const TSql one = CacheIdCondition(cacheId);
  TTransaction transaction(c);
  return transaction.Ok() && DeleteLines(c, LinesOf(one)) &&
         c.Execute(Sql("UPDATE inv_clients SET last_cache_date = DATE_SUB(CURDATE(), INTERVAL 2 MONTH) "
                       "WHERE location_id = (SELECT location_id FROM inv_cache WHERE id = %1)",
                       {cacheId})) &&
         c.Execute(DeleteRemarksSQL(one)) && c.Execute(DeleteHeadersSQL(one)) && transaction.Commit();
}

bool TInvoiceCache::ClearInvoiceCache(int userId) {
  TMySQLConnection& c = Connection();
  const TSql users = UserCondition(userId);
  TTransaction transaction(c);
  return transaction.Ok() && DeleteLines(c, LinesOf(users)) && c.Execute(DeleteRemarksSQL(users)) &&
         c.Execute(Sql("UPDATE inv_clients icl SET last_cache_date = (SELECT MAX(h.keltdatum) "
                       "FROM inv_main_header h WHERE h.location_id = icl.location_id)")) &&
         c.Execute(DeleteHeadersSQL(users)) && transaction.Commit();
}

bool TInvoiceCache::CopyInvoiceToCache(int invoiceId, int& newCacheId) {
  newCacheId = 0;
  TInvoice source;
  // A copy without the lines it could not read would be a different invoice.
  if (!FIssued.LoadInvoice(source, invoiceId) || !FIssued.LoadInvoiceItems(source)) return false;
  TMySQLConnection& c = Connection();
  const QDate today = FContext.Today();
  const QDate periodStart(today.year(), today.month(), 1);
  // The copied period's length: whole months when there is at least one, else days.
  const qint64 spanDays = source.FPeriodStart.daysTo(source.FPeriodEnd.addDays(1));
  const int months = static_cast<int>(spanDays / 30.4375);
  const QDate lineEnd = months >= 1 ? today.addMonths(months) : today.addDays(source.FPeriodStart.daysTo(source.FPeriodEnd) + 1);
  std::vector<TInvItem> copies;
  for (int i = 0; i < source.ItemCount(); ++i) {
    const TInvoiceItem& it = *source.GetItem(i);
    int quantity = 0;
    if (!TryStrToInt(TextBeforeFirstSpace(it.FQuantityText), quantity) &&
        !TryStrToInt(Trim(it.FQuantityValue), quantity))
      quantity = 1;
    const bool package = it.FPackageId != 0;
    TInvItem line(it.FPackageId, quantity);
    if (package) {
      line.FStartDate = today;
      line.FEndDate = lineEnd;
      line.FDays = static_cast<int>(today.daysTo(lineEnd));
    }
    line.FExtraPrice = line.FDays == 1 ? it.FNet : PrintedAmountText(it.FUnitPriceText);
    const int open = it.FName.indexOf(u'(');
    const int close = open >= 0 ? it.FName.indexOf(u')', open) : -1;
    if (close > open) line.FComment = it.FName.mid(open + 1, close - open - 1);
    line.FExtraItemId = it.FCatalogueItemId;
    line.FVatRate = it.FVatRate;
    line.FQuantityText = it.FQuantityText;
    line.FUnitPriceText = it.FUnitPriceText;
    line.FContractNumber = it.FContractNumber;
    copies.push_back(line);
  }
  std::vector<const TInvItem*> lines;
  for (const TInvItem& line : copies) lines.push_back(&line);
  bool ok = false;
  {
    TTransaction transaction(c);
    if (transaction.Ok())
      newCacheId = c.InsertGetId(
          NewHeaderSQL(Settings().UserId(),
                       {{"client_id", source.FPayerId},
                        {"location_id", source.FLocationId},
                        {"inv_keltez", SqlDate(today)},
                        {"inv_fizhat", SqlDate(today.addDays(source.FIssueDate.daysTo(source.FDueDate)))},
                        {"inv_szolg", SqlDate(today.addDays(source.FIssueDate.daysTo(source.FFulfilmentDate)))},
                        {"inv_paymode", source.FPayMode},
                        {"inv_postname", SqlText(source.GetPostalName())},
                        {"inv_addr1", SqlText(source.GetPostalAddress1())},
                        {"inv_addr2", SqlText(source.GetPostalAddress2())},
                        {"inv_szolg_start", SqlDate(periodStart)},
                        {"inv_szolg_finish", SqlDate(std::max(periodStart, lineEnd))},
                        {"korrekcios", source.FCorrection ? 1 : 0},
                        {"company_id", source.FCompanyId}}),
          TSql());
    ok = newCacheId > 0 && (lines.empty() || c.Execute(TSql(kItemColumns) + ItemRows(lines, newCacheId))) &&
         transaction.Commit();
  }
  if (!ok) newCacheId = 0;
  return ok;
}

}  // namespace ledvik
