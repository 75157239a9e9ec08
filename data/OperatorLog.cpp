/*
 * Forwards one operator log line to WriteOperatorLog, supplying the connection and settings of the
 * data context held by reference.
 */
#include "data/OperatorLog.h"

#include "core/Rights.h"
#include "data/DataContext.h"

namespace ledvik {

void TOperatorLog::Write(const QString& message, const QString& program, int locationId, int clientId,
                         int packageId) {
  WriteOperatorLog(FContext.Connection(), FContext.Settings(), message, program, locationId, clientId, packageId);
}

}  // namespace ledvik
