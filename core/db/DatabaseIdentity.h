#pragma once
// Which database a connection speaks to, as the server itself names it: its
// host name and port and the database's name, whatever text the login typed
// for the server ("localhost", an address, a tunnel's end). A file kept
// outside the database (a journal of work under way) names it, so that
// another database's file is never applied here. Empty when the server
// cannot be asked (the connection keeps the error): nothing is to be applied
// then.
#include <QString>

namespace ledvik {

class TMySQLConnection;

QString DatabaseIdentity(TMySQLConnection& connection);

}  // namespace ledvik
