// The template variables of issued and cached invoices and of receipts: a
// table per kind over the fixtures, and the cases where the rules turn (the
// cheque with nothing due, cash rounding, TC51 off, hidden logins, stored
// number texts, exact names).
#include "data/InvoicePrintValues.h"

#include <gtest/gtest.h>

#include "core/CheckDigits.h"
#include "core/Constants.h"
#include "core/Numbers.h"
#include "tests/support/InvoiceFixtures.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;
using test::InvoiceKind;

namespace {

// One row of an expectation table. line is the index of the invoice line asked for and goes along
// with header names too, which simply leave it at 0; expected is UTF-8, so it has to pass through
// fromUtf8 before a comparison.
struct Case {
  const char* name;
  int line;
  const char* expected;
};

// Builds new settings and a new print context for each test, so a test may change a setting or the
// context without undoing it. Issued and Cached ask one variable of an invoice, and Check runs a
// whole table through the one that fits the invoice's type.
class PrintValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = test::FixtureSettings();
    // The context points at the object the unique_ptr owns. A test that flips a setting through
    // settings therefore changes the next look-up, while one that replaced the pointer would also
    // have to set ctx.settings again.
    ctx.settings = settings.get();
    ctx.invoice.settings.SzolgAFA = 27;
    // Both large tables expect this number back under TOTALPAGES, so changing it means changing
    // them too.
    ctx.totalPages = 2;
  }
  QString Issued(const TInvoice& inv, const char* name, int line = 0) const {
    return inv.GetPrintValue(QString::fromUtf8(name), line, ctx);
  }
  QString Cached(TCachedInvoice& inv, const char* name, int line = 0) const {
    return inv.GetPrintValue(QString::fromUtf8(name), line, ctx);
  }
  void Check(const TInvoice& inv, const std::vector<Case>& cases) const {
    for (const Case& c : cases) EXPECT_EQ(Issued(inv, c.name, c.line), QString::fromUtf8(c.expected)) << c.name;
  }
  void Check(TCachedInvoice& inv, const std::vector<Case>& cases) const {
    for (const Case& c : cases) EXPECT_EQ(Cached(inv, c.name, c.line), QString::fromUtf8(c.expected)) << c.name;
  }

  // Declared before ctx, so it is destroyed after it and the context's pointer never outlives the
  // settings.
  std::unique_ptr<TSystemSettings> settings;
  TPrintContext ctx;
};

}  // namespace

