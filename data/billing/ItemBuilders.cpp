// The builders that add fee, discount and extra lines to an invoice after its
// package and period lines. Late fees and one-off items are only read here:
// their marks are taken by the transaction that stores the invoice
// (SaveCachedInvoice), so a run that stops leaves none behind; within a run
// the run's claims keep one of them off a second invoice. A failed read is
// recorded in the handler's run (data/billing/BillingRun.h).
#include <QSet>

#include <optional>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/Ipv4.h"
#include "data/billing/ItemBuilders.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/Vocabulary.h"
#include "data/billing/BillableLocations.h"
#include "data/BillingRules.h"
#include "data/CachedInvoice.h"
#include "data/Invoice.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/billing/BillingRun.h"
#include "data/BillingSource.h"
#include "data/Tetelek.h"

namespace ledvik {

namespace {

bool SettingOn(TSystemSettings& s, const char* key) { return s.GetSetting(QLatin1String(key)).AsBoolean(); }

// The invoice's period as its lines take it: the period columns of a prepared
// invoice, the fulfilment month of a cached one.
std::pair<QDate, QDate> LinePeriod(const TCachedInvoice& invoice) {
  // A prepared invoice keeps its own period dates. For a cached one, a fulfilment date of 15 March
  // gives 1 to 31 March.
  if (!invoice.IsCachedLayout())
    return {invoice.DateAt(short_col::kPeriodStart), invoice.DateAt(short_col::kPeriodEnd)};
  const QDate f = invoice.GetFulfilmentDate();
  return {FirstOfMonth(f), LastOfMonth(f)};
}

// The period a contract's monthly lines (static IP, extra services) cover:
// the invoice's, widened at its start to the fractional first period a
// first invoice bills its package for (the month of the contract's start,
// billed the month after), so they are billed for every month the package
// is and that month is not left unbilled for good.
std::pair<QDate, QDate> MonthlyLinePeriod(const TCachedInvoice& invoice) {
  auto [start, end] = LinePeriod(invoice);
  // A cached invoice's period is already a whole month, so its lines are not searched for an
  // earlier start.
  if (invoice.IsCachedLayout()) return {start, end};
  for (int i = 0; i < invoice.ItemCount(); ++i) {
    const TInvItem* line = invoice.GetItem(i);
    // Package lines alone can move the start back, and the earliest valid one wins. With a period
    // of 1 to 31 March and a package line from 15 February, the result is 15 February to 31 March.
    if (line->FPackageId >= 1 && line->FStartDate.isValid() && line->FStartDate < start) start = line->FStartDate;
  }
  return {start, end};
}

// A line of a catalogue row (GetExtraItemByFlag layout).
std::unique_ptr<TInvItem> CatalogueLine(const TMySQLRow& item, int days) {
  // Package id 0 keeps the line out of the code that looks for package lines: MonthlyLinePeriod
  // skips it, and a fixed-fee discount in ApplyDiscounts does not delete it. The second argument
  // is the quantity, whatever its unit.
  auto line = std::make_unique<TInvItem>(0, days);
  // These columns fit the read by flag. The extra service and one-off reads have column sets of
  // their own, so their builders fill their lines themselves.
  line->FExtraItemId = IntAt(&item, item_col::kFlagId);
  line->FUnitPrice = item.GetField(item_col::kFlagPrice)->AsMoney();
  line->FName = TextAt(&item, item_col::kFlagName);
  line->FCode = TextAt(&item, item_col::kFlagCode);
  line->FVatRate = IntAt(&item, item_col::kFlagVat);
  line->FUnit = TextAt(&item, item_col::kFlagUnit);
  return line;
}

// Both end months count: dates with a month difference of 0 give 1, and a difference of 2 gives 3.
int MonthsInclusive(const QDate& start, const QDate& end) { return MonthsBetween(start, end) + 1; }

// The catalogue item of a flag (GetExtraItemByFlag layout), null when there
// is none; valid until the next such read. A failed read is recorded.
const TMySQLRow* ItemOfFlag(TBillingContext& h, int flag, TRowRefs& rows) {
  // Null stands for a failed read as well as for a missing item. Callers treat both alike and add
  // no line; the failure recorded in the run is what tells them apart.
  if (!BillingRead(h, h.Source().Read(TBillingRead::ItemOfFlag, flag, rows),
                   QStringLiteral("a(z) %1. jelzésű különleges tétel nem olvasható").arg(flag)))
    return nullptr;
  return FirstOf(rows);
}

QString Money(double v) { return FormatMoney(v); }

// The invoice's own rate (its first package's), read with the settings and
// the database; a read that fails is the run's failure, not the standard
// rate: a 5 % package's fee line would carry 27 %.
int InvoiceVatRateOf(TBillingContext& h, const TCachedInvoice& invoice) {
  // Set by the source when its read fails. The rate is returned even then, so a caller still
  // builds its line and the recorded failure is the sign that the rate cannot be relied on.
  bool failed = false;
  const int rate = h.Source().InvoiceVatRate(invoice, InvoiceSettingsFrom(h.Settings()), failed);
  BillingRead(h, !failed,
              QStringLiteral("[%1] a számla ÁFA-kulcsa nem olvasható").arg(invoice.IntAt(short_col::kLocationId)));
  return rate;
}

}  // namespace




// Adds one line with count as its quantity, not count lines. The price, name and VAT rate come
// from the catalogue item of the reconnection flag.
void TItemBuilders::AddReconnectFeeItems(TCachedInvoice& invoice, int count) {
  TRowRefs rows;
  const TMySQLRow* item = ItemOfFlag(FBilling, kItemReconnectionFee, rows);
  if (!item) return;
  // An item priced at 0 or less puts neither a line nor a remark on the invoice.
  if (item->GetField(item_col::kFlagPrice)->AsMoney() > 0) {
    auto line = CatalogueLine(*item, count);
    // A prepared invoice dates the fee by the billing clock, not by its own period: with
    // BillingNow on 10 May the line covers 1 to 31 May. A cached invoice uses its fulfilment
    // month.
    const QDate month = !invoice.IsCachedLayout() ? DayNumberToDate(FBilling.BillingNow()) : invoice.GetFulfilmentDate();
    line->FStartDate = FirstOfMonth(month);
    line->FEndDate = LastOfMonth(month);
    invoice.AddItem(std::move(line));
    invoice.AddComment(QStringLiteral("Visszakapcsolási díjat tartalmaz"));
  }
  FBilling.BillingLog(QStringLiteral("FELVETTEM %1 darab VISSZAKAPCSOLAS tetelt!").arg(count));
}

void TItemBuilders::AddReminderFeeItems(TCachedInvoice& invoice, int count) {
  TRowRefs rows;
  const TMySQLRow* item = ItemOfFlag(FBilling, kItemReminderFee, rows);
  if (!item || item->GetField(item_col::kFlagPrice)->AsMoney() <= 0) return;
  // The setting decides whether several reminders are charged separately. For a count of 3 the
  // quantity is 3 when it is on and 1 when it is off; the log entry below shows the quantity
  // billed, not the count passed in.
  const int days = SettingOn(Settings(), "MultipleFizFelsz") ? count : 1;
  auto line = CatalogueLine(*item, days);
  const QDate month = !invoice.IsCachedLayout() ? DayNumberToDate(FBilling.BillingNow()) : invoice.GetFulfilmentDate();
  line->FStartDate = FirstOfMonth(month);
  line->FEndDate = LastOfMonth(month);
  invoice.AddItem(std::move(line));
  invoice.AddComment(QStringLiteral("Fizetési felszólítás díjat tartalmaz"));
  FBilling.BillingLog(QStringLiteral("FELVETTEM %1 darab fizetési felszólítás tetelt!").arg(days));
}

// The variant without a count: it looks up the location's overdue rows itself and charges a single
// fee if there are some, however many they are. Unlike AddReminderFeeItems it sets no dates on the
// line.
void TItemBuilders::AddReminderFeeItem(TCachedInvoice& invoice) {
  TRowRefs rows;
  const TMySQLRow* item = ItemOfFlag(FBilling, kItemReminderFee, rows);
  if (!item || item->GetField(item_col::kFlagPrice)->AsMoney() <= 0) return;
  const int location = invoice.IntAt(short_col::kLocationId);
  TRowRefs overdue;
  // A failed read and an empty result both leave the invoice without the fee, but the failure is
  // also recorded in the run.
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::Overdue, location, overdue),
                   QStringLiteral("[%1] a lejárt tartozások nem olvashatók").arg(location)) ||
      overdue.empty())
    return;
  invoice.AddItem(CatalogueLine(*item, 1));
  invoice.AddComment(QStringLiteral("Fizetési felszólítás díját tartalmazza"));
  FBilling.BillingLog(QStringLiteral("Fizetesi felszolitas dij felvetelre kerult"));
}

