// A finalisation run's data side on the real server: the semaphore between
// two copies (held, released to "0" by its holder only, switched off at 999,
// a row left by a run whose session ended reset by the next), and a run over the
// selected cached invoices in which one invoice fails: it stays cached and
// named, its payer's balance does not move, the others' move by exactly their
// invoices and their cached rows are gone.
#include <gtest/gtest.h>

#include <QThread>

#include "core/Constants.h"
#include "data/admin/AdminData.h"
#include "data/invoices/FinalizeBatch.h"
#include "data/invoices/FinalizeRun.h"
#include "tests/data/PaymentFixture.h"

using namespace ledvik;

namespace {

class FinalizeRunTest : public test::PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"inv_cache", "inv_cache_items", "inv_cache_comments", "inv_header_items", "inv_autoprint",
                          "inv_clients", "inv_locations", "locations_opts", "inv_prepared_temp"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("DROP TRIGGER IF EXISTS finalize_run_fail");
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    db->Exec("DELETE FROM inv_cache_extra_items WHERE id = 950");
    db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, comment, tipus, "
             "darab) VALUES (950, 'Szolgáltatás', 0, 0, '77.11', 'db', 0, '', 0, 1000)");
    db->Exec("UPDATE settings SET param_value = '0' WHERE param_name = 'semafor_finalyzeIsActive'");
    db->Exec("DELETE FROM settings WHERE param_name = 'finalize_batch_size'");
    settings->Load();
    Setting("SzolgAutoPayIn", "0");
    Setting("SzolgCount", "1");
  }
  void TearDown() override {
    db->Exec("DROP TRIGGER IF EXISTS finalize_run_fail");
    db->Exec("UPDATE settings SET param_value = '0' WHERE param_name = 'semafor_finalyzeIsActive'");
    PaymentTest::TearDown();
  }
  // A transfer invoice of one 0 % line of gross for the payer.
  int Cached(int payer, double gross) {
    db->Exec(Sql("INSERT INTO inv_cache (client_id, location_id, inv_keltez, inv_fizhat, inv_szolg, inv_paymode, "
                 "inv_szolg_start, inv_szolg_finish, user_id, eszamla, korrekcios, korrekciozott_inv_id) VALUES "
                 "(%1, 0, '2024-04-02', '2024-04-10', '2024-04-02', 0, '1899-12-30', '1899-12-30', 5, 0, 0, 0)",
                 {payer})
                 .text());
    const int id = db->Scalar("SELECT MAX(id) FROM inv_cache").toInt();
    db->Exec(Sql("INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, extra_item_code, "
                 "item_extra_price, item_extra_afa, item_start, item_end, ctrnr, loginname, comment) VALUES "
                 "(%1, 0, 1, 1, 950, %2, 0, '2024-04-01', '2024-04-30', '', '', '')",
                 {id, SqlAmount(gross)})
                 .text());
    return id;
  }
  // What a run stored, by serial: headers, payments and overpayments.
  QString StoredMoney() {
    return Text("SELECT GROUP_CONCAT(CONCAT_WS('/', inv_nr, befiz_azon, sum, balance, lejart, pu_rendezendo, "
                "jovairas, kerekites, omit) ORDER BY inv_nr) FROM inv_main_header WHERE inv_type = 0") +
           u'|' +
           Text("SELECT GROUP_CONCAT(CONCAT_WS('/', h.inv_nr, b.payed_in, b.paymode, "
                "IF(b.tulfiz_id = 0, 0, 1 + b.tulfiz_id - (SELECT MIN(id) FROM inv_main_tulfizetes))) ORDER BY b.id) "
                "FROM inv_main_befizetes b JOIN inv_main_header h ON h.inv_id = b.inv_id_primary_key") +
           u'|' +
           Text("SELECT GROUP_CONCAT(CONCAT_WS('/', client_id, inv_nr, tulfiz_value, tulfiz_dec) ORDER BY id) "
                "FROM inv_main_tulfizetes");
  }
  QString Semaphore() { return db->Scalar("SELECT param_value FROM settings WHERE param_name = 'semafor_finalyzeIsActive'"); }

  // A second copy of the program on its own connection.
  struct Copy {
    TMySQLConnection connection;
    std::unique_ptr<TSystemSettings> settings;
    std::unique_ptr<TMySQLHandler> handler;
  };
  std::unique_ptr<Copy> SecondCopy() {
    auto c = std::make_unique<Copy>();
    EXPECT_TRUE(test::ConnectTestDatabase(c->connection, *db));
    c->settings = std::make_unique<TSystemSettings>(&c->connection);
    c->settings->Load();
    c->handler = std::make_unique<TMySQLHandler>(&c->connection, c->settings.get());
    return c;
  }
};

