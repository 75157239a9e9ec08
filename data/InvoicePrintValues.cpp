/*
 * Turns the variable names of a print form into the text that goes on the paper, for an invoice
 * preview, an issued invoice and a receipt. For the first two, an entry point wraps the invoice,
 * the requested line and the print context in a small resolver, and Resolve finds the name in a
 * table of functions and calls the match. The tables are built once and hold no invoice data, so
 * one table serves any number of invoices. Line variables must be turned away before the lookup
 * when the line does not exist, because their functions use the item without a check. The preview
 * computes its figures on demand, while the issued invoice prints what was stored with it.
 * Receipts use a plain chain of name comparisons instead.
 */
#include "data/InvoicePrintValues.h"

#include <QHash>

#include <algorithm>
#include <functional>

#include "core/Basics.h"
#include "core/CheckDigits.h"
#include "core/Constants.h"
#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/ProgramLocale.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/Vocabulary.h"
#include "data/CachedInvoice.h"
#include "data/ChequeCodes.h"
#include "data/Folyoszamla.h"
#include "data/Invoice.h"

namespace ledvik {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Without a settings store this yields empty text, so a form can still be filled in; callers need
// no null check of their own.
QString Setting(const TPrintContext& c, const char* key) {
  return c.settings ? c.settings->GetSetting(QString::fromLatin1(key)).AsString() : QString();
}
// Gives 0 without settings, so a test such as "equals 1" fails and the feature stays off.
int SettingInt(const TPrintContext& c, const char* key) {
  return c.settings ? c.settings->GetSetting(QString::fromLatin1(key)).AsInteger() : 0;
}
// False without settings. Through Resolve this also blanks the tc51_ variables when no settings
// are given.
bool SettingOn(const TPrintContext& c, const char* key) {
  return c.settings && c.settings->GetSetting(QString::fromLatin1(key)).AsBoolean();
}
// The company value can be missing even when settings exist, so both pointers are tested before
// use.
QString CompanyName(const TPrintContext& c) {
  const TSettingElement* e = c.settings ? c.settings->GetCompanyValue(QStringLiteral("CompanyName")) : nullptr;
  return e ? e->AsString() : QString();
}

// An invalid date becomes empty text instead of a made-up day. DotPeriod does not check its ends,
// so its callers test both dates first.
QString DotDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy.MM.dd")) : QString(); }
QString DotPeriod(const QDate& start, const QDate& end) { return DotDate(start) + QStringLiteral(" - ") + DotDate(end); }
QString ShortDate(const QDate& d) { return ShortDateText(d); }
QString Forint(qint64 amount) { return QString::number(amount) + QStringLiteral(" Ft"); }
QString ThousandsForint(qint64 amount) { return FormatThousands(amount) + QStringLiteral(" Ft"); }
// The amount is narrowed to 32 bits for SzamToText, so it has to fit in that range.
QString UpperWords(qint64 amount) { return SzamToText(qint32(amount)).toUpper(); }
// Works on its own copy of the words. "KÉTEZER-ÖTSZÁZ" becomes "KÉTEZER-", a line break and
// "ÖTSZÁZ"; words without a dash come back unchanged.
QString BreakAfterFirstDash(QString words) {
  const qsizetype dash = words.indexOf(u'-');
  if (dash >= 0) words.insert(dash + 1, kCrLf);
  return words;
}
// The part after the first blank, or before it; empty without a blank.
QString AfterBlank(const QString& text) {
  // Splits at the first blank only, so "1117 Budapest Fő utca" gives "Budapest Fő utca".
  const qsizetype blank = text.indexOf(u' ');
  return blank < 0 ? QString() : text.mid(blank + 1);
}
// The flag decides what text without a blank means: the preview passes false and gets nothing, the
// issued invoice passes true and gets the whole text as the part before the blank.
QString BeforeBlank(const QString& text, bool wholeWithoutBlank) {
  const qsizetype blank = text.indexOf(u' ');
  return blank < 0 ? (wholeWithoutBlank ? text : QString()) : text.left(blank);
}

// "Szerződés száma: ..." and the login name of a line, unless the invoice
// hides location data (or, for the login, the settings hide it).
QString ContractText(bool hidden, const QString& contract) {
  if (hidden || contract.isEmpty()) return {};
  return QStringLiteral("Szerződés száma: ") + contract;
}
// The label starts with a comma when a contract number exists, so that it reads on from the text
// of ContractText. Both take the same hidden flag, so the comma cannot appear after a contract
// number that was hidden.
QString UserNameText(const TPrintContext& c, bool hidden, const QString& contract, const QString& login) {
  if (SettingOn(c, "hide_auth_on_inv") || hidden || login.isEmpty()) return {};
  return (contract.isEmpty() ? QStringLiteral("Felhasználó név: ") : QStringLiteral(", Felhasználó név: ")) + login;
}

// The payee account as the cheque's code line needs it.
QString AccountTrimmed(const TPrintContext& c) {
  // Drops one closing dash, which an account without its last group may end in; the dashes between
  // the groups stay.
  QString account = Setting(c, "SzolgBankszamla").trimmed();
  if (account.endsWith(u'-')) account.chop(1);
  return account;
}
// The account without its dashes. The issued invoice prints this form on the cheque and also feeds
// it to the second check code, so the two agree.
QString AccountDigits(const TPrintContext& c) { return Setting(c, "SzolgBankszamla").remove(u'-').trimmed(); }
// Padded with zeros on the left to three places, so a setting of "7" gives "007". The check code
// uses this same padded form.
QString Tc51Printery(const TPrintContext& c) { return StrPadLeftFixed(Setting(c, "tc51_nyomda"), 3, u'0'); }

// Maps a variable name to a function that gets the resolver at print time. Since the functions
// read through that argument, a changed setting shows at the next lookup without rebuilding the
// table.
template <class Resolver>
using Table = QHash<QString, std::function<QString(const Resolver&)>>;

// The variables both kinds print alike.
template <class Resolver>
void AddCommon(Table<Resolver>& t) {
  // Both tables call this before adding their own names. QHash::insert replaces an existing key,
  // so a table that adds one of these names afterwards overrides the shared version.
  t.insert("TOTALPAGES", [](const Resolver& r) { return QString::number(r.c.totalPages); });
  t.insert("progver", [](const Resolver&) { return VersionText(); });
  // Known but empty: the entry keeps the name from printing as the unknown marker.
  t.insert("lawtext", [](const Resolver&) { return QString(); });
  t.insert("tc51_bankszamla", [](const Resolver& r) { return AccountTrimmed(r.c); });
  t.insert("tc51_company", [](const Resolver& r) { return CompanyName(r.c); });
  t.insert("tc51_addr1", [](const Resolver& r) { return Setting(r.c, "SzolgCim1"); });
  t.insert("tc51_addr2", [](const Resolver& r) { return Setting(r.c, "SzolgCim2"); });
  t.insert("tc51_51x", [](const Resolver&) { return QStringLiteral("51"); });
  t.insert("tc51_nyomdax", [](const Resolver& r) { return Tc51Printery(r.c); });
}

// Names are matched exactly, including case. The tc51_ test comes before the lookup, so with that
// setting off even a tc51_ name that is in neither table gives empty text and not the unknown
// marker.
template <class Resolver>
QString Resolve(const Table<Resolver>& table, const Resolver& r, const QString& name, const QString& unknown) {
  if (name.startsWith(QLatin1String("tc51_")) && !SettingOn(r.c, "tc51_enabled")) return {};
  const auto it = table.constFind(name);
  return it == table.constEnd() ? unknown : (*it)(r);
}

// ---------------------------------------------------------------- preview

struct Cached {
  // Lives for a single lookup and owns nothing. The table functions take it as const, yet can
  // still call non-const methods of the invoice because this member is a reference.
  TCachedInvoice& inv;
  // Null when the requested line does not exist; CachedInvoicePrintValue keeps such a resolver
  // away from the functions that use it.
  const TInvItem* item;
  const TPrintContext& c;