bool TItemBuilders::IsPaidStaticIP(const QString& ipAddress) {
  TRowRefs pools;
  // The result is not tested here, so a false answer from this method can also follow a failed
  // read; the run's record shows which it was.
  BillingRead(FBilling, FBilling.Source().Read(TBillingRead::PaidPools, 0, pools),
              QStringLiteral("a fizetős IP-tartományok nem olvashatók"));
  // The first range that contains the address settles the answer, so overlapping ranges do no
  // harm.
  for (const TMySQLRow* p : pools)
    if (IpInRange(ipAddress, TextAt(p, paid_pool_col::kBegin), TextAt(p, paid_pool_col::kEnd))) return true;
  return false;
}

bool TItemBuilders::LocationHasPaidStaticIP(int locationId) {
  TRowRefs rows;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::LocationIp, locationId, rows),
                   QStringLiteral("[%1] a szerződés IP-címe nem olvasható").arg(locationId)))
    return false;
  // The address is trimmed first, so a field holding just spaces counts as no address and the paid
  // ranges are not read for it.
  const QString ip = Trim(TextAt(FirstOf(rows), location_ip_col::kIpAddress));
  return !ip.isEmpty() && IsPaidStaticIP(ip);
}

void TItemBuilders::AddStaticIPItem(TCachedInvoice& invoice) {
  // A setting of 0 or less turns the item off, and testing it first spares the database reads
  // below.
  if (Settings().GetSetting(QStringLiteral("SzolgStaticIPKind")).AsInteger() <= 0) return;
  if (!LocationHasPaidStaticIP(invoice.IntAt(short_col::kLocationId))) return;
  // The package lines must already be on the invoice, because MonthlyLinePeriod takes a fractional
  // first period from them. Called earlier, this would bill just the invoice's own period.
  const auto [start, end] = MonthlyLinePeriod(invoice);
  // The quantity is in months: a period widened back into the previous month is billed as 2
  // instead of 1.
  auto line = std::make_unique<TInvItem>(kPackageStaticIp, MonthsInclusive(start, end));
  line->FItemType = kItemQuantity;
  // The price comes from the settings, not from the catalogue. ApplyDiscounts passes the same
  // setting to the discount calculations, so the two reads must stay on one key.
  line->FUnitPrice = Settings().GetSetting(QStringLiteral("SzolgStaticIPValue")).AsAmount();
  line->FStartDate = start;
  line->FEndDate = end;
  invoice.AddItem(std::move(line));
  invoice.AddComment(QStringLiteral("Statikus IP cím tételt tartalmaz"));
}

