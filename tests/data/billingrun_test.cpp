// A month's generation run on a database at the program's version, thirty
// contracts each with a late fee and a one-off item: a whole run, a read that
// fails for one contract and for the selection, and runs stopped hard (the
// process killed, its database session killed) while building, between two
// stores and inside a store. After each, no late fee or one-off item is marked
// taken without the cached line that bills it, nothing built over a failure is
// stored, and a run that failed says what failed (a lost session at once).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/Basics.h"
#include "core/SystemSettings.h"
#include "core/db/MySQLConnection.h"
#include "data/billing/BillingRun.h"
#include "data/CachedInvoice.h"
#include "data/MySQLHandler.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;

namespace {

constexpr int kContracts = 30;

class BillingRunTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Reset();
  }
  // The thirty contracts, nothing cached, every fee and item open.
  void Reset() const {
    for (const char* t : {"clients", "locations", "locations2", "locations_opts", "inv_clients", "inv_locations",
                          "inv_cache", "inv_cache_items", "inv_cache_comments", "inv_main_header", "inv_header_items",
                          "package_type", "inv_location_discounts", "inv_kesedelmi_dijak", "inv_services_once",
                          "inv_services", "inv_location_start_dates"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("DROP TRIGGER IF EXISTS slow_line");
    db->Exec("UPDATE inv_cache_extra_items SET price = 0");
    db->Exec("DELETE FROM inv_cache_extra_items WHERE id = 9002");
    db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, flag) VALUES (9002, 'Kiszallas', 6000, 27, 4)");
    db->Exec("INSERT INTO package_type (package_id, package_name, price, install_price, discount, discount_rate) "
             "VALUES (1, 'Alap', 3100, 0, 0, 0)");
    QStringList clients, locations, billing, fees, once;
    for (int i = 1; i <= kContracts; ++i) {
      const QString n = QString::number(i);
      clients << QStringLiteral("(%1, 'Ugyfel %1', 'active')").arg(n);
      locations << QStringLiteral("(%1, %1, 'K-%1', '2025-01-15', 24, 'installed', '2025-01-15', 1, 'user%1', 'pw%1')")
                       .arg(n);
      billing << QStringLiteral("(%1, 0, 0, 1, 0)").arg(n);
      fees << QStringLiteral("(%1, %1, 150, 0, %1, '2026-01-05')").arg(n);
      once << QStringLiteral("(%1, %1, 9002, 1, '2026-03-12')").arg(n);
    }
    db->Exec("INSERT INTO clients (id, name, client_status) VALUES " + clients.join(u','));
    db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, location_date, ctr_duration, status, last_date, "
             "package_id, username, password) VALUES " + locations.join(u','));
    db->Exec("INSERT INTO inv_locations (original_client_id, paymode, payterm, pay_rate_month, mergeinv) VALUES " +
             billing.join(u','));
    db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag, keso_inv_nr, keso_keltdatum) VALUES " +
             fees.join(u','));
    db->Exec("INSERT INTO inv_services_once (id, location_id, tetel_id, cnt, idopont) VALUES " + once.join(u','));
  }

  // A run of March 2026 on a handler of its own over connection c.
  struct Generation {
    explicit Generation(TMySQLConnection& c) : settings(&c), handler(&c, &settings) {
      EXPECT_TRUE(c.Execute(TSql("SET timestamp = UNIX_TIMESTAMP('2026-03-10 09:00:00')")));
      settings.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
      settings.Load();
      settings.GetSetting(QStringLiteral("SzolgFizHat")).SetValue(QStringLiteral("8"));
      run.FClock = [] { return DateTimeToDayNumber(QDateTime(QDate(2026, 3, 10), QTime(9, 0))); };
      run.FMonth = DateToDayNumber(QDate(2026, 3, 1));
      run.FLogSink = [this](const QString& line) {
        log << line;
        if (onLine) onLine(line);
      };
    }
    bool Run() {
      TGenerationRun generation(handler, run);
      const bool whole = generation.RunAll(9999, true);
      stored = static_cast<int>(generation.StoredIds().size());
      return whole;
    }
    TSystemSettings settings;
    TMySQLHandler handler;
    TBillingRun run;
    QStringList log;
    std::function<void(const QString&)> onLine;
    int stored = 0;
  };

  int Count(const QString& sql) const { return db->Scalar(sql).toInt(); }
  int CachedInvoices() const { return Count("SELECT COUNT(*) FROM inv_cache"); }
  // Marks without the cached line that bills them, and lines without their mark.
  int Orphans() const {
    return Count("SELECT COUNT(*) FROM inv_kesedelmi_dijak k WHERE k.flag = 1 AND NOT EXISTS "
                 "(SELECT 1 FROM inv_cache_items ci WHERE ci.kesedelmi_dij_id = k.id)") +
           Count("SELECT COUNT(*) FROM inv_services_once o WHERE o.inv_cache_id <> 0 AND o.inv_id = 0 AND NOT EXISTS "
                 "(SELECT 1 FROM inv_cache_items ci WHERE ci.service_once_id = o.id)") +
           Count("SELECT COUNT(*) FROM inv_cache_items ci JOIN inv_kesedelmi_dijak k ON k.id = ci.kesedelmi_dij_id "
                 "WHERE k.flag = 0") +
           Count("SELECT COUNT(*) FROM inv_cache_items ci JOIN inv_services_once o ON o.id = ci.service_once_id "
                 "WHERE o.inv_cache_id = 0");
  }
  // Waits until the server has ended the session (its transaction rolled back).
  bool SessionGone(int id) const {
    for (int i = 0; i < 200; ++i) {
      if (Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1").arg(id)) == 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits until session id sleeps in the trigger of a line insert.
  // The session is in the store of the contract's line (an earlier store's
  // lines going in are not it: killed there, the run would stop too early).
  bool SleepingInAStore(int id, const char* contract) const {
    for (int i = 0; i < 400; ++i) {
      if (Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1 "
                               "AND (state = 'User sleep' OR (info LIKE 'INSERT INTO inv_cache_items%' "
                               "AND info LIKE '%''%2''%'))")
                    .arg(QString::number(id), QLatin1String(contract))) > 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  // A store that sleeps inside its transaction, after the marks were taken.
  void SlowStoreOf(const char* contract) const {
    db->Exec(QStringLiteral("CREATE TRIGGER slow_line BEFORE INSERT ON inv_cache_items FOR EACH ROW BEGIN "
                            "IF NEW.ctrnr = '%1' THEN SET @slept = SLEEP(3); END IF; END")
                 .arg(QLatin1String(contract)));
  }
  static int SessionId(TMySQLConnection& c) {
    int id = 0;
    return c.SelectInt(id, TSql("SELECT CONNECTION_ID()")) ? id : 0;
  }
};

TEST_F(BillingRunTest, AWholeRunStoresEveryInvoiceWithItsMarks) {
  Generation g(conn);
  EXPECT_TRUE(g.Run()) << qPrintable(g.run.FailureReport());
  EXPECT_EQ(g.stored, kContracts);
  EXPECT_EQ(CachedInvoices(), kContracts);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_kesedelmi_dijak WHERE flag = 1"), kContracts);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_services_once WHERE inv_cache_id = 1"), kContracts);
  EXPECT_EQ(Orphans(), 0);
  EXPECT_FALSE(g.run.Failed());
  EXPECT_EQ(g.log.last(), QStringLiteral("Generálás kész!"));
  EXPECT_TRUE(g.log.contains(QStringLiteral("Összesen 30 darab érvényes szerződést találtam.")));

  // A second run finds everything billed.
  Generation again(conn);
  EXPECT_TRUE(again.Run());
  EXPECT_EQ(CachedInvoices(), kContracts);
}

// Contract 5 is covered by an issued invoice; while it is built its issued
// invoices cannot be read. Read as "none", it would be invoiced again. (The
// builds read statement by statement here, as each contract's own reads.)
TEST_F(BillingRunTest, AFailedReadOfOneContractStoresNothingForIt) {
  db->Exec("INSERT INTO inv_main_header (inv_nr, location_id, keltdatum, szolg_start, szolg_finish) "
           "VALUES (3, 5, '2026-01-05', '2026-01-01', '2026-03-31')");
  Generation g(conn);
  g.run.FLiveReads = true;
  g.onLine = [this](const QString& line) {
    if (line == u"Szamla elokeszitese [5]") db->Exec("RENAME TABLE inv_main_header TO inv_main_header_away");
    if (line == u"Szamla elokeszitese [6]") db->Exec("RENAME TABLE inv_main_header_away TO inv_main_header");
  };
  EXPECT_FALSE(g.Run());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache WHERE location_id = 5"), 0);
  EXPECT_EQ(Count("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 5"), 0);
  EXPECT_EQ(CachedInvoices(), kContracts - 1);
  EXPECT_EQ(Orphans(), 0);
  ASSERT_TRUE(g.run.Failed());
  for (const TBillingFailure& f : g.run.Failures()) EXPECT_TRUE(f.what.startsWith(u"[5]")) << qPrintable(f.what);
  EXPECT_TRUE(g.log.last().contains(QStringLiteral("[5] a szerződés kiállított számlái nem olvashatók")))
      << qPrintable(g.log.last());
  EXPECT_FALSE(g.log.contains(QStringLiteral("Generálás kész!")));
}

// The snapshot reads each input once for a chunk of contracts: when one of
// its reads fails, none of that chunk's contracts is built or stored, the run
// names what failed, and the other chunks are stored whole.
TEST_F(BillingRunTest, AChunkWhoseReadFailsStoresNothingOfIt) {
  Generation g(conn);
  g.run.FChunkContracts = 10;
  g.onLine = [this](const QString& line) {
    if (line == u"Szamla elokeszitese [10]")
      db->Exec("RENAME TABLE inv_location_discounts TO inv_location_discounts_away");
    if (line.startsWith(u"HIBA: ")) db->Exec("RENAME TABLE inv_location_discounts_away TO inv_location_discounts");
  };
  EXPECT_FALSE(g.Run());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache WHERE location_id BETWEEN 11 AND 20"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_kesedelmi_dijak WHERE id BETWEEN 11 AND 20 AND flag = 1"), 0);
  EXPECT_EQ(CachedInvoices(), kContracts - 10);
  EXPECT_EQ(Orphans(), 0);
  ASSERT_EQ(g.run.FailureCount(), 1) << qPrintable(g.run.FailureReport());
  EXPECT_TRUE(g.run.Failures()[0].what.startsWith(u"[11 - 20] a kedvezmények nem olvashatók"))
      << qPrintable(g.run.Failures()[0].what);
  EXPECT_TRUE(g.log.last().contains(QStringLiteral("a kedvezmények nem olvashatók"))) << qPrintable(g.log.last());
  EXPECT_FALSE(g.log.contains(QStringLiteral("Generálás kész!")));
}

