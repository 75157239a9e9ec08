// The generation's snapshot held to the live reads: the benchmark's contracts
// and the item pipeline's scenarios generated on two databases seeded alike,
// once reading statement by statement and once from the snapshot. The stored
// headers, lines, remarks, the marks of late fees and one-off items, the
// contracts' billing rows and the audit rows are the same but for the moments
// stamped, and so is the run's log; the snapshot answered every read of every
// build and cost a small part of the statements.
#include <gtest/gtest.h>

#include "core/Basics.h"
#include "core/SystemSettings.h"
#include "core/db/MySQLConnection.h"
#include "core/db/DbGuards.h"
#include "core/db/SqlBuilder.h"
#include "data/billing/BillingRun.h"
#include "data/BillingSource.h"
#include "data/Tetelek.h"
#include "data/MySQLHandler.h"
#include "data/billing/ItemBuilders.h"
#include "data/billing/ItemPipeline.h"
#include "data/invoices/InvoiceCache.h"
#include "tests/support/BillingSeed.h"
#include "tests/support/RowColumns.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;
using ledvik::test::TestDatabase;

namespace {

constexpr int kContracts = 200;

// The item pipeline's scenarios beside the seeded contracts, from 1001 on.
void SeedScenarios(const TestDatabase& db) {
  const auto contract = [&](int id, const char* status, int package, const char* start, const char* lastDate) {
    db.Exec(QStringLiteral("INSERT INTO clients (id, name, client_status) VALUES (%1, 'Ügyfél %1', 'active')").arg(id));
    db.Exec(QStringLiteral("INSERT INTO locations (location_id, client_id, ctr_nr, location_date, status, last_date, "
                           "package_id, username, password, address, ctr_duration) VALUES (%1, %1, 'K-%1', '%2', '%3', "
                           "'%4', %5, 'user%1', 'titok%1', 'Fő utca 1;B', 24)")
                .arg(id).arg(QLatin1String(start), QLatin1String(status), QLatin1String(lastDate)).arg(package));
    db.Exec(QStringLiteral("INSERT INTO inv_locations (original_client_id, paymode, payterm, pay_rate_month) "
                           "VALUES (%1, 0, 0, 1)").arg(id));
  };
  for (int id = 1001; id <= 1020; ++id) contract(id, "installed", 1 + id % 2, "2024-01-01", "2024-01-01");
  // Two discounts capped against one total, a late fee, one-off items on the period's last day and after it.
  db.Exec("INSERT INTO inv_location_discounts (location_id, discount_value, discount_type, discount_comment, "
          "discount_flag, discount_date_start) VALUES (1001, 500, 'ft', 'hűség', 'T', '2025-01-01'), "
          "(1001, 3000, 'ft', 'nagy', 'T', '2025-01-01'), (1012, 2500, 'ft', 'fix', 'F', '2025-01-01')");
  db.Exec("INSERT INTO inv_kesedelmi_dijak (client_id, osszeg, flag, keso_inv_nr, keso_keltdatum) VALUES "
          "(1001, 120, 0, 7, '2026-01-15'), (1005, 50, 0, 8, '2026-01-20'), (1005, 70, 0, 9, '2026-01-20')");
  db.Exec("INSERT INTO inv_services_once (location_id, tetel_id, cnt, idopont) VALUES "
          "(1001, 9002, 2, '2026-03-31'), (1001, 9002, 1, '2026-04-01')");
  db.Exec("INSERT INTO inv_services (inv_id, tetel_id, cnt) VALUES (1005, 9001, 1)");  // a VAT the EU partner drops
  // Texts stored with entities, decoded once.
  db.Exec("UPDATE locations SET comment_on_invoice = 1, comment = 'A &amp;amp;lt;b&amp;amp;gt; jel', "
          "address = 'Fo utca &amp;amp; ter', ctr_nr = 'K&amp;amp;1002' WHERE location_id = 1002");
  // Issued invoices (without lines) over the month, over its beginning, and over the month before.
  db.Exec("INSERT INTO inv_main_header (inv_nr, location_id, keltdatum, szolg_start, szolg_finish) VALUES "
          "(901, 1003, '2026-01-05', '2026-01-01', '2026-03-31'), (902, 1004, '2026-02-20', '2026-02-20', '2026-03-14'), "
          "(903, 1004, '2026-02-03', '2026-02-01', '2026-02-28'), (904, 1017, '2026-03-02', '2026-03-10', '2026-03-20')");
  // An EU partner; two billing rows of one contract; two option rows of one contract.
  db.Exec("INSERT INTO inv_clients (location_id, eupartner, defrayer_id, paymode) VALUES (1005, 1, 0, NULL), "
          "(1016, 0, 1006, 2), (1016, 0, 1007, 1), (1014, 0, 0, 4), (1015, 0, 0, 5)");
  db.Exec("INSERT INTO locations_opts (location_id, einvoice, first_inv) VALUES (1013, 0, '2026-03-01'), "
          "(1018, 0, '0000-00-00'), (1018, 1, '2026-05-01'), (1009, 1, '0000-00-00')");
  // Payers billed together, their contracts apart.
  db.Exec("UPDATE inv_locations SET mergeinv = 1 WHERE original_client_id BETWEEN 1006 AND 1011");
  db.Exec("INSERT INTO inv_clients (location_id, defrayer_id) VALUES (1008, 1006), (1010, 1006), (1009, 1007)");
  // Quarterly with the password on the invoice; one contract whose package has no row.
  db.Exec("UPDATE inv_locations SET pay_rate_month = 3 WHERE original_client_id = 1019");
  db.Exec("UPDATE locations SET package_id = 77 WHERE location_id = 1020");
}

// The settings of the second pass: the other branches of the builders.
void OtherSettings(const TestDatabase& db) {
  db.Exec("INSERT INTO settings (param_name, param_value) VALUES ('PackageOnSuspend', '0'), ('SzolgSuspendKind', '1'), "
          "('SzolgSuspendValue', '10'), ('jelszo_a_szamlan', '1'), ('InstallPlaceOnInvoice', '1'), "
          "('MultipleFizFelsz', '1'), ('szla_mod_discount_once', '1'), ('szlamodprice1', '-100'), "
          "('invtermprice3', '-5'), ('fizmodprice0', '150'), ('SzolgIgnoreChanges', '1') "
          "ON DUPLICATE KEY UPDATE param_value = VALUES(param_value)");
}

// The seeded month's run on a connection of its own to db.
struct TSeededRun {
  explicit TSeededRun(const TestDatabase& db) : settings(&conn) {
    EXPECT_TRUE(test::ConnectTestDatabase(conn, db));
    conn.SetAuditEnabled(true);
    EXPECT_TRUE(conn.Execute(TSql("SET timestamp = UNIX_TIMESTAMP('2026-03-10 09:00:00')")));
    settings.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    settings.Load();
    handler = std::make_unique<TMySQLHandler>(&conn, &settings);
    run.FClock = [] { return DateTimeToDayNumber(test::SeedNow()); };
    run.FMonth = DateToDayNumber(test::SeedMonth());
    run.FRandom = [](int, int) { return 42; };
    run.FLogSink = [this](const QString& line) { log << line; };
  }
  TMySQLConnection conn;
  TSystemSettings settings;
  std::unique_ptr<TMySQLHandler> handler;
  TBillingRun run;
  QStringList log;
};

// Both databases at the program's version with the seeded contracts and the scenarios.
void SeedAlike(const TestDatabase& a, const TestDatabase& b, bool otherSettings) {
  for (const TestDatabase* db : {&a, &b}) {
    test::CreateProgramSchema(*db);
    test::SeedBillingContracts(*db, kContracts);
    SeedScenarios(*db);
    if (otherSettings) OtherSettings(*db);
  }
}

struct TRunResult {
  QStringList log;
  QString failures;
  int stored = 0;
  int liveAnswers = 0;
  qint64 statements = 0;
};

TRunResult Generate(const TestDatabase& db, bool liveReads) {
  TSeededRun s(db);
  s.run.FLiveReads = liveReads;
  s.run.FChunkContracts = 128;  // several chunks, one of them short
  const qint64 before = s.conn.StatementCount();
  TGenerationRun generation(*s.handler, s.run);
  generation.RunAll(9999, true);
  TRunResult result;
  result.log = s.log;
  result.failures = s.run.FailureReport();
  result.stored = static_cast<int>(generation.StoredIds().size());
  result.liveAnswers = generation.LiveAnswers();
  result.statements = s.conn.StatementCount() - before;
  return result;
}

// A table's rows as texts in id order, the columns named left out.
QStringList Dump(const TestDatabase& db, const char* table, const QStringList& leftOut = {}) {
  TMySQLConnection conn;
  EXPECT_TRUE(test::ConnectTestDatabase(conn, db));
  TRowList columns, rows;
  EXPECT_TRUE(conn.SelectRows(&columns, Sql("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                            "DATABASE() AND table_name = %1 ORDER BY ordinal_position",
                                            {SqlText(QLatin1String(table))})));
  QStringList kept;
  for (const auto& c : columns)
    if (!leftOut.contains(c->GetField(0)->AsString())) kept << c->GetField(0)->AsString();
  EXPECT_TRUE(conn.SelectRows(&rows, TSql::Trusted(QStringLiteral("SELECT ") + kept.join(u',') + QStringLiteral(" FROM ") +
                                          QLatin1String(table) + QStringLiteral(" ORDER BY id"))));
  QStringList out;
  for (const auto& r : rows) {
    QStringList fields;
    for (int i = 0; i < r->FieldCount(); ++i) fields << r->GetField(i)->AsString();
    out << fields.join(QStringLiteral(" | "));
  }
  return out;
}

// Equal lists, or the first place they differ.
void ExpectSame(const QStringList& live, const QStringList& snapshot, const char* what) {
  for (qsizetype i = 0; i < std::min(live.size(), snapshot.size()); ++i)
    if (live[i] != snapshot[i]) {
      ADD_FAILURE() << what << " row " << i << "\n live:     " << live[i].toStdString()
                    << "\n snapshot: " << snapshot[i].toStdString();
      return;
    }
  EXPECT_EQ(live.size(), snapshot.size()) << what;
}

class SourcesAgreeTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { LEDVIK_REQUIRE_TEST_SERVER(); }
};

