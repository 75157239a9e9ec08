/*
 * Stores, loads, copies and deletes prepared invoices held in inv_cache, with their lines and
 * remarks in two tables keyed by its id. Loading reads headers, lines and remarks with three
 * statements and joins them in memory, which relies on the ORDER BY of each. Saving also marks the
 * late fees and one-off items that the lines bill, in the same transaction; the full delete and
 * the clearing release those marks. Result columns are read by position, so the SELECT lists and
 * the column constants must change together.
 */
#include "data/BillingRules.h"
#include "data/InvoiceCache.h"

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
#include "data/Invoice.h"

namespace ledvik {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// IFNULL is needed because CONCAT gives NULL as soon as one part is NULL; a client without a city
// yields a single blank instead.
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
  // Doubling the inner quotes lets a reader tell them from the closing one: A "1" becomes "A
  // ""1""". An empty text passes unquoted.
  inner.replace(u'"', QStringLiteral("\"\""));
  return u'"' + inner + u'"';
}

}  // namespace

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
  // The pay mode is the first one set among inv_clients, inv_locations and the default, a negative
  // stored value counting as unset: -1 and 2 give 2, while -1 and -1 give the default. The LEFT
  // JOINs keep an invoice whose client, payer or company row is missing. The ascending order by id
  // is what LoadCachedInvoicesWhere needs to pair lines with headers.
  return Sql("SELECT %1, COALESCE(IF(icl.paymode < 0, NULL, icl.paymode), IF(il.paymode < 0, NULL, il.paymode), %2), "
             "%3 FROM inv_cache ic"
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
             {TSql(before.join(QStringLiteral(", "))), defaultPayMode, TSql(after.join(QStringLiteral(", "))), where});
}

// Runs by descending invoice id because the loader takes rows from the end of the list. The last
// column is the VAT rate the package had on the corrected invoice, from the lowest matching line
// id, and is NULL unless this is a correction. package_type is joined only for positive ids, so a
// line with package id 0 or below gets no package name or price from it.
TSql CachedInvoiceItemsSQL(const TSql& where) {
  return Sql("SELECT ici.package_id, ici.item_days, ici.item_handicap, ici.item_type, p.package_name, p.price, "
             "ici.id, p.package_code, ici.item_handicap_kind, ici.item_extra_price, ici.inv_cache_id, "
             "ici.item_start, ici.item_end, ici.correction_package_id, cp.package_name, cp.package_code, "
             "ici.extra_item_code, x.name, x.price, x.afakulcs, x.kod, x.mertekegyseg, ici.ctrnr, ici.loginname, "
             "ici.comment, ici.kesedelmi_dij_id, x.comment, ici.service_once_id, ici.item_extra_afa, "
             "ici.special_text, p.suspend_price, p.invtermprice3, p.invtermprice6, p.invtermprice12, "
             "x.naposithato, ici.menny_str, ici.egys_str, ici.item_extra_mertekegyseg, getPackageAFA(ici.id), "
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
             {where});
}

// The remark ids descend too, so reading from the end brings the remarks back in the order of
// their ids.
TSql CachedInvoiceCommentsSQL(const TSql& where) {
  return Sql("SELECT cc.inv_cache_id, cc.comment FROM inv_cache_comments cc "
             "JOIN inv_cache ic ON ic.id = cc.inv_cache_id WHERE %1 ORDER BY cc.inv_cache_id DESC, cc.id DESC",
             {where});
}

