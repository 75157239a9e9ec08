// The payer lock on the real server: taken only inside a transaction, it
// makes its rows, holds a second copy until the first one's commit (which the
// second then reads), answers a lock-wait timeout and a deadlock as failures
// that fail the caller's unit, and, taken in one call, never deadlocks
// however two copies' lists overlap.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/SqlBuilder.h"
#include "data/MySQLHandler.h"
#include "data/payments/PayerLocks.h"
#include "tests/support/ClientThreads.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

// Another copy of the program: its own connection and data handler.
struct Copy {
  TMySQLConnection connection;
  TSystemSettings store{&connection};
  TMySQLHandler handler{&connection, &store};
  int session = 0;
};

class PayerLocksTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DELETE FROM inv_payer_locks");
    db->Exec("DROP TABLE IF EXISTS payer_lock_probe");
    db->Exec("CREATE TABLE payer_lock_probe (id INT NOT NULL PRIMARY KEY AUTO_INCREMENT, client_id INT)");
  }
  std::unique_ptr<Copy> NewCopy(int lockWaitSeconds = 20) {
    auto copy = std::make_unique<Copy>();
    EXPECT_TRUE(test::ConnectTestDatabase(copy->connection, *db));
    EXPECT_TRUE(copy->connection.Execute(
        Sql("SET SESSION innodb_lock_wait_timeout = %1", {lockWaitSeconds})));
    EXPECT_TRUE(copy->connection.SelectInt(copy->session, TSql("SELECT CONNECTION_ID()")));
    return copy;
  }
  // Whether the session is waiting in a statement (for a lock another holds).
  bool Waiting(int session) {
    for (int i = 0; i < 400; ++i) {
      if (db->Scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1 "
                                    "AND command = 'Query' AND time_ms > 200")
                         .arg(session))
              .toInt() == 1)
        return true;
      QThread::msleep(25);
    }
    return false;
  }
  int Count(const char* sql) { return db->Scalar(sql).toInt(); }
};

TEST_F(PayerLocksTest, OnlyInsideATransactionAndItMakesItsRowsInOrder) {
  auto copy = NewCopy();
  TPayerLocks& locks = copy->handler.PayerLocks();
  EXPECT_FALSE(locks.LockPayers({3}));
  EXPECT_TRUE(copy->connection.LastError().contains("transaction")) << copy->connection.LastError().toStdString();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_payer_locks"), 0);
  {
    TTransaction unit(copy->connection);
    ASSERT_TRUE(locks.LockPayers({}));
    ASSERT_TRUE(locks.LockPayers({7, 3, 0, -2, 7}));
    ASSERT_TRUE(locks.LockPayer(3));  // held already: taken again at once
    ASSERT_TRUE(unit.Commit());
  }
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(client_id ORDER BY client_id) FROM inv_payer_locks"), "3,7");
  // A row made by a transaction that rolled back is not kept.
  {
    TTransaction unit(copy->connection);
    ASSERT_TRUE(locks.LockPayer(9));
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_payer_locks WHERE client_id = 9"), 0);
}

// The second copy waits for the first one's commit and then reads what it
// wrote, also of a payer whose lock row the first copy made; a copy that
// cannot get the lock in time is told so, and its unit cannot commit.
TEST_F(PayerLocksTest, ASecondCopyWaitsAndReadsWhatTheFirstCommitted) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "lock row there" : "lock row made by the first copy");
    db->Exec("DELETE FROM inv_payer_locks");
    db->Exec("DELETE FROM payer_lock_probe");
    if (existing) db->Exec("INSERT INTO inv_payer_locks (client_id) VALUES (5)");
    auto first = NewCopy();
    auto second = NewCopy();
    TTransaction unit(first->connection);
    ASSERT_TRUE(first->handler.PayerLocks().LockPayers({5}));
    ASSERT_TRUE(first->connection.Execute(TSql("INSERT INTO payer_lock_probe (client_id) VALUES (5)")));
    std::atomic<int> seen{-1};
    std::atomic<bool> locked{false};
    std::thread other([&] {
      test::ClientThreadCall("mysql_thread_init");
      TTransaction waiting(second->connection);
      locked = second->handler.PayerLocks().LockPayers({4, 5});
      int n = -1;
      if (locked && second->connection.SelectInt(n, TSql("SELECT COUNT(*) FROM payer_lock_probe WHERE client_id = 5")))
        seen = n;
      (void)waiting.Commit();
      test::ClientThreadCall("mysql_thread_end");
    });
    EXPECT_TRUE(Waiting(second->session));
    ASSERT_TRUE(unit.Commit());
    other.join();
    EXPECT_TRUE(locked) << second->connection.LastError().toStdString();
    EXPECT_EQ(seen.load(), 1);
  }

  // Held past the waiter's patience.
  auto holder = NewCopy();
  auto late = NewCopy(1);
  TTransaction held(holder->connection);
  ASSERT_TRUE(holder->handler.PayerLocks().LockPayer(5));
  TTransaction unit(late->connection);
  ASSERT_TRUE(late->handler.PayerLocks().LockPayer(2));
  EXPECT_FALSE(late->handler.PayerLocks().LockPayers({5, 6}));
  EXPECT_TRUE(late->connection.LastError().contains("Lock wait timeout")) << late->connection.LastError().toStdString();
  EXPECT_TRUE(TPayerLocks::IsLockRefusal(late->connection.LastError()));
  EXPECT_FALSE(unit.Ok());
  EXPECT_FALSE(unit.Commit());
  ASSERT_TRUE(held.Commit());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_payer_locks WHERE client_id IN (2, 6)"), 0);
}