TEST_P(SourcesAgreeTest, StoredRowsAuditAndLogAreTheSame) {
  TestDatabase live("srclive"), snapshot("srcsnap");
  SeedAlike(live, snapshot, GetParam());
  const TRunResult byStatement = Generate(live, true);
  const TRunResult bySnapshot = Generate(snapshot, false);
  EXPECT_EQ(byStatement.failures, QString());
  EXPECT_EQ(bySnapshot.failures, QString());
  EXPECT_GT(byStatement.stored, kContracts * 8 / 10);
  EXPECT_EQ(bySnapshot.stored, byStatement.stored);
  EXPECT_EQ(bySnapshot.liveAnswers, 0);
  ExpectSame(byStatement.log, bySnapshot.log, "log");
  ExpectSame(Dump(live, "inv_cache", {"creation_date"}), Dump(snapshot, "inv_cache", {"creation_date"}), "inv_cache");
  for (const char* table : {"inv_cache_items", "inv_cache_comments", "inv_kesedelmi_dijak", "inv_services_once",
                            "inv_clients"})
    ExpectSame(Dump(live, table), Dump(snapshot, table), table);
  ExpectSame(Dump(live, "ledvik_logs", {"id", "idopont"}), Dump(snapshot, "ledvik_logs", {"id", "idopont"}),
             "ledvik_logs");
  // The builds themselves send nothing: the snapshot's loads are a few per
  // chunk, the stores a few per batch.
  EXPECT_LT(bySnapshot.statements * 2, byStatement.statements)
      << bySnapshot.statements << " against " << byStatement.statements;
  EXPECT_LT(bySnapshot.statements, kContracts) << bySnapshot.statements;
}

