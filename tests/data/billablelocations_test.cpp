// The billable-contract selection of one billing month on a database at the
// program's version: candidates, periods already invoiced (arrears against
// the month before), start dates, loyalty, the state-history check with
// first_inv, the per-run tables, and the billing mode of a location; a read
// that fails selects nothing and names itself in the run.
#include <gtest/gtest.h>

#include "core/Basics.h"
#include "data/MySQLHandler.h"
#include "data/billing/BillableLocations.h"
#include "core/SystemSettings.h"
#include "data/billing/BillingRun.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;
using ledvik::test::TestDatabase;
using ledvik::test::TestServer;

namespace {

class BillableTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"clients", "locations", "locations2", "locations_opts", "inv_clients", "inv_locations",
                          "inv_cache", "inv_cache_items", "inv_main_header", "inv_header_items",
                          "inv_location_start_dates"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    settings->Load();
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    handler->BillingContext().FBillingMonth = DateToDayNumber(QDate(2026, 3, 1));
    run.FClock = [] { return DateTimeToDayNumber(QDateTime(QDate(2026, 3, 10), QTime(9, 0))); };
    run.FRandom = [](int, int) { return 42; };
    handler->BillingContext().FBillingRun = &run;
  }
  // A contract with its client and its current state.
  void Contract(int id, const char* status, const char* lastDate, const char* start, int duration = 12,
                const char* clientStatus = "active", int group = 0) {
    db->Exec(QStringLiteral("INSERT INTO clients (id, name, client_status, client_group_id) VALUES (%1, 'Ügyfél %1', '%2', %3)")
                 .arg(id).arg(QLatin1String(clientStatus)).arg(group));
    db->Exec(QStringLiteral("INSERT INTO locations (location_id, client_id, ctr_nr, location_date, ctr_duration, status, "
                            "last_date, package_id) VALUES (%1, %1, 'K-%1', '%2', %3, '%4', '%5', 1)")
                 .arg(id).arg(QLatin1String(start)).arg(duration).arg(QLatin1String(status), QLatin1String(lastDate)));
  }
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
  TBillingRun run;
};

// A table renamed away for the scope: every read of it fails.
struct Unreadable {
  Unreadable(const TestDatabase& db, const QString& table) : db(db), table(table) {
    db.Exec(QStringLiteral("RENAME TABLE %1 TO %1_away").arg(table));
  }
  ~Unreadable() { db.Exec(QStringLiteral("RENAME TABLE %1_away TO %1").arg(table)); }
  const TestDatabase& db;
  QString table;
};

TEST_F(BillableTest, SelectionOfTheMonth) {
  Contract(1, "installed", "2025-01-01", "2024-01-01", 12);  // past loyalty
  Contract(2, "new", "2026-01-05", "2026-01-05");            // nothing billable
  Contract(3, "installed", "2026-04-05", "2026-04-05");      // starts after the billing month
  Contract(4, "installed", "2025-01-01", "2025-01-01");      // invoiced this month
  Contract(5, "installed", "2025-01-01", "2025-01-01");      // arrears: only last month counts
  Contract(6, "installed", "2025-01-01", "2025-01-01");      // first_inv later
  Contract(7, "installed", "2025-01-01", "2025-01-01", 1);   // never past loyalty
  Contract(8, "installed", "2025-01-01", "2025-01-01", 12, "deleted");
  Contract(9, "installed", "2025-01-01", "2025-01-01");      // later start date listed
  Contract(10, "installed", "2025-01-01", "2025-01-01");     // first_inv on the very day
  Contract(11, "resigned", "2026-01-10", "2025-01-01");      // installed before, resigned before the month
  Contract(12, "installed", "2025-01-01", "2025-01-01");     // another location's cached item, same contract
  db->Exec("INSERT INTO locations2 (location_no, client_id, package_id, status, last_date) "
           "VALUES (11, 11, 1, 'installed', '2025-01-01')");
  db->Exec("INSERT INTO inv_cache (id, location_id, korrekcios) VALUES (1, 4, 0), (2, 5, 0), (3, 99, 0), (4, 1, 1)");
  db->Exec("INSERT INTO inv_cache_items (inv_cache_id, ctrnr, item_start, item_end) VALUES "
           "(1, 'K-4', '2026-03-01', '2026-03-31'), (2, 'K-5', '2026-03-01', '2026-03-31'), "
           "(3, 'K-12', '2026-03-01', '2026-03-31'), (4, 'K-1', '2026-03-01', '2026-03-31')");
  db->Exec("INSERT INTO inv_clients (location_id, postinv) VALUES (5, 1)");
  db->Exec("INSERT INTO locations_opts (location_id, first_inv) VALUES (6, '2026-04-01 00:00:00'), "
           "(10, '2026-03-01 00:00:00')");
  db->Exec("INSERT INTO inv_location_start_dates (location_id, start_date) VALUES (9, '2026-04-02')");
  // A cancelled final invoice does not count.
  db->Exec("INSERT INTO inv_main_header (inv_id, location_id, stornozott) VALUES (1, 1, 1)");
  db->Exec("INSERT INTO inv_header_items (inv_id, ctrnr, item_start, item_end) VALUES (1, 'K-1', '2026-03-01', '2026-03-31')");

  QList<int> billable, pastLoyalty;
  ASSERT_TRUE(handler->BillableLocations().LoadBillableLocations(billable, pastLoyalty, 9999));
  std::sort(billable.begin(), billable.end());
  EXPECT_EQ(billable, (QList<int>{1, 5, 7, 10}));
  EXPECT_TRUE(pastLoyalty.contains(1));
  EXPECT_FALSE(pastLoyalty.contains(7));
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() "
                       "AND table_name LIKE 'inv_gen_%'"),
            "0");

  billable.clear();
  // a group without contracts
  ASSERT_TRUE(handler->BillableLocations().LoadBillableLocations(billable, pastLoyalty, 3));
  EXPECT_TRUE(billable.isEmpty());
}

