#pragma once
// Plain routines of the finalisation control (the handler's part is in
// data/MySQLHandler.h, defined in data/Finalisation.cpp).
#include "core/db/MySQLConnection.h"

namespace ledvik {

// Selection rows (cached invoice id, client name, issue date) by client
// name, in the locale's case-sensitive order: <0, 0 or >0.
int ComparePreparedRows(const TMySQLRow& a, const TMySQLRow& b);

}  // namespace ledvik