TEST_F(FinalizeRunTest, OneRunAtATimeAndTheSemaphoreIsFreeAfterwards) {
  auto b = SecondCopy();
  ASSERT_EQ(handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
  EXPECT_EQ(Semaphore(), "1");
  EXPECT_EQ(b->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Held);  // the holder lives
  EXPECT_EQ(handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Held);  // a second run of this copy
  EXPECT_FALSE(b->handler->FinalizeRun().ReleaseFinalizeSemaphore());  // not b's to release
  EXPECT_EQ(Semaphore(), "1");
  {
    TFinalizeSemaphoreGuard guard(handler->FinalizeRun());
  }
  EXPECT_EQ(Semaphore(), "0");
  EXPECT_EQ(b->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
  EXPECT_TRUE(b->handler->FinalizeRun().ReleaseFinalizeSemaphore());
  EXPECT_EQ(Semaphore(), "0");
}

TEST_F(FinalizeRunTest, SwitchedOffAnyNumberOverlap) {
  db->Exec("UPDATE settings SET param_value = '999' WHERE param_name = 'semafor_finalyzeIsActive'");
  settings->Load();
  auto b = SecondCopy();
  EXPECT_EQ(handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
  EXPECT_EQ(b->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
  EXPECT_TRUE(handler->FinalizeRun().ReleaseFinalizeSemaphore());
  EXPECT_EQ(Semaphore(), "999");
}

// A run whose session has ended (its copy killed here) leaves the row set,
// and the server has let go of its lock: the next run resets the row and
// takes it. A row set with no run's lock (by hand) is reset the same way.
TEST_F(FinalizeRunTest, ASemaphoreLeftByAnEndedSessionIsResetByTheNextRun) {
  auto dead = SecondCopy();
  int holder = 0;
  ASSERT_TRUE(dead->connection.SelectInt(holder, TSql("SELECT CONNECTION_ID()")));
  ASSERT_EQ(dead->handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
  db->Exec(QStringLiteral("KILL %1").arg(holder));
  for (int i = 0; i < 50 && db->Scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1")
                                           .arg(holder)) != "0";
       ++i)
    QThread::msleep(20);
  EXPECT_EQ(Semaphore(), "1");
  EXPECT_EQ(handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
  EXPECT_EQ(Semaphore(), "1");
  EXPECT_TRUE(handler->FinalizeRun().ReleaseFinalizeSemaphore());
  EXPECT_EQ(Semaphore(), "0");

  db->Exec("UPDATE settings SET param_value = '1' WHERE param_name = 'semafor_finalyzeIsActive'");
  EXPECT_EQ(handler->FinalizeRun().TakeFinalizeSemaphore(), TFinalizeSemaphore::Taken);
  EXPECT_TRUE(handler->FinalizeRun().ReleaseFinalizeSemaphore());
  EXPECT_EQ(Semaphore(), "0");
}

// One by one and in batches (a failed batch goes again invoice by invoice).
TEST_F(FinalizeRunTest, AFailedInvoiceStaysCachedAndNamedTheOthersBalance) {
  Client(1, "Kiss Anna");
  Client(2, "Nagy Béla");
  Client(3, "Tóth Csaba");
  // The second payer's invoice header is refused by the server.
  db->Exec("CREATE TRIGGER finalize_run_fail BEFORE INSERT ON inv_main_header FOR EACH ROW "
           "BEGIN IF NEW.befiz_azon = 2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
  for (int batch : {1, 200}) {
    SCOPED_TRACE(batch);
    db->Exec("DELETE FROM inv_cache");
    db->Exec("DELETE FROM inv_cache_items");
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    const QList<int> ids{Cached(1, 1000), Cached(2, 2000), Cached(3, 3000)};
    settings->RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QString::number(batch), true);
    const int before[] = {Balance(1), Balance(2), Balance(3)};
    TFinalizeRunResult result;
    EXPECT_FALSE(handler->FinalizeRun().FinalizePreparedInvoices(ids, result));
    EXPECT_EQ(result.issued, 2);
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(result.failures[0].startsWith(QStringLiteral("Nagy Béla"))) << result.failures[0].toStdString();
    EXPECT_EQ(Balance(1), before[0] - 1000);
    EXPECT_EQ(Balance(2), before[1]);
    EXPECT_EQ(Balance(3), before[2] - 3000);
    // Only the failed one is still cached, with its line.
    EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(id) FROM inv_cache"), QString::number(ids[1]));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id = %1").arg(ids[1])), 1);
    // No gap, in the run's order.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(befiz_azon, ':', inv_nr ORDER BY inv_nr) FROM inv_main_header"),
              "1:101,3:102");
    db->Exec("DELETE FROM inv_main_header");
  }
}

// The stop is asked before each invoice, or each batch.
TEST_F(FinalizeRunTest, StoppedBetweenInvoicesLeavesTheRestCached) {
  Client(1);
  for (const auto& [batch, issued] : {std::pair{1, 1}, {2, 2}}) {
    SCOPED_TRACE(batch);
    db->Exec("DELETE FROM inv_cache");
    const QList<int> ids{Cached(1, 1000), Cached(1, 1000), Cached(1, 1000)};
    settings->RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QString::number(batch), true);
    const int before = Balance(1);
    QList<int> asked;
    TFinalizeRunResult result;
    EXPECT_TRUE(handler->FinalizeRun().FinalizePreparedInvoices(ids, result, [&asked](int index, int) {
      asked << index;
      return index < 1;
    }));
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.issued, issued);
    EXPECT_EQ(asked, (QList<int>{0, batch}));
    EXPECT_EQ(Balance(1), before - 1000 * issued);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 3 - issued);
  }
}

