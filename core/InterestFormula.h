#pragma once
// The late-interest formula of the settings: an arithmetic expression over S
// (gross amount), X (base rate in percent), Y (multiplier in tenths), N (days
// late) and T (grace days). The expression cannot reach anything but numbers.
#include <QString>

namespace ledvik {

// 0 when fewer than one day is beyond the grace days; -1 when the formula
// does not evaluate (a syntax error, or a result that is not a number).
double EvaluateInterestFormula(double amount, double multiplierIndex, int graceDays,
                               const QString& formula, int daysLate, double baseRate);

}  // namespace ledvik
