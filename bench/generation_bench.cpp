// Monthly invoice generation, headless: seeds N contracts with a realistic
// mix and two years of history each (tests/support/BillingSeed.h), then runs
// a generation (TGenerationRun: selection, build and store as the automatic
// invoicing window does, audit on), and prints contracts per second,
// statements per contract, the server's and its own CPU seconds and the
// run's peak resident size. Each count runs directly and through a loopback
// proxy that adds 1 ms each way, as a tunnel would.
//
// Run (starts and stops its own throwaway server):
//   scripts/build && bash -c '. scripts/testdb.sh && ledvik_testdb_start &&
//     build/bench/generation_bench 1000 10000; s=$?; ledvik_testdb_stop; exit $s'
// Arguments: the contract counts (default 1000 10000); the proxied mode runs
// for the counts up to LEDVIK_BENCH_PROXY_MAX (default 10000), so
// "LEDVIK_BENCH_PROXY_MAX=0 generation_bench 100000" measures the memory of a
// large run alone. LEDVIK_BENCH_DIGEST prints the stored tables' checksums.
// LEDVIK_BENCH_WINDOW_RUN=1 drives the run as the
// automatic-invoicing window does. The server's CPU time is read from /proc
// of the process LEDVIK_TESTDB_PID names.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/Basics.h"
#include "data/MySQLHandler.h"
#include "invoicing/AutoInvRun.h"
#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "data/billing/BillingRun.h"
#include "data/CachedInvoice.h"
#include "tests/support/BillingSeed.h"
#include "tests/support/Schema.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;
using ledvik::bench::DelayProxy;

namespace {

struct Figures {
  double seconds = 0;
  qint64 statements = 0;
  int invoices = 0;
  double serverCpu = -1;
  double clientCpu = 0;  // this process's CPU seconds over the run
  double peakMb = -1;
};

// LEDVIK_BENCH_WINDOW_RUN=1: through the automatic-invoicing window's run class.
bool WindowRun() { return qEnvironmentVariableIntValue("LEDVIK_BENCH_WINDOW_RUN") == 1; }

Figures Run(const test::TestDatabase& db, int port, int contracts) {
  TMySQLConnection conn;
  conn.SetDatabaseName(db.name());
  conn.SetDirectPort(port);
  const auto& f = test::TestServer();
  if (!conn.Connect(f.host, f.user, f.password, port, false)) {
    std::fprintf(stderr, "generation_bench: no connection\n");
    std::exit(1);
  }
  conn.SetAuditEnabled(true);
  if (!conn.Execute("SET timestamp = UNIX_TIMESTAMP('2026-03-10 09:00:00')")) {
    std::fprintf(stderr, "clock not set: %s\n", qPrintable(conn.LastError()));
    std::exit(1);
  }
  db.Exec("DELETE FROM inv_cache");
  db.Exec("DELETE FROM inv_cache_items");
  db.Exec("DELETE FROM inv_cache_comments");
  db.Exec("UPDATE inv_kesedelmi_dijak SET flag = 0 WHERE IFNULL(inv_nr, 0) = 0");
  db.Exec("UPDATE inv_services_once SET inv_cache_id = 0");
  TSystemSettings settings(&conn);
  settings.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
  settings.Load();
  TMySQLHandler handler(&conn, &settings);
  TBillingRun run;
  run.FClock = [] { return DateTimeToDayNumber(test::SeedNow()); };
  run.FMonth = DateToDayNumber(test::SeedMonth());

  const double cpuBefore = bench::ServerCpuSeconds();
  const double ownBefore = bench::OwnCpuSeconds();
  bench::ResetPeakResident();
  const qint64 before = conn.StatementCount();
  QElapsedTimer timer;
  timer.start();
  Figures out;
  if (WindowRun()) {
    // As the automatic-invoicing window drives it: its run class, one batch a tick.
    TAutoInvOptions options;
    options.month = test::SeedMonth();
    options.clock = run.FClock;
    TAutoInvRun window(handler, options);
    if (window.Prepare())
      while (window.step()) {
      }
    if (!window.Finish()) std::fprintf(stderr, "generation_bench: %s\n", qPrintable(window.Run().FailureReport()));
    out.invoices = window.Stored();
    out.seconds = timer.nsecsElapsed() / 1e9;
    out.statements = conn.StatementCount() - before;
    out.peakMb = bench::PeakResidentMb();
    out.clientCpu = bench::OwnCpuSeconds() - ownBefore;
    if (cpuBefore >= 0) out.serverCpu = bench::ServerCpuSeconds() - cpuBefore;
    return out;
  }
  {
    TGenerationRun generation(handler, run);
    if (!generation.RunAll(9999, true))
      std::fprintf(stderr, "generation_bench: %s\n", qPrintable(run.FailureReport()));
    out.invoices = static_cast<int>(generation.StoredIds().size());
    out.seconds = timer.nsecsElapsed() / 1e9;
    out.statements = conn.StatementCount() - before;
    out.peakMb = bench::PeakResidentMb();
    out.clientCpu = bench::OwnCpuSeconds() - ownBefore;
    if (generation.Selected() < contracts * 8 / 10)
      std::fprintf(stderr, "generation_bench: only %d of %d contracts billable\n", generation.Selected(), contracts);
    if (generation.LiveAnswers() > 0)
      std::fprintf(stderr, "generation_bench: %d reads not in the snapshot\n", generation.LiveAnswers());
  }
  if (cpuBefore >= 0) out.serverCpu = bench::ServerCpuSeconds() - cpuBefore;
  // LEDVIK_BENCH_DIGEST: the checksums of what the generation stored, to
  // compare two builds' cache.
  if (qEnvironmentVariableIsSet("LEDVIK_BENCH_DIGEST"))
    if (auto sums = conn.Select(TSql("CHECKSUM TABLE inv_cache, inv_cache_items, inv_cache_comments, inv_clients, "
                                     "inv_kesedelmi_dijak, inv_services_once")))
      for (int i = 0; i < sums->RowCount(); ++i)
        std::printf("  checksum %s %s\n", qPrintable(sums->GetRow(i)->GetField(0)->AsString()),
                    qPrintable(sums->GetRow(i)->GetField(1)->AsString()));
  return out;
}

void Print(const char* mode, int contracts, const Figures& f) {
  std::printf("%-8s %6d contracts  %6d invoices  %8.2f s  %8.1f contracts/s  %5.2f statements/contract  "
              "%7.2f s server CPU  %6.2f s client CPU  %6.0f MB peak\n",
              mode, contracts, f.invoices, f.seconds, contracts / f.seconds, double(f.statements) / contracts,
              f.serverCpu, f.clientCpu, f.peakMb);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::TBenchArguments args;
  if (!bench::ReadBenchArguments(argc, argv, "generation_bench", 10000, args)) return 1;
  const int proxyMax = args.proxyMax;
  for (int n : args.counts) {
    test::TestDatabase db("genbench");
    test::CreateProgramSchema(db);
    test::SeedBillingContracts(db, n);
    Print("direct", n, Run(db, test::TestServer().port, n));
    if (n <= proxyMax) {
      DelayProxy proxy(test::TestServer().port);
      Print("proxy1ms", n, Run(db, proxy.port(), n));
    }
  }
  return 0;
}
