#pragma once
// Row layouts (read by index) of the billable-contract selection, and the
// small readers the billing code shares. A NULL or zero date reads as an
// invalid QDateTime ("not set"), without a log line.
#include <QDateTime>
#include <QString>

#include <QDate>
#include <functional>
#include <optional>

#include "core/db/MySQLConnection.h"

namespace ledvik {

class TMySQLHandler;

// Candidate rows of LoadBillableLocations.
namespace candidate_col {
enum : int { kLocationId = 0, kLastInvoice = 1, kLastCache = 2, kStart = 3, kDuration = 4, kContract = 5,
             kArrears = 6 };
}
// Period rows of the range check.
namespace period_col {
enum : int { kEnd = 0, kStatus = 1, kStart = 2, kContractStart = 3, kLocationId = 4 };
}
// Invoiced-period rows.
namespace invoiced_col {
enum : int { kLocationId = 0, kCacheStart = 1, kCacheEnd = 2, kFinalStart = 3, kFinalEnd = 4, kContract = 5 };
}

// The range check of one state period against month, with the contract's
// first_inv given by firstInv (nullopt: no options row), logged as the handler logs it.
bool RangeCheckWith(const TMySQLHandler& h, const QString& status, int locationId, const QDateTime& start,
                    const QDateTime& end, const QDateTime& contractStart, const QDate& month,
                    const std::function<std::optional<QDateTime>()>& firstInv);

// first_inv of the contract's options row; nullopt without a row. A failed
// read is recorded in the handler's run and holds the contract back.
std::optional<QDateTime> FirstInvoiceDate(const TMySQLHandler& handler, int locationId);

QDateTime RowDateTime(const TMySQLRow* row, int column);
// Day numbers of the handler's interface: 0 stands for "not set".
double ToDayNumber(const QDateTime& moment);
QDateTime FromDayNumber(double dayNumber);

}  // namespace ledvik