  QString col(int i) const { return inv.TextAt(i); }
  int num(int i) const { return inv.IntAt(i); }
  // Works on the column's text without parsing a date: "2024-03-15" becomes "2024.03.15", and an
  // empty column stays empty.
  QString dotted(int i) const { return col(i).replace(u'-', u'.'); }
  // The fallback is decided field by field, so an invoice with its own company name but no phone
  // still prints the phone from the settings.
  QString company(int i, const QString& otherwise) const { return col(i).isEmpty() ? otherwise : col(i); }

  // Needs both the invoice's own switch and the program setting; either one alone leaves the
  // billing address in place.
  bool postal() const { return num(cached_col::kPostalSwitch) > 0 && SettingInt(c, "SzolgPostAddrOnInvoice") == 1; }
  // The zip code goes in front, so that clientirsz_post and clientaddress1_post can later split
  // the line at its first blank. Zip "1117" and line "Budapest;XI" give "1117 Budapest XI".
  QString postalLine1() const {
    QString line = col(cached_col::kPostalLine1);
    const QString zip = col(cached_col::kPostalZip);
    if (!zip.isEmpty()) {
      line = zip + u' ' + line;
      line.replace(u';', u' ');
    }
    return line;
  }
  QString postAddress1() const { return postal() ? postalLine1() : inv.GetBillingAddress1(); }
  bool hidesLocation() const { return num(cached_col::kHideLocationInfo) != 0; }
  bool hidesBalance() const { return num(cached_col::kHideBalance) >= 1; }

  // The second argument of GetPayableTotal asks for cash rounding. This one rounds whatever the
  // payment mode is, payable rounds only for cash or cheque, and payableUnrounded does not round.
  qint64 payableCash() const { return inv.GetPayableTotal(c.invoice, true); }
  qint64 payable() const { return inv.GetPayableTotal(c.invoice, inv.IsCashOrCheque()); }
  qint64 payableUnrounded() const { return inv.GetPayableTotal(c.invoice, false); }
  // Such a cheque gets asterisks in its amount fields instead of a zero sum.
  bool chequeWithNothingDue() const { return inv.GetPayModeName() == u"Csekk" && payableCash() < 1; }
  std::optional<int> balance() const { return inv.GetCachedBalance(c.invoice); }
  std::optional<int> overdue() const { return inv.GetCachedOverdueDebt(c.invoice); }
  // An unread figure prints as such beside its plain label, never as 0 Ft.
  bool noOverdue() const {
    // An unread debt answers false here, so the caller goes on and prints the unread marker rather
    // than hiding the row.
    const std::optional<int> debt = overdue();
    return debt && *debt < 1;
  }