void TItemBuilders::AddExtraServiceItems(TCachedInvoice& invoice) {
  const int location = invoice.IntAt(short_col::kLocationId);
  TRowRefs services;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::ExtraServices, location, services),
                   QStringLiteral("[%1] a többletszolgáltatások nem olvashatók").arg(location)))
    return;
  // One period serves all the services. As with the static IP line, the package lines have to be
  // added before this call.
  const auto [start, end] = MonthlyLinePeriod(invoice);
  for (const TMySQLRow* s : services) {
    const int count = IntAt(s, item_col::kWithCount);
    // Pieces times months: 2 pieces over 3 months give a quantity of 6. The log entry below shows
    // the 2.
    auto line = std::make_unique<TInvItem>(0, count * MonthsInclusive(start, end));
    line->FExtraItemId = IntAt(s, item_col::kWithItemId);
    line->FUnitPrice = s->GetField(item_col::kWithPrice)->AsMoney();
    line->FName = TextAt(s, item_col::kWithName);
    line->FCode = TextAt(s, item_col::kWithCode);
    line->FVatRate = IntAt(s, item_col::kWithVat);
    line->FUnit = TextAt(s, item_col::kWithUnit);
    line->FStartDate = start;
    line->FEndDate = end;
    // Copied before the move, since line is null once the invoice has taken it, and the remark and
    // log still need the name.
    const QString name = line->FName;
    invoice.AddItem(std::move(line));
    invoice.AddComment(QStringLiteral("Többletszolgáltatást tartalmaz (%1)").arg(name));
    FBilling.BillingLog(QStringLiteral("Tobbletszolgaltatas: %1 [%2x]").arg(name, QString::number(count)));
  }
}

