#pragma once
// Which database a connection speaks to, as one text: server, port and
// database name. A file kept outside the database (a journal of work under
// way) names it, so that another database's file is never applied here.
#include <QString>

namespace ledvik {

class TMySQLConnection;

QString DatabaseIdentity(const TMySQLConnection& connection);

}  // namespace ledvik
