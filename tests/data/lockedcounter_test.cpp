// Shared counters and the finalisation semaphore raced by separate
// connections in threads (each with the client library's thread set-up), as
// copies of the program on several desks race for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <set>
#include <thread>
#include <vector>

#include "core/MySQLHandler.h"
#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/DbGuards.h"
#include "data/LockedCounter.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

// The client library's per-thread set-up and tear-down.
void ClientThreadCall(const char* name) {
  void* slot = nullptr;
  if (auto* f = reinterpret_cast<int (*)()>(ResolveClientProc(name, &slot))) f();
}

class CounterTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DELETE FROM inv_companies");
    db->Exec("INSERT INTO inv_companies (id, serv_prefix, serv_inv_id_counter) VALUES (3, 'B', 5000)");
    db->Exec("UPDATE settings SET param_value = '0' WHERE param_name IN ('invoice_id_gen', 'semafor_finalyzeIsActive')");
  }
  void TearDown() override { TTableLock::SetLockingForTest(true); }

  void SetStored(const QString& name, const QString& value) {
    db->Exec(QStringLiteral("UPDATE settings SET param_value = '%1' WHERE param_name = '%2'").arg(value, name));
  }

  // N connections start together and draw K numbers each.
  std::vector<int> Race(TCounter counter, int company, int n, int k) {
    std::vector<std::unique_ptr<TMySQLConnection>> connections;
    for (int i = 0; i < n; ++i) {
      connections.push_back(std::make_unique<TMySQLConnection>());
      EXPECT_TRUE(test::ConnectTestDatabase(*connections.back(), *db));
    }
    std::vector<std::vector<int>> drawn(n);
    std::barrier start(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        ClientThreadCall("mysql_thread_init");
        start.arrive_and_wait();
        for (int j = 0; j < k; ++j) drawn[i].push_back(DrawLockedCounter(*connections[i], counter, company));
        ClientThreadCall("mysql_thread_end");
      });
    for (auto& t : threads) t.join();
    std::vector<int> all;
    for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
    return all;
  }
};

constexpr int kThreads = 6;
constexpr int kDraws = 30;

// What N·K draws from a start value must give: the next values, across the wrap.
std::vector<int> ExpectedSerials(int start, int count, bool wraps) {
  std::vector<int> out;
  for (int v = start; count-- > 0;) {
    v = wraps && v >= kLastWrappingSerial ? 1 : v + 1;
    out.push_back(v);
  }
  return out;
}

TEST_F(CounterTest, ConcurrentDrawsAreDistinctAndContiguous) {
  struct Case {
    const char* name;
    TCounter counter;
    int start;
  };
  const Case cases[] = {
      {"invoice", TCounter::Invoice, 0},
      {"invoice across the wrap", TCounter::Invoice, kLastWrappingSerial - 50},
      {"company", TCounter::Company, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool company = c.counter == TCounter::Company;
    if (company)
      db->Exec(QStringLiteral("UPDATE inv_companies SET serv_inv_id_counter = %1 WHERE id = 3").arg(c.start));
    else
      SetStored("invoice_id_gen", QString::number(c.start));
    std::vector<int> got = Race(c.counter, company ? 3 : 0, kThreads, kDraws);
    std::vector<int> expected = ExpectedSerials(c.start, kThreads * kDraws, !company);
    const int last = expected.back();
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    const QString stored =
        company ? db->Scalar("SELECT serv_inv_id_counter FROM inv_companies WHERE id = 3")
                : db->Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'");
    EXPECT_EQ(stored.toInt(), last);
  }
}

TEST_F(CounterTest, WithoutTheLockTheRaceIsCaught) {
  TTableLock::SetLockingForTest(false);
  std::vector<int> got = Race(TCounter::Invoice, 0, kThreads, kDraws);
  const std::set<int> distinct(got.begin(), got.end());
  const int stored = db->Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'").toInt();
  EXPECT_TRUE(distinct.size() < got.size() || stored != kThreads * kDraws)
      << "the unlocked race went unnoticed";
}

TEST_F(CounterTest, DamagedOrMissingCounterAnswersMinusOneAndWritesNothing) {
  const char* damaged[] = {"abc", "-3", ""};
  for (const char* v : damaged) {
    SCOPED_TRACE(v);
    SetStored("invoice_id_gen", v);
    EXPECT_EQ(DrawLockedCounter(conn, TCounter::Invoice), -1);
    EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"), v);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM settings WHERE param_name = 'invoice_id_gen'"), "1");
  }
  EXPECT_EQ(DrawLockedCounter(conn, TCounter::Company, 99), -1);  // no such company
  db->Exec("DELETE FROM settings WHERE param_name = 'invoice_kp_ki_id_gen'");
  EXPECT_EQ(DrawLockedCounter(conn, TCounter::PayOut), -1);
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM settings WHERE param_name = 'invoice_kp_ki_id_gen'"), "0");
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('invoice_kp_ki_id_gen', '0')");
  // The tables are free again afterwards: the next draw works.
  SetStored("invoice_id_gen", "41");
  EXPECT_EQ(DrawLockedCounter(conn, TCounter::Invoice), 42);
}

