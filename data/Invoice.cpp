/*
 * Computes what is shown of a stored invoice: the payable total, the line order, number texts,
 * postal fallbacks, the VAT table and sums by rate. AddItem hands lines to the invoice and
 * SortItems orders them; the getters then read the lines afresh on each call, so no sum is kept
 * that could go stale. Amounts are added as doubles, and RoundInvoiceTotal is the step that turns
 * a sum into whole forints.
 */
#include "data/Invoice.h"

#include <algorithm>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "data/InvoicePrintValues.h"
#include "data/LineAmount.h"

namespace ledvik {

// Whole forints come first because a half could sit between two cash steps: 1002.5 becomes 1002
// and, paid in cash, 1000, while a transfer stays at 1002. A cheque follows cash only when
// csekkNoRound is false.
qint64 RoundInvoiceTotal(double grossSum, int payMode, bool csekkNoRound) {
  const qint64 whole = RoundHalfEven(grossSum);
  const bool cash = payMode == kPayModeCash || (payMode == kPayModeCheque && !csekkNoRound);
  return cash ? RoundCash5(whole) : whole;
}

void TAFASummary::Add(int rate, double net, double vat, double gross) {
  auto it = std::lower_bound(FRecords.begin(), FRecords.end(), rate,
                             [](const TAFARecord& r, int key) { return r.FRate < key; });
  // The search stops at the first rate not below the new one, so inserting there keeps the order.
  // The result of insert replaces the iterator, since growing the vector invalidates the old one.
  if (it == FRecords.end() || it->FRate != rate) it = FRecords.insert(it, TAFARecord{rate, 0, 0, 0});
  it->FNet += net;
  it->FVat += vat;
  it->FGross += gross;
}

QString TAFASummary::Text() const {
  const QString crlf = QStringLiteral("\r\n");
  const QString rule = QString(42, u'_') + crlf;
  // The program writes amounts with the Hungarian decimal comma.
  const auto money = [](double v) { return QString::asprintf("%11.02f", v).replace(u'.', u','); };
  QString text = QStringLiteral("ÁFA %      Nettó         ÁFA      Bruttó") + crlf + rule;
  double net = 0, vat = 0, gross = 0;
  for (const TAFARecord& r : FRecords) {
    text += QString::asprintf("%2d%%  ", r.FRate) + money(r.FNet) + u' ' + money(r.FVat) + u' ' +
            money(r.FGross) + crlf;
    // The totals add the unrounded records, so the last row can differ slightly from the sum of
    // the printed ones.
    net += r.FNet;
    vat += r.FVat;
    gross += r.FGross;
  }
  text += rule;
  text += QStringLiteral("Össz ") + money(net) + u' ' + money(vat) + u' ' + money(gross) + crlf;
  return text;
}

// The qualifier is needed: inside the class the plain name would find this member, which takes no
// arguments.
bool TInvoiceItem::IsPartialPeriod() const { return ledvik::IsPartialPeriod(FStartDate, FEndDate); }

int CompareContractAndPackage(const QString& contractA, int packageA, const QString& contractB,
                              int packageB) {
  if (int c = QString::localeAwareCompare(contractA, contractB)) return c;
  // Ids 3, 0, 7 and -2 under one contract come out as 7, 3, -2, 0.
  const bool realA = packageA >= 1, realB = packageB >= 1;
  if (realA != realB) return realA ? -1 : 1;
  if (realA && packageA != packageB) return packageA > packageB ? -1 : 1;
  if (packageA != packageB) return packageA < packageB ? -1 : 1;
  return 0;
}

void TInvoice::AddItem(std::unique_ptr<TInvoiceItem> item) { FItems.push_back(std::move(item)); }

TInvoiceItem* TInvoice::GetItem(int index) const {
  return index >= 0 && index < ItemCount() ? FItems[index].get() : nullptr;
}

void TInvoice::SortItems() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    if (int c = CompareContractAndPackage(a->FContractNumber, a->FPackageId, b->FContractNumber,
                                          b->FPackageId))
      return c < 0;
    // Names run descending here, unlike the contract numbers; the item id settles equal names.
    if (int c = QString::localeAwareCompare(a->FName, b->FName)) return c > 0;
    return a->FItemId < b->FItemId;
  });
}

namespace {
QString KindPrefix(int kind) {
  if (kind == kInvoicePayIn) return QStringLiteral("P");
  if (kind == kInvoicePayOut) return QStringLiteral("K");
  return {};
}
QString SerialText(int serial, bool unpadded) {
  return unpadded ? QString::number(serial) : IntToStrPadLeft(serial, 6, u'0');
}
}  // namespace

QString TInvoice::GetNumberText() const {
  // A stored number text wins over one built from date and serial. GetFullNumber below does not
  // look at it.
  if (!FNumberText.isEmpty()) return FNumberText;
  return KindPrefix(FKind) + YearSerialText(FIssueDate.year(), FSerial);
}

QString TInvoice::GetFullNumber(bool unpadded, const CompanyPrefixLookup& prefixOf) const {
  QString prefix = KindPrefix(FKind);
  // Only a normal invoice takes a company prefix. An empty lookup is skipped, since calling an
  // empty std::function throws.
  if (FKind == kInvoiceNormal && FCompanyId > 0 && prefixOf) prefix = prefixOf(FCompanyId);
  return prefix + QString::number(FIssueDate.year()) + u'/' + SerialText(FSerial, unpadded);
}

QString TInvoice::GetPostalName() const { return FPostalName.isEmpty() ? FClientName : FPostalName; }
QString TInvoice::GetPostalAddress1() const {
  return FPostalAddress1.isEmpty() ? FClientAddress1 : FPostalAddress1;
}
QString TInvoice::GetPostalAddress2() const {
  return FPostalAddress2.isEmpty() ? FClientAddress2 : FPostalAddress2;
}

TAFASummary TInvoice::GetVatSummary() const {
  TAFASummary summary;
  for (const auto& item : FItems) summary.Add(item->FVatRate, item->FNet, item->FVat, item->FGross);
  return summary;
}

QString TInvoice::GetVatSummaryText() const { return GetVatSummary().Text(); }

QString TInvoice::GetPrintValue(const QString& name, int line, const TPrintContext& ctx) const {
  return InvoicePrintValue(*this, name, line, ctx);
}

double TInvoice::GetNetTotal() const {
  double sum = 0;
  for (const auto& item : FItems) sum += item->FNet;
  return sum;
}

double TInvoice::GetStandardRateBase(const InvoiceSettings& settings) const {
  double sum = 0;
  for (const auto& item : FItems)
    if (item->FVatRate == settings.SzolgAFA) sum += item->FNet;
  return sum;
}

double TInvoice::GetStandardRateVat(const InvoiceSettings& settings) const {
  double sum = 0;
  for (const auto& item : FItems)
    if (item->FVatRate == settings.SzolgAFA) sum += item->FVat;
  return sum;
}

// Sums the gross of lines not at the standard rate, while the two methods above take only lines at
// it, so no line is counted in both groups.
double TInvoice::GetZeroRateAmount(const InvoiceSettings& settings) const {
  double sum = 0;
  for (const auto& item : FItems)
    if (item->FVatRate != settings.SzolgAFA) sum += item->FGross;
  return sum;
}

}  // namespace ledvik
