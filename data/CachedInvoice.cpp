/*
 * Keeps one invoice as a database row plus the lines it owns, and works out from them the amounts,
 * VAT rates, periods, billing party and balance figures. The row comes in one of several layouts:
 * values found under either the cached or the short columns go through LayoutColumn, the rest name
 * one layout's columns directly. Amounts run from the line upward: AmountInput gathers a line's
 * fields, LineNetAmount makes the net figure, GetVatRate supplies the rate, and GetGrossTotal adds
 * up the lines for GetPayableTotal to round. Line rates also depend on the invoice's EU flag and
 * fulfilment date, so a change to those columns shows in the next total. The balance figures are
 * the exception, as they are kept after the first call.
 */
#include "data/BillingRules.h"
#include "data/CachedInvoice.h"

#include <algorithm>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/Vocabulary.h"
#include "data/Invoice.h"
#include "data/InvoicePrintValues.h"
#include "core/db/RowAccess.h"

namespace ledvik {

namespace {

// A value's column in whichever of the two row layouts the invoice was read with.
int LayoutColumn(bool cachedLayout, int cachedColumn, int shortColumn) {
  return cachedLayout ? cachedColumn : shortColumn;
}

}  // namespace

// ---------------------------------------------------------------- TInvItem

// Every field, what the billing run set on the line and its once-only marks
// included: a copy on a merged invoice must stay the same single line.
std::unique_ptr<TInvItem> TInvItem::Clone() const { return std::make_unique<TInvItem>(*this); }

LineAmountInput TInvItem::AmountInput(const QDate& periodStart, const QDate& periodEnd) const {
  LineAmountInput in;
  in.kind = FItemType;
  in.packageId = FPackageId;
  in.days = FDays;
  // A line whose start was never set is billed over the invoice's period.
  const bool ownDates = FStartDate.isValid() && FStartDate.year() >= 2001;
  // The start alone decides for both dates. A line starting 2000-12-31 takes the invoice's whole
  // period even when its own end is set; one starting 2001-01-01 keeps its own end.
  in.start = ownDates ? FStartDate : periodStart;
  in.end = ownDates ? FEndDate : periodEnd;
  in.discount = FDiscountValue;
  in.discountKind = FDiscountKind;
  in.listPrice = FUnitPrice;
  in.extraPrice = FExtraPrice;
  in.suspendPrice = FSuspendPrice;
  in.correction = FNegative;
  in.catalogueId = FExtraItemId;
  // The line has a single price field, so it goes in both as the list price and as the catalogue
  // price.
  in.cataloguePrice = FUnitPrice;
  in.dayProratable = FDayProratable;
  in.unit = FUnit;
  in.modeItem = FFollowsInvoiceVat;
  return in;
}

double TInvItem::GetNetAmount(const InvoiceSettings& settings, const QDate& periodStart,
                              const QDate& periodEnd) const {
  return LineNetAmount(AmountInput(periodStart, periodEnd), settings.SzolgStaticIPValue);
}

// The order of the tests matters: a catalogue id wins over a package id on the same line, and late
// interest is settled before the package test and the general rate can reach it.
int TInvItem::GetVatRate(const InvoiceContext& ctx, const TCachedInvoice& invoice) const {
  const int eu = invoice.GetEuPartner();
  // A catalogue line carries its own rate. A pay-mode or invoice-mode line of
  // a merged invoice got its own contract's package rate when it was made
  // (not the invoice's first package's): the issue charges that rate, so the
  // preview must too.
  if (FExtraItemId > 0) return FVatRate;
  if (FPackageId == kPackageLateInterest) return 0;
  if (IsPackageId(FPackageId)) {
    // A package VAT of 5 is not passed on as it stands; the rate is then worked out from the EU
    // flag and the two dates.
    if (FPackageVat == 5) return VatRateByYear(eu, invoice.GetFulfilmentDate(), FStartDate);
    return VatRateUnlessExempt(eu, FPackageVat);
  }
  return VatRateUnlessExempt(eu, ctx.settings.SzolgAFA);
}

double TInvItem::GetVatAmount(const InvoiceContext& ctx, const TCachedInvoice& invoice) const {
  const double net =
      GetNetAmount(ctx.settings, invoice.GetPeriodStart(), invoice.GetPeriodEnd());
  // Nothing is rounded here: a net of 1010 at 27 gives 272.7, and the fraction is carried into the
  // invoice total.
  return net * GetVatRate(ctx, invoice) / 100.0;
}

double TInvItem::GetGrossAmount(const InvoiceContext& ctx, const TCachedInvoice& invoice) const {
  return GetNetAmount(ctx.settings, invoice.GetPeriodStart(), invoice.GetPeriodEnd()) +
         GetVatAmount(ctx, invoice);
}

// ----------------------------------------------------------- TCachedInvoice

int LayoutColumnCount(TInvoiceLayout layout) {
  // There is no default case, so the compiler can warn when a new layout is added without its
  // count. The 0 below is for a value outside the enum.
  switch (layout) {
    case TInvoiceLayout::Short: return short_col::kCount;
    case TInvoiceLayout::Header: return header_col::kCount;
    case TInvoiceLayout::Prepared: return prepared_col::kCount;
    case TInvoiceLayout::Cached: return cached_col::kCount;
  }
  return 0;
}

TCachedInvoice::TCachedInvoice(TInvoiceLayout layout, const TFetchedRow& row, const TFieldNames& names)
    : TMySQLRow(row, names), FLayout(layout) {}
TCachedInvoice::TCachedInvoice(TInvoiceLayout layout, const QStringList& values, const QStringList& names)
    : TMySQLRow(values, names), FLayout(layout) {}

TRowClass TCachedInvoice::RowClassOf(TInvoiceLayout layout) {
  // The layout is captured by value because the returned factory outlives this call.
  return [layout](const TFetchedRow& row, const TFieldNames& names) -> std::unique_ptr<TMySQLRow> {
    return std::make_unique<TCachedInvoice>(layout, row, names);
  };
}

std::unique_ptr<TCachedInvoice> TCachedInvoice::CreateBlank(const QDate& today) {
  // Names and values pair up by position, and the order must stay that of short_col, since the
  // getters read by column number. The location of -1 also keeps AddItem from looking up a login.
  const QStringList names = {"location_id", "keltdatum", "fizhatdatum", "teljdatum",
                             "client_id",   "start",     "finish"};
  const QString day = DateToSQL(today);
  return std::make_unique<TCachedInvoice>(TInvoiceLayout::Short, QStringList{"-1", day, day, day, "-1", day, day},
                                          names);
}

int TCachedInvoice::IntAt(int column) const { return ledvik::IntAt(this, column); }
QString TCachedInvoice::TextAt(int column) const { return ledvik::TextAt(this, column); }
QDate TCachedInvoice::DateAt(int column) const { return ledvik::DateAt(this, column); }

void TCachedInvoice::SetTextAt(int column, const QString& value) {
  // A column the row does not have is skipped, so the new value is dropped without a sign to the
  // caller.
  if (TMySQLField* f = GetField(column)) f->SetValue(value);
}

// Takes over the line and puts it last; a null line is ignored. The login text is filled in only
// when the line has none, the invoice has a real location and the settings ask for it. Without a
// context, or when the lookup finds nothing, the line is added as it came.
void TCachedInvoice::AddItem(std::unique_ptr<TInvItem> item, const InvoiceContext* ctx) {
  if (!item) return;
  const int location = IntAt(LayoutColumn(IsCachedLayout(), cached_col::kLocationId, short_col::kLocationId));
  if (item->FLoginText.isEmpty() && location > 0 && ctx && ctx->lookups &&
      ctx->settings.jelszo_a_szamlan) {
    if (auto login = ctx->lookups->LocationLogin(location))
      item->FLoginText = login->userName + QStringLiteral(" (jelszó: ") + login->password + u')';
  }
  FItems.push_back(std::move(item));
}

void TCachedInvoice::DeleteItem(int index) {
  // Erasing destroys the line, so pointers to it from GetItem go dead and the later lines move
  // down by one index.
  if (index >= 0 && index < ItemCount()) FItems.erase(FItems.begin() + index);
}

TInvItem* TCachedInvoice::GetItem(int index) const {
  return index >= 0 && index < ItemCount() ? FItems[index].get() : nullptr;
}

int TCachedInvoice::IndexOfItem(const TInvItem* item) const {
  // Compares addresses, not contents: a Clone of a line is not found. The -1 can go straight to
  // DeleteItem, which ignores it.
  for (int i = 0; i < ItemCount(); ++i)
    if (FItems[i].get() == item) return i;
  return -1;
}

void TCachedInvoice::SortItems() {
  // Stable, so lines equal in every key stay in the order they were added. Indexes change, but
  // pointers to the lines stay good because only the owning pointers move.
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    if (int c = CompareContractAndPackage(a->FContractNumber, a->FPackageId, b->FContractNumber,
                                          b->FPackageId))
      return c < 0;
    if (a->FExtraItemId != b->FExtraItemId) return a->FExtraItemId < b->FExtraItemId;
    // Comments run backwards: of two otherwise equal lines, "B" comes before "A".
    return QString::localeAwareCompare(a->FComment, b->FComment) > 0;
  });
}