TEST_F(CounterTest, OpenTransactionIsNeitherCommittedNorCounted) {
  SetStored("invoice_id_gen", "7");
  ASSERT_TRUE(conn.Execute("START TRANSACTION"));
  ASSERT_TRUE(conn.Execute("UPDATE inv_companies SET serv_prefix = 'X' WHERE id = 3"));
  EXPECT_EQ(DrawLockedCounter(conn, TCounter::Invoice), -1);
  ASSERT_TRUE(conn.Execute("ROLLBACK"));
  EXPECT_EQ(db->Scalar("SELECT serv_prefix FROM inv_companies WHERE id = 3"), "B");
  EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"), "7");
}

TEST_F(CounterTest, NextInvoiceNumberDrawsTheOwnOrTheCompanyCounter) {
  TSystemSettings settings(&conn);
  TMySQLHandler handler(&conn, &settings);
  SetStored("invoice_id_gen", QString::number(kLastWrappingSerial));
  EXPECT_EQ(handler.NextInvoiceNumber(0), 1);
  EXPECT_EQ(handler.NextInvoiceNumber(0), 2);
  db->Exec("UPDATE inv_companies SET serv_inv_id_counter = 999999 WHERE id = 3");
  EXPECT_EQ(handler.NextInvoiceNumber(3), 1000000);  // a company counter has no wrap
}

// Two copies race for the semaphore with their own connections.
TEST_F(CounterTest, SemaphoreRaceHasExactlyOneWinnerUnlessSwitchedOff) {
  for (const char* stored : {"0", "999"}) {
    SCOPED_TRACE(stored);
    SetStored("semafor_finalyzeIsActive", stored);
    TMySQLConnection c1, c2;
    ASSERT_TRUE(test::ConnectTestDatabase(c1, *db));
    ASSERT_TRUE(test::ConnectTestDatabase(c2, *db));
    TSystemSettings s1(&c1), s2(&c2);
    s1.Load();
    s2.Load();
    TMySQLHandler h1(&c1, &s1), h2(&c2, &s2);
    bool won[2] = {false, false};
    std::barrier start(2);
    std::thread t1([&] {
      ClientThreadCall("mysql_thread_init");
      start.arrive_and_wait();
      won[0] = h1.SetFinalizeFlag();
      ClientThreadCall("mysql_thread_end");
    });
    std::thread t2([&] {
      ClientThreadCall("mysql_thread_init");
      start.arrive_and_wait();
      won[1] = h2.SetFinalizeFlag();
      ClientThreadCall("mysql_thread_end");
    });
    t1.join();
    t2.join();
    const bool off = QLatin1String(stored) == QLatin1String("999");
    if (off) {
      EXPECT_TRUE(won[0] && won[1]);
      EXPECT_TRUE(h1.IsFinalizeIdle());
      EXPECT_TRUE(h1.ClearFinalizeFlag());
      EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'semafor_finalyzeIsActive'"), "999");
      continue;
    }
    EXPECT_NE(won[0], won[1]);
    // The loser sees the run of the other copy; only the holder's release counts.
    TMySQLHandler& loser = won[0] ? h2 : h1;
    TMySQLHandler& holder = won[0] ? h1 : h2;
    EXPECT_FALSE(loser.IsFinalizeIdle());
    EXPECT_FALSE(loser.SetFinalizeFlag());
    EXPECT_TRUE(holder.ClearFinalizeFlag());
    EXPECT_FALSE(loser.ClearFinalizeFlag());  // releasing an idle semaphore
    EXPECT_TRUE(loser.IsFinalizeIdle());
  }
}

}  // namespace
