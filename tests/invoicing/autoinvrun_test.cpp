// The automatic-invoicing window's run on the real server, driven step by
// step as the window's save ticks drive it: months already invoiced, the
// e-invoice pay modes, the window's options, a stop between two stores, a
// store that fails, a month with nothing to bill, and the gauge that ends
// full whatever the number of invoices stored.
#include <gtest/gtest.h>

#include "invoicing/AutoInvRun.h"
#include "tests/invoicing/AutoInvFixture.h"

using namespace ledvik;

namespace {

class AutoInvRunTest : public test::AutoInvTest {
 protected:
  struct Outcome {
    bool prepared = false;
    bool whole = false;
    int steps = 0;
    QStringList memo;
    int gauge = 0, gaugeMaximum = 0;  // where the window's bar ends
  };
  Outcome RunAll(TAutoInvOptions options = March()) {
    TAutoInvRun run(*handler, options);
    Outcome o;
    run.FMemo = [&o](const QString& line) { o.memo << line; };
    o.prepared = run.Prepare();
    while (run.step()) ++o.steps;
    o.whole = run.Finish();
    o.gauge = run.GaugePosition();
    o.gaugeMaximum = run.GaugeMaximum();
    failedStores = run.FailedStores();
    return o;
  }
  static int Lines(const QStringList& memo, const QString& prefix) {
    int n = 0;
    for (const QString& l : memo) n += l.startsWith(prefix) ? 1 : 0;
    return n;
  }
  int failedStores = 0;
};

const QString kSkip = QStringLiteral("A számla nem lesz legenerálva (korábban kiállított számla miatt): K-1 (user1)");

// A contract invoiced every three months, one month of which an issued invoice
// covers (a period equal to an issued one is not counted as covered).
struct ThreeMonths {
  const char* name;
  const char* first;
  const char* last;
  int skipLines;
  int stored;
  const char* storedStart;
};
const ThreeMonths kThreeMonths[] = {
    {"first month invoiced", "2026-02-01", "2026-03-31", 3, 0, nullptr},
    {"second month invoiced", "2026-04-01", "2026-05-31", 2, 1, "2026-03-01"},
};

TEST_F(AutoInvRunTest, AnInvoicedMonthOfAThreeMonthContractIsSkippedAndBuiltAgain) {
  for (const ThreeMonths& c : kThreeMonths) {
    SCOPED_TRACE(c.name);
    Reset();
    AddContract(1, 0, 3);
    Invoiced(1, c.first, c.last);
    const Outcome o = RunAll();
    EXPECT_EQ(Lines(o.memo, kSkip), c.skipLines) << qPrintable(o.memo.join('\n'));
    // The skip line names the contract and its login, never the password column 9 may carry.
    for (const QString& l : o.memo) EXPECT_FALSE(l.contains(QStringLiteral("pw1"))) << qPrintable(l);
    EXPECT_EQ(CachedInvoices(), c.stored);
    if (c.storedStart) {
      EXPECT_EQ(db->Scalar("SELECT inv_szolg_start FROM inv_cache"), QString::fromLatin1(c.storedStart));
    }
    EXPECT_TRUE(o.whole) << qPrintable(o.memo.join('\n'));
    // Three months built, one invoice or none stored: the bar still ends full.
    EXPECT_EQ(o.gauge, o.gaugeMaximum);
  }
}

TEST_F(AutoInvRunTest, PasswordOnTheInvoiceStaysOutOfTheSkipLine) {
  db->Exec("UPDATE settings SET param_value = '1' WHERE param_name = 'jelszo_a_szamlan'");
  db->Exec("INSERT IGNORE INTO settings (param_name, param_value) VALUES ('jelszo_a_szamlan', '1')");
  settings->Load();
  AddContract(1, 0, 3);
  Invoiced(1, "2026-02-01", "2026-03-31");
  const Outcome o = RunAll();
  db->Exec("UPDATE settings SET param_value = '0' WHERE param_name = 'jelszo_a_szamlan'");
  EXPECT_EQ(Lines(o.memo, kSkip), 3) << qPrintable(o.memo.join('\n'));
  for (const QString& l : o.memo) EXPECT_FALSE(l.contains(QStringLiteral("pw1"))) << qPrintable(l);
}

// Pay modes 4 and 5 are stored as the mode they are settled by, with the e-invoice mark 2.
TEST_F(AutoInvRunTest, EInvoicePayModesAreStoredAsTransferOrCollectionWithTheMark) {
  struct Case {
    int payMode, stored, einvoice;
  };
  const Case cases[] = {{4, 0, 2}, {5, 3, 2}, {1, -1, 0}};  // -1: the contract's own pay mode
  for (int i = 0; i < 3; ++i) AddContract(i + 1, cases[i].payMode);
  const Outcome o = RunAll();
  ASSERT_TRUE(o.whole) << qPrintable(o.memo.join('\n'));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].payMode);
    const QString where = QStringLiteral(" FROM inv_cache WHERE location_id = %1").arg(i + 1);
    EXPECT_EQ(Count("SELECT inv_paymode" + where), cases[i].stored);
    EXPECT_EQ(Count("SELECT eszamla" + where), cases[i].einvoice);
  }
}

