// A cached invoice is issued once, whatever cuts the issue: a worker process
// killed at any point and a second run after it, a removal from the cache the
// server refuses, two copies issuing the same cached invoice at once, and a
// commit whose answer never arrives. Each payer's balance moves by exactly
// their invoice (a cash invoice, paid at once, not at all), every serial is
// used once with none skipped, and every cash receipt is booked once. A batch
// locks its own cached invoices only. The semaphore of a live run is never
// taken, from any account, and no copy ends another's session; a run cut
// off by a silent link is ended by the server's idle limit for it, and the
// next run, on any account, issues its invoices.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <random>
#include <thread>

#include "core/db/DbGuards.h"
#include "data/invoices/Finalize.h"
#include "data/invoices/FinalizeBatch.h"
#include "data/invoices/FinalizeRun.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/ClientThreads.h"
#include "tests/support/CommitRelay.h"

using namespace ledvik;

namespace {

constexpr int kInvoices = 8;

// The relay that loses the answer to the first COMMIT once armed.
using CommitAnswerDropper = test::CommitRelay;

class FinalizeOnceTest : public test::PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Reset();
  }
  void Reset() {
    ClearTables();
    for (const char* t : {"inv_cache", "inv_cache_items", "inv_cache_comments", "inv_header_items", "inv_autoprint",
                          "inv_clients", "inv_locations", "locations_opts", "inv_prepared_temp"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    DropTriggers();
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    db->Exec("DELETE FROM inv_cache_extra_items WHERE id = 950");
    db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, comment, tipus, "
             "darab) VALUES (950, 'Szolgáltatás', 0, 0, '77.11', 'db', 0, '', 0, 100000)");
    db->Exec("UPDATE settings SET param_value = '999' WHERE param_name = 'semafor_finalyzeIsActive'");
    settings->Load();
    Setting("SzolgAutoPayIn", "0");
    Setting("SzolgCount", "1");
  }
  void TearDown() override {
    DropTriggers();
    db->Exec("UPDATE settings SET param_value = '0' WHERE param_name = 'semafor_finalyzeIsActive'");
    PaymentTest::TearDown();
  }
  void DropTriggers() {
    for (const char* t : {"once_refuse_removal", "once_slow_removal", "once_slow_header"})
      db->Exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(t)));
  }
  // A cached invoice of one 0 % line of gross for the payer.
  int Cached(int payer, int gross, int payMode) {
    db->Exec(Sql("INSERT INTO inv_cache (client_id, location_id, inv_keltez, inv_fizhat, inv_szolg, inv_paymode, "
                 "inv_szolg_start, inv_szolg_finish, user_id, eszamla, korrekcios, korrekciozott_inv_id) VALUES "
                 "(%1, 0, '2024-04-02', '2024-04-10', '2024-04-02', %2, '1899-12-30', '1899-12-30', 5, 0, 0, 0)",
                 {payer, payMode})
                 .text());
    const int id = db->Scalar("SELECT MAX(id) FROM inv_cache").toInt();
    db->Exec(Sql("INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, extra_item_code, "
                 "item_extra_price, item_extra_afa, item_start, item_end, ctrnr, loginname, comment) VALUES "
                 "(%1, 0, 1, 1, 950, %2, 0, '2024-04-01', '2024-04-30', '', '', '')",
                 {id, gross})
                 .text());
    return id;
  }
  // Payer i (1-based) has one invoice of 1000 * i; every third pays cash.
  struct Seeded {
    QList<int> cacheIds;
    std::vector<int> before;
  };
  Seeded Seed(int count) {
    Seeded s;
    for (int i = 1; i <= count; ++i) {
      Client(i, QStringLiteral("Ügyfél %1").arg(i));
      s.cacheIds << Cached(i, 1000 * i, i % 3 == 0 ? kPayModeCash : kPayModeTransfer);
    }
    s.before.push_back(0);
    for (int i = 1; i <= count; ++i) s.before.push_back(Balance(i));
    return s;
  }
  QList<int> StillCached() {
    QList<int> ids;
    for (const QString& id : db->Scalar("SELECT GROUP_CONCAT(id ORDER BY id) FROM inv_cache").split(u',', Qt::SkipEmptyParts))
      ids << id.toInt();
    return ids;
  }
  // Each seeded invoice issued once, serials 101.. without a gap, each cash
  // invoice paid once by its receipt, each balance moved by its invoice.
  void ExpectIssuedOnce(const Seeded& s, int count) {
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_items"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 0"), count);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT befiz_azon) FROM inv_main_header WHERE inv_type = 0"), count);
    EXPECT_EQ(Count("SELECT MIN(inv_nr) FROM inv_main_header WHERE inv_type = 0"), 101);
    EXPECT_EQ(Count("SELECT MAX(inv_nr) FROM inv_main_header WHERE inv_type = 0"), 100 + count);
    EXPECT_EQ(Count("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"), 100 + count);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), count / 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 1"), count / 3);  // the receipts
    for (int i = 1; i <= count; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 0 AND befiz_azon = %1 "
                                     "AND sum = %2")
                          .arg(QString::number(i), QString::number(1000 * i))),
                1);
      EXPECT_EQ(Balance(i), s.before[i] - (i % 3 == 0 ? 0 : 1000 * i));
    }
  }
  bool Run(TMySQLHandler& h, const QList<int>& ids, TFinalizeRunResult& result) {
    return h.FinalizeRun().FinalizePreparedInvoices(ids, result);
  }
  struct Copy {
    TMySQLConnection connection;
    std::unique_ptr<TSystemSettings> settings;
    std::unique_ptr<TMySQLHandler> handler;
  };
  // A second copy of the program; port 0: straight to the server. The
  // other account has no PROCESS privilege, nor any to end a session not
  // its own.
  enum class Account { Test, Other };
  std::unique_ptr<Copy> SecondCopy(int port = 0, int ioTimeout = -1, Account account = Account::Test) {
    auto c = std::make_unique<Copy>();
    c->connection.SetIoTimeout(ioTimeout);
    if (port == 0 && account == Account::Test) {
      EXPECT_TRUE(test::ConnectTestDatabase(c->connection, *db));
    } else {
      const test::ServerFacts& f = test::TestServer();
      const bool other = account == Account::Other;
      c->connection.SetDatabaseName(db->name());
      c->connection.SetDirectPort(port == 0 ? f.port : port);
      EXPECT_TRUE(c->connection.Connect(f.host, other ? f.noRoutineUser : f.user,
                                        other ? f.noRoutinePassword : f.password, port == 0 ? f.port : port, false));
    }
    c->settings = std::make_unique<TSystemSettings>(&c->connection);
    c->settings->Load();
    // As the fixture's own copy: the same operator at the same cash desk.
    c->settings->SetSessionValue(QStringLiteral("UserName"), QStringLiteral("kovacs"), true);
    c->settings->SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    c->settings->SetCompanyValue(QStringLiteral("CompanyName"), QStringLiteral("Próba Kft."), true);
    c->settings->FCashDeskCode = QStringLiteral("381");
    for (const auto& [key, value] : {std::pair{"SendMailMode", "3"}, {"isp_name_id", "1"}, {"SzolgAutoPayIn", "0"},
                                     {"SzolgCount", "1"}, {"semafor_finalyzeIsActive", "999"}})
      c->settings->RegisterNewValue(QLatin1String(key), QLatin1String(value), true);
    c->handler = std::make_unique<TMySQLHandler>(&c->connection, c->settings.get());
    return c;
  }
  // The semaphore in use (the fixture switches it off), for copies made after.
  void UseSemaphore() {
    db->Exec("UPDATE settings SET param_value = '0' WHERE param_name = 'semafor_finalyzeIsActive'");
    db->Exec("DELETE FROM settings WHERE param_name = 'semafor_finalyzeHolder'");
  }
  std::unique_ptr<Copy> WithSemaphore(std::unique_ptr<Copy> c) {
    c->settings->RegisterNewValue(QStringLiteral("semafor_finalyzeIsActive"), QStringLiteral("0"), true);
    return c;
  }
  QString SemaphoreRow() {
    return db->Scalar("SELECT param_value FROM settings WHERE param_name = 'semafor_finalyzeIsActive'");
  }
  bool SessionGone(int id) {
    for (int i = 0; i < 200; ++i) {
      if (Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1").arg(id)) == 0)
        return true;
      QThread::msleep(25);
    }
    return false;
  }
  bool Sleeping(int id) {
    for (int i = 0; i < 400; ++i) {
      if (Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1 "
                               "AND state = 'User sleep'")
                    .arg(id)) > 0)
        return true;
      QThread::msleep(25);
    }
    return false;
  }
};