void TItemBuilders::AddOneOffItems(TCachedInvoice& invoice) {
  const int location = invoice.IntAt(short_col::kLocationId);
  TRowRefs items;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::OneOffItems, location, items),
                   QStringLiteral("[%1] az egyszeri tételek nem olvashatók").arg(location)))
    return;
  // The invoice's own period, without the widening used for monthly lines: a one-off item belongs
  // to one date, not to a run of months.
  const auto [start, end] = LinePeriod(invoice);
  for (const TMySQLRow* o : items) {
    const QDate when = RowDateTime(o, item_col::kOnceDate).date();
    // Both ends of the period are included. An item without a valid date is skipped, as no period
    // can be matched to it.
    if (!when.isValid() || when < start || when > end) continue;
    const int rowId = IntAt(o, item_col::kOnceRowId);
    // Claimed takes a late fee id and a one-off row id; the 0 stands in the place of the kind not
    // meant here. Without a run there are no claims to ask, and the item is added.
    if (FBilling.FBillingRun && FBilling.FBillingRun->Claimed(0, rowId)) continue;
    const int count = IntAt(o, item_col::kOnceCount);
    auto line = std::make_unique<TInvItem>(0, count);
    line->FExtraItemId = IntAt(o, item_col::kOnceItemId);
    line->FUnitPrice = o->GetField(item_col::kOncePrice)->AsMoney();
    line->FName = TextAt(o, item_col::kOnceName);
    line->FCode = TextAt(o, item_col::kOnceCode);
    // A fixed rate: it is taken neither from the row nor from the settings or the invoice's
    // packages.
    line->FVatRate = 27;
    const QString unit = TextAt(o, item_col::kOnceUnit);
    line->FUnit = unit.isEmpty() ? QStringLiteral("db") : unit;
    // Carries the source row's id with the line, so that the item can be marked once the invoice
    // is stored.
    line->FOnceItemId = rowId;
    const QString name = line->FName;
    invoice.AddItem(std::move(line));
    invoice.AddComment(OneOffRemark(name));
    FBilling.BillingLog(QStringLiteral("Egyszeri extra tétel: %1 [%2x]").arg(name, QString::number(count)));
  }
}

// Fees are read by client, not by location, and are not matched to the invoice's period. A client
// with several contracts may therefore meet the same fee on more than one invoice, which is why
// the claim test below matters.
void TItemBuilders::AddLateFeeItems(TCachedInvoice& invoice) {
  const int client = invoice.IntAt(short_col::kClientId);
  TRowRefs fees;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::LateFees, client, fees),
                   QStringLiteral("[%1] az ügyfél késedelmi díjai nem olvashatók").arg(client)))
    return;
  for (const TMySQLRow* f : fees) {
    const int id = IntAt(f, late_fee_col::kId);
    if (FBilling.FBillingRun && FBilling.FBillingRun->Claimed(id, 0)) continue;
    const double amount = MoneyAt(f, late_fee_col::kAmount);
    auto line = std::make_unique<TInvItem>(kPackageLateInterest, 1);
    line->FItemType = kItemQuantity;
    line->FExtraPrice = amount;
    // Names the invoice the fee arose from by year and serial number. The year is that of the fee
    // row's date, not of the invoice being built.
    line->FComment =
        YearSerialText(RowDateTime(f, late_fee_col::kDate).date().year(), IntAt(f, late_fee_col::kInvoiceNumber));
    line->FLateFeeId = id;
    const QString comment = line->FComment;
    invoice.AddItem(std::move(line));
    invoice.AddComment(kLateFeeRemark);
    FBilling.BillingLog(QStringLiteral("FELVETTEM egy KESEDELMI KAMAT tetelt (%1 Ft, %2)!").arg(Money(amount), comment));
  }
}

