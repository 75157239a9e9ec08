// The item pipeline: one location and one billing month become a prepared
// invoice through a fixed chain of builders, in the order the invoices have
// always been built (the order decides which lines the discounts and mode
// items see). Then the merging of like lines and of one payer's invoices,
// and the steps that run after a prepared invoice was stored. A build runs in
// the handler's billing run: when a read in it fails, the failure is recorded
// there and the build gives no invoice.
#include <QHash>
#include <QSet>

#include <algorithm>

#include <cmath>

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Dates.h"
#include "data/billing/ItemPipeline.h"
#include "data/billing/ItemBuilders.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "data/billing/BillableLocations.h"
#include "data/BillingRules.h"
#include "data/CachedInvoice.h"
#include "data/Invoice.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/billing/BillingRun.h"
#include "data/BillingSource.h"
#include "data/Tetelek.h"

namespace ledvik {

namespace {

int SettingInt(TSystemSettings& s, const char* key) { return s.GetSetting(QLatin1String(key)).AsInteger(); }
QString DateText(const QDate& d) { return DateToSQL(d); }
QString Money(double v) { return FormatMoney(v); }

// The prepared invoice of a contract's row (TBillingRead::Prepared) and the
// invoice's dates. The fetched values were decoded when they were read:
// copied as they stand.
std::unique_ptr<TCachedInvoice> PreparedInvoice(const TMySQLRow& row, const QDate& issue, const QDate& due,
                                                const QDate& fulfilment, const QDate& month) {
  // Names and values grow in step, and their order must be that of prepared_col, because the
  // builders later read the invoice by position, for example
  // invoice.IntAt(prepared_col::kPackage). A column added or moved here without the same change in
  // the enum makes those reads return a neighbouring value.
  QStringList names, values;
  names.reserve(prepared_col::kCount);
  values.reserve(prepared_col::kCount);
  const auto add = [&](const QString& name, const QString& value) {
    names << name;
    values << value;
  };
  const auto column = [&](int i) { add(row.FieldName(i), TextAt(&row, i)); };
  // The contract row's columns from its contract number on follow the short seven as they stand.
  static_assert(prepared_col::kAddress - prepared_col::kContract ==
                prepared_read_col::kAddress - prepared_read_col::kContract);
  column(prepared_read_col::kLocationId);
  add(QStringLiteral("keltdatum"), DateText(issue));
  add(QStringLiteral("fizhatdatum"), DateText(due));
  add(QStringLiteral("teljdatum"), DateText(fulfilment));
  column(prepared_read_col::kClientId);
  // The period is the whole billing month, whatever day the billing month value falls on: any day
  // of February 2024 gives 1 to 29 February. AdjustOverlappingPeriods later compares exactly this
  // range with the invoices already issued.
  add(QStringLiteral("start"), DateText(FirstOfMonth(month)));
  add(QStringLiteral("finish"), DateText(LastOfMonth(month)));
  for (int i = prepared_read_col::kContract; i <= prepared_read_col::kAddress; ++i) column(i);
  return std::make_unique<TCachedInvoice>(TInvoiceLayout::Prepared, values, names);
}

}  // namespace

// Runs the whole chain for one location. The invoice is cleared first, so every false answer
// leaves it null: unreadable payment terms, an unreadable or absent contract row, or a read that
// failed in a later step. The scope is opened ahead of the first read so that FailedSince() near
// the end can answer for the whole build.
bool TItemPipeline::BuildCachedInvoice(std::unique_ptr<TCachedInvoice>& invoice, int locationId, bool installation) {
  invoice.reset();
  TBillingRunScope scope(FBilling);
  TSystemSettings& s = Settings();
  FBilling.BillingLog(QStringLiteral("Szamla elokeszitese [%1]").arg(locationId));
  TRowRefs billing;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::PaymentTerms, locationId, billing),
                   QStringLiteral("[%1] a fizetési adatok nem olvashatók").arg(locationId)))
    return false;
  const TMySQLRow* b = FirstOf(billing);
  // A location without a payment row gets -1, which is a mode of its own here: the test below then
  // falls back on the general SzolgFizMod setting to decide whether the invoice is a cash one.
  const int payMode = b ? IntAt(b, payment_terms_col::kPayMode) : -1;
  const int payTerm = IntAt(b, payment_terms_col::kPayTerm);
  const bool arrears = IntAt(b, payment_terms_col::kArrears) == 1;

  const QDate today = DayNumberToDate(FBilling.BillingNow());
  QDate issue = today, due = today, fulfilment = today;
  if (payMode == kPayModeCash || (payMode == -1 && SettingInt(s, "SzolgFizMod") == kPayModeCash)) {
    FBilling.BillingLog(QStringLiteral("[%1]: Keszpenzes szamla, az osszes datumot a maira allitom (%2)")
                   .arg(QString::number(locationId), DateText(today)));
  } else {
    FBilling.BillingLog(QStringLiteral("[%1]: Nem keszpenzes szamla, a fizetesi hataridoket atirjuk").arg(locationId));
    // A term below 1 counts as not given and the SzolgFizHat setting replaces it. With today 10
    // March and a term of 8, the due date becomes 18 March, and the fulfilment date follows it;
    // only the issue date stays today. In the cash branch all three keep today.
    due = today.addDays(payTerm < 1 ? SettingInt(s, "SzolgFizHat") : payTerm);
    fulfilment = due;
  }
  const QDate month = DayNumberToDate(FBilling.FBillingMonth);
  TRowRefs prepared;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::Prepared, locationId, prepared),
                   QStringLiteral("[%1] a szerződés nem olvasható").arg(locationId)))
    return false;
  const TMySQLRow* row = FirstOf(prepared);
  // A contract that is not there ends the build without recording a failure, unlike the unreadable
  // one above.
  if (!row) return false;
  invoice = PreparedInvoice(*row, issue, due, fulfilment, month);
  TCachedInvoice& inv = *invoice;

  int reconnections = 0, reminders = 0;
  // The answer is not looked at, because BillingRead has already recorded a failed read in the run
  // and the FailedSince() test below discards the invoice. The two counts are zeroed by the callee
  // before anything else, so an early return from it simply adds no fee lines.
  BuildPeriodItems(inv, reconnections, installation, reminders);
  if (reconnections > 0) FBuilders.AddReconnectFeeItems(inv, reconnections);
  if (reminders > 0) FBuilders.AddReminderFeeItems(inv, reminders);
  FBuilders.AddStaticIPItem(inv);
  FBuilders.AddExtraServiceItems(inv);
  FBuilders.AddOneOffItems(inv);
  FBuilders.AddLateFeeItems(inv);
  FBuilders.AddReminderFeeItem(inv);
  // Discounts work on the sorted lines gathered so far. The payment mode items and the
  // installation fee are added after this point, so ApplyDiscounts does not see them; moving
  // either above this line would change the amounts. They are also why the lines are sorted a
  // second time further down.
  inv.SortItems();
  FBuilders.ApplyDiscounts(inv, false);
  int mode = -1, months = 1, einvoice = 0;
  FLocations.GetLocationBillingMode(locationId, mode, months, einvoice);
  // Modes 4 and 5 are combined codes: they stand for the modes 0 and 3 with the e-invoice option
  // forced to 2, whatever option was read for the location. AddPaymentModeItems therefore receives
  // neither 4 nor 5.
  if (mode == 4) {
    mode = 0;
    einvoice = 2;
  } else if (mode == 5) {
    mode = 3;
    einvoice = 2;
  }
  FBuilders.AddPaymentModeItems(inv, mode, false, false, months, einvoice);
  if (installation) FBuilders.AddInstallFeeItem(inv);
  inv.SortItems();
  // Trimming must come before the catch-up line is added. That line lies in the month before the
  // billing month, and the trimming moves the start or end of lines with a package, so in the
  // reverse order it could be moved as well. Merging comes last, when the dates no longer change.
  AdjustOverlappingPeriods(inv);
  AddUnbilledPeriodItem(inv);
  if (arrears) inv.ShiftToPreviousMonth();
  MergeItems(&inv);
  if (scope.FailedSince()) {
    // Built over a failed read, the invoice could bill twice or bill wrong.
    invoice.reset();
    return false;
  }
  // Reached only by a complete invoice; one dropped above is not claimed for the run.
  scope.Run().Claim(inv);
  return true;
}