// Several invoices of one payer in one batch: each books on what the earlier
// ones left (a credit, then its use), exactly as one by one.
TEST_F(FinalizeRunTest, ABatchBooksEachInvoiceOnWhatTheEarlierOnesLeft) {
  QStringList stored;
  for (int batch : {1, 200, 2}) {
    SCOPED_TRACE(batch);
    ClearTables();
    db->Exec("DELETE FROM inv_cache");
    db->Exec("DELETE FROM inv_cache_items");
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    Client(1);
    Client(2);
    db->Exec("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, "
             "datum) VALUES (1, 0, '2024-01-01', 0, 1500, 0, '2024-02-20')");
    const QList<int> ids{Cached(1, 1000), Cached(2, -400), Cached(1, 1000), Cached(2, 1000), Cached(1, 1000)};
    settings->RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QString::number(batch), true);
    const int before[] = {Balance(1), Balance(2)};
    TFinalizeRunResult result;
    EXPECT_TRUE(handler->FinalizeRun().FinalizePreparedInvoices(ids, result))
        << result.failures.join(u'\n').toStdString();
    EXPECT_EQ(result.issued, 5);
    EXPECT_EQ(Balance(1), before[0] - 3000);
    EXPECT_EQ(Balance(2), before[1] - 600);
    EXPECT_EQ(Unused(1), 0);
    EXPECT_EQ(Unused(2), 0);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(befiz_azon ORDER BY inv_nr) FROM inv_main_header WHERE inv_type = 0"),
              "1,2,1,2,1");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 0);
    stored << StoredMoney();
  }
  EXPECT_EQ(stored[1].toStdString(), stored[0].toStdString());
  EXPECT_EQ(stored[2].toStdString(), stored[0].toStdString());
}