// Turns the location's discount rows into lines. T is a continuous discount, t a one-time one, i
// one limited to a span of days, and F replaces the package lines with a fixed price; rows of
// another kind are skipped. The package lines must be on the invoice first, as the base, the
// amounts and the package id come from them.
void TItemBuilders::ApplyDiscounts(TCachedInvoice& invoice, bool multiMonth) {
  const double staticIp = Settings().GetSetting(QStringLiteral("SzolgStaticIPValue")).AsAmount();
  // K: the package the discounts belong to; T: the cap's base.
  int discountPackage = 0;
  // A suspended package line wins wherever it stands, hence the break. Otherwise the first line
  // with a package id gives the package, and later ones do not replace it.
  for (int i = 0; i < invoice.ItemCount(); ++i) {
    const TInvItem* line = invoice.GetItem(i);
    if (line->FPackageId == kPackageSuspended) {
      discountPackage = kPackageSuspended;
      break;
    }
    if (discountPackage == 0 && IsPackageId(line->FPackageId)) discountPackage = line->FPackageId;
  }
  // Computed once before the loop, so lines that the discounts add or delete do not shift the cap
  // for the rows after them.
  const double base = DiscountBase(invoice, staticIp);
  const int location = invoice.IntAt(short_col::kLocationId);
  TRowRefs discounts;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::Discounts, location, discounts),
                   QStringLiteral("[%1] a kedvezmények nem olvashatók").arg(location)))
    return;
  // Read straight from the prepared layout's columns, with no fallback to the fulfilment month as
  // in LinePeriod, so this builder expects a prepared invoice.
  const QDate ps = invoice.DateAt(short_col::kPeriodStart), pe = invoice.DateAt(short_col::kPeriodEnd);
  const QString contract = invoice.TextAt(prepared_col::kContract);
  for (const TMySQLRow* row : discounts) {
    namespace c = discount_col;
    const QChar kind = DiscountKindOf(TextAt(row, c::kFlag));
    const QDate start = RowDateTime(row, c::kStart).date();
    const QString comment = TextAt(row, c::kComment);
    const double value = MoneyAt(row, c::kValue);
    // 0 is an amount in Ft and 1 a percentage; other codes are handled as a number of days, as the
    // texts built below show.
    const int type = DiscountTypeCode(TextAt(row, c::kType));
    const QDate end = RowDateTime(row, c::kEnd).date();
    const int fm = invoice.FirstPackageMonths();
    const QString valueText = type == 0 ? Money(value) : FloatToGeneralText(value);
    auto line = std::make_unique<TInvItem>(kPackageDiscount, 1);
    line->FItemType = kItemQuantity;
    line->FStartDate = ps;
    line->FEndDate = pe;
    QString remark;
    if (kind == u'T') {
      // A row with no valid start applies to every period. A start on the period's last day is
      // already too late for this invoice.
      if (start.isValid() && start >= pe) continue;
      double amount = DiscountAmount(type, value, invoice, staticIp);
      // Amounts and days are given per month, so a multi-month invoice multiplies them: 500 Ft
      // over 3 months becomes 1500 Ft. A percentage is left as it is.
      if (multiMonth && type != 1) amount *= fm;
      line->FExtraPrice = amount;
      line->FComment = valueText + (type == 0 ? QStringLiteral(" Ft/hó, ") : type == 1 ? QStringLiteral(" %/hó, ")
                                                                                      : QStringLiteral(" nap/hó, ")) +
                       comment;
      line->FContractNumber = contract;
      remark = QStringLiteral("Folyamatos kedvezményt tartalmaz");
    } else if (kind == u't') {
      // Belongs to the one period that contains its start, both ends included, and is not
      // multiplied by months. Without a valid start it is not applied.
      if (!start.isValid() || start < ps || start > pe) continue;
      line->FExtraPrice = DiscountAmount(type, value, invoice, staticIp);
      line->FComment = type == 0 ? comment
                                 : valueText + (type == 1 ? QStringLiteral("%, ") : QStringLiteral(" nap, ")) + comment;
      remark = QStringLiteral("Egyszeri kedvezményt tartalmaz");
    } else if (kind == u'F') {
      if (invoice.ItemCount() == 0) continue;
      int removedPackage = 0;
      // Goes from the last line to the first, so a deletion does not shift the lines still to be
      // visited.
      for (int i = invoice.ItemCount() - 1; i >= 0; --i) {
        const TInvItem* p = invoice.GetItem(i);
        // Lines with id 0 or less, such as catalogue lines, survive the fixed price.
        if (p->FPackageId <= 0) continue;
        // Keeps the package of the last package line, the first one met going backwards: with
        // packages 10 and 20 in that order it is 20.
        if (removedPackage == 0) removedPackage = p->FPackageId;
        // The remark has to come before the deletion, because p points into the line that is about
        // to go.
        invoice.AddComment(QStringLiteral("Fixdíjas kedvezmény miatt törölve lett a számláról egy tétel: ") + p->FName);
        invoice.DeleteItem(i);
      }
      // Replaces the discount line prepared above, which had another package id and is dropped
      // unused.
      line = std::make_unique<TInvItem>(kPackageFixedFee, 1);
      line->FItemType = kItemQuantity;
      line->FName = QStringLiteral("Fixdíjas");
      line->FCorrectionPackageId = removedPackage;
      // The row's value is the price itself: it is not run through DiscountAmount, and the
      // discount type plays no part.
      line->FExtraPrice = value;
      line->FComment = comment;
      line->FContractNumber = contract;
      line->FStartDate = ps;
      line->FEndDate = pe;
      line->FDiscountPackageId = discountPackage;
      invoice.AddItem(std::move(line));
      invoice.AddComment(QStringLiteral("Fixdíjas szolgáltatást tartalmaz"));
      // Skips the shared ending below, so a fixed price is neither renamed as a discount nor
      // capped.
      continue;
    } else if (kind == u'i') {
      // The span must overlap the period by at least one day. A row without an end date stays open
      // and is cut at the period's end.
      if (!start.isValid() || start > pe || (end.isValid() && end < ps)) continue;
      const QDate from = std::max(start, ps), to = end.isValid() ? std::min(end, pe) : pe;
      // Covered days over the period's days, both ends counted, times the months. For a period of
      // 1 to 30 April and a start on 16 April with no end, 15 / 30 * 1 gives 0.5, so 1000 Ft
      // becomes 500 Ft.
      const double ratio = double(from.daysTo(to) + 1) / double(ps.daysTo(pe) + 1) * fm;
      double amount = DiscountAmount(type, value, invoice, staticIp);
      // The ratio already multiplies by fm, so a percentage amount is first brought down to one
      // month: 3000 over 3 months is 1000, and full coverage gives 3000 again. With fm at 0 the
      // division is skipped, and the ratio of 0 makes the result 0.
      if (type == 1 && fm > 0) amount /= fm;
      line->FExtraPrice = amount * ratio;
      line->FComment = type == 0 ? comment
                                 : valueText + (type == 1 ? QStringLiteral("%, ") : QStringLiteral(" nap, ")) + comment;
      line->FContractNumber = contract;
      remark = QStringLiteral("Időszakos kedvezményt tartalmaz");
    } else {
      continue;
    }
    // Shared by kinds T, t and i. It has to follow the branches, since the name is built from the
    // comment they set and the cap works on their price.
    line->FName = QStringLiteral("Kedvezmény \n(") + line->FComment + u')';
    line->FExtraPrice = CapDiscount(base, line->FExtraPrice);
    line->FDiscountPackageId = discountPackage;
    invoice.AddItem(std::move(line));
    invoice.AddComment(remark);
  }
}