// Adds the monthly package line, its replacement when the service is suspended, the first partial
// period, and corrections for package or status changes in the correction month. The two counts go
// back to the caller, which turns them into fee lines. False means that the contract's history
// could not be read.
bool TItemPipeline::BuildPeriodItems(TCachedInvoice& invoice, int& reconnections, bool installation, int& reminders) {
  reconnections = reminders = 0;
  TSystemSettings& s = Settings();
  const int location = invoice.IntAt(short_col::kLocationId);
  QString place;
  const QString address = invoice.TextAt(prepared_col::kAddress);
  // The address is stored with semicolons between its parts; they become spaces, so "A utca
  // 1;Pécs" is shown as " (A utca 1 Pécs) " in front of the contract's comment. With the setting
  // off or no address, the comment stands alone.
  if (SettingInt(s, "InstallPlaceOnInvoice") == 1 && !address.isEmpty())
    place = QStringLiteral(" (") + QString(address).replace(u';', u' ') + QStringLiteral(") ");
  place += invoice.TextAt(prepared_col::kComment);
  const QDate month = DayNumberToDate(FBilling.FBillingMonth);
  const QString contract = invoice.TextAt(prepared_col::kContract), login = invoice.TextAt(prepared_col::kLogin);

  const int package = invoice.IntAt(prepared_col::kPackage);
  const double packagePrice = MoneyAt(FBuilders.PackageRow(package), package_col::kPrice);
  auto line = std::make_unique<TInvItem>(package, month.daysInMonth());
  line->FStartDate = FirstOfMonth(month);
  line->FEndDate = LastOfMonth(month);
  line->FUnitPrice = packagePrice;
  line->FContractNumber = contract;
  line->FLoginText = login;
  line->FSpecialText = place;
  // The plain pointer is taken before ownership passes to the invoice. The suspension branch may
  // delete this line, so it must point last at its own line before ApplyPackageDiscount uses it.
  TInvItem* last = line.get();
  invoice.AddItem(std::move(line));

  if (invoice.TextAt(prepared_col::kStatus).toUpper().contains(u"SUSPEND")) {
    double value = MoneyAt(FBuilders.PackageRow(package), package_col::kSuspendPrice);
    // The package's own suspension price goes first; a price of zero means none is set, and the
    // general SzolgSuspendValue is used. How that value counts is decided by SzolgSuspendKind
    // inside SuspensionAmount, which also gets the package price and the month.
    if (SameAmount(value, 0)) value = s.GetSetting(QStringLiteral("SzolgSuspendValue")).AsAmount();
    const double amount = SuspensionAmount(SettingInt(s, "SzolgSuspendKind"), value, packagePrice, month);
    if (invoice.ItemCount() > 0) {
      // The invoice had no lines before the package line, so position 0 is that line. It either
      // stays visible as a free item or is removed; in both cases the suspension line added below
      // carries the charge.
      if (SettingInt(s, "PackageOnSuspend") == 1)
        invoice.GetItem(0)->FItemType = kItemFree;
      else
        invoice.DeleteItem(0);
    }
    auto suspended = std::make_unique<TInvItem>(kPackageSuspended, 1);
    suspended->FExtraPrice = amount;
    suspended->FItemType = kItemQuantity;
    suspended->FStartDate = FirstOfMonth(month);
    suspended->FEndDate = LastOfMonth(month);
    suspended->FContractNumber = contract;
    suspended->FLoginText = login;
    suspended->FSpecialText = place;
    suspended->FPackageVat = SettingInt(s, "SzolgAFA");
    last = suspended.get();
    invoice.AddItem(std::move(suspended));
    invoice.AddComment(QStringLiteral("Szüneteltetett szolgáltatás tételt tartalmaz"));
  }
  ApplyPackageDiscount(*last, location);
  if (last->FDiscountValue != 0)
    invoice.AddComment(QStringLiteral("Előfizetés kezdeti időszakára vonatkozó kedvezményt tartalmaz (csomag alapján)"));
  if (installation) AddStartPeriodItem(invoice);

  // The server's date decides the correction month, as every operator's copy
  // sees the same; read once per run.
  QDateTime serverNow;
  // There may be no run, in which case the date is asked on every call. If the query fails, the
  // billing clock stands in for the rest of this method, but the failure is recorded, so the
  // invoice is still dropped at the end of the build.
  TBillingRun* run = FBilling.FBillingRun;
  if (run && run->FServerNow) {
    serverNow = *run->FServerNow;
  } else {
    auto now = Connection().Select(Sql("SELECT NOW()"));
    if (BillingRead(FBilling, now != nullptr, QStringLiteral("[%1] a szerver dátuma nem olvasható").arg(location))) {
      serverNow = RowDateTime(FirstRow(now), kOnlyColumn);
      if (run) run->FServerNow = serverNow;
    }
  }
  const std::optional<QDate> correction =
      CorrectionMonth(serverNow.isValid() ? serverNow.date() : DayNumberToDate(FBilling.BillingNow()), month);
  // With no month to correct, the period lines are finished and both fee counts stay zero.
  if (!correction) return true;
  std::vector<TLocationState> states;
  // When changes are to be ignored, states stays empty: no corrections are made, and the counting
  // below sees no history either.
  if (SettingInt(s, "SzolgIgnoreChanges") == 0) {
    // Newest first; a row ends where the next later one begins.
    TRowRefs history;
    if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::History, location, history),
                     QStringLiteral("[%1] a szerződés állapottörténete nem olvasható").arg(location)))
      return false;
    // Two levels of optional: the outer one tells whether the date was asked yet, the inner one
    // whether there is such a date. A contract without a first invoice is thus asked about only
    // once, and not at all if RangeCheckWith never calls for it.
    std::optional<std::optional<QDateTime>> firstInv;
    const auto firstInvOf = [&]() -> std::optional<QDateTime> {
      if (!firstInv) firstInv = FirstInvoiceDate(FBilling, location);
      return *firstInv;
    };
    const QDateTime contractStart = FromDayNumber(FLocations.GetLocationDate(location));
    struct Relevant {
      QDateTime start, end;
      QString status;
      int package, days;
    };
    std::vector<Relevant> relevant;
    QDateTime laterStart;
    for (const TMySQLRow* h : history) {
      const QDateTime start = RowDateTime(h, history_col::kDate);
      const QDateTime end = laterStart;
      // Set before any row is skipped, so that a row left out still bounds the one before it in
      // time. With rows starting on 20 March and 5 March, the first visited has no end and the
      // second ends on 20 March.
      laterStart = start;
      const int rowPackage = IntAt(h, history_col::kPackage);
      if ((!start.isValid() && !end.isValid()) || rowPackage <= 0) continue;
      const QString status = TextAt(h, history_col::kStatus);
      const int days = BilledDaysInMonth(start.date(), end.isValid() ? end.date() : QDate(), *correction);
      // Every usable row is kept here, including those with no billed day in the correction month,
      // because CountStateFees works from the states and not from the narrower list of relevant
      // rows.
      states.emplace_back(status, start, end);
      FBilling.BillingLog(QStringLiteral("[%1]: HISTORY TETEL [%2 - %3, STATUS: %4, PACKAGE: %5, Days: %6]")
                     .arg(QString::number(location), DateTimeToSQL(start), DateTimeToSQL(end), status,
                          QString::number(rowPackage), QString::number(days)));
      if (days > 0 && RangeCheckWith(FBilling, status, location, start, end, contractStart, *correction, firstInvOf))
        relevant.push_back({start, end, status, rowPackage, days});
    }
    FBilling.BillingLog(QStringLiteral("[%1]: History hossza: %2").arg(QString::number(location), QString::number(relevant.size())));
    double lastPrice = 0;
    int lastPackage = 0;
    QString lastStatus;
    GetLastInvoicedPrice(location, lastPrice, DateToDayNumber(*correction), lastPackage, lastStatus);
    // Without a last invoiced price there is nothing to compare a change with, so no correction is
    // made. This is also what a contract with no earlier invoice gets, since GetLastInvoicedPrice
    // then answers true with a price of zero.
    if (lastPrice <= 0) {
      FBilling.BillingLog(QStringLiteral("[%1]: PacketPriceLast<0 !!! ").arg(location));
    } else {
      FBilling.BillingLog(QStringLiteral("[%1]: LEGUTÓBB KISZÁMLÁZOTT CSOMAG: [%2] [%3] [%4 Ft/hó]")
                     .arg(QString::number(location), lastStatus, QString::number(lastPackage), Money(lastPrice)));
      const int monthDays = correction->daysInMonth();
      const int suspendKind = SettingInt(s, "SzolgSuspendKind");
      const double suspendValue = s.GetSetting(QStringLiteral("SzolgSuspendValue")).AsAmount();
      for (const Relevant& r : relevant) {
        // A stretch with the same status and package as the last invoiced state was already billed
        // at the right price. Status is compared without regard to case.
        if (r.status.toUpper() == lastStatus.toUpper() && r.package == lastPackage) {
          FBilling.BillingLog(QStringLiteral("[%1]: Nincs eltérés az eredeti díjcsomaghoz képest").arg(location));
          continue;
        }
        // One day fewer than BilledDaysInMonth counted goes into the amount. For 11 counted days,
        // a last price of 3000 and a month of 30 days, the logged price is 3000 * 10 / 30 = 1000.
        const int d = r.days - 1;
        FBilling.BillingLog(QStringLiteral("[%1]: Volt díjcsomag, vagy státusz váltás: [%2 - %3, status: %4, package_id: %5, "
                                  "days: %6, calculated price: %7]")
                       .arg(QString::number(location), DateTimeToSQL(r.start), DateTimeToSQL(r.end), r.status,
                            QString::number(r.package), QString::number(d), Money(lastPrice * d / monthDays)));
        const double c = CorrectionAmount(r.status, suspendKind, suspendValue,
                                          MoneyAt(FBuilders.PackageRow(r.package), package_col::kPrice), lastPrice,
                                          d, monthDays);
        // The size is tested without its sign, so a negative correction, a credit, is kept just
        // like a charge; only amounts below 0.01 either way are dropped.
        if (std::fabs(c) < 0.01) {
          FBilling.BillingLog(QStringLiteral("[%1]: Nem rögzítjük fel!").arg(location));
          continue;
        }
        FBilling.BillingLog(QStringLiteral("[%1]: Felrögzítjük (%2)").arg(QString::number(location), Money(c)));
        auto fix = std::make_unique<TInvItem>(kPackageCorrection, 1);
        fix->FExtraPrice = c;
        fix->FItemType = kItemQuantity;
        // The line is cut to the correction month. A row from 20 February to 10 March, corrected
        // for March, is shown as 1 to 10 March; a row still open ends on the last day of the
        // month. An unset start sorts below every real date in Qt, so the first of the month wins
        // then too.
        fix->FStartDate = std::max(FirstOfMonth(*correction), r.start.date());
        const QDate rowEnd = r.end.isValid() ? r.end.date() : LastOfMonth(*correction);
        fix->FEndDate = std::min(LastOfMonth(*correction), rowEnd);
        fix->FCorrectionPackageId = r.package;
        fix->FContractNumber = contract;
        fix->FLoginText = login;
        fix->FSpecialText = place;
        invoice.AddItem(std::move(fix));
        invoice.AddComment(QStringLiteral("Korrekciót tartalmaz"));
      }
    }
  }
  SortLocationStates(states);
  const TFeeCounts counts = CountStateFees(states, *correction);
  reconnections = counts.reconnections;
  reminders = counts.reminders;
  FBilling.BillingLog(QStringLiteral("Visszakapcsolasi dij db: %1").arg(reconnections));
  FBilling.BillingLog(QStringLiteral("Fiz. felszolitas dij db: %1").arg(reminders));
  return true;
}

