// Monthly invoice generation, headless: seeds N contracts with a realistic
// mix (plain, suspended, discounted, extra services, one-off items, late
// fees, quarterly billing, payer groups, several history rows each, last
// month's invoice), then runs a generation (TGenerationRun: selection, build
// and store as the automatic invoicing window does), and prints contracts per
// second and statements per contract. The second mode goes through a loopback
// proxy that adds 1 ms each way, as a tunnel would.
//
// Run (starts and stops its own throwaway server):
//   scripts/build && bash -c '. scripts/testdb.sh && ledvik_testdb_start && \
//     build/bench/generation_bench 1000 10000; s=$?; ledvik_testdb_stop; exit $s'
// Arguments: the contract counts (default 1000 10000); the proxied mode runs
// for the counts up to LEDVIK_BENCH_PROXY_MAX (default 1000); LEDVIK_BENCH_WINDOW_RUN=1
// drives the run as the automatic-invoicing window does.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/Basics.h"
#include "data/MySQLHandler.h"
#include "invoicing/AutoInvRun.h"
#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "data/BillingRun.h"
#include "data/CachedInvoice.h"
#include "tests/support/Schema.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;

namespace {

// A TCP proxy on 127.0.0.1 that holds every chunk 1 ms before passing it on.
class DelayProxy {
 public:
  explicit DelayProxy(int upstreamPort) : upstream_(upstreamPort) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~DelayProxy() {
    stop_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    acceptor_.join();
    for (auto& t : pumps_) t.join();
  }
  int port() const { return port_; }

 private:
  void Accept() {
    while (!stop_) {
      const int client = ::accept(listen_, nullptr, nullptr);
      if (client < 0) return;
      const int server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(upstream_));
      if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(client);
        ::close(server);
        continue;
      }
      int one = 1;
      ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      pumps_.emplace_back([client, server] { Pump(client, server); });
      pumps_.emplace_back([client, server] { Pump(server, client); });
    }
  }
  static void Pump(int from, int to) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(from, buffer, sizeof buffer);
      if (n <= 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      for (ssize_t sent = 0; sent < n;) {
        const ssize_t w = ::write(to, buffer + sent, static_cast<size_t>(n - sent));
        if (w <= 0) return;
        sent += w;
      }
    }
    ::shutdown(to, SHUT_WR);
  }
  int upstream_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> pumps_;
};

// Rows go in with multi-row inserts of up to 1,000 rows.
class BulkInsert {
 public:
  BulkInsert(const test::TestDatabase& db, QString head) : db_(db), head_(std::move(head)) {}
  ~BulkInsert() { Flush(); }
  void Add(const QString& values) {
    rows_ << values;
    if (rows_.size() >= 1000) Flush();
  }
  void Flush() {
    if (rows_.isEmpty()) return;
    db_.Exec(head_ + QStringLiteral(" VALUES ") + rows_.join(u','));
    rows_.clear();
  }

 private:
  const test::TestDatabase& db_;
  QString head_;
  QStringList rows_;
};

