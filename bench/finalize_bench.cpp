// Issuing cached invoices, headless: seeds the generation benchmark's
// contracts (transfer, cheque and cash payers), gives every fourth payer an
// unused overpayment, generates the month's cached invoices (timed apart, as
// the month-end's first half), then issues them. Prints invoices per second
// and statements and round trips per invoice, and the whole month-end
// (generation then finalisation) in invoices per second; the second mode goes
// through a loopback proxy that adds 1 ms each way, as a tunnel would.
//
// Run (starts and stops its own throwaway server), as one line:
//   scripts/build && bash -c '. scripts/testdb.sh && ledvik_testdb_start &&
//     build/bench/finalize_bench 1000 10000; s=$?; ledvik_testdb_stop; exit $s'
// Arguments: the contract counts (default 1000 10000); the proxied mode runs
// for the counts up to LEDVIK_BENCH_PROXY_MAX (default 1000).
// LEDVIK_BENCH_BATCH: the batch sizes to compare, each a round of its own on a
// fresh database, interleaved (default "1 200": one by one, then in batches
// of 200); LEDVIK_BENCH_ROUNDS: how many times the sizes are run in turn
// (default 1). A size of 0 issues each invoice with FinalizeInvoice, one
// transaction each, and prints the figures per kind. LEDVIK_BENCH_UNPLANNED,
// LEDVIK_BENCH_NO_WRITE_BEHIND, LEDVIK_BENCH_DIGEST, LEDVIK_BENCH_DUMP,
// LEDVIK_BENCH_PROFILE and LEDVIK_BENCH_FLOOR (the floor: the rows the run
// left, written in bulk into copies of its tables, bench/BulkFloor.h): see
// Run(). bench/finalize_compare.sh runs today's build and this one side by side.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BulkFloor.h"
#include "core/Basics.h"
#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"
#include "data/billing/BillingRun.h"
#include "data/invoices/Finalize.h"
#include "data/invoices/FinalizeBatch.h"
#include "data/MySQLHandler.h"
#include "data/invoices/FinalizeRun.h"
#include "tests/support/BillingSeed.h"
#include "tests/support/Schema.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;

namespace {

struct Figures {
  double seconds = 0;
  qint64 statements = 0;
  qint64 roundTrips = 0;
  int invoices = 0;
  int failed = 0;
  // CPU seconds of this process and of the test server over the timed part
  // (the server's: -1 when its process cannot be read).
  double clientCpu = 0, serverCpu = -1;
  // LEDVIK_BENCH_FLOOR: the same rows written in bulk into copies of the tables.
  bool floorMeasured = false;
  bench::TBulkFloor::TResult floor;
  std::string load;  // the machine's load averages at the end
  // statements, round trips and invoices per kind
  struct Kind {
    qint64 statements = 0, roundTrips = 0;
    int invoices = 0;
  };
  std::map<QString, Kind> kinds;
};

TMySQLConnection& Connected(TMySQLConnection& conn, const test::TestDatabase& db, int port) {
  conn.SetDatabaseName(db.name());
  conn.SetDirectPort(port);
  const auto& f = test::TestServer();
  if (!conn.Connect(f.host, f.user, f.password, port, false) ||
      !conn.Execute("SET timestamp = UNIX_TIMESTAMP('2026-03-10 09:00:00')")) {
    std::fprintf(stderr, "finalize_bench: no connection: %s\n", qPrintable(conn.LastError()));
    std::exit(1);
  }
  conn.SetAuditEnabled(true);
  return conn;
}

// The month's cached invoices, and an unused overpayment of 1,000 (an
// opening credit) for every fourth payer.
QList<int> Prepare(const test::TestDatabase& db, int port, double& seconds) {
  TMySQLConnection conn;
  Connected(conn, db, port);
  TSystemSettings settings(&conn);
  settings.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
  settings.Load();
  TMySQLHandler handler(&conn, &settings);
  TBillingRun run;
  run.FClock = [] { return DateTimeToDayNumber(test::SeedNow()); };
  run.FMonth = DateToDayNumber(test::SeedMonth());
  TGenerationRun generation(handler, run);
  QElapsedTimer timer;
  timer.start();
  if (!generation.RunAll(9999, true)) std::fprintf(stderr, "finalize_bench: %s\n", qPrintable(run.FailureReport()));
  seconds = timer.nsecsElapsed() / 1e9;
  db.Exec("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, datum) "
          "SELECT id, 0, '2026-01-01', 0, 1000, 0, '2026-02-20' FROM clients WHERE id % 4 = 1");
  return generation.StoredIds();
}

// batch 0: FinalizeInvoice per invoice; else the operator's run
// (FinalizePreparedInvoices) with that batch size, 1 for one by one.
Figures Run(const test::TestDatabase& db, int port, const QList<int>& cached, int batch) {
  TMySQLConnection conn;
  Connected(conn, db, port);
  TSystemSettings settings(&conn);
  settings.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
  settings.Load();
  settings.RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QString::number(batch), true);
  TMySQLHandler handler(&conn, &settings);