bool TItemPipeline::IsFirstPackageInvoice(int locationId) {
  TRowRefs rows;
  // Unread, the first period would be billed again.
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::PackageInvoiceLines, locationId, rows),
                   QStringLiteral("[%1] a szerződés korábbi csomagtételei nem olvashatók").arg(locationId)))
    return false;
  return IntAt(FirstOf(rows), package_lines_col::kLines) == 0;
}

// Adds the partial first month of a new contract, and only if the billing month is the month of
// the start or the one after it and no package line was invoiced yet. For a start on 12 March this
// happens in March or April, and the line runs from 12 to 31 March with 19 + 1 = 20 days.
void TItemPipeline::AddStartPeriodItem(TCachedInvoice& invoice) {
  if (invoice.ItemCount() == 0) return;
  const int location = invoice.IntAt(short_col::kLocationId);
  const QDate start = DayNumberToDate(FLocations.GetLocationDate(location));
  if (!IsDateSet(start)) return;
  const QDate month = FirstOfMonth(DayNumberToDate(FBilling.FBillingMonth));
  const bool startMonth = month == FirstOfMonth(start);
  if (!startMonth && month != FirstOfMonth(start).addMonths(1)) return;
  if (!IsFirstPackageInvoice(location)) return;
  // The copy brings along contract, login, text and price of the first line. Its dates, days and
  // discount are then overwritten, since those belong to the billing month and not to the partial
  // one.
  auto first = invoice.GetItem(0)->Clone();
  first->FStartDate = start;
  first->FEndDate = LastOfMonth(start);
  first->FDays = static_cast<int>(start.daysTo(first->FEndDate)) + 1;
  int months = 0, rate = 0;
  GetPackageDiscount(first->FPackageId, months, rate);
  first->FDiscountValue = rate;
  first->FDiscountKind = kDiscountPercent;
  const int package = first->FPackageId;
  TInvItem* added = first.get();
  invoice.AddItem(std::move(first));
  invoice.AddComment(QStringLiteral("Előfizetés kezdeti időszakára vonatkozó tört időszakot tartalmaz"));
  // In the start month itself the partial line replaces the full-month line of the same package; a
  // month later both stay, one for each month. The added line has the same package id and is
  // spared by its address. Going backwards keeps the remaining positions right after a deletion.
  if (startMonth)
    for (int i = invoice.ItemCount() - 1; i >= 0; --i)
      if (invoice.GetItem(i) != added && invoice.GetItem(i)->FPackageId == package) invoice.DeleteItem(i);
}