// Keeps the comments sorted without regard to case, which the binary search relies on; text put in
// any other way would break it. After "Alma", adding "ALMA" changes nothing and the first spelling
// stays.
void TCachedInvoice::AddComment(const QString& text) {
  const QString key = text.toCaseFolded();
  auto it = std::lower_bound(FComments.begin(), FComments.end(), key,
                             [](const QString& have, const QString& k) {
                               return QString::localeAwareCompare(have.toCaseFolded(), k) < 0;
                             });
  if (it != FComments.end() && it->toCaseFolded() == key) return;
  FComments.insert(it, text);
}

QString TCachedInvoice::GetComment(int index) const {
  return index >= 0 && index < CommentCount() ? FComments[index] : QString();
}

int TCachedInvoice::GetPayMode() const {
  const int chosen = IntAt(cached_col::kPayMode);
  // A negative value means no mode was chosen on the invoice, so the default applies; 0 counts as
  // a choice.
  return chosen >= 0 ? chosen : IntAt(cached_col::kDefaultPayMode);
}

int GetCachedInvoicePayMode(const TCachedInvoice* invoice) {
  return invoice ? invoice->GetPayMode() : 0;
}

QString TCachedInvoice::GetPayModeName() const { return PaymentModeName(GetPayMode()); }

bool TCachedInvoice::IsCashOrCheque() const {
  // Decided by the mode's name, so renaming either one in PaymentModeName changes the answer here.
  const QString name = GetPayModeName();
  return name == u"Csekk" || name == u"Készpénz";
}