void Seed(const test::TestDatabase& db, int n) {
  db.Exec("INSERT INTO package_type (package_id, package_name, price, install_price, discount, discount_rate, "
          "suspend_price) VALUES (1, 'Alap', 3100, 5000, 0, 0, 500), (2, 'Közép', 4650, 5000, 0, 0, 500), "
          "(3, 'Extra', 6200, 8000, 3, 20, 0)");
  db.Exec("UPDATE inv_cache_extra_items SET price = 1500 WHERE flag = 2");
  db.Exec("UPDATE inv_cache_extra_items SET price = 990 WHERE flag = 9");
  db.Exec("UPDATE inv_cache_extra_items SET price = 200 WHERE flag = 11");
  db.Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, flag) VALUES "
          "(9001, 'Tévé okos doboz', 990, 27, 0), (9002, 'Kiszállás', 6000, 27, 4)");
  db.Exec("INSERT INTO settings (param_name, param_value) VALUES ('fizmodprice1', '200'), ('SzolgSuspendKind', '2'), "
          "('SzolgSuspendValue', '500'), ('PackageOnSuspend', '1'), ('fiz_mod_discount_once', '1'), "
          "('SzolgFizHat', '8') ON DUPLICATE KEY UPDATE param_value = VALUES(param_value)");
  BulkInsert clients(db, "INSERT INTO clients (id, name, address, client_status) ");
  BulkInsert locations(db, "INSERT INTO locations (location_id, client_id, ctr_nr, location_date, ctr_duration, "
                           "status, last_date, package_id, username, password, address, ip_address) ");
  BulkInsert history(db, "INSERT INTO locations2 (location_no, client_id, package_id, status, last_date) ");
  BulkInsert billing(db, "INSERT INTO inv_locations (original_client_id, paymode, payterm, pay_rate_month, mergeinv) ");
  BulkInsert perContract(db, "INSERT INTO inv_clients (location_id, defrayer_id, postinv, paymode) ");
  BulkInsert discounts(db, "INSERT INTO inv_location_discounts (location_id, discount_value, discount_type, "
                           "discount_comment, discount_flag, discount_date_start) ");
  BulkInsert services(db, "INSERT INTO inv_services (inv_id, tetel_id, cnt) ");
  BulkInsert once(db, "INSERT INTO inv_services_once (location_id, tetel_id, cnt, idopont) ");
  BulkInsert fees(db, "INSERT INTO inv_kesedelmi_dijak (client_id, osszeg, flag, keso_inv_nr, keso_keltdatum, keltdatum) ");
  BulkInsert headers(db, "INSERT INTO inv_main_header (inv_id, inv_nr, location_id, keltdatum, szolg_start, "
                         "szolg_finish, befiz_azon) ");
  BulkInsert lines(db, "INSERT INTO inv_header_items (inv_id, package_id, location_id, egysegar, ctrnr, item_start, "
                       "item_end, nev) ");
  for (int i = 1; i <= n; ++i) {
    const int package = 1 + i % 3;
    const bool suspended = i % 10 == 3;
    const bool quarterly = i % 10 == 5;
    const QString status = suspended ? QStringLiteral("suspended") : QStringLiteral("installed");
    clients.Add(QStringLiteral("(%1, 'Ügyfél %1', 'Fő utca %1', 'active')").arg(i));
    locations.Add(QStringLiteral("(%1, %1, 'K-%1', '2023-0%2-15', %3, '%4', '2026-01-%5', %6, 'user%1', 'pw%1', "
                                 "'Fő utca %1', '10.%7.%8.%9')")
                      .arg(i).arg(1 + i % 9).arg(i % 4 == 0 ? 1 : 24).arg(status).arg(10 + i % 18, 2, 10, QChar(u'0'))
                      .arg(package).arg(i / 65536 % 256).arg(i / 256 % 256).arg(i % 256));
    history.Add(QStringLiteral("(%1, %1, %2, 'installed', '2023-01-15')").arg(i).arg(package));
    history.Add(QStringLiteral("(%1, %1, %2, 'notice1', '2025-06-01')").arg(i).arg(package));
    history.Add(QStringLiteral("(%1, %1, %2, 'installed', '2025-06-09')").arg(i).arg(package));
    if (i % 20 == 7) {  // a package change and a reconnection in February
      history.Add(QStringLiteral("(%1, %1, %2, 'disabled', '2026-02-05')").arg(i).arg(package));
      history.Add(QStringLiteral("(%1, %1, %2, 'installed', '2026-02-09')").arg(i).arg(1 + (package % 3)));
    }
    billing.Add(QStringLiteral("(%1, %2, %3, %4, %5)").arg(i).arg(i % 7 == 0 ? 2 : i % 3 == 0 ? 1 : 0)
                    .arg(i % 2 ? 0 : 15).arg(quarterly ? 3 : 1).arg(i % 10 == 7 || i % 10 == 8 ? 1 : 0));
    // Payer groups: every tenth contract is paid by the one before it.
    perContract.Add(QStringLiteral("(%1, %2, 0, NULL)").arg(i).arg(i % 10 == 8 ? i - 1 : 0));
    if (i % 7 == 1)
      discounts.Add(QStringLiteral("(%1, %2, '%3', 'hűség', 'T', '2025-01-01')").arg(i).arg(i % 2 ? 500 : 10)
                        .arg(i % 2 ? "ft" : "precent"));
    if (i % 10 == 2) services.Add(QStringLiteral("(%1, 9001, 1)").arg(i));
    if (i % 20 == 4) once.Add(QStringLiteral("(%1, 9002, 1, '2026-03-12')").arg(i));
    if (i % 20 == 6) fees.Add(QStringLiteral("(%1, 184, 0, %1, '2026-01-05', NULL)").arg(i));
    headers.Add(QStringLiteral("(%1, %1, %1, '2026-02-03', '2026-02-01', '2026-02-28', %1)").arg(i));
    lines.Add(QStringLiteral("(%1, %2, %1, %3, 'K-%1', '2026-02-01', '2026-02-28', 'Csomag')").arg(i).arg(package)
                  .arg(package * 1550));
  }
}