// A worker process issues the run and is killed: either while it takes an
// issued invoice out of the cache, or after a random wait. A second run then
// issues what is still cached: nothing twice, nothing skipped.
TEST_F(FinalizeOnceTest, AKilledRunAndASecondRunIssueEachInvoiceOnce) {
  std::mt19937 random(20240402);
  for (int attempt = 0; attempt < 7; ++attempt) {
    SCOPED_TRACE(attempt);
    Reset();
    const Seeded s = Seed(kInvoices);
    // The first kills are where the issued invoice leaves the cache; every
    // other run issues in batches of three.
    const bool inRemoval = attempt < 2;
    const int batch = attempt % 2 == 1 ? 3 : 1;
    if (inRemoval)
      db->Exec(QStringLiteral("CREATE TRIGGER once_slow_removal BEFORE DELETE ON inv_cache FOR EACH ROW "
                              "BEGIN IF OLD.id = %1 THEN SET @slept = SLEEP(30); END IF; END")
                   .arg(s.cacheIds[2]));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      auto copy = SecondCopy();
      copy->settings->RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QString::number(batch), true);
      int session = 0;
      if (!copy->connection.SelectInt(session, TSql("SELECT CONNECTION_ID()"))) _exit(2);
      if (write(ready[1], &session, sizeof session) != sizeof session) _exit(3);
      TFinalizeRunResult result;
      (void)Run(*copy->handler, s.cacheIds, result);
      _exit(0);
    }
    close(ready[1]);
    int session = 0;
    ASSERT_EQ(read(ready[0], &session, sizeof session), static_cast<ssize_t>(sizeof session));
    close(ready[0]);
    if (inRemoval)
      ASSERT_TRUE(Sleeping(session));
    else
      QThread::msleep(std::uniform_int_distribution<int>(0, 40)(random));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    try {
      db->Exec(QStringLiteral("KILL %1").arg(session));
    } catch (const std::exception&) {
      // gone already
    }
    ASSERT_TRUE(SessionGone(session));
    DropTriggers();

    TFinalizeRunResult second;
    EXPECT_TRUE(Run(*handler, StillCached(), second)) << second.failures.join(u'\n').toStdString();
    ExpectIssuedOnce(s, kInvoices);
    if (HasFailure()) return;
  }
}