void TItemBuilders::AddModeItem(TCachedInvoice& invoice, int flag, bool percent, int vatRate, double packagePrice,
                                double months, double amount) {
  TRowRefs rows;
  const TMySQLRow* item = ItemOfFlag(FBilling, flag, rows);
  if (!item) return;
  // For an item charged once, the months are forced to 1, which also makes the quantity whole and
  // the unit a piece.
  const bool once = FBilling.IsModeItemOnce(flag);
  if (once) months = 1;
  const bool whole = SameAmount(months, std::floor(months));
  // Whole months are the quantity themselves, so 3 gives 3. A fraction is billed in days: 1.5
  // takes the first package's days, while 0.5, being under 1, gives a quantity of 1.
  const int days = whole ? static_cast<int>(months) : (months >= 1 ? invoice.FirstPackageDays() : 1);
  auto line = CatalogueLine(*item, days);
  // Overrides the catalogue price in both fields. As a percentage, 5 on a package price of 4000
  // gives 200; a negative amount stays negative and makes the line a discount.
  line->FUnitPrice = line->FExtraPrice = percent ? amount * packagePrice / 100.0 : amount;
  line->FVatRate = vatRate;
  // LimitModeDiscountItems finds its lines by these four marks. The multi-month fee and discount
  // set none of them, so that method leaves them alone.
  line->FPayModeFee = flag == kItemPayModeFee;
  line->FPayModeDiscount = flag == kItemPayModeDiscount;
  line->FInvoiceModeFee = flag == kItemInvoiceModeFee;
  line->FInvoiceModeDiscount = flag == kItemInvoiceModeDiscount;
  line->FUnit = !whole ? QStringLiteral("nap") : once ? QStringLiteral("db") : QStringLiteral("hó");
  line->FStartDate = invoice.DateAt(short_col::kPeriodStart);
  line->FEndDate = invoice.DateAt(short_col::kPeriodEnd);
  line->FContractNumber = invoice.TextAt(prepared_col::kContract);
  const QString name = line->FName;
  invoice.AddItem(std::move(line));
  invoice.AddComment(QStringLiteral("Fizetési/számlázási kedvezményt vagy díjat tartalmaz (%1)").arg(name));
  FBilling.BillingLog(QStringLiteral("Fizmod dija: %1 [%2x]").arg(name, Money(months)));
}

