#pragma once
// Opens the program's own connection (client library loaded through the
// program's loader) on a test database, as the test account over TCP; and a
// fixture for suites whose tests share one database built once.
#include <gtest/gtest.h>

#include "core/db/MySQLConnection.h"
#include "tests/support/TestDatabase.h"

namespace ledvik::test {

// Loads the client library when needed and connects `connection` to `db`;
// false (with the connection's error in the log) when that fails.
bool ConnectTestDatabase(TMySQLConnection& connection, const TestDatabase& db);

// One database per suite, made by Build (a schema helper) before the first
// test; each test gets its own connection `conn` to it. Without a test server
// every test is skipped, or fails where the run requires the server
// (LEDVIK_REQUIRE_TEST_SERVER). Derived SetUp: call SharedDatabaseTest::SetUp(),
// return when IsSkipped() or HasFatalFailure(), then reset what the test needs.
template <void (*Build)(const TestDatabase&)>
class SharedDatabaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!TestServer().available) return;
    shared = new TestDatabase("suite");
    Build(*shared);
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    ASSERT_NE(shared, nullptr) << "the suite's database was not built";
    db = shared;
    ASSERT_TRUE(ConnectTestDatabase(conn, *db));
  }

  static inline TestDatabase* shared = nullptr;
  TestDatabase* db = nullptr;
  TMySQLConnection conn;
};

}  // namespace ledvik::test
