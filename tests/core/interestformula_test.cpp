#include "core/InterestFormula.h"

#include <gtest/gtest.h>

using namespace ledvik;

// The days the settings dialog tries a formula with, on 1000 Ft.
TEST(InterestFormula, SampleDaysOfTheSettingsDialog) {
  const QString formula = QStringLiteral("S*(X+Y)*(N-T)/365");
  const double rate = 6.5, index = 80;  // 6.5 % base rate, multiplier 8.0
  struct Case {
    int days, grace;
  } cases[] = {{1, 0}, {3, 0}, {5, 0}, {7, 0}, {10, 0}, {14, 0}, {21, 0}, {1, 3}, {3, 3}, {5, 3}, {21, 3}};
  for (const Case& c : cases) {
    const double expected = c.days - c.grace < 1 ? 0 : 1000 * (0.065 + 8.0) * (c.days - c.grace) / 365;
    EXPECT_NEAR(EvaluateInterestFormula(1000, index, c.grace, formula, c.days, rate), expected, 1e-9)
        << c.days << "/" << c.grace;
  }
}

TEST(InterestFormula, ReplacementsAndErrors) {
  // Lower case is read as upper case; X is the base rate as a fraction, Y tenths.
  EXPECT_NEAR(EvaluateInterestFormula(1000, 15, 0, QStringLiteral("x*y*s"), 10, 6.5), 0.065 * 1.5 * 1000, 1e-9);
  // 4.35 * 100 is 434.999... in binary; the rate the operator typed counts.
  EXPECT_NEAR(EvaluateInterestFormula(1, 10, 0, QStringLiteral("X"), 10, 4.35), 0.0435, 1e-12);
  EXPECT_NEAR(EvaluateInterestFormula(1, 10, 0, QStringLiteral("X"), 10, 4.359), 0.0435, 1e-12);  // whole part
  EXPECT_NEAR(EvaluateInterestFormula(1234.5, 10, 2, QStringLiteral("S+N+T"), 10, 0), 1246.5, 1e-9);
  EXPECT_EQ(EvaluateInterestFormula(1000, 10, 0, QStringLiteral("S*("), 7, 6.5), -1);
  EXPECT_EQ(EvaluateInterestFormula(1000, 10, 0, QStringLiteral("S/0"), 7, 6.5), -1);
  EXPECT_EQ(EvaluateInterestFormula(1000, 10, 0, QStringLiteral("S*Z"), 7, 6.5), -1);
  EXPECT_EQ(EvaluateInterestFormula(1000, 10, 7, QStringLiteral("S*("), 7, 6.5), 0);  // not late: not evaluated
}