// Turns one row of CachedInvoiceItemsSQL into a line in layers: the stored values, then name,
// price and code by package id, then the one-off item's rate, then the stored texts. Later layers
// overwrite earlier ones, so their order matters. The invoice must already hold its header fields,
// since a missing contract number or login is taken from there.
std::unique_ptr<TInvItem> CachedLineFromRow(const TMySQLRow& row, const TCachedInvoice& invoice,
                                            const InvoiceSettings& settings, TCachedLineUse use) {
  namespace c = cached_item_col;
  const TMySQLRow* r = &row;
  const bool preview = use == TCachedLineUse::Preview;
  const int columns = invoice.FieldCount();
  const bool correction = columns > cached_col::kCorrection && invoice.IntAt(cached_col::kCorrection) == 1;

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

  // A correction in the preview uses the rate found on the invoice it corrects; in the other cases
  // the rate comes from getPackageAFA.
  if (IsPackageId(it.FPackageId))
    it.FPackageVat = preview && correction ? IntAt(r, c::kCorrectedVat) : IntAt(r, c::kPackageVat);
  it.FDiscountPackageId = IntAt(r, c::kDiscountPackageId);
  if (it.FDiscountPackageId == -2) it.FPackageVat = settings.SzolgAFA;

  it.FContractNumber = TextAt(r, c::kContractNumber);
  if (it.FContractNumber.isEmpty() && columns > cached_col::kContractNumber)
    it.FContractNumber = invoice.TextAt(cached_col::kContractNumber);
  it.FLoginText = TextAt(r, c::kLoginName);
  if (it.FLoginText.isEmpty() && columns > 25) it.FLoginText = invoice.TextAt(25);

  it.FSpecialText = TextAt(r, c::kSpecialText);
  it.FSuspendPrice = FloatAt(r, c::kSuspendPrice);
  it.FTermPrice3 = IntAt(r, c::kTermPrice3);
  it.FTermPrice6 = IntAt(r, c::kTermPrice6);
  it.FTermPrice12 = IntAt(r, c::kTermPrice12);
  it.FDayProratable = IntAt(r, c::kDayProratable);
  if (preview) {
    it.FNegative = correction;
    // Flags 10 to 13 make a line follow the invoice's VAT: 10 and 11 are the pay mode discount and
    // fee, 12 and 13 the invoice mode discount and fee. FFollowsInvoiceVat also decides further
    // down whether the end date and unit are turned into whole months.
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
        // The line's own comment wins over the catalogue's: the name Router with the comment white
        // becomes Router (white).
        if (!it.FComment.isEmpty())
          it.FName += QStringLiteral(" (") + it.FComment + u')';
        else if (!catalogueComment.isEmpty())
          it.FName += QStringLiteral(" (") + catalogueComment + u')';
      }
      break;
    case kPackageLateInterest:
      // Here and in the next four cases the price is the amount stored with the line, not one from
      // a price table.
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
      // A suspend price other than zero replaces both prices, so the unit price and the extra
      // price stay equal whichever is used later.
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
  // Comes after the switch because a one-off item's rate replaces the one set there: the standard
  // rate, unless the header's EU partner field exempts it. A header row without that column counts
  // as 0.
  if (onceItem > 0) {
    const int eu = columns > cached_col::kEuPartner ? invoice.IntAt(cached_col::kEuPartner) : 0;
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
    // The period is stretched to the end of its month, the unit being a month: an end on 12 April
    // becomes 30 April. An unset date is left alone, and the unit set here overrides a stored one.
    if (IsDateSet(it.FEndDate)) it.FEndDate = LastOfMonth(it.FEndDate);
    it.FUnit = QStringLiteral("hó");
  }
  // The single-invoice window carries a correction's sign in the price of
  // its dated lines (and so leaves FNegative off: the sign counts once).
  if (!preview && columns > 38 && invoice.IntAt(cached_col::kCorrection) == 1 && IsDateSet(it.FStartDate) &&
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

// The 22 columns here and the 22 values in ItemRow must keep the same order; the database cannot
// notice two swapped numbers.
const char* const kItemColumns =
    "INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, item_handicap, "
    "item_handicap_kind, item_extra_price, item_start, item_end, correction_package_id, ctrnr, loginname, comment, "
    "extra_item_code, kesedelmi_dij_id, service_once_id, item_extra_afa, special_text, menny_str, egys_str, "
    "item_extra_mertekegyseg, discount_package_id) VALUES ";

// One stored line as a row of the multi-row insert; with head, the whole
// statement of that one row (whose refusal names the column).
TSql ItemRow(const TInvItem& it, int cacheId, const char* head = "") {
  // Without a positive discount both value and kind are stored as 0, so a kind is not saved
  // without its value.
  const bool discount = it.FDiscountValue > 0;
  // The login text can carry the contract password (jelszo_a_szamlan): it
  // goes in as a secret, so the audit row shows it masked.
  return Sql(QString::fromUtf8(head) +
                 QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16, %17, %18, "
                                "%19, %20, %21, %22)"),
             {cacheId, it.FPackageId, it.FDays, it.FItemType, discount ? it.FDiscountValue : 0,
              discount ? it.FDiscountKind : 0, SqlAmount(it.FExtraPrice), SqlDate(it.FStartDate),
              SqlDate(it.FEndDate), it.FCorrectionPackageId, SqlText(it.FContractNumber), SqlSecret(it.FLoginText),
              SqlText(it.FComment), it.FExtraItemId, it.FLateFeeId, it.FOnceItemId, it.FVatRate,
              SqlText(it.FSpecialText), SqlText(it.FQuantityText), SqlText(it.FUnitPriceText), SqlText(it.FUnit),
              it.FDiscountPackageId});
}

const char* const kRemarkColumns = "INSERT INTO inv_cache_comments (inv_cache_id, comment) VALUES ";

TSql RemarkRow(const QString& remark, int cacheId, const char* head = "") {
  return Sql(QString::fromUtf8(head) + QStringLiteral("(%1, %2)"), {cacheId, SqlText(remark)});
}

// The rows of one multi-row insert; a refused row is built again as a
// statement of its own, whose error names the column.
template <class Item, class Row>
TSql Rows(const std::vector<Item>& items, int cacheId, const char* head, const Row& row) {
  // Commas go only between rows. An empty list gives an empty text, so a caller has to test for
  // emptiness before adding it to an INSERT head.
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
              [](const TInvItem* it, int id, const char* head) { return ItemRow(*it, id, head); });
}