bool TItemPipeline::GetPackageDiscount(int packageId, int& months, int& rate) {
  // Both values are zeroed first, so callers may ignore the answer: an unknown package simply
  // means no discount.
  months = rate = 0;
  const TMySQLRow* row = FBuilders.PackageRow(packageId);
  if (!row) return false;
  months = IntAt(row, package_col::kDiscount);
  rate = IntAt(row, package_col::kDiscountRate);
  return true;
}

// Gives the package's starting discount to a line that begins or ends inside the discount window.
// The window runs from the location's start date for the given number of months, so a start on 10
// January with 3 months lasts until 10 April; the value 9999 means until the end of the starting
// month.
void TItemPipeline::ApplyPackageDiscount(TInvItem& item, int locationId) {
  int months = 0, rate = 0;
  GetPackageDiscount(item.FPackageId, months, rate);
  if (months <= 0) return;
  const QDate s = DayNumberToDate(FLocations.GetLocationStartDate(locationId));
  if (!IsDateSet(s)) return;
  const QDate e = months == 9999 ? LastOfMonth(s) : s.addMonths(months);
  const bool startIn = item.FStartDate >= s && item.FStartDate < e;
  const bool endIn = item.FEndDate >= s && item.FEndDate <= e;
  if (!startIn && !endIn) return;
  item.FDiscountValue = rate;
  item.FDiscountKind = kDiscountPercent;
  // The window closes inside the line, so the line is cut back to that date. In the example above
  // the April line ends on 10 April. The rest of April is not added here; AddUnbilledPeriodItem
  // bills it with the next month's invoice.
  if (e <= item.FEndDate) {
    item.FEndDate = e;
    item.FDays = static_cast<int>(item.FStartDate.daysTo(e));
  }
}

