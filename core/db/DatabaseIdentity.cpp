#include "core/db/DatabaseIdentity.h"

#include "core/db/MySQLConnection.h"

namespace ledvik {

QString DatabaseIdentity(const TMySQLConnection& connection) {
  return connection.Host() + u':' + QString::number(connection.DirectPort()) + u'/' + connection.DatabaseName();
}

}  // namespace ledvik
