// Printing paths: page ranges, duplex and trays as they reach a printer, the
// mapping of CUPS states to status words, and CUPS servers that are missing
// or silent, which must answer a clear status at once instead of hanging.
#include "platform/print/CupsPrintTarget.h"
#include "platform/print/PageRange.h"
#include "platform/print/RecordingPrintTarget.h"
#include "tests/support/ReportPages.h"

#include <QTcpServer>
#include <arpa/inet.h>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace ledvik;
using namespace ledvik::print;

namespace {

// Runs f on its own thread and fails the whole program rather than letting a
// blocked network call hang the suite.
template <typename F>
auto withinSeconds(int seconds, F f) {
  using R = decltype(f());
  // The thread holds its own share of the task, so the task outlives this call if f is still
  // running. Whatever f throws is kept in the future and comes out of get() on the calling thread.
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
  auto result = task->get_future();
  // Detached, not joined: a join would wait for the very call that may be stuck.
  std::thread([task] { (*task)(); }).detach();
  if (result.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    ADD_FAILURE() << "printer call did not return within " << seconds << " s";
    std::fflush(nullptr);
    // The callers' lambdas refer to their locals, so this frame must not be left while f still
    // runs. _exit also skips static destructors, which is why stdio is flushed by hand first.
    _exit(1);
  }
  return result.get();
}

}  // namespace

// Texts count pages from 1, lists from 0: "2-3" of 5 gives {1, 2}. An end past the report is cut,
// so "1-2" of 1 gives {0}, while a reversed range, page 0 and letters are refused.
TEST(PageRange, TextsGiveZeroBasedPages) {
  struct Case {
    const char* text;
    int pageCount;
    // nullopt is a text that cannot be read; an empty list is a good range that meets no page, as
    // "3-" does in a report of 2.
    std::optional<QList<int>> pages;
  };
  const Case cases[] = {
      {"", 3, QList<int>{0, 1, 2}},
      {"1", 3, QList<int>{0}},
      {"2-3", 5, QList<int>{1, 2}},
      {"3-", 5, QList<int>{2, 3, 4}},
      {"3-2", 5, std::nullopt},
      {"3-", 2, QList<int>{}},
      {"1-2", 1, QList<int>{0}},
      {"1,3-4", 5, QList<int>{0, 2, 3}},
      {"0", 3, std::nullopt},
      {"a-2", 3, std::nullopt},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_EQ(parsePageRange(c.text, c.pageCount, &error), c.pages) << c.text;
    // The error is filled exactly when no list comes back, so an empty list must leave it empty
    // too.
    EXPECT_EQ(error.isEmpty(), c.pages.has_value()) << c.text;
  }
}

