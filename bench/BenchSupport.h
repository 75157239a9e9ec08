#pragma once
// What the benchmarks share: their command line, the clocks they read (this
// process's and the test server's CPU, the peak resident size), and a
// loopback proxy that delays every chunk 1 ms, as a tunnel would. On a
// machine others share, the wall time says more about them than about the
// program: each step also prints the CPU it cost here and in the server.
#include <QtGlobal>

#include <arpa/inet.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>

#include <functional>

#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "tests/support/TestDatabase.h"

namespace ledvik::bench {

// This process's CPU seconds.
inline double OwnCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The test server's CPU seconds (scripts/testdb.sh exports its process id),
// -1 when not to be read.
inline double ServerCpuSeconds() {
  const QString pid = qEnvironmentVariable("LEDVIK_TESTDB_PID");
  if (pid.isEmpty()) return -1;
  std::ifstream stat("/proc/" + pid.toStdString() + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / double(::sysconf(_SC_CLK_TCK));
}

// The peak resident size since the last reset, in MB; the reset lets each
// run count its own (/usr/bin/time -v gives the whole process's).
inline double PeakResidentMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}
inline void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Runs one measured step and prints its wall time, the CPU it cost this
// process and the server, the rows it gave and the statements it sent on conn.
inline void Time(const char* what, TMySQLConnection& conn, const std::function<size_t()>& run) {
  const qint64 statements = conn.StatementCount();
  const double own = OwnCpuSeconds(), server = ServerCpuSeconds();
  QElapsedTimer t;
  t.start();
  const size_t rows = run();
  const qint64 wall = t.elapsed();
  const double serverCpu = server < 0 ? -1 : ServerCpuSeconds() - server;
  std::printf("  %-36s %7lld ms %6.0f ms CPU %6.0f ms server CPU %7zu rows %3lld statements\n", what,
              static_cast<long long>(wall), (OwnCpuSeconds() - own) * 1000, serverCpu * 1000, rows,
              static_cast<long long>(conn.StatementCount() - statements));
  std::fflush(stdout);
}

// The contract counts of the command line (default 1000 and 10000) and the
// largest count also run through the proxy (LEDVIK_BENCH_PROXY_MAX, else
// proxyDefault). false, with a message, when there is no test server.
struct TBenchArguments {
  std::vector<int> counts;
  int proxyMax = 0;
};
inline bool ReadBenchArguments(int argc, char** argv, const char* name, int proxyDefault, TBenchArguments& out) {
  if (!test::TestServer().available) {
    std::fprintf(stderr, "%s: no test server (source scripts/testdb.sh and start one)\n", name);
    return false;
  }
  if (!ClientLibraryLoaded()) LoadClientLibrary();
  for (int i = 1; i < argc; ++i) out.counts.push_back(std::atoi(argv[i]));
  if (out.counts.empty()) out.counts = {1000, 10000};
  out.proxyMax = qEnvironmentVariableIsSet("LEDVIK_BENCH_PROXY_MAX") ? qEnvironmentVariableIntValue("LEDVIK_BENCH_PROXY_MAX")
                                                                     : proxyDefault;
  return true;
}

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

}  // namespace ledvik::bench
