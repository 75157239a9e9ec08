/*
 * Builds invoices one at a time: for a contract or without one, as a correction, as an incoming
 * invoice, or as a supplement for an unbilled month. The loading methods gather what the choice
 * needs, Prepare turns a request into an in-memory invoice, and Issue stores it in the invoice
 * cache through WriteSteps, while RecordIncoming saves a prepared one as incoming. Both write in
 * one transaction and report failure through an error text. The handler's billing context is
 * shared state: Prepare and BuildSupplement set its billing month, so Prepare has to come before
 * Issue.
 */
#include "data/SingleInvoice.h"

#include <QSet>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/CachedInvoice.h"
#include "data/billing/ItemBuilders.h"
#include "data/billing/ItemPipeline.h"
#include "data/clients/ClientData.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/IncomingInvoice.h"
#include "data/Invoice.h"
#include "data/LineAmount.h"
#include "data/InvoiceRepairs.h"
#include "data/MySQLHandler.h"
#include "data/Tetelek.h"
#include "data/billing/BillableLocations.h"
#include "data/billing/BillingRun.h"
#include "data/invoices/InvoiceCache.h"
#include "data/invoices/IssuedInvoices.h"

namespace ledvik {

namespace {

// Columns of LoadClients that the partner choice reads.
enum : int { kcId = 0, kcName = 1, kcAddress = 2, kcCity = 3, kcType = 4, kcMother = 5, kcBirthplace = 6,
             kcBirthdate = 7, kcTaxNumber = 16, kcPayMode = 21, kcPayTerm = 24 };
// Columns of LoadClientLocationsForInvoice.
enum : int { klLocation = 0, klContract = 1, klAddress = 2, klDate = 3, klPackageName = 4, klPackage = 5,
             klIp = 6, klStatus = 7, klPrice = 8, klPostInvoice = 9, klPayMode = 10, klEInvoice = 11,
             klOmitted = 12, klVat = 13 };

// An amount setting; 0 when it holds no amount.
double SettingAmount(TSystemSettings& settings, const char* key) {
  // The text is checked before it is converted, so an empty or malformed setting counts as no
  // amount and never reaches the conversion.
  const QString text = settings.GetSetting(QString::fromLatin1(key)).AsString();
  return IsValidAmountText(text) ? AmountTextToFloat(text) : 0;
}

// An invalid date becomes the zero date "1899-12-30" instead of an empty text. Prepare relies on
// this for the period of an invoice without a contract.
QString Ymd(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("1899-12-30"); }

// Makes a line that covers the whole requested period. The second argument is a quantity whose
// meaning depends on the line: days for a package, months for the static IP fee. Prices are left
// to the caller.
std::unique_ptr<TInvItem> PeriodLine(int packageId, int days, int type, const TSingleInvoiceRequest& r,
                                     const QString& place) {
  auto item = std::make_unique<TInvItem>(packageId, days);
  item->FItemType = type;
  item->FStartDate = r.periodStart;
  item->FEndDate = r.periodEnd;
  item->FSpecialText = place;
  return item;
}

}  // namespace

TSingleInvoices::TSingleInvoices(TMySQLHandler& handler) : FHandler(handler) {}

std::optional<TClientObj> TSingleInvoices::LoadPartner(int clientId, bool supplier) {
  TRowList rows;
  // Exactly one row is accepted, so a failed query and an unknown partner both end as nullopt and
  // the caller cannot tell them apart.
  if (!FHandler.ClientData().LoadClients(&rows, false, false, supplier, QString(), false, clientId) || rows.size() != 1)
    return std::nullopt;
  const TMySQLRow* r = rows.front().get();
  TClientObj c;
  c.ClientId = IntAt(r, kcId);
  // An empty pay mode becomes -1, because 0 is a real mode (bank transfer) and IntAt alone would
  // not keep the two apart.
  c.PayMode = TextAt(r, kcPayMode).isEmpty() ? -1 : IntAt(r, kcPayMode);
  c.PayTerm = IntAt(r, kcPayTerm);
  c.Name = TextAt(r, kcName);
  c.CityLine = TextAt(r, kcCity);
  c.Address = TextAt(r, kcAddress);
  c.Line1 = c.Name + QStringLiteral("(") + c.CityLine + QStringLiteral(", ") + c.Address + QStringLiteral(")");
  // Any type other than "person" is described as a company with its tax number. For a person, the
  // first ten characters of the birth date keep the day and drop a time part, as in "1980-05-01
  // 00:00:00".
  if (TextAt(r, kcType) != QLatin1String("person"))
    c.Line2 = QStringLiteral("Vállalat, Adószám: ") + TextAt(r, kcTaxNumber);
  else
    c.Line2 = QStringLiteral("Anyja neve: ") + TextAt(r, kcMother) + QStringLiteral(", Született: ") +
              TextAt(r, kcBirthdate).left(10) + QStringLiteral(", ") + TextAt(r, kcBirthplace);
  return c;
}

// Only the answer 1 accepts; any other result of the check counts as a refusal.
bool TSingleInvoices::TaxNumberAccepted(int clientId) { return FHandler.Finalisation().CheckTaxNumber(clientId) == 1; }

// Returns false only when the query fails; a client without contracts gives true and an empty
// list. The list is cleared first, so a failure leaves no contracts of an earlier client behind.
bool TSingleInvoices::LoadContracts(int clientId, std::vector<TPackageObj>& contracts) {
  contracts.clear();
  TRowList rows;
  if (!FHandler.ClientData().LoadClientLocationsForInvoice(&rows, clientId)) return false;
  const bool suspendKind = FHandler.Settings().GetSetting(QStringLiteral("SzolgSuspendKind")).AsInteger() > 0;
  for (const auto& row : rows) {
    const TMySQLRow* r = row.get();
    TPackageObj p;
    p.LocationId = IntAt(r, klLocation);
    p.PackageId = IntAt(r, klPackage);
    p.HasStaticIP = FHandler.ItemBuilders().IsPaidStaticIP(TextAt(r, klIp)) ? 1 : 0;
    // A suspended contract is marked as such only while SzolgSuspendKind is above 0. With the
    // setting at 0 the mark stays 0, and Prepare bills the contract by its normal package line.
    p.Suspended = TextAt(r, klStatus) == QLatin1String("suspend") && suspendKind ? 1 : 0;
    p.Price = MoneyAt(r, klPrice);
    p.PostInvoice = IntAt(r, klPostInvoice);
    p.PayMode = IntAt(r, klPayMode);
    p.InvoiceMode = IntAt(r, klEInvoice);
    p.BillingOmitted = IntAt(r, klOmitted) > 0 ? 1 : 0;
    p.VatRate = IntAt(r, klVat);
    p.Text = QStringLiteral("Szerz. sz.: ") + TextAt(r, klContract) + QStringLiteral(", Csomag: ") +
             TextAt(r, klPackageName) + QLatin1Char('\n') + TextAt(r, klAddress) + QStringLiteral(", ") +
             TextAt(r, klDate);
    // The contract stays in the list with a note on its text; BillingOmitted tells the caller, and
    // nothing is filtered out here.
    if (p.BillingOmitted) p.Text += QStringLiteral(" - számlázás felfüggesztve");
    contracts.push_back(p);
  }
  return true;
}

// The result says whether the read worked, and the flag itself comes back in value.
// LineFromCatalogue takes that flag to decide on the VAT rate.
bool TSingleInvoices::ReadEuPartner(int locationId, int& value) {
  return FHandler.Connection().SelectInt(
      value, Sql("SELECT eupartner FROM inv_clients WHERE location_id = %1", {locationId}));
}

bool TSingleInvoices::LoadCorrectableInvoices(int clientId, std::vector<TCorrectableInvoice>& list) {
  list.clear();
  // Offers the client's ordinary invoices that are neither cancelled, cancelling nor corrections.
  // Padding the serial to six digits makes the text order the number order: "2024/000012" sorts
  // above "2024/000009", which unpadded text would reverse.
  auto set = FHandler.Connection().Select(
      Sql("SELECT inv_id, CONCAT(YEAR(keltdatum), '/', LPAD(inv_nr, 6, '0')) AS szlaszam, szamlaszam "
          "FROM inv_main_header WHERE inv_type = 0 AND storno = 0 AND korrekcios = 0 AND stornozott = 0 "
          "AND befiz_azon = %1 ORDER BY 2 DESC",
          {clientId}));
  if (!set) return false;
  enum : int { kInvoiceId = 0, kComposedNumber, kNumberText, kCount };
  for (int i = 0; i < set->RowCount(); ++i) {
    const TMySQLRow* r = set->GetRow(i);
    const QString own = TextAt(r, kNumberText);
    // The invoice's own number text is shown when it has one. The sort above still goes by the
    // composed number, so the two can differ in order.
    list.push_back({IntAt(r, kInvoiceId), own.isEmpty() ? TextAt(r, kComposedNumber) : own});
  }
  return true;
}

int TSingleInvoices::IssueYear(int invoiceId) {
  const double day = FHandler.BillableLocations().GetInvoiceIssueDate(invoiceId);
  // The issue date arrives as a day number, where 0 or less means there is none. The year is then
  // 0, which lies outside the range of years WriteSteps tests for.
  return day > 0 ? DayNumberToDate(day).year() : 0;
}

std::unique_ptr<TMySQLDataSet> TSingleInvoices::LoadCatalogue() {
  return FHandler.ItemCatalogue().ListExtraItems(false, false);
}

// Package id 0 marks the line as a catalogue item, not a package, with a quantity of 1. The caller
// owns the returned line.
std::unique_ptr<TInvItem> TSingleInvoices::LineFromCatalogue(const TMySQLRow& row, int euPartner) {
  using namespace item_col;
  auto item = std::make_unique<TInvItem>(0, 1);
  item->FExtraItemId = IntAt(&row, kListId);
  item->FUnitPrice = MoneyAt(&row, kListPrice);
  // Both price fields get the list price: RecordIncoming reads the unit price, whereas the
  // correction step of WriteSteps works on the extra price.
  item->FExtraPrice = item->FUnitPrice;
  item->FName = TextAt(&row, kListName);
  item->FCode = TextAt(&row, kListCode);
  // A positive partner flag sets the VAT rate to 0 whatever the catalogue row says.
  item->FVatRate = euPartner > 0 ? 0 : IntAt(&row, kListVat);
  item->FUnit = TextAt(&row, kListUnit);
  item->FComment = TextAt(&row, kListComment);
  return item;
}

bool TSingleInvoices::ReadPhoneNumbers(int clientId, QString& text) {
  text.clear();
  // No client is not an error: the text stays empty and the answer is true. The same holds when
  // the client's row is not found.
  if (clientId <= 0) return true;
  auto set = FHandler.Connection().Select(Sql("SELECT phone, com_phone FROM clients WHERE id = %1", {clientId}));
  if (!set) return false;
  enum : int { kPhone = 0, kCompanyPhone, kCount };
  if (const TMySQLRow* r = FirstRow(set)) text = PhoneNumbersText(TextAt(r, kPhone), TextAt(r, kCompanyPhone));
  return true;
}

// Reads an issued invoice as a pattern for a new one: payer, pay mode, contract and the catalogue
// items worth copying. Any failed read gives nullopt, because a partly filled pattern would drop
// or double lines unnoticed.
std::optional<TSingleInvoices::TIssuedTemplate> TSingleInvoices::ReadIssuedTemplate(int invoiceId) {
  TInvoice invoice;
  if (!FHandler.IssuedInvoices().LoadInvoice(invoice, invoiceId) ||
      !FHandler.IssuedInvoices().LoadInvoiceItems(invoice))
    return std::nullopt;
  auto set = FHandler.Connection().Select(
      Sql("SELECT befiz_azon, paymode, location_id FROM inv_main_header WHERE inv_id = %1", {invoiceId}));
  const TMySQLRow* r = FirstRow(set);
  if (!r) return std::nullopt;
  enum : int { kPayer = 0, kPayMode, kLocationId, kCount };
  TIssuedTemplate t;
  t.clientId = IntAt(r, kPayer);
  t.payMode = IntAt(r, kPayMode);
  t.locationId = IntAt(r, kLocationId);
  // The pay-mode, invoice-mode and multi-month fees and discounts are added
  // by the billing rules of the new invoice at their own prices; their
  // catalogue rows carry none, so a copy of them would be a zero line. The
  // rules add the contract's extra services too: a copy would bill them twice.
  QSet<int> ruleItems;
  if (!FHandler.Connection().SelectEach(
          Sql("SELECT id FROM inv_cache_extra_items WHERE flag BETWEEN %1 AND %2",
              {kItemPayModeDiscount, kItemMultiMonthFee}),
          [&](const TFetchedRow& row) { ruleItems.insert(FetchedInt(row, 0)); }))
    return std::nullopt;
  // An invoice made without a contract carries -1 as its location (see Prepare), so there are no
  // contract services to look up.
  if (t.locationId > 0) {
    const auto services = FHandler.ItemCatalogue().ListContractExtraServices(t.locationId);
    if (!services) return std::nullopt;
    for (int i = 0; i < services->RowCount(); ++i)
      ruleItems.insert(IntAt(services->GetRow(i), item_col::kServiceItemId));
  }
  // Package lines are left out, since Prepare makes them anew from the contract. An item that
  // stands on the invoice twice is listed twice.
  for (int i = 0; i < invoice.ItemCount(); ++i)
    if (const TInvoiceItem* item = invoice.GetItem(i);
        item && item->FPackageId == 0 && item->FCatalogueItemId > 0 && !ruleItems.contains(item->FCatalogueItemId))
      t.catalogueIds << item->FCatalogueItemId;
  return t;
}

// Builds the header and the contract's own lines in memory and stores no invoice. It also changes
// the shared billing context, so preparing a second invoice before issuing the first leaves the
// context on the second one's month. Null is returned only with an error text set.
std::unique_ptr<TCachedInvoice> TSingleInvoices::Prepare(const TSingleInvoiceRequest& r, QString& error) {
  TSystemSettings& s = FHandler.Settings();
  FHandler.BillingContext().LoadModeItemIds();
  const QStringList names = {"location_id", "keltdatum", "fizhatdatum", "teljdatum", "client_id", "start", "finish"};
  const QString start = r.contractFree ? Ymd(QDate()) : Ymd(r.periodStart);
  const QString finish = r.contractFree ? Ymd(QDate()) : Ymd(r.periodEnd);
  // The values are matched to the names by position, so the two lists must keep the same order and
  // length. The contract id -1 stands for an invoice without a contract.
  auto invoice = std::make_unique<TCachedInvoice>(
      TInvoiceLayout::Short,
      QStringList{r.contractFree ? QStringLiteral("-1") : QString::number(r.contract.LocationId), Ymd(r.issue),
                  Ymd(r.due), Ymd(r.performance), QString::number(r.clientId), start, finish},
      names);
  FHandler.BillingContext().FBillingMonth = r.contractFree ? 0 : DateToDayNumber(r.periodStart);
  // Without a contract there is no package, suspension or static IP line to make; the lines come
  // later from the working invoice.
  if (r.contractFree) {
    invoice->AddComment(QStringLiteral("A számla nem szerződés alapján készült"));
    return invoice;
  }
  const TPackageObj& c = r.contract;
  auto place = FHandler.Connection().Select(
      Sql("SELECT address, comment, comment_on_invoice FROM locations WHERE location_id = %1", {c.LocationId}));
  if (!place) {
    error = QStringLiteral("A szerződés adatai nem olvashatók: ") + FHandler.Connection().LastError();
    return nullptr;
  }
  enum : int { kAddress = 0, kComment, kCommentOnInvoice, kPlaceCount };
  QString placeText;
  if (const TMySQLRow* p = FirstRow(place))
    placeText = PlaceText(s.GetSetting(QStringLiteral("InstallPlaceOnInvoice")).AsInteger() == 1, TextAt(p, kAddress),
                          IntAt(p, kCommentOnInvoice) > 0, TextAt(p, kComment));
  // Both end days count: from 1 March to 31 March daysTo gives 30, and the line needs 31.
  const int days = int(r.periodStart.daysTo(r.periodEnd)) + 1;
  if (c.Suspended) {
    // With this setting on, a suspended contract keeps its package line, with item type 2, beside
    // the suspension line that follows.
    if (s.GetSetting(QStringLiteral("PackageOnSuspend")).AsBoolean())
      invoice->AddItem(PeriodLine(c.PackageId, days, 2, r, placeText));
    const std::optional<double> suspendPrice = FHandler.ItemCatalogue().GetPackageSuspendPrice(c.PackageId);
    // An unreadable price is an error, unlike a price of 0, which means the package has none of
    // its own and the general setting SzolgSuspendValue applies.
    if (!suspendPrice) {
      error = QStringLiteral("A csomag szüneteltetési díja nem olvasható: ") + FHandler.Connection().LastError();
      return nullptr;
    }
    double fee = *suspendPrice;
    if (fee == 0) fee = SettingAmount(s, "SzolgSuspendValue");
    const TSuspensionLine line =
        SuspensionLine(s.GetSetting(QStringLiteral("SzolgSuspendKind")).AsInteger(), fee, c.Price, days);
    auto item = PeriodLine(kPackageSuspended, line.quantity, line.itemType, r, placeText);
    if (line.extraPrice) item->FExtraPrice = *line.extraPrice;
    invoice->AddItem(std::move(item));
  } else {
    // A correction asks for the package id that belongs to the invoice being corrected, as the
    // contract may have moved to another package since. An ordinary invoice takes the contract's
    // present one.
    const int package = r.correction
                            ? FHandler.ItemBuilders().GetInvoicePackageId(r.correctionBaseId, c.PackageId, c.LocationId)
                            : c.PackageId;
    invoice->AddItem(PeriodLine(package, days, 0, r, placeText));
  }
  if (c.HasStaticIP && s.GetSetting(QStringLiteral("SzolgStaticIPKind")).AsInteger() > 0) {
    // The quantity here is months, not days: one more than MonthsBetween gives, so a result of 2
    // is billed as 3.
    auto item = PeriodLine(kPackageStaticIp, MonthsBetween(r.periodStart, r.periodEnd) + 1, 1, r, placeText);
    item->FUnitPrice = SettingAmount(s, "SzolgStaticIPValue");
    invoice->AddItem(std::move(item));
    invoice->AddComment(QStringLiteral("Statikus IP cím tételt tartalmaz"));
  }
  return invoice;
}

// Saves the working lines under the prepared header as an incoming invoice. The prepared invoice
// is altered even when saving fails: its pay mode, number and lines are replaced. The two ids stay
// 0 unless everything was committed.
bool TSingleInvoices::RecordIncoming(TCachedInvoice& prepared, const TCachedInvoice& working, int payMode,
                                     const QString& number, const std::vector<TIncomingDocument*>& documents,
                                     int& invoiceId, int& voucherId, QString& error) {
  TMySQLHandler& h = FHandler;
  invoiceId = voucherId = 0;
  prepared.IncomingPayMode = payMode;
  prepared.IncomingNumber = number;
  // Drops the lines Prepare made, so that only the operator's working lines are saved. They are
  // cloned because the working invoice keeps its own.
  prepared.ClearItems();
  int id = 0, voucher = 0;
  bool ok = false;
  {
    TTransaction transaction(h.Connection());
    ok = transaction.Ok();
    for (int i = 0; ok && i < working.ItemCount(); ++i) {
      const TInvItem* item = working.GetItem(i);
      if (item->FExtraItemId > 0)
        ok = h.IncomingInvoice().SetExtraItemPurchasePrice(item->FExtraItemId, int(item->FUnitPrice));
      prepared.AddItem(item->Clone());
    }
    ok = ok && h.IncomingInvoice().SaveIncomingInvoice(prepared, id, voucher) && id > 0;
    for (TIncomingDocument* d : documents) {
      if (!ok) break;
      // The link is written from a copy. The caller's documents get the invoice id only after the
      // commit, so a failed attempt leaves them as they were, ready for another try.
      TIncomingDocument linked = *d;
      linked.FInvoiceId = id;
      ok = h.IncomingInvoice().LinkFileToIncomingInvoice(linked);
    }
    ok = ok && transaction.Commit();
  }
  if (!ok) {
    error = h.Connection().LastError();
    return false;
  }
  for (TIncomingDocument* d : documents) d->FInvoiceId = id;
  invoiceId = id;
  voucherId = voucher;
  return true;
}

// Runs WriteSteps in one transaction and returns the new cache id, or 0 with an error text. The id
// is handed out only after the commit, even though WriteSteps sets it at its first step.
int TSingleInvoices::Issue(const TSingleInvoiceRequest& request, TCachedInvoice& prepared,
                           const TCachedInvoice* working, QString& error) {
  int newId = 0;
  TBillingRunScope scope(FHandler);
  bool ok = false;
  {
    TTransaction transaction(FHandler.Connection());
    ok = transaction.Ok() && WriteSteps(request, prepared, working, newId, error);
    // Several item builders are called without a result, so a failure inside them shows only in
    // the billing run. Without this question an invoice lacking some of its lines could be
    // committed.
    if (ok && scope.FailedSince()) {
      error = scope.Run().FailureReport();
      ok = false;
    }
    if (ok && !transaction.Commit()) {
      error = FHandler.Connection().LastError();
      ok = false;
    }
  }
  if (ok) return newId;
  // A step that failed has already said what it was doing; the bare connection error is used only
  // when no text was given.
  if (error.isEmpty()) error = FHandler.Connection().LastError();
  return 0;
}

// Stores the prepared invoice, reads it back, lets the billing rules add their lines to that copy,
// and writes those lines out. It must run inside the caller's transaction, as a failure halfway
// leaves earlier steps written. Each step builds on the ones before it, so their order matters.
bool TSingleInvoices::WriteSteps(const TSingleInvoiceRequest& r, TCachedInvoice& prepared,
                                 const TCachedInvoice* working, int& newId, QString& error) {
  TMySQLHandler& h = FHandler;
  const auto fail = [&](const QString& what) {
    error = what + QStringLiteral(": ") + h.Connection().LastError();
    return false;
  };
  if (!h.InvoiceCache().SaveCachedInvoice(prepared, newId, r.invoiceMode) || newId <= 0)
    return fail(QStringLiteral("A számla nem került az előnézeti listába"));
  const int n = newId;
  if (!h.InvoiceCache().UpdateCachedInvoiceHeader(n, r.payMode, {r.issue, r.performance, r.due}))
    return fail(QStringLiteral("A számla dátumai nem írhatók"));
  if (r.correction && r.correctionBaseId > 0) {
    // The mark is set before the header is read back below, so the copy the item builders work on
    // is loaded from an invoice already marked as a correction.
    TInvoiceRepairs repairs(h.DataContext());
    if (!repairs.MarkCachedInvoiceAsCorrection(n, r.correctionBaseId))
      return fail(QStringLiteral("A korrekciós jelölés nem írható"));
  }
  std::unique_ptr<TCachedInvoice> invoice = h.InvoiceCache().LoadCachedInvoiceHeader(n);
  if (!invoice || !h.InvoiceCache().LoadCachedInvoiceItems(*invoice))
    return fail(QStringLiteral("A tárolt számla nem olvasható vissza"));

  const bool bound = !r.contractFree;
  const int location = r.contract.LocationId;
  const bool fixDiscount = bound && h.InvoiceCache().HasFixDiscount(location);
  // Removes the stored package lines only. The copy loaded above still holds them, and the saving
  // loop further down passes over package lines, so they are not written back.
  if (fixDiscount && !h.InvoiceCache().DeleteCachedInvoicePackageItems(n))
    return fail(QStringLiteral("A csomagtételek nem törölhetők"));
  h.ItemBuilders().AddExtraServiceItems(*invoice);
  h.ItemBuilders().AddOneOffItems(*invoice);
  // Discounts come after the extra services and one-off items, so they are worked out on an
  // invoice that already holds those lines.
  h.ItemBuilders().ApplyDiscounts(*invoice, true);

  const int baseYear = r.correction && r.correctionBaseId > 0 ? IssueYear(r.correctionBaseId) : 0;
  if (bound) {
    // Out-of-range starting values: a pay mode still at -2 or an invoice mode still negative after
    // the call is passed on unchanged. Otherwise the operator's choice in the request replaces the
    // contract's own, while the number of months stays the contract's.
    int payMode = -2, months = -1, invoiceMode = -1;
    if (!h.BillableLocations().GetLocationBillingMode(location, payMode, months, invoiceMode))
      return fail(QStringLiteral("A szerződés számlázási módja nem olvasható"));
    if (payMode > -2) payMode = r.payMode;
    if (invoiceMode >= 0) invoiceMode = r.invoiceMode;
    // The year test is true only for a correction of an invoice issued from 2001 to 2016. For any
    // other invoice baseYear is 0 and the test is false.
    h.ItemBuilders().AddPaymentModeItems(*invoice, payMode, baseYear >= 2001 && baseYear <= 2016, true, months,
                                         invoiceMode);
  }
  // The last day of the month in which the period ends: a period ending on 10 February 2024 gives
  // 29 February 2024.
  const QDate monthEnd =
      r.periodEnd.isValid() ? QDate(r.periodEnd.year(), r.periodEnd.month(), r.periodEnd.daysInMonth()) : QDate();
  for (int i = 0; i < invoice->ItemCount(); ++i) {
    TInvItem* it = invoice->GetItem(i);
    if (it->FDiscountPackageId > 0 || it->FPackageId == kPackageStaticIp) {
      it->FStartDate = r.periodStart;
      it->FEndDate = r.periodEnd;
    }
    // A monthly fee or discount: its unit is the month, and its unit price
    // prints as the monthly invoices print it ("300,00 Ft/hó"), never "hó" alone.
    if (it->FPayModeFee || it->FPayModeDiscount || it->FInvoiceModeFee || it->FInvoiceModeDiscount) {
      it->FEndDate = monthEnd;
      it->FUnit = QStringLiteral("hó");
    }
  }
  // Turns the sign of the lines held in memory: a price of 300 becomes -300, and a discount of
  // -300 becomes 300. Package lines first take the package's price, and catalogue lines without a
  // price take the one from their catalogue row. Late fees and the working lines are added later
  // and keep their sign.
  if (r.correction) {
    for (int i = 0; i < invoice->ItemCount(); ++i) {
      TInvItem* it = invoice->GetItem(i);
      if (it->FPackageId > 0) {
        const std::optional<double> price = h.ItemCatalogue().GetPackagePrice(it->FPackageId);
        if (!price) return fail(QStringLiteral("A csomag ára nem olvasható"));
        it->FExtraPrice = *price;
      } else if (it->FExtraPrice == 0 && it->FExtraItemId > 0) {
        auto set = h.Connection().Select(
            Sql("SELECT price FROM inv_cache_extra_items WHERE id = %1", {it->FExtraItemId}));
        if (!set) return fail(QStringLiteral("A tétel ára nem olvasható"));
        const TMySQLRow* row = FirstRow(set);
        it->FExtraPrice = row ? MoneyAt(row, kOnlyColumn) : 0;
      }
      it->FExtraPrice = -it->FExtraPrice;
    }
  }
  if (fixDiscount) {
    const int days = int(r.periodStart.daysTo(r.periodEnd)) + 1;
    for (int i = 0; i < invoice->ItemCount(); ++i) {
      TInvItem* it = invoice->GetItem(i);
      // Only the fixed-fee lines are stretched to the full period, with both end days counted as
      // in Prepare.
      if (it->FPackageId != kPackageFixedFee) continue;
      it->FDays = days;
      it->FItemType = 0;
      it->FStartDate = r.periodStart;
      it->FEndDate = r.periodEnd;
    }
    invoice->AddComment(QStringLiteral("Fixdíjas szolgáltatást tartalmaz"));
  }
  h.ItemBuilders().AddLateFeeItems(*invoice);
  if (!h.ItemPipeline().AdjustOverlappingPeriods(*invoice))
    return fail(QStringLiteral("Az időszakok nem egyeztethetők"));
  // Limiting the mode discounts is the last change to the lines before they are saved, so it sees
  // the late fees and the adjusted periods too.
  h.ItemBuilders().LimitModeDiscountItems(*invoice);

  for (int i = 0; i < invoice->ItemCount(); ++i) {
    const TInvItem* it = invoice->GetItem(i);
    // Package, static IP and suspension lines are already in the cache from the first save;
    // writing them here would store them twice. What remains are the lines the builders added.
    if (it->FPackageId <= 0 && it->FPackageId != kPackageStaticIp && it->FPackageId != kPackageSuspended &&
        !h.InvoiceCache().SaveCachedInvoiceItem(n, *it))
      return fail(QStringLiteral("A számla tétele nem írható"));
  }
  // The operator's own lines are stored as they stand, untouched by the discount, correction and
  // period steps above.
  if (working)
    for (int i = 0; i < working->ItemCount(); ++i)
      if (!h.InvoiceCache().SaveCachedInvoiceExtraItem(n, *working->GetItem(i)))
        return fail(QStringLiteral("A számla tétele nem írható"));
  // Has to follow the saving of all lines, because the company is worked out from them. When they
  // belong to different companies the highest id wins: lines of companies 0 and 2 give 2.
  if (!h.Connection().Execute(
          // No catalogue line (a package alone) is the main company, 0.
          Sql("UPDATE inv_cache SET company_id = IFNULL((SELECT MAX(company_id) FROM inv_cache_items ici "
              "LEFT JOIN inv_cache_extra_items icei ON icei.id = ici.extra_item_code WHERE ici.inv_cache_id = %1), 0) "
              "WHERE id = %1",
              {n})))
    return fail(QStringLiteral("A számla kiállító cége nem írható"));
  // Comments are taken from the copy in memory, so they include the fixed-fee note added above.
  if (!h.InvoiceCache().SaveCachedInvoiceComments(*invoice, n))
    return fail(QStringLiteral("A számla megjegyzései nem írhatók"));
  if (r.correction && !h.InvoiceCache().SetCachedInvoiceStornoComment(n, r.stornoComment))
    return fail(QStringLiteral("A könyvelési megjegyzés nem írható"));
  if (r.hideBalance && !h.InvoiceCache().SetCachedInvoiceHideBalance(n, 1))
    return fail(QStringLiteral("Az egyenleg elrejtése nem írható"));
  // Works by invoice id on what is stored, so it comes after the last line has been written.
  if (!h.ItemPipeline().ClearEuPartnerVat(n)) return fail(QStringLiteral("A számla ÁFA adatai nem írhatók"));
  return true;
}

// Lists every contract loaded together with its billed months. The rows are cleared first, so a
// failed read leaves an empty list, not an old one.
bool TSingleInvoices::LoadSupplementRows(std::vector<TSupplementRow>& rows, const QDate& today) {
  rows.clear();
  TRowList locations, periods;
  if (!FHandler.BillableLocations().LoadAllLocationsBrief(&locations) ||
      !FHandler.BillableLocations().LoadInvoicedPeriods(&periods))
    return false;
  std::vector<TInvoicedPeriod> list;
  list.reserve(periods.size());
  for (const auto& p : periods)
    list.push_back({IntAt(p.get(), invoice_period_col::kLocationId), DateAt(p.get(), invoice_period_col::kServiceStart),
                    DateAt(p.get(), invoice_period_col::kServiceEnd)});
  const QHash<int, TMonthSlots> covered = CoveredMonths(list, today);
  for (const auto& l : locations) {
    const TMySQLRow* r = l.get();
    TSupplementRow row;
    namespace c = location_brief_col;
    row.locationId = IntAt(r, c::kLocationId);
    row.contractNumber = TextAt(r, c::kContract);
    row.clientName = TextAt(r, c::kClientName);
    row.city = TextAt(r, c::kZip) + QLatin1Char(' ') + TextAt(r, c::kCity);
    row.address = TextAt(r, c::kAddress);
    row.clientId = IntAt(r, c::kClientId);
    // A contract with no invoiced period gets default month slots and still appears, since such
    // contracts may need a supplement most.
    row.months = covered.value(row.locationId, TMonthSlots{});
    rows.push_back(row);
  }
  return true;
}

// Builds the missing invoice of one contract for one month and puts it in the invoice cache.
// Returns the new cache id, or 0 with an error text.
int TSingleInvoices::BuildSupplement(int locationId, const QDate& month, QString& error) {
  TBillingRunScope scope(FHandler);
  // Must be set before the checks below: neither IsLocationInvoiced nor BuildCachedInvoice is
  // given a month, so the shared context is how they learn it.
  FHandler.BillingContext().FBillingMonth = DateToDayNumber(month);
  // The grid may be older than the invoices, and shows only issued ones: a
  // month billed on any invoice, or waiting in the cache, is not billed again.
  bool billed = false;
  // An unreadable answer stops the work just like a failed call; taking it for "not billed" could
  // charge the month twice.
  if (!FHandler.BillableLocations().IsLocationInvoiced(locationId, billed) || scope.FailedSince()) {
    error = scope.Run().FailureReport();
    if (error.isEmpty()) error = QStringLiteral("A szerződés számlázott időszakai nem olvashatók.");
    return 0;
  }
  if (billed) {
    error = QStringLiteral("A szerződés erre a hónapra már számlázva van (kiállított számlán, vagy az előnézeti "
                           "listában vár), ezért nem pótolható.");
    return 0;
  }
  std::unique_ptr<TCachedInvoice> invoice;
  // A true result with no invoice also counts as failure, so the save below can rely on having
  // one. The fixed text steps in when the run has nothing to report.
  if (!FHandler.ItemPipeline().BuildCachedInvoice(invoice, locationId, true) || !invoice || scope.FailedSince()) {
    error = scope.Run().FailureReport();
    if (error.isEmpty()) error = QStringLiteral("A számla nem készíthető el.");
    return 0;
  }
  int newId = 0;
  if (!FHandler.InvoiceCache().SaveCachedInvoice(*invoice, newId) || newId <= 0) {
    error = FHandler.Connection().LastError();
    return 0;
  }
  return newId;
}

}  // namespace ledvik
