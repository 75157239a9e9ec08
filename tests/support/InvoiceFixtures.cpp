/*
 * Builds complete documents in memory, with fixed texts and dates, for code that prints them.
 * FixtureInvoice turns Line constants into items through Item, adjusts them for the requested kind
 * and passes the result to Finish, which derives the totals, so items and pay mode must be settled
 * before that call. FixtureReceipt sets its total directly and has no items, while
 * FixtureCachedInvoice fills a text row through CachedRow and adds items that carry unit prices
 * but no totals. The provider's details stand both in Parties and in FixtureSettings and have to
 * agree.
 */
#include "tests/support/InvoiceFixtures.h"

#include <QStringList>

#include "core/Numbers.h"
#include "data/LineAmount.h"

namespace ledvik::test {

namespace {

// One billing month shared by the builders. kDue doubles as the fulfilment date of the invoices
// and as the issue date of the receipts; FixtureCachedInvoice repeats the dates as ISO text, so a
// change here has to be made there too.
const QDate kIssue(2024, 3, 5);
const QDate kDue(2024, 3, 13);
const QDate kStart(2024, 3, 1);
const QDate kEnd(2024, 3, 31);

// One invoice line as literals. The defaults describe the main contract at 27% VAT, so a constant
// spells out the later fields only where it departs from them. The strings are UTF-8 and must
// outlive the Line, which keeps bare pointers.
struct Line {
  const char* code;
  const char* name;
  const char* quantity;
  double net;
  const char* unitPrice;
  int rate = 27;
  const char* contract = "SZ-2024/0117";
  const char* login = "orsi.arpad";
  int package = 12;
  const char* special = "";
};

// VAT and gross are computed from the net and left unrounded: 7795.28 at 27% gives 2104.7256 VAT
// and 9900.0056 gross. The quantity and unit price are texts copied as they stand, so nothing here
// checks them against the net.
std::unique_ptr<TInvoiceItem> Item(const Line& l, double sign = 1) {
  auto it = std::make_unique<TInvoiceItem>();
  it->FCode = QString::fromUtf8(l.code);
  it->FName = QString::fromUtf8(l.name);
  it->FQuantityText = QString::fromUtf8(l.quantity);
  it->FUnitPriceText = QString::fromUtf8(l.unitPrice);
  it->FDiscountText = QStringLiteral("0 Ft");
  it->FNet = sign * l.net;
  it->FVatRate = l.rate;
  it->FVat = it->FNet * l.rate / 100.0;
  it->FGross = it->FNet + it->FVat;
  it->FContractNumber = QString::fromUtf8(l.contract);
  it->FLoginName = QString::fromUtf8(l.login);
  it->FStartDate = kStart;
  it->FEndDate = kEnd;
  it->FPackageId = l.package;
  it->FSpecialText = QString::fromUtf8(l.special);
  return it;
}

const Line kInternet{"61.10.43", "Internet előfizetés – Gyors 100", "1 hó", 7795.28, "7 795,28 Ft/hó"};
const Line kStaticIp{"64.20", "Statikus IP cím", "1 hó", 1181.10, "1 181,10 Ft/hó", 27, "SZ-2024/0117", "orsi.arpad", -1};
// Belongs to a second contract and has no login, so an invoice with the four common lines covers
// two contracts.
const Line kPhone{"61.20.11", "Telefon alapdíj – Beszéd Plusz", "1 hó", 1574.80, "1 574,80 Ft/hó", 27,
                  "SZ-2024/0118", "", 31, "Hívószám: +36 26 555 0177"};
// Ten percent of the 7795.28 internet line, rounded to 779.53 and negated. The CR LF in the name
// makes it a two-line text.
const Line kDiscount{"", "Kedvezmény\r\n(Hűségkedvezmény, 10%)", "1 db", -779.53, "-779,53 Ft/db", 27,
                     "SZ-2024/0117", "orsi.arpad", kPackageDiscount};
// The unit price is half the net, 788.585, printed as 788,59; multiplying the printed price back
// would give 1577.18 and not 1577.17.
const Line kCable{"27.32.13", "Kábel és csatlakozó", "2 db", 1577.17, "788,59 Ft/db", 27, "SZ-2024/0117", "", 0};
const Line kCorrection{"61.10.43", "Díjcsomag korrekció (Gyors 100)", "1 hó", -1574.80, "-1 574,80 Ft/hó", 27,
                       "SZ-2024/0117", "orsi.arpad", kPackageCorrection};

// The payer and the provider as every fixture document prints them.
void Parties(TInvoice& i) {
  // The same provider texts are set again under the Szolg keys in FixtureSettings; change both
  // together, or an invoice and the settings it prints with will disagree.
  i.FClientName = kFixturePayer;
  i.FClientAddress1 = QStringLiteral("2000 Szentendre");
  i.FClientAddress2 = QStringLiteral("Szőlő utca 7. fsz. 2.");
  i.FProviderName = kFixtureProvider;
  i.FProviderAddress1 = QStringLiteral("2000 Szentendre");
  i.FProviderAddress2 = QStringLiteral("Dunakorzó 12.");
  i.FProviderPhone = QStringLiteral("+36 26 555 0100");
  i.FProviderBank = QStringLiteral("OTP Bank Nyrt.");
  i.FProviderAccount = QStringLiteral("11773016-01234565-00000000");
  i.FProviderTaxNumber = QStringLiteral("24681353-2-13");
  i.FPayerId = 1017;
}

// Derives the totals from the items, so it has to run after the last change to FItems, FPayMode,
// FIssueDate and FSerial. The four common lines add up to 12409.9955 gross.
void Finish(TInvoice& inv) {
  double gross = 0;
  for (const auto& it : inv.FItems) gross += it->FGross;
  inv.FTotal = int(RoundInvoiceTotal(gross, inv.FPayMode, false));
  // The difference between the whole-number total and the exact sum: a total of 12410 over
  // 12409.9955 leaves 0.0045.
  inv.FRounding = inv.FTotal - gross;
  inv.FTotalText = SzamToText(inv.FTotal);
  inv.FToSettle = inv.FTotal;
  inv.FNumberText = YearSerialText(inv.FIssueDate.year(), inv.FSerial);
  inv.FYear = inv.FIssueDate.year();
  inv.SortItems();
}

}  // namespace

// Listed in the order of the enum; a new kind must be added here as well, or loops over this list
// will pass it by.
const QList<InvoiceKind>& AllInvoiceKinds() {
  static const QList<InvoiceKind> kinds = {InvoiceKind::Transfer,  InvoiceKind::Cash,    InvoiceKind::Cheque,
                                           InvoiceKind::Tc51Cheque, InvoiceKind::EInvoice, InvoiceKind::Storno,
                                           InvoiceKind::Correction, InvoiceKind::MultiPage};
  return kinds;
}

// The enum value is the index into the names, so they must stay in the enum's order with one entry
// for each kind: Storno is 5 and gives "storno".
QString KindName(InvoiceKind kind) {
  static const char* const names[] = {"atutalas", "keszpenz", "csekk", "csekk_tc51",
                                      "eszamla",  "storno",   "korrekcios", "tobboldalas"};
  return QString::fromLatin1(names[int(kind)]);
}

// Load runs first because it fills in the defaults; the company name and the values below then
// replace some of them.
std::unique_ptr<TSystemSettings> FixtureSettings(bool tc51) {
  auto s = std::make_unique<TSystemSettings>(nullptr);
  s->Load();  // every key, with the program's defaults; there is no database here
  s->SetCompanyValue(QStringLiteral("CompanyName"), kFixtureProvider, true);
  // Keys are read as Latin-1 and values as UTF-8, since the values hold accented letters and the
  // keys do not.
  const struct {
    const char* key;
    const char* value;
  } values[] = {
      {"SzolgCim1", "2000 Szentendre"},
      {"SzolgCim2", "Dunakorzó 12."},
      {"SzolgTel", "+36 26 555 0100"},
      {"SzolgAdoszam", "24681353-2-13"},
      {"SzolgBank", "OTP Bank Nyrt."},
      {"SzolgBankszamla", "11773016-01234565-00000000"},
      {"SzolgCount", "2"},
      {"SzolgAFA", "27"},
      {"SzolgPostAddrOnInvoice", "1"},
      {"SzolgSzerzText", "A számlát a Dunapart Net Demó Kft. állította ki.\r\nÜgyfélszolgálat: hétköznap 8-17 óráig, "
                         "+36 26 555 0100, ugyfelszolgalat@dunapart-demo.hu"},
      {"hide_auth_on_inv", "0"},
      {"tc51_oc_code", "76"},
      {"tc51_nyomda", "12"},
      {"tc51_rsakey", "-----BEGIN RSA PUBLIC KEY-----\r\nTESZTKULCS\r\n-----END RSA PUBLIC KEY-----"},
  };
  for (const auto& v : values) s->GetSetting(QString::fromLatin1(v.key)).SetValue(QString::fromUtf8(v.value));
  s->GetSetting(QStringLiteral("tc51_enabled")).SetBoolean(tc51);
  return s;
}

// Starts from data common to the kinds, then applies what sets the kind apart: simple fields in
// the switch, rewritten items in the blocks after it, totals at the end.
std::unique_ptr<TInvoice> FixtureInvoice(InvoiceKind kind) {
  auto inv = std::make_unique<TInvoice>();
  TInvoice& i = *inv;
  // The enum value is added to both numbers, so each kind has its own: Transfer gets 9001 and 117,
  // MultiPage 9008 and 124. Reordering the enum renumbers the documents.
  i.FInvoiceId = 9001 + int(kind);
  i.FSerial = 117 + int(kind);
  i.FIssueDate = kIssue;
  i.FFulfilmentDate = kDue;
  i.FDueDate = kDue;
  i.FPeriodStart = kStart;
  i.FPeriodEnd = kEnd;
  Parties(i);
  i.FPostalName = QStringLiteral("Őrsi Ügyes Árpádné");
  i.FPostalAddress1 = QStringLiteral("2011 Budakalász");
  i.FPostalAddress2 = QStringLiteral("Klisovác utca 19.");
  i.FClientPid = 4711;
  i.FPayerReference = QStringLiteral("4711");
  i.FPrintMax = 2;
  i.FBalance = 0;
  i.FOverdue = 0;
  i.FLocationId = 117;
  i.FCreator = QStringLiteral("Demó Dóra (demo)");
  const bool chequeLike = kind == InvoiceKind::Cheque || kind == InvoiceKind::Tc51Cheque || kind == InvoiceKind::MultiPage;
  i.FPayMode = chequeLike ? kPayModeCheque : kPayModeTransfer;
  // Each Item call makes a new object, so the changes made below for one kind never reach the
  // shared constants.
  for (const Line* l : {&kInternet, &kStaticIp, &kPhone, &kDiscount}) i.AddItem(Item(*l));
  switch (kind) {
    case InvoiceKind::Transfer:
      i.FOverdue = 3500;
      i.FExtraComment = QStringLiteral("Kérjük, az átutalás közleményében tüntesse fel a számlaszámot.");
      break;
    case InvoiceKind::Cash:
      i.FPayMode = kPayModeCash;
      // A fifth line of 2003.0059 gross raises the sum to 14413.0014, which Finish then rounds
      // with the cash pay mode set just above.
      i.AddItem(Item(kCable));
      break;
    case InvoiceKind::Cheque: i.FBalance = 1200; break;
    case InvoiceKind::Tc51Cheque:
    case InvoiceKind::MultiPage:
      i.FTC51Counter = 123;
      i.FQrCode = QStringLiteral("TESZT NEM ERVENYES 1F3A5C7E9B2D4F6A8C0E1F3A5C7E9B2D");
      break;
    case InvoiceKind::EInvoice:
      i.FPayMode = 4;
      i.FEInvoice = 1;
      i.FTaxNumber = QStringLiteral("Adószám: 68791234-1-33");
      break;
    // Nothing to set at this point; both kinds change their items in the blocks after the switch.
    case InvoiceKind::Storno:
    case InvoiceKind::Correction: break;
  }
  if (kind == InvoiceKind::Storno) {
    // The amounts change sign but the texts do not, so quantities and unit prices still read as on
    // the original. Finish then sums to -12409.9955.
    for (auto& it : i.FItems) {
      it->FNet = -it->FNet;
      it->FVat = -it->FVat;
      it->FGross = -it->FGross;
    }
    i.FStorno = 1;
    // Serial 117 in 2024 is the Transfer fixture's number, which makes that invoice the one
    // referred to here and in the Correction block.
    i.FStornoCode = 117;
    i.FStornoedNumberText = QStringLiteral("2024/000117");
    i.FStornoDate = kIssue;
    i.FComment = QStringLiteral("Téves címre kiállított számla sztornója");
  }
  if (kind == InvoiceKind::Correction) {
    // The four common lines go, leaving a single negative line of -1999.996 gross.
    i.FItems.clear();
    i.AddItem(Item(kCorrection));
    i.FCorrection = true;
    i.FStornoCode = 117;
    i.FStornoedNumberText = QStringLiteral("2024/000117");
    i.FAdditionalComment = QStringLiteral("Díjcsomag-váltás visszamenőleg, március 1-jétől.");
  }
  if (kind == InvoiceKind::MultiPage) {
    i.FItems.clear();
    static const char* const contracts[] = {"SZ-2024/0117", "SZ-2024/0118", "SZ-2024/0119", "SZ-2024/0120"};
    static const char* const services[] = {"Internet előfizetés – Gyors 100", "Statikus IP cím", "Telefon alapdíj",
                                           "Hívásforgalom – belföld", "Hívásforgalom – mobil", "IPTV alapcsomag",
                                           "IPTV Sport kiegészítő", "Wifi-router bérleti díj", "Tárhely 10 GB",
                                           "E-mail fiók bővítés"};
    // Forty lines in place of the common four: ten for each of four contracts, with the ten
    // services repeating in each. The nets run from 500 to 1962.50 and add up to 49250, or
    // 62547.50 with VAT.
    for (int n = 0; n < 40; ++n) {
      Line l = kInternet;
      l.contract = contracts[n / 10];
      l.name = services[n % 10];
      l.net = 500.0 + 37.5 * n;
      // Counts down from 100 to 61, so no two lines share a package number and they are added in
      // descending order.
      l.package = 100 - n;
      // Index 2 is the telephone service, so only that line of each contract carries a call
      // number.
      l.special = n % 10 == 2 ? "Hívószám: +36 26 555 0177" : "";
      auto item = Item(l);
      // Replaces the text copied from kInternet, which would still show 7 795,28. The quantity is
      // one month, so the unit price equals the net.
      item->FUnitPriceText = FormatMoney(l.net) + QStringLiteral(" Ft/hó");
      i.AddItem(std::move(item));
    }
  }
  Finish(i);
  // Must follow Finish, which sets FToSettle to the full total and would undo the deduction. The
  // 1200 is the FBalance given to this kind in the switch.
  if (kind == InvoiceKind::Cheque) i.FToSettle = i.FTotal - 1200;  // an earlier overpayment credited
  return inv;
}

// A kind other than kInvoicePayIn takes the pay-out values. There are no items to add up, so
// Finish is not used and the total is given outright.
std::unique_ptr<TInvoice> FixtureReceipt(int kind) {
  auto r = std::make_unique<TInvoice>();
  r->FKind = kind;
  r->FInvoiceId = kind == kInvoicePayIn ? 9101 : 9102;
  r->FSerial = kind == kInvoicePayIn ? 42 : 7;
  r->FIssueDate = kDue;
  r->FNumberText = (kind == kInvoicePayIn ? QStringLiteral("P") : QStringLiteral("K")) +
                   YearSerialText(kDue.year(), r->FSerial);
  Parties(*r);
  r->FPayMode = kPayModeCash;
  // The pay-in matches the four common lines, 12409.9955 in whole forints, and names 2024/000117,
  // the Transfer fixture's number. The pay-out is negative.
  r->FTotal = kind == kInvoicePayIn ? 12410 : -5000;
  r->FTotalText = SzamToText(r->FTotal);
  r->FReceiptInvoiceCode = kind == kInvoicePayIn ? QStringLiteral("2024/000117") : QStringLiteral("2024/000119");
  return r;
}

// Columns not listed in values stay null strings. Each index must lie between 0 and kCount - 1,
// and when one is given twice the later text wins.
std::unique_ptr<TCachedInvoice> CachedRow(const QList<QPair<int, QString>>& values) {
  QStringList names, texts;
  for (int i = 0; i < cached_col::kCount; ++i) {
    // Column names are mere placeholders made from the position: c0, c1 and so on.
    names << QStringLiteral("c%1").arg(i);
    texts << QString();
  }
  for (const auto& v : values) texts[v.first] = v.second;
  return std::make_unique<TCachedInvoice>(TInvoiceLayout::Cached, texts, names);
}

// payMode goes into the default pay mode column, while the invoice's own pay mode column holds -1.
// The postal code has its own column here, where FixtureInvoice joins it to the town.
std::unique_ptr<TCachedInvoice> FixtureCachedInvoice(int payMode) {
  auto inv = CachedRow({{cached_col::kClientId, "1017"},
                        {cached_col::kClientName, kFixturePayer},
                        {cached_col::kClientCity, "2000 Szentendre"},
                        {cached_col::kClientAddress, "Szőlő utca 7. fsz. 2."},
                        {cached_col::kPostalSwitch, "1"},
                        {cached_col::kPostalName, "Őrsi Ügyes Árpádné"},
                        {cached_col::kPostalLine1, "Budakalász"},
                        {cached_col::kPostalLine2, "Klisovác utca 19."},
                        {cached_col::kPostalZip, "2011"},
                        {cached_col::kPayer, "0"},
                        {cached_col::kDefaultPayMode, QString::number(payMode)},
                        {cached_col::kPayMode, "-1"},
                        {cached_col::kIssueDate, "2024-03-05"},
                        {cached_col::kDueDate, "2024-03-13"},
                        {cached_col::kFulfilmentDate, "2024-03-13"},
                        {cached_col::kContractNumber, "SZ-2024/0117"},
                        {cached_col::kPeriodStart, "2024-03-01"},
                        {cached_col::kPeriodEnd, "2024-03-31"},
                        {cached_col::kLocationId, "117"},
                        {cached_col::kHideBalance, "0"},
                        {cached_col::kClientType, "private"},
                        {cached_col::kShowPeriod, "1"},
                        {cached_col::kEuPartner, "0"},
                        {cached_col::kHideLocationInfo, "0"},
                        {cached_col::kCorrectedYear, "0"}});
  // The three items repeat the codes and names of kInternet, kStaticIp and kCable, so the cached
  // and the issued fixtures describe the same services. Only the first is a period item with
  // dates; the other two are quantity items.
  auto package = std::make_unique<TInvItem>(12, 31);
  package->FItemType = kItemPeriod;
  package->FUnitPrice = 7795.28;
  package->FStartDate = kStart;
  package->FEndDate = kEnd;
  package->FPackageVat = 5;  // an internet package: the rate of its year
  package->FCode = QStringLiteral("61.10.43");
  package->FName = QStringLiteral("Internet előfizetés – Gyors 100");
  package->FContractNumber = QStringLiteral("SZ-2024/0117");
  package->FLoginText = QStringLiteral("orsi.arpad");
  inv->AddItem(std::move(package));
  auto ip = std::make_unique<TInvItem>(kPackageStaticIp, 1);
  ip->FItemType = kItemQuantity;
  ip->FUnitPrice = 1181.10;
  ip->FExtraPrice = 1181.10;
  ip->FCode = QStringLiteral("64.20");
  ip->FName = QStringLiteral("Statikus IP cím");
  ip->FContractNumber = QStringLiteral("SZ-2024/0117");
  inv->AddItem(std::move(ip));
  auto cable = std::make_unique<TInvItem>(0, 2);
  cable->FItemType = kItemQuantity;
  cable->FExtraItemId = 5;
  cable->FUnitPrice = 788.59;
  cable->FVatRate = 27;
  cable->FUnit = QStringLiteral("db");
  cable->FCode = QStringLiteral("27.32.13");
  cable->FName = QStringLiteral("Kábel és csatlakozó");
  cable->FContractNumber = QStringLiteral("SZ-2024/0117");
  inv->AddItem(std::move(cable));
  return inv;
}

}  // namespace ledvik::test
