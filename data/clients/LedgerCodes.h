#pragma once
// The ledger codes a catalogue item may be booked to: id, code, description,
// in code order.
#include "core/db/MySQLConnection.h"

namespace ledvik {

bool LoadLedgerCodes(TMySQLConnection& connection, TRowList* list);

}  // namespace ledvik