TEST_F(PrintValuesTest, IssuedTransferInvoice) {
  auto inv = test::FixtureInvoice(InvoiceKind::Transfer);
  // Lines after sorting: the two packages of SZ-2024/0117 (internet, then
  // the discount and the static IP line), then the phone line of SZ-2024/0118.
  ASSERT_EQ(inv->ItemCount(), 4);
  // The total is pinned first because SUM, SUMREND, the words and the starred amounts in the table
  // all rest on it: a changed fixture stops here with one clear failure instead of many.
  const QString total = QString::number(inv->FTotal);
  ASSERT_EQ(total, "12410");
  // The first line shows the rounding: 7795.28 x 27 % = 2104.7256, printed as 2 104,73, and
  // 7795.28 + 2104.73 = 9900.01. SUMTEXT2 breaks after the hyphen of the words, and SUMTEXT21 and
  // SUMTEXT22 are its two halves. befizazon2 is befizazon with one digit more; the 0 agrees with
  // Luhn's rule, where 2024000117 gives 5+1+2+8+2+2 = 20. The postal names give the postal address
  // with and without the underscore, which the cached kind does not do.
  Check(*inv, {
      {"peldany", 0, "1"}, {"osszpeldany", 0, "2"}, {"eredeti", 0, "Eredeti "},
      {"companyname", 0, "Dunapart Net Demó Kft."}, {"companyaddress1", 0, "2000 Szentendre"},
      {"companybankszamla", 0, "11773016-01234565-00000000"}, {"adoszam", 0, "24681353-2-13"},
      {"clientname", 0, "Őrsi Ügyes Árpád"}, {"clientname_post", 0, "Őrsi Ügyes Árpádné"},
      {"clientaddress1_post", 0, "Budakalász"}, {"clientaddress2_post", 0, "Klisovác utca 19."},
      {"clientirsz_post", 0, "2011"}, {"clientnamepost", 0, "Őrsi Ügyes Árpádné"},
      {"clientaddress1post", 0, "Budakalász"}, {"clientirsz2post", 0, "2011"},
      {"clientaddress1city", 0, "Szentendre"}, {"clientaddress1irszam", 0, "2000"},
      {"utalasmod", 0, "Átutalás"}, {"szamlakelt", 0, "2024.03.05"}, {"fizhat", 0, "2024.03.13"},
      {"szamlaszam", 0, "2024/000117"}, {"sz1", 0, "2024"}, {"sz2", 0, "000117"},
      {"szj", 0, "61.10.43"}, {"termeknev", 0, "Internet előfizetés – Gyors 100\r(2024.03.01 - 2024.03.31)"},
      {"menny", 0, "1 hó"}, {"egys", 0, "7 795,28 Ft/hó"}, {"hc", 0, "0 Ft"}, {"netto", 0, "7 795,28"},
      {"AFA", 0, "27%"}, {"AFASum", 0, "2 104,73"}, {"brutto", 0, "9 900,01"},
      {"ctrnr", 0, "Szerződés száma: SZ-2024/0117"}, {"username", 0, ", Felhasználó név: orsi.arpad"},
      {"special_text", 3, "Hívószám: +36 26 555 0177"},
      {"SUM", 0, "12 410 Ft"}, {"SUMREND", 0, "12 410 Ft"}, {"SUMTEXT", 0, "tizenkettöezer-négyszáztíz"},
      {"SUM2", 0, "***12410***"}, {"SUMTEXT2", 0, "*TIZENKETTÖEZER-\r\nNÉGYSZÁZTÍZ*"},
      {"SUMTEXT21", 0, "*TIZENKETTÖEZER-"}, {"SUMTEXT22", 0, "NÉGYSZÁZTÍZ*"},
      {"befizazon", 0, "2024000117"}, {"befizazon2", 0, "20240001170"}, {"TOTALPAGES", 0, "2"},
      {"szolgido", 0, "2024.03.01 - 2024.03.31"}, {"folyoszamlaertek", 0, "0 Ft"},
      {"folyoszamlaszoveg", 0, "E számlán kívül fennálló tartozás: "},
      {"lejarttartozasszoveg", 0, "Lejárt tartozás: "}, {"lejarttartozas", 0, "3500 Ft"},
      {"storno", 0, ""}, {"stornotext", 0, " "}, {"cegadoszam", 0, " "}, {"db_id", 0, "[1017 / 4711]"},
      {"csopbesztext", 0, "\r\nPartner azonosító: [1017 / 4711]"}, {"lawtext", 0, ""},
      {"invcomment", 0, "Kérjük, az átutalás közleményében tüntesse fel a számlaszámot."},
      {"beszedesre_jogosult", 0, " "},
  });
  // Compared with the program's own text, so a new version needs no change here.
  EXPECT_EQ(Issued(*inv, "progver"), VersionText());
  // The issued text opens with two line breaks, whereas the cached one starts directly with the
  // sentence.
  EXPECT_TRUE(Issued(*inv, "szerzodesszoveg").startsWith("\r\n\r\nA számlát a Dunapart Net Demó Kft."));
  EXPECT_TRUE(Issued(*inv, "AFARESZLET").contains("27%")) << Issued(*inv, "AFARESZLET").toStdString();
}