// A removal from the cache that the server refuses takes the issue back:
// still cached, nothing issued, and the next run issues it once.
TEST_F(FinalizeOnceTest, ARefusedRemovalLeavesTheInvoiceCachedAndUnissued) {
  const Seeded s = Seed(3);
  db->Exec(QStringLiteral("CREATE TRIGGER once_refuse_removal BEFORE DELETE ON inv_cache FOR EACH ROW "
                          "BEGIN IF OLD.id = %1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END")
               .arg(s.cacheIds[1]));
  TFinalizeRunResult first;
  EXPECT_FALSE(Run(*handler, s.cacheIds, first));
  EXPECT_EQ(first.issued, 2);
  ASSERT_EQ(first.failures.size(), 1);
  EXPECT_TRUE(first.failures[0].startsWith(QStringLiteral("Ügyfél 2"))) << first.failures[0].toStdString();
  EXPECT_EQ(Balance(2), s.before[2]);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 0 AND befiz_azon = 2"), 0);
  EXPECT_EQ(StillCached(), QList<int>{s.cacheIds[1]});
  DropTriggers();
  TFinalizeRunResult second;
  EXPECT_TRUE(Run(*handler, StillCached(), second));
  ExpectIssuedOnce(s, 3);
}

// Two copies issue the same cached invoice at once (the first slowed down
// inside its issue): one issues it, the other passes it over and names it;
// a third try later finds it gone.
TEST_F(FinalizeOnceTest, TwoCopiesIssueOneCachedInvoiceOnce) {
  const Seeded s = Seed(1);
  const int id = s.cacheIds[0];
  db->Exec("CREATE TRIGGER once_slow_header BEFORE INSERT ON inv_main_header FOR EACH ROW "
           "BEGIN IF @slow_header = 1 THEN SET @slept = SLEEP(1); END IF; END");
  auto a = SecondCopy();
  auto b = SecondCopy();
  ASSERT_TRUE(a->connection.Execute(TSql("SET @slow_header = 1")));
  bool issued[2] = {false, false};
  TIssueOutcome outcome[2] = {};
  const auto issue = [&](int n, TMySQLHandler& h) {
    test::ClientThreadCall("mysql_thread_init");
    QList<int> ids;
    bool e1 = false, e2 = false;
    issued[n] = h.Finalize().FinalizeInvoice(id, ids, e1, e2, false);
    outcome[n] = h.Finalize().LastIssueOutcome();
    test::ClientThreadCall("mysql_thread_end");
  };
  std::thread first(issue, 0, std::ref(*a->handler));
  QThread::msleep(300);  // a is asleep in its header insert, holding the cached row
  std::thread second(issue, 1, std::ref(*b->handler));
  first.join();
  second.join();
  EXPECT_TRUE(issued[0]);
  EXPECT_FALSE(issued[1]);
  EXPECT_EQ(outcome[1], TIssueOutcome::Skipped);
  EXPECT_FALSE(b->handler->Finalize().LastSkipReason().isEmpty());
  ExpectIssuedOnce(s, 1);

  // After the commit the cached invoice is gone: nothing to issue again.
  QList<int> ids;
  bool e1 = false, e2 = false;
  EXPECT_FALSE(handler->Finalize().FinalizeInvoice(id, ids, e1, e2, false));
  EXPECT_EQ(handler->Finalize().LastIssueOutcome(), TIssueOutcome::Skipped);
  ExpectIssuedOnce(s, 1);
}

