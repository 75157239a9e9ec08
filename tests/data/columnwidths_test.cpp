// Column widths for the typing limits: characters (not bytes) per text column,
// 0 for every other column and for what cannot be read, one query per table.
#include "data/ColumnWidths.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/db/MySQLConnection.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestConnection.h"

namespace ledvik {
namespace {

void CreateWidthTables(const test::TestDatabase& db) {
  db.Exec("CREATE TABLE widths (id INT PRIMARY KEY, code VARCHAR(5), wide VARCHAR(5) CHARACTER SET utf8mb4, "
          "name CHAR(3), note TEXT, big LONGTEXT, amount DECIMAL(10,2)) DEFAULT CHARSET=latin2");
  db.Exec("CREATE TABLE others (label VARCHAR(40))");
}

class ColumnWidthsTest : public test::SharedDatabaseTest<CreateWidthTables> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    ForgetColumnWidths();
  }
  void TearDown() override { ForgetColumnWidths(); }
};

TEST_F(ColumnWidthsTest, CharactersPerTextColumnAndZeroForTheRest) {
  struct Case {
    const char* table;
    const char* column;
    int width;
  };
  const Case cases[] = {
      {"widths", "code", 5},
      {"WIDTHS", "Code", 5},  // the server's own letter-case rule
      {"widths", "wide", 5},  // characters, though each may take four bytes
      {"widths", "name", 3},
      {"widths", "note", 65535},
      {"widths", "big", std::numeric_limits<int>::max()},
      {"widths", "amount", 0},
      {"widths", "id", 0},
      {"widths", "missing", 0},
      {"no_such_table", "code", 0},
      {"others", "label", 40},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColumnCharWidth(conn, c.table, c.column), c.width) << c.table << "." << c.column;
}

TEST_F(ColumnWidthsTest, OneQueryPerTable) {
  const qint64 before = conn.StatementCount();
  for (const char* column : {"code", "name", "note", "code", "missing"}) (void)ColumnCharWidth(conn, "widths", column);
  EXPECT_EQ(conn.StatementCount() - before, 1);
  (void)ColumnCharWidth(conn, "others", "label");
  (void)ColumnCharWidth(conn, "Widths", "code");
  EXPECT_EQ(conn.StatementCount() - before, 2);
}

TEST_F(ColumnWidthsTest, AFailedReadIsNotKept) {
  test::MessageBoxRecorder boxes;
  TMySQLConnection closed;  // never connected: every call fails
  closed.SetDatabaseName(db->name());
  EXPECT_EQ(ColumnCharWidth(closed, "widths", "code"), 0);
  EXPECT_EQ(ColumnCharWidth(conn, "widths", "code"), 5);
}

}  // namespace
}  // namespace ledvik