void TItemBuilders::AddPaymentModeItems(TCachedInvoice& invoice, int payMode, bool standardVat, bool fractionalMonths,
                                        int monthsPerInvoice, int einvoiceMode) {
  const double price = invoice.FirstPackagePrice();
  // With no price on the first package there is nothing to attach a fee or discount to, so the
  // settings are not even read.
  if (SameAmount(price, 0)) return;
  TSystemSettings& s = Settings();
  // Read once, and only for an invoice that gets a line of these.
  std::optional<int> rate;
  const auto vat = [&] {
    if (!rate) rate = standardVat ? s.GetSetting(QStringLiteral("SzolgAFA")).AsInteger() : InvoiceVatRateOf(FBilling, invoice);
    return *rate;
  };
  const double months = fractionalMonths ? invoice.FirstPackageFractionalMonths() : 1;
  // -1 asks for the default pay mode from the settings. The invoice mode has no such default:
  // there a negative value adds no line.
  if (payMode == -1) payMode = s.GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  // The fee or discount set for the chosen pay mode and invoice mode.
  auto addModeLines = [&](const QString& key, int mode, int lastMode, int feeFlag, int discountFlag) {
    // Modes outside the range have no price setting and are passed over: 0 to 3 for pay modes, 0
    // to 2 for invoice modes.
    if (mode < 0 || mode > lastMode) return;
    // The mode number completes the key, as in fizmodprice2. The sign picks the item: 100 adds a
    // fee line, -100 a discount line, and 0 adds nothing.
    const double a = s.GetSetting(key + QString::number(mode)).AsAmount();
    if (a > 0) AddModeItem(invoice, feeFlag, false, vat(), price, months, a);
    if (a < 0) AddModeItem(invoice, discountFlag, false, vat(), price, months, a);
  };
  addModeLines(QStringLiteral("fizmodprice"), payMode, 3, kItemPayModeFee, kItemPayModeDiscount);
  addModeLines(QStringLiteral("szlamodprice"), einvoiceMode, 2, kItemInvoiceModeFee, kItemInvoiceModeDiscount);
  // Other invoice lengths, a single month among them, have no multi-month fee or discount.
  if (monthsPerInvoice == 3 || monthsPerInvoice == 6 || monthsPerInvoice == 12) {
    const int termColumn = monthsPerInvoice == 3 ? package_col::kTerm3 : monthsPerInvoice == 6 ? package_col::kTerm6
                                                                                                : package_col::kTerm12;
    // The package's own value for the term comes first; the general setting is used when it rounds
    // to 0. Either is a percentage of the package price, unlike the mode amounts above.
    double a = RoundHalfAway(MoneyAt(PackageRow(invoice.FirstPackageId()), termColumn));
    if (SameAmount(a, 0))
      a = s.GetSetting(QStringLiteral("invtermprice") + QString::number(monthsPerInvoice)).AsAmount();
    // An invoice covering less than the term gets no term line: a 12-month term with 2.5 months
    // billed stops here. The mode lines added above stay.
    if (fractionalMonths && monthsPerInvoice > months) return;
    if (a > 0) AddModeItem(invoice, kItemMultiMonthFee, true, vat(), price, months, a);
    if (a < 0) AddModeItem(invoice, kItemMultiMonthDiscount, true, vat(), price, months, a);
  }
}

// Reduces repeated mode lines to one piece, separately for pay modes and invoice modes and each
// under its own setting. It works on lines already on the invoice, so it has to run after the ones
// marked by AddModeItem are there.
void TItemBuilders::LimitModeDiscountItems(TCachedInvoice& invoice) {
  std::optional<int> rate;
  const auto vat = [&] {
    if (!rate) rate = InvoiceVatRateOf(FBilling, invoice);
    return *rate;
  };
  const auto limit = [&](bool (*isKind)(const TInvItem&)) {
    bool kept = false;
    // Going backwards keeps the last matching line and deletes the earlier ones. A fee and a
    // discount of the same group count together, so one of them remains, not both.
    for (int i = invoice.ItemCount() - 1; i >= 0; --i) {
      TInvItem* line = invoice.GetItem(i);
      if (!isKind(*line)) continue;
      if (kept) {
        invoice.DeleteItem(i);
        continue;
      }
      kept = true;
      line->FDays = 1;
      line->FUnit = QStringLiteral("db");
      // The ready-made texts are rewritten together with the quantity and unit, or the line would
      // still show its old months or days.
      line->FQuantityText = QStringLiteral("1 db");
      line->FUnitPriceText = Money(line->FExtraPrice) + QStringLiteral(" Ft/db");
      line->FVatRate = line->FPackageVat = vat();
      // A one-piece line is not tied to part of a month, so an end of 15 April moves to 30 April.
      // The start is left as it was.
      if (line->FEndDate.isValid()) line->FEndDate = LastOfMonth(line->FEndDate);
    }
  };
  if (SettingOn(Settings(), "fiz_mod_discount_once"))
    limit([](const TInvItem& l) { return l.FPayModeFee || l.FPayModeDiscount; });
  if (SettingOn(Settings(), "szla_mod_discount_once"))
    limit([](const TInvItem& l) { return l.FInvoiceModeFee || l.FInvoiceModeDiscount; });
}