// The server commits but its answer is lost, the link dropped or silent
// (the read timeout ends the wait): the run reports the outcome as unknown
// and stops; what committed is no longer cached, so the next run issues only
// the rest.
// In batches the batch's commit is the one whose answer is lost: all its
// invoices are unknown (and all committed).
TEST_F(FinalizeOnceTest, ALostCommitAnswerIsUnknownAndStopsTheRun) {
  for (const auto& [stalled, batch] : {std::pair{false, 1}, {true, 1}, {false, 200}, {true, 200}}) {
    SCOPED_TRACE(testing::Message() << (stalled ? "stalled" : "dropped") << ", batch " << batch);
    const int committed = batch == 1 ? 1 : 3;
    Reset();
    const Seeded s = Seed(3);
    CommitAnswerDropper proxy;
    proxy.stall = stalled;
    auto copy = SecondCopy(proxy.Port(), 2);
    ASSERT_TRUE(copy->connection.Connected());
    copy->settings->RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QString::number(batch), true);
    proxy.armed = true;
    TFinalizeRunResult first;
    EXPECT_FALSE(Run(*copy->handler, s.cacheIds, first));
    EXPECT_EQ(proxy.dropped, 1);
    EXPECT_TRUE(first.outcomeUnknown);
    EXPECT_EQ(first.issued, 0);
    ASSERT_EQ(first.failures.size(), committed);
    for (const QString& failure : first.failures)
      EXPECT_TRUE(failure.contains(QStringLiteral("ismeretlen"))) << failure.toStdString();
    if (batch == 1) {
      EXPECT_EQ(copy->handler->Finalize().LastIssueOutcome(), TIssueOutcome::Unknown);
    }
    // It did commit, and only it: the others were not tried.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 0"), committed);
    EXPECT_EQ(Balance(1), s.before[1] - 1000);
    EXPECT_EQ(StillCached(), s.cacheIds.mid(committed));
    EXPECT_TRUE(copy->connection.ConnectionLost());
    copy.reset();
    proxy.WaitIdle();

    TFinalizeRunResult second;
    EXPECT_TRUE(Run(*handler, StillCached(), second));
    ExpectIssuedOnce(s, 3);
  }
}