  Figures out;
  std::vector<std::pair<qint64, qint64>> counts;  // statements, round trips
  counts.reserve(cached.size());
  const int lastBefore = db.Scalar("SELECT IFNULL(MAX(inv_id), 0) FROM inv_main_header").toInt();
  // LEDVIK_BENCH_PROFILE, with a server started with performance_schema on:
  // the server's time by statement shape over the finalisation alone.
  const bool profile = qEnvironmentVariableIsSet("LEDVIK_BENCH_PROFILE") &&
                       conn.Execute(TSql("TRUNCATE TABLE performance_schema.events_statements_summary_by_digest"));
  // For a profiler of the server: the finalisation starts now.
  if (qEnvironmentVariableIsSet("LEDVIK_BENCH_MARK")) {
    std::fprintf(stderr, "finalize_bench: issuing\n");
    std::fflush(stderr);
  }
  // The tables a finalisation writes, copied before it for the floor.
  std::unique_ptr<bench::TBulkFloor> floor;
  if (qEnvironmentVariableIsSet("LEDVIK_BENCH_FLOOR"))
    floor = std::make_unique<bench::TBulkFloor>(
        db.name(), QStringList{"inv_main_header", "inv_header_items", "inv_main_extra", "inv_main_befizetes",
                               "inv_main_tulfizetes", "inv_cache", "inv_cache_items", "inv_cache_comments",
                               "inv_cache_extra_items", "inv_kesedelmi_dijak", "inv_services_once", "inv_autoprint",
                               "inv_clients", "email_outbox", "logs", "ledvik_logs", "settings", "inv_companies",
                               "view_params"});
  // The server's CPU from a quiet start to a quiet end: the purge and
  // flushing the run leaves behind count to it.
  // With the floor, both from a server that has flushed all it was given.
  const double serverCpuBefore = floor ? floor->QuietServerCpuSeconds() : bench::SettledServerCpuSeconds();
  QElapsedTimer timer;
  timer.start();
  const double cpuBefore = bench::OwnCpuSeconds();
  const qint64 start = conn.StatementCount();
  // LEDVIK_BENCH_UNPLANNED: every invoice reads its own cached rows and balance.
  TFinalizeRunScope scope(handler.Finalize(), qEnvironmentVariableIsSet("LEDVIK_BENCH_UNPLANNED") ? QList<int>() : cached);
  // LEDVIK_BENCH_NO_WRITE_BEHIND: every statement is a round trip of its own.
  if (qEnvironmentVariableIsSet("LEDVIK_BENCH_NO_WRITE_BEHIND")) (void)conn.SetWriteBehind(false);
  const qint64 startTrips = conn.RoundTrips();
  if (batch > 0) {
    // The operator's run; an invoice's figures are what was sent up to the
    // next (one by one only: a batch's are the batch's).
    qint64 before = conn.StatementCount(), tripsBefore = conn.RoundTrips();
    TFinalizeRunResult result;
    const auto next = [&](int index, int) {
      if (index > 0 && batch == 1) counts.push_back({conn.StatementCount() - before, conn.RoundTrips() - tripsBefore});
      before = conn.StatementCount();
      tripsBefore = conn.RoundTrips();
      return true;
    };
    (void)handler.FinalizeRun().FinalizePreparedInvoices(cached, result, next);  // the failures are counted below
    if (!cached.isEmpty() && batch == 1) counts.push_back({conn.StatementCount() - before, conn.RoundTrips() - tripsBefore});
    out.invoices = result.issued;
    out.failed = int(result.failures.size());
  } else {
    for (int id : cached) {
      const qint64 before = conn.StatementCount(), tripsBefore = conn.RoundTrips();
      QList<int> ids;
      bool e1 = false, e2 = false;
      if (handler.Finalize().FinalizeInvoice(id, ids, e1, e2, false)) {
        ++out.invoices;
        counts.push_back({conn.StatementCount() - before, conn.RoundTrips() - tripsBefore});
      } else {
        ++out.failed;
      }
    }
  }
  out.seconds = timer.nsecsElapsed() / 1e9;
  out.clientCpu = bench::OwnCpuSeconds() - cpuBefore;
  if (serverCpuBefore >= 0)
    out.serverCpu = (floor ? floor->QuietServerCpuSeconds() : bench::SettledServerCpuSeconds()) - serverCpuBefore;
  out.load = bench::LoadAverages();
  out.statements = conn.StatementCount() - start;
  out.roundTrips = conn.RoundTrips() - startTrips;