struct Figures {
  double seconds = 0;
  qint64 statements = 0;
  int invoices = 0;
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
  db.Exec("UPDATE inv_kesedelmi_dijak SET flag = 0");
  db.Exec("UPDATE inv_services_once SET inv_cache_id = 0");
  TSystemSettings settings(&conn);
  settings.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
  settings.Load();
  TMySQLHandler handler(&conn, &settings);
  TBillingRun run;
  run.FClock = [] { return DateTimeToDayNumber(QDateTime(QDate(2026, 3, 10), QTime(9, 0))); };
  run.FMonth = DateToDayNumber(QDate(2026, 3, 1));

  const qint64 before = conn.StatementCount();
  QElapsedTimer timer;
  timer.start();
  if (WindowRun()) {
    // As the automatic-invoicing window drives it: its run class, one store a tick.
    TAutoInvOptions options;
    options.month = QDate(2026, 3, 1);
    options.clock = run.FClock;
    TAutoInvRun window(handler, options);
    if (window.Prepare())
      while (window.step()) {
      }
    if (!window.Finish()) std::fprintf(stderr, "generation_bench: %s\n", qPrintable(window.Run().FailureReport()));
    Figures out;
    out.invoices = window.Stored();
    out.seconds = timer.nsecsElapsed() / 1e9;
    out.statements = conn.StatementCount() - before;
    return out;
  }
  TGenerationRun generation(handler, run);
  if (!generation.RunAll(9999, true))
    std::fprintf(stderr, "generation_bench: %s\n", qPrintable(run.FailureReport()));
  Figures out;
  out.invoices = static_cast<int>(generation.StoredIds().size());
  out.seconds = timer.nsecsElapsed() / 1e9;
  out.statements = conn.StatementCount() - before;
  if (generation.Selected() < contracts * 9 / 10)
    std::fprintf(stderr, "generation_bench: only %d of %d contracts billable\n", generation.Selected(), contracts);
  return out;
}

void Print(const char* mode, int contracts, const Figures& f) {
  std::printf("%-8s %6d contracts  %6d invoices  %8.2f s  %8.1f contracts/s  %6.1f statements/contract\n", mode,
              contracts, f.invoices, f.seconds, contracts / f.seconds, double(f.statements) / contracts);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!test::TestServer().available) {
    std::fprintf(stderr, "generation_bench: no test server (source scripts/testdb.sh and start one)\n");
    return 1;
  }
  if (!ClientLibraryLoaded()) LoadClientLibrary();
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000};
  const int proxyMax = qEnvironmentVariableIsSet("LEDVIK_BENCH_PROXY_MAX")
                           ? qEnvironmentVariableIntValue("LEDVIK_BENCH_PROXY_MAX")
                           : 1000;
  for (int n : counts) {
    test::TestDatabase db("genbench");
    test::CreateProgramSchema(db);
    Seed(db, n);
    Print("direct", n, Run(db, test::TestServer().port, n));
    if (n <= proxyMax) {
      DelayProxy proxy(test::TestServer().port);
      Print("proxy1ms", n, Run(db, proxy.port(), n));
    }
  }
  return 0;
}