  QString quantity() const;
  QString unitPrice() const;
  QString vatRate() const;
  QString stornoText() const;
};

// Picks the first rule that fits: a stored text wins, then pieces or units for quantity items,
// then months or days for the rest. The order matters, as the later rules assume the earlier ones
// did not apply.
QString Cached::quantity() const {
  const TInvItem& i = *item;
  if (!i.FQuantityText.isEmpty()) return i.FQuantityText;
  if (i.FItemType == kItemQuantity) {
    if (i.FExtraItemId < 1) return QString::number(i.FDays) + QStringLiteral(" db");
    // A monthly item billed for part of its period is counted in days, so the number needs "nap"
    // here and not the item's own unit.
    if (i.IsPartialPeriod() && i.IsMonthUnit() && i.FDayProratable > 0) return QString::number(i.FDays) + QStringLiteral(" nap");
    return QString::number(i.FDays) + u' ' + i.FUnit;
  }
  // Two or more whole months are shown as months. Anything shorter is judged below by its number
  // of days.
  const int months = WholeMonthsSpan(i.FStartDate, i.FEndDate);
  if (months >= 2) return QString::number(months) + QStringLiteral(" hó");
  // One month means as many days as the starting month has. 30 days from 1 April give "1 hó", but
  // 30 days from 1 May give "30 nap", since May has 31.
  if (i.FDays == i.FStartDate.daysInMonth()) return QStringLiteral("1 hó");
  return QString::number(i.FDays) + QStringLiteral(" nap");
}

// A stored text wins here as well. After that the kind of line decides both which price is shown
// and what it is measured by, so the label has to change together with the figure.
QString Cached::unitPrice() const {
  const TInvItem& i = *item;
  if (!i.FUnitPriceText.isEmpty()) return i.FUnitPriceText;
  // An extra price of 0 means there is none, and the unit price is used.
  const double ownOrList = i.FExtraPrice != 0 ? i.FExtraPrice : i.FUnitPrice;
  if (i.FPackageId == kPackageSuspended) {
    // A suspended period shows a daily price: 3000 over 10 days is 300 per day. The test for
    // positive days prevents a division by zero, and a line without days falls through to the
    // price per piece.
    if (i.FItemType == kItemPeriod && i.FDays > 0) return FormatMoney(i.FUnitPrice / i.FDays) + QStringLiteral(" Ft/nap");
    return FormatMoney(i.FUnitPrice) + QStringLiteral(" Ft/db");
  }
  // Lines without an extra item. Only the monthly price takes the extra price into account; pieces
  // print the plain unit price.
  if (i.FExtraItemId < 1) {
    if (i.FItemType == kItemFree) return QStringLiteral("0 Ft");
    if (i.FItemType != kItemPeriod) return FormatMoney(i.FUnitPrice) + QStringLiteral(" Ft/db");
    return FormatMoney(ownOrList) + QStringLiteral(" Ft/hó");
  }
  return FormatMoney(ownOrList) + QStringLiteral(" Ft/") + i.FUnit;
}

// The branches run from the most specific to the most general, and each one sets the rate. The
// result should match the VAT amount printed next to it, so a change here has to be checked
// against GetVatAmount.
QString Cached::vatRate() const {
  const TInvItem& i = *item;
  const int eu = num(cached_col::kEuPartner);
  int rate;
  if (i.FExtraItemId > 0) {
    rate = i.GetVatRate(c.invoice, inv);
  } else if (i.FPackageId == kPackageLateInterest) {
    // Tested before the general package check, so that late interest carries 0 whatever VAT the
    // package has.
    rate = 0;
  } else if (IsPackageId(i.FPackageId)) {
    const int correctedYear = num(cached_col::kCorrectedYear);
    // A correction of an invoice from 2000 to 2016 uses the general rate from the settings. With
    // 2015 the package's own VAT is ignored; with 2017, or with 0 for no correction, it counts.
    if (correctedYear >= 2000 && correctedYear <= 2016)
      rate = VatRateUnlessExempt(eu, c.invoice.settings.SzolgAFA);
    else if (i.FPackageVat == 5)  // the rate by year, as the line's VAT is computed
      rate = i.GetVatRate(c.invoice, inv);
    else
      rate = VatRateUnlessExempt(eu, i.FPackageVat);
  } else {
    // Reached by lines that are neither an extra item nor a known package; they take the general
    // rate, subject to the same EU exemption.
    rate = VatRateUnlessExempt(eu, c.invoice.settings.SzolgAFA);
  }
  return QString::number(rate) + u'%';
}

// A correction note takes precedence over the overpayment note, so at most one of them appears.
// The comment is added after either, or stands alone.
QString Cached::stornoText() const {
  QString text;
  if (num(cached_col::kCorrectedId) >= 1) {
    text = QStringLiteral("A számla a ") + col(cached_col::kCorrectedNumber) + QStringLiteral(" számú számla korrekciója.");
  } else if (const qint64 total = payableUnrounded(); total < 0) {
    text = QStringLiteral("A számla kiállítása során Önnek ") + QString::number(-total) +
           QStringLiteral(" Ft túlfizetést könyveltünk el.");
  }
  if (const QString comment = col(cached_col::kAdditionalComment); !comment.isEmpty())
    text += kCrLf + QStringLiteral("Megjegyzés: ") + comment;
  return text;
}

// The variables that read a line; the others read the header.
const QStringList& LineVariables() {
  // Has to contain each name whose function reads the item, in both tables. A line variable added
  // to a table but not here would dereference null when the line does not exist.
  static const QStringList names = {"szj", "termeknev", "menny", "egys", "hc", "netto", "AFA",
                                    "AFASum", "brutto", "ctrnr", "username", "special_text"};
  return names;
}

// Built by the inner lambda at the first call and kept for the rest of the run. Initialising a
// function-local static is thread-safe, and the table is not changed afterwards.
const Table<Cached>& CachedTable() {
  static const Table<Cached> table = [] {
    Table<Cached> t;
    using R = const Cached&;
    AddCommon(t);
    t.insert("peldany", [](R) { return QStringLiteral("1"); });
    t.insert("osszpeldany", [](R r) { return Setting(r.c, "SzolgCount"); });
    t.insert("eredeti", [](R) { return QStringLiteral("preview"); });
    t.insert("companyname", [](R r) { return r.company(cached_col::kCompanyName, CompanyName(r.c)); });
    t.insert("companyaddress1", [](R r) { return r.company(cached_col::kCompanyAddress1, Setting(r.c, "SzolgCim1")); });
    t.insert("companyaddress2", [](R r) { return r.company(cached_col::kCompanyAddress2, Setting(r.c, "SzolgCim2")); });
    t.insert("companyphone", [](R r) { return r.company(cached_col::kCompanyPhone, Setting(r.c, "SzolgTel")); });
    t.insert("companybank", [](R r) { return r.company(cached_col::kCompanyBank, Setting(r.c, "SzolgBank")); });
    t.insert("companybankszamla",
             [](R r) { return r.company(cached_col::kCompanyAccount, Setting(r.c, "SzolgBankszamla")); });
    t.insert("adoszam", [](R r) { return r.company(cached_col::kCompanyTaxNumber, Setting(r.c, "SzolgAdoszam")); });
    t.insert("clientname", [](R r) { return r.inv.GetBillingName(); });
    // The switch alone decides here: once it is on, the postal name column is printed as it is,
    // without falling back to the billing name when empty.
    t.insert("clientname_post",
             [](R r) { return r.postal() ? r.col(cached_col::kPostalName) : r.inv.GetBillingName(); });
    t.insert("clientaddress1", [](R r) { return r.inv.GetBillingAddress1(); });
    t.insert("clientaddress1_post", [](R r) { return TextAfterFirstSpace(r.postAddress1()); });
    t.insert("clientaddress2", [](R r) { return r.inv.GetBillingAddress2(); });
    t.insert("clientaddress2_post", [](R r) {
      return r.postal() ? r.col(cached_col::kPostalLine2).replace(u';', u' ') : r.inv.GetBillingAddress2();
    });
    t.insert("clientirsz_post", [](R r) { return TextBeforeFirstSpace(r.postAddress1()); });
    // The names ending in "post" without an underscore ignore the postal switch and use the
    // billing data; the "_post" ones follow the switch.
    t.insert("clientnamepost", [](R r) { return r.inv.GetBillingName(); });
    t.insert("clientaddress1post", [](R r) { return TextAfterFirstSpace(r.inv.GetBillingAddress1()); });
    t.insert("clientaddress2post", [](R r) { return r.inv.GetBillingAddress2(); });
    t.insert("clientirsz2post", [](R r) { return TextBeforeFirstSpace(r.inv.GetBillingAddress1()); });
    t.insert("clientaddress1city", [](R r) { return AfterBlank(r.col(cached_col::kClientCity)); });
    t.insert("clientaddress1irszam", [](R r) { return BeforeBlank(r.col(cached_col::kClientCity), false); });
    t.insert("utalasmod", [](R r) { return r.inv.GetPayModeName(); });
    t.insert("szamlakelt", [](R r) { return r.dotted(cached_col::kIssueDate); });
    t.insert("teljesitesdatum", [](R r) { return r.dotted(cached_col::kFulfilmentDate); });
    t.insert("fizhat", [](R r) { return r.dotted(cached_col::kDueDate); });
    // Stands where an issued invoice prints its number.
    t.insert("szamlaszam", [](R) { return QStringLiteral("-/-"); });
    t.insert("szj", [](R r) { return r.item->FCode; });
    t.insert("termeknev", [](R r) {
      const TInvItem& i = *r.item;
      // The period is added only when both ends are set and the invoice asks for it. A lone
      // carriage return separates it from the name, not the pair used elsewhere.
      if (!IsDateSet(i.FStartDate) || !IsDateSet(i.FEndDate) || r.num(cached_col::kShowPeriod) <= 0) return i.FName;
      return i.FName + u'\r' + u'(' + ShortDate(i.FStartDate) + QStringLiteral(" - ") + ShortDate(i.FEndDate) + u')';
    });
    t.insert("menny", [](R r) { return r.quantity(); });
    t.insert("egys", [](R r) { return r.unitPrice(); });
    t.insert("hc", [](R r) {
      static const char* const units[] = {" Ft", " nap", " %"};
      // The kind is an index into the units, so it is checked against their range first. Value 10
      // with kind 2 gives "10 %"; an unknown kind prints the bare number.
      const int kind = r.item->FDiscountKind;
      return QString::number(r.item->FDiscountValue) + (kind >= 0 && kind <= 2 ? QString::fromUtf8(units[kind]) : QString());
    });
    t.insert("netto", [](R r) {
      return FormatMoney(r.item->GetNetAmount(r.c.invoice.settings, r.inv.GetPeriodStart(), r.inv.GetPeriodEnd()));
    });
    t.insert("AFA", [](R r) { return r.vatRate(); });
    t.insert("AFASum", [](R r) { return FormatMoney(r.item->GetVatAmount(r.c.invoice, r.inv)); });
    t.insert("brutto", [](R r) { return FormatMoney(r.item->GetGrossAmount(r.c.invoice, r.inv)); });
    t.insert("ctrnr", [](R r) { return ContractText(r.hidesLocation(), r.item->FContractNumber); });
    t.insert("username", [](R r) {
      return UserNameText(r.c, r.hidesLocation(), r.item->FContractNumber, r.item->FLoginText);
    });
    t.insert("special_text", [](R r) { return r.item->FSpecialText; });
    t.insert("SUM", [](R r) { return ThousandsForint(r.payable()); });
    t.insert("SUMREND", [](R) { return QStringLiteral(" -"); });
    t.insert("SUMTEXT", [](R r) {
      QString words = SzamToText(qint32(r.payable()));
      const double gross = r.inv.GetGrossTotal(r.c.invoice);
      // The words follow the payable total, so a difference caused by rounding is spelled out:
      // 2000 payable against a gross of 1998 adds a rounding of 2, and 2000 against 2002 adds -2.
      if (r.inv.IsCashOrCheque() && !SameAmount(double(r.payableCash()), gross))
        words += QStringLiteral(" (Kerekítés: ") + FormatMoney(double(r.payableCash()) - gross) + QStringLiteral(" Ft)");
      return words;
    });
    // Uses the cash-rounded total whatever the payment mode. Only a cheque with nothing due is
    // starred out; another mode with a zero total prints "***0***".
    t.insert("SUM2", [](R r) {
      return r.chequeWithNothingDue() ? QString(11, u'*') : QStringLiteral("***") + QString::number(r.payableCash()) + QStringLiteral("***");
    });
    t.insert("SUMTEXT2", [](R r) {
      return r.chequeWithNothingDue() ? QString(10, u'*') : u'*' + BreakAfterFirstDash(UpperWords(r.payableCash())) + u'*';
    });
    // This and the next variable print the two halves of the same words, so both have to start
    // from the same amount.
    t.insert("SUMTEXT21", [](R r) {
      return r.chequeWithNothingDue() ? QString(5, u'*') : AmountWordsLine(UpperWords(r.payableCash()), 1);
    });
    t.insert("SUMTEXT22", [](R r) {
      return r.chequeWithNothingDue() ? QString(5, u'*') : AmountWordsLine(UpperWords(r.payableCash()), 2);
    });
    t.insert("AFARESZLET", [](R r) { return r.inv.GetVatSummaryText(r.c.invoice); });
    // Printed only when the invoice has no company of its own, as the text in the settings belongs
    // to the default one.
    t.insert("szerzodesszoveg",
             [](R r) { return r.col(cached_col::kCompanyName).isEmpty() ? Setting(r.c, "SzolgSzerzText") : QString(); });
    t.insert("folyoszamlaszoveg", [](R r) {
      if (r.hidesBalance()) return QStringLiteral(" ");
      const std::optional<int> balance = r.balance();
      // A balance of 1 or more selects the overpayment wording; zero and negative balances take
      // the ordinary one.
      return !balance || *balance < 1 ? Setting(r.c, "SzolgSumText") : Setting(r.c, "SzolgSumTextTulfiz");
    });
    t.insert("szolgido", [](R r) {
      const QDate start = r.inv.GetPeriodStart(), end = r.inv.GetPeriodEnd();
      if (!IsDateSet(start) || !IsDateSet(end) || r.num(cached_col::kShowPeriod) < 1) return QStringLiteral(" ");
      return DotPeriod(start, end);
    });
    t.insert("folyoszamlaertek", [](R r) {
      if (r.hidesBalance()) return QStringLiteral(" ");
      const std::optional<int> balance = r.balance();
      return balance ? Forint(*balance) : kUnreadFigure;
    });
    // Uses the same conditions as the figure below, so label and amount appear or vanish together.
    t.insert("lejarttartozasszoveg", [](R r) {
      return r.hidesBalance() || r.noOverdue() ? QStringLiteral(" ") : Setting(r.c, "SzolgSumTextLejart");
    });
    t.insert("lejarttartozas", [](R r) {
      if (r.hidesBalance() || r.noOverdue()) return QStringLiteral(" ");
      const std::optional<int> debt = r.overdue();
      return debt ? Forint(*debt) : kUnreadFigure;
    });
    t.insert("storno", [](R) { return QString(); });
    t.insert("stornotext", [](R r) { return r.stornoText(); });
    t.insert("csopbesztext", [](R) { return QStringLiteral("Ügyfél azonosító: [n/a]"); });
    t.insert("cegadoszam", [](R r) {
      // With a payer set, both the type and the tax number come from the payer; otherwise both
      // come from the client. The two must not be mixed.
      const bool payer = r.num(cached_col::kPayer) > 0;
      const QString type = r.col(payer ? cached_col::kPayerType : cached_col::kClientType);
      if (type != u"company") return QStringLiteral(" ");
      return QStringLiteral("Adószám: ") + r.col(payer ? cached_col::kPayerTaxNumber : cached_col::kClientTaxNumber);
    });
    t.insert("db_id", [](R) { return QStringLiteral(" [ n/a ]"); });
    t.insert("invcomment", [](R r) {
      // The location's comment comes first. When it is empty the client's comment is returned
      // alone, without a leading blank.
      const QString location = r.col(cached_col::kLocationComment), client = r.col(cached_col::kClientComment);
      return location.isEmpty() ? client : location + u' ' + client;
    });
    t.insert("beszedesre_jogosult", [](R r) {
      // Here the name comes from the settings even though the invoice has its own company:
      // companyname prints that one, and this line names who may collect the money.
      return r.col(cached_col::kCompanyName).isEmpty() ? QStringLiteral(" ")
                                                       : QStringLiteral("Beszedésre jogosult: ") + CompanyName(r.c);
    });
    // Captured by value below, because the functions live in a static table long after this local
    // is gone.
    const QString zeros(8, u'0');
    t.insert("tc51_counter", [zeros](R) { return u'<' + zeros + u'>'; });
    t.insert("tc51_counterx", [zeros](R) { return zeros; });
    t.insert("tc51_befizazon", [zeros](R) { return u'<' + zeros + u'>'; });
    t.insert("tc51_51", [](R) { return QStringLiteral("<51>"); });
    t.insert("tc51_oc", [](R r) { return u'<' + Setting(r.c, "tc51_oc_code") + u'>'; });
    t.insert("tc51_nyomda", [](R r) { return u'<' + Tc51Printery(r.c) + u'>'; });
    // Takes the total without cash rounding and pads it to nine places: 12345 gives "<000012345>".
    t.insert("tc51_sum", [](R r) { return u'<' + IntToStrPadLeft(r.payableUnrounded(), 9, u'0') + u'>'; });
    // Filled up to 24 places with zeros on the right, so a 16-digit account gets eight of them.
    // The issued invoice pads with blanks instead.
    t.insert("tc51_bankszamla2", [](R r) { return Setting(r.c, "SzolgBankszamla").remove(u'-').leftJustified(24, u'0'); });
    // The preview does not compute the check codes; both are fixed at 00.
    t.insert("tc51_cvd1", [](R) { return QStringLiteral("<00>"); });
    t.insert("tc51_cvd2", [](R) { return QStringLiteral("<00>"); });
    return t;
  }();
  return table;
}

// ----------------------------------------------------------- issued invoice

struct Issued {
  // Read-only: the figures printed from here were stored when the invoice was issued. Like the
  // preview's resolver, it must not outlive the call that made it.
  const TInvoice& inv;
  const TInvoiceItem* item;
  const TPrintContext& c;