// Finds what the contract was last billed for: the price from the last invoiced line, the package
// and status from the contract's state at that invoice's issue. All three outputs are cleared
// first. No earlier invoice is a normal result, answered true with zeros; false is kept for a
// failed read.
bool TItemPipeline::GetLastInvoicedPrice(int locationId, double& price, double month, int& packageId,
                                         QString& status) {
  price = 0;
  packageId = 0;
  status.clear();
  const QDate m = DayNumberToDate(month);
  TRowRefs last;
  if (!BillingRead(FBilling, FBilling.Source().LastInvoiced(locationId, m, last),
                   QStringLiteral("[%1] a legutóbb számlázott díj nem olvasható").arg(locationId)))
    return false;
  const TMySQLRow* row = FirstOf(last);
  if (!row) return true;
  const QString unit = TextAt(row, last_invoiced_col::kUnitPrice);
  // The stored unit price may be text with more than a number in it. A space in it marks that
  // case, and only the leading number is taken.
  price = unit.contains(u' ') ? LeadingNumber(unit) : MoneyAt(row, last_invoiced_col::kUnitPrice);
  const QDate issued = RowDateTime(row, last_invoiced_col::kIssueDate).date();
  TRowRefs state;
  // The limit passed is the day after the issue date: 6 March for an invoice issued on 5 March.
  if (!BillingRead(FBilling, FBilling.Source().StateBefore(locationId, issued.addDays(1), state),
                   QStringLiteral("[%1] a legutóbb számlázott állapot nem olvasható").arg(locationId)))
    return false;
  if (const TMySQLRow* st = FirstOf(state)) {
    status = TextAt(st, history_col::kStatus);
    packageId = IntAt(st, history_col::kPackage);
  }
  // A zero price with a known package falls back on the catalogue price, so that the corrections
  // in BuildPeriodItems still have something to compare with.
  if (SameAmount(price, 0) && packageId > 0) price = MoneyAt(FBuilders.PackageRow(packageId), package_col::kPrice);
  return true;
}

bool TItemPipeline::AdjustOverlappingPeriods(TCachedInvoice& invoice) {
  const QDate ps = invoice.DateAt(short_col::kPeriodStart), pe = invoice.DateAt(short_col::kPeriodEnd);
  const int location = invoice.IntAt(short_col::kLocationId);
  TRowRefs issued;
  // Unread, an invoice the issued ones already cover would be made again.
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::IssuedInvoices, location, issued),
                   QStringLiteral("[%1] a szerződés kiállított számlái nem olvashatók").arg(location)))
    return false;
  // Each issued invoice is compared with the original period read above, not with lines already
  // shortened, while the cuts add up through max and min. Two invoices covering the beginning
  // therefore leave the later start, whatever their order.
  for (const TMySQLRow* r : issued) {
    namespace c = issued_invoice_col;
    const QDate es = RowDateTime(r, c::kServiceStart).date(), ee = RowDateTime(r, c::kServiceEnd).date();
    const QString number = YearSerialText(RowDateTime(r, c::kIssueDate).date().year(), IntAt(r, c::kNumber));
    const TOverlap kind = ClassifyOverlap(ps, pe, es, ee);
    if (kind == TOverlap::CoversBeginning || kind == TOverlap::CoversEnd) {
      invoice.AddComment(QStringLiteral("FIGYELEM: Egy korábbi számla részben átfedő időszakról szól, az új számla "
                                        "korrigálva lett: ") + number);
      for (int i = 0; i < invoice.ItemCount(); ++i) {
        TInvItem* line = invoice.GetItem(i);
        // Lines without a package keep their dates. For the others, a March invoice with an issued
        // one reaching to 10 March starts on 11 March and has 21 days; one issued from 21 March on
        // makes it end on 20 March.
        if (line->FPackageId <= 0) continue;
        if (kind == TOverlap::CoversBeginning)
          line->FStartDate = std::max(ee.addDays(1), line->FStartDate);
        else
          line->FEndDate = std::min(es.addDays(-1), line->FEndDate);
        // Only period lines count days in FDays. The suspension and correction lines are quantity
        // lines with a count of 1, which must survive the change of dates.
        if (line->FItemType == kItemPeriod) line->FDays = static_cast<int>(line->FStartDate.daysTo(line->FEndDate)) + 1;
      }
    } else if (kind == TOverlap::NewInsideIssued) {
      invoice.FAlreadyInvoiced = true;
    } else if (kind == TOverlap::IssuedInsideNew) {
      // An issued period in the middle, such as 10 to 20 March within March, cannot be cut out by
      // moving one start or end, so the lines stay as they are and the invoice only carries the
      // message.
      invoice.AddComment(QStringLiteral("HIBA: A számla időszakának egy részére már van számla kiállítva: ") + number);
    }
  }
  return true;
}