// The postal cheque codes of an issued invoice with serial 123: reference
// 4711 with its Luhn digit, the serial 0000123 with its weighted digit.
TEST_F(PrintValuesTest, IssuedTc51ChequeCodes) {
  auto inv = test::FixtureInvoice(InvoiceKind::Tc51Cheque);
  // The x names give the bare digits, the others put them in angle brackets after a leading space.
  // The sum is filled up with zeros to nine digits, 12410 becoming 000012410, and the account
  // number loses its hyphens. The cached kind prints its brackets without the leading space.
  Check(*inv, {
      {"utalasmod", 0, "Csekk"}, {"tc51_bankszamla", 0, "11773016-01234565-00000000"},
      {"tc51_company", 0, "Dunapart Net Demó Kft."}, {"tc51_addr1", 0, "2000 Szentendre"},
      {"tc51_counter", 0, " <00001234>"}, {"tc51_counterx", 0, "00001234"}, {"tc51_51", 0, " <51>"},
      {"tc51_51x", 0, "51"}, {"tc51_oc", 0, " <76>"}, {"tc51_nyomda", 0, " <012>"}, {"tc51_nyomdax", 0, "012"},
      {"tc51_sum", 0, " <000012410>"}, {"tc51_befizazon", 0, " <000000000000000000047118>"},
      {"tc51_bankszamla2", 0, " <117730160123456500000000>"},
  });
  // The check codes: the recursive modulo-10 code of each code line's digits.
  const auto cvd = [](const char* digits) {
    // The code is filled up to two digits, so 7 would read <07>. The digits go in without the
    // brackets and spaces that the single variables carry.
    return QStringLiteral("<%1>").arg(RecursiveMod10Code(QString::fromLatin1(digits)), 2, 10, QLatin1Char('0'));
  };
  // The adjacent literals join into one string: reference, sum, then the two short codes. The
  // order matters, since a recursive code depends on each digit's place.
  EXPECT_EQ(Issued(*inv, "tc51_cvd1"), cvd("000000000000000000047118" "000012410" "76" "51"));
  // The second line joins the account's 24 digits, the counter's 8, then 012 and 51, which makes
  // 37 digits.
  EXPECT_EQ(Issued(*inv, "tc51_cvd2"), cvd("117730160123456500000000" "00001234" "012" "51"));
}

TEST_F(PrintValuesTest, IssuedChequeWithNothingDuePrintsStars) {
  auto inv = test::FixtureInvoice(InvoiceKind::Cheque);
  // FTotal stays at 12410, so the stars, the 0 Ft and the zero cheque sum show that these names
  // follow the amount still due and not the total.
  inv->FToSettle = 0;
  Check(*inv, {{"SUM2", 0, "********"}, {"SUMTEXT2", 0, "**********"}, {"SUMTEXT21", 0, "**********"},
               {"SUMTEXT22", 0, "**********"}, {"SUMREND", 0, "0 Ft"}, {"tc51_sum", 0, " <000000000>"}});
  // A negative amount counts as nothing due here: SUMREND stops at 0 Ft, while the correction
  // invoice below keeps its minus.
  inv->FToSettle = -300;  // an overpaid cheque invoice
  Check(*inv, {{"SUM2", 0, "********"}, {"SUMREND", 0, "0 Ft"}});
}

TEST_F(PrintValuesTest, IssuedStornoAndCorrectionTexts) {
  auto storno = test::FixtureInvoice(InvoiceKind::Storno);
  // SUM and its words keep the total's sign although nothing is due. SUM2 reads ***0*** and not a
  // row of stars, because the filler belongs to the cheque pay mode.
  Check(*storno, {{"storno", 0, "Számlával egy tekintet alá eső okirat"},
                  {"stornotext", 0, "A számla a 2024/000117 számú számla stornója.\r\nMegjegyzés: Téves címre kiállított számla sztornója"},
                  {"SUM", 0, "-12 410 Ft"}, {"SUMTEXT", 0, "minusz tizenkettöezer-négyszáztíz"},
                  {"SUMREND", 0, "0 Ft"}, {"SUM2", 0, "***0***"}});
  auto correction = test::FixtureInvoice(InvoiceKind::Correction);
  // The words for 2000 have no hyphen, so SUMTEXT2 stays on one line, with a star at each end.
  Check(*correction, {{"stornotext", 0, "A számla a 2024/000117 számú számla korrekciója.\r\nMegjegyzés: Díjcsomag-váltás visszamenőleg, március 1-jétől."},
                      {"SUMREND", 0, "-2 000 Ft"}, {"SUMTEXT2", 0, "*MINUSZ KETTÖEZER*"}, {"storno", 0, ""}});
  // Overpayments: credited earlier, or booked by this invoice.
  auto inv = test::FixtureInvoice(InvoiceKind::Transfer);
  // 12410 - 1200 = 11210 is left to pay, and the text names the difference between total and
  // amount due as credited earlier.
  inv->FToSettle = inv->FTotal - 1200;
  EXPECT_EQ(Issued(*inv, "stornotext"), "A számlához jóváírtunk 1200 Ft összeget korábban keletkezett túlfizetései alapján.");
  // The amount due is still 1200 short of the total, yet the text now speaks of 800: a booked
  // overpayment takes precedence over the earlier credit.
  inv->FCredited = 800;
  EXPECT_EQ(Issued(*inv, "stornotext"), "A számla kiállítása során Önnek 800 Ft túlfizetést könyveltünk el.");
}