TEST_F(BillingRunTest, ASelectionThatCannotReadTheInvoicedPeriodsStoresNothing) {
  Generation g(conn);
  db->Exec("RENAME TABLE inv_header_items TO inv_header_items_away");
  const bool whole = g.Run();
  db->Exec("RENAME TABLE inv_header_items_away TO inv_header_items");
  EXPECT_FALSE(whole);
  EXPECT_EQ(CachedInvoices(), 0);
  EXPECT_EQ(Orphans(), 0);
  EXPECT_TRUE(g.log.last().contains(QStringLiteral("a hónap már számlázott időszakai nem olvashatók")))
      << qPrintable(g.log.last());
}

// The store takes a batch in one unit: progress after each batch, a stop
// between two batches, the marks of a batch taken at once.
TEST_F(BillingRunTest, BatchesReportProgressAndStopBetweenThem) {
  Generation g(conn);
  g.run.FBatchInvoices = 7;
  QList<QPair<int, int>> progress;
  g.run.FProgress = [&](int done, int total) { progress << qMakePair(done, total); };
  g.run.FStopRequested = [&] { return progress.size() == 2; };
  TGenerationRun generation(g.handler, g.run);
  ASSERT_TRUE(generation.Prepare(9999, true));
  while (generation.StoreNext()) {
  }
  EXPECT_FALSE(generation.Finish());
  EXPECT_EQ(progress, (QList<QPair<int, int>>{{7, 30}, {14, 30}}));
  EXPECT_TRUE(generation.Stopped());
  EXPECT_EQ(generation.Pending(), 16);
  EXPECT_EQ(CachedInvoices(), 14);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_kesedelmi_dijak WHERE flag = 1"), 14);
  EXPECT_EQ(Orphans(), 0);
  EXPECT_EQ(g.log.last(), QStringLiteral("A generálás megszakadt: 16 számla nem került mentésre."));

  // Unstopped, the next run stores the rest, progress to the end.
  Generation rest(conn);
  rest.run.FBatchInvoices = 7;
  QList<int> done;
  rest.run.FProgress = [&](int d, int) { done << d; };
  EXPECT_TRUE(rest.Run()) << qPrintable(rest.run.FailureReport());
  EXPECT_EQ(done, (QList<int>{7, 14, 16}));
  EXPECT_EQ(CachedInvoices(), kContracts);
  EXPECT_EQ(Orphans(), 0);
}

