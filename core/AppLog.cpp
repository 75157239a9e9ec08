/*
 * Writes one log row through ExecuteLater, with its time taken from the client's clock at the
 * call, so a statement that runs later still carries the moment of the event.
 */
#include "core/AppLog.h"

#include <QDateTime>

#include "core/Codec.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

bool WriteAppLog(TMySQLConnection& c, const TSystemSettings& s, const QString& text, const QString& kind) {
  return c.ExecuteLater(Sql("INSERT INTO ledvik_logs (kind, user_id, idopont, data) VALUES (%1, %2, %3, %4)",
                            {SqlText(kind), s.UserId(), SqlDateTime(QDateTime::currentDateTime()),
                             SqlText(FitLatin2(text, kLogsMsgBytes))}));
}

}  // namespace ledvik
