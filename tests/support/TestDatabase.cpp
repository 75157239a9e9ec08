/*
 * Creates, queries and drops test databases with the account that the environment names.
 * TestServer reads those facts once, and each AdminConnection logs in with them for a single
 * operation. Server errors become std::runtime_error, except in the TestDatabase destructor.
 */
#include "tests/support/TestDatabase.h"

#include <mysql.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

namespace ledvik::test {
namespace {

std::atomic<int> g_counter{0};

// The test support talks to the server through the client library linked in
// directly: it must work before (and independently of) the program's own loader.
struct AdminConnection {
  MYSQL* m = nullptr;
  // Without a database name no default database is selected, as is needed while the database does
  // not exist yet. A throwing constructor gets no destructor call, so the failure path copies the
  // message and closes the handle itself.
  explicit AdminConnection(const QString& database = QString()) {
    const ServerFacts& f = TestServer();
    if (!f.available) throw std::runtime_error("no test database server (run the tests through scripts/test)");
    m = mysql_init(nullptr);
    // For the host name localhost the client library would otherwise use a Unix socket and ignore
    // the port.
    unsigned int protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(m, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    QByteArray db = database.toUtf8();
    if (!mysql_real_connect(m, f.host.toUtf8().constData(), f.user.toUtf8().constData(),
                            f.password.toUtf8().constData(), database.isEmpty() ? nullptr : db.constData(),
                            static_cast<unsigned>(f.port), nullptr, CLIENT_MULTI_STATEMENTS)) {
      std::string err = mysql_error(m);
      mysql_close(m);
      m = nullptr;
      throw std::runtime_error("test database: " + err);
    }
  }
  ~AdminConnection() {
    if (m) mysql_close(m);
  }
  void Exec(const QString& sql) {
    QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), q.size()) != 0)
      throw std::runtime_error("test database: " + std::string(mysql_error(m)) + " in: " + q.toStdString());
    // Drain every result of a multi-statement text.
    do {
      // Statements such as CREATE yield no result set, so null is normal here. Each result must be
      // taken before the connection accepts another query.
      if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    } while (mysql_next_result(m) == 0);
    // The loop ends both after the last result and when a later statement fails; the error number
    // tells the two apart.
    if (mysql_errno(m) != 0)
      throw std::runtime_error("test database: " + std::string(mysql_error(m)) + " in: " + q.toStdString());
  }
};

}  // namespace

const ServerFacts& TestServer() {
  static const ServerFacts facts = [] {
    ServerFacts f;
    f.host = qEnvironmentVariable("LEDVIK_TEST_DB_HOST");
    f.port = qEnvironmentVariableIntValue("LEDVIK_TEST_DB_PORT");
    f.user = qEnvironmentVariable("LEDVIK_TEST_DB_USER");
    f.password = qEnvironmentVariable("LEDVIK_TEST_DB_PASSWORD");
    f.noRoutineUser = qEnvironmentVariable("LEDVIK_TEST_DB_NOROUTINE_USER");
    f.noRoutinePassword = qEnvironmentVariable("LEDVIK_TEST_DB_NOROUTINE_PASSWORD");
    // The password is not checked, so an account with an empty one still counts as available.
    f.available = !f.host.isEmpty() && f.port > 0 && !f.user.isEmpty();
    return f;
  }();
  return facts;
}

bool TestServerRequired() { return qEnvironmentVariable("LEDVIK_TEST_DB_REQUIRED") == QLatin1String("1"); }

TestDatabase::TestDatabase(const QString& prefix, const QString& characterSet) {
  // The process id keeps parallel test programs apart and the counter the databases within one:
  // suite_4711_0, then suite_4711_1.
  name_ = QStringLiteral("%1_%2_%3").arg(prefix).arg(getpid()).arg(g_counter++);
  AdminConnection c;
  c.Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
  c.Exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET %2").arg(name_, characterSet));
}

TestDatabase::~TestDatabase() {
  // An exception leaving a destructor would end the test program, so a failed drop is ignored and
  // the database stays behind.
  try {
    AdminConnection c;
    c.Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
  } catch (...) {
  }
}

// Every call opens a new connection, so session variables and temporary tables do not last from
// one call to the next.
void TestDatabase::Exec(const QString& sql) const {
  AdminConnection c(name_);
  c.Exec(sql);
}

QString TestDatabase::Scalar(const QString& sql) const {
  AdminConnection c(name_);
  QByteArray q = sql.toUtf8();
  if (mysql_real_query(c.m, q.constData(), q.size()) != 0)
    throw std::runtime_error("test database: " + std::string(mysql_error(c.m)));
  MYSQL_RES* r = mysql_store_result(c.m);
  // A fetch that fails must not read as an empty answer.
  if (!r && mysql_errno(c.m) != 0) throw std::runtime_error("test database: " + std::string(mysql_error(c.m)));
  QString value;
  if (r) {
    // SQL NULL gives an empty text too, just like a missing row.
    if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) value = QString::fromUtf8(row[0]);
    mysql_free_result(r);
  }
  return value;
}

}  // namespace ledvik::test