// Bills the rest of the month in which a package's starting discount ran out, the part
// ApplyPackageDiscount had cut off. Nothing is added unless the discount ended in the month before
// the billing month and the latest issued line ends in that same month.
void TItemPipeline::AddUnbilledPeriodItem(TCachedInvoice& invoice) {
  const int location = invoice.IntAt(short_col::kLocationId);
  TRowRefs rows;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::UnbilledPeriod, location, rows),
                   QStringLiteral("[%1] a ki nem számlázott időszak nem olvasható").arg(location)))
    return;
  const TMySQLRow* row = FirstOf(rows);
  if (!row) return;
  namespace c = unbilled_col;
  const int months = IntAt(row, c::kDiscountMonths);
  const QDate l = RowDateTime(row, c::kLocationDate).date();
  if (months <= 0 || !IsDateSet(l)) return;
  // The end must be worked out just as in ApplyPackageDiscount, including 9999, or the cut and the
  // catch-up would no longer meet.
  const QDate e = months == 9999 ? LastOfMonth(l) : l.addMonths(months);
  const QDate before = FirstOfMonth(DayNumberToDate(FBilling.FBillingMonth)).addMonths(-1);
  if (FirstOfMonth(e) != before) return;
  // The latest end of the issued lines, asked only where the discount ended last month.
  TRowRefs latest;
  if (!BillingRead(FBilling, FBilling.Source().Read(TBillingRead::LatestItemEnd, location, latest),
                   QStringLiteral("[%1] a ki nem számlázott időszak nem olvasható").arg(location)))
    return;
  const QDate q = RowDateTime(FirstOf(latest), latest_item_end_col::kEnd).date();
  if (!IsDateSet(q) || FirstOfMonth(q) != before) return;
  // Days left after the last billed one. With an end of 10 March, f is 21 and the new line covers
  // 11 to 31 March. An end on the last or the last but one day gives 0 or 1, and no line is made.
  const int f = static_cast<int>(q.daysTo(LastOfMonth(q)));
  if (f < 2) return;
  auto line = std::make_unique<TInvItem>(IntAt(row, c::kPackage), f - 1);
  line->FUnitPrice = MoneyAt(row, c::kPrice);
  line->FContractNumber = TextAt(row, c::kContract);
  line->FLoginText = TextAt(row, c::kUserName);
  line->FSpecialText = TextAt(row, c::kComment);
  line->FStartDate = q.addDays(1);
  line->FEndDate = LastOfMonth(q);
  invoice.AddItem(std::move(line));
  invoice.AddComment(QStringLiteral("Előző hónapban ki nem számlázott időszakot tartalmaz (kedvezmény lejártát követő időszak)"));
}

// Joins lines that LinesMergeable accepts until no such pair is left. After each change the search
// starts again from the first pair, because a deletion shifts the positions. Each change removes
// at least one line, so the loop ends. A null or empty invoice counts as done.
bool TItemPipeline::MergeItems(TCachedInvoice* invoice) {
  if (!invoice || invoice->ItemCount() == 0) return true;
  const auto isOnce = [this](int id) { return FBilling.IsDiscountOnceItem(id); };
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < invoice->ItemCount() && !changed; ++i) {
      for (int j = 0; j < invoice->ItemCount() && !changed; ++j) {
        if (i == j) continue;
        TInvItem* a = invoice->GetItem(i);
        TInvItem* b = invoice->GetItem(j);
        if (!LinesMergeable(*a, *b, isOnce)) continue;
        if (a->FDays <= 0 || b->FDays <= 0) {
          // Lines without a positive day count are never added up; they can only cancel out, as 5
          // and -5 days do. Testing a for the positive side is enough, since the loops visit each
          // pair in both orders. The higher position is deleted first so that the lower one still
          // fits.
          if (a->FDays > 0 && b->FDays == -a->FDays) {
            invoice->DeleteItem(std::max(i, j));
            invoice->DeleteItem(std::min(i, j));
            invoice->AddComment(QStringLiteral("Tételek összevonása során két tétel kiegyenlítette egymást "
                                               "(mindkettő törlésre került)"));
            changed = true;
          }
          continue;
        }
        FBilling.BillingLog(QStringLiteral("MERGING ITEMS:"));
        for (const TInvItem* l : {a, b})
          FBilling.BillingLog(QStringLiteral(" - %1.%2.%3.%4.%5")
                         .arg(l->FContractNumber, QString::number(l->FPackageId), Money(l->FUnitPrice),
                              DateText(l->FStartDate), DateText(l->FEndDate)));
        // The kept line grows to the outer dates of both. An unset date never replaces a set one.
        if (IsDateSet(b->FStartDate) && (!IsDateSet(a->FStartDate) || b->FStartDate < a->FStartDate))
          a->FStartDate = b->FStartDate;
        if (IsDateSet(b->FEndDate) && (!IsDateSet(a->FEndDate) || b->FEndDate > a->FEndDate)) a->FEndDate = b->FEndDate;
        // For discounts and fixed fees the value is in the extra price, so the amounts are summed
        // and the days left alone. For other lines the days add up, 10 and 21 becoming 31, while
        // the unit price stays.
        if (a->FPackageId == kPackageDiscount || a->FPackageId == kPackageFixedFee)
          a->FExtraPrice += b->FExtraPrice;
        else
          a->FDays += b->FDays;
        invoice->DeleteItem(j);
        invoice->AddComment(QStringLiteral("Tételek összevonásra kerültek"));
        changed = true;
      }
    }
  }
  return true;
}

