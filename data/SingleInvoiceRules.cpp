/*
 * Works out prices, dates, checks and display texts for an invoice purely from the arguments it is
 * given; even today's date is passed in, so the same input gives the same answer. The functions
 * keep no state between calls and need no order. Two of them feed others: the totals price their
 * contract part through PackagePeriodNet, and the issue checks test the document number through
 * IsValidNumberText. Amounts are computed as doubles and rounded only at the marked points, so
 * moving a rounding step changes the sums shown.
 */
#include "data/SingleInvoiceRules.h"

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/Numbers.h"

namespace ledvik {

// Only the day-based price is rounded to a whole amount; the price of several months is returned
// as multiplied. At 3000 a month, 10 to 19 April is 10 days of 30 and gives 1000. A single whole
// month also takes the day path, and 1 to 30 April comes to the full 3000.
double PackagePeriodNet(double monthlyPrice, const QDate& start, const QDate& end) {
  const int months = WholeMonthsSpan(start, end);
  if (months >= 2) return months * monthlyPrice;
  // An invalid start has no days in its month, so this must come before the division.
  if (!start.isValid() || !end.isValid()) return 0;
  const qint64 days = start.daysTo(end) + 1;
  return double(RoundHalfAway(double(days) * monthlyPrice / start.daysInMonth()));
}

TTotalsTexts TotalsTexts(const TTotalsInput& input) {
  const QString netHead = QStringLiteral("   Össz. nettó: ");
  const QString grossHead = QStringLiteral("   Össz. bruttó: ");
  // Without a working invoice both texts are zero, even when a package is given.
  if (!input.hasWorkingInvoice) return {netHead + QStringLiteral("0 Ft"), grossHead + QStringLiteral("0 Ft")};
  double net = 0, gross = 0;
  for (const TTotalsLine& line : input.lines) {
    const double amount = line.quantity * line.unitPrice;
    net += amount;
    gross += input.euPartner <= 0 ? amount * (100 + line.vatRate) / 100 : amount;
  }
  if (input.package) {
    const TTotalsPackage& p = *input.package;
    const int vat = VatRateUnlessExempt(input.euPartner, p.vatRate);
    // Only the package part changes sign on a correction; the item lines are added with the signs
    // they already have.
    const double sign = input.correction ? -1 : 1;
    const double packageNet = PackagePeriodNet(p.monthlyPrice, p.start, p.end) * sign;
    const double packageGross = PackagePeriodNet(p.monthlyPrice, p.start, p.end) * (vat + 100) / 100 * sign;
    const auto sum = [](const QString& head, double part, double items) {
      return head + FormatMoney(part) + QStringLiteral(" + ") + FormatMoney(items) + QStringLiteral(" = ") +
             FormatMoney(items + part) + QStringLiteral(" Ft");
    };
    // The split form "package + items = sum" returns here, so cashRounding has no effect when a
    // package is present.
    return {sum(netHead, packageNet, net), sum(grossHead, packageGross, gross)};
  }
  qint64 rounded = RoundHalfAway(gross);
  if (input.cashRounding) rounded = RoundCash5(rounded);
  return {netHead + FormatMoney(net) + QStringLiteral(" Ft"), grossHead + QString::number(rounded) + QStringLiteral(" Ft")};
}

// A correction or a cash invoice is due and performed on its issue day, whatever the terms and the
// period say. Otherwise the partner's own term wins over the system's: with 0 and 8 the due date
// is 8 days after issue.
TInvoiceDates SingleInvoiceDates(const TDateRuleInput& in) {
  if (in.correction || in.payMode == kPayCash) return {in.issue, in.issue};
  const int term = in.partnerPayTerm > 0 ? in.partnerPayTerm : in.systemPayTerm;
  const QDate due = in.issue.addDays(term);
  if (in.contractFree) return {due, in.issue};
  return {due, PerformanceDate2016(in.issue, in.periodStart, in.periodEnd, due, in.issue, in.calculate2016)};
}

// An empty text passes, which lets an invoice without a typed number through; for incoming
// invoices IssueChecks refuses the empty number separately.
bool IsValidNumberText(const QString& text) {
  static const QString refused = QStringLiteral("\\:*?\"<>| \r\n\t");
  for (const QChar c : text)
    if (refused.contains(c)) return false;
  return true;
}

// The result holds at most two entries: the date question, followed by either one warning or the
// question about months.
std::vector<TIssueCheck> IssueChecks(const TIssueCheckInput& in) {
  std::vector<TIssueCheck> out;
  if (!in.incoming && in.issue != in.today)
    out.push_back({1, true,
                   QStringLiteral("A számla keltezése nem a mai napra esik. Biztosan ezt szeretné?\r\n"
                                  "(Később módosíthatja az előnézeti listában a dátumokat)")});
  // An incoming invoice counts as contract-free, so it needs no contract but must have at least
  // one item.
  const bool contractFree = in.contractFree || in.incoming;
  const bool correctionPayMode = in.payMode == kPayTransfer || in.payMode == kPayCash;
  // The order of the rows decides which warning is shown when several conditions fail. All
  // conditions are evaluated up front, so none may rely on an earlier one having passed.
  const std::vector<std::pair<bool, TIssueCheck>> warnings = {
      {in.clientId == 0, {2, false, QStringLiteral("Nincs kiválasztva partner, akinek számlázhatnánk!")}},
      {!in.contractChosen && !contractFree,
       {3, false, QStringLiteral("Nincs kiválasztva, hogy melyik szerződés alapján szeretnénk generálni a számlát!")}},
      {in.payMode < 0, {4, false, QStringLiteral("Adjon meg fizetési módot!")}},
      {!in.incoming && in.due < in.today, {5, false, QStringLiteral("A fizetési határidő a múltba mutat!")}},
      {!in.incoming && in.periodStart > in.periodEnd,
       {6, false, QStringLiteral("A megadott számlázási időintervallum nem érvényes!")}},
      {contractFree && in.itemCount == 0,
       {7, false,
        QStringLiteral("Szerződéstől független számlát szeretne kiállítani, de nem adott meg egyetlen tételt sem, "
                       "aminek a számlán szerepelni kellene! Adjon meg legalább egy ilyen tételt!")}},
      {in.incoming && in.invoiceNumber.isEmpty(), {8, false, QStringLiteral("Nem adta meg a számla számát!")}},
      {in.incoming && in.incomingExists,
       {9, false, QStringLiteral("A megadott számlaszámmal már létezik számla a kiválasztott partnertől!")}},
      {in.correction && !correctionPayMode,
       {10, false, QStringLiteral("Korrekciós számla fizetési módja csak átutalás vagy készpénz lehet!")}},
      {in.correction && !in.correctionBaseChosen,
       {11, false,
        QStringLiteral("Korrekciós számlát csak úgy állíthat ki, ha megadja, hogy melyik számla alapján készült!")}},
      {!IsValidNumberText(in.invoiceNumber),
       {12, false, QStringLiteral("A számlaszámban kizárólag a \"/\" speciális karakter megengedett!")}},
  };
  for (const auto& [failed, check] : warnings)
    if (failed) {
      out.push_back(check);
      return out;
    }
  if (!in.incoming) {
    const int months = WholeMonthsSpan(in.periodStart, in.periodEnd);
    // A period without a whole month raises no question.
    if (months > 0)
      out.push_back({13, true,
                     QStringLiteral("A megadott időszak ") + QString::number(months) +
                         QStringLiteral(" hónapos számlaként lesz értelmezve. Ezt szeretné?")});
  }
  return out;
}

QString GrossLabelText(double net, int vatRate) {
  // Dividing by 100.0 keeps the fraction; with integers a rate of 27 would become 0.
  return QStringLiteral("(bruttó: ") + QString::number(RoundHalfAway(net * (vatRate / 100.0 + 1))) +
         QStringLiteral(" Ft)");
}

QString NetTextFromGross(int gross, int vatRate) { return FloatToAmountText(gross / (vatRate / 100.0 + 1)); }

// The first argument may hold several numbers split by semicolons: "11;22" with contact "33" gives
// "11, 22, 33".
QString PhoneNumbersText(const QString& phone, const QString& contactPhone) {
  QString text = phone;
  text.replace(QLatin1Char(';'), QStringLiteral(", "));
  if (text.isEmpty()) return contactPhone;
  if (!contactPhone.isEmpty()) text += QStringLiteral(", ") + contactPhone;
  return text;
}

// Kind 1 grows with the days, kinds 2 and 4 charge the fee once, and kind 3 reads the fee as a
// percentage: 20 at a package price of 5000 gives 1000. Any other kind returns no price, which
// differs from a price of 0.
TSuspensionLine SuspensionLine(int kind, double fee, double packagePrice, int days) {
  switch (kind) {
    case 1: return {days, 0, fee * days};
    case 2:
    case 4: return {1, 1, fee};
    case 3: return {1, 1, fee * packagePrice / 100};
    default: return {days, 0, std::nullopt};
  }
}

QString PlaceText(bool placeOnInvoice, const QString& address, bool commentOnInvoice, const QString& comment) {
  QString text;
  if (placeOnInvoice && !address.isEmpty())
    text = QStringLiteral(" (") + QString(address).replace(QLatin1Char(';'), QLatin1Char(' ')) + QStringLiteral(") ");
  if (commentOnInvoice) text += comment;
  return text;
}

QHash<int, TMonthSlots> CoveredMonths(const std::vector<TInvoicedPeriod>& periods, const QDate& today) {
  QHash<int, TMonthSlots> covered;
  // From the last row to the first, so that of two invoices starting in one
  // month the one earlier in the rows is written last and stays.
  for (auto it = periods.rbegin(); it != periods.rend(); ++it) {
    auto found = covered.find(it->locationId);
    // The entry is made before the dates are checked, so a contract whose periods are all unusable
    // still appears, with twelve zeros.
    if (found == covered.end()) found = covered.insert(it->locationId, TMonthSlots{});
    if (!it->start.isValid()) continue;
    // Counting months as year * 12 + month carries over the year's end: from November 2023 to
    // February 2024 is 3.
    const int k = (today.year() * 12 + today.month()) - (it->start.year() * 12 + it->start.month());
    // Drops periods starting in a later month or more than 11 months back, which also keeps k
    // inside the array.
    if (k < 0 || k > 11) continue;
    // A period without a valid finish counts as one day. The full length goes into the starting
    // month's slot, so 1 January to 31 March 2023 puts 90 there and leaves February and March
    // untouched.
    const qint64 days = it->finish.isValid() ? it->start.daysTo(it->finish) : 0;
    (*found)[size_t(k)] = int(days) + 1;
  }
  return covered;
}

}  // namespace ledvik
