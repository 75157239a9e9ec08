// The nesting transaction guard and the first error of a unit: an inner guard
// joins the outer transaction, only the outermost commits, an inner rollback
// fails the whole unit; after a failed unit LastError() names what failed
// first, not the answer of the guard's ROLLBACK or UNLOCK.
#include "core/db/DbGuards.h"

#include <gtest/gtest.h>

#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;
using ledvik::test::TestDatabase;

namespace {

void CreateGuardTables(const TestDatabase& db) {
  db.Exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB");
  db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON t FOR EACH ROW "
          "BEGIN IF NEW.v = 'HIBA' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'a sor nem kell'; END IF; END");
  db.Exec("CREATE TABLE settings (param_name VARCHAR(40), param_value VARCHAR(40))");
}

class GuardTest : public test::SharedDatabaseTest<CreateGuardTables> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DELETE FROM t");
  }
  QString Rows() { return db->Scalar("SELECT IFNULL(GROUP_CONCAT(id ORDER BY id), '') FROM t"); }
  bool Insert(int id, const char* v = "ok") {
    return conn.Execute(Sql("INSERT INTO t VALUES (%1, %2)", {id, SqlText(QString::fromLatin1(v))}));
  }
};

}  // namespace

// What the outermost guard stores, by what the inner guard did.
TEST_F(GuardTest, AnInnerGuardJoinsAndOnlyTheOutermostCommits) {
  enum class Inner { Commit, Rollback, LeftOpen };
  struct Case { const char* name; Inner inner; bool outerCommits; const char* stored; };
  const Case cases[] = {
      {"inner commits", Inner::Commit, true, "1,2"},
      {"inner rolls back", Inner::Rollback, false, ""},
      {"inner left without commit", Inner::LeftOpen, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db->Exec("DELETE FROM t");
    TTransaction outer(conn);
    ASSERT_TRUE(outer.Ok());
    ASSERT_TRUE(Insert(1));
    {
      TTransaction inner(conn);
      EXPECT_TRUE(inner.Ok());
      EXPECT_EQ(conn.TransactionDepth(), 2);
      ASSERT_TRUE(Insert(2));
      if (c.inner == Inner::Commit) {
        EXPECT_TRUE(inner.Commit());
      } else if (c.inner == Inner::Rollback) {
        inner.Rollback();
      }
      // Nothing is visible elsewhere before the outermost commit.
      EXPECT_EQ(Rows(), "");
    }
    EXPECT_EQ(conn.TransactionDepth(), 1);
    EXPECT_EQ(outer.Ok(), c.outerCommits);
    EXPECT_EQ(outer.Commit(), c.outerCommits);
    EXPECT_EQ(conn.TransactionDepth(), 0);
    EXPECT_EQ(Rows(), c.stored);
    int open = -1;
    ASSERT_TRUE(conn.SelectInt(open, "SELECT @@in_transaction"));
    EXPECT_EQ(open, 0);
  }
  // A guard after the unit opens a transaction of its own again.
  TTransaction next(conn);
  ASSERT_TRUE(Insert(5));
  EXPECT_TRUE(next.Commit());
  EXPECT_EQ(Rows(), "5");
}

TEST_F(GuardTest, AFailedUnitAnswersItsFirstError) {
  struct Case { const char* name; bool commit; };
  for (const Case& c : {Case{"rolled back by the guard", false}, Case{"commit refused", true}}) {
    SCOPED_TRACE(c.name);
    db->Exec("DELETE FROM t");
    {
      TTransaction outer(conn);
      ASSERT_TRUE(Insert(1));
      {
        TTransaction inner(conn);
        EXPECT_FALSE(Insert(2, "HIBA"));  // the store's failure
        ASSERT_TRUE(Insert(3));           // later statements succeed
        EXPECT_EQ(conn.LastError(), "");
      }  // the caller gave up: left without commit
      if (c.commit) {
        EXPECT_FALSE(outer.Commit());
      }
    }
    EXPECT_TRUE(conn.LastError().contains("a sor nem kell")) << conn.LastError().toStdString();
    EXPECT_EQ(Rows(), "");
  }
  // A unit that is whole ends with its commit's answer.
  {
    TTransaction t(conn);
    EXPECT_FALSE(Insert(1, "HIBA"));
    ASSERT_TRUE(Insert(2));
    EXPECT_TRUE(t.Commit());
  }
  EXPECT_EQ(conn.LastError(), "");
  // The error of a table lock's unit outlives its UNLOCK.
  {
    TTableLock lock(conn, TLockedTable::Companies);  // no inv_companies table here: the lock fails
    EXPECT_FALSE(lock.Held());
  }
  EXPECT_TRUE(conn.LastError().contains("inv_companies' doesn't exist")) << conn.LastError().toStdString();
}

TEST_F(GuardTest, NoTableLockInsideAGuardedTransaction) {
  TTransaction t(conn);
  ASSERT_TRUE(Insert(1));
  {
    TTableLock lock(conn, TLockedTable::Settings);
    EXPECT_FALSE(lock.Held());
  }
  EXPECT_TRUE(conn.LastError().contains("table lock refused")) << conn.LastError().toStdString();
  EXPECT_TRUE(t.Commit());  // the transaction was not committed behind its back
  EXPECT_EQ(Rows(), "1");
}