TEST_F(BillableTest, BillingModeAndPayRate) {
  Contract(1, "installed", "2025-01-01", "2025-01-01");
  Contract(2, "installed", "2025-01-01", "2025-01-01");
  Contract(3, "installed", "2025-01-01", "2025-01-01");
  settings->GetSetting("SzolgFizMod").SetValue("1");
  db->Exec("INSERT INTO inv_locations (original_client_id, paymode, pay_rate_month) VALUES (1, 2, 3), (2, 0, 1), (3, 4, 6)");
  db->Exec("INSERT INTO inv_clients (location_id, paymode) VALUES (1, -1), (2, NULL)");
  db->Exec("INSERT INTO locations_opts (location_id, einvoice, no_paymode_disc, no_invmode_disc, no_invterm_disc) "
           "VALUES (1, 2, 0, 0, 0), (2, 1, 0, 1, 0), (3, 0, 1, 0, 1)");
  struct Case {
    int location, payMode, months, einvoice;
  } cases[] = {
      {1, 1, 3, 2},    // a stored -1 takes the system's pay mode, not the client's
      {2, 0, 1, -1},   // no billing pay mode: the client's; invoice-mode items off
      {3, -2, -1, 0},  // pay-mode and term items off
  };
  for (const Case& c : cases) {
    int payMode = 0, months = 0, einvoice = 0;
    ASSERT_TRUE(handler->BillableLocations().GetLocationBillingMode(c.location, payMode, months, einvoice));
    EXPECT_EQ(payMode, c.payMode) << c.location;
    EXPECT_EQ(months, c.months) << c.location;
    EXPECT_EQ(einvoice, c.einvoice) << c.location;
  }
  int p, m, e;
  EXPECT_FALSE(handler->BillableLocations().GetLocationBillingMode(77, p, m, e));
  EXPECT_EQ(handler->BillableLocations().GetPayRateMonths(1), 3);
  EXPECT_EQ(handler->BillableLocations().GetPayRateMonths(77), 1);
}

TEST_F(BillableTest, StartDatesAndLookups) {
  Contract(1, "installed", "2026-02-20", "2026-02-01");
  db->Exec("INSERT INTO locations2 (location_no, client_id, package_id, status, last_date) "
           "VALUES (1, 1, 1, 'installed', '2026-02-10 10:00:00'), (1, 1, 1, 'new', '2026-01-10')");
  EXPECT_EQ(DayNumberToDate(handler->BillableLocations().GetLocationDate(1)), QDate(2026, 2, 1));
  // The first installed state is later than the contract date.
  EXPECT_EQ(DayNumberToDate(handler->BillableLocations().GetLocationStartDate(1)), QDate(2026, 2, 10));
  EXPECT_EQ(handler->BillableLocations().GetLocationDate(77), 0);
  EXPECT_TRUE(handler->BillableLocations().IsTodayWithin(DateToDayNumber(QDate(2026, 3, 10)),
                                                         DateToDayNumber(QDate(2026, 3, 10))));
  EXPECT_FALSE(handler->BillableLocations().IsTodayWithin(DateToDayNumber(QDate(2026, 3, 11)),
                                                          DateToDayNumber(QDate(2026, 3, 31))));
}

