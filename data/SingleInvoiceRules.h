#pragma once
// The rules of a single invoice put together by hand, free of windows and of
// the database so that each is one function with a table of cases: the
// package part of the totals, the totals' texts, the dates an invoice takes,
// the checks an issue passes in their order, the item dialog's price texts,
// the suspension fee's line and the place text of a contract's lines, and
// the months of the last year a contract's issued invoices cover.
#include <QDate>
#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace ledvik {

// Pay modes of the invoice window's list (its item index).
enum TSinglePayMode : int { kPayTransfer = 0, kPayCheque = 1, kPayCash = 2, kPayCollection = 3, kPayCod = 4 };

// The package part of a contract-bound invoice: the whole months times the
// monthly price for a span of two or more whole months, else the days of the
// period (both ends counted) at the price of a day of the start's month.
double PackagePeriodNet(double monthlyPrice, const QDate& start, const QDate& end);

// One line of the invoice window's item list as the totals read it.
struct TTotalsLine {
  int quantity = 0;
  double unitPrice = 0;
  int vatRate = 0;
};

// The contract part of the totals, when a contract is chosen.
struct TTotalsPackage {
  double monthlyPrice = 0;
  int vatRate = 0;  // the package's, or the standard rate for an old correction base
  QDate start, end;
};

struct TTotalsInput {
  std::vector<TTotalsLine> lines;
  bool hasWorkingInvoice = false;
  int euPartner = 0;  // 1 or more: items carry no VAT; exactly 1: the package neither
  bool correction = false;
  std::optional<TTotalsPackage> package;  // contract-bound with a chosen contract
  bool cashRounding = false;              // incoming cash or cash-on-delivery
};

struct TTotalsTexts {
  QString net;    // lSum
  QString gross;  // lSumBrutto
};

TTotalsTexts TotalsTexts(const TTotalsInput& input);

// The dates the invoice takes from its issue date (the rule runs neither for
// incoming invoices nor with free dates: the caller asks).
struct TDateRuleInput {
  QDate issue, periodStart, periodEnd;
  bool correction = false;
  int payMode = kPayTransfer;
  bool contractFree = false;
  int partnerPayTerm = 0;  // days; 0: none, the system's term counts
  int systemPayTerm = 0;   // setting SzolgFizHat
  bool calculate2016 = false;  // setting SzolgTeljKalkulacio2016
};

struct TInvoiceDates {
  QDate due;
  QDate performance;
};

TInvoiceDates SingleInvoiceDates(const TDateRuleInput& input);

// What the issue button checks, in order. A question ends the issue when the
// operator answers No; a warning ends it at once.
struct TIssueCheckInput {
  bool incoming = false;
  QDate today;
  QDate issue, due, periodStart, periodEnd;
  int clientId = 0;            // 0: no partner chosen
  bool contractChosen = false;
  bool contractFree = false;
  int payMode = -1;            // -1: none chosen
  int itemCount = 0;
  QString invoiceNumber;       // "Számla száma:"
  bool incomingExists = false;  // the supplier's number is recorded already
  bool correction = false;
  bool correctionBaseChosen = false;
};

struct TIssueCheck {
  int number = 0;         // 1 to 13, as the checks are counted
  bool question = false;  // Yes/No; else a warning
  QString text;
};

// The questions and the first failing warning, in the order they are met:
// the caller asks each question and stops at a No or at the warning.
std::vector<TIssueCheck> IssueChecks(const TIssueCheckInput& input);
// A document number holds none of \ : * ? " < > | blank CR LF tab.
bool IsValidNumberText(const QString& text);

// The item dialog.
// "(bruttó: 1270 Ft)" for net x at VAT v.
QString GrossLabelText(double net, int vatRate);
// The net price text of gross g at VAT v.
QString NetTextFromGross(int gross, int vatRate);
// The partner's telephone numbers as the comment takes them; empty: none.
QString PhoneNumbersText(const QString& phone, const QString& contactPhone);

// The suspension fee line of a suspended contract by setting SzolgSuspendKind.
struct TSuspensionLine {
  int quantity = 0;
  int itemType = 0;
  std::optional<double> extraPrice;  // none: the line's price is not set
};
// fee: the package's suspension price, or the setting's when that is 0.
TSuspensionLine SuspensionLine(int kind, double fee, double packagePrice, int days);

// The text the lines of a contract-bound invoice carry about the place.
QString PlaceText(bool placeOnInvoice, const QString& address, bool commentOnInvoice, const QString& comment);

// The missed-invoice grid: per contract, slot k (0 to 11) for the month k
// calendar months before today's, the days of the invoice whose period starts
// in that month (0: none). When two start in the same month, the one earlier
// in the rows wins.
struct TInvoicedPeriod {
  int locationId = 0;
  QDate start, finish;
};
using TMonthSlots = std::array<int, 12>;
QHash<int, TMonthSlots> CoveredMonths(const std::vector<TInvoicedPeriod>& periods, const QDate& today);

}  // namespace ledvik
