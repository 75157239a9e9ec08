#pragma once
// The e-invoice notice text the settings table keeps (tavszamla_text).
#include <QString>

namespace ledvik {

class TMySQLConnection;

// The stored text as it stands; empty when there is none. False when the read failed.
bool ReadStoredNoticeText(TMySQLConnection& connection, QString& text);

}  // namespace ledvik