TEST_F(PrintValuesTest, StoredNumberTextIsPrintedAndSplit) {
  auto inv = test::FixtureInvoice(InvoiceKind::Transfer);
  // Neither the prefix nor the serial matches the fixture's year and serial, so the values can
  // come only from the stored text, cut at the slash.
  inv->FNumberText = "DNB2024/000042";
  Check(*inv, {{"szamlaszam", 0, "DNB2024/000042"}, {"sz1", 0, "DNB2024"}, {"sz2", 0, "000042"}});
  // Without a stored text the number is built from the year and the serial, filled up to six
  // digits: 117 becomes 000117.
  inv->FNumberText.clear();
  Check(*inv, {{"szamlaszam", 0, "2024/000117"}, {"sz1", 0, "2024"}, {"sz2", 0, "000117"}});
}

TEST_F(PrintValuesTest, NamesAreExactAndUnknownOnesShow) {
  auto inv = test::FixtureInvoice(InvoiceKind::Transfer);
  auto cached = test::FixtureCachedInvoice(0);
  // "sum" and "Szamlaszam" differ from valid names in case alone. The issued kind answers an
  // unknown name with <error>, the cached one with "-", which is also what a preview prints for a
  // number it does not have yet.
  for (const char* name : {"Szamlaszam", "SZAMLASZAM", "sum", "page#", "PAGE#x", "clientName", "nincs_ilyen"}) {
    EXPECT_EQ(Issued(*inv, name), "<error>") << name;
    EXPECT_EQ(Cached(*cached, name), "-") << name;
  }
  // A line variable outside the lines.
  EXPECT_EQ(Issued(*inv, "termeknev", 99), "<error>");
  // The index is checked at both ends: 99 lies past the last line, -1 before the first.
  EXPECT_EQ(Cached(*cached, "termeknev", -1), "-");
}

TEST_F(PrintValuesTest, Tc51OffEmptiesEveryTc51NameButNotTheCollector) {
  settings->GetSetting("tc51_enabled").SetBoolean(false);
  auto inv = test::FixtureInvoice(InvoiceKind::Tc51Cheque);
  // Another company's id is what makes beszedesre_jogosult print its sentence; the transfer
  // fixture, left with its own company, gives a single space.
  inv->FCompanyId = 2;
  auto cached = test::FixtureCachedInvoice(1);
  // The cached invoice is set apart by its company name, where the issued one above uses the id.
  cached->SetTextAt(cached_col::kCompanyName, "Második Szolgáltató Kft.");
  for (const char* name : {"tc51_bankszamla", "tc51_company", "tc51_addr1", "tc51_addr2", "tc51_counter",
                           "tc51_counterx", "tc51_51", "tc51_51x", "tc51_oc", "tc51_nyomda", "tc51_nyomdax",
                           "tc51_sum", "tc51_befizazon", "tc51_bankszamla2", "tc51_cvd1", "tc51_cvd2"}) {
    // The names stay known when TC51 is off: they give an empty text, not the <error> or "-" of an
    // unknown name.
    EXPECT_EQ(Issued(*inv, name), "") << name;
    EXPECT_EQ(Cached(*cached, name), "") << name;
  }
  EXPECT_EQ(Issued(*inv, "beszedesre_jogosult"), "Beszedésre jogosult: Dunapart Net Demó Kft.");
  EXPECT_EQ(Cached(*cached, "beszedesre_jogosult"), "Beszedésre jogosult: Dunapart Net Demó Kft.");
}