// A batch locks its own cached invoices and nothing beside them, whichever
// way the server would rather read the batch's ids: while a batch of 132 of
// 300 cached invoices waits for its commit, a second connection locks and
// changes the other cached invoices and their lines, adds lines and remarks
// to them and a new cached invoice with its own, and a single invoice outside
// the batch waits for the batch's serials only: it is issued, with the next
// serial, once the batch has committed. (The removal of a line by its
// invoice's key still holds the gap before the next invoice's lines, as a
// single issue's always did: a line for the invoice just below one of the
// batch's would wait for the commit.)
TEST_F(FinalizeOnceTest, ABatchLocksOnlyItsOwnCachedInvoices) {
  const Seeded s = Seed(300);
  db->Exec("INSERT INTO inv_cache_comments (inv_cache_id, comment) SELECT id, 'megjegyzés' FROM inv_cache");
  const QList<int> batch = s.cacheIds.mid(100, 132);
  const int outside = s.cacheIds[250];
  const QList<int> probed{s.cacheIds[0], s.cacheIds[98], s.cacheIds[99], s.cacheIds[232], outside, s.cacheIds[299]};
  test::CommitRelay relay;
  relay.hold = true;
  auto copy = SecondCopy(relay.Port());
  ASSERT_TRUE(copy->connection.Connected());
  copy->settings->RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QStringLiteral("200"), true);
  relay.armed = true;
  TFinalizeRunResult result;
  std::thread run([&] {
    test::ClientThreadCall("mysql_thread_init");
    (void)Run(*copy->handler, batch, result);
    test::ClientThreadCall("mysql_thread_end");
  });
  const bool held = relay.WaitHeld(60000);
  EXPECT_TRUE(held);

  auto probe = SecondCopy();
  TMySQLConnection& p = probe->connection;
  ASSERT_TRUE(p.Execute(TSql("SET SESSION innodb_lock_wait_timeout = 1")));
  const auto ran = [&p](const TSql& statement) {
    EXPECT_TRUE(p.Execute(statement)) << p.LastError().toStdString();
  };
  {
    TTransaction t(p);
    ASSERT_TRUE(t.Ok());
    // The batch's own rows are held: this is the batch's commit.
    EXPECT_EQ(p.Select(Sql("SELECT id FROM inv_cache WHERE id = %1 FOR UPDATE NOWAIT", {batch[0]})), nullptr);
  }
  {
    TTransaction t(p);  // rolled back: the probe changes nothing
    ASSERT_TRUE(t.Ok());
    for (int id : probed) {
      SCOPED_TRACE(id);
      EXPECT_NE(p.Select(Sql("SELECT id FROM inv_cache WHERE id = %1 FOR UPDATE NOWAIT", {id})), nullptr)
          << p.LastError().toStdString();
      ran(Sql("UPDATE inv_cache SET inv_flagged = 1 WHERE id = %1", {id}));
      ran(Sql("UPDATE inv_cache_items SET item_days = 2 WHERE inv_cache_id = %1", {id}));
      ran(Sql("UPDATE inv_cache_comments SET comment = 'más' WHERE inv_cache_id = %1", {id}));
      if (id == s.cacheIds[99]) continue;  // the gap below the batch's first invoice
      ran(Sql("INSERT INTO inv_cache_items (inv_cache_id, item_type) VALUES (%1, 1)", {id}));
      ran(Sql("INSERT INTO inv_cache_comments (inv_cache_id, comment) VALUES (%1, 'új')", {id}));
    }
    ran(TSql("INSERT INTO inv_cache (client_id, location_id, inv_keltez, inv_fizhat, inv_szolg, inv_paymode, "
             "inv_szolg_start, inv_szolg_finish, user_id, eszamla, korrekcios, korrekciozott_inv_id) VALUES "
             "(1, 0, '2024-04-02', '2024-04-10', '2024-04-02', 0, '1899-12-30', '1899-12-30', 5, 0, 0, 0)"));
    const int added = p.LastInsertId();
    ran(Sql("INSERT INTO inv_cache_items (inv_cache_id, item_type) VALUES (%1, 1)", {added}));
    ran(Sql("INSERT INTO inv_cache_comments (inv_cache_id, comment) VALUES (%1, 'új')", {added}));
  }

  // The single invoice takes its cached row at once and waits for the serial.
  auto single = SecondCopy();
  bool singleIssued = false;
  TIssueOutcome singleOutcome = TIssueOutcome::Failed;
  std::thread alone([&] {
    test::ClientThreadCall("mysql_thread_init");
    QList<int> ids;
    bool e1 = false, e2 = false;
    singleIssued = single->handler->Finalize().FinalizeInvoice(outside, ids, e1, e2, false);
    singleOutcome = single->handler->Finalize().LastIssueOutcome();
    test::ClientThreadCall("mysql_thread_end");
  });
  QThread::msleep(300);
  relay.Release();
  run.join();
  alone.join();
  EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join(u'\n').toStdString();
  EXPECT_EQ(result.issued, 132);
  EXPECT_TRUE(singleIssued) << single->handler->Finalize().LastSkipReason().toStdString();
  EXPECT_EQ(singleOutcome, TIssueOutcome::Issued);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 0"), 133);
  EXPECT_EQ(Count("SELECT MAX(inv_nr) FROM inv_main_header WHERE inv_type = 0"), 233);
  EXPECT_EQ(Count(QStringLiteral("SELECT inv_nr FROM inv_main_header WHERE inv_type = 0 AND befiz_azon = 251")), 233);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 300 - 133);
  for (int i = 1; i <= 300; ++i) {
    const bool issued = (i > 100 && i <= 232) || i == 251;
    EXPECT_EQ(Balance(i), s.before[i] - (issued && i % 3 != 0 ? 1000 * i : 0)) << i;
  }
}