// A batch whose store fails is rolled back whole; its invoices are then
// stored one by one, and only the one the failure belongs to stays out,
// named, with nothing of it left behind.
TEST_F(BillingRunTest, AFailingStoreRollsBackItsBatchAndKeepsOutOnlyItsInvoice) {
  db->Exec("CREATE TRIGGER failing_line BEFORE INSERT ON inv_cache_items FOR EACH ROW BEGIN "
           "IF NEW.ctrnr = 'K-12' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no line of K-12'; END IF; END");
  Generation g(conn);
  g.run.FBatchInvoices = 7;
  const bool whole = g.Run();
  db->Exec("DROP TRIGGER failing_line");
  EXPECT_FALSE(whole);
  EXPECT_EQ(CachedInvoices(), kContracts - 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache WHERE location_id = 12"), 0);
  EXPECT_EQ(Count("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 12"), 0);
  EXPECT_EQ(Count("SELECT inv_cache_id FROM inv_services_once WHERE id = 12"), 0);
  EXPECT_EQ(Orphans(), 0);
  ASSERT_EQ(g.run.FailureCount(), 1) << qPrintable(g.run.FailureReport());
  EXPECT_EQ(g.run.Failures()[0].what, QStringLiteral("[12] a számla nem került az előnézeti listába (K-12)"));
  EXPECT_TRUE(g.run.Failures()[0].error.contains(QStringLiteral("no line of K-12"))) << qPrintable(g.run.Failures()[0].error);
  EXPECT_TRUE(g.log.filter(QStringLiteral("[8 - 14] a(z) 7 számla együtt nem menthető")).size() == 1);
}

// An invoice with a text the database cannot hold is left out of its batch,
// named with the column; the rest of the batch is stored.
TEST_F(BillingRunTest, AnInvoiceWithAnUnstorableTextIsLeftOutOfItsBatch) {
  Generation g(conn);
  g.run.FBatchInvoices = 10;
  TGenerationRun generation(g.handler, g.run);
  ASSERT_TRUE(generation.Prepare(9999, true));
  for (const auto& invoice : generation.Invoices())
    if (invoice->IntAt(0) == 4) invoice->GetItem(0)->FComment = QStringLiteral("日本");
  while (generation.StoreNext()) {
  }
  EXPECT_FALSE(generation.Finish());
  EXPECT_EQ(CachedInvoices(), kContracts - 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache WHERE location_id = 4"), 0);
  EXPECT_EQ(Count("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 4"), 0);
  EXPECT_EQ(Orphans(), 0);
  ASSERT_EQ(g.run.FailureCount(), 1) << qPrintable(g.run.FailureReport());
  EXPECT_EQ(g.run.Failures()[0].what, QStringLiteral("[4] a számla nem került az előnézeti listába (K-4)"));
  EXPECT_TRUE(g.run.Failures()[0].error.contains(QStringLiteral("comment"))) << qPrintable(g.run.Failures()[0].error);
}

// Two runs built the same late fees and one-off items; the first to store
// takes them, the second's batches store their invoices without those lines
// and remarks, and say so for each line.
TEST_F(BillingRunTest, AMarkTakenMeanwhileDropsItsLineFromTheBatch) {
  TMySQLConnection other;
  ASSERT_TRUE(test::ConnectTestDatabase(other, *db));
  Generation late(conn), early(other);
  late.run.FBatchInvoices = 8;
  TGenerationRun generation(late.handler, late.run);
  ASSERT_TRUE(generation.Prepare(9999, true));
  ASSERT_TRUE(early.Run()) << qPrintable(early.run.FailureReport());
  // The other run's cache is its own user's: this one stores beside it.
  db->Exec("UPDATE inv_cache SET user_id = 6");
  while (generation.StoreNext()) {
  }
  EXPECT_TRUE(generation.Finish()) << qPrintable(late.run.FailureReport());
  EXPECT_EQ(CachedInvoices(), 2 * kContracts);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_items ci JOIN inv_cache c ON c.id = ci.inv_cache_id "
                  "WHERE c.user_id = 5 AND (ci.kesedelmi_dij_id > 0 OR ci.service_once_id > 0)"),
            0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_comments cc JOIN inv_cache c ON c.id = cc.inv_cache_id "
                  "WHERE c.user_id = 5 AND (cc.comment LIKE 'Késedelmi%' OR cc.comment LIKE 'Egyszeri%')"),
            0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_items ci JOIN inv_cache c ON c.id = ci.inv_cache_id "
                  "WHERE c.user_id = 6 AND ci.kesedelmi_dij_id > 0"),
            kContracts);
  EXPECT_EQ(late.log.filter(QStringLiteral("a tétel kimarad a számláról, mert egy másik számla már tartalmazza")).size(),
            2 * kContracts);
  EXPECT_EQ(Orphans(), 0);
}

