// Shared counters and the finalisation semaphore raced by separate
// connections in threads (each with the client library's thread set-up), as
// copies of the program on several desks race for them.
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <barrier>
#include <set>
#include <thread>
#include <vector>

#include "data/MySQLHandler.h"
#include "data/invoices/Finalisation.h"
#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/DbGuards.h"
#include "core/db/MySQLConnection.h"
#include "core/db/LockedCounter.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

// The client library's per-thread set-up and tear-down.
void ClientThreadCall(const char* name) {
  if (auto* f = reinterpret_cast<int (*)()>(ResolveClientProc(name))) f();
}

// How a race's connections draw.
enum class Mode { Locks, Transactions, Mixed };

class CounterTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DELETE FROM inv_companies");
    db->Exec("INSERT INTO inv_companies (id, serv_prefix, serv_inv_id_counter) VALUES (3, 'B', 5000)");
    db->Exec("UPDATE settings SET param_value = '0' WHERE param_name IN ('invoice_id_gen', 'semafor_finalyzeIsActive')");
  }
  // How the race connections lock (the control run leaves the locks out).
  TLockPolicy policy = TLockPolicy::Lock;

  void SetStored(const QString& name, const QString& value) {
    db->Exec(QStringLiteral("UPDATE settings SET param_value = '%1' WHERE param_name = '%2'").arg(value, name));
  }

  // N connections start together and draw K numbers each: under the table
  // lock, inside a transaction (every fourth of them rolled back), or half
  // the connections each way. Answers the numbers that were kept.
  std::vector<int> Race(TCounter counter, int company, int n, int k, Mode mode = Mode::Locks) {
    std::vector<std::unique_ptr<TMySQLConnection>> connections;
    for (int i = 0; i < n; ++i) {
      connections.push_back(std::make_unique<TMySQLConnection>());
      EXPECT_TRUE(test::ConnectTestDatabase(*connections.back(), *db));
      connections.back()->SetLockPolicy(policy);
    }
    std::vector<std::vector<int>> drawn(n);
    std::barrier start(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        ClientThreadCall("mysql_thread_init");
        start.arrive_and_wait();
        const bool inTransactions = mode == Mode::Transactions || (mode == Mode::Mixed && i % 2 == 1);
        for (int j = 0; j < k; ++j) {
          if (!inTransactions) {
            drawn[i].push_back(DrawLockedCounter(*connections[i], counter, company));
            continue;
          }
          TTransaction transaction(*connections[i]);
          const int number = DrawLockedCounter(*connections[i], counter, company);
          if (j % 4 == 3) continue;  // given back by the rollback
          drawn[i].push_back(transaction.Commit() ? number : -2);
        }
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

// How many of a race's draws are kept: every fourth drawn in a transaction is rolled back.
int KeptDraws(Mode mode) {
  const int transactionThreads =
      mode == Mode::Locks ? 0 : (mode == Mode::Mixed ? kThreads / 2 : kThreads);
  return kThreads * kDraws - transactionThreads * (kDraws / 4);
}

// Draws inside transactions (row lock) and under LOCK TABLES exclude each
// other too; a rolled-back draw gives its number back, so what was kept runs
// on without a gap.
TEST_F(CounterTest, ConcurrentDrawsAreDistinctAndContiguous) {
  struct Case {
    const char* name;
    TCounter counter;
    int start;
    Mode mode;
  };
  const Case cases[] = {
      {"invoice", TCounter::Invoice, 0, Mode::Locks},
      {"invoice across the wrap", TCounter::Invoice, kLastWrappingSerial - 50, Mode::Locks},
      {"company", TCounter::Company, 5000, Mode::Locks},
      {"mixed, invoice", TCounter::Invoice, 0, Mode::Mixed},
      {"mixed, invoice across the wrap", TCounter::Invoice, kLastWrappingSerial - 50, Mode::Mixed},
      {"mixed, company", TCounter::Company, 5000, Mode::Mixed},
      {"transactions only", TCounter::Invoice, 100, Mode::Transactions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool company = c.counter == TCounter::Company;
    if (company)
      db->Exec(QStringLiteral("UPDATE inv_companies SET serv_inv_id_counter = %1 WHERE id = 3").arg(c.start));
    else
      SetStored("invoice_id_gen", QString::number(c.start));
    std::vector<int> got = Race(c.counter, company ? 3 : 0, kThreads, kDraws, c.mode);
    std::vector<int> expected = ExpectedSerials(c.start, KeptDraws(c.mode), !company);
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
  policy = TLockPolicy::LeaveOut;
  for (Mode mode : {Mode::Locks, Mode::Transactions}) {
    SCOPED_TRACE(mode == Mode::Locks ? "table locks" : "row locks");
    SetStored("invoice_id_gen", "0");
    std::vector<int> got = Race(TCounter::Invoice, 0, kThreads, kDraws, mode);
    const std::set<int> distinct(got.begin(), got.end());
    const int stored = db->Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'").toInt();
    EXPECT_TRUE(distinct.size() < got.size() || stored != KeptDraws(mode)) << "the unlocked race went unnoticed";
  }
}

TEST_F(CounterTest, ARolledBackDrawGivesItsNumberBack) {
  SetStored("invoice_id_gen", "7");
  const auto stored = [&] { return db->Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"); };
  {
    TTransaction transaction(conn);
    EXPECT_EQ(DrawLockedCounter(conn, TCounter::Invoice), 8);
    EXPECT_EQ(DrawLockedCounter(conn, TCounter::Invoice), 9);
  }
  EXPECT_EQ(stored(), "7");
  {
    // Drawn in an inner unit that failed: the outer commit keeps nothing.
    TTransaction outer(conn);
    {
      TTransaction inner(conn);
      EXPECT_EQ(DrawLockedCounter(conn, TCounter::Invoice), 8);
      inner.Rollback();
    }
    EXPECT_FALSE(outer.Commit());
  }
  EXPECT_EQ(stored(), "7");
  TTransaction transaction(conn);
  EXPECT_EQ(DrawLockedCounter(conn, TCounter::Invoice), 8);
  EXPECT_TRUE(transaction.Commit());
  EXPECT_EQ(stored(), "8");
  EXPECT_EQ(DrawLockedCounter(conn, TCounter::Invoice), 9);  // and under the table lock again
}

// After a failed draw LastError() tells why it failed, not how the unlock or
// the rollback went.
TEST_F(CounterTest, AFailedDrawKeepsItsOwnError) {
  db->Exec("CREATE TRIGGER counter_refused BEFORE UPDATE ON settings FOR EACH ROW "
           "BEGIN IF NEW.param_name = 'invoice_kp_id_gen' THEN "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'a szamlalo most nem irhato'; END IF; END");
  SetStored("invoice_id_gen", "abc");
  struct Case { const char* name; TCounter counter; int company; bool inTransaction; const char* error; };
  const Case cases[] = {
      {"write refused", TCounter::PayIn, 0, false, "a szamlalo most nem irhato"},
      {"write refused in a transaction", TCounter::PayIn, 0, true, "a szamlalo most nem irhato"},
      {"no number", TCounter::Invoice, 0, false, "counter not readable"},
      {"no number in a transaction", TCounter::Invoice, 0, true, "counter not readable"},
      {"no such company", TCounter::Company, 99, false, "counter not readable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.inTransaction) {
      TTransaction transaction(conn);
      EXPECT_EQ(DrawLockedCounter(conn, c.counter, c.company), -1);
    } else {
      EXPECT_EQ(DrawLockedCounter(conn, c.counter, c.company), -1);
    }
    EXPECT_TRUE(conn.LastError().contains(c.error)) << conn.LastError().toStdString();
  }
  db->Exec("DROP TRIGGER counter_refused");
}

TEST_F(CounterTest, ResetsSetCountersBackToTheirStart) {
  db->Exec("INSERT INTO inv_companies (id, serv_prefix, serv_inv_id_counter, serv_inv_id_start) VALUES (4, 'C', 70, 12)");
  db->Exec("UPDATE inv_companies SET serv_inv_id_start = 100 WHERE id = 3");
  db->Exec("DELETE FROM settings WHERE param_name = 'tc51_counter'");
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('tc51_counter', '9')");
  struct Case { const char* name; bool year; const char* settings; const char* companies; };
  const Case cases[] = {
      // invoice, pay-in, pay-out, tc51 | company 3, company 4
      {"the year's counters", true, "0,0,0,9", "100,12"},
      {"invoices and payments only", false, "0,0,0,9", "5000,70"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db->Exec("UPDATE settings SET param_value = '9' WHERE param_name IN "
             "('invoice_id_gen', 'invoice_kp_id_gen', 'invoice_kp_ki_id_gen', 'tc51_counter')");
    db->Exec("UPDATE inv_companies SET serv_inv_id_counter = IF(id = 3, 5000, 70)");
    EXPECT_TRUE(c.year ? ResetYearCounters(conn)
                       : ResetLockedCounters(conn, {TCounter::Invoice, TCounter::PayIn, TCounter::PayOut}));
    EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(param_value ORDER BY FIELD(param_name, 'invoice_id_gen', "
                         "'invoice_kp_id_gen', 'invoice_kp_ki_id_gen', 'tc51_counter')) FROM settings WHERE param_name IN "
                         "('invoice_id_gen', 'invoice_kp_id_gen', 'invoice_kp_ki_id_gen', 'tc51_counter')"),
              c.settings);
    EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(serv_inv_id_counter ORDER BY id) FROM inv_companies"), c.companies);
  }
  db->Exec("RENAME TABLE inv_companies TO inv_companies_away");
  EXPECT_FALSE(ResetYearCounters(conn));
  db->Exec("RENAME TABLE inv_companies_away TO inv_companies");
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

// Inside a transaction a draw is one statement for a counter of the plain
// form; any other form the read takes as a number still counts on from it.
TEST_F(CounterTest, DrawsInATransactionFromEveryStoredForm) {
  struct Case {
    const char* name;
    TCounter counter;
    const char* stored;  // for the company: serv_inv_id_counter
    int drawn;
    const char* after;
    qint64 statements;
  };
  const Case cases[] = {
      {"plain", TCounter::Invoice, "41", 42, "42", 1},
      {"leading zeros", TCounter::Invoice, "007", 8, "8", 1},
      {"at the wrap", TCounter::Invoice, "999999", 1, "1", 1},
      {"beyond the wrap", TCounter::Invoice, "1000005", 1, "1", 3},
      {"with spaces", TCounter::Invoice, " 12 ", 13, "13", 3},
      {"no wrap", TCounter::Tc51, "999999", 1000000, "1000000", 1},
      {"company", TCounter::Company, "5000", 5001, "5001", 1},
      {"company at its largest", TCounter::Company, "2147483647", -1, "2147483647", 2},
      {"no number", TCounter::Invoice, "abc", -1, "abc", 2},
  };
  db->Exec("DELETE FROM settings WHERE param_name = 'tc51_counter'");
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('tc51_counter', '0')");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool company = c.counter == TCounter::Company;
    const QString name = c.counter == TCounter::Tc51 ? QStringLiteral("tc51_counter") : QStringLiteral("invoice_id_gen");
    if (company)
      db->Exec(QStringLiteral("UPDATE inv_companies SET serv_inv_id_counter = %1 WHERE id = 3").arg(c.stored));
    else
      SetStored(name, c.stored);
    {
      TTransaction transaction(conn);
      const qint64 before = conn.StatementCount();
      EXPECT_EQ(DrawLockedCounter(conn, c.counter, company ? 3 : 0), c.drawn);
      EXPECT_EQ(conn.StatementCount() - before, c.statements);
      if (c.drawn > 0) {
        EXPECT_TRUE(transaction.Commit());
      }
    }
    const QString stored =
        company ? db->Scalar("SELECT serv_inv_id_counter FROM inv_companies WHERE id = 3")
                : db->Scalar(QStringLiteral("SELECT param_value FROM settings WHERE param_name = '%1'").arg(name));
    EXPECT_EQ(stored, c.after);
  }
  // A transaction ended behind the guard's back: the draw would not be held.
  SetStored("invoice_id_gen", "7");
  {
    TTransaction transaction(conn);
    ASSERT_TRUE(conn.Execute("COMMIT"));
    EXPECT_EQ(DrawLockedCounter(conn, TCounter::Invoice), -1);
    EXPECT_TRUE(conn.LastError().contains("not the guard's")) << conn.LastError().toStdString();
  }
  EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"), "7");
}

// A run of draws in one transaction (a batch of finalisations) reads the
// counter once and keeps it locked: copies drawing alone at the same time
// (under the table lock or the row lock) never get one of its numbers, and a
// rolled-back run gives all of them back.
TEST_F(CounterTest, ARunOfDrawsExcludesOtherDrawsAndGivesItsNumbersBack) {
  constexpr int kRun = 5;
  for (const int start : {0, kLastWrappingSerial - 40}) {
    SCOPED_TRACE(start);
    SetStored("invoice_kp_id_gen", QString::number(start));
    std::vector<std::unique_ptr<TMySQLConnection>> connections;
    for (int i = 0; i < kThreads; ++i) {
      connections.push_back(std::make_unique<TMySQLConnection>());
      ASSERT_TRUE(test::ConnectTestDatabase(*connections.back(), *db));
      ASSERT_TRUE(connections.back()->SetWriteBehind(true));
    }
    std::vector<std::vector<int>> drawn(kThreads);
    std::barrier go(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        ClientThreadCall("mysql_thread_init");
        TMySQLConnection& c = *connections[i];
        go.arrive_and_wait();
        for (int j = 0; j < kDraws / kRun; ++j) {
          if (i % 2 == 0) {
            for (int k = 0; k < kRun; ++k) drawn[i].push_back(DrawLockedCounter(c, TCounter::PayIn));
            continue;
          }
          TTransaction transaction(c);
          TCounterRun run(TCounter::PayIn);
          std::vector<int> mine;
          const qint64 trips = c.RoundTrips();
          for (int k = 0; k < kRun; ++k) mine.push_back(run.Next(c));
          if (c.RoundTrips() - trips != 1) mine.push_back(-3);  // one read for the run
          if (j % 3 == 2) continue;  // rolled back
          if (!transaction.Commit()) mine.assign(1, -2);
          drawn[i].insert(drawn[i].end(), mine.begin(), mine.end());
        }
        ClientThreadCall("mysql_thread_end");
      });
    for (auto& t : threads) t.join();
    std::vector<int> got;
    for (const auto& d : drawn) got.insert(got.end(), d.begin(), d.end());
    const int rolledBack = (kThreads / 2) * (kDraws / kRun / 3) * kRun;
    std::vector<int> expected = ExpectedSerials(start, kThreads * kDraws - rolledBack, true);
    const int last = expected.back();
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_kp_id_gen'").toInt(), last);
  }
  // Outside a transaction a run draws nothing.
  EXPECT_EQ(TCounterRun(TCounter::PayIn).Next(conn), -1);
}

// Ids drawn ahead by three copies at once are their own: disjoint and in a
// row, though all three read where the numbering stood before any of them
// drew, with no row written for the draw; the rows written with them are all
// that is left, and a rolled-back draw leaves no row either.
TEST_F(CounterTest, IdsDrawnAheadAreTheTransactionsOwn) {
  db->Exec("DELETE FROM inv_main_befizetes");
  std::vector<std::unique_ptr<TMySQLConnection>> connections;
  for (int i = 0; i < 3; ++i) {
    connections.push_back(std::make_unique<TMySQLConnection>());
    ASSERT_TRUE(test::ConnectTestDatabase(*connections.back(), *db));
    ASSERT_TRUE(connections.back()->SetWriteBehind(true));
  }
  std::vector<std::vector<int>> ids(3);
  {
    std::vector<std::unique_ptr<TTransaction>> open;
    std::vector<TDrawnIds> drawn(3, TDrawnIds(TIdTable::Payments));
    for (int i = 0; i < 3; ++i) {
      open.push_back(std::make_unique<TTransaction>(*connections[i]));
      ASSERT_TRUE(TDrawnIds::Prepare(*connections[i], {{&drawn[i], 4}}));
      EXPECT_EQ(drawn[i].Left(), 4);
      EXPECT_EQ(drawn[i].Take(), 0);  // the first row goes in with the server's id
    }
    for (int i = 0; i < 3; ++i) {
      TMySQLConnection& c = *connections[i];
      const int first =
          drawn[i].Insert(c, Sql("INSERT INTO inv_main_befizetes (id, payed_in) VALUES (NULL, %1)", {i + 1}));
      ASSERT_GT(first, 0) << c.LastError().toStdString();
      ids[i].push_back(first);
      EXPECT_EQ(drawn[i].Left(), 3);
      for (int id; (id = drawn[i].Take()) > 0;) {
        ids[i].push_back(id);
        EXPECT_TRUE(c.ExecuteLater(Sql("INSERT INTO inv_main_befizetes (id, payed_in) VALUES (%1, %2)", {id, i + 1})));
      }
      EXPECT_EQ(drawn[i].Take(), 0);
    }
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(open[i]->Commit());  // the third rolls back
  }
  std::set<int> all;
  for (const auto& list : ids) {
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.back() - list.front(), 3);
    all.insert(list.begin(), list.end());
  }
  EXPECT_EQ(all.size(), 12u);
  QStringList kept;
  for (int i = 0; i < 2; ++i)
    for (int id : ids[i]) kept << QString::number(id);
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(id ORDER BY id) FROM inv_main_befizetes"), kept.join(u','));
  EXPECT_EQ(db->Scalar("SELECT SUM(payed_in) FROM inv_main_befizetes"), "12");
  // The next row inserted alone follows all three draws.
  ASSERT_TRUE(conn.Execute("INSERT INTO inv_main_befizetes (payed_in) VALUES (0)"));
  EXPECT_EQ(conn.LastInsertId(), *all.rbegin() + 1);
  // Outside a transaction nothing is drawn.
  TDrawnIds none(TIdTable::InvoiceHeaders);
  EXPECT_FALSE(TDrawnIds::Prepare(conn, {{&none, 2}}));
  EXPECT_EQ(none.Take(), 0);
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
  EXPECT_EQ(handler.Finalisation().NextInvoiceNumber(0), 1);
  EXPECT_EQ(handler.Finalisation().NextInvoiceNumber(0), 2);
  db->Exec("UPDATE inv_companies SET serv_inv_id_counter = 999999 WHERE id = 3");
  EXPECT_EQ(handler.Finalisation().NextInvoiceNumber(3), 1000000);  // a company counter has no wrap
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
      won[0] = h1.Finalisation().SetFinalizeFlag();
      ClientThreadCall("mysql_thread_end");
    });
    std::thread t2([&] {
      ClientThreadCall("mysql_thread_init");
      start.arrive_and_wait();
      won[1] = h2.Finalisation().SetFinalizeFlag();
      ClientThreadCall("mysql_thread_end");
    });
    t1.join();
    t2.join();
    const bool off = QLatin1String(stored) == QLatin1String("999");
    if (off) {
      EXPECT_TRUE(won[0] && won[1]);
      EXPECT_TRUE(h1.Finalisation().IsFinalizeIdle());
      EXPECT_TRUE(h1.Finalisation().ClearFinalizeFlag());
      EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'semafor_finalyzeIsActive'"), "999");
      continue;
    }
    EXPECT_NE(won[0], won[1]);
    // The loser sees the run of the other copy; only the holder's release counts.
    TMySQLHandler& loser = won[0] ? h2 : h1;
    TMySQLHandler& holder = won[0] ? h1 : h2;
    EXPECT_FALSE(loser.Finalisation().IsFinalizeIdle());
    EXPECT_FALSE(loser.Finalisation().SetFinalizeFlag());
    EXPECT_TRUE(holder.Finalisation().ClearFinalizeFlag());
    EXPECT_FALSE(loser.Finalisation().ClearFinalizeFlag());  // releasing an idle semaphore
    EXPECT_TRUE(loser.Finalisation().IsFinalizeIdle());
  }
}

}  // namespace
