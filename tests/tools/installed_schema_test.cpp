// The schema the first run installs (ledvik_setup: the base schema, every
// schema step and the demo data, as scripts/run makes it) against the schema
// the tests build (CreateProgramSchema), table by table: the same tables and
// views, each with the same columns (position, type, nullability, default,
// extra, collation) and the same keys. A column the program writes must come
// from the base schema or a step, so that a suite cannot pass on a column
// its own fixture added while an installed database lacks it.
#include <gtest/gtest.h>

#include <QMap>

#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/DemoSession.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

namespace ledvik {
namespace {

using test::TestDatabase;

// Per table: its kind and engine, then a line per column and per key part.
QMap<QString, QStringList> Describe(const TestDatabase& db) {
  QMap<QString, QStringList> tables;
  TMySQLConnection conn;
  if (!test::ConnectTestDatabase(conn, db)) {
    ADD_FAILURE() << "no connection to " << db.name().toStdString();
    return tables;
  }
  const struct {
    const char* what;
    const char* sql;
  } parts[] = {
      {"table", "SELECT TABLE_NAME, CONCAT_WS(' ', TABLE_TYPE, IFNULL(ENGINE, '-')) FROM information_schema.TABLES "
                "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME"},
      {"column", "SELECT TABLE_NAME, CONCAT_WS(' ', ORDINAL_POSITION, COLUMN_NAME, COLUMN_TYPE, "
                 "IF(IS_NULLABLE = 'YES', 'NULL', 'NOT NULL'), CONCAT('DEFAULT ', IFNULL(COLUMN_DEFAULT, '-')), "
                 "EXTRA, IFNULL(COLLATION_NAME, '-')) FROM information_schema.COLUMNS "
                 "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, ORDINAL_POSITION"},
      {"key", "SELECT TABLE_NAME, CONCAT_WS(' ', INDEX_NAME, IF(NON_UNIQUE = 0, 'UNIQUE', 'NON-UNIQUE'), SEQ_IN_INDEX, "
              "COLUMN_NAME, IFNULL(SUB_PART, '-')) FROM information_schema.STATISTICS "
              "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX"},
  };
  for (const auto& part : parts) {
    TRowList rows;
    if (!conn.SelectRows(&rows, TSql(part.sql))) {
      ADD_FAILURE() << part.what << ": " << conn.LastError().toStdString();
      continue;
    }
    for (const auto& r : rows)
      tables[TextAt(r.get(), 0)] << QString::fromLatin1(part.what) + u' ' + TextAt(r.get(), 1);
  }
  return tables;
}

TEST(InstalledSchema, TheFirstRunMakesTheTestsSchemaTableByTable) {
  LEDVIK_REQUIRE_TEST_SERVER();
  test::DemoSession installed(QStringLiteral("instschema"));
  const QString failed = installed.Open(QStringLiteral("X"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

  TestDatabase tests("testschema");
  test::CreateProgramSchema(tests);

  const QMap<QString, QStringList> a = Describe(installed.db), b = Describe(tests);
  ASSERT_FALSE(a.isEmpty());
  EXPECT_EQ(a.keys(), b.keys());
  for (auto it = a.begin(); it != a.end(); ++it) {
    if (b.contains(it.key())) {
      EXPECT_EQ(it.value(), b.value(it.key())) << it.key().toStdString();
    }
  }
}

}  // namespace
}  // namespace ledvik