TEST_F(PrintValuesTest, HiddenLoginsOnBothKinds) {
  auto inv = test::FixtureInvoice(InvoiceKind::Transfer);
  auto cached = test::FixtureCachedInvoice(0);
  // Read before the setting changes, so the empty text below is known to come from the setting.
  EXPECT_EQ(Cached(*cached, "username"), ", Felhasználó név: orsi.arpad");
  settings->GetSetting("hide_auth_on_inv").SetBoolean(true);
  EXPECT_EQ(Issued(*inv, "username"), "");
  EXPECT_EQ(Cached(*cached, "username"), "");
  // The setting hides the login alone; the contract number stays.
  EXPECT_EQ(Issued(*inv, "ctrnr"), "Szerződés száma: SZ-2024/0117");
  // Switched off again so that the next part tests the location flag by itself. That flag hides
  // the contract number as well as the login.
  settings->GetSetting("hide_auth_on_inv").SetBoolean(false);
  inv->FHideLocationInfo = 1;
  cached->SetTextAt(cached_col::kHideLocationInfo, "1");
  for (const char* name : {"username", "ctrnr"}) {
    EXPECT_EQ(Issued(*inv, name), "") << name;
    EXPECT_EQ(Cached(*cached, name), "") << name;
  }
}

// A preview has no serial, so the number and payment reference print dashes. The postal names
// without an underscore give the home address here, those with one the postal address.
TEST_F(PrintValuesTest, CachedPreviewOfATransferInvoice) {
  // Each line is rounded before the sum: 7795.28 x 5 % = 389.764 gives 389,76 and a gross of 8
  // 185,04; 1181.10 x 1.27 gives 1 500,00; 2 x 788.59 = 1577.18 gives 2 003,02. Together they make
  // 11 688,06, printed as 11 688 Ft.
  auto inv = test::FixtureCachedInvoice(0);
  // 7795.28 net at the internet rate of 2024 (5 %), 1181.10 + 2 x 788.59 at 27 %: 11 688,06 gross.
  Check(*inv, {
      {"peldany", 0, "1"}, {"osszpeldany", 0, "2"}, {"eredeti", 0, "preview"},
      {"companyname", 0, "Dunapart Net Demó Kft."}, {"companyaddress2", 0, "Dunakorzó 12."},
      {"adoszam", 0, "24681353-2-13"}, {"clientname", 0, "Őrsi Ügyes Árpád"},
      {"clientname_post", 0, "Őrsi Ügyes Árpádné"}, {"clientaddress1_post", 0, "Budakalász"},
      {"clientirsz_post", 0, "2011"}, {"clientaddress2_post", 0, "Klisovác utca 19."},
      {"clientnamepost", 0, "Őrsi Ügyes Árpád"}, {"clientaddress1post", 0, "Szentendre"},
      {"clientirsz2post", 0, "2000"}, {"clientaddress1city", 0, "Szentendre"},
      {"clientaddress1irszam", 0, "2000"}, {"utalasmod", 0, "Átutalás"}, {"szamlakelt", 0, "2024.03.05"},
      {"teljesitesdatum", 0, "2024.03.13"}, {"szamlaszam", 0, "-/-"}, {"sz1", 0, "-"}, {"sz2", 0, "-"},
      {"befizazon", 0, "-"}, {"befizazon2", 0, "-"}, {"szj", 0, "61.10.43"},
      {"menny", 0, "1 hó"}, {"egys", 0, "7 795,28 Ft/hó"}, {"netto", 0, "7 795,28"}, {"AFA", 0, "5%"},
      {"AFASum", 0, "389,76"}, {"brutto", 0, "8 185,04"}, {"AFA", 1, "27%"}, {"menny", 1, "1 db"}, {"egys", 1, "1 181,10 Ft/db"}, {"netto", 1, "1 181,10"},
      {"menny", 2, "2 db"}, {"egys", 2, "788,59 Ft/db"}, {"netto", 2, "1 577,18"}, {"brutto", 2, "2 003,02"},
      {"hc", 0, "0 Ft"}, {"ctrnr", 0, "Szerződés száma: SZ-2024/0117"},
      {"SUM", 0, "11 688 Ft"}, {"SUMREND", 0, " -"}, {"SUMTEXT", 0, "tizenegyezer-hatszáznyolcvannyolc"},
      {"SUM2", 0, "***11688***"}, {"SUMTEXT21", 0, "*TIZENEGYEZER-"}, {"SUMTEXT22", 0, "HATSZÁZNYOLCVANNYOLC*"},
      {"szolgido", 0, "2024.03.01 - 2024.03.31"}, {"folyoszamlaertek", 0, "0 Ft"},
      {"lejarttartozas", 0, " "}, {"lejarttartozasszoveg", 0, " "}, {"storno", 0, ""}, {"stornotext", 0, ""},
      {"csopbesztext", 0, "Ügyfél azonosító: [n/a]"}, {"cegadoszam", 0, " "}, {"db_id", 0, " [ n/a ]"},
      {"TOTALPAGES", 0, "2"}, {"tc51_counter", 0, "<00000000>"}, {"tc51_sum", 0, "<000011688>"},
      {"tc51_bankszamla2", 0, "117730160123456500000000"}, {"tc51_cvd1", 0, "<00>"},
      {"beszedesre_jogosult", 0, " "},
  });
  EXPECT_TRUE(Cached(*inv, "szerzodesszoveg").startsWith("A számlát a Dunapart Net Demó Kft."));
}