QDate TCachedInvoice::GetPeriodStart() const {
  return DateAt(LayoutColumn(IsCachedLayout(), cached_col::kPeriodStart, short_col::kPeriodStart));
}

QDate TCachedInvoice::GetPeriodEnd() const {
  return DateAt(LayoutColumn(IsCachedLayout(), cached_col::kPeriodEnd, short_col::kPeriodEnd));
}

QDate TCachedInvoice::GetFulfilmentDate() const {
  return DateAt(LayoutColumn(IsCachedLayout(), cached_col::kFulfilmentDate, short_col::kFulfilmentDate));
}

int TCachedInvoice::GetEuPartner() const {
  // Other layouts answer 0 without reading a column.
  return IsCachedLayout() ? IntAt(cached_col::kEuPartner) : 0;
}

double TCachedInvoice::GetGrossTotal(const InvoiceContext& ctx) const {
  double sum = 0;
  for (const auto& item : FItems) sum += item->GetGrossAmount(ctx, *this);
  return sum;
}

// Rounds once, on the sum. Two lines of 100.4 gross make 200.8 and so 201, where rounding line by
// line would give 200.
qint64 TCachedInvoice::GetPayableTotal(const InvoiceContext& ctx, bool cashRound) const {
  // Only "Készpénz" and "Csekk" are ever cash-rounded; asking without cash
  // rounding is a plain half-to-even total.
  return RoundInvoiceTotal(GetGrossTotal(ctx), cashRound ? GetPayMode() : kPayModeTransfer,
                           ctx.settings.SzolgCsekkNoRound);
}

// The first package or fixed-fee line whose VAT code can be looked up decides and ends the loop.
// Discount lines only set a provisional rate, the last one winning, which stands when no such line
// follows. With neither, the general rate from the settings is returned.
int TCachedInvoice::GetInvoiceVatRate(const InvoiceContext& ctx) const {
  int rate = ctx.settings.SzolgAFA;
  InvoiceLookups* look = ctx.lookups;
  const bool cached = IsCachedLayout();
  const int eu = GetEuPartner();
  for (const auto& item : FItems) {
    if (item->FDiscountPackageId > 0) {
      if (item->FPackageId >= 0) {
        rate = 5;
      } else if (cached) {
        rate = VatRateByYear(eu, item->FStartDate, GetFulfilmentDate());
      } else if (look) {
        if (auto locEu = look->LocationEuPartner(IntAt(short_col::kLocationId)))
          rate = VatRateByYear(*locEu, item->FStartDate, item->FEndDate);
      }
      continue;
    }
    if (item->FPackageId < 1 && item->FPackageId != kPackageFixedFee) continue;
    const std::optional<int> afa = look ? look->PackageVat(item->FPackageId) : std::nullopt;
    if (!afa) continue;
    if (*afa != 5) return *afa;
    if (cached) return VatRateByYear(eu, item->FStartDate, GetFulfilmentDate());
    // A line not stored yet (id 0) has no stored row to read.
    if (auto stored = item->FItemId > 0 ? look->StoredCachedLine(item->FItemId) : std::nullopt)
      return VatRateByYear(stored->euPartner, stored->start, stored->issueDate);
    // The lookups need no null check from here on: afa has a value only when they were there. With
    // no stored line, the location's EU flag (0 if unknown) and the invoice's own dates stand in.
    const int locEu = look->LocationEuPartner(IntAt(short_col::kLocationId)).value_or(0);
    return VatRateByYear(locEu, DateAt(short_col::kPeriodEnd), DateAt(short_col::kIssueDate));
  }
  return rate;
}

