#pragma once
// The operator log as the data units write it: one line of Nodrel's logs for
// a change the session's operator made (the contract, client or package it
// concerns). Written as well as it can be: the connection logs a failure, and
// under write-behind the line goes with its transaction's next statement.
// Units that log take it as a neighbour, so a test can hand in a stand-in
// that keeps the lines.
#include <QString>

namespace ledvik {

class TDataContext;

class TOperatorLog {
 public:
  explicit TOperatorLog(TDataContext& context) : FContext(context) {}
  virtual ~TOperatorLog() = default;
  TOperatorLog(const TOperatorLog&) = delete;
  TOperatorLog& operator=(const TOperatorLog&) = delete;

  virtual void Write(const QString& message, const QString& program, int locationId = 0, int clientId = 0,
                     int packageId = 0);

 private:
  TDataContext& FContext;
};

}  // namespace ledvik
