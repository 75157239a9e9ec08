#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using ledvik::test::TestDatabase;

TEST(TestDatabase, CreatesAndDropsItsOwnDatabase) {
  QString name;
  {
    TestDatabase db("support");
    name = db.name();
    db.Exec("CREATE TABLE t (a INT); INSERT INTO t VALUES (41), (1)");
    EXPECT_EQ(db.Scalar("SELECT SUM(a) FROM t"), "42");
  }
  TestDatabase other("support");
  EXPECT_EQ(other.Scalar(QString("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name='%1'").arg(name)), "0");
}