TEST_F(AutoInvRunTest, TheWindowsOptionsReachTheStoredInvoice) {
  AddContract(1);
  AddContract(2);
  TAutoInvOptions options = March();
  options.hideBalance = true;
  options.minimumDueDate = QDate(2026, 4, 2);  // later than the due date of 2026-03-18
  RunAll(options);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache WHERE hide_egyenleg = 1"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache WHERE inv_fizhat = '2026-04-02'"), 2);
  // An earlier date leaves the due date as built.
  Reset();
  AddContract(1);
  options.hideBalance = false;
  options.minimumDueDate = QDate(2026, 3, 11);
  RunAll(options);
  EXPECT_EQ(db->Scalar("SELECT inv_fizhat FROM inv_cache"), QStringLiteral("2026-03-18"));
  EXPECT_EQ(Count("SELECT hide_egyenleg FROM inv_cache"), 0);
}

TEST_F(AutoInvRunTest, AStopBetweenTwoStoresKeepsWhatWasStored) {
  for (int i = 1; i <= 5; ++i) AddContract(i);
  TAutoInvOptions options = March();
  options.batchInvoices = 2;  // a tick stores a batch of two
  TAutoInvRun run(*handler, options);
  QStringList memo;
  run.FMemo = [&memo](const QString& line) { memo << line; };
  ASSERT_TRUE(run.Prepare());
  EXPECT_EQ(run.GaugeMaximum(), 10);
  EXPECT_EQ(run.GaugePosition(), 5);
  ASSERT_TRUE(run.step());
  EXPECT_EQ(CachedInvoices(), 2);
  EXPECT_EQ(run.GaugePosition(), 7);
  run.Stop();
  EXPECT_FALSE(run.step());
  EXPECT_FALSE(run.Finish());
  EXPECT_EQ(CachedInvoices(), 2);
  EXPECT_EQ(run.Pending(), 3);
  EXPECT_EQ(run.GaugePosition(), 7);
  EXPECT_EQ(memo.last(), QStringLiteral("A generálás megszakadt: 3 számla nem került mentésre."));
}

// A store that the server refuses is logged with its contract, counted, and the run goes on.
TEST_F(AutoInvRunTest, AFailedStoreIsCountedAndTheRunGoesOn) {
  for (int i = 1; i <= 3; ++i) AddContract(i);
  db->Exec("CREATE TRIGGER refuse_k2 BEFORE INSERT ON inv_cache_items FOR EACH ROW BEGIN "
           "IF NEW.ctrnr = 'K-2' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
  const Outcome o = RunAll();
  db->Exec("DROP TRIGGER refuse_k2");
  EXPECT_FALSE(o.whole);
  EXPECT_EQ(failedStores, 1);
  EXPECT_EQ(CachedInvoices(), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache WHERE location_id = 2"), 0);
  EXPECT_EQ(Lines(o.memo, QStringLiteral("HIBA: [2] a számla nem került az előnézeti listába (K-2)")), 1)
      << qPrintable(o.memo.join('\n'));
  EXPECT_EQ(o.memo.last(), QStringLiteral("Generálás kész! Sikertelen mentések száma: 1"));
}

TEST_F(AutoInvRunTest, NothingToBillEndsDone) {
  const Outcome o = RunAll();
  EXPECT_TRUE(o.prepared);
  EXPECT_TRUE(o.whole);
  EXPECT_EQ(o.steps, 0);
  EXPECT_EQ(o.gauge, o.gaugeMaximum);
  EXPECT_GT(o.gaugeMaximum, 0);
  EXPECT_EQ(o.memo, QStringList({"Összesen 0 darab érvényes szerződést találtam.", "Feldolgozás...", "Generálás kész!"}));
}

}  // namespace