TSql RemarkRows(const QStringList& remarks, int cacheId) {
  return Rows(std::vector<QString>(remarks.begin(), remarks.end()), cacheId, kRemarkColumns,
              [](const QString& r, int id, const char* head) { return RemarkRow(r, id, head); });
}

// Takes one mark in the caller's transaction: 1 taken, 0 another run holds
// it (or it is gone), -1 the statement failed.
int TakeMark(TMySQLConnection& c, const TSql& guardedUpdate) {
  // The statement's own WHERE demands that the mark is still free, so test and change are one
  // step; an affected row count of 1 shows that this call made the change.
  if (!c.Execute(guardedUpdate)) return -1;
  return c.AffectedRows() == 1 ? 1 : 0;
}

}  // namespace

// Works in this order: build all rows once to test the texts, take the marks, drop lines whose
// mark is gone, insert the header, then remarks and lines under its new id. It returns true only
// after the commit, and on failure newId is 0. An einvoiceMode of -1 means that the location's
// option decides.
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
  QStringList remarks;
  for (int i = 0; i < invoice.CommentCount(); ++i) remarks << invoice.GetComment(i);
  // A text the database cannot hold refuses the store before anything is
  // sent; the refused statement leaves its message in LastError().
  if (const TSql check = ItemRows(lines, 0) + RemarkRows(remarks, 0); !check.ok()) {
    static_cast<void>(c.Execute(check));  // refused: it sends nothing and answers false by design
    return refused();
  }
  // Becomes part of the header's INSERT, so the option is read within that statement. A negative
  // option counts as 0, a location without an option row also gives 0, and so does mode -1 without
  // a location.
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
    lines.clear();
    // Ids already marked for this invoice. A second line with the same fee or item is dropped
    // without asking the database, where it would only find the mark this invoice took itself.
    QSet<int> fees, once;
    bool feeDropped = false;
    QSet<QString> onceDropped;
    for (int i = 0; ok && i < invoice.ItemCount(); ++i) {
      const TInvItem* it = invoice.GetItem(i);
      int taken = 1;
      if (it->FLateFeeId > 0)
        taken = fees.contains(it->FLateFeeId)
                    ? 0
                    : TakeMark(c, Sql("UPDATE inv_kesedelmi_dijak SET flag = 1 WHERE id = %1 AND flag = 0",
                                      {it->FLateFeeId}));
      // Asked only if the line's fee mark, where it needs one, was taken. The mark is a plain 1:
      // the invoice has no id before the insert further down.
      if (taken == 1 && it->FOnceItemId > 0)
        taken = once.contains(it->FOnceItemId)
                    ? 0
                    : TakeMark(c, Sql("UPDATE inv_services_once SET inv_cache_id = 1 WHERE id = %1 "
                                      "AND inv_cache_id = 0 AND inv_id = 0",
                                      {it->FOnceItemId}));
      if (taken < 0) ok = false;
      if (taken != 1) {
        if (it->FLateFeeId > 0) feeDropped = true;
        if (it->FOnceItemId > 0) onceDropped.insert(it->FName);
        if (taken == 0)
          BillingLog(QStringLiteral("[%1]: a tétel kimarad a számláról, mert egy másik számla már tartalmazza: %2")
                         .arg(QString::number(location), it->FName));
        continue;
      }
      if (it->FLateFeeId > 0) fees.insert(it->FLateFeeId);
      if (it->FOnceItemId > 0) once.insert(it->FOnceItemId);
      lines.push_back(it);
    }
    // An invoice that came in without lines may still be stored; one that lost all its lines to
    // other invoices is refused.
    if (ok && lines.empty() && invoice.ItemCount() > 0) {
      BillingLog(QStringLiteral("[%1]: a számla minden tétele kimaradt").arg(location));
      ok = false;
    }
    // A remark about lines that all dropped out goes with them.
    const auto kept = [&](const QString& remark) {
      // The late fee remark stays as long as one kept line still bills a fee, even if another was
      // dropped.
      if (feeDropped && remark == kLateFeeRemark)
        return std::any_of(lines.begin(), lines.end(), [](const TInvItem* l) { return l->FLateFeeId > 0; });
      for (const QString& name : onceDropped)
        if (remark == OneOffRemark(name))
          return std::any_of(lines.begin(), lines.end(),
                             [&](const TInvItem* l) { return l->FOnceItemId > 0 && l->FName == name; });
      return true;
    };
    remarks.clear();
    for (int i = 0; i < invoice.CommentCount(); ++i)
      if (kept(invoice.GetComment(i))) remarks << invoice.GetComment(i);

    // The period the lines span (the zero date left out), else the prepared one.
    QDate start, end;
    // Lines from 1 to 30 April and from 10 April to 31 May give 1 April to 31 May. Start and end
    // fall back to the prepared dates separately.
    for (const TInvItem* it : lines) {
      if (IsDateSet(it->FStartDate) && (!start.isValid() || it->FStartDate < start)) start = it->FStartDate;
      if (IsDateSet(it->FEndDate) && (!end.isValid() || it->FEndDate > end)) end = it->FEndDate;
    }
    if (!start.isValid()) start = invoice.DateAt(short_col::kPeriodStart);
    if (!end.isValid()) end = invoice.DateAt(short_col::kPeriodEnd);

    if (ok)
      newId = c.InsertGetId(
          Sql("INSERT INTO inv_cache (user_id, creation_date, client_id, location_id, inv_keltez, inv_fizhat, "
              "inv_szolg, inv_szolg_start, inv_szolg_finish, inv_flagged, eszamla, korrekciozott_inv_id) "
              "VALUES (%1, NOW(), %2, %3, %4, %5, %6, %7, %8, %9, %10, 0)",
              {Settings().UserId(), invoice.IntAt(short_col::kClientId), location, SqlDate(issue),
               SqlDate(invoice.DateAt(short_col::kDueDate)), SqlDate(invoice.DateAt(short_col::kFulfilmentDate)),
               SqlDate(start), SqlDate(end), invoice.FFlagged ? 1 : 0, einvoice}),
          TSql());
    ok = ok && newId > 0;
    // Both inserts are skipped for an empty list, as VALUES without rows is a syntax error. They
    // need newId, hence the header first.
    if (ok && !remarks.isEmpty()) ok = c.Execute(TSql(kRemarkColumns) + RemarkRows(remarks, newId));
    if (ok && !lines.empty()) ok = c.Execute(TSql(kItemColumns) + ItemRows(lines, newId));
    if (ok && location > 0) {
      ok = c.Execute(Sql("UPDATE inv_clients SET last_cache_date = %1 WHERE location_id = %2", {SqlDate(issue), location}));
      // Only with this setting at 0 is a missing inv_clients row created; where one exists, NOT
      // EXISTS makes the insert add nothing. An issue date of 15 May gives 15 April as
      // last_inv_date.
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

bool TInvoiceCache::LoadCachedInvoices(std::vector<std::unique_ptr<TCachedInvoice>>& list, int userId) {
  return LoadCachedInvoicesWhere(list, UserCondition(userId));
}

// false when there is no invoice and when one of the three reads failed: an
// invoice shown without lines or remarks it has would be finalised so.
bool TInvoiceCache::LoadCachedInvoicesWhere(std::vector<std::unique_ptr<TCachedInvoice>>& list, const TSql& where) {
  list.clear();
  const InvoiceSettings settings = InvoiceSettingsFrom(Settings());
  TRowList headers, lines, comments;
  if (!QueryList(&headers, CachedInvoiceHeaderSQL(where, settings.SzolgFizMod), RowClass<TCachedInvoice>()) ||
      headers.empty() || !QueryList(&lines, CachedInvoiceItemsSQL(where)) ||
      !QueryList(&comments, CachedInvoiceCommentsSQL(where)))
    return false;

  // Both lists run by descending invoice id, headers by ascending: each
  // header takes its rows from the ends of the lists.
  auto takeFromEnd = [](TRowList& rows, int column, int id, const std::function<void(const TMySQLRow&)>& use) {
    // Rows of smaller ids, which have no header, are thrown away on the way. With line ids 9, 7,
    // 7, 5 and headers 7 and 9, header 7 drops the 5 and takes both 7s, leaving 9 for the next
    // header. This works only while both sort orders stay as the SQL gives them.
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
    takeFromEnd(comments, 0, id, [&](const TMySQLRow& r) { invoice->AddComment(DequotedText(TextAt(&r, 1))); });
    // Comes after the lines were added: a line without its own number copies this field and would
    // otherwise get the whole joined list.
    invoice->SetTextAt(cached_col::kContractNumber, JoinedContractNumbers(*invoice));
    list.push_back(std::move(invoice));
  }
  return true;
}

std::unique_ptr<TCachedInvoice> TInvoiceCache::FindCachedInvoice(int cacheId) {
  std::vector<std::unique_ptr<TCachedInvoice>> list;
  // A successful load holds at least one invoice, so front() below exists; an id below 1, no match
  // and a failed read all give null.
  if (cacheId < 1 || !LoadCachedInvoicesWhere(list, CacheIdCondition(cacheId))) return nullptr;
  return std::move(list.front());
}

// Adds the lines to an invoice whose header is already read, and clears none it may have before. A
// failed read is reported through the result only.
bool TInvoiceCache::LoadCachedInvoiceItems(TCachedInvoice& invoice) {
  // Two row layouts are handled: the longer one has the cache id at its constant, the shorter one
  // at column 8.
  const int id = invoice.FieldCount() > 21 ? invoice.IntAt(cached_col::kCacheId) : invoice.IntAt(8);
  const InvoiceSettings settings = InvoiceSettingsFrom(Settings());
  TRowList lines;
  const bool ok = QueryList(&lines, CachedInvoiceItemsSQL(CacheIdCondition(id)));
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    invoice.AddItem(CachedLineFromRow(**it, invoice, settings, TCachedLineUse::SingleInvoice));
  invoice.SortItems();
  return ok;
}

namespace {

// What the lines of the cached invoices chosen by a condition on ic had taken
// goes back to the open pool.
TSql ReleaseFeesSQL(const TSql& cacheCondition) {
  // Finds the fees through the cached lines and their header, so it must run before either is
  // deleted. Flag 0 is what SaveCachedInvoice asks for when it takes a fee.
  return Sql("UPDATE inv_kesedelmi_dijak SET flag = 0 WHERE id IN (SELECT ici.kesedelmi_dij_id FROM "
             "inv_cache_items ici JOIN inv_cache ic ON ic.id = ici.inv_cache_id WHERE ici.kesedelmi_dij_id > 0 AND %1)",
             {cacheCondition});
}
TSql ReleaseOnceItemsSQL(const TSql& cacheCondition) {
  return Sql("UPDATE inv_services_once SET inv_cache_id = 0 WHERE id IN (SELECT ici.service_once_id FROM "
             "inv_cache_items ici JOIN inv_cache ic ON ic.id = ici.inv_cache_id WHERE ici.service_once_id > 0 AND %1)",
             {cacheCondition});
}

}  // namespace

// Removes header and lines but leaves fees and one-off items marked, so SaveCachedInvoice will not
// take them for another invoice; DeleteCachedInvoiceFull is the one that gives them back.
bool TInvoiceCache::DeleteCachedInvoice(int cacheId) {
  TMySQLConnection& c = Connection();
  TTransaction transaction(c);
  return transaction.Ok() && c.Execute(Sql("DELETE FROM inv_cache WHERE id = %1", {cacheId})) &&
         c.Execute(Sql("DELETE FROM inv_cache_items WHERE inv_cache_id = %1", {cacheId})) && transaction.Commit();
}

// All or nothing: marks released while the invoice's lines stay would let
// another invoice bill the same fees and items a second time.
bool TInvoiceCache::DeleteCachedInvoiceFull(int cacheId) {
  TMySQLConnection& c = Connection();
  const TSql one = CacheIdCondition(cacheId);
  TTransaction transaction(c);
  // The order counts: both releases and the inv_clients update look up rows that the deletes
  // remove. The chain of conditions stops at the first failure, and Commit is then not reached.
  return transaction.Ok() && c.Execute(ReleaseFeesSQL(one)) && c.Execute(ReleaseOnceItemsSQL(one)) &&
         c.Execute(Sql("UPDATE inv_clients SET last_cache_date = DATE_SUB(CURDATE(), INTERVAL 2 MONTH) "
                       "WHERE location_id = (SELECT location_id FROM inv_cache WHERE id = %1)",
                       {cacheId})) &&
         c.Execute(Sql("DELETE FROM inv_cache WHERE id = %1", {cacheId})) &&
         c.Execute(Sql("DELETE FROM inv_cache_items WHERE inv_cache_id = %1", {cacheId})) &&
         c.Execute(Sql("DELETE FROM inv_cache_comments WHERE inv_cache_id = %1", {cacheId})) && transaction.Commit();
}

bool TInvoiceCache::ClearInvoiceCache(int userId) {
  TMySQLConnection& c = Connection();
  const TSql users = UserCondition(userId);
  // Selects through inv_cache, so that table has to be emptied last; with its rows gone, the lines
  // and remarks would no longer be found.
  const TSql ofUsers = Sql(" IN (SELECT ic.id FROM inv_cache ic WHERE %1)", {users});
  TTransaction transaction(c);
  // A userId below 1 means everybody. last_cache_date is recomputed for all inv_clients rows from
  // the newest issued invoice of the location, and becomes NULL for a location without one.
  return transaction.Ok() && c.Execute(ReleaseFeesSQL(users)) && c.Execute(ReleaseOnceItemsSQL(users)) &&
         c.Execute(Sql("DELETE FROM inv_cache_comments WHERE inv_cache_id%1", {ofUsers})) &&
         c.Execute(Sql("UPDATE inv_clients icl SET last_cache_date = (SELECT MAX(h.keltdatum) "
                       "FROM inv_main_header h WHERE h.location_id = icl.location_id)")) &&
         c.Execute(Sql("DELETE FROM inv_cache_items WHERE inv_cache_id%1", {ofUsers})) &&
         c.Execute(userId < 1 ? Sql("DELETE FROM inv_cache WHERE 1") : Sql("DELETE FROM inv_cache WHERE user_id = %1", {userId})) &&
         transaction.Commit();
}

}  // namespace ledvik

