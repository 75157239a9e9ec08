#include <gtest/gtest.h>

#include "tests/support/Schema.h"
#include "tests/support/TestDatabase.h"

using ledvik::test::TestDatabase;

TEST(BaseSchema, MakesTheNodrelTablesWithTheirSeedRows) {
  LEDVIK_REQUIRE_TEST_SERVER();
  TestDatabase db("baseschema");
  ledvik::test::CreateBaseSchema(db);

  // The restore-point layout of the first schema step depends on these two rows.
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM core_commit WHERE commit_name IN ('invbackup', 'invrestore')"), "2");
  EXPECT_EQ(db.Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"), "0");
  // One row per key: the schema steps' INSERT IGNORE defaults rely on it.
  EXPECT_THROW(db.Exec("INSERT INTO settings (param_name, param_value) VALUES ('invoice_id_gen', '5')"),
               std::runtime_error);

  // The audit table takes a row from the first statement on.
  db.Exec("INSERT INTO ledvik_logs (kind, user_id, idopont, data) VALUES ('sql', 3, '2026-01-02 03:04:05', 'x')");
  EXPECT_EQ(db.Scalar("SELECT CONCAT(kind, '/', user_id, '/', idopont) FROM ledvik_logs"), "sql/3/2026-01-02 03:04:05");

  // Text columns follow the database's character set: latin1 here.
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE() "
                      "AND character_set_name IS NOT NULL AND character_set_name <> 'latin1'"),
            "0");
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE()"), "39");
}
