/*
 * Checks the log writer from the posted line to the bytes on disk. Log queues a line, and the
 * writer's own thread takes it, stamps it and writes it to a file named after the process id, with
 * a NEW_DAY line at the start and after midnight. The tests steer it through LogWriterOptions: a
 * folder, command line switches, a clock they can move, and a held start that lets the queue fill
 * first. They read the file after Stop or the destructor, when the queued lines have been written.
 * The last test covers the switch parser on its own.
 */
#include "core/Log.h"
#include "core/LogWriter.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <mutex>

using namespace ledvik;

namespace {

// The 7 milliseconds show the padding to three digits in the stamp, "007".
const QDateTime kEvening(QDate(2026, 12, 15), QTime(23, 59, 58, 7));
const QDateTime kMidnight(QDate(2026, 12, 16), QTime(0, 0, 1, 0));

// A log folder of its own, a clock the test moves, and the debugger output kept.
class LogWriterTest : public ::testing::Test {
 protected:
  // The callbacks capture the fixture, so a writer made from these options must be gone before the
  // fixture is. A held writer leaves its queue alone until Release or Stop.
  LogWriterOptions Options(QStringList switches = {}, bool held = false) {
    LogWriterOptions options;
    options.arguments = QStringList{"ledvik"} + switches;
    options.folder = dir_.path() + "/Nodrel";
    options.clock = [this] { return Now(); };
    options.debugOutput = [this](const QByteArray& bytes) {
      std::lock_guard lock(mutex_);
      debug_ += bytes;
    };
    options.startHeld = held;
    return options;
  }
  // Called on the writer's thread as well as the test's, hence the lock.
  QDateTime Now() {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void SetNow(const QDateTime& now) {
    std::lock_guard lock(mutex_);
    now_ = now;
  }
  QByteArray Debug() {
    std::lock_guard lock(mutex_);
    return debug_;
  }
  QString LogPath() const {
    return dir_.path() + "/Nodrel/Ledvik" + QString::number(::getpid()) + ".log";
  }
  QByteArray FileBytes() const {
    QFile file(LogPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The texts of the file's lines (after "]:"), in order.
  QStringList Texts() const {
    // Splitting at "\n" leaves the "\r" on each line, which is checked and then cut off. The first
    // "]:" ends the thread id, because the bracket after the time is followed by "[". A line
    // without a stamp, such as "old line", is kept whole.
    QStringList texts;
    for (const QByteArray& line : FileBytes().split('\n')) {
      if (line.isEmpty()) continue;
      EXPECT_TRUE(line.endsWith('\r')) << line.constData();
      const qsizetype text = line.indexOf("]:");
      texts.append(QString::fromUtf8(line.mid(text < 0 ? 0 : text + 2).chopped(1)));
    }
    return texts;
  }
  // Makes the folder itself, since no writer has run yet. An ASSERT failing in here leaves just
  // this helper, not the calling test.
  void WriteOldFile(mode_t mode) {
    QDir().mkpath(dir_.path() + "/Nodrel");
    QFile file(LogPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old line\r\n");
    file.close();
    ::chmod(QFile::encodeName(LogPath()).constData(), mode);
  }

  QTemporaryDir dir_;
  // Guards now_ and debug_, which the writer's thread reaches through the callbacks in Options.
  std::mutex mutex_;
  QDateTime now_ = kEvening;
  QByteArray debug_;
};

const QString kNewDayEvening = QStringLiteral(" NEW_DAY :=2026. 12. 15. 23:59:58");
const QString kLost = QStringLiteral(" WARNING: ****** LOG LOST ****** ");

// Both ends are included.
QStringList Numbered(int from, int to) {
  QStringList lines;
  for (int i = from; i <= to; ++i) lines.append(QStringLiteral("line %1").arg(i));
  return lines;
}

}  // namespace

TEST_F(LogWriterTest, LineFormatAndThreadIdWidth) {
  // One writer serves all the rows, since it remembers the widest id so far. The order of the rows
  // matters: 1234 has no padding before 12345 and one underscore after it.
  TLogWriterThread writer(Options());
  // Ids are never cut: a longer one widens the field for every later line.
  const struct { quint64 id; const char* line; } cases[] = {
      {7, "[23:59:58:007][7___]:szöveg\r\n"},
      {123, "[23:59:58:007][123_]:szöveg\r\n"},
      {1234, "[23:59:58:007][1234]:szöveg\r\n"},
      {12345, "[23:59:58:007][12345]:szöveg\r\n"},
      {1234, "[23:59:58:007][1234_]:szöveg\r\n"},
      {99, "[23:59:58:007][99___]:szöveg\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(writer.FormatLine(QString::fromUtf8("szöveg"), kEvening, c.id), QByteArray(c.line));
}

TEST_F(LogWriterTest, WritesOwnerOnlyFileStartingWithNewDay) {
  TLogWriterThread writer(Options());
  writer.Log("<MYSQL>: first");
  QThread* other = QThread::create([&] { writer.Log("<PLINK>:second"); });
  other->start();
  // Waiting here fixes the order of the lines in the file. The caller owns the thread made by
  // QThread::create, so it is deleted once it has ended.
  other->wait();
  delete other;
  writer.Stop();

  EXPECT_EQ(writer.LogFileName(), LogPath());
  EXPECT_EQ(Texts(), (QStringList{kNewDayEvening, "<MYSQL>: first", "<PLINK>:second"}));
  // The lookahead asks for an id field of at least four characters; the part after it asks for
  // digits first and underscores only behind them.
  const QRegularExpression format(R"(^\[23:59:58:007\]\[(?=[\d_]{4,}\])\d+_*\]:.*\r$)");
  for (const QByteArray& line : FileBytes().split('\n')) {
    if (!line.isEmpty()) {
      EXPECT_TRUE(format.match(QString::fromUtf8(line)).hasMatch()) << line.constData();
    }
  }
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(LogPath()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LogWriterTest, LineAfterMidnightGetsNewDayAheadOfQueuedLines) {
  // The writer reads the clock once per line it takes. While it takes "b" (its
  // second read) midnight passes and "c" arrives, so "b" is still queued
  // when the writer takes "c".
  std::unique_ptr<TLogWriterThread> writer;
  // Lets the test wait until "c" is posted, so that Stop cannot come before it.
  std::promise<void> cPosted;
  int writerReads = 0;
  const Qt::HANDLE testThread = QThread::currentThreadId();
  // Held so that "a" and "b" are both queued before the first is taken. It also puts the writer's
  // second clock read after the pointer has been assigned, which the callback needs.
  LogWriterOptions options = Options({}, /*held=*/true);
  options.clock = [&]() -> QDateTime {
    const QDateTime now = Now();
    // Reads on the test's thread do not count. The counter is touched on the writer's thread
    // alone, so it needs no lock.
    if (QThread::currentThreadId() != testThread && ++writerReads == 2) {
      SetNow(kMidnight);
      writer->Log("c");
      cPosted.set_value();
    }
    // Returns the time read before the change, so "b" still gets the evening and "c" is the first
    // line of the new day.
    return now;
  };
  writer = std::make_unique<TLogWriterThread>(options);
  writer->Log("a");
  writer->Log("b");
  writer->Release();
  cPosted.get_future().wait();
  writer->Stop();
  // "b" was taken before midnight but not yet written, so the NEW_DAY line that "c" brings lands
  // ahead of it.
  EXPECT_EQ(Texts(), (QStringList{kNewDayEvening, "a", " NEW_DAY :=2026. 12. 16. 0:00:01", "b", "c"}));
}

TEST_F(LogWriterTest, FullQueueIsDroppedWithOneWarning) {
  // LOGCOUNT 10 holds 9 unwritten lines; the 10th drops all ten, later ones queue again.
  const struct { int posted; QStringList written; } cases[] = {
      {9, QStringList{kNewDayEvening} + Numbered(1, 9)},
      {10, QStringList{kNewDayEvening, kLost}},
      {12, QStringList{kNewDayEvening, kLost} + Numbered(11, 12)},
  };
  for (const auto& c : cases) {
    // Held, so no line leaves the queue while the test posts and the counts are exact. Without the
    // append switch each round starts a new file under the same name.
    TLogWriterThread writer(Options({"/LOGCOUNT=10"}, /*held=*/true));
    for (const QString& line : Numbered(1, c.posted)) writer.Log(line);
    writer.Stop();  // takes everything in one pass, then writes
    EXPECT_EQ(Texts(), c.written) << c.posted << " lines";
  }
}

// Text that is not a number leaves the default of 1000, and 3 is raised to 10. The value may also
// be the next argument, as with "/LogCount", "20".
TEST_F(LogWriterTest, QueueSizeFromSwitch) {
  const struct { QStringList switches; int slotCount; } cases[] = {
      {{}, 1000},
      {{"/LOGCOUNT=abc"}, 1000},
      {{"-logcount:3"}, 10},
      {{"LOGCOUNT:=50"}, 50},
      {{"/LogCount", "20"}, 20},
  };
  for (const auto& c : cases) {
    TLogWriterThread writer(Options(c.switches));
    EXPECT_EQ(writer.QueueSlots(), c.slotCount) << c.switches.join(' ').toStdString();
  }
}

// Each setting answers to several names, in either letter case and with or without a leading sign.
// The name must match as a whole: /DEBUGSTRX turns nothing on.
TEST_F(LogWriterTest, SwitchesUnderEveryName) {
  const struct { QString given; bool debugStr, raise, append; } cases[] = {
      {"/DEBUGSTR", true, false, false},   {"-strdebug", true, false, false},
      {"DebugView", true, false, false},   {"/RAISE", false, true, false},
      {"/hibakeres", false, true, false},  {"-NOEXCEPT", false, true, false},
      {"/isdebug", false, true, false},    {"/APPEND", false, false, true},
      {"/appendlog", false, false, true},  {"/SCRLOG", false, false, false},
      {"/DEBUGSTRX", false, false, false},
  };
  for (const auto& c : cases) {
    TLogWriterThread writer(Options({c.given}));
    EXPECT_EQ(writer.DebugStrOn(), c.debugStr) << c.given.toStdString();
    EXPECT_EQ(writer.RaiseOn(), c.raise) << c.given.toStdString();
    EXPECT_EQ(writer.AppendOn(), c.append) << c.given.toStdString();
  }
}

TEST_F(LogWriterTest, ExistingFileDeletedUnlessAppend) {
  WriteOldFile(0644);
  {
    // The block ends the writer without a call to Stop; its destructor has to write the queued
    // line before the file is read.
    TLogWriterThread writer(Options());
    writer.Log("new");
  }
  EXPECT_EQ(Texts(), (QStringList{kNewDayEvening, "new"}));

  WriteOldFile(0644);
  {
    TLogWriterThread writer(Options({"/appendlog"}));
    writer.Log("new");
  }
  EXPECT_EQ(Texts(), (QStringList{"old line", kNewDayEvening, "new"}));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(LogPath()).constData(), &info), 0);
  // The old file was 0644, so a file that is kept for appending must have its mode narrowed too.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LogWriterTest, LongLineCutAtTwoMebibytes) {
  {
    TLogWriterThread writer(Options());
    // Three mebibytes of one-byte characters, well over the limit.
    writer.Log(QString(3 * 1024 * 1024, QLatin1Char('x')));
    writer.Log("after");
  }
  const QByteArray bytes = FileBytes();
  const qsizetype start = bytes.indexOf("\r\n") + 2;  // after the NEW_DAY line
  // A cut line ends in a line break, three dots and another line break, 7 bytes together. They
  // count towards the limit, as does the stamp at the front.
  const qsizetype end = bytes.indexOf("\r\n...\r\n", start) + 7;
  EXPECT_EQ(end - start, TLogWriterThread::kMaxLineBytes);
  EXPECT_TRUE(bytes.mid(start, 40).contains("]:xxxx"));
  EXPECT_TRUE(bytes.mid(end).endsWith("]:after\r\n"));
}

TEST_F(LogWriterTest, UnusableFolderIsHarmless) {
  // A plain file in the way stops the folder from being made even for root, whom a read-only
  // folder would not stop.
  QFile blocker(dir_.path() + "/Nodrel");  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Tried with /RAISE as well: even then no exception may reach the code that logs.
  for (const QStringList& switches : {QStringList{}, QStringList{"/RAISE"}}) {
    TLogWriterThread writer(Options(switches));
    for (int i = 0; i < 50; ++i) writer.Log("nowhere");
    writer.Stop();
    writer.Log("after stop");
    EXPECT_TRUE(Debug().contains("TLogWriterThread.SetLogFile - EXCEPT EFCreateError"))
        << switches.join(' ').toStdString();
  }
  EXPECT_EQ(blocker.size(), 0);
}

TEST_F(LogWriterTest, ProgramLogGoesToTheStartedWriter) {
  StartLogWriter(Options());
  // The free function, not a method of the writer: it passes the line to whichever writer
  // StartLogWriter has set.
  Log("<MainForm>: routed");
  StopLogWriter();
  Log("<MainForm>: after stop");  // no writer: dropped, no harm
  EXPECT_EQ(Texts(), (QStringList{kNewDayEvening, "<MainForm>: routed"}));
}

// The value may follow "=", ":", ":=" or "=:", or be the next argument. An entry with nothing
// after its sign is passed over, so "/LOGCOUNT=" followed by "/LOGCOUNT=7" gives 7.
TEST(ParamProcessObj, ValuesAndConsumption) {
  const struct { QStringList arguments; QString value; bool found; } cases[] = {
      {{"LOGCOUNT=12"}, "12", true},   {{"/logcount:=12"}, "12", true},
      {{"-LOGCOUNT=:12"}, "12", true}, {{"/LOGCOUNT:12"}, "12", true},
      {{"/LOGCOUNT", "12"}, "12", true}, {{"/LOGCOUNT"}, "", false},
      {{"/LOGCOUNTX=5"}, "", false},   {{"/LOGCOUNT=", "/LOGCOUNT=7"}, "7", true},
  };
  for (const auto& c : cases) {
    TParamProcessObj params(QStringList{"ledvik"} + c.arguments);
    QString value;
    EXPECT_EQ(params.GetValue("LOGCOUNT", &value), c.found) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(value, c.value) << c.arguments.join(' ').toStdString();
  }
  // A switch found once still counts when asked again; its value is not a switch.
  TParamProcessObj params({"ledvik", "/LOGCOUNT", "APPEND", "-Append"});
  QString value;
  EXPECT_TRUE(params.GetValue("LOGCOUNT", &value));
  EXPECT_EQ(value, "APPEND");
  // The bare APPEND was used up as the value of LOGCOUNT, so it is "-Append" that answers here.
  EXPECT_TRUE(params.Has("append"));
  EXPECT_TRUE(params.Has("APPEND"));
  EXPECT_FALSE(params.HasAny({"RAISE", "DEBUGSTR"}));
}