// The per-run copies of the state history outgrow what the session lets a
// MEMORY table hold (16 MB by default, the history of some 50,000 contracts)
// and what its temporary tables may hold in memory: the copy is made all the
// same, and the session's limits are its own again.
TEST_F(BillableTest, PerRunTablesGrowPastTheSessionsHeapTableLimit) {
  QStringList clients, locations;
  for (int id = 1; id <= 1500; ++id) {
    clients << QStringLiteral("(%1, 'Ügyfél %1', 'active')").arg(id);
    locations << QStringLiteral("(%1, %1, 'K-%1', '2025-01-01', 12, 'installed', '2025-01-01', 1)").arg(id);
  }
  db->Exec("INSERT INTO clients (id, name, client_status) VALUES " + clients.join(u','));
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, location_date, ctr_duration, status, last_date, "
           "package_id) VALUES " + locations.join(u','));
  // The smallest limits, some 100 rows.
  ASSERT_TRUE(conn.Execute(TSql("SET SESSION max_heap_table_size = 16384, tmp_table_size = 16384")));
  test::MessageBoxRecorder boxes;
  QList<int> billable, pastLoyalty;
  EXPECT_TRUE(handler->BillableLocations().LoadBillableLocations(billable, pastLoyalty, 9999))
      << qPrintable(run.FailureReport());
  EXPECT_EQ(billable.size(), 1500);
  EXPECT_TRUE(boxes.Texts().isEmpty());
  int limit = 0, tmpLimit = 0;
  ASSERT_TRUE(conn.SelectInt(limit, TSql("SELECT @@SESSION.max_heap_table_size")));
  ASSERT_TRUE(conn.SelectInt(tmpLimit, TSql("SELECT @@SESSION.tmp_table_size")));
  EXPECT_EQ(limit, 16384);
  EXPECT_EQ(tmpLimit, 16384);
}

// Read as "nothing invoiced", a failed read of the invoiced periods (or of
// the start dates, or of the state history) would offer every contract again.
TEST_F(BillableTest, AFailedReadSelectsNothingAndIsNamed) {
  Contract(1, "installed", "2025-01-01", "2024-01-01", 12);
  Contract(4, "installed", "2025-01-01", "2025-01-01");
  db->Exec("INSERT INTO inv_main_header (inv_id, location_id) VALUES (1, 4)");
  db->Exec("INSERT INTO inv_header_items (inv_id, ctrnr, item_start, item_end) VALUES (1, 'K-4', '2026-03-01', '2026-03-31')");
  QList<int> billable, pastLoyalty;
  ASSERT_TRUE(handler->BillableLocations().LoadBillableLocations(billable, pastLoyalty, 9999));
  EXPECT_EQ(billable, (QList<int>{1}));
  ASSERT_FALSE(run.Failed());

  struct Case {
    const char* table;
    const char* named;
  } cases[] = {
      {"inv_header_items", "a hónap már számlázott időszakai nem olvashatók"},
      {"inv_location_start_dates", "a szerződések kezdő dátumai nem olvashatók"},
      {"locations2", "a számlázás munkatáblái nem hozhatók létre"},  // the state history is copied from it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    TBillingRun failing;
    failing.FClock = run.FClock;
    handler->BillingContext().FBillingRun = &failing;
    test::MessageBoxRecorder boxes;
    {
      Unreadable away(*db, QString::fromLatin1(c.table));
      billable = {99};
      pastLoyalty = {99};
      EXPECT_FALSE(handler->BillableLocations().LoadBillableLocations(billable, pastLoyalty, 9999));
    }
    if (QByteArray(c.table) == "locations2") {
      EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Hiba történt a számla generálás előkészítése során!"});
    }
    EXPECT_TRUE(billable.isEmpty());
    EXPECT_TRUE(pastLoyalty.isEmpty());
    ASSERT_TRUE(failing.Failed());
    EXPECT_EQ(failing.Failures().front().what, QString::fromUtf8(c.named));
    EXPECT_TRUE(failing.FailureReport().contains(QString::fromUtf8(c.named)));
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() "
                         "AND table_name LIKE 'inv_gen_%'"),
              "0");
    handler->BillingContext().FBillingRun = &run;
  }
  // Outside a run the answer alone tells.
  handler->BillingContext().FBillingRun = nullptr;
  Unreadable away(*db, "inv_header_items");
  EXPECT_FALSE(handler->BillableLocations().LoadBillableLocations(billable, pastLoyalty, 9999));
  EXPECT_TRUE(billable.isEmpty());
}

}  // namespace