// Where a run is stopped hard: the log line it stops at (and how many of
// them it lets pass), or the store of a contract that sleeps in its
// transaction after taking the marks; with the invoices each store takes
// (a batch's stored lines are logged after its commit), the location of the
// sleeping contract, and how many invoices the cache then holds (-1: not
// known beforehand).
struct StopPoint {
  const char* name;
  const char* line;
  int after;
  const char* sleepingStore;
  int batch;
  int sleepingLocation;
  int stored;
};
const StopPoint kStopPoints[] = {
    {"while building", "FELVETTEM egy KESEDELMI KAMAT", 3, nullptr, 1, 0, 0},
    {"between stores", "Számla mentve a gyorsítótárba", 5, nullptr, 1, 0, 5},
    {"inside a store", nullptr, 0, "K-8", 1, 8, -1},
    {"between batches", "Számla mentve a gyorsítótárba", 9, nullptr, 7, 0, 14},
    {"inside a batch", nullptr, 0, "K-12", 7, 12, 7},
};

TEST_F(BillingRunTest, AKilledProcessLeavesNoMarkWithoutItsLine) {
  for (const StopPoint& p : kStopPoints) {
    SCOPED_TRACE(p.name);
    Reset();
    if (p.sleepingStore) SlowStoreOf(p.sleepingStore);
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child: a program of its own with its own session; it tells its
      // session id, then runs until it stops where it is killed.
      close(ready[0]);
      close(hold[1]);
      TMySQLConnection c;
      if (!test::ConnectTestDatabase(c, *db)) _exit(2);
      const int id = SessionId(c);
      if (write(ready[1], &id, sizeof id) != sizeof id) _exit(3);
      {
        Generation g(c);
        g.run.FBatchInvoices = p.batch;
        int seen = 0;
        g.onLine = [&](const QString& line) {
          if (!p.line || !line.startsWith(QString::fromUtf8(p.line)) || ++seen != p.after) return;
          const char go = 1;
          if (write(ready[1], &go, 1) != 1) _exit(4);
          char wait = 0;
          (void)!read(hold[0], &wait, 1);  // never answered: killed here
        };
        g.Run();
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    int session = 0;
    ASSERT_EQ(read(ready[0], &session, sizeof session), static_cast<ssize_t>(sizeof session));
    if (p.sleepingStore) {
      const bool sleeping = SleepingInAStore(session, p.sleepingStore);
      int early = 0;
      ASSERT_TRUE(sleeping) << "child " << waitpid(child, &early, WNOHANG) << " status " << early;
    } else {
      pollfd fd{ready[0], POLLIN, 0};
      ASSERT_EQ(poll(&fd, 1, 60000), 1);
      char go = 0;
      ASSERT_EQ(read(ready[0], &go, 1), 1);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(hold[1]);
    EXPECT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(SessionGone(session));
    db->Exec("DROP TRIGGER IF EXISTS slow_line");

    EXPECT_EQ(Orphans(), 0);
    EXPECT_LT(CachedInvoices(), kContracts);
    if (p.stored >= 0) {
      EXPECT_EQ(CachedInvoices(), p.stored);
    }
    // What the stopped run left open, the next run bills: once each.
    TMySQLConnection nextSession;
    ASSERT_TRUE(test::ConnectTestDatabase(nextSession, *db));
    Generation next(nextSession);
    EXPECT_TRUE(next.Run()) << qPrintable(next.run.FailureReport());
    EXPECT_EQ(CachedInvoices(), kContracts);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_kesedelmi_dijak WHERE flag = 1"), kContracts);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_items WHERE kesedelmi_dij_id > 0"), kContracts);
    EXPECT_EQ(Orphans(), 0);
  }
}