// Two copies that take their payers in two calls each, in opposite orders,
// deadlock (the control run: the server ends one of them, which is told so);
// each taking both payers in one call, in whatever order it lists them, never does.
TEST_F(PayerLocksTest, OneCallInAscendingOrderNeverDeadlocks) {
  db->Exec("INSERT INTO inv_payer_locks (client_id) VALUES (1), (2)");
  for (const bool oneCall : {false, true}) {
    SCOPED_TRACE(oneCall ? "one call each" : "two calls each, opposite orders");
    auto a = NewCopy();
    auto b = NewCopy();
    std::atomic<int> failed{0};
    QString errors;
    {
      TTransaction ua(a->connection);
      ASSERT_TRUE(a->handler.PayerLocks().LockPayers(oneCall ? QList<int>{2, 1} : QList<int>{1}));
      std::thread other([&] {
        test::ClientThreadCall("mysql_thread_init");
        TTransaction ub(b->connection);
        bool ok = b->handler.PayerLocks().LockPayers(oneCall ? QList<int>{1, 2} : QList<int>{2});
        ok = ok && (oneCall || b->handler.PayerLocks().LockPayer(1));
        if (!ok || !ub.Commit()) {
          ++failed;
          errors += b->connection.LastError();
        }
        test::ClientThreadCall("mysql_thread_end");
      });
      EXPECT_TRUE(Waiting(b->session));
      if (!oneCall && !a->handler.PayerLocks().LockPayer(2)) {
        ++failed;
        errors += a->connection.LastError();
      }
      if (!ua.Commit()) ++failed;
      other.join();
    }
    if (oneCall) {
      EXPECT_EQ(failed.load(), 0) << errors.toStdString();
    } else {
      EXPECT_GE(failed.load(), 1);
      EXPECT_TRUE(errors.contains("Deadlock")) << errors.toStdString();
      EXPECT_TRUE(TPayerLocks::IsLockRefusal(errors));
    }
  }
}

// Eight copies lock overlapping sets of payers and move a counter of each
// locked payer by a read and a write: nothing is lost, no copy deadlocks or
// times out, also while the lock rows are still being made.
TEST_F(PayerLocksTest, EightCopiesOfOverlappingPayersNeitherLoseNorDeadlock) {
  constexpr int kCopies = 8, kRounds = 40, kPayers = 6;
  db->Exec("DROP TABLE IF EXISTS payer_lock_counts");
  db->Exec("CREATE TABLE payer_lock_counts (client_id INT NOT NULL PRIMARY KEY, n INT NOT NULL)");
  for (int p = 1; p <= kPayers; ++p) db->Exec(QStringLiteral("INSERT INTO payer_lock_counts VALUES (%1, 0)").arg(p));
  std::vector<std::unique_ptr<Copy>> copies;
  for (int i = 0; i < kCopies; ++i) copies.push_back(NewCopy());
  std::atomic<int> failures{0};
  QString firstError;
  std::atomic<bool> noted{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kCopies; ++i)
    threads.emplace_back([&, i] {
      test::ClientThreadCall("mysql_thread_init");
      TMySQLConnection& c = copies[size_t(i)]->connection;
      for (int r = 0; r < kRounds; ++r) {
        // Two or three payers, listed in no particular order.
        QList<int> payers{(i + r) % kPayers + 1, (i * 3 + r * 5) % kPayers + 1};
        if (r % 2) payers << (r * 7 + i) % kPayers + 1;
        TTransaction unit(c);
        bool ok = copies[size_t(i)]->handler.PayerLocks().LockPayers(payers);
        for (int p : payers) {
          int n = 0;
          ok = ok && c.SelectInt(n, Sql("SELECT n FROM payer_lock_counts WHERE client_id = %1", {p})) &&
               c.Execute(Sql("UPDATE payer_lock_counts SET n = %1 WHERE client_id = %2", {n + 1, p}));
        }
        if (!ok || !unit.Commit()) {
          ++failures;
          if (!noted.exchange(true)) firstError = c.LastError();
        }
      }
      test::ClientThreadCall("mysql_thread_end");
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0) << firstError.toStdString();
  int expected = 0;
  for (int i = 0; i < kCopies; ++i)
    for (int r = 0; r < kRounds; ++r) expected += r % 2 ? 3 : 2;
  EXPECT_EQ(Count("SELECT SUM(n) FROM payer_lock_counts"), expected);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_payer_locks"), kPayers);
}

}  // namespace