  int year() const { return inv.FIssueDate.year(); }
  // Serial 42 becomes "000042". The payment references are built from this, so its width must stay
  // the same.
  QString serial6() const { return IntToStrPadLeft(inv.FSerial, 6, u'0'); }
  // Only a correction may show a negative amount: -300 stays -300 there and becomes 0 on an
  // ordinary invoice.
  int toSettle() const { return inv.FCorrection ? inv.FToSettle : std::max(0, inv.FToSettle); }
  bool chequeWithNothingDue() const { return inv.FPayMode == kPayModeCheque && inv.FToSettle < 1; }
  bool postalSetting() const { return SettingInt(c, "SzolgPostAddrOnInvoice") == 1; }
  // Falls back to the client's address when the stored postal line is empty, even with the setting
  // on.
  QString postAddress1() const {
    return postalSetting() && !inv.GetPostalAddress1().isEmpty() ? inv.GetPostalAddress1() : inv.FClientAddress1;
  }
  bool hidesBalance() const { return inv.FHideBalance >= 1; }
  QString payerIds() const {
    if (inv.FClientPid < 1) return QStringLiteral("[ %1 ]").arg(inv.FPayerId);
    return QStringLiteral("[%1 / %2]").arg(inv.FPayerId).arg(inv.FClientPid);
  }
  // Without a payer reference, year and serial are joined: 2024 and 42 give "2024000042".
  QString reference() const {
    return inv.FPayerReference.isEmpty() ? QString::number(year()) + serial6() : inv.FPayerReference;
  }
  QString checkedReference() const { return CheckedReference(reference()); }
  QString chequeSerial() const { return ChequeSerialText(inv.FTC51Counter); }
  // Cut off at 0 for corrections as well, unlike toSettle, since the code line has no place for a
  // sign.
  QString sum9() const { return IntToStrPadLeft(std::max(0, inv.FToSettle), 9, u'0'); }
  // Splits "2024/000042" into "2024" and "000042". Without a stored number the parts come from
  // year and serial; a stored number without a slash goes whole into the first part and leaves the
  // second empty.
  QString numberPart(bool first) const {
    if (inv.FNumberText.isEmpty()) return first ? QString::number(year()) : serial6();
    const qsizetype slash = inv.FNumberText.indexOf(u'/');
    if (slash < 0) return first ? inv.FNumberText : QString();
    return first ? inv.FNumberText.left(slash) : inv.FNumberText.mid(slash + 1);
  }