namespace {

// Merges the invoices at the positions members (ascending, each present) as
// one payer's: per e-invoice option the first is the target, the later ones
// give it their lines from the last to the first and leave the list (their
// entries become null). Positions stay valid while it works.
void MergeMembers(TItemPipeline& h, const TBillingContext& billing, std::vector<std::unique_ptr<TCachedInvoice>>& invoices,
                  const std::vector<size_t>& members, const QList<int>& locations) {
  QString ids;
  for (int id : locations) ids += QString::number(id) + u',';
  billing.BillingLog(QStringLiteral("Merging: ") + ids);
  // Invoices join only within the same e-invoice option, so one payer can still end up with up to
  // three merged invoices. An option outside 0 to 2 is left unmerged.
  for (int option = 0; option <= 2; ++option) {
    std::vector<size_t> same;
    for (size_t i : members)
      if (invoices[i] && invoices[i]->IntAt(prepared_col::kEinvoice) == option) same.push_back(i);
    if (same.size() < 2) continue;
    TCachedInvoice& target = *invoices[same.front()];
    // The size test above guarantees at least two entries, and stopping at 1 keeps both the target
    // at 0 and the unsigned index from running below zero.
    for (size_t k = same.size() - 1; k >= 1; --k) {
      TCachedInvoice& other = *invoices[same[k]];
      for (int i = 0; i < other.ItemCount(); ++i) {
        auto copy = other.GetItem(i)->Clone();
        // In the joint invoice the header names only the target's contract, so each copied line
        // takes the contract number and login of the invoice it came from.
        copy->FContractNumber = other.TextAt(prepared_col::kContract);
        copy->FLoginText = other.TextAt(prepared_col::kLogin);
        target.AddItem(std::move(copy));
      }
      for (int c = 0; c < other.CommentCount(); ++c) target.AddComment(other.GetComment(c));
      target.ExtendPeriodStart(other.DateAt(short_col::kPeriodStart));
      target.ExtendPeriodEnd(other.DateAt(short_col::kPeriodEnd));
      invoices[same[k]].reset();
    }
    h.MergeItems(&target);
  }
}

// Must run after all groups are merged: erasing moves the later invoices, and the positions
// collected by the callers would then point at the wrong ones.
void DropMerged(std::vector<std::unique_ptr<TCachedInvoice>>& invoices) {
  invoices.erase(std::remove(invoices.begin(), invoices.end(), nullptr), invoices.end());
}

}  // namespace

// Merges the invoices of the given locations as one group. The list must hold no null entries on
// entry, and it holds none on return. Positions are gathered in ascending order, as MergeMembers
// expects.
bool TItemPipeline::MergeCachedInvoices(std::vector<std::unique_ptr<TCachedInvoice>>& invoices,
                                        const QList<int>& locations) {
  const QSet<int> group(locations.begin(), locations.end());
  std::vector<size_t> members;
  for (size_t i = 0; i < invoices.size(); ++i)
    if (group.contains(invoices[i]->IntAt(short_col::kLocationId))) members.push_back(i);
  MergeMembers(*this, FBilling, invoices, members, locations);
  DropMerged(invoices);
  return true;
}

namespace {
// The contracts billed together, by payer (MergeInvoicesOfPayers).
namespace payer_col {
// The numbers here and in the next two enums are positions in the SELECT list of the query that
// uses them; change both together.
enum : int { kLocationId = 0, kPayer, kCount };
}
// A stored invoice's dates (RecalcCachedInvoiceServiceDate).
namespace cache_dates_col {
enum : int { kIssueDate = 0, kDueDate, kFulfilmentDate, kPeriodStart, kPeriodEnd, kCount };
}
// The issuing company (LoadIssuerCompany).
namespace company_col {
enum : int { kName = 0, kAddress1, kAddress2, kPhone, kBank, kAccount, kTaxNumber, kCount };
}
}  // namespace