namespace ledvik {

// Makes a new cached invoice dated today from an issued one. The distances from the issue date to
// the due and fulfilment dates are kept: due 8 days after issue becomes due 8 days from today.
// Header and lines are committed together or not at all, and newCacheId is 0 on failure.
bool TInvoiceCache::CopyInvoiceToCache(int invoiceId, int& newCacheId) {
  newCacheId = 0;
  TInvoice source;
  // A copy without the lines it could not read would be a different invoice.
  if (!LoadInvoice(source, invoiceId) || !LoadInvoiceItems(source)) return false;
  TMySQLConnection& c = Connection();
  const QDate today = QDate::currentDate();
  const QDate periodStart(today.year(), today.month(), 1);
  // The copied period's length: whole months when there is at least one, else days.
  const qint64 spanDays = source.FPeriodStart.daysTo(source.FPeriodEnd.addDays(1));
  const int months = static_cast<int>(spanDays / 30.4375);
  const QDate lineEnd = months >= 1 ? today.addMonths(months) : today.addDays(source.FPeriodStart.daysTo(source.FPeriodEnd) + 1);
  bool ok = false;
  {
    TTransaction transaction(c);
    if (transaction.Ok())
      newCacheId = c.InsertGetId(
          Sql("INSERT INTO inv_cache (user_id, creation_date, client_id, location_id, inv_keltez, inv_fizhat, "
              "inv_szolg, inv_paymode, inv_postname, inv_addr1, inv_addr2, inv_szolg_start, "
              "inv_szolg_finish, korrekcios, company_id, korrekciozott_inv_id) VALUES (%1, NOW(), %2, %3, "
              "%4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, 0)",
              {Settings().UserId(), source.FPayerId, source.FLocationId, SqlDate(today),
               SqlDate(today.addDays(source.FIssueDate.daysTo(source.FDueDate))),
               SqlDate(today.addDays(source.FIssueDate.daysTo(source.FFulfilmentDate))), source.FPayMode,
               SqlText(source.GetPostalName()), SqlText(source.GetPostalAddress1()),
               SqlText(source.GetPostalAddress2()), SqlDate(periodStart), SqlDate(std::max(periodStart, lineEnd)),
               source.FCorrection ? 1 : 0, source.FCompanyId}),
          TSql());
    ok = newCacheId > 0;
    for (int i = 0; ok && i < source.ItemCount(); ++i) {
      const TInvoiceItem& it = *source.GetItem(i);
      // Taken from the first word of the quantity text, so "3 db" gives 3, then from the stored
      // value, and 1 if neither is a whole number.
      int quantity = 0;
      if (!TryStrToInt(TextBeforeFirstSpace(it.FQuantityText), quantity) &&
          !TryStrToInt(Trim(it.FQuantityValue), quantity))
        quantity = 1;
      const bool package = it.FPackageId != 0;
      const QDate start = package ? today : QDate();
      const QDate end = package ? lineEnd : QDate();
      // For a package the count just read gives way to the days from today to the end of its
      // period, 30 if that end is 30 days ahead.
      if (package) quantity = static_cast<int>(start.daysTo(end));
      // With a quantity of 1 the net amount itself is the price; otherwise the unit price is read
      // back from its printed text.
      const double price = quantity == 1 ? it.FNet : PrintedAmountText(it.FUnitPriceText);
      // CachedLineFromRow adds a comment to the name in brackets, so it is taken out again here:
      // Router (white) gives white. Missing or unclosed brackets give an empty comment.
      const int open = it.FName.indexOf(u'(');
      const int close = open >= 0 ? it.FName.indexOf(u')', open) : -1;
      const QString comment = close > open ? it.FName.mid(open + 1, close - open - 1) : QString();
      // The columns for late fees and one-off items are not filled, so the copy holds no marks on
      // them. The first failed insert ends the loop.
      ok = c.Execute(Sql("INSERT INTO inv_cache_items (package_id, inv_cache_id, item_days, item_extra_price, "
                         "item_start, item_end, extra_item_code, item_extra_afa, menny_str, egys_str, ctrnr, "
                         "comment) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12)",
                         {it.FPackageId, newCacheId, quantity, SqlAmount(price), SqlDate(start), SqlDate(end),
                          it.FCatalogueItemId, it.FVatRate, SqlText(it.FQuantityText), SqlText(it.FUnitPriceText),
                          SqlText(it.FContractNumber), SqlText(comment)}));
    }
    ok = ok && transaction.Commit();
  }
  if (!ok) newCacheId = 0;
  return ok;
}

}  // namespace ledvik