  QString stornoText() const;
  QString directDebitText() const;
};

QString Issued::stornoText() const {
  // The unknown marker serves as "no sentence chosen yet" and is swapped for a blank below.
  QString text = QString::fromUtf16(kIssuedUnknownValue);
  if (inv.FStornoCode < 1) {
    // Total 5000 with 3000 to settle means that 2000 was covered by earlier overpayments. The next
    // test needs a credited amount of at least 1, so the two sentences exclude each other.
    if (inv.FCredited < 1 && inv.FTotal > inv.FToSettle)
      text = QStringLiteral("A számlához jóváírtunk ") + QString::number(inv.FTotal - inv.FToSettle) +
             QStringLiteral(" Ft összeget korábban keletkezett túlfizetései alapján.");
    if (inv.FCredited >= 1)
      text = QStringLiteral("A számla kiállítása során Önnek ") + QString::number(std::abs(inv.FCredited)) +
             QStringLiteral(" Ft túlfizetést könyveltünk el.");
  } else {
    text = QStringLiteral("A számla a ") + inv.FStornoedNumberText +
           (inv.FStorno < 1 ? QStringLiteral(" számú számla korrekciója.") : QStringLiteral(" számú számla stornója."));
  }
  // Has to run before the comment is appended; afterwards the text would no longer equal the
  // marker, and the marker would be printed.
  if (text == kIssuedUnknownValue) text = QStringLiteral(" ");
  // The comment typed when a storno or a credit note was issued is kept in
  // its comment; a credit note carries it to the paper as a storno does.
  if (!inv.FAdditionalComment.isEmpty())
    text += kCrLf + QStringLiteral("Megjegyzés: ") + inv.FAdditionalComment;
  else if (inv.FStorno >= 1 || (inv.FCorrection && !inv.FComment.isEmpty()))
    text += kCrLf + QStringLiteral("Megjegyzés: ") + inv.FComment;
  return text;
}

// With the setting on, the payer id itself serves as the direct debit id and nothing else is
// printed. Otherwise the partner ids come first, and the debit code follows only for two of the
// payment modes.
QString Issued::directDebitText() const {
  const QString payer = QStringLiteral("[ %1 ]").arg(inv.FPayerId);
  if (SettingOn(c, "csop_besz_client_id")) return kCrLf + QStringLiteral("Csoportos beszedési azonosító: ") + payer;
  QString text = QStringLiteral("Partner azonosító: ") + payerIds();
  if (inv.FPayMode == 3 || inv.FPayMode == 5)
    text += kCrLf + QStringLiteral("Csoportos beszedési azonosító: ") + inv.FDirectDebitCode;
  return kCrLf + text;
}

// Also knows sz1, sz2, befizazon and befizazon2, which the preview's table lacks; a preview form
// that uses them gets the unknown marker.
const Table<Issued>& IssuedTable() {
  static const Table<Issued> table = [] {
    Table<Issued> t;
    using R = const Issued&;
    AddCommon(t);
    // The count covers the copies already printed, so the one now printing is one more. Count 0
    // gives copy 1 and "Eredeti "; count 1 gives copy 2 and "Másolati ".
    t.insert("peldany", [](R r) { return QString::number(r.inv.FPrintCount + 1); });
    t.insert("osszpeldany", [](R r) { return QString::number(r.inv.FPrintMax); });
    t.insert("eredeti", [](R r) { return r.inv.FPrintCount < 1 ? QStringLiteral("Eredeti ") : QStringLiteral("Másolati "); });
    t.insert("companyname", [](R r) { return r.inv.FProviderName; });
    t.insert("companyaddress1", [](R r) { return r.inv.FProviderAddress1; });
    t.insert("companyaddress2", [](R r) { return r.inv.FProviderAddress2; });
    t.insert("companyphone", [](R r) { return r.inv.FProviderPhone; });
    t.insert("companybank", [](R r) { return r.inv.FProviderBank; });
    t.insert("companybankszamla", [](R r) { return r.inv.FProviderAccount; });
    t.insert("adoszam", [](R r) { return r.inv.FProviderTaxNumber; });
    t.insert("clientname", [](R r) { return r.inv.FClientName; });
    t.insert("clientname_post", [](R r) {
      return r.postalSetting() && !r.inv.GetPostalName().isEmpty() ? r.inv.GetPostalName() : r.inv.FClientName;
    });
    t.insert("clientaddress1", [](R r) { return r.inv.FClientAddress1; });
    t.insert("clientaddress1_post", [](R r) { return TextAfterFirstSpace(r.postAddress1()); });
    t.insert("clientaddress2", [](R r) { return r.inv.FClientAddress2; });
    t.insert("clientaddress2_post", [](R r) {
      return r.postalSetting() && !r.inv.GetPostalAddress2().isEmpty() ? r.inv.GetPostalAddress2() : r.inv.FClientAddress2;
    });
    t.insert("clientirsz_post", [](R r) { return TextBeforeFirstSpace(r.postAddress1()); });
    // These names use the stored postal data regardless of the setting, where the preview uses the
    // billing data.
    t.insert("clientnamepost", [](R r) { return r.inv.GetPostalName(); });
    t.insert("clientaddress1post", [](R r) { return TextAfterFirstSpace(r.inv.GetPostalAddress1()); });
    t.insert("clientaddress2post", [](R r) { return r.inv.GetPostalAddress2(); });
    t.insert("clientirsz2post", [](R r) { return TextBeforeFirstSpace(r.inv.GetPostalAddress1()); });
    t.insert("clientaddress1city", [](R r) { return AfterBlank(r.inv.FClientAddress1); });
    t.insert("clientaddress1irszam", [](R r) { return BeforeBlank(r.inv.FClientAddress1, true); });
    t.insert("utalasmod", [](R r) { return PaymentModeName(r.inv.FPayMode); });
    t.insert("szamlakelt", [](R r) { return DotDate(r.inv.FIssueDate); });
    t.insert("teljesitesdatum", [](R r) { return DotDate(r.inv.FFulfilmentDate); });
    t.insert("fizhat", [](R r) { return DotDate(r.inv.FDueDate); });
    t.insert("szamlaszam",
             [](R r) { return r.inv.FNumberText.isEmpty() ? YearSerialText(r.year(), r.inv.FSerial) : r.inv.FNumberText; });
    t.insert("sz1", [](R r) { return r.numberPart(true); });
    t.insert("sz2", [](R r) { return r.numberPart(false); });
    t.insert("szj", [](R r) { return r.item->FCode; });
    t.insert("termeknev", [](R r) {
      const TInvoiceItem& i = *r.item;
      if (!IsDateSet(i.FStartDate) || !IsDateSet(i.FEndDate) || r.inv.FHidePeriod != 0) return i.FName;
      return i.FName + u'\r' + u'(' + DotPeriod(i.FStartDate, i.FEndDate) + u')';
    });
    // Quantity, unit price and discount are stored texts, and the amounts below are stored
    // numbers. Recomputing them could make a reprint differ from the first copy.
    t.insert("menny", [](R r) { return r.item->FQuantityText; });
    t.insert("egys", [](R r) { return r.item->FUnitPriceText; });
    t.insert("hc", [](R r) { return r.item->FDiscountText; });
    t.insert("netto", [](R r) { return FormatMoney(r.item->FNet); });
    t.insert("AFA", [](R r) { return QString::number(r.item->FVatRate) + u'%'; });
    t.insert("AFASum", [](R r) { return FormatMoney(r.item->FVat); });
    t.insert("brutto", [](R r) { return FormatMoney(r.item->FGross); });
    t.insert("ctrnr", [](R r) { return ContractText(r.inv.FHideLocationInfo != 0, r.item->FContractNumber); });
    t.insert("username", [](R r) {
      return UserNameText(r.c, r.inv.FHideLocationInfo != 0, r.item->FContractNumber, r.item->FLoginName);
    });
    t.insert("special_text", [](R r) { return r.item->FSpecialText; });
    t.insert("SUM", [](R r) { return ThousandsForint(r.inv.FTotal); });
    // A negative amount shows as "0 Ft" unless the invoice is a correction, the same rule as in
    // toSettle.
    t.insert("SUMREND", [](R r) {
      return r.inv.FToSettle >= 0 || r.inv.FCorrection ? ThousandsForint(r.inv.FToSettle) : QStringLiteral("0 Ft");
    });
    t.insert("SUMTEXT", [](R r) { return r.inv.FTotalText; });
    t.insert("SUM2", [](R r) {
      return r.chequeWithNothingDue() ? QString(8, u'*') : QStringLiteral("***") + QString::number(r.toSettle()) + QStringLiteral("***");
    });
    t.insert("SUMTEXT2", [](R r) {
      if (r.chequeWithNothingDue()) return QString(10, u'*');
      // A correction keeps its words on one line, with no break after the first dash.
      if (r.inv.FCorrection) return u'*' + UpperWords(r.inv.FToSettle) + u'*';
      return u'*' + BreakAfterFirstDash(UpperWords(r.toSettle())) + u'*';
    });
    t.insert("SUMTEXT21", [](R r) {
      return r.chequeWithNothingDue() ? QString(10, u'*') : AmountWordsLine(UpperWords(r.toSettle()), 1);
    });
    t.insert("SUMTEXT22", [](R r) {
      return r.chequeWithNothingDue() ? QString(10, u'*') : AmountWordsLine(UpperWords(r.toSettle()), 2);
    });
    t.insert("befizazon2", [](R r) {
      // Built from year and serial even when a payer reference exists, unlike the cheque's
      // reference. The check digit is computed over the joined digits and placed last.
      const QString ref = QString::number(r.year()) + r.serial6();
      return ref + QString::number(LuhnCheckDigit(ref));
    });
    t.insert("befizazon", [](R r) { return QString::number(r.year()) + r.serial6(); });
    t.insert("AFARESZLET", [](R r) { return r.inv.GetVatSummaryText(); });
    t.insert("szerzodesszoveg", [](R r) {
      const QString text = r.inv.FCompanyId < 1 ? Setting(r.c, "SzolgSzerzText") : QString();
      // With an extra comment on the invoice, two line breaks go in front to keep the contract
      // text apart from it.
      return r.inv.FExtraComment.isEmpty() ? text : kCrLf + kCrLf + text;
    });
    t.insert("folyoszamlaszoveg", [](R r) {
      if (r.hidesBalance()) return QStringLiteral(" ");
      return r.inv.FBalance < 1 ? Setting(r.c, "SzolgSumText") : Setting(r.c, "SzolgSumTextTulfiz");
    });
    t.insert("szolgido", [](R r) {
      if (!IsDateSet(r.inv.FPeriodStart) || !IsDateSet(r.inv.FPeriodEnd) || r.inv.FHidePeriod != 0)
        return QStringLiteral("-");
      return DotPeriod(r.inv.FPeriodStart, r.inv.FPeriodEnd);
    });
    t.insert("folyoszamlaertek", [](R r) { return r.hidesBalance() ? QStringLiteral(" ") : Forint(r.inv.FBalance); });
    t.insert("lejarttartozasszoveg", [](R r) {
      return r.hidesBalance() || r.inv.FOverdue < 1 ? QStringLiteral(" ") : Setting(r.c, "SzolgSumTextLejart");
    });
    t.insert("lejarttartozas", [](R r) {
      return r.hidesBalance() || r.inv.FOverdue < 1 ? QStringLiteral(" ") : Forint(r.inv.FOverdue);
    });
    t.insert("storno", [](R r) {
      return r.inv.FStorno < 1 ? QString() : QStringLiteral("Számlával egy tekintet alá eső okirat");
    });
    t.insert("stornotext", [](R r) { return r.stornoText(); });
    t.insert("csopbesztext", [](R r) { return r.directDebitText(); });
    t.insert("cegadoszam", [](R r) { return r.inv.FTaxNumber.isEmpty() ? QStringLiteral(" ") : r.inv.FTaxNumber; });
    t.insert("db_id", [](R r) { return r.payerIds(); });
    t.insert("invcomment", [](R r) { return r.inv.FExtraComment; });
    t.insert("beszedesre_jogosult", [](R r) {
      return r.inv.FCompanyId < 1 ? QStringLiteral(" ") : QStringLiteral("Beszedésre jogosult: ") + CompanyName(r.c);
    });
    t.insert("tc51_counter", [](R r) { return QStringLiteral(" <") + r.chequeSerial() + u'>'; });
    t.insert("tc51_counterx", [](R r) { return r.chequeSerial(); });
    t.insert("tc51_51", [](R) { return QStringLiteral(" <51>"); });
    t.insert("tc51_oc", [](R r) { return QStringLiteral(" <") + Setting(r.c, "tc51_oc_code") + u'>'; });
    t.insert("tc51_nyomda", [](R r) { return QStringLiteral(" <") + Tc51Printery(r.c) + u'>'; });
    t.insert("tc51_sum", [](R r) { return QStringLiteral(" <") + r.sum9() + u'>'; });
    t.insert("tc51_befizazon", [](R r) { return QStringLiteral(" <") + r.checkedReference() + u'>'; });
    t.insert("tc51_bankszamla2", [](R r) {
      const QString account = AccountDigits(r.c);
      // The padding goes outside the bracket: 16 digits are followed by eight blanks. The lower
      // limit of 0 matters for accounts over 24 digits, which would otherwise ask for a negative
      // length.
      return QStringLiteral(" <") + account + u'>' + QString(std::max<qsizetype>(0, 24 - account.size()), u' ');
    });
    t.insert("tc51_cvd1", [](R r) {
      // Covers reference, amount, tc51_oc_code and 51 in this order. The parts come from the same
      // helpers as the printed fields, so a change in their width or padding changes the code
      // along with them.
      const int code = RecursiveMod10Code(r.checkedReference() + r.sum9() + Setting(r.c, "tc51_oc_code") + "51");
      return u'<' + IntToStrPadLeft(code, 2, u'0') + u'>';
    });
    t.insert("tc51_cvd2", [](R r) {
      // The second code covers the account, the cheque serial, the printery and 51. Here too the
      // order is part of the result.
      const int code = RecursiveMod10Code(AccountDigits(r.c) + r.chequeSerial() + Tc51Printery(r.c) + "51");
      return u'<' + IntToStrPadLeft(code, 2, u'0') + u'>';
    });
    return t;
  }();
  return table;
}

}  // namespace