bool TItemBuilders::IsFirstInvoice(int locationId) {
  const QDate start = DayNumberToDate(FLocations.GetLocationDate(locationId));
  // A contract without a set start date cannot be placed in time and is not treated as new.
  if (!IsDateSet(start)) return false;
  const int months = MonthsBetween(start, DayNumberToDate(FBilling.FBillingMonth));
  // The first invoice may come in the contract's starting month or the one after, so a difference
  // of 0 or 1 passes. The last test turns away a billing date before the starting month.
  if (months < 0 || months > 1 || DayNumberToDate(FBilling.FBillingMonth) < FirstOfMonth(start)) return false;
  TRowRefs rows;
  // Unread, the contract would get its installation fee a second time.
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::NormalInvoices, locationId, rows),
                   QStringLiteral("[%1] a szerződés korábbi számlái nem olvashatók").arg(locationId)))
    return false;
  return IntAt(FirstOf(rows), normal_invoices_col::kInvoices) == 0;
}

const TMySQLRow* TItemBuilders::PackageRow(int packageId) {
  // The rows are kept in a member because the returned pointer is used after this method ends. The
  // next call refills it, so callers take the value they need at once.
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::Package, packageId, FPackageRows),
                   QStringLiteral("a(z) %1. csomag adatai nem olvashatók").arg(packageId)))
    return nullptr;
  return FirstOf(FPackageRows);
}

std::unique_ptr<TInvItem> TItemBuilders::GetInstallFeeItem(int packageId) {
  const double price = MoneyAt(PackageRow(packageId), package_col::kInstallPrice);
  // Null means there is no fee to charge. Otherwise the caller owns the line and adds it to the
  // invoice itself.
  if (price <= 0) return nullptr;
  auto line = std::make_unique<TInvItem>(kPackageInstallFee, 1);
  line->FItemType = kItemQuantity;
  line->FExtraPrice = price;
  return line;
}

void TItemBuilders::AddInstallFeeItem(TCachedInvoice& invoice) {
  if (!IsFirstInvoice(invoice.IntAt(short_col::kLocationId))) return;
  // The package comes from the invoice's own column, not from its lines.
  const int package = invoice.IntAt(prepared_col::kPackage);
  auto line = GetInstallFeeItem(package);
  // A package with an install price of 0 ends here too, so this log entry does not by itself mean
  // that a read failed.
  if (!line) {
    FBilling.BillingLog(QStringLiteral("HIBA: A Bekotesi Dij tetel lekerdezese erre a csomagra sikertelen volt: %1").arg(package));
    return;
  }
  invoice.AddItem(std::move(line));
  invoice.AddComment(QStringLiteral("Bekötési díjat tartalmaz"));
}

namespace {
// An issued invoice's package lines and the contract of each (GetInvoicePackageId).
namespace invoice_package_col {
// The order must match the columns of the SELECT in GetInvoicePackageId, since they are read by
// position.
enum : int { kPackage = 0, kLocationId, kCount };
}
}  // namespace

// Finds which package an issued invoice billed for a location. The default comes back when the
// query fails, when the invoice has no package lines, or when none of several lines fits the
// location.
int TItemBuilders::GetInvoicePackageId(int invoiceId, int defaultPackage, int locationId) {
  TRowList rows;
  // A line's location is looked up by contract number or location id, and is 0 when neither
  // matches. The ordering by item id makes the choice among several lines of one location
  // repeatable.
  if (!Connection().SelectRows(
          &rows, Sql("SELECT i.package_id, IFNULL((SELECT l.location_id FROM locations l WHERE "
                     "l.ctr_nr = i.ctrnr OR l.location_id = i.location_id LIMIT 1), 0) FROM inv_header_items i "
                     "WHERE i.inv_id = %1 AND i.package_id > 0 ORDER BY i.inv_item_id",
                     {invoiceId})))
    return defaultPackage;
  namespace c = invoice_package_col;
  // A single package line is taken without comparing locations, so it also serves when its
  // contract is no longer found.
  if (rows.size() == 1) return IntAt(rows.front().get(), c::kPackage);
  for (const auto& r : rows)
    if (IntAt(r.get(), c::kLocationId) == locationId) return IntAt(r.get(), c::kPackage);
  return defaultPackage;
}

}  // namespace ledvik
