#pragma once
// The data handler's private implementation: its data context and the units
// composed over it, each built from the context and the neighbours it calls.
// Members are declared in the order they are built; a unit follows the units
// it takes.
#include "data/AccountRepairs.h"
#include "data/ChequeCodes.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/NetworkData.h"
#include "data/OperatorLog.h"

namespace ledvik {

struct TMySQLHandler::TUnits {
  TUnits(TMySQLConnection* connection, TSystemSettings* settings)
      : context(connection, settings),
        operatorLog(context),
        accountRepairs(context),
        chequeCodes(context),
        networkData(context, operatorLog) {}

  TDataContext context;
  TOperatorLog operatorLog;
  TAccountRepairs accountRepairs;
  TChequeCodes chequeCodes;
  TNetworkData networkData;
};

}  // namespace ledvik
