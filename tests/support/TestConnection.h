#pragma once
// Opens the program's own connection (client library loaded through the
// program's loader) on a test database, as the test account over TCP.
#include "core/db/MySQLConnection.h"
#include "tests/support/TestDatabase.h"

namespace ledvik::test {

// Loads the client library when needed and connects `connection` to `db`;
// false (with the connection's error in the log) when that fails.
bool ConnectTestDatabase(TMySQLConnection& connection, const TestDatabase& db);

}  // namespace ledvik::test