// Two accounts, one without the PROCESS privilege, in either order: the
// second copy never takes the semaphore of a live run, however long that
// run's session has been idle (longer than the second copy waits for an
// answer), nor releases it under the run; the run issues its invoices once.
TEST_F(FinalizeOnceTest, NoAccountTakesALiveRunsSemaphore) {
  for (const auto& [holding, asking] : {std::pair{Account::Test, Account::Other}, {Account::Other, Account::Test}}) {
    SCOPED_TRACE(holding == Account::Test ? "the other account asks" : "the other account holds");
    Reset();
    UseSemaphore();
    const Seeded s = Seed(3);
    auto holder = WithSemaphore(SecondCopy(0, 30, holding));
    auto asker = WithSemaphore(SecondCopy(0, 1, asking));
    int session = 0;
    ASSERT_TRUE(holder->connection.SelectInt(session, TSql("SELECT CONNECTION_ID()")));
    ASSERT_EQ(holder->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
    QThread::msleep(1500);  // idle for longer than the asker waits for an answer
    EXPECT_EQ(asker->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Held);
    EXPECT_FALSE(asker->handler->FinalizeRun().ReleaseFinalizeSemaphore());
    EXPECT_EQ(SemaphoreRow(), "1");
    EXPECT_TRUE(holder->connection.TestConnection());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1").arg(session)), 1);
    TFinalizeRunResult result;
    {
      TFinalizeSemaphoreGuard semaphore(holder->handler->FinalizeRun());
      EXPECT_TRUE(Run(*holder->handler, s.cacheIds, result)) << result.failures.join(u'\n').toStdString();
      EXPECT_TRUE(semaphore.Release());
    }
    EXPECT_EQ(SemaphoreRow(), "0");
    ExpectIssuedOnce(s, 3);
    EXPECT_EQ(asker->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
    EXPECT_TRUE(asker->handler->FinalizeRun().ReleaseFinalizeSemaphore());
    if (HasFailure()) return;
  }
}

// The semaphore row was left set by a copy that was running when the server
// stopped, and its holder's session id is now an unrelated copy's idle
// connection (ids start again after a restart). The next run finds the lock
// free, resets the row and runs; the idle copy's session is never ended.
TEST_F(FinalizeOnceTest, ASemaphoreLeftBeforeARestartEndsNoOtherSession) {
  UseSemaphore();
  const Seeded s = Seed(3);
  auto idle = SecondCopy(0, 30);
  int session = 0;
  ASSERT_TRUE(idle->connection.SelectInt(session, TSql("SELECT CONNECTION_ID()")));
  db->Exec("UPDATE settings SET param_value = '1' WHERE param_name = 'semafor_finalyzeIsActive'");
  db->Exec(QStringLiteral("INSERT INTO settings (param_name, param_value) VALUES ('semafor_finalyzeHolder', '%1')")
               .arg(session));
  auto next = WithSemaphore(SecondCopy(0, 1));
  QThread::msleep(1500);  // the idle session idle for longer than the next run waits for an answer
  ASSERT_EQ(next->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
  TFinalizeRunResult result;
  {
    TFinalizeSemaphoreGuard semaphore(next->handler->FinalizeRun());
    EXPECT_TRUE(Run(*next->handler, s.cacheIds, result)) << result.failures.join(u'\n').toStdString();
  }
  EXPECT_EQ(SemaphoreRow(), "0");
  EXPECT_TRUE(idle->connection.TestConnection());
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1").arg(session)), 1);
  ExpectIssuedOnce(s, 3);
}

// The link falls silent while a batch's commit is on its way (the relay
// keeps it back): the run gives up after its wait for an answer and names
// that batch's invoices unknown, while the server keeps the session, its
// transaction open and its rows and the semaphore's lock held, until the
// idle limit the run set for it (two seconds here) ends it. The next run, on
// the other account, takes the semaphore within that limit and issues the
// dead run's invoices, none passed over; the dead copy, on a new session,
// reads what they became: not issued before the next run, issued after it.
TEST_F(FinalizeOnceTest, ASilentLinksSessionIsEndedByTheServerAndTheNextRunIssuesItsInvoices) {
  using TLater = TFinalizeRunResult::TLater;
  for (const bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst ? "read before the next run" : "read after the next run");
    Reset();
    UseSemaphore();
    const Seeded s = Seed(6);
    test::CommitRelay relay;
    relay.hold = true;
    relay.passCommits = 1;
    auto first = WithSemaphore(SecondCopy(relay.Port(), 1));
    ASSERT_TRUE(first->connection.Connected());
    first->settings->RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QStringLiteral("3"), true);
    first->handler->FinalizeRun().FHolderIdleSeconds = 2;
    ASSERT_EQ(first->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
    relay.armed = true;
    TFinalizeRunResult cut;
    {
      TFinalizeSemaphoreGuard semaphore(first->handler->FinalizeRun());
      EXPECT_FALSE(Run(*first->handler, s.cacheIds, cut));
    }  // its release cannot reach the server
    QElapsedTimer sinceCut;
    sinceCut.start();
    EXPECT_TRUE(relay.WaitHeld(0));  // the second batch's commit never reached the server
    EXPECT_TRUE(cut.outcomeUnknown);
    EXPECT_EQ(cut.issued, 3);
    ASSERT_EQ(cut.failed.size(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(cut.failed[i].unknown);
      EXPECT_EQ(cut.failed[i].cacheId, s.cacheIds[3 + i]);
      EXPECT_TRUE(cut.failures[i].contains(QStringLiteral("a véglegesítés kimenetele ismeretlen")));
    }
    EXPECT_EQ(StillCached(), s.cacheIds.mid(3));
    EXPECT_EQ(SemaphoreRow(), "1");
    const auto read = [&](TLater expected) {
      EXPECT_TRUE(first->handler->FinalizeRun().ReadUnknownOutcomes(cut));
      for (const TFinalizeRunResult::TFailure& f : cut.failed) EXPECT_EQ(f.later, expected) << f.name.toStdString();
    };
    if (readFirst) read(TLater::Cached);

    auto next = WithSemaphore(SecondCopy(0, 1, Account::Other));
    TFinalizeSemaphore taken = TFinalizeSemaphore::Held;
    while ((taken = next->handler->FinalizeRun().TakeFinalizeSemaphore()) == TFinalizeSemaphore::Held &&
           sinceCut.elapsed() < 30000)
      QThread::msleep(100);
    ASSERT_EQ(taken, TFinalizeSemaphore::Taken);
    EXPECT_LT(sinceCut.elapsed(), 12000);  // the idle limit, not the server's hours
    TFinalizeRunResult second;
    {
      TFinalizeSemaphoreGuard semaphore(next->handler->FinalizeRun());
      EXPECT_TRUE(Run(*next->handler, StillCached(), second)) << second.failures.join(u'\n').toStdString();
    }
    EXPECT_EQ(second.issued, 3);
    EXPECT_EQ(SemaphoreRow(), "0");
    if (!readFirst) read(TLater::Issued);
    ExpectIssuedOnce(s, 6);
    if (HasFailure()) return;
  }
}

// A live run is never taken over, however long it takes: not while a
// statement of it runs for longer than the other copy's wait, nor while it
// waits for the operator (its event loop running) for as long.
TEST_F(FinalizeOnceTest, ALiveRunIsNeverTakenOver) {
  UseSemaphore();
  // The live copies' sessions are ended by the server once idle for a second.
  const auto copyWithSemaphore = [this](int ioTimeout) {
    auto c = WithSemaphore(SecondCopy(0, ioTimeout));
    c->handler->FinalizeRun().FHolderIdleSeconds = 1;
    return c;
  };
  auto other = copyWithSemaphore(1);
  {
    SCOPED_TRACE("a slow statement");
    const Seeded s = Seed(1);
    db->Exec("CREATE TRIGGER once_slow_header BEFORE INSERT ON inv_main_header FOR EACH ROW "
             "BEGIN IF @slow_header = 1 THEN SET @slept = SLEEP(2); END IF; END");
    auto live = copyWithSemaphore(30);
    int session = 0;
    ASSERT_TRUE(live->connection.SelectInt(session, TSql("SELECT CONNECTION_ID()")));
    ASSERT_TRUE(live->connection.Execute(TSql("SET @slow_header = 1")));
    ASSERT_EQ(live->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
    TFinalizeRunResult result;
    TFinalizeSemaphoreGuard semaphore(live->handler->FinalizeRun());
    std::thread run([&] {
      test::ClientThreadCall("mysql_thread_init");
      (void)Run(*live->handler, s.cacheIds, result);
      test::ClientThreadCall("mysql_thread_end");
    });
    EXPECT_TRUE(Sleeping(session));
    QThread::msleep(1200);  // the statement has run for longer than the other copy waits
    EXPECT_EQ(other->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Held);
    run.join();
    EXPECT_TRUE(semaphore.Release());
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join(u'\n').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1").arg(session)), 1);
    ExpectIssuedOnce(s, 1);
    DropTriggers();
  }
  {
    SCOPED_TRACE("waiting for the operator");
    auto live = copyWithSemaphore(1);
    ASSERT_EQ(live->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
    TFinalizeSemaphoreGuard semaphore(live->handler->FinalizeRun());
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 2200) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(20);
    }
    EXPECT_EQ(other->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Held);
    EXPECT_TRUE(semaphore.Release());
    EXPECT_TRUE(live->connection.Connected());
  }
  EXPECT_EQ(other->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
  EXPECT_TRUE(other->handler->FinalizeRun().ReleaseFinalizeSemaphore());
}

}  // namespace