  if (profile)
    if (auto rows = conn.Select(Sql("SELECT COUNT_STAR, SUM_TIMER_WAIT / 1e12, SUM_ROWS_AFFECTED, SUM_ROWS_EXAMINED, "
                                    "SUM_ROWS_SENT, LEFT(DIGEST_TEXT, %2) FROM "
                                    "performance_schema.events_statements_summary_by_digest "
                                    "WHERE SCHEMA_NAME = %1 ORDER BY SUM_TIMER_WAIT DESC LIMIT 40",
                                    {SqlText(db.name()), qMax(160, qEnvironmentVariableIntValue("LEDVIK_BENCH_PROFILE"))})))
      for (int i = 0; i < rows->RowCount(); ++i) {
        const auto field = [&](int c) { return rows->GetRow(i)->GetField(c)->AsString(); };
        std::printf("  server %7s x %8.3f s %8.0f affected %9.0f examined %8.0f sent  %s\n", qPrintable(field(0)),
                    field(1).toDouble(), field(2).toDouble(), field(3).toDouble(), field(4).toDouble(),
                    qPrintable(field(5)));
      }
  // The kinds, read after the timed part: issued invoices in the order issued.
  // (Not the cash receipts, which are headers too.)
  auto rows = conn.Select(Sql("SELECT paymode, sum > pu_rendezendo FROM inv_main_header WHERE inv_id > %1 "
                              "AND inv_type = 0 ORDER BY inv_id",
                              {lastBefore}));
  for (int i = 0; rows && i < rows->RowCount() && i < static_cast<int>(counts.size()); ++i) {
    const int payMode = rows->GetRow(i)->GetField(0)->AsInteger();
    const bool credit = rows->GetRow(i)->GetField(1)->AsInteger() == 1;
    QString kind = payMode == kPayModeCash ? QStringLiteral("cash") : payMode == kPayModeCheque
                                                                          ? QStringLiteral("cheque")
                                                                          : QStringLiteral("transfer");
    if (credit) kind += QStringLiteral("+overpayment");
    auto& k = out.kinds[kind];
    k.statements += counts[static_cast<size_t>(i)].first;
    k.roundTrips += counts[static_cast<size_t>(i)].second;
    ++k.invoices;
  }
  // LEDVIK_BENCH_DIGEST: the checksums of what the run stored, to compare two
  // ways of issuing the same invoices.
  if (qEnvironmentVariableIsSet("LEDVIK_BENCH_DIGEST"))
    if (auto sums = conn.Select(TSql("CHECKSUM TABLE inv_main_header, inv_header_items, inv_main_extra, "
                                     "inv_main_befizetes, inv_main_tulfizetes, inv_cache, inv_cache_items, "
                                     "inv_cache_comments, inv_cache_extra_items, inv_kesedelmi_dijak, "
                                     "inv_services_once, inv_autoprint, inv_clients, email_outbox, logs")))
      for (int i = 0; i < sums->RowCount(); ++i)
        std::printf("  checksum %s %s\n", qPrintable(sums->GetRow(i)->GetField(0)->AsString()),
                    qPrintable(sums->GetRow(i)->GetField(1)->AsString()));
  // LEDVIK_BENCH_DUMP (a folder): the money rows as stored, one file a table
  // and batch size, to find where two ways of issuing differ.
  if (qEnvironmentVariableIsSet("LEDVIK_BENCH_DUMP"))
    for (const char* table : {"inv_main_befizetes", "inv_main_tulfizetes", "inv_main_header"}) {
      const QString path = qEnvironmentVariable("LEDVIK_BENCH_DUMP") + QStringLiteral("/%1_%2.txt").arg(batch).arg(QLatin1String(table));
      FILE* f = std::fopen(qPrintable(path), "w");
      if (!f) continue;
      if (auto rows = conn.Select(Sql("SELECT * FROM %1 ORDER BY 1", {TSql(table)})))
        for (int i = 0; i < rows->RowCount(); ++i) {
          QStringList fields;
          for (int c = 0; c < rows->GetRow(i)->FieldCount(); ++c) fields << rows->GetRow(i)->GetField(c)->AsString();
          std::fprintf(f, "%s\n", qPrintable(fields.join(u'|')));
        }
      std::fclose(f);
    }
  if (floor) {
    out.floor = floor->Load();
    out.floorMeasured = true;
  }
  return out;
}