// Unlike GetVatRate, this asks the lookups for the package's VAT code instead of using the one
// kept on the line. A line with no package of its own but discount package 12 is looked up as
// package 12.
int TCachedInvoice::SummaryVatRate(const InvoiceContext& ctx, const TInvItem& item) const {
  const int eu = GetEuPartner();
  if (item.FExtraItemId > 0) return item.GetVatRate(ctx, *this);
  if (item.FPackageId == kPackageLateInterest) return 0;
  if (IsPackageId(item.FPackageId)) {
    int package = 0;
    if (item.FPackageId > 0)
      package = item.FPackageId;
    else if (item.FDiscountPackageId > 0)
      package = item.FDiscountPackageId;
    std::optional<int> afa;
    if (package > 0 && ctx.lookups) afa = ctx.lookups->PackageVat(package);
    if (afa && *afa != 5) return VatRateUnlessExempt(eu, *afa);
    // Reached with code 5 and also when no code was found.
    return VatRateByYear(eu, GetFulfilmentDate(), item.FStartDate);
  }
  return VatRateUnlessExempt(eu, ctx.settings.SzolgAFA);
}

QString TCachedInvoice::GetVatSummaryText(const InvoiceContext& ctx) const {
  TAFASummary summary;
  for (const auto& item : FItems) {
    const double net = item->GetNetAmount(ctx.settings, GetPeriodStart(), GetPeriodEnd());
    const int rate = SummaryVatRate(ctx, *item);
    // VAT comes from SummaryVatRate, not from the line's GetVatAmount, so a change to one set of
    // rate rules has to be weighed against the other.
    const double vat = net * rate / 100.0;
    summary.Add(rate, net, vat, net + vat);
  }
  return summary.Text();
}

const TInvItem* TCachedInvoice::FirstPackageLine() const {
  // First in list order, so SortItems can change which line this is, and with it the days and
  // months below.
  for (const auto& item : FItems)
    if (item->FPackageId >= 1) return item.get();
  return nullptr;
}

int TCachedInvoice::FirstPackageId() const {
  const TInvItem* p = FirstPackageLine();
  return p ? p->FPackageId : 0;
}

double TCachedInvoice::FirstPackagePrice() const {
  for (const auto& item : FItems)
    if (item->FPackageId >= 1 || item->FPackageId == kPackageFixedFee)
      return item->FExtraPrice > 0 ? item->FExtraPrice : item->FUnitPrice;
  return 0;
}

int TCachedInvoice::FirstPackageDays() const {
  const TInvItem* p = FirstPackageLine();
  // Both end days count: 1 to 31 March is 30 days apart, plus 1 makes 31.
  return p ? static_cast<int>(p->FStartDate.daysTo(p->FEndDate)) + 1 : 0;
}

int TCachedInvoice::FirstPackageMonths() const {
  const TInvItem* p = FirstPackageLine();
  return p ? MonthsBetween(p->FStartDate, p->FEndDate) + 1 : 1;
}

double TCachedInvoice::FirstPackageFractionalMonths() const {
  const TInvItem* p = FirstPackageLine();
  if (!p) return 1;
  double months = MonthsBetween(p->FStartDate, p->FEndDate) + 1;
  const QDate& s = p->FStartDate;
  const QDate& e = p->FEndDate;
  // Takes off the uncovered part of the first and last month, each by its own length. For 16 April
  // to 31 May, two months are counted and the 15 days before the 16th take off 15/30, leaving 1.5.
  if (s.day() != 1) months -= double(s.day() - 1) / s.daysInMonth();
  if (e.day() != e.daysInMonth()) months -= double(e.daysInMonth() - e.day()) / e.daysInMonth();
  return months;
}

