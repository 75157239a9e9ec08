#pragma once
// A contract's discount lines as the contract page keeps and checks them:
// the month-by-month cap (the discounts of a month never exceed the package
// fee plus the fixed-IP fee) and the save of all lines of a contract as one
// unit. The store is a unit of the data handler (h.DiscountStore()).
#include <QString>

#include <vector>

#include "data/DataContext.h"
#include "data/Tetelek.h"

namespace ledvik {

class TNetworkData;

struct TDiscountCheckResult {
  enum Focus { None, Value, EndDate };
  bool ok = true;
  int line = -1;  // the line at fault (the per-line checks only)
  Focus focus = None;
  QString message;
};

// base: the package's monthly fee plus the fixed-IP fee. An empty list passes.
TDiscountCheckResult CheckDiscounts(const std::vector<TDiscountItem>& lines, double base);

// What one line takes off in the month of monthDate (0 when it does not apply).
double DiscountInMonth(const TDiscountItem& line, const QDate& monthDate, double base);

class TDiscountStore : public TDataUnit {
 public:
  TDiscountStore(TDataContext& context, TNetworkData& network) : TDataUnit(context), FNetwork(network) {}

  // Every line of the contract deleted and written again, in one transaction:
  // on any failed statement nothing changes and false comes back.
  bool SaveDiscounts(int locationId, const std::vector<TDiscountItem>& lines);
  QString LastError() const;

 private:
  TNetworkData& FNetwork;
};

}  // namespace ledvik
