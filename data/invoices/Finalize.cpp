#include "data/invoices/Finalize.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "core/DBUpdates.h"
#include "data/BillingSource.h"
#include "data/DbInvoiceLookups.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/HeaderInsert.h"
#include "data/Folyoszamla.h"
#include "data/MoneyRules.h"
#include "data/billing/ItemPipeline.h"
#include "data/invoices/InvoiceCache.h"
#include "data/payments/PaymentTransfers.h"

namespace ledvik {

namespace {

// Column indices of CachedInvoiceHeaderSQL beyond those the cached model names.
namespace hcol {
enum : int {
  kPostAddr = 4, kPostName = 5, kPostAddr1 = 6, kPostAddr2 = 7, kPayerId = 8, kContractPayMode = 12,
  kOwnPayMode = 13, kLoginName = 25, kPostZip = 27, kClientType = 29, kHideBalance = 31, kClientTax = 33,
  kPayerTax = 37, kPayerType = 38, kSzolgIdo = 40, kHideLocationInfo = 42, kExtraComment1 = 43,
  kExtraComment2 = 44, kEInvoice = 49, kCorrectedId = 50, kCorrectedSerial = 51, kCorrectedDate = 52,
  kStornoComment = 53, kAdditionalComment = 54, kCorrectedYear = 63,
};
}

// The issuing company, cover sheet and e-invoice options, on every row beside
// the kind and code each line is reported under, and the cached invoice.
namespace extras_col {
enum : int { kCompanyId = 0, kCoverSheet, kEInvoice, kLineId, kLineRule, kLineCode, kCacheId, kCount };
}  // namespace extras_col
TSql CachedInvoiceExtrasSQL(const TSql& where) {
  return Sql("SELECT ic.company_id, IFNULL((SELECT il.fedlap FROM inv_locations il "
             "WHERE il.original_client_id = ic.client_id LIMIT 1), 0), "
             "IFNULL((SELECT lopt.einvoice FROM locations_opts lopt "
             "WHERE lopt.location_id = ic.location_id LIMIT 1), 0), ici.id, ici.item_rule, "
             "ici.item_code, ic.id FROM inv_cache ic LEFT JOIN inv_cache_items ici ON ici.inv_cache_id = ic.id "
             "WHERE %1",
             {where});
}

// The earliest start and latest end of the cached lines that carry one, as
// the cache's period update takes them (invalid: none).
struct TLinesPeriod {
  QDate start, end;
};
TLinesPeriod LinesPeriod(const TRowList& lines) {
  TLinesPeriod p;
  for (const auto& row : lines) {
    const QDate s = DateAt(row.get(), cached_item_col::kStart), e = DateAt(row.get(), cached_item_col::kEnd);
    if (s > DateZero() && (!p.start.isValid() || s < p.start)) p.start = s;
    if (e > DateZero() && (!p.end.isValid() || e > p.end)) p.end = e;
  }
  return p;
}

// The period a prefetched invoice has after step 1: its lines' span where
// they carry one, else its cached header's.
std::pair<QDate, QDate> PeriodAfterLines(const TMySQLRow* h, const TLinesPeriod& span) {
  return {span.start.isValid() ? span.start : DateAt(h, cached_col::kPeriodStart),
          span.end.isValid() ? span.end : DateAt(h, cached_col::kPeriodEnd)};
}

// A year below 2001 marks an item date as not set, below 2000 an invoice's.
bool ItemDateSet(const QDate& d) { return d.isValid() && d.year() > 2000; }
QDate OrZeroDate(const QDate& d) { return d.isValid() && d.year() >= 2000 ? d : DateZero(); }

QString NoSemicolons(QString text) { return text.replace(u';', u' '); }

// One stored cached line as an issued line, by the item rules.
struct TBuiltItem {
  std::unique_ptr<TInvoiceItem> item;
  int lateFeeId = 0;
  int onceItemId = 0;
};

TBuiltItem BuildItem(const TMySQLRow* r, const TMySQLRow* h, const TInvoice& inv, const InvoiceSettings& s) {
  namespace c = cached_item_col;
  TBuiltItem built;
  auto it = std::make_unique<TInvoiceItem>();
  const int pkg = IntAt(r, c::kPackageId), catalogueId = IntAt(r, c::kExtraItemCode);
  const int kind = IntAt(r, c::kType), days = IntAt(r, c::kDays);
  const int discount = IntAt(r, c::kDiscount), discountKind = IntAt(r, c::kDiscountKind);
  const int exempt = IntAt(h, cached_col::kEuPartner) == 1 ? 1 : 0;
  const QString comment = TextAt(r, c::kComment);
  const double extraPrice = MoneyAt(r, c::kExtraPrice), suspendPrice = MoneyAt(r, c::kSuspendPrice);
  QDate start = DateAt(r, c::kStart), end = DateAt(r, c::kEnd);

  it->FContractNumber = TextAt(r, c::kContractNumber);
  if (it->FContractNumber.isEmpty()) it->FContractNumber = TextAt(h, cached_col::kContractNumber);
  it->FLoginName = TextAt(r, c::kLoginName);
  if (it->FLoginName.isEmpty()) it->FLoginName = TextAt(h, hcol::kLoginName);
  it->FSpecialText = TextAt(r, c::kSpecialText);
  it->FItemRule = QStringLiteral("undefined");
  it->FPackageId = pkg;
  it->FItemId = IntAt(r, c::kItemId);
  it->FCatalogueItemId = catalogueId;

  LineAmountInput line;
  line.kind = kind;
  line.packageId = pkg;
  line.days = days;
  line.discount = discount;
  line.discountKind = discountKind;
  line.listPrice = MoneyAt(r, c::kPackagePrice);
  line.extraPrice = extraPrice;
  line.suspendPrice = suspendPrice;
  line.correction = inv.FCorrection;
  line.catalogueId = catalogueId;
  line.cataloguePrice = MoneyAt(r, c::kCataloguePrice);
  line.dayProratable = IntAt(r, c::kDayProratable);
  const int catalogueFlag = IntAt(r, c::kCatalogueFlag);
  line.modeItem = catalogueFlag >= 10 && catalogueFlag <= 13;

  int storedRate = 0, amountRate = 0;
  // A special line without dates (a late fee, an installation fee) is
  // priced and described over the invoice's period but stored without
  // dates: stored with them it would mark that month as invoiced.
  bool dateless = false;
  if (catalogueId < 1) {
    if (!ItemDateSet(start)) {
      dateless = pkg < 1;
      start = inv.FPeriodStart;
      end = inv.FPeriodEnd;
    }
    line.start = start;
    line.end = end;
    const double price = line.correction ? -line.listPrice : line.listPrice;
    const TQuantityText q = QuantityText(kind, days, end, start);
    it->FQuantityText = q.text;
    it->FQuantityValue = q.value;
    it->FQuantityUnit = q.unit;
    it->FUnitPriceText = UnitPriceText(kind, pkg, suspendPrice, extraPrice, price, s);
    it->FDiscountText = discount != 0 ? QString::number(discount) + u' ' + UnitText(discountKind) : QStringLiteral("-");
  } else {
    line.start = start;
    line.end = end;
    const QString catalogueUnit = TextAt(r, c::kCatalogueUnit);
    const QString ownUnit = TextAt(r, c::kUnit);
    line.unit = catalogueUnit;
    const double price = CatalogueItemPrice(extraPrice, line.cataloguePrice);
    it->FUnitPriceText = FormatMoney(price) + QStringLiteral(" Ft/") + (ownUnit.isEmpty() ? catalogueUnit : ownUnit);
    it->FDiscountText = QStringLiteral("-");
    if (line.dayProratable > 0 && IsPartialPeriod(start, end) && catalogueUnit == u"hó") {
      it->FQuantityText = QString::number(days) + QStringLiteral(" nap");
      it->FQuantityUnit = QStringLiteral("nap");
    } else {
      it->FQuantityText = QString::number(days) + u' ' + (ownUnit.isEmpty() ? catalogueUnit : ownUnit);
      it->FQuantityUnit = catalogueUnit;
    }
    it->FQuantityValue = QString::number(days);
    if (line.modeItem && pkg == 0) {
      end = BilledEndDate(line);
      const int months = WholeMonthsSpan(start, end);
      it->FQuantityText = months >= 2 ? QString::number(months) + QStringLiteral(" hó") : QStringLiteral("1 hó");
      it->FUnitPriceText = FormatMoney(price) + QStringLiteral(" Ft/hó");
    }
  }
  it->FNet = LineNetAmount(line, s.SzolgStaticIPValue);
  it->FStartDate = dateless ? DateZero() : start;
  it->FEndDate = dateless ? DateZero() : end;
  it->FQuantity = days;

  // The VAT of the line: the rate it carries and the rate its VAT amount is
  // computed at, which differ only where a rate is shown but not charged.
  const int extraVat = IntAt(r, c::kExtraVat);
  const int packageVat = IntAt(r, c::kPackageVat);
  const int catalogueVat = IntAt(r, c::kCatalogueVat);
  const int correctedYear = IntAt(h, hcol::kCorrectedYear);
  const bool realOrDiscount = pkg >= 1 || pkg == kPackageDiscount || pkg == kPackageCorrection ||
                              pkg == kPackageFixedFee;
  built.onceItemId = IntAt(r, c::kOnceItemId);
  if (built.onceItemId > 0) {
    storedRate = amountRate = catalogueVat == 5 ? VatRateByYear(exempt, inv.FIssueDate, start) : catalogueVat;
  } else if (catalogueId >= 1 && TextAt(r, c::kCatalogueName) == u"Munkadíj") {
    storedRate = extraVat;
    amountRate = VatRateUnlessExempt(exempt, extraVat);
  } else if (pkg == kPackageLateInterest) {
    storedRate = amountRate = 0;
  } else if (realOrDiscount && ((correctedYear >= 2000 && correctedYear <= 2016) ||
                                IntAt(r, c::kDiscountPackageId) == kPackageSuspended)) {
    storedRate = VatRateByYear(exempt, inv.FIssueDate, start);
    amountRate = VatRateUnlessExempt(exempt, s.SzolgAFA);
  } else if (realOrDiscount) {
    storedRate = amountRate =
        packageVat == 5 ? VatRateByYear(exempt, inv.FIssueDate, start) : VatRateUnlessExempt(exempt, packageVat);
  } else if (pkg == kPackageStaticIp || pkg == kPackageSuspended || pkg == kPackageInstallFee) {
    storedRate = amountRate = VatRateUnlessExempt(exempt, s.SzolgAFA);
  } else {
    storedRate = amountRate = extraVat;
  }
  it->FVatRate = storedRate;
  it->FVat = amountRate * it->FNet / 100.0;
  it->FGross = it->FNet + it->FVat;

  // Names and codes.
  switch (pkg) {
    case 0: {
      it->FCode = TextAt(r, c::kCatalogueCode);
      it->FName = TextAt(r, c::kCatalogueName);
      const QString catalogueComment = TextAt(r, c::kCatalogueComment);
      if (!comment.isEmpty())
        it->FName += QStringLiteral(" (") + comment + u')';
      else if (!catalogueComment.isEmpty())
        it->FName += QStringLiteral(" (") + catalogueComment + u')';
      break;
    }
    case kPackageStaticIp:
      it->FCode = QStringLiteral("64.20");
      it->FName = QStringLiteral("Statikus IP-cím");
      break;
    case kPackageSuspended:
      it->FName = QStringLiteral("Szolgáltatás fenntartás");
      break;
    case kPackageDiscount:
      it->FName = QStringLiteral("Kedvezmény \r\n(") + comment + u')';
      break;
    case kPackageCorrection:
      it->FCode = TextAt(r, c::kCorrectionCode);
      it->FName = QStringLiteral("Díjcsomag korrekció (") + TextAt(r, c::kCorrectionName) + u')';
      break;
    case kPackageFixedFee:
      it->FCode = TextAt(r, c::kCorrectionCode);
      it->FName = QStringLiteral("Fixdíjas (") + (comment.isEmpty() ? TextAt(r, c::kCorrectionName) : comment) + u')';
      break;
    case kPackageInstallFee:
      it->FName = QStringLiteral("Bekötési díj");
      break;
    case kPackageLateInterest:
      it->FName = QStringLiteral("Késedelmi kamat \r\n(") + comment + u')';
      built.lateFeeId = IntAt(r, c::kLateFeeId);
      break;
    default:
      it->FCode = TextAt(r, c::kPackageCode);
      it->FName = TextAt(r, c::kPackageName);
  }
  if (!TextAt(r, c::kQuantityText).isEmpty()) it->FQuantityText = TextAt(r, c::kQuantityText);
  if (!TextAt(r, c::kUnitPriceText).isEmpty()) it->FUnitPriceText = TextAt(r, c::kUnitPriceText);
  built.item = std::move(it);
  return built;
}

// The service period the lines span, as the item pipeline's period update
// reads it back from stored lines (a line counts when its start is from 2000
// or its end from 2001 on; nothing changes unless the span is a real one).
// Known before the header is written, so the header carries it at once.
void NarrowToLines(TInvoice& inv) {
  const QDate startFrom(2000, 1, 1), endFrom(2001, 1, 1);
  QDate start, end;
  for (const auto& it : inv.FItems) {
    const QDate s = it->FStartDate.isValid() ? it->FStartDate : DateZero();
    const QDate e = it->FEndDate.isValid() ? it->FEndDate : DateZero();
    if (s < startFrom && e < endFrom) continue;
    if (!start.isValid() || s < start) start = s;
    if (!end.isValid() || e > end) end = e;
  }
  if (!start.isValid() || !end.isValid() || start >= end) return;
  inv.FPeriodStart = start;
  inv.FPeriodEnd = end;
}

// Steps 3 and 4 from an invoice's cached rows (h its header row, x the first
// of its extras), all but the issuing company's texts: what the issue
// writes, and what a batch counts the rows it will write by.
void FillFromCache(const TMySQLRow* h, const TRowList& extras, const TRowList& lines, const QDate& periodStart,
                   const QDate& periodEnd, const InvoiceSettings& s, TInvoice& inv, QList<int>& lateFees,
                   QList<int>& onceItems) {
  const TMySQLRow* x = extras.front().get();
  const int defrayer = IntAt(h, hcol::kPayerId);
  const bool separatePayer = defrayer >= 1;
  inv.FPayerId = separatePayer ? defrayer : IntAt(h, cached_col::kClientId);
  inv.FClientName = TextAt(h, separatePayer ? cached_col::kPayerName : cached_col::kClientName);
  inv.FClientAddress1 = NoSemicolons(TextAt(h, separatePayer ? cached_col::kPayerCity : cached_col::kClientCity));
  inv.FClientAddress2 =
      NoSemicolons(TextAt(h, separatePayer ? cached_col::kPayerAddress : cached_col::kClientAddress));
  if (IntAt(h, hcol::kPostAddr) >= 1) {
    inv.FPostalName = TextAt(h, hcol::kPostName);
    const QString zip = TextAt(h, hcol::kPostZip);
    inv.FPostalAddress1 = NoSemicolons((zip.isEmpty() ? QString() : zip + u' ') + TextAt(h, hcol::kPostAddr1));
    inv.FPostalAddress2 = NoSemicolons(TextAt(h, hcol::kPostAddr2));
  }
  const bool payerCompany = TextAt(h, separatePayer ? hcol::kPayerType : hcol::kClientType) == u"company";
  inv.FTaxNumber = payerCompany
                       ? QStringLiteral("Adószám: ") + TextAt(h, separatePayer ? hcol::kPayerTax : hcol::kClientTax)
                       : QStringLiteral(" ");
  const int ownPayMode = IntAt(h, hcol::kOwnPayMode);
  inv.FPayMode = ownPayMode >= 0 ? ownPayMode : IntAt(h, hcol::kContractPayMode);
  inv.FIssueDate = DateAt(h, cached_col::kIssueDate);
  inv.FDueDate = DateAt(h, cached_col::kDueDate);
  inv.FFulfilmentDate = DateAt(h, cached_col::kFulfilmentDate);
  inv.FCompanyId = IntAt(x, extras_col::kCompanyId);
  inv.FLocationId = IntAt(h, cached_col::kLocationId);
  if (inv.FLocationId >= 1) {
    inv.FPeriodStart = periodStart;
    inv.FPeriodEnd = periodEnd;
  }
  inv.FHideBalance = IntAt(h, hcol::kHideBalance);
  inv.FHidePeriod = 1 - IntAt(h, hcol::kSzolgIdo);
  inv.FHideLocationInfo = IntAt(h, hcol::kHideLocationInfo);
  inv.FCoverSheetFlag = IntAt(x, extras_col::kCoverSheet);
  inv.FComment = TextAt(h, hcol::kStornoComment);
  inv.FAdditionalComment = TextAt(h, hcol::kAdditionalComment);
  inv.FExtraComment = TextAt(h, hcol::kExtraComment1) + TextAt(h, hcol::kExtraComment2);
  inv.FCorrection = IntAt(h, cached_col::kCorrection) == 1;
  inv.FCorrected = IntAt(h, hcol::kCorrectedId);
  if (inv.FCorrected > 0) {
    inv.FStornoCode = IntAt(h, hcol::kCorrectedSerial);
    inv.FStornoDate = DateAt(h, hcol::kCorrectedDate);
  }
  inv.FEInvoice = IntAt(h, hcol::kEInvoice);
  inv.FEInvoiceSync = inv.FEInvoice == 2 ? 1 : 0;
  if (inv.FEInvoice == 2 && (inv.FPayMode == kPayModeCheque || inv.FPayMode == kPayModeCash))
    inv.FPayMode = kPayModeTransfer;

  // The kind and code a line is reported under, by cached line id.
  QHash<int, std::pair<QString, int>> ruleOf;
  for (const auto& r : extras)
    if (IntAt(r.get(), extras_col::kLineId) > 0)
      ruleOf.insert(IntAt(r.get(), extras_col::kLineId),
                    {TextAt(r.get(), extras_col::kLineRule), IntAt(r.get(), extras_col::kLineCode)});

  // 4. The lines, and the period they span.
  for (const auto& row : lines) {
    TBuiltItem built = BuildItem(row.get(), h, inv, s);
    const auto rule = ruleOf.value(built.item->FItemId);
    if (!rule.first.isEmpty()) built.item->FItemRule = rule.first;
    built.item->FItemCode = rule.second;
    const QDate st = built.item->FStartDate, en = built.item->FEndDate;
    if (ItemDateSet(st) && (!ItemDateSet(inv.FPeriodStart) || st < inv.FPeriodStart)) inv.FPeriodStart = st;
    if (ItemDateSet(en) && (!ItemDateSet(inv.FPeriodEnd) || en > inv.FPeriodEnd)) inv.FPeriodEnd = en;
    if (built.lateFeeId > 0) lateFees << built.lateFeeId;
    if (built.onceItemId > 0) onceItems << built.onceItemId;
    inv.AddItem(std::move(built.item));
  }
  inv.SortItems();
}

}  // namespace

QString UnitText(int discountKind) {
  if (discountKind == kDiscountDays) return QStringLiteral("nap");
  if (discountKind == kDiscountPercent) return QStringLiteral("%");
  return QStringLiteral("Ft");
}

TQuantityText QuantityText(int kind, int days, const QDate& end, const QDate& start) {
  if (kind == kItemQuantity) return {QString::number(days) + QStringLiteral(" db"), QString::number(days), "db"};
  const int months = WholeMonthsSpan(start, end);
  if (months >= 2) return {QString::number(months) + QStringLiteral(" hó"), QString::number(months), "hó"};
  if (start.isValid() && days == start.daysInMonth()) return {QStringLiteral("1 hó"), "1", "hó"};
  return {QString::number(days) + QStringLiteral(" nap"), QString::number(days), "nap"};
}

QString UnitPriceText(int kind, int packageId, double suspendPrice, double extraPrice, double listPrice,
                      const InvoiceSettings& settings) {
  const double suspended = SameAmount(suspendPrice, 0) ? extraPrice : suspendPrice;
  switch (kind) {
    case kItemQuantity:
      if (packageId >= kPackageLateInterest && packageId <= kPackageDiscount)
        return FormatMoney(extraPrice) + QStringLiteral(" Ft");
      if (packageId == kPackageSuspended) return FormatMoney(suspended) + QStringLiteral(" Ft/db");
      if (packageId == kPackageStaticIp)
        return FormatMoney(extraPrice > 0 ? extraPrice : settings.SzolgStaticIPValue) + QStringLiteral(" Ft/db");
      return FormatMoney(listPrice) + QStringLiteral(" Ft/db");
    case kItemFree:
      return QStringLiteral("0 Ft");
    case kItemPeriod:
      if (packageId == kPackageFixedFee) return FormatMoney(extraPrice) + QStringLiteral(" Ft");
      if (packageId == kPackageSuspended)
        return FormatMoney(SameAmount(suspendPrice, 0) ? settings.SzolgSuspendValue : suspendPrice) +
               QStringLiteral(" Ft/nap");
      return FormatMoney(listPrice) + QStringLiteral(" Ft/hó");
    default:
      return QStringLiteral("-");
  }
}

double InvoiceTotal(const TInvoice& invoice) {
  double sum = 0;
  for (const auto& item : invoice.FItems) sum += item->FGross;
  return sum;
}

qint64 RoundInvoiceTotal(const TInvoice& invoice, bool csekkNoRound) {
  return RoundInvoiceTotal(InvoiceTotal(invoice), invoice.FPayMode, csekkNoRound);
}

double InvoiceRounding(double grossSum, qint64 sum, int payMode, bool correction) {
  const bool cashRounded = (payMode == kPayModeCheque || payMode == kPayModeCash) && (sum >= 0 || correction);
  const double target = cashRounded ? static_cast<double>(sum) : static_cast<double>(RoundHalfEven(grossSum));
  return std::round((target - grossSum) * 100.0) / 100.0;
}

TFinalize::TFinalize(TDataContext& context, TFinalisation& finalisation, TInvoiceCache& cache,
                     TItemPipeline& pipeline, TPayments& payments, TCashReceipts& cashReceipts,
                     TOverpayments& overpayments, TPaymentTransfers& transfers, TMailQueue& mailQueue)
    : TDataUnit(context),
      FFinalisation(finalisation),
      FCache(cache),
      FPipeline(pipeline),
      FPayments(payments),
      FCashReceipts(cashReceipts),
      FOverpayments(overpayments),
      FTransfers(transfers),
      FMailQueue(mailQueue) {}

void TFinalize::SetIssueBatch(TIssueBatch* batch) {
  FBatch = batch;
  // What the batch read for its payers holds only inside it.
  if (!batch) FPayments.ForgetKnownPayers();
  FCashReceipts.SetBatchDraws(batch ? &batch->draws : nullptr);
}

namespace {

// " WHEN key THEN value" for each of a batch's rows, and their keys: one
// statement gives each row its own value.
template <class Value, class Of>
TSql EachRowsValue(const std::map<int, Value>& rows, QList<int>& keys, Of value) {
  TSql cases;
  for (const auto& [key, v] : rows) {
    cases += Sql(" WHEN %1 THEN %2", {key, value(v)});
    keys << key;
  }
  return cases;
}

}  // namespace

bool TFinalize::TakeStock(const std::map<int, int>& taken) {
  if (taken.empty()) return true;
  QList<int> items;
  const TSql cases = EachRowsValue(taken, items, [](int quantity) { return TSqlValue(quantity); });
  return ExecuteLater(Sql("UPDATE inv_cache_extra_items SET darab = darab - CASE id%1 END "
                          "WHERE id IN (%2) AND tipus = 0 AND flag = 0",
                          {cases, SqlIntList(items)}));
}

bool TFinalize::SettledFromKnownRows(int payerId) {
  const TPayments::TKnownPayer* known = FPayments.KnownPayer(payerId);
  const auto balance = FRun.balances.find(payerId);
  if (!known || balance == FRun.balances.end()) {
    FPayments.ForgetKnownPayer(payerId);
    return false;
  }
  // The balance moves by what was paid on the invoices it counts and what
  // was used of the credit; the overdue debt is the view's sum of what its
  // invoices still leave open.
  int overdue = 0;
  for (int id : known->invoices) {
    const TPayments::TKnownInvoice* i = FPayments.KnownInvoice(id);
    if (i->countsInBalance) balance->open -= i->paid - i->paidAtRead;
    if (i->countsOverdue && i->total - i->paid > 0) overdue += i->total - i->paid;
  }
  QHash<int, int> unused;
  for (const TPayments::TKnownOverpayment& o : known->overpayments) {
    balance->overpaid -= o.unusedAtRead - o.unused;
    unused.insert(o.id, o.unused);
  }
  FRun.overdue.insert(payerId,
                      Folyoszamlak::OverdueDebt(overdue, known->overdueLimit, balance->opening));
  // Step 7 draws on what is left.
  for (TBatchCredit& c : FBatch->credit[payerId]) {
    const auto now = unused.constFind(c.id);
    if (now == unused.cend()) continue;
    c.used += c.unused - now.value();
    c.unused = now.value();
  }
  // Its later invoices read what they need, as outside a batch.
  FPayments.ForgetKnownPayer(payerId);
  return true;
}

bool TFinalize::FinishIssueBatch(const TIssueBatch& batch) {
  // Nothing in the batch reads the remarks, the stock or the last issue
  // days again: written at its end, they leave the rows its invoices' own
  // steps would.
  if (!TakeStock(batch.stockTaken)) return false;
  // The remarks reached by the batch's keys (RemoveIssuedFromCache).
  if (!batch.remarksGo.isEmpty() &&
      !ExecuteLater(Sql("DELETE c FROM %1 k STRAIGHT_JOIN inv_cache_comments c ON c.inv_cache_id = k.id",
                        {SqlIdRows(batch.remarksGo)})))
    return false;
  if (!batch.lastIssued.empty()) {
    QList<int> locations;
    const TSql cases = EachRowsValue(batch.lastIssued, locations, [](const QDate& day) { return SqlDate(day); });
    if (!ExecuteLater(Sql("UPDATE inv_clients SET last_inv_date = CASE location_id%1 END WHERE location_id IN (%2)",
                          {cases, SqlIntList(locations)})))
      return false;
  }
  if (!batch.feesCharged.empty()) {
    QList<int> fees, same;
    const TSql serials = EachRowsValue(batch.feesCharged, fees, [](const auto& c) { return TSqlValue(c.first); });
    const TSql days = EachRowsValue(batch.feesCharged, same, [](const auto& c) { return SqlDate(c.second); });
    if (!ExecuteLater(Sql("UPDATE inv_kesedelmi_dijak SET inv_nr = CASE id%1 END, keltdatum = CASE id%2 END, "
                          "flag = 0 WHERE id IN (%3)",
                          {serials, days, SqlIntList(fees)})))
      return false;
  }
  if (!batch.onceBilled.empty()) {
    QList<int> items;
    const TSql invoices = EachRowsValue(batch.onceBilled, items, [](int invoice) { return TSqlValue(invoice); });
    if (!ExecuteLater(Sql("UPDATE inv_services_once SET inv_id = CASE id%1 END WHERE id IN (%2)",
                          {invoices, SqlIntList(items)})))
      return false;
  }
  return FMailQueue.SendEInvoiceNotices(batch.notices) && FCache.RemoveIssuedFromCache(batch.issued);
}

int TFinalize::UseOverpaymentsOnNewInvoice(int payerId, int sum, int companyId,
                                           std::vector<TTulfizBefizObj>& uses) {
  uses.clear();
  const bool anyCompany = Settings().GetSetting(QStringLiteral("tulfiz_mas_vallalat")).AsString() == u"1";
  // The batch holds this payer's overpayments locked, as read at its start
  // and used since: the same rows in the same order as the read below.
  if (FBatch && FBatch->credit.contains(payerId)) {
    int rest = sum;
    for (TBatchCredit& c : FBatch->credit[payerId]) {
      if (rest <= 0) break;
      if (c.unused <= 0 || !(anyCompany || c.anyCompany || c.companyId == companyId)) continue;
      const int take = std::min(rest, c.unused);
      if (!FOverpayments.SetOverpaymentUsed(c.id, c.used + take)) return -1;
      uses.emplace_back(c.id, take, c.date, c.document, c.payMode);
      c.used += take;
      c.unused -= take;
      rest -= take;
    }
    return rest;
  }
  TSql sql = Sql("SELECT t.id, t.tulfiz_value - t.tulfiz_dec, t.tulfiz_dec, b.payed_date, b.bizonylatszam, "
                 "b.paymode FROM inv_main_tulfizetes t "
                 "LEFT JOIN inv_main_befizetes b ON b.id = t.befiz_id "
                 "LEFT JOIN inv_main_header h ON h.inv_id = b.inv_id_primary_key "
                 "WHERE t.client_id = %1 AND t.tulfiz_value - t.tulfiz_dec > 0",
                 {payerId});
  if (!anyCompany)
    sql += Sql(" AND (b.id IS NULL OR h.inv_id IS NULL OR h.company_id = %1)", {companyId});
  // Locked until the invoice's commit: the used part is written back as read,
  // so a payment drawing on the same overpayment meanwhile must wait. The
  // oldest is used first.
  sql += TSql(" ORDER BY t.id FOR UPDATE");
  enum { Id = 0, Unused, Used, PaidDate, Document, PayMode, Count };
  TRowList rows;
  if (!QueryList(&rows, sql)) return -1;
  int rest = sum;
  for (const auto& row : rows) {
    if (rest <= 0) break;
    const TMySQLRow* r = row.get();
    const int take = std::min(rest, IntAt(r, Unused));
    if (!FOverpayments.SetOverpaymentUsed(IntAt(r, Id), IntAt(r, Used) + take)) return -1;
    uses.emplace_back(IntAt(r, Id), take, DateAt(r, PaidDate), TextAt(r, Document), IntAt(r, PayMode));
    rest -= take;
  }
  return rest;
}

TFinalizeRunScope::TFinalizeRunScope(TFinalize& handler, const QList<int>& cacheIds) : FHandler(handler) {
  TFinalize::TRunFacts& run = FHandler.FRun;
  if (++run.depth == 1) {
    FHandler.FPayments.KeepAdminRecipients(true);
    // The run's writes that need no answer go with the next statement: an
    // invoice then costs a few round trips instead of one a statement.
    TMySQLConnection& conn = FHandler.Connection();
    run.switchedWriteBehind = !conn.WriteBehind() && conn.SetWriteBehind(true);
    // A batch's rows of a table then go in a few statements.
    run.switchedJoin = !conn.JoinHeldInserts();
    if (run.switchedJoin) conn.SetJoinHeldInserts(true);
  }
  if (cacheIds.isEmpty()) return;
  run.plan = cacheIds;
  run.planIndex.clear();
  run.cached.clear();
  run.fetchedUpTo = 0;
  for (qsizetype i = 0; i < cacheIds.size(); ++i) run.planIndex.insert(cacheIds[i], int(i));
}

TFinalizeRunScope::~TFinalizeRunScope() {
  if (--FHandler.FRun.depth == 0) {
    // A refusal is logged; nothing is held after it either way.
    if (FHandler.FRun.switchedWriteBehind) (void)FHandler.Connection().SetWriteBehind(false);
    if (FHandler.FRun.switchedJoin) FHandler.Connection().SetJoinHeldInserts(false);
    FHandler.FRun = TFinalize::TRunFacts();
    FHandler.FPayments.KeepAdminRecipients(false);
  }
}

void TFinalize::ForgetRunReads() {
  FPayments.ForgetKnownPayers();
  FRun.loaded = false;
  FRun.cached.clear();
  FRun.balances.clear();
  FRun.withOpenInvoice.clear();
  FRun.openChecked.clear();
}

bool TFinalize::RunFactsOf(int payerId, bool& known) {
  known = false;
  if (FRun.depth == 0) return true;
  if (!FRun.loaded || FRun.age.elapsed() >= FRun.validMs) {
    FRun.loaded = false;
    FRun.touched.clear();
    FRun.withCredit.clear();
    FRun.overdueRead.clear();
    int seconds = 0;
    TRowList credit;
    // A run told its invoices reads its payers' debts with each chunk
    // (PrefetchChunk); here only the day's end is read then.
    FRun.overdueOfAll = FRun.plan.isEmpty();
    const QList<int> none;
    // Both reads of an unused overpayment (steps 5 and 7) find none for a
    // payer not in this list.
    if (!Folyoszamlak::LoadOverdueDebts(Connection(), FRun.overdue, seconds, FRun.overdueOfAll ? nullptr : &none) ||
        !QueryList(&credit, TSql("SELECT DISTINCT client_id FROM inv_main_tulfizetes "
                                 "WHERE tulfiz_value <> tulfiz_dec")))
      return false;
    for (const auto& r : credit) FRun.withCredit.insert(IntAt(r.get(), kOnlyColumn));
    // A few seconds short of midnight: a round trip's worth of clock.
    FRun.validMs = (qint64(seconds) - 5) * 1000;
    FRun.age.start();
    FRun.loaded = true;
  }
  known = !FRun.touched.contains(payerId) && (FRun.overdueOfAll || FRun.overdueRead.contains(payerId));
  return true;
}

bool TFinalize::TakePrefetched(int cacheId, TPrefetched& out, int defaultPayMode) {
  if (FRun.depth == 0) return false;
  auto it = FRun.cached.find(cacheId);
  if (it == FRun.cached.end()) {
    const int index = FRun.planIndex.value(cacheId, -1);
    // A planned invoice is read once with its chunk; one the chunk did not
    // find reads its own rows.
    if (index < FRun.fetchedUpTo) return false;
    PrefetchChunk(index, defaultPayMode);
    it = FRun.cached.find(cacheId);
    if (it == FRun.cached.end()) return false;
  }
  out = std::move(it->second);
  FRun.cached.erase(it);
  return true;
}

void TFinalize::PrefetchChunk(qsizetype from, int defaultPayMode) {
  constexpr qsizetype kChunk = 200;
  FRun.cached.clear();
  const QList<int> ids = FRun.plan.mid(from, kChunk);
  FRun.fetchedUpTo = from + ids.size();
  const TSqlValue idList = SqlIntList(ids);
  const TSql where = Sql("ic.id IN (%1)", {idList});
  TRowList headers, extras, lines, comments;
  // A chunk that cannot be read is no loss: each of its invoices reads its own rows.
  if (!QueryList(&headers, CachedInvoiceHeaderSQL(where, defaultPayMode)) ||
      !QueryList(&extras, CachedInvoiceExtrasSQL(where)) || !QueryList(&lines, CachedInvoiceItemsSQL(where)) ||
      !QueryList(&comments, Sql("SELECT DISTINCT inv_cache_id FROM inv_cache_comments WHERE inv_cache_id IN (%1)",
                                {idList})))
    return;
  std::map<int, TPrefetched> chunk;
  QList<int> payers;
  for (auto& row : headers) {
    TPrefetched& p = chunk[IntAt(row.get(), cached_col::kCacheId)];
    if (!p.header.empty()) continue;  // the first row, as a single read takes it
    const int defrayer = IntAt(row.get(), hcol::kPayerId);
    payers << (defrayer >= 1 ? defrayer : IntAt(row.get(), cached_col::kClientId));
    p.header.push_back(std::move(row));
  }
  for (auto& row : extras) {
    auto it = chunk.find(IntAt(row.get(), extras_col::kCacheId));
    if (it != chunk.end()) it->second.extras.push_back(std::move(row));
  }
  for (auto& row : lines) {
    auto it = chunk.find(IntAt(row.get(), cached_item_col::kCacheId));
    if (it != chunk.end()) it->second.lines.push_back(std::move(row));
  }
  for (const auto& row : comments) {
    auto it = chunk.find(IntAt(row.get(), kOnlyColumn));
    if (it != chunk.end()) it->second.comments = true;
  }
  for (auto it = chunk.begin(); it != chunk.end();)
    it = it->second.extras.empty() ? chunk.erase(it) : std::next(it);
  FRun.cached = std::move(chunk);
  // Read after every earlier invoice of the run was issued: fresh for all.
  FRun.withOpenInvoice.clear();
  FRun.openChecked.clear();
  // Only a payer with credit settles open invoices (step 5): the others'
  // invoices, most of a chunk's, are not walked. Unread credit: all are.
  bool known = false;
  const bool creditRead = RunFactsOf(0, known) && FRun.loaded;
  // The chunk's payers' balances, overdue debts and open invoices in one
  // read. A payer it gives nothing of (no client row, or the read failed)
  // reads its own as its invoice is issued.
  QHash<int, TPayerFacts> facts;
  FRun.balances.clear();
  if (!Folyoszamlak::ReadPayerFacts(Connection(), payers, facts)) return;
  for (auto it = facts.cbegin(); it != facts.cend(); ++it) {
    const int payer = it.key();
    FRun.balances.insert(payer, it->balance);
    if (creditRead && !FRun.overdueOfAll) {
      FRun.overdue.insert(payer, it->overdueDebt);
      FRun.overdueRead.insert(payer);
    }
    if (creditRead && !FRun.withCredit.contains(payer)) continue;
    FRun.openChecked.insert(payer);
    if (it->openInvoice) FRun.withOpenInvoice.insert(payer);
  }
}

bool TFinalize::PrepareIssueBatch(const QList<int>& locked, TIssueBatch& batch) {
  if (locked.isEmpty()) return true;
  TSystemSettings& settings = Settings();
  const InvoiceSettings s = InvoiceSettingsFrom(settings);
  // The batch's cached rows, read with their chunk when not read yet.
  if (FRun.depth > 0 && !FRun.cached.count(locked.front())) {
    const int index = FRun.planIndex.value(locked.front(), -1);
    if (index >= FRun.fetchedUpTo) PrefetchChunk(index, s.SzolgFizMod);
  }
  bool known = false;
  if (!RunFactsOf(0, known)) return false;
  const bool autoPayIn = settings.GetSetting(QStringLiteral("SzolgAutoPayIn")).AsInteger() != 0;
  const bool receipts = settings.GetSetting(QStringLiteral("SzolgNoPB")).AsInteger() != 1;
  const bool anyCompany = settings.GetSetting(QStringLiteral("tulfiz_mas_vallalat")).AsString() == u"1";
  // Each invoice worked out from its cached rows as its issue will (steps
  // 1-4 and 7), for what it is sure to write.
  struct TExpected {
    int payer = 0, company = 0, payMode = 0, corrected = 0;
    qint64 sum = 0;
    bool correction = false, cashAtOnce = false;
  };
  std::vector<TExpected> expected;
  QList<int> withCredit;
  for (int id : locked) {
    const auto pre = FRun.cached.find(id);
    if (pre == FRun.cached.end() || pre->second.header.empty() || pre->second.extras.empty()) continue;
    const TMySQLRow* h = pre->second.header.front().get();
    const auto [start, end] = PeriodAfterLines(h, LinesPeriod(pre->second.lines));
    TInvoice inv;
    QList<int> lateFees, onceItems;
    FillFromCache(h, pre->second.extras, pre->second.lines, start, end, s, inv, lateFees, onceItems);
    TExpected e;
    e.payer = inv.FPayerId;
    e.company = inv.FCompanyId;
    e.payMode = inv.FPayMode;
    e.corrected = inv.FCorrected;
    e.correction = inv.FCorrection;
    e.sum = RoundInvoiceTotal(inv, s.SzolgCsekkNoRound);
    e.cashAtOnce = inv.FPayMode == kPayModeCash && !autoPayIn && e.sum != 0;
    // Step 7 draws on the payer's credit.
    if (!e.correction && e.sum > 0 && !e.cashAtOnce && FRun.loaded && FRun.withCredit.contains(e.payer) &&
        !withCredit.contains(e.payer))
      withCredit << e.payer;
    expected.push_back(e);
  }
  // Step 5 spreads a payer's credit over its open invoices: for the first
  // invoice of each payer the run has not touched, with credit and an open
  // invoice the chunk found, the rows it takes are read here for all of
  // them at once (none when a correction may move anyone's money).
  QList<int> settling;
  {
    QSet<int> seen;
    const bool corrections = std::any_of(expected.cbegin(), expected.cend(), [](const TExpected& e) { return e.corrected > 0; });
    for (const TExpected& e : expected) {
      if (!corrections && FRun.loaded && !seen.contains(e.payer) && !FRun.touched.contains(e.payer) &&
          FRun.withCredit.contains(e.payer) && FRun.openChecked.contains(e.payer) &&
          FRun.withOpenInvoice.contains(e.payer) && FRun.balances.contains(e.payer) &&
          (FRun.overdueOfAll || FRun.overdueRead.contains(e.payer)))
        settling << e.payer;
      seen.insert(e.payer);
    }
  }
  TMySQLConnection& conn = Connection();
  QList<int> credited = withCredit;
  for (int payer : settling)
    if (!credited.contains(payer)) credited << payer;
  QHash<int, TPayments::TKnownPayer> settlers;
  if (!credited.isEmpty()) {
    TRowList rows;
    // Every overpayment with something unused, or overused, as step 5 takes
    // them (step 7 passes over the latter).
    if (!QueryList(&rows, Sql("SELECT t.client_id, t.id, t.tulfiz_value - t.tulfiz_dec, t.tulfiz_dec, b.payed_date, "
                              "b.bizonylatszam, b.paymode, b.id IS NULL OR h.inv_id IS NULL, IFNULL(h.company_id, 0), "
                              "%2 FROM inv_main_tulfizetes t "
                              "LEFT JOIN inv_main_befizetes b ON b.id = t.befiz_id "
                              "LEFT JOIN inv_main_header h ON h.inv_id = b.inv_id_primary_key "
                              "WHERE t.client_id IN (%1) AND t.tulfiz_value <> t.tulfiz_dec "
                              "ORDER BY t.client_id, t.id FOR UPDATE",
                              {SqlIntList(credited), OverpaymentSourceCompany()})))
      return false;
    enum { PayerId = 0, Id, Unused, Used, PaidDate, Document, PayMode, AnyCompany, CompanyId, SourceCompany, Count };
    for (int payer : credited) batch.credit[payer];
    for (int payer : settling) settlers[payer];
    for (const auto& row : rows) {
      const TMySQLRow* r = row.get();
      TBatchCredit c;
      c.id = IntAt(r, Id);
      c.unused = IntAt(r, Unused);
      c.used = IntAt(r, Used);
      c.date = DateAt(r, PaidDate);
      c.document = TextAt(r, Document);
      c.payMode = IntAt(r, PayMode);
      c.anyCompany = IntAt(r, AnyCompany) == 1;
      c.companyId = IntAt(r, CompanyId);
      batch.credit[IntAt(r, PayerId)].push_back(c);
      const auto payer = settlers.find(IntAt(r, PayerId));
      if (payer != settlers.end()) payer->overpayments.push_back({c.id, c.unused, c.unused, TextAt(r, SourceCompany)});
    }
  }
  if (!settling.isEmpty()) {
    TRowList rows;
    // Their open invoices, as the distribution reads them, with what a
    // payment on one is booked on and how the balance and the overdue debt
    // count it.
    if (!QueryList(&rows, ManyContractsRead(Sql(
                              "SELECT h.befiz_azon, h.inv_id, h.keltdatum, h.inv_nr, x.payed_in, h.sum, h.stornozott, "
                              "h.fizhatdatum, h.client_name, h.client_addr1, h.client_addr2, YEAR(h.keltdatum), "
                              "h.korrekcios, h.location_id, h.szamlaszam, h.company_id, %2, IFNULL(%3, 0), %4 "
                              "FROM inv_main_header h JOIN inv_main_extra x ON x.inv_main_id = h.inv_id WHERE %1 "
                              "ORDER BY h.befiz_azon, h.inv_id FOR UPDATE",
                              {OpenInvoiceCondition(Sql("h.befiz_azon IN (%1)", {SqlIntList(settling)})),
                               Folyoszamlak::CountsInBalance(), OverdueInvoiceCondition("h", "x"),
                               OverdueLimitValue()}))))
      return false;
    enum {
      PayerId = 0, InvoiceId, Issued, Serial, Paid, Total, Stornoed, Due, ClientName, ClientAddress1,
      ClientAddress2, Year, Correction, LocationId, NumberText, Company, InBalance, Overdue, Limit, Count
    };
    QHash<int, TPayments::TKnownInvoice> invoices;
    QSet<int> twice;  // payers with an invoice of two paid amount rows: read as they are
    for (const auto& row : rows) {
      const TMySQLRow* r = row.get();
      const int payer = IntAt(r, PayerId), id = IntAt(r, InvoiceId);
      if (invoices.contains(id)) twice.insert(payer);
      TPayments::TKnownInvoice& i = invoices[id];
      i.invoiceId = id;
      i.payerId = payer;
      i.serial = IntAt(r, Serial);
      i.paidAtRead = i.paid = IntAt(r, Paid);
      i.total = IntAt(r, Total);
      i.stornoed = IntAt(r, Stornoed);
      i.issued = DateAt(r, Issued);
      i.due = DateAt(r, Due);
      i.company = TextAt(r, Company);
      i.countsInBalance = IntAt(r, InBalance) == 1;
      i.countsOverdue = IntAt(r, Overdue) == 1;
      i.payInRow = {TextAt(r, Paid), TextAt(r, Total), TextAt(r, PayerId), TextAt(r, ClientName),
                    TextAt(r, ClientAddress1), TextAt(r, ClientAddress2), TextAt(r, Serial), TextAt(r, Year),
                    TextAt(r, Correction), TextAt(r, InvoiceId), TextAt(r, LocationId), TextAt(r, NumberText)};
      const auto k = settlers.find(payer);
      if (k != settlers.end()) {
        k->invoices.push_back(id);
        k->overdueLimit = IntAt(r, Limit);
      }
    }
    // A payer is settlers only where these rows give the overdue debt the run
    // read for it (its invoices the overdue view counts, their open amounts):
    // any other is read as it goes.
    for (auto k = settlers.begin(); k != settlers.end();) {
      int raw = 0;
      for (int id : k->invoices)
        if (invoices[id].countsOverdue) raw += invoices[id].total - invoices[id].paid;
      const int debt = Folyoszamlak::OverdueDebt(raw, k->overdueLimit, FRun.balances[k.key()].opening);
      if (twice.contains(k.key()) || k->invoices.empty() || debt != FRun.overdue.value(k.key(), 0)) {
        for (int id : k->invoices) invoices.remove(id);
        k = settlers.erase(k);
      } else {
        ++k;
      }
    }
    FPayments.KnowPayers(std::move(settlers), std::move(invoices));
  }
  // The ids drawn are the fewest the batch's rows take: every drawn id is
  // taken, by the rows in the order they are written, and the rows beyond
  // them insert with the server's ids, which follow the drawn ones, so the
  // ids are those the invoices would get one by one. Sure to be written: the
  // headers, a cash payment with its receipt, the payment of a negative
  // invoice's credit, and the first use of a payer's credit that nothing
  // earlier in the batch can have moved (the payer's first invoice, with no
  // open invoice to settle and no correction before it).
  int headers = int(locked.size()), payments = 0, payIns = 0;
  QSet<int> seen;
  bool creditMayMove = false;
  for (const TExpected& e : expected) {
    if (e.cashAtOnce && ((e.sum > 0 && !e.correction) || (e.sum < 0 && e.correction))) {
      ++payments;
      if (receipts) ++headers;
      // A "P" receipt; a correction's pay-out takes a "K" one.
      if (receipts && e.sum > 0) ++payIns;
    }
    if (e.sum < 0 && !e.correction) ++payments;
    const auto credit = batch.credit.constFind(e.payer);
    if (!creditMayMove && !e.correction && e.sum > 0 && !e.cashAtOnce && e.payMode != kPayModeCash &&
        credit != batch.credit.cend() && !seen.contains(e.payer) && !FRun.touched.contains(e.payer) &&
        FRun.openChecked.contains(e.payer) && !FRun.withOpenInvoice.contains(e.payer) &&
        std::any_of(credit->cbegin(), credit->cend(), [&](const TBatchCredit& c) {
          return c.unused > 0 && (anyCompany || c.anyCompany || c.companyId == e.company);
        }))
      ++payments;
    seen.insert(e.payer);
    if (e.corrected > 0) creditMayMove = true;
  }
  // Not drawn (a server that numbers otherwise): each row inserts alone; a
  // failed statement fails the batch's commit.
  (void)TDrawnIds::Prepare(conn, {{&batch.draws.headerIds, headers}, {&batch.draws.paymentIds, payments}});
  // The receipts' serials in one step, as the invoices' are (0: not to be
  // had in one go, each receipt draws its own under the counter's lock).
  if (payIns > 0) {
    const int first = DrawLockedCounterRun(conn, TCounter::PayIn, 0, payIns);
    if (first < 0) return false;
    for (int k = 0; first > 0 && k < payIns; ++k) batch.draws.payInSerials << first + k;
  }
  return true;
}

bool TFinalize::FinalizeInvoice(int cacheId, QList<int>& ids, bool& einvoiceOption1, bool& einvoiceOption2,
                                bool collectAll) {
  einvoiceOption1 = einvoiceOption2 = false;
  const qsizetype idsBefore = ids.size();
  const bool lostBefore = Connection().ConnectionLost();
  FLastIssue = TIssueOutcome::Failed;
  FSkipReason.clear();
  FLastReason.clear();
  bool ok = false;
  {
    TPayments::TPaymentUnit unit(FPayments);
    ok = unit.Ok() && IssueCachedInvoice(cacheId, ids, einvoiceOption1, einvoiceOption2, collectAll) &&
         unit.Commit();
    FPayments.ForgetFreshInvoice();
  }
  if (ok) {
    FLastIssue = TIssueOutcome::Issued;
    return true;
  }
  // Nothing of the invoice is kept: the caller must not see its id either.
  while (ids.size() > idsBefore) ids.removeLast();
  if (!FSkipReason.isEmpty()) FLastIssue = TIssueOutcome::Skipped;
  // A session lost on the way may have lost only the commit's answer.
  if (!lostBefore && Connection().ConnectionLost()) FLastIssue = TIssueOutcome::Unknown;
  FLastReason = FSkipReason.isEmpty() ? Connection().LastError() : FSkipReason;
  Log(QStringLiteral("A gyűjtőszámla nem véglegesíthető (") + QString::number(cacheId) + QStringLiteral("): ") +
      FLastReason);
  return false;
}

bool TFinalize::IssueCachedInvoice(int cacheId, QList<int>& ids, bool& einvoiceOption1, bool& einvoiceOption2,
                                   bool collectAll) {
  TMySQLConnection& conn = Connection();
  TSystemSettings& settings = Settings();
  const InvoiceSettings s = InvoiceSettingsFrom(settings);

  // 0. The cached invoice is this transaction's until its commit: a second
  // copy issuing it meanwhile passes it over, and so does a run after the
  // commit, which finds it gone.
  switch (FBatch && FBatch->locked.contains(cacheId) ? TInvoiceCache::TCacheLock::Held : FCache.LockCachedInvoice(cacheId)) {
    case TInvoiceCache::TCacheLock::Held:
      break;
    case TInvoiceCache::TCacheLock::Locked:
      FSkipReason = QStringLiteral("egy másik véglegesítés dolgozik rajta, kihagyva");
      return false;
    case TInvoiceCache::TCacheLock::Gone:
      FSkipReason = QStringLiteral("már nincs a tárolt számlák között (kiállították?), kihagyva");
      return false;
    case TInvoiceCache::TCacheLock::Failed:
      return false;
  }

  TPrefetched pre;
  const bool prefetched = TakePrefetched(cacheId, pre, s.SzolgFizMod);
  TRowList& headers = pre.header;
  TRowList& extras = pre.extras;
  TRowList& lines = pre.lines;
  QDate periodStart, periodEnd;  // of the cached header, after step 1

  // 1. The remarks go; the period follows the lines (set from the lines as
  // read, by the key alone).
  const TSql where = Sql("ic.id = %1", {cacheId});
  if (!prefetched) {
    if (!ExecuteLater(Sql("DELETE FROM inv_cache_comments WHERE inv_cache_id = %1", {cacheId})) ||
        !QueryList(&lines, CachedInvoiceItemsSQL(where)))
      return false;
    const TLinesPeriod span = LinesPeriod(lines);
    if (!FCache.SetCachedInvoicePeriod(cacheId, span.start, span.end)) return false;
  } else {
    // What the period update sets, from the lines read before it; a row
    // that would not change is left alone.
    periodStart = DateAt(headers.front().get(), cached_col::kPeriodStart);
    periodEnd = DateAt(headers.front().get(), cached_col::kPeriodEnd);
    const TLinesPeriod span = LinesPeriod(lines);
    const auto [start, end] = PeriodAfterLines(headers.front().get(), span);
    if (pre.comments && FBatch) FBatch->remarksGo << cacheId;
    if ((pre.comments && !FBatch &&
         !ExecuteLater(Sql("DELETE FROM inv_cache_comments WHERE inv_cache_id = %1", {cacheId}))) ||
        ((start != periodStart || end != periodEnd) && !FCache.SetCachedInvoicePeriod(cacheId, span.start, span.end)))
      return false;
    periodStart = start;
    periodEnd = end;
  }

  // 2. The header row with everything it is issued from.
  if (!prefetched &&
      (!QueryList(&headers, CachedInvoiceHeaderSQL(where, s.SzolgFizMod)) || headers.empty() ||
       !QueryList(&extras, CachedInvoiceExtrasSQL(where)) || extras.empty()))
    return false;
  const TMySQLRow* h = headers.front().get();
  const TMySQLRow* x = extras.front().get();
  if (!prefetched) {
    periodStart = DateAt(h, cached_col::kPeriodStart);
    periodEnd = DateAt(h, cached_col::kPeriodEnd);
  }

  // 3. The header.
  TInvoice inv;
  QList<int> lateFees, onceItems;
  FillFromCache(h, extras, lines, periodStart, periodEnd, s, inv, lateFees, onceItems);
  const TSettingElement* company = settings.GetCompanyValue(QStringLiteral("CompanyName"));
  inv.FProviderName = company ? company->AsString() : QString();
  inv.FProviderAddress1 = settings.GetSetting(QStringLiteral("SzolgCim1")).AsString();
  inv.FProviderAddress2 = settings.GetSetting(QStringLiteral("SzolgCim2")).AsString();
  inv.FProviderPhone = settings.GetSetting(QStringLiteral("SzolgTel")).AsString();
  inv.FProviderTaxNumber = settings.GetSetting(QStringLiteral("SzolgAdoszam")).AsString();
  inv.FProviderBank = settings.GetSetting(QStringLiteral("SzolgBank")).AsString();
  inv.FProviderAccount = settings.GetSetting(QStringLiteral("SzolgBankszamla")).AsString();
  // A batch reads each issuing company once.
  if (!FBatch || !FBatch->issuers.contains(inv.FCompanyId)) {
    if (!FPipeline.LoadIssuerCompany(inv)) return false;
    if (FBatch)
      FBatch->issuers.insert(inv.FCompanyId, {inv.FProviderName, inv.FProviderAddress1, inv.FProviderAddress2,
                                              inv.FProviderPhone, inv.FProviderBank, inv.FProviderAccount,
                                              inv.FProviderTaxNumber});
  } else {
    const QStringList& p = FBatch->issuers[inv.FCompanyId];
    inv.FProviderName = p[0];
    inv.FProviderAddress1 = p[1];
    inv.FProviderAddress2 = p[2];
    inv.FProviderPhone = p[3];
    inv.FProviderBank = p[4];
    inv.FProviderAccount = p[5];
    inv.FProviderTaxNumber = p[6];
  }
  einvoiceOption1 = IntAt(x, extras_col::kEInvoice) == 1;
  einvoiceOption2 = IntAt(x, extras_col::kEInvoice) == 2;

  // 5. The payer's credit first settles what the payer owes already.
  bool factsKnown = false;
  if (!RunFactsOf(inv.FPayerId, factsKnown)) return false;
  const bool noCredit = factsKnown && !FRun.withCredit.contains(inv.FPayerId);
  // Nor is there anything to settle for a payer the chunk found no open invoice of.
  const bool nothingOpen = FRun.depth > 0 && FRun.balances.contains(inv.FPayerId) &&
                           FRun.openChecked.contains(inv.FPayerId) && !FRun.withOpenInvoice.contains(inv.FPayerId);
  QStringList distributed;
  // What it moved of a payer the batch read for it is worked out from those rows.
  bool settledKnown = false;
  if (!noCredit && !nothingOpen) {
    const bool known = FBatch && FPayments.KnownPayer(inv.FPayerId);
    if (!FOverpayments.DistributeClientOverpayments(inv.FPayerId, distributed)) return false;
    if (known) settledKnown = SettledFromKnownRows(inv.FPayerId);
    // The payer's overpayments are read again, with what this moved.
    if (FBatch && !settledKnown) FBatch->credit.remove(inv.FPayerId);
  }
  if (!distributed.isEmpty() && !settledKnown) factsKnown = false;

  // 6. The serial, drawn under this invoice's transaction.
  QList<int>* drawn = FBatch ? &FBatch->serials[inv.FCompanyId] : nullptr;
  inv.FSerial = drawn && !drawn->isEmpty() ? drawn->takeFirst() : FFinalisation.NextInvoiceNumber(inv.FCompanyId);
  if (inv.FSerial < 0) return false;

  // 7. The sum and what is still to settle. A cash invoice paid at once takes
  // no credit: the whole sum is paid in cash and the credit stays.
  const double gross = InvoiceTotal(inv);
  const qint64 sum = RoundInvoiceTotal(inv, s.SzolgCsekkNoRound);
  const bool cashAtOnce = inv.FPayMode == kPayModeCash &&
                          settings.GetSetting(QStringLiteral("SzolgAutoPayIn")).AsInteger() == 0 && sum != 0;
  std::vector<TTulfizBefizObj> uses;
  int toSettle = static_cast<int>(sum);
  if (!inv.FCorrection && !(cashAtOnce && sum > 0)) {
    toSettle = noCredit ? static_cast<int>(sum)
                        : UseOverpaymentsOnNewInvoice(inv.FPayerId, static_cast<int>(sum), inv.FCompanyId, uses);
    if (toSettle < 0 && sum > 0) return false;
    if (sum <= 0) toSettle = static_cast<int>(sum);
  }

  // 8-9. Rounding, and the credit of a negative ordinary invoice.
  inv.FRounding = InvoiceRounding(gross, sum, inv.FPayMode, inv.FCorrection);
  QString roundingText;
  if (!SameAmount(inv.FRounding, 0))
    roundingText = QStringLiteral(" (Kerekítés: ") + FormatMoney(inv.FRounding) + QStringLiteral(" Ft)");
  int credit = 0;
  if (sum < 0 && !inv.FCorrection) {
    credit = static_cast<int>(-sum);
    toSettle = 0;
    roundingText.clear();
  }

  // 10-11. The header row, with the period of step 22.
  NarrowToLines(inv);
  inv.FYear = inv.FIssueDate.year();
  DbInvoiceLookups lookups(conn);
  const CompanyPrefixLookup prefixOf = [&lookups](int companyId) { return lookups.CompanyPrefix(companyId); };
  inv.FTotal = static_cast<int>(sum);
  inv.FTotalText = SzamToText(static_cast<qint32>(sum)) + roundingText;
  // The chunk's balance holds unless this invoice's step 5 moved the payer's
  // money; the credit step 7 used is taken off as it was written. An unread
  // balance is not 0: the invoice would print it.
  const auto knownBalance = FRun.balances.constFind(inv.FPayerId);
  if (FRun.depth > 0 && knownBalance != FRun.balances.cend() && (distributed.isEmpty() || settledKnown)) {
    TBalanceParts parts = knownBalance.value();
    for (const TTulfizBefizObj& use : uses) parts.overpaid -= use.FAmount;
    inv.FBalance = parts.Balance();
  } else if (!Folyoszamlak::ReadBalance(conn, inv.FPayerId, inv.FBalance)) {
    return false;
  }
  // An unread debt is not "none": the invoice would print a wrong reminder.
  if (factsKnown)
    inv.FOverdue = FRun.overdue.value(inv.FPayerId, 0);
  else if (!Folyoszamlak::ReadOverdueDebt(conn, inv.FPayerId, inv.FOverdue))
    return false;
  // What follows may move the payer's money (a correction: anyone's), so
  // the run reads it again for a later invoice.
  if (FRun.depth > 0) {
    FRun.touched.insert(inv.FPayerId);
    FRun.balances.remove(inv.FPayerId);
    if (inv.FCorrected > 0) {
      FRun.loaded = false;
      FRun.balances.clear();
    }
  }
  const QString numberText = inv.GetFullNumber(false, prefixOf);
  // Its own id first: drawn ahead in a batch, else the server's (NULL).
  const int drawnId = FBatch ? FBatch->draws.headerIds.Take() : 0;
  using namespace header_insert_col;
  static const QString headerPattern = HeaderInsertPattern(
      {kInvId, kInvNr, kInvYearNr, kSzamlaszam, kSzamlaszamRovid, kKeltdatum, kFizhatdatum, kSzolgdatum, kSzolgStart,
       kSzolgFinish, kClientName, kClientAddr1, kClientAddr2, kClientPostname, kClientPostaddr1, kClientPostaddr2,
       kAdoszam, kPaymode, kServName, kServAddr1, kServAddr2, kServPhone, kServTaxnr, kServBank, kServBankszamla, kSum,
       kSumtext, kBalance, kLejart, kBefizAzon, kLocationId, kCompanyId, kHideEgyenleg, kHideSzolgido,
       kHideLocationInfo, kFedlapFlag, kComment, kAdditionalComment, kExtraComment, kKorrekcios, kStornoCode,
       kStornoDatum, kEinvoice, kEinvoiceSync, kKerekites, kJovairas, kPuRendezendo, kUserId, kCreationTime,
       kSpecialtext, kInvType, kStorno, kOmit});
  const TSql header = Sql(
      headerPattern,
      {drawnId > 0 ? TSqlValue(drawnId) : SqlNull(), inv.FSerial, inv.FYear, SqlText(numberText),
       SqlText(inv.GetFullNumber(true, prefixOf)), SqlDate(inv.FIssueDate), SqlDate(inv.FDueDate),
       SqlDate(inv.FFulfilmentDate), SqlDate(OrZeroDate(inv.FPeriodStart)), SqlDate(OrZeroDate(inv.FPeriodEnd)),
       SqlText(inv.FClientName), SqlText(inv.FClientAddress1), SqlText(inv.FClientAddress2), SqlText(inv.FPostalName),
       SqlText(inv.FPostalAddress1), SqlText(inv.FPostalAddress2), SqlText(inv.FTaxNumber), inv.FPayMode,
       SqlText(inv.FProviderName), SqlText(inv.FProviderAddress1), SqlText(inv.FProviderAddress2),
       SqlText(inv.FProviderPhone), SqlText(inv.FProviderTaxNumber), SqlText(inv.FProviderBank),
       SqlText(inv.FProviderAccount), inv.FTotal, SqlText(inv.FTotalText), inv.FBalance, inv.FOverdue, inv.FPayerId,
       inv.FLocationId, inv.FCompanyId, inv.FHideBalance, inv.FHidePeriod, inv.FHideLocationInfo,
       inv.FCoverSheetFlag, SqlText(inv.FComment), SqlText(inv.FAdditionalComment), SqlText(inv.FExtraComment),
       inv.FCorrection ? 1 : 0, inv.FStornoCode,
       SqlDate(inv.FStornoDate.isValid() ? inv.FStornoDate : DateZero()), inv.FEInvoice, inv.FEInvoiceSync,
       SqlAmount(inv.FRounding), credit, toSettle, settings.UserId(), TSql("NOW()"), SqlText(QString()), 0, 0,
       // A negative invoice's credit lives on in an overpayment (step 14):
       // the invoice itself is left out of what is owed.
       credit > 0 ? 1 : 0});
  // A drawn id needs no answer: the header goes with the next statement.
  inv.FInvoiceId = drawnId > 0   ? (conn.ExecuteLater(header) ? drawnId : -1)
                   : FBatch     ? FBatch->draws.headerIds.Insert(conn, header)
                                : conn.InsertGetId(header, TSql());
  if (inv.FInvoiceId <= 0) return false;
  WriteOperatorLog(conn, settings,
                   QStringLiteral("Számla kiállításra került (") + QString::number(inv.FYear) + QStringLiteral(" / ") +
                       IntToStrPadLeft(inv.FSerial, 6, u'0') + u')',
                   QStringLiteral("chng_invoice"), inv.FLocationId, inv.FPayerId);

  // 12. The lines, in one statement, each lowering the stock of its
  // catalogue item; tetel_id names that item, so that a storno returns the
  // stock to it.
  TSql lineRows;
  for (const auto& it : inv.FItems)
    lineRows += Sql(lineRows.isEmpty() ? "(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16, "
                                         "%17, %18, %19, %20, %21, %22, %23)"
                                       : ", (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16, "
                                         "%17, %18, %19, %20, %21, %22, %23)",
                    {inv.FInvoiceId, SqlText(it->FCode), SqlText(it->FName), SqlText(it->FQuantityText),
                     SqlText(it->FUnitPriceText), SqlText(it->FDiscountText), SqlAmount(it->FNet), it->FVatRate,
                     SqlAmount(it->FVat), SqlAmount(it->FGross), SqlText(it->FContractNumber),
                     SqlText(it->FLoginName), SqlDate(it->FStartDate.isValid() ? it->FStartDate : DateZero()),
                     SqlDate(it->FEndDate.isValid() ? it->FEndDate : DateZero()), it->FCatalogueItemId,
                     inv.FLocationId, it->FPackageId, SqlText(it->FSpecialText), settings.UserId(),
                     SqlText(it->FQuantityValue), SqlText(it->FQuantityUnit), SqlText(it->FItemRule), it->FItemCode});
  if (!lineRows.isEmpty() &&
      !ExecuteLater(TSql("INSERT INTO inv_header_items (inv_id, szj, nev, mennyiseg, egysegar, kedvezmeny, netto, "
                    "afakulcs, afaosszeg, brutto, ctrnr, loginname, item_start, item_end, tetel_id, location_id, "
                    "package_id, special_text, user_id, menny_ertek, menny_mertek, item_rule, item_code) VALUES ") +
               lineRows))
    return false;
  std::map<int, int> taken;  // catalogue item -> quantity the lines take
  for (const auto& it : inv.FItems)
    if (it->FCatalogueItemId >= 1) taken[it->FCatalogueItemId] += it->FQuantity;
  if (FBatch) {
    for (const auto& [item, quantity] : taken) FBatch->stockTaken[item] += quantity;
  } else if (!TakeStock(taken)) {
    return false;
  }

  // 13.
  if (inv.FPayMode == 3 || collectAll) ids << inv.FInvoiceId;

  // 16. Its rows are this transaction's own: the payments below are booked
  // on what was written instead of reading it back, and its paid amount row
  // is written once they are, with what they paid, before anything reads it.
  const int count = settings.GetSetting(QStringLiteral("SzolgCount")).AsInteger();
  const TPayments::TFreshExtra extra{std::min(count, inv.FEInvoice), count, settings.UserId()};
  if (inv.FIssueDate.isValid() && inv.FDueDate.isValid()) {
    FPayments.KnowFreshInvoice({inv.FInvoiceId, 0, inv.FTotal, inv.FPayerId, inv.FSerial, inv.FLocationId, inv.FCorrection,
                      inv.FIssueDate, inv.FDueDate, inv.FClientName, inv.FClientAddress1, inv.FClientAddress2,
                      numberText});
    FPayments.HoldFreshExtra(extra);
  } else if (!TPayments::WriteExtraRow(Connection(), inv.FInvoiceId, extra, 0)) {
    return false;
  }

  const auto pay = [&](int amount, bool cash, const QString& text, const QDate& date, const QString& document,
                       int overpaymentId, int payMode, int& paymentId) {
    std::vector<std::unique_ptr<TInvoicePayIn>> rows;
    if (auto fresh = FPayments.FreshInvoicePayIn(inv.FInvoiceId))
      rows.push_back(std::move(fresh));
    else if (!conn.SelectObjectsOf(&rows, InvoicePayInSQL(inv.FInvoiceId)) || rows.empty())
      return false;
    return FPayments.RecordPaymentOn(*rows.front(), paymentId, amount, cash, true, text, QString(), date, QDate(), document,
                           overpaymentId, payMode, true) &&
           paymentId > 0;
  };

  // 14. The credit of a negative invoice lives on in an overpayment.
  if (credit > 0) {
    if (FBatch) FBatch->credit.remove(inv.FPayerId);
    int paymentId = 0;
    if (!pay(credit, false, QStringLiteral("Jóváírás negatív összegű számlához"), QDate(), QString(), 0, 0,
             paymentId) ||
        !FPayments.AddOverpayment(inv.FPayerId, inv.FSerial, paymentId, QDate(inv.FYear, 1, 1), credit, nullptr, 0))
      return false;
  }

  // 15 (a batch's at its end).
  if (FBatch && inv.FLocationId >= 1) FBatch->lastIssued[inv.FLocationId] = inv.FIssueDate;
  if (!FBatch && inv.FLocationId >= 1 && !ExecuteLater(Sql("UPDATE inv_clients SET last_inv_date = %1 WHERE location_id = %2",
                                           {SqlDate(inv.FIssueDate), inv.FLocationId})))
    return false;

  // 17. The balance the notice tells is step 10's with this invoice on it;
  // a credit (step 14) moved more, and is read. A batch queues its notices
  // at its end, in order, with their reads in one statement each. (A credit
  // is all a negative invoice is paid: its paid amount row is whole.)
  if (credit > 0 && !FPayments.WriteFreshExtra()) return false;
  if (inv.FEInvoice == 1) {
    TMailQueue::TEInvoiceNotice notice{inv.FPayerId, inv.FSerial, inv.FYear, inv.FTotal, toSettle, inv.FIssueDate,
                           inv.FDueDate, inv.FInvoiceId, std::nullopt};
    if (credit == 0) {
      notice.balance = inv.FBalance - inv.FTotal;
    } else if (FBatch) {
      int balance = 0;
      if (!Folyoszamlak::ReadBalance(conn, inv.FPayerId, balance)) {
        conn.NoteError(QStringLiteral("HIBA: a távszámla értesítőjének egyenlege nem olvasható"));
        return false;
      }
      notice.balance = balance;
    }
    if (FBatch) FBatch->notices.push_back(notice);
    else if (!FMailQueue.SendEInvoiceNotices({notice})) return false;
  }

  // 18. Cash taken at once, with its receipt queued for printing.
  if (cashAtOnce && ((sum > 0 && !inv.FCorrection) || (sum < 0 && inv.FCorrection))) {
    int paymentId = 0;
    FPayments.FLastCashReceiptId = 0;
    if (!pay(static_cast<int>(sum), true,
             sum > 0 ? QStringLiteral("Készpénz befizetés") : QStringLiteral("Készpénz kifizetés"), QDate(),
             QString(), 0, 0, paymentId))
      return false;
    if (FPayments.FLastCashReceiptId > 0) {
      if (!ExecuteLater(Sql("INSERT INTO inv_autoprint (inv_id, user_id) VALUES (%1, %2)",
                       {FPayments.FLastCashReceiptId, settings.UserId()})))
        return false;
      FPayments.FLastCashReceiptId = 0;
    }
  }

  // 19. The overpayments used are booked as payments; their use is counted already.
  if (sum - toSettle > 0 && inv.FPayMode != kPayModeCash)
    for (const TTulfizBefizObj& use : uses) {
      int paymentId = 0;
      if (!pay(use.FAmount, false, QString::fromUtf8(kOverpaymentDeduction.text), FContext.Today(),
               use.FDocumentNumber, use.FOverpaymentId, use.FPayMode, paymentId))
        return false;
    }

  // 20. What the lines billed is now invoiced: a fee keeps the late invoice
  // it was charged for (keso_*) and records the invoice that charged it.
  if (FBatch) {
    for (int fee : lateFees) FBatch->feesCharged[fee] = {inv.FSerial, inv.FIssueDate};
    for (int once : onceItems) FBatch->onceBilled[once] = inv.FInvoiceId;
  } else if ((!lateFees.isEmpty() &&
              !ExecuteLater(Sql("UPDATE inv_kesedelmi_dijak SET inv_nr = %1, keltdatum = %2, flag = 0 WHERE id IN (%3)",
                                {inv.FSerial, SqlDate(inv.FIssueDate), SqlIntList(lateFees)}))) ||
             (!onceItems.isEmpty() && !ExecuteLater(Sql("UPDATE inv_services_once SET inv_id = %1 WHERE id IN (%2)",
                                                        {inv.FInvoiceId, SqlIntList(onceItems)})))) {
    return false;
  }

  // What this invoice was paid is all booked: its paid amount row.
  if (!FPayments.WriteFreshExtra()) return false;

  // 21 (22 is in the header).
  if (inv.FCorrected > 0) {
    // It may move any payer's money: the batch reads overpayments again.
    if (FBatch) FBatch->credit.clear();
    FPayments.ForgetKnownPayers();
    if (!FTransfers.BookCorrectionPayment(inv.FCorrected, inv.FInvoiceId)) return false;
  }

  // The issued invoice leaves the cache with this commit, or not at all.
  if (FBatch) {
    FBatch->issued << cacheId;
    return true;
  }
  return FCache.RemoveIssuedFromCache(cacheId);
}

}  // namespace ledvik
