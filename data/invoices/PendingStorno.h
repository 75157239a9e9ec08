#pragma once
// The storno and credit documents that wait in inv_cache_web for their
// issue: what the preview's pane does to them besides issuing (the storno
// unit's one transaction). Each answers false on a failed statement and
// leaves the connection's error for the caller's log line.
#include <QString>

namespace ledvik {

class TMySQLConnection;

// The document and its lines go together, or neither.
bool DeletePendingStorno(TMySQLConnection& connection, int webId);

// The header worked out again from the lines: the payable sum (also what
// is still to settle), the sum in words and the rounding.
bool StorePendingStornoHead(TMySQLConnection& connection, int webId, qint64 sum, const QString& sumText,
                            double rounding);

}  // namespace ledvik