// A missing line turns away only the line variables; header names still resolve, so any line
// number will do for them. Unknown names and missing lines give the same marker.
QString CachedInvoicePrintValue(TCachedInvoice& invoice, const QString& name, int line, const TPrintContext& ctx) {
  const Cached r{invoice, invoice.GetItem(line), ctx};
  if (!r.item && LineVariables().contains(name)) return QString::fromUtf16(kCachedUnknownValue);
  return Resolve(CachedTable(), r, name, QString::fromUtf16(kCachedUnknownValue));
}

// Works like the preview's entry point, but with the issued table and its own unknown marker,
// which a caller must not confuse with the preview's.
QString InvoicePrintValue(const TInvoice& invoice, const QString& name, int line, const TPrintContext& ctx) {
  const Issued r{invoice, invoice.GetItem(line), ctx};
  if (!r.item && LineVariables().contains(name)) return QString::fromUtf16(kIssuedUnknownValue);
  return Resolve(IssuedTable(), r, name, QString::fromUtf16(kIssuedUnknownValue));
}

// The copy number and the contract number come from the caller, not from the receipt. The contract
// number is printed bare, without the label or the hiding rules that invoices apply to it.
QString ReceiptPrintValue(const TInvoice& receipt, const QString& name, int copy, const QString& contractNumber,
                          const TPrintContext& ctx) {
  if (name == u"szolgnev") return receipt.FProviderName;
  if (name == u"szolgcim1") return receipt.FProviderAddress1;
  if (name == u"szolgcim2") return receipt.FProviderAddress2;
  if (name == u"szolgadoszam") return receipt.FProviderTaxNumber;
  if (name == u"keltdatum") return ShortDate(receipt.FIssueDate);
  if (name == u"peldany") return QString::number(copy);
  if (name == u"clientname") return receipt.FClientName;
  if (name == u"sum") {
    QString words = SzamToText(receipt.FTotal);
    const QStringView minusz(kMinuszPrefix);
    // The amount is printed without its sign, so the minus word has to go too. A total of -1500
    // prints as 1500 Ft followed by the words for 1500.
    if (words.startsWith(minusz)) words.remove(0, minusz.size());
    return QString::number(std::abs(receipt.FTotal)) + QStringLiteral(" Ft, azaz ") + words + QStringLiteral(" Ft");
  }
  if (name == u"szamlaszam") return receipt.FReceiptInvoiceCode;
  if (name == u"szlasz") return receipt.GetNumberText();
  if (name == u"ctrnr") return contractNumber;
  if (name == u"progver") return VersionText();
  if (name == u"TOTALPAGES") return QString::number(ctx.totalPages);
  return QString::fromUtf16(kIssuedUnknownValue);
}

