#pragma once
// The program's own log (ledvik_logs): one row of the session's user, held
// under write-behind as the operator log's (core/Rights.h), the text cut to
// its column as there. The handler's core and the composed data units write
// it alike; false when the row could not be written or held.
#include <QString>

namespace ledvik {

class TMySQLConnection;
class TSystemSettings;

bool WriteAppLog(TMySQLConnection& connection, const TSystemSettings& settings, const QString& text,
                 const QString& kind);

}  // namespace ledvik