// The batch store keeps every row and mark of the store of one invoice at a
// time (SaveCachedInvoice, then RecalcCachedInvoiceServiceDate and
// ClearEuPartnerVat, one unit each), on the same prepared invoices.
TEST_P(SourcesAgreeTest, TheBatchStoreStoresWhatTheSingleStoreDoes) {
  const bool otherSettings = GetParam();
  TestDatabase single("storeone"), batched("storebatch");
  SeedAlike(single, batched, otherSettings);
  const auto store = [&](const TestDatabase& db, bool oneByOne) {
    TSeededRun s(db);
    s.run.FBatchInvoices = 37;
    // The second pass as on a server whose multi-row inserts draw no
    // consecutive ids: each header goes alone.
    if (otherSettings) s.run.FIdStep = 0;
    TGenerationRun generation(*s.handler, s.run);
    EXPECT_TRUE(generation.Prepare(9999, true));
    int stored = 0;
    if (oneByOne) {
      for (const auto& invoice : generation.Invoices()) {
        s.handler->ItemBuilders().LimitModeDiscountItems(*invoice);
        TTransaction transaction(s.conn);
        int id = 0;
        if (transaction.Ok() && s.handler->InvoiceCache().SaveCachedInvoice(*invoice, id) && id > 0 &&
            s.handler->ItemPipeline().RecalcCachedInvoiceServiceDate(id) &&
            s.handler->ItemPipeline().ClearEuPartnerVat(id) && transaction.Commit())
          ++stored;
      }
    } else {
      while (generation.StoreNext()) {
      }
      stored = static_cast<int>(generation.StoredIds().size());
    }
    EXPECT_EQ(s.run.FailureReport(), QString());
    return stored;
  };
  const int one = store(single, true), many = store(batched, false);
  EXPECT_GT(one, kContracts * 8 / 10);
  EXPECT_EQ(many, one);
  ExpectSame(Dump(single, "inv_cache", {"creation_date"}), Dump(batched, "inv_cache", {"creation_date"}), "inv_cache");
  for (const char* table : {"inv_cache_items", "inv_cache_comments", "inv_kesedelmi_dijak", "inv_services_once"})
    ExpectSame(Dump(single, table), Dump(batched, table), table);
  // The billing rows a batch adds draw their ids as a bulk insert does, with gaps.
  ExpectSame(Dump(single, "inv_clients", {"id"}), Dump(batched, "inv_clients", {"id"}), "inv_clients");
}

