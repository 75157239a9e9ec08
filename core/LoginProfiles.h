#pragma once
// The saved login profiles of the INI key "UserProfiles": one comma text of
// five entries per profile (user name, stored password, server, comment as a
// double-quoted text, port). A stored password is AES-256-GCM under a random
// key of this user's own (an owner-only file in the data folder), written
// "v2:" + Base64; the older scrambled hexadecimal form is still read.
#include <QString>
#include <QStringList>

#include <vector>

namespace ledvik {

struct TUserObject {
  QString userName;
  QString password;  // plain, in memory only
  QString server;
  QString comment;
  int port = 3306;
  bool operator==(const TUserObject&) const = default;
};

std::vector<TUserObject> ParseUserProfiles(const QString& text);
QString FormatUserProfiles(const std::vector<TUserObject>& profiles);

// The stored form and back; a value that cannot be read gives an empty password.
QString ProtectProfilePassword(const QString& password);
QString UnprotectProfilePassword(const QString& stored);
// The older form: each byte XOR the fixed key byte of its position, as hexadecimal.
QString ScrambleSavedPassword(const QString& password);

}  // namespace ledvik
