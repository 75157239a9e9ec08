// The seeded database the benchmarks and the generation tests run on stands
// as a database in use: the invoice counter follows the seeded invoices of
// the run's year, so a serial drawn there is one no seeded invoice has.
#include <gtest/gtest.h>

#include "core/SystemSettings.h"
#include "data/MySQLHandler.h"
#include "data/invoices/Finalisation.h"
#include "tests/support/BillingSeed.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

TEST(BillingSeed, TheInvoiceCounterFollowsTheSeededInvoices) {
  LEDVIK_REQUIRE_TEST_SERVER();
  test::TestDatabase db("seed");
  test::CreateProgramSchema(db);
  test::SeedBillingContracts(db, 40);
  const int year = test::SeedNow().date().year();
  const int last = db.Scalar(QStringLiteral("SELECT MAX(inv_nr) FROM inv_main_header WHERE YEAR(keltdatum) = %1")
                                 .arg(year))
                       .toInt();
  ASSERT_GT(last, 0);
  TMySQLConnection conn;
  ASSERT_TRUE(test::ConnectTestDatabase(conn, db));
  TSystemSettings settings(&conn);
  settings.Load();
  TMySQLHandler handler(&conn, &settings);
  const int next = handler.Finalisation().NextInvoiceNumber(0);
  EXPECT_EQ(next, last + 1);
  EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM inv_main_header WHERE inv_nr = %1 AND YEAR(keltdatum) = %2")
                          .arg(next)
                          .arg(year)),
            "0");
}