// The k-th invoice of a batch fails: the batch goes again one by one, the
// others are issued with contiguous serials in the run's order, the failing
// one stays cached and is named.
TEST_F(FinalizeRunTest, AFailureInTheKthInvoiceOfABatchKeepsOnlyThatOneCached) {
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    ClearTables();
    db->Exec("DELETE FROM inv_cache");
    db->Exec("DELETE FROM inv_cache_items");
    db->Exec("DROP TRIGGER IF EXISTS finalize_run_fail");
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    QList<int> ids;
    for (int payer = 1; payer <= 4; ++payer) {
      Client(payer, QStringLiteral("Ügyfél %1").arg(payer));
      ids << Cached(payer, 1000 * payer);
    }
    // The k-th invoice's lines are refused when they are written.
    db->Exec(QStringLiteral("CREATE TRIGGER finalize_run_fail BEFORE INSERT ON inv_header_items FOR EACH ROW "
                            "BEGIN IF NEW.brutto = %1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; "
                            "END IF; END")
                 .arg(1000 * k));
    settings->RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QStringLiteral("4"), true);
    std::vector<int> before{0};
    for (int payer = 1; payer <= 4; ++payer) before.push_back(Balance(payer));
    TFinalizeRunResult result;
    QList<int> asked;
    EXPECT_FALSE(handler->FinalizeRun().FinalizePreparedInvoices(ids, result, [&asked](int index, int) {
      asked << index;
      return true;
    }));
    EXPECT_EQ(asked, QList<int>{0});  // the progress moves per batch
    EXPECT_EQ(result.issued, 3);
    EXPECT_EQ(result.failures, QStringList{QStringLiteral("Ügyfél %1: nem lett véglegesítve").arg(k)});
    EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(id) FROM inv_cache"), QString::number(ids[k - 1]));
    QStringList order;
    for (int payer = 1, serial = 101; payer <= 4; ++payer)
      if (payer != k) order << QStringLiteral("%1:%2").arg(payer).arg(serial++);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(befiz_azon, ':', inv_nr ORDER BY inv_nr) FROM inv_main_header"),
              order.join(u','));
    EXPECT_EQ(Count("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"), 103);
    for (int payer = 1; payer <= 4; ++payer)
      EXPECT_EQ(Balance(payer), before[payer] - (payer == k ? 0 : 1000 * payer)) << payer;
  }
}

// Without an agent the point is not made, and that is an answer, not a throw.
TEST_F(FinalizeRunTest, ARestorePointWithoutTheAgentAnswersFalse) {
  const int previous = Program().tunnelAgentPort;
  Program().tunnelAgentPort = 1;  // nothing listens on the loopback's port 1
  handler->AdminData().FRestorePointWaitMs = 200;
  bool made = true;
  EXPECT_NO_THROW(made =
                      handler->FinalizeRun().MakeRestorePoint(QStringLiteral("Automatikus mentés számlázás előtt"), 1));
  EXPECT_FALSE(made);
  EXPECT_FALSE(handler->FinalizeRun().MakeRestorePoint(QStringLiteral("x"), 2));  // no such scheme
  // The in-database scheme needs no agent: its row is the point.
  EXPECT_TRUE(handler->FinalizeRun().MakeRestorePoint(QStringLiteral("Automatikus mentés számlázás előtt"), 0));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_restore_points WHERE version = 0 "
                  "AND comment LIKE 'Automatikus ment%s el%'"),
            1);
  Program().tunnelAgentPort = previous;
}

// The batch size is a row of the settings table like every other setting:
// loaded with them, the default without it or when it is no number, never
// above the largest batch; the run's batches follow it.
TEST_F(FinalizeRunTest, TheBatchSizeIsASettingsRow) {
  const struct {
    const char* stored;  // nullptr: no row
    int size;
  } cases[] = {{nullptr, kDefaultFinalizeBatch}, {"3", 3}, {" 1 ", 1}, {"0", 0}, {"sok", kDefaultFinalizeBatch},
               {"900", kMaxFinalizeBatch}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "no row");
    db->Exec("DELETE FROM settings WHERE param_name = 'finalize_batch_size'");
    if (c.stored)
      db->Exec(QStringLiteral("INSERT INTO settings (param_name, param_value) VALUES ('finalize_batch_size', '%1')")
                   .arg(QLatin1String(c.stored)));
    settings->Load();
    EXPECT_EQ(FinalizeBatchSize(*settings), c.size);
  }
  db->Exec("UPDATE settings SET param_value = '3' WHERE param_name = 'finalize_batch_size'");
  settings->Load();
  for (const auto& [key, value] : {std::pair{"SendMailMode", "3"}, {"isp_name_id", "1"}, {"SzolgAutoPayIn", "0"},
                                   {"SzolgCount", "1"}})
    Setting(QLatin1String(key), QLatin1String(value));
  Client(1);
  QList<int> ids;
  for (int i = 0; i < 7; ++i) ids << Cached(1, 1000);
  const int before = Balance(1);
  QList<int> asked;
  TFinalizeRunResult result;
  EXPECT_TRUE(handler->FinalizeRun().FinalizePreparedInvoices(ids, result, [&asked](int index, int) {
    asked << index;
    return true;
  }));
  EXPECT_EQ(asked, (QList<int>{0, 3, 6}));
  EXPECT_EQ(result.issued, 7);
  EXPECT_EQ(Balance(1), before - 7000);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 0);
  db->Exec("DELETE FROM settings WHERE param_name = 'finalize_batch_size'");
}

}  // namespace