INSTANTIATE_TEST_SUITE_P(Settings, SourcesAgreeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Other" : "Seeded"; });

}  // namespace

// Every read's real rows have its enum's columns, the key last, and the named
// columns hold what their names say.
TEST(BillingReadColumns, EveryReadGivesItsEnumsColumns) {
  LEDVIK_REQUIRE_TEST_SERVER();
  using test::ExpectColumns;
  TestDatabase db("srccols");
  test::CreateProgramSchema(db);
  test::SeedBillingContracts(db, 60);
  SeedScenarios(db);
  TSeededRun s(db);
  // Through the program's session, which stores the ő as it is.
  ASSERT_TRUE(s.conn.Execute(
      Sql("UPDATE locations SET address = %1 WHERE location_id = 1001", {SqlText("Fő utca 1;B")})));
  const auto rowsOf = [&](TBillingRead read, const TSql& keys) {
    return test::RowsOf(s.conn, BillingReadSql(read, keys, s.settings));
  };
  for (int r = 0; r < static_cast<int>(TBillingRead::Count); ++r) {
    const auto read = static_cast<TBillingRead>(r);
    if (read == TBillingRead::ItemOfFlag || read == TBillingRead::ExtraServices || read == TBillingRead::OneOffItems)
      continue;
    const TRowList rows = rowsOf(read, TSql("IS NOT NULL"));
    ASSERT_FALSE(rows.empty()) << r;
    EXPECT_EQ(rows.front()->FieldCount(), BillingReadColumnCount(read)) << r;
  }
  TDataContext context(&s.conn, &s.settings);
  Tetelek items(context);
  const struct {
    TBillingRead read;
    std::unique_ptr<TMySQLDataSet> set;
  } catalogue[] = {{TBillingRead::ItemOfFlag, items.ListItemsOfFlags(TSql("= 9"))},
                   {TBillingRead::ExtraServices, items.ListExtraServicesWithItemsWhere(TSql("= 1005"))},
                   {TBillingRead::OneOffItems, items.ListOneOffItemsWhere(TSql("= 1001"))}};
  for (const auto& c : catalogue) {
    ASSERT_TRUE(c.set && c.set->RowCount() > 0) << static_cast<int>(c.read);
    EXPECT_EQ(c.set->GetRow(0)->FieldCount(), BillingReadColumnCount(c.read)) << static_cast<int>(c.read);
  }
  const auto first = [&](TBillingRead read, int key) {
    TRowList rows = rowsOf(read, Sql("= %1", {key}));
    return rows.empty() ? std::unique_ptr<TMySQLRow>() : std::move(rows.front());
  };
  {
    namespace c = late_fee_col;
    ExpectColumns(first(TBillingRead::LateFees, 1001).get(), c::kCount,
                  {{c::kAmount, "120"}, {c::kDate, "2026-01-15"}, {c::kInvoiceNumber, "7"}, {c::kKey, "1001"}});
  }
  {
    namespace c = discount_col;
    ExpectColumns(first(TBillingRead::Discounts, 1012).get(), c::kCount,
                  {{c::kFlag, "F"}, {c::kStart, "2025-01-01"}, {c::kComment, "fix"}, {c::kValue, "2500"},
                   {c::kType, "ft"}, {c::kKey, "1012"}});
  }
  {
    namespace c = issued_invoice_col;
    ExpectColumns(first(TBillingRead::IssuedInvoices, 1003).get(), c::kCount,
                  {{c::kNumber, "901"}, {c::kIssueDate, "2026-01-05"}, {c::kServiceStart, "2026-01-01"},
                   {c::kServiceEnd, "2026-03-31"}, {c::kKey, "1003"}});
  }
  ExpectColumns(first(TBillingRead::FirstInvoiceDate, 1013).get(), first_invoice_col::kCount,
                {{first_invoice_col::kFirstInvoice, "2026-03-01 00:00:00"}, {first_invoice_col::kKey, "1013"}});
  ExpectColumns(first(TBillingRead::BillingRows, 1005).get(), billing_rows_col::kCount,
                {{billing_rows_col::kEuPartner, "1"}, {billing_rows_col::kKey, "1005"}});
  ExpectColumns(first(TBillingRead::PayRateMonths, 1019).get(), pay_rate_col::kCount,
                {{pay_rate_col::kMonths, "3"}, {pay_rate_col::kKey, "1019"}});
  {
    namespace c = package_col;
    ExpectColumns(first(TBillingRead::Package, 3).get(), c::kCount,
                  {{c::kPrice, "6200"}, {c::kSuspendPrice, "0"}, {c::kInstallPrice, "8000"}, {c::kDiscount, "3"},
                   {c::kDiscountRate, "20"}, {c::kKey, "3"}});
  }
  {
    namespace c = prepared_read_col;
    ExpectColumns(first(TBillingRead::Prepared, 1001).get(), c::kCount,
                  {{c::kLocationId, "1001"}, {c::kClientId, "1001"}, {c::kContract, "K-1001"}, {c::kPackage, "2"},
                   {c::kLogin, "user1001"}, {c::kStatus, "installed"}, {c::kAddress, "Fő utca 1;B"},
                   {c::kKey, "1001"}});
  }
  {
    namespace c = unbilled_col;
    ExpectColumns(first(TBillingRead::UnbilledPeriod, 1001).get(), c::kCount,
                  {{c::kDiscountMonths, "9999"}, {c::kPackage, "2"}, {c::kPrice, "4650"}, {c::kContract, "K-1001"},
                   {c::kUserName, "user1001"}, {c::kLocationDate, "2024-01-01"}, {c::kKey, "1001"}});
  }
  {
    namespace c = history_col;
    ExpectColumns(first(TBillingRead::History, 1001).get(), c::kCount,
                  {{c::kStatus, "installed"}, {c::kDate, "2024-01-01 00:00:00"}, {c::kPackage, "2"}, {c::kKey, "1001"}});
  }
  const TRowList pools = rowsOf(TBillingRead::PaidPools, TSql(""));
  ASSERT_EQ(pools.size(), 1u);
  ExpectColumns(pools.front().get(), paid_pool_col::kCount,
                {{paid_pool_col::kBegin, "10.0.0.1"}, {paid_pool_col::kEnd, "10.0.0.200"}});
}