void Print(const char* mode, int contracts, int batch, double generationSeconds, const Figures& f) {
  std::printf("%-8s %6d contracts  batch %3d  %6d invoices (%d failed)  %8.2f s  %8.1f invoices/s  %6.1f "
              "statements/invoice  %5.2f round trips/invoice  month-end %6.2f s %7.1f invoices/s  cpu client %.2f s "
              "server %.2f s  load %s\n",
              mode, contracts, batch, f.invoices, f.failed, f.seconds, f.invoices / f.seconds,
              f.invoices ? double(f.statements) / f.invoices : 0.0, f.invoices ? double(f.roundTrips) / f.invoices : 0.0,
              generationSeconds + f.seconds, f.invoices / (generationSeconds + f.seconds), f.clientCpu, f.serverCpu,
              f.load.c_str());
  if (f.floorMeasured) {
    std::printf("           floor: the same rows in bulk  server %.2f s (the run %.2f x)  %lld inserted %lld deleted "
                "%lld updated in %d statements\n           floor rows: %s\n",
                f.floor.serverCpu, f.floor.serverCpu > 0 ? f.serverCpu / f.floor.serverCpu : 0.0, f.floor.inserted,
                f.floor.deleted, f.floor.updated, f.floor.statements, f.floor.perTable.c_str());
    if (!f.floor.unlisted.empty())
      std::printf("           floor: changed, not in the floor: %s\n", f.floor.unlisted.c_str());
  }
  for (const auto& [kind, k] : f.kinds)
    std::printf("           %-22s %6d invoices  %6.1f statements/invoice  %5.1f round trips/invoice\n",
                qPrintable(kind), k.invoices, double(k.statements) / k.invoices, double(k.roundTrips) / k.invoices);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::TBenchArguments args;
  if (!bench::ReadBenchArguments(argc, argv, "finalize_bench", 1000, args)) return 1;
  const int proxyMax = args.proxyMax;
  QList<int> batches;
  for (const QString& b : qEnvironmentVariable("LEDVIK_BENCH_BATCH", QStringLiteral("1 200")).split(u' ', Qt::SkipEmptyParts))
    batches << b.toInt();
  const int rounds = qMax(1, qEnvironmentVariableIntValue("LEDVIK_BENCH_ROUNDS"));
  for (int n : args.counts) {
    for (int proxied = 0; proxied < (n <= proxyMax ? 2 : 1); ++proxied) {
      for (int round = 0; round < rounds; ++round) {
        for (int batch : batches) {
          test::TestDatabase db("finbench");
          test::CreateProgramSchema(db);
          test::SeedBillingContracts(db, n);
          double generation = 0;
          if (proxied) {
            bench::DelayProxy proxy(test::TestServer().port);
            const QList<int> cached = Prepare(db, proxy.port(), generation);
            Print("proxy1ms", n, batch, generation, Run(db, proxy.port(), cached, batch));
          } else {
            const QList<int> cached = Prepare(db, test::TestServer().port, generation);
            Print("direct", n, batch, generation, Run(db, test::TestServer().port, cached, batch));
          }
        }
      }
    }
  }
  return 0;
}