// Returns false and leaves the value untouched for a name it does not know, so the caller can tell
// that apart from a known name whose setting is empty. Without settings a known name still returns
// true, with empty text.
bool ProviderHeaderValue(const QString& name, TSystemSettings* settings, QString& value) {
  if (name == u"companyname") {
    // The company name is stored apart from the ordinary settings, so it cannot be one of the keys
    // below.
    const TSettingElement* company = settings ? settings->GetCompanyValue(QStringLiteral("CompanyName")) : nullptr;
    value = company ? company->AsString() : QString();
    return true;
  }
  static const QHash<QString, QString> keys = {
      {QStringLiteral("companyaddress1"), QStringLiteral("SzolgCim1")},
      {QStringLiteral("companyaddress2"), QStringLiteral("SzolgCim2")},
      {QStringLiteral("companyphone"), QStringLiteral("SzolgTel")},
      {QStringLiteral("companybank"), QStringLiteral("SzolgBank")},
      {QStringLiteral("companybankszamla"), QStringLiteral("SzolgBankszamla")},
      {QStringLiteral("adoszam"), QStringLiteral("SzolgAdoszam")}};
  const auto key = keys.constFind(name);
  if (key == keys.cend()) return false;
  value = settings ? settings->GetSetting(key.value()).AsString() : QString();
  return true;
}

// Splits the words after the first dash and puts one asterisk at each outer end: "KÉTEZER-ÖTSZÁZ"
// gives "*KÉTEZER-" and "ÖTSZÁZ*". Without a dash the first line holds everything, as in "*EZER*",
// and the second is empty. Any line number other than 1 counts as the second.
QString AmountWordsLine(const QString& words, int line) {
  const qsizetype dash = words.indexOf(u'-');
  if (dash < 0) return line == 1 ? u'*' + words + u'*' : QString();
  return line == 1 ? u'*' + words.left(dash + 1) : words.mid(dash + 1) + u'*';
}

}  // namespace ledvik