// The words are bits that can be joined: a jam with toner low gives both, though toner low alone
// gives 0. State 5 means Paused even when the only reason is "none".
TEST(PrinterStatus, CupsStatesMapToStatusWords) {
  struct Case {
    int state;
    QStringList reasons;
    int word;
  };
  const Case cases[] = {
      {3, {"none"}, 0},
      {4, {"none"}, 0},
      {3, {"toner-low-report"}, 0},  // toner low alone still prints
      {4, {"media-empty-error"}, status::PaperOut},
      {3, {"media-jam-error", "toner-low-warning"}, status::PaperJam | status::TonerLow},
      {5, {"none"}, status::Paused},
      {5, {"paused"}, status::Paused},
      {3, {"door-open-error"}, status::DoorOpen},
      {3, {"offline-report"}, status::Offline},
      {3, {"toner-empty-error"}, status::NoToner},
      {3, {"output-area-full-warning"}, status::OutputBinFull},
      {3, {"some-vendor-reason"}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(statusFromCups(c.state, c.reasons), c.word) << c.reasons.join(",").toStdString();
}

TEST(RecordingPrintTarget, PageRangesDuplexAndTraysReachThePrinter) {
  RecordingPrintTarget printer;
  // Only "nyomda" has slot names, so "iroda" shows the fallback. Trays count from 0: tray 1 is
  // "Tray2" on the first and "tray-1" on the second, and tray -1 names no slot.
  printer.trays.setSlotNames("nyomda", {"Tray1", "Tray2", "InputSlot=Manual"});
  struct Case {
    QString printer;
    QString range;
    bool duplex;
    int tray;
    QList<int> pages;
    QString slot;
  };
  const Case cases[] = {
      {"iroda", "", false, -1, {0, 1, 2, 3}, ""},
      {"iroda", "1", true, 1, {0}, "tray-1"},
      {"nyomda", "2-3", false, 1, {1, 2}, "Tray2"},
      {"nyomda", "3-", true, 2, {2, 3}, "InputSlot=Manual"},
      {"nyomda", "1-2", true, 0, {0, 1}, "Tray1"},
  };
  const report::PreparedReport r = test::NumberedPages(4);
  for (const auto& c : cases) {
    const PrintResult res = printer.print(r, {c.printer, "Számla", c.range, c.duplex, c.tray});
    EXPECT_EQ(res.status, status::Ready);
    EXPECT_GT(res.jobId, 0);
    // This refers into the list itself, so it is used up before the next print adds an entry.
    const auto& e = printer.entries.last();
    EXPECT_EQ(e.report.templateName, "NYOMTATAS_TESZT");
    EXPECT_EQ(e.job.pageRange, c.range);
    EXPECT_EQ(e.job.duplex, c.duplex);
    EXPECT_EQ(e.job.tray, c.tray);
    EXPECT_EQ(e.pages, c.pages) << c.range.toStdString();
    EXPECT_EQ(e.traySlot, c.slot);
  }
  // A slot name holding "=" carries its own option and value; a plain one becomes the value of
  // media-source.
  EXPECT_EQ(TrayMap::option("InputSlot=Manual"), qMakePair(QString("InputSlot"), QString("Manual")));
  EXPECT_EQ(TrayMap::option("tray-2"), qMakePair(QString("media-source"), QString("tray-2")));

  // A range that cannot be read is refused before anything is recorded, so the count of entries
  // stays as it was.
  const auto before = printer.entries.size();
  EXPECT_EQ(printer.print(r, {"iroda", "", "x", false, -1}).status, status::Error);
  EXPECT_EQ(printer.entries.size(), before);

  // A listed status serves one print and is then used up: the first call gets Waiting, the second
  // is back to Ready.
  printer.statuses = {status::Waiting};
  EXPECT_EQ(printer.print(r, {"iroda", "", "1", false, -1}).status, status::Waiting);
  EXPECT_EQ(printer.print(r, {"iroda", "", "1", false, -1}).status, status::Ready);
}

TEST(CupsPrintTarget, WithoutAServerAnswersNotAvailableAtOnce) {
  quint16 closedPort = 0;
  {
    // Port 0 lets the system pick a free port. The probe closes at the end of the block, which
    // leaves a number where nothing listens and a connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  // Accepts connections into its backlog and never answers a request.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  // Zeroed, so the port is 0 and bind picks a free one; getsockname then reads back which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(silent, 16), 0);
  socklen_t len = sizeof addr;
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
  const int silentPort = ntohs(addr.sin_port);

  struct Case {
    const char* what;
    CupsSettings settings;
  };
  const Case cases[] = {
      {"refused", {"127.0.0.1", closedPort, 2000}},
      {"silent", {"127.0.0.1", silentPort, 300}},
  };
  const report::PreparedReport r = test::NumberedPages(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CupsPrintTarget target(c.settings);
    const PrinterState st = withinSeconds(20, [&] { return target.state("ledvik-nincs-ilyen"); });
    EXPECT_EQ(st.status, status::NotAvailable);
    EXPECT_TRUE(st.message.contains("CUPS")) << st.message.toStdString();
    // With and without a tray asked for, the job must fail the same way: job number 0 and a
    // message.
    for (int tray : {-1, 1}) {
      const PrintResult res = withinSeconds(20, [&] {
        return target.print(r, {"ledvik-nincs-ilyen", "Számla", "1", true, tray});
      });
      EXPECT_EQ(res.status, status::NotAvailable) << res.message.toStdString();
      EXPECT_EQ(res.jobId, 0);
      EXPECT_FALSE(res.message.isEmpty());
    }
    // An empty list alone could also come from a server without printers, so the error text has to
    // tell the two apart.
    EXPECT_TRUE(withinSeconds(20, [&] {
      QString error;
      return CupsClient(c.settings).printers(&error).isEmpty() && !error.isEmpty();
    }));
  }
  ::close(silent);
}