TEST_F(PrintValuesTest, CachedChequeWithNothingDuePrintsStars) {
  auto inv = test::FixtureCachedInvoice(1);
  // The cached total is worked out from the lines, so removing them brings the amount to 0 while
  // the pay mode stays a cheque.
  inv->ClearItems();
  // The rows of stars differ in length from the issued kind's: SUM2 is longer and the two half
  // lines are shorter. SUM still prints 0 Ft.
  Check(*inv, {{"utalasmod", 0, "Csekk"}, {"SUM2", 0, "***********"}, {"SUMTEXT2", 0, "**********"},
               {"SUMTEXT21", 0, "*****"}, {"SUMTEXT22", 0, "*****"}, {"SUM", 0, "0 Ft"}});
}

// Gross 1002.40 paid in cash is payable as 1000; the words say the rounding.
TEST_F(PrintValuesTest, CachedCashRoundingIsStated) {
  auto inv = test::FixtureCachedInvoice(2);
  inv->ClearItems();
  auto line = std::make_unique<TInvItem>(0, 1);
  line->FItemType = kItemQuantity;
  line->FExtraItemId = 9;
  line->FUnitPrice = 1002.40;
  // With no VAT the gross is exactly the unit price, which keeps the rounding difference at 2.40.
  line->FVatRate = 0;
  line->FUnit = "db";
  inv->AddItem(std::move(line));
  // The rounding touches the payable sum and its words, which state 1000 - 1002.40 = -2,40. The
  // cheque sum keeps the amount before cash rounding, 1002.
  Check(*inv, {{"utalasmod", 0, "Készpénz"}, {"SUM", 0, "1 000 Ft"},
               {"SUMTEXT", 0, "egyezer (Kerekítés: -2,40 Ft)"}, {"SUM2", 0, "***1000***"},
               {"tc51_sum", 0, "<000001002>"}});
  // By transfer the same invoice is payable as 1002 and says no rounding.
  inv->SetTextAt(cached_col::kPayMode, "0");
  Check(*inv, {{"SUM", 0, "1 002 Ft"}, {"SUMTEXT", 0, "egyezerkettö"}});
}

