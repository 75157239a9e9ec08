/*
 * Points a program connection at a test database with the facts from TestServer, loading the
 * client library first if it is not loaded yet.
 */
#include "tests/support/TestConnection.h"

#include "core/db/ClientLibrary.h"

namespace ledvik::test {

bool ConnectTestDatabase(TMySQLConnection& connection, const TestDatabase& db) {
  if (!ClientLibraryLoaded()) LoadClientLibrary();
  const ServerFacts& f = TestServer();
  connection.SetDatabaseName(db.name());
  connection.SetDirectPort(f.port);
  return connection.Connect(f.host, f.user, f.password, f.port, false);
}

}  // namespace ledvik::test
