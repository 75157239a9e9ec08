#pragma once
// A database of its own for one test suite on the throwaway server that
// scripts/test starts (facts in LEDVIK_TEST_DB_*). The constructor creates a
// uniquely named, empty database; the destructor drops it. Tests that need the
// schema build it through the schema helpers on top of this.
#include <gtest/gtest.h>

#include <QString>

namespace ledvik::test {

struct ServerFacts {
  QString host;
  int port = 0;
  QString user;
  QString password;
  QString noRoutineUser;      // an account without CREATE ROUTINE
  QString noRoutinePassword;
  bool available = false;     // false when no test server was started
};

// The facts scripts/test exported; available is false outside it.
const ServerFacts& TestServer();

// Whether this run must have the test server (scripts/test exports
// LEDVIK_TEST_DB_REQUIRED=1): there a suite that cannot reach it fails
// rather than passing as skipped.
bool TestServerRequired();

class TestDatabase {
 public:
  // prefix: a short name of the suite; the database is "<prefix>_<pid>_<n>".
  explicit TestDatabase(const QString& prefix, const QString& characterSet = "latin1");
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const QString& name() const { return name_; }
  const ServerFacts& server() const { return TestServer(); }

  // Runs statements as the test account on this database (for fixtures);
  // throws std::runtime_error with the server's message on failure.
  void Exec(const QString& sql) const;
  // First column of the first row, or an empty text when there is no row.
  QString Scalar(const QString& sql) const;

 private:
  QString name_;
};

}  // namespace ledvik::test

// First line of a test body or SetUp that needs the test server: without one
// the test fails when the run requires the server, and is skipped otherwise
// (the test program then ends with the skip code ctest reports as skipped).
#define LEDVIK_REQUIRE_TEST_SERVER()                                        \
  switch (0)                                                                \
  case 0:                                                                   \
  default:                                                                  \
    if (::ledvik::test::TestServer().available) {                           \
    } else if (::ledvik::test::TestServerRequired())                        \
      GTEST_FAIL() << "no test database server, and this run requires one"; \
    else                                                                    \
      GTEST_SKIP() << "no test database server"