TEST_F(PrintValuesTest, CachedCorrectionAndOverpaymentTexts) {
  auto inv = test::FixtureCachedInvoice(0);
  // Cached columns hold text. An id other than 0 here selects the correction sentence; the number
  // and the comment fill it in.
  inv->SetTextAt(cached_col::kCorrectedId, "9001");
  inv->SetTextAt(cached_col::kCorrectedNumber, "2024/000117");
  inv->SetTextAt(cached_col::kAdditionalComment, "Csomagváltás");
  EXPECT_EQ(Cached(*inv, "stornotext"), "A számla a 2024/000117 számú számla korrekciója.\r\nMegjegyzés: Csomagváltás");
  // The corrected number is left in place, which shows that the id alone decides whether this is a
  // correction.
  inv->SetTextAt(cached_col::kCorrectedId, "0");
  inv->SetTextAt(cached_col::kAdditionalComment, "");
  auto refund = std::make_unique<TInvItem>(0, 1);
  refund->FItemType = kItemQuantity;
  refund->FExtraItemId = 9;
  // 11688.06 - 20000 = -8311.94, a negative total that the sentence states as an overpayment of
  // 8312 Ft, without the minus.
  refund->FUnitPrice = -20000;
  refund->FVatRate = 0;
  inv->AddItem(std::move(refund));
  EXPECT_EQ(Cached(*inv, "stornotext"), "A számla kiállítása során Önnek 8312 Ft túlfizetést könyveltünk el.");
}

TEST_F(PrintValuesTest, ReceiptValues) {
  auto payIn = test::FixtureReceipt(kInvoicePayIn);
  auto payOut = test::FixtureReceipt(kInvoicePayOut);
  // Pay-in and pay-out receipts differ in the letter before the number, P and K. The copy number
  // and the contract number are handed in by the caller and come back unchanged.
  EXPECT_EQ(ReceiptPrintValue(*payIn, "szlasz", 2, "SZ-2024/0117", ctx), "P2024/000042");
  EXPECT_EQ(ReceiptPrintValue(*payIn, "peldany", 2, "SZ-2024/0117", ctx), "2");
  EXPECT_EQ(ReceiptPrintValue(*payIn, "sum", 1, "", ctx), "12410 Ft, azaz tizenkettöezer-négyszáztíz Ft");
  EXPECT_EQ(ReceiptPrintValue(*payOut, "sum", 1, "", ctx), "5000 Ft, azaz ötezer Ft");
  EXPECT_EQ(ReceiptPrintValue(*payOut, "szlasz", 1, "", ctx), "K2024/000007");
  EXPECT_EQ(ReceiptPrintValue(*payIn, "szamlaszam", 1, "", ctx), "2024/000117");
  EXPECT_EQ(ReceiptPrintValue(*payIn, "ctrnr", 1, "SZ-2024/0117", ctx), "SZ-2024/0117");
  EXPECT_EQ(ReceiptPrintValue(*payIn, "szolgnev", 1, "", ctx), "Dunapart Net Demó Kft.");
  // Receipt names are matched by exact case as well.
  EXPECT_EQ(ReceiptPrintValue(*payIn, "Szlasz", 1, "", ctx), "<error>");
}

TEST(AmountWordsLine, SplitsAtTheFirstHyphen) {
  const struct {
    int amount;
    const char* line1;
    const char* line2;
  } cases[] = {
      {2500, "*kettöezer-", "ötszáz*"},
      {750, "*hétszázötven*", ""},
      {1002000, "*egymilliókettöezer*", ""},
      {123456, "*egyszázhuszonháromezer-", "négyszázötvenhat*"},
  };
  for (const auto& c : cases) {
    // The words come from SzamToText and are not typed in, so these rows also pin where it puts
    // its hyphens.
    const QString words = SzamToText(c.amount);
    EXPECT_EQ(AmountWordsLine(words, 1), QString::fromUtf8(c.line1)) << c.amount;
    EXPECT_EQ(AmountWordsLine(words, 2), QString::fromUtf8(c.line2)) << c.amount;
  }
}
