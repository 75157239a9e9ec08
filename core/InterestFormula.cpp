#include "core/InterestFormula.h"

#include "core/Basics.h"
#include "core/Log.h"

#include <muParser.h>

#include <cmath>

namespace ledvik {

double EvaluateInterestFormula(double amount, double multiplierIndex, int graceDays,
                               const QString& formula, int daysLate, double baseRate) {
  if (daysLate - graceDays < 1) return 0;
  // Base rates such as 4.35 are 434.99999... times 100 in binary: the whole
  // part is taken of the value the operator typed, not of its binary neighbour.
  const double basisPoints = std::trunc(std::round(baseRate * 100.0 * 1e6) / 1e6);
  QString e = formula.toUpper();
  e.replace(u'S', FloatToGeneralText(amount));
  e.replace(u'X', FloatToGeneralText(basisPoints) + QStringLiteral("/10000"));
  e.replace(u'Y', FloatToGeneralText(multiplierIndex) + QStringLiteral("/10"));
  e.replace(u'N', QString::number(daysLate));
  e.replace(u'T', QString::number(graceDays));
  try {
    mu::Parser parser;
    parser.SetExpr(e.toStdString());
    const double v = parser.Eval();
    if (!std::isfinite(v)) return -1;
    return v;
  } catch (const mu::Parser::exception_type& error) {
    Log(QStringLiteral("<EvaluateInterestFormula>: ERROR: %1 (%2)")
            .arg(e, QString::fromStdString(error.GetMsg())));
    return -1;
  }
}

}  // namespace ledvik