// One pass over the payers and one over the invoices: each payer finds its
// invoices through their locations, not by searching the whole list.
bool TItemPipeline::MergeInvoicesOfPayers(std::vector<std::unique_ptr<TCachedInvoice>>& invoices) {
  // The payer is the defrayer where one is set, otherwise the client: a location of client 5 with
  // defrayer 9 is grouped under 9. The ordering by payer is essential, because the loop below
  // takes a group to be a run of neighbouring rows.
  TRowList rows;
  // Unread, one payer's invoices would be stored apart: answered false.
  if (!BillingRead(FBilling,
                   Connection().SelectRows(
                       &rows, Sql("SELECT l.location_id, IF(IFNULL(ic.defrayer_id, 0) <> 0, ic.defrayer_id, l.client_id) "
                                  "AS payer FROM locations l JOIN inv_locations il ON il.original_client_id = l.client_id "
                                  "LEFT JOIN inv_clients ic ON ic.location_id = l.location_id "
                                  "WHERE il.mergeinv <> 0 OR il.pay_rate_month > 1 ORDER BY payer, l.location_id")),
                   QStringLiteral("az együtt számlázott szerződések nem olvashatók")))
    return false;
  QHash<int, std::vector<size_t>> byLocation;
  for (size_t i = 0; i < invoices.size(); ++i) byLocation[invoices[i]->IntAt(short_col::kLocationId)].push_back(i);
  for (size_t i = 0; i < rows.size();) {
    const int payer = IntAt(rows[i].get(), payer_col::kPayer);
    QList<int> group;
    QSet<int> seen;
    std::vector<size_t> members;
    for (; i < rows.size() && IntAt(rows[i].get(), payer_col::kPayer) == payer; ++i) {
      const int location = IntAt(rows[i].get(), payer_col::kLocationId);
      group << location;
      // A location listed twice (two billing rows) still counts its invoices once.
      if (seen.contains(location)) continue;
      seen.insert(location);
      for (size_t at : byLocation.value(location))
        if (invoices[at]) members.push_back(at);
    }
    if (members.size() < 2) continue;
    // Rows come by location id, not by position in the list, so the order MergeMembers relies on
    // has to be restored; it decides which invoice becomes the target.
    std::sort(members.begin(), members.end());
    MergeMembers(*this, FBilling, invoices, members, group);
  }
  DropMerged(invoices);
  return true;
}

// Works out the fulfilment date of a stored invoice again from its issue, period and due dates,
// with the stored one and the SzolgTeljKalkulacio2016 setting also passed in. It answers false
// when there is no such invoice or the update fails.
bool TItemPipeline::RecalcCachedInvoiceServiceDate(int cacheId) {
  auto set = Connection().Select(
      Sql("SELECT inv_keltez, inv_fizhat, inv_szolg, inv_szolg_start, inv_szolg_finish FROM inv_cache WHERE id = %1",
          {cacheId}));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return false;
  namespace c = cache_dates_col;
  const QDate previous = RowDateTime(row, c::kFulfilmentDate).date();
  const QDate date = PerformanceDate2016(RowDateTime(row, c::kIssueDate).date(), RowDateTime(row, c::kPeriodStart).date(),
                                         RowDateTime(row, c::kPeriodEnd).date(), RowDateTime(row, c::kDueDate).date(),
                                         previous,
                                         Settings().GetSetting(QStringLiteral("SzolgTeljKalkulacio2016")).AsBoolean());
  // Unchanged dates need no statement.
  if (date == previous) return true;
  return Connection().Execute(Sql("UPDATE inv_cache SET inv_szolg = %1 WHERE id = %2", {SqlDate(date), cacheId}));
}

// true when the lines of an EU partner's invoice carry no VAT (or it is no
// EU partner's); false when that could not be read or written.
bool TItemPipeline::ClearEuPartnerVat(int cacheId) {
  // A location may have several client rows; MAX lets one flagged row decide for the invoice, and
  // no row at all counts as 0.
  int eu = 0;
  if (!Connection().SelectInt(eu, Sql("SELECT IFNULL(MAX(ic.eupartner), 0) FROM inv_cache c "
                                      "JOIN inv_clients ic ON ic.location_id = c.location_id WHERE c.id = %1",
                                      {cacheId})))
    return false;
  return eu <= 0 ||
         Connection().Execute(Sql("UPDATE inv_cache_items SET item_extra_afa = 0 WHERE inv_cache_id = %1", {cacheId}));
}

// Replaces the provider fields with those of the invoice's own company. With no company id, or no
// row for it, the invoice keeps the provider data it already has and the answer is still true.
bool TItemPipeline::LoadIssuerCompany(TInvoice& invoice) {
  if (invoice.FCompanyId <= 0) return true;
  auto set = Connection().Select(
      Sql("SELECT serv_name, serv_addr1, serv_addr2, serv_phone, serv_bank, serv_bankszamla, serv_taxnr "
          "FROM inv_companies WHERE id = %1",
          {invoice.FCompanyId}));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return true;
  namespace c = company_col;
  invoice.FProviderName = TextAt(row, c::kName);
  invoice.FProviderAddress1 = TextAt(row, c::kAddress1);
  invoice.FProviderAddress2 = TextAt(row, c::kAddress2);
  invoice.FProviderPhone = TextAt(row, c::kPhone);
  invoice.FProviderBank = TextAt(row, c::kBank);
  invoice.FProviderAccount = TextAt(row, c::kAccount);
  invoice.FProviderTaxNumber = TextAt(row, c::kTaxNumber);
  return true;
}

// The setting and the catalogue's rates change together or not at all.
bool TItemPipeline::ChangeVatRate(int oldRate, int newRate) {
  TMySQLConnection& c = Connection();
  TTransaction transaction(c);
  // The chain stops at the first failing step, so Commit is reached only when both updates
  // succeeded. Each touches only values equal to the old rate: changing 25 to 27 leaves a
  // catalogue item at 5 as it is. The setting is stored as text, hence the quoted numbers there.
  return transaction.Ok() &&
         c.Execute(Sql("UPDATE settings SET param_value = %1 WHERE param_name = 'SzolgAFA' AND param_value = %2",
                       {SqlText(QString::number(newRate)), SqlText(QString::number(oldRate))})) &&
         c.Execute(Sql("UPDATE inv_cache_extra_items SET afakulcs = %1 WHERE afakulcs = %2", {newRate, oldRate})) &&
         transaction.Commit();
}

}  // namespace ledvik