void TCachedInvoice::ShiftToPreviousMonth() {
  const auto shift = [](QDate& start, QDate& end) {
    start = start.addMonths(-1);
    // addMonths keeps the day number, so 30 April would become 30 March; the end is moved on to
    // the 31st.
    end = LastOfMonth(end.addMonths(-1));
  };
  QDate start = DateAt(short_col::kPeriodStart), end = DateAt(short_col::kPeriodEnd);
  shift(start, end);
  SetTextAt(short_col::kPeriodStart, DateToSQL(start));
  SetTextAt(short_col::kPeriodEnd, DateToSQL(end));
  for (auto& item : FItems) {
    // Lines without both dates set are left as they are.
    if (!IsDateSet(item->FStartDate) || !IsDateSet(item->FEndDate)) continue;
    shift(item->FStartDate, item->FEndDate);
    // Package lines get the full length of the new month, so a line moved from March to a 28-day
    // February has 28 days. Catalogue lines keep theirs.
    if (item->FPackageId > 0 && item->FExtraItemId < 1) item->FDays = item->FStartDate.daysInMonth();
  }
  AddComment(QStringLiteral("Előző hónapra készült számla"));
}

void TCachedInvoice::ApplyMinimumDueDate(const QDate& date) {
  // Dates only move later. With a due date of 8 May, asking for 15 May sets both due and
  // fulfilment date to the 15th; asking for 1 May changes neither.
  if (date <= DateAt(short_col::kDueDate)) return;
  SetTextAt(short_col::kDueDate, DateToSQL(date));
  SetTextAt(short_col::kFulfilmentDate, DateToSQL(date));
}

void TCachedInvoice::ExtendPeriodEnd(const QDate& date) {
  if (date > DateAt(short_col::kPeriodEnd)) SetTextAt(short_col::kPeriodEnd, DateToSQL(date));
}

void TCachedInvoice::ExtendPeriodStart(const QDate& date) {
  if (date < DateAt(short_col::kPeriodStart)) SetTextAt(short_col::kPeriodStart, DateToSQL(date));
}

QString TCachedInvoice::GetBillingName() const {
  // A payer above 0 replaces the client. The two address methods make the same test, and all three
  // must agree or the name and address would belong to different parties.
  return TextAt(IntAt(cached_col::kPayer) > 0 ? cached_col::kPayerName : cached_col::kClientName);
}

QString TCachedInvoice::GetBillingAddress1() const {
  return TextAt(IntAt(cached_col::kPayer) > 0 ? cached_col::kPayerCity : cached_col::kClientCity)
      .replace(u';', u' ');
}

QString TCachedInvoice::GetBillingAddress2() const {
  return TextAt(IntAt(cached_col::kPayer) > 0 ? cached_col::kPayerAddress
                                              : cached_col::kClientAddress)
      .replace(u';', u' ');
}

// Asks for a figure once and keeps it as text: "nincs" means not asked yet, digits are the answer.
// A failure is kept too, so later calls return none without asking again.
std::optional<int> TCachedInvoice::CachedLookup(const char* name, std::optional<int> (InvoiceLookups::*ask)(int),
                                                const InvoiceContext& ctx, bool atLeastZero) {
  // An entry left empty is a figure that could not be read.
  QString& entry = FBalanceCache[QString::fromLatin1(name)];
  // A name not in the cache gets an empty entry from the lookup above and ends here, so "nincs"
  // must be in place before the first call.
  if (entry.isEmpty()) return std::nullopt;
  if (entry != u"nincs") return entry.toInt();
  const int payer = IntAt(cached_col::kPayer);
  const int client = payer > 0 ? payer : IntAt(cached_col::kClientId);
  // Without lookups the figure is 0, and that 0 is kept for later calls as well.
  std::optional<int> value = ctx.lookups ? (ctx.lookups->*ask)(client) : std::optional<int>(0);
  if (!value) {
    entry.clear();
    return std::nullopt;
  }
  // Clamped before it is kept, so an answer of -500 is stored and returned as 0.
  if (atLeastZero) value = std::max(*value, 0);
  entry = QString::number(*value);
  return value;
}

std::optional<int> TCachedInvoice::GetCachedBalance(const InvoiceContext& ctx) {
  return CachedLookup("egyenleg", &InvoiceLookups::Balance, ctx, false);
}

std::optional<int> TCachedInvoice::GetCachedOverdueDebt(const InvoiceContext& ctx) {
  return CachedLookup("lejart", &InvoiceLookups::OverdueDebt, ctx, true);
}

QString TCachedInvoice::GetPrintValue(const QString& name, int line, const TPrintContext& ctx) {
  return CachedInvoicePrintValue(*this, name, line, ctx);
}

}  // namespace ledvik
