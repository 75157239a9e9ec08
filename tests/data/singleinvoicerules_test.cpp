/*
 * Checks the calculation and text rules of a single invoice by passing plain input values and
 * comparing what comes back, with no database or dialog involved. Most tests walk a table of
 * cases: each row sets up a fresh input, changes a few fields and states the expected amounts,
 * dates, texts or check numbers. The invoice tests cover the package's share of a period, net and
 * gross totals, due and performance dates, and the checks made before issuing. The later ones
 * cover item dialog texts, suspension lines, place texts and the months already invoiced.
 */
#include "data/SingleInvoiceRules.h"

#include <gtest/gtest.h>

#include "core/Numbers.h"

using namespace ledvik;

namespace {
QDate D(int y, int m, int d) { return QDate(y, m, d); }

// "head A + N = A+N Ft" in the program's money format.
QString Sum(const char* head, double part, double items) {
  // The total is formatted from the sum of the two numbers, not from their texts. A negative part
  // keeps its plus sign: -1000 and 1000 are joined by " + " and total 0.
  return QString::fromUtf8(head) + FormatMoney(part) + " + " + FormatMoney(items) + " = " +
         FormatMoney(part + items) + " Ft";
}
}  // namespace

TEST(SingleInvoiceRulesTest, PackagePartOfThePeriod) {
  // Both end days count, so 15 January to 14 March is exactly two months, 2 × 1000. Shorter spans
  // are charged by the day and rounded to a whole amount: 10 × 1000 / 29 = 344.83 gives 345, and
  // 1000 / 31 = 32.26 gives 32.
  struct Case {
    QDate start, end;
    double expected;
  } cases[] = {
      {D(2024, 1, 15), D(2024, 3, 14), 2000},  // two whole months
      {D(2024, 1, 1), D(2024, 1, 31), 1000},   // one month is no whole-month span: 31 days of 31
      {D(2024, 2, 1), D(2024, 2, 10), 345},    // 10 × 1000 / 29, halves away
      {D(2024, 1, 1), D(2024, 12, 31), 12000},
      {D(2024, 3, 10), D(2024, 3, 10), 32},    // one day of 31
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(PackagePeriodNet(1000, c.start, c.end), c.expected) << c.start.toString().toStdString();
}

TEST(SingleInvoiceRulesTest, TotalsByPartnerKindAndCorrection) {
  // An input without a working invoice still gives both texts, with a plain 0 instead of the "A +
  // N = A+N" form.
  TTotalsInput none;
  EXPECT_EQ(TotalsTexts(none).net, QStringLiteral("   Össz. nettó: 0 Ft"));
  EXPECT_EQ(TotalsTexts(none).gross, QStringLiteral("   Össz. bruttó: 0 Ft"));

  // Items 2 × 500 at 27 % beside one month of a 1000 package at 27 %.
  struct Case {
    int euPartner;
    bool correction;
    // Each part is 1000 net, so a taxed one is 1000 × 1.27 = 1270 and an untaxed one stays 1000.
    double packageGross, itemsGross;
  } cases[] = {
      {0, false, 1270, 1270},
      {1, false, 1000, 1000},  // no VAT on either
      {2, false, 1270, 1000},  // items exempt, the package taxed
      {-1, false, 1270, 1270},  // no billing row: both taxed
      {0, true, -1270, 1270},   // a correction negates the package part
  };
  for (const Case& c : cases) {
    TTotalsInput in;
    in.hasWorkingInvoice = true;
    in.lines = {{2, 500, 27}};
    in.euPartner = c.euPartner;
    in.correction = c.correction;
    // 1 to 31 January is 31 days of 31, so the package part is the full 1000 and no day rounding
    // blurs the VAT cases.
    in.package = TTotalsPackage{1000, 27, D(2024, 1, 1), D(2024, 1, 31)};
    const TTotalsTexts t = TotalsTexts(in);
    // The partner kind must not affect the net. A correction turns only the package part negative,
    // so its net total is -1000 + 1000 = 0.
    EXPECT_EQ(t.net, Sum("   Össz. nettó: ", c.correction ? -1000 : 1000, 1000)) << c.euPartner;
    EXPECT_EQ(t.gross, Sum("   Össz. bruttó: ", c.packageGross, c.itemsGross)) << c.euPartner;
  }

  // Contract-free: the gross rounded to forints, cash of an incoming invoice to 5.
  TTotalsInput free;
  // With no package set, the text holds a single amount. The gross is 1001 × 1.27 = 1271.27, shown
  // as 1271, and as 1270 once cash rounding goes to the nearest 5.
  free.hasWorkingInvoice = true;
  free.lines = {{1, 1001, 27}};
  EXPECT_EQ(TotalsTexts(free).net, "   Össz. nettó: " + FormatMoney(1001) + " Ft");
  EXPECT_EQ(TotalsTexts(free).gross, QStringLiteral("   Össz. bruttó: 1271 Ft"));
  free.cashRounding = true;
  EXPECT_EQ(TotalsTexts(free).gross, QStringLiteral("   Össz. bruttó: 1270 Ft"));
}

TEST(SingleInvoiceRulesTest, DatesByPayModeCorrectionAndContract) {
  struct Case {
    bool correction;
    int payMode;
    bool contractFree;
    int partnerTerm;
    // A transfer falls due on the issue date plus the term: 6 May + 15 days = 21 May. With a
    // partner term of 0 the system's 8 days apply, giving 14 May.
    QDate due, performance;
  } cases[] = {
      {false, kPayCash, false, 15, D(2024, 5, 6), D(2024, 5, 6)},     // cash: all the issue date
      {true, kPayTransfer, false, 15, D(2024, 5, 6), D(2024, 5, 6)},  // correction: the same
      {false, kPayTransfer, true, 15, D(2024, 5, 21), D(2024, 5, 6)},  // contract-free: performance = issue
      {false, kPayTransfer, true, 0, D(2024, 5, 14), D(2024, 5, 6)},   // no term of its own: SzolgFizHat
      {false, kPayCheque, false, 0, D(2024, 5, 14), D(2024, 5, 6)},    // the period ends after the due date
  };
  for (const Case& c : cases) {
    TDateRuleInput in;
    in.issue = D(2024, 5, 6);
    in.periodStart = D(2024, 5, 1);
    in.periodEnd = D(2024, 5, 31);
    in.correction = c.correction;
    in.payMode = c.payMode;
    in.contractFree = c.contractFree;
    in.partnerPayTerm = c.partnerTerm;
    in.systemPayTerm = 8;
    in.calculate2016 = true;
    const TInvoiceDates d = SingleInvoiceDates(in);
    EXPECT_EQ(d.due, c.due) << c.payMode << c.correction << c.contractFree;
    EXPECT_EQ(d.performance, c.performance) << c.payMode << c.correction << c.contractFree;
  }
  // A contract-bound invoice whose period ends before the due date: the due date.
  TDateRuleInput bound;
  bound.issue = D(2024, 5, 6);
  bound.periodStart = D(2024, 5, 1);
  bound.periodEnd = D(2024, 5, 31);
  bound.systemPayTerm = 8;
  bound.calculate2016 = true;
  // The due date is 6 + 8 = 14 May and the period now ends before it, so the performance date
  // moves from the issue date to the due date.
  bound.periodEnd = D(2024, 5, 10);
  EXPECT_EQ(SingleInvoiceDates(bound).performance, D(2024, 5, 14));
}

TEST(SingleInvoiceRulesTest, IssueChecksInTheirOrder) {
  const QDate today = D(2024, 5, 6);
  // Builds an invoice that passes every check. Each case starts from a new copy, so one case's
  // change can't leak into the next.
  const auto base = [&] {
    TIssueCheckInput in;
    in.today = today;
    in.issue = today;
    in.due = today.addDays(8);
    in.periodStart = D(2024, 5, 1);
    in.periodEnd = D(2024, 5, 31);
    in.clientId = 10;
    in.contractChosen = true;
    in.payMode = kPayTransfer;
    return in;
  };
  // Folds number and kind into one signed value and keeps the order, so comparing the vectors also
  // verifies the sequence of the checks.
  const auto numbers = [](const std::vector<TIssueCheck>& checks) {
    std::vector<int> out;
    for (const TIssueCheck& c : checks) out.push_back(c.question ? -c.number : c.number);
    return out;
  };
  // The unchanged base must raise nothing; otherwise a number found below could not be put down to
  // the case's own change.
  EXPECT_TRUE(IssueChecks(base()).empty());

  struct Case {
    const char* what;
    std::function<void(TIssueCheckInput&)> change;
    std::vector<int> expected;  // negative: a question
  } cases[] = {
      {"yesterday asks", [&](auto& in) { in.issue = today.addDays(-1); }, {-1}},
      {"no partner", [](auto& in) { in.clientId = 0; }, {2}},
      {"no contract", [](auto& in) { in.contractChosen = false; }, {3}},
      {"no pay mode", [](auto& in) { in.payMode = -1; }, {4}},
      {"due in the past", [&](auto& in) { in.due = today.addDays(-1); }, {5}},
      {"period reversed", [](auto& in) { in.periodEnd = D(2024, 4, 1); }, {6}},
      {"contract-free without items",
       [](auto& in) {
         // Neither the missing contract (3) nor the empty period (6) is reported for a
         // contract-free invoice; only the lack of items is.
         in.contractChosen = false;
         in.contractFree = true;
         in.periodStart = in.periodEnd = QDate();
       },
       {7}},
      {"correction by cheque stops before the base check",
       [](auto& in) {
         // No correction base is chosen either, yet 11 is not expected: an error ends the
         // checking.
         in.correction = true;
         in.payMode = kPayCheque;
       },
       {10}},
      {"correction without base", [](auto& in) { in.correction = true; }, {11}},
      {"correction in cash with base",
       [](auto& in) {
         in.correction = true;
         in.payMode = kPayCash;
         in.correctionBaseChosen = true;
       },
       {}},
      {"two whole months ask", [](auto& in) { in.periodEnd = D(2024, 6, 30); }, {-13}},
      {"45 days ask nothing", [](auto& in) { in.periodEnd = D(2024, 6, 14); }, {}},
      {"yesterday and two months", [&](auto& in) {
         in.issue = today.addDays(-1);
         in.periodEnd = D(2024, 6, 30);
       },
       {-1, -13}},
      {"yesterday without partner", [&](auto& in) {
         // A question, unlike an error, lets the checks go on, so the missing partner is still
         // reported after it.
         in.issue = today.addDays(-1);
         in.clientId = 0;
       },
       {-1, 2}},
  };
  for (const Case& c : cases) {
    TIssueCheckInput in = base();
    c.change(in);
    EXPECT_EQ(numbers(IssueChecks(in)), c.expected) << c.what;
  }
  TIssueCheckInput twoMonths = base();
  twoMonths.periodEnd = D(2024, 6, 30);
  EXPECT_EQ(IssueChecks(twoMonths).front().text,
            QStringLiteral("A megadott időszak 2 hónapos számlaként lesz értelmezve. Ezt szeretné?"));

  // The incoming mode's own checks.
  TIssueCheckInput incoming = base();
  // An issue date three days back and a missing contract would give -1 and 3 on an outgoing
  // invoice; here they raise nothing. The same input is then altered step by step, each step
  // curing the previous error: no number (8), a number with a space (12), a number that already
  // exists (9).
  incoming.incoming = true;
  incoming.issue = today.addDays(-3);
  incoming.contractChosen = false;
  incoming.itemCount = 1;
  EXPECT_EQ(numbers(IssueChecks(incoming)), std::vector<int>{8});
  incoming.invoiceNumber = "A 12";
  EXPECT_EQ(numbers(IssueChecks(incoming)), std::vector<int>{12});
  incoming.invoiceNumber = "A/12";
  incoming.incomingExists = true;
  EXPECT_EQ(numbers(IssueChecks(incoming)), std::vector<int>{9});
}

TEST(SingleInvoiceRulesTest, ItemDialogTexts) {
  EXPECT_EQ(GrossLabelText(1000, 27), QStringLiteral("(bruttó: 1270 Ft)"));
  EXPECT_EQ(GrossLabelText(1000, 0), QStringLiteral("(bruttó: 1000 Ft)"));
  // Compared as a number after parsing the text back, so this line doesn't depend on how the
  // amount is written. The next one does fix the format: 1270 / 1.05 = 1209.5238 becomes two
  // decimals after a comma.
  EXPECT_DOUBLE_EQ(AmountTextToFloat(NetTextFromGross(1270, 27)), 1000);
  EXPECT_EQ(NetTextFromGross(1270, 5), QStringLiteral("1209,52"));
  EXPECT_EQ(NetTextFromGross(1270, 0), QStringLiteral("1270"));

  struct Case {
    // Semicolons in the phone field separate numbers, and the contact's number goes last. An empty
    // field must leave no stray comma.
    const char *phone, *contact, *expected;
  } phones[] = {
      {"1;2", "3", "1, 2, 3"}, {"", "3", "3"}, {"06 1;06 2", "", "06 1, 06 2"}, {"", "", ""},
  };
  for (const Case& c : phones)
    EXPECT_EQ(PhoneNumbersText(QString::fromUtf8(c.phone), QString::fromUtf8(c.contact)), QString::fromUtf8(c.expected));
}

TEST(SingleInvoiceRulesTest, SuspensionLineByKind) {
  struct Case {
    int kind, quantity, type;
    // The same price of 20 is read differently by kind: 31 days × 20 = 620 for kind 1, a single 20
    // for kinds 2 and 4, and 20 % of 5000 = 1000 for kind 3. Kind 0 has no extra price at all,
    // which is not the same as 0.
    std::optional<double> extra;
  } cases[] = {
      {1, 31, 0, 620.0}, {2, 1, 1, 20.0}, {4, 1, 1, 20.0}, {3, 1, 1, 1000.0}, {0, 31, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const TSuspensionLine line = SuspensionLine(c.kind, 20, 5000, 31);
    EXPECT_EQ(line.quantity, c.quantity) << c.kind;
    EXPECT_EQ(line.itemType, c.type) << c.kind;
    EXPECT_EQ(line.extraPrice, c.extra) << c.kind;
  }
}

TEST(SingleInvoiceRulesTest, PlaceText) {
  // The semicolon inside the address becomes a space, and the bracketed address brings its own
  // leading space, which is absent when the address is left out.
  EXPECT_EQ(PlaceText(true, "Fő u. 1;2. em", true, "kapu 3"), QStringLiteral(" (Fő u. 1 2. em) kapu 3"));
  EXPECT_EQ(PlaceText(false, "Fő u. 1", true, "kapu 3"), QStringLiteral("kapu 3"));
  EXPECT_EQ(PlaceText(true, "", false, "kapu 3"), QString());
}

TEST(SingleInvoiceRulesTest, CoveredMonthsOfTheLastYear) {
  const QDate today = D(2024, 5, 20);
  const std::vector<TInvoicedPeriod> periods = {
      {20, D(2023, 4, 1), D(2023, 4, 30)},  // thirteen months ago: no mark
      {20, D(2024, 5, 1), D(2024, 5, 31)},  // this month, 31 days
      {20, D(2024, 5, 10), D(2024, 5, 19)}, // the same month again: the earlier row stays
      {20, D(2023, 6, 1), D(2023, 7, 31)},  // eleven months ago
      {21, QDate(), QDate()},               // a zero period marks nothing
  };
  const auto marks = CoveredMonths(periods, today);
  ASSERT_TRUE(marks.contains(20));
  // The slot index is the number of months back from today's month, and the braces zero the slots
  // not set below.
  TMonthSlots expected{};
  // Stays 31: the second May row neither replaces the first with its 10 days nor adds to it.
  expected[0] = 31;
  // June and July 2023 together, 30 + 31 days, are booked on the month the period starts in; slot
  // 10 for July stays 0.
  expected[11] = 61;
  EXPECT_EQ(marks.value(20), expected);
  // value() returns a default slot set for a missing key, so this holds whether 21 has an empty
  // entry or none.
  EXPECT_EQ(marks.value(21), TMonthSlots{});
}