TEST_F(BillingRunTest, AKilledSessionLeavesNoMarkWithoutItsLine) {
  for (const StopPoint& p : kStopPoints) {
    SCOPED_TRACE(p.name);
    Reset();
    TMySQLConnection own;
    ASSERT_TRUE(test::ConnectTestDatabase(own, *db));
    const int session = SessionId(own);
    ASSERT_GT(session, 0);
    const QString killIt = QStringLiteral("KILL CONNECTION %1").arg(session);
    Generation g(own);
    g.run.FBatchInvoices = p.batch;
    int seen = 0;
    g.onLine = [&](const QString& line) {
      if (p.line && line.startsWith(QString::fromUtf8(p.line)) && ++seen == p.after) db->Exec(killIt);
    };
    std::thread killer;
    if (p.sleepingStore) {
      SlowStoreOf(p.sleepingStore);
      killer = std::thread([&] {
        if (SleepingInAStore(session, p.sleepingStore)) db->Exec(killIt);
      });
    }
    const bool whole = g.Run();
    if (killer.joinable()) killer.join();
    ASSERT_TRUE(SessionGone(session));
    db->Exec("DROP TRIGGER IF EXISTS slow_line");

    EXPECT_FALSE(whole);
    ASSERT_TRUE(g.run.Failed());
    // Found lost on the first call that fails by it, the run stops there and says so.
    EXPECT_EQ(g.run.Failures().last().what, kConnectionLostText);
    EXPECT_LE(g.run.FailureCount(), 2) << qPrintable(g.run.FailureReport());
    EXPECT_TRUE(g.log.last().startsWith(QStringLiteral("A számlák generálása hibával ért véget"))) << qPrintable(g.log.last());
    EXPECT_FALSE(g.log.contains(QStringLiteral("Generálás kész!")));
    EXPECT_EQ(Orphans(), 0);
    EXPECT_EQ(CachedInvoices(), g.stored);
    if (p.stored >= 0) {
      EXPECT_EQ(g.stored, p.stored);
    }
    if (p.sleepingStore) {
      EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache WHERE location_id = %1").arg(p.sleepingLocation)), 0);
    }
  }
}

}  // namespace
