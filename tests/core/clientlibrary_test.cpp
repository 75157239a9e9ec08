/*
 * Loading, binding and unloading of the MySQL client library are driven through both their working
 * and failing paths. The loaded library is state of the whole process: a load replaces it, an
 * unload clears it, and the wrappers in the client namespace look up their export on the first
 * call after a load. The fixture therefore loads the default library again after each of its
 * tests.
 */
#include "core/db/ClientLibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

using namespace ledvik;

namespace {

// Only ClientLibraryError is turned into text; any other exception passes through and fails the
// test. The fixed text for no error lets callers compare a single string in both cases.
QString RaisedBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const ClientLibraryError& e) {
    return e.message();
  }
  return QStringLiteral("(nothing raised)");
}

class ClientLibraryTest : public ::testing::Test {
 protected:
  // Several tests end with nothing loaded, so the default library is put back for whatever runs
  // next in the process.
  void TearDown() override { LoadClientLibrary(); }
};

}  // namespace

TEST_F(ClientLibraryTest, LoadsThePlatformLibraryAndBindsOnFirstCall) {
  const QString path = ExtractClientLibrary();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
  LoadClientLibrary();
  EXPECT_EQ(ClientLibraryFileName(), path);
  EXPECT_LE(client::mysql_get_client_version(), kClientVersionCeiling);
  // Passing null makes the client library allocate the handle itself, so mysql_close has to free
  // it.
  MYSQL* m = client::mysql_init(nullptr);
  ASSERT_NE(m, nullptr);
  client::mysql_close(m);
}

TEST_F(ClientLibraryTest, LoadFailuresRaiseTheirMessages) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("libmysql1234.dll");
  const QString notALibrary = dir.filePath("garbage.so");
  QFile f(notALibrary);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is no shared object");
  f.close();

  EXPECT_EQ(RaisedBy([&] { LoadClientLibrary(missing); }),
            QStringLiteral("MySQL: Library \"%1\" not found").arg(missing));
  const QString bad = RaisedBy([&] { LoadClientLibrary(notALibrary); });
  // Only the end of the message is checked: the path that could not be loaded.
  EXPECT_TRUE(bad.endsWith(" - " + notALibrary)) << bad.toStdString();
  // A failed load leaves no library in place, not even one that was loaded before.
  EXPECT_FALSE(ClientLibraryLoaded());
}

TEST_F(ClientLibraryTest, MissingExportNamesItAndTheLibrary) {
  // The version check is the first call, so loading a library that is no
  // client library already fails there.
  EXPECT_EQ(RaisedBy([] { LoadClientLibrary("libz.so.1"); }),
            "MySQL: Procedure \"mysql_get_client_version\"  not found in library \"libz.so.1\"");
}

TEST_F(ClientLibraryTest, CallAfterUnloadRaisesNotLoaded) {
  LoadClientLibrary();
  // Binding before the unload is the point: a wrapper that kept its old address would call into an
  // unloaded library instead of raising.
  client::mysql_get_client_version();  // bound now
  UnloadClientLibrary();
  EXPECT_EQ(RaisedBy([] { client::mysql_get_client_version(); }), "MySQL: libmysql not loaded");
  // This wrapper may not have been bound since the load, and it has to raise the same message.
  EXPECT_EQ(RaisedBy([] { client::mysql_init(nullptr); }), "MySQL: libmysql not loaded");
  LoadClientLibrary();
  EXPECT_GT(client::mysql_get_client_version(), 0u);  // bound again after a new load
}

// Threads making their first calls at once after a load all reach the
// library's own export, bound once (a race here is what the thread sanitizer
// reports).
TEST_F(ClientLibraryTest, ThreadsCallingFirstAtOnceAllReachTheExport) {
  LoadClientLibrary();  // mysql_get_client_info is not bound by the load
  // Resolving the export directly, without the wrapper, gives the expected pointer and leaves the
  // wrapper unbound for the threads.
  const char* info = reinterpret_cast<const char* (*)()>(ResolveClientProc("mysql_get_client_info"))();
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const char*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // The latch holds every thread until all eight have arrived, so their first calls fall as
      // close together as possible.
      start.arrive_and_wait();
      // Each thread writes its own element of a vector that is not resized, so the results need no
      // lock; they are read after the joins.
      seen[size_t(i)] = client::mysql_get_client_info();
    });
  for (std::thread& t : threads) t.join();
  for (const char* s : seen) EXPECT_EQ(s, info);
}

TEST(ClientVersionCeiling, AcceptsUpTo60099) {
  // Versions are packed as major * 10000 + minor * 100 + patch, so 5.5.49 is 50549. 60099 is the
  // last one accepted and 60100 the first refused.
  struct Case { unsigned long version; const char* text; bool accepted; };
  for (const Case& c : {Case{30320, "3.3.20", true}, Case{50549, "5.5.49", true}, Case{60099, "6.0.99", true},
                        Case{60100, "6.1.0", false}, Case{80036, "8.0.36", false}}) {
    const QString raised = RaisedBy([&] { CheckClientVersion(c.version, c.text); });
    if (c.accepted) {
      EXPECT_EQ(raised, "(nothing raised)") << c.version;
    } else {
      EXPECT_EQ(raised, QStringLiteral("MySQL: libmysql %1 is not compatible").arg(c.text)) << c.version;
    }
  }
}
