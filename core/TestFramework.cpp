/*
 * Runs test cases and holds the two replaceable hooks they use, the tick source and the log sink.
 * Both hooks and the registry are function-local statics reached by reference, so assigning
 * through the returned reference replaces a hook for the whole program.
 */
#include "core/TestFramework.h"

#include <QElapsedTimer>
#include <algorithm>
#include <stdexcept>

#include "core/Log.h"

namespace ledvik {

std::function<quint32()>& TestTickSource() {
  static std::function<quint32()> source = [] {
    // The clock starts when a tick is first asked for, so only the difference of two ticks has a
    // meaning.
    static QElapsedTimer clock = [] {
      QElapsedTimer t;
      t.start();
      return t;
    }();
    return static_cast<quint32>(clock.elapsed());
  };
  return source;
}

std::function<void(const QString&)>& TestLogSink() {
  static std::function<void(const QString&)> sink;
  return sink;
}

void TTestCase::StartTimer() {
  FStartTick = TestTickSource()();
  FStopTick = 0;
}

void TTestCase::StopTimer() {
  // 0 in FStopTick marks a running stopwatch, which is why StartTimer resets it; ElapsedMs stops
  // the watch itself when nobody has.
  if (FStopTick == 0) FStopTick = TestTickSource()();
}

quint32 TTestCase::ElapsedMs() {
  StopTimer();
  // Unsigned subtraction survives one wrap of the tick: start 4294967290 and stop 10 give 16.
  return FStopTick - FStartTick;
}

QString TTestCase::ResultText(bool passed) { return passed ? QStringLiteral("OK") : QStringLiteral("FAILED"); }

// Without verbose only a failed case leaves a line, and that line has no time.
void TTestCase::LogResult(bool passed, const QString& name, quint32 ms, bool verbose) {
  const QString chapter = FChapter ? FChapter->Name : QString();
  if (verbose)
    WriteLog(QStringLiteral("(") + chapter + QStringLiteral(") ") + name + QStringLiteral(" -> ") + ResultText(passed) +
             QStringLiteral(" (") + QString::number(ms) + QStringLiteral(" msec)"));
  else if (!passed)
    WriteLog(QStringLiteral("(") + chapter + QStringLiteral(") ") + name + QStringLiteral(" -> FAILED"));
}

void TTestCase::WriteLog(const QString& text) {
  if (TestLogSink())
    TestLogSink()(text);
  else
    Log(QStringLiteral("[UNITTEST]: ") + text);
}

void TTestChapter::AddTestCase(TTestCase* testCase) {
  if (!testCase) return;
  // A second unique_ptr to the same case would delete it twice.
  if (std::any_of(FCases.begin(), FCases.end(), [testCase](const auto& c) { return c.get() == testCase; })) return;
  testCase->FChapter = this;
  FCases.emplace_back(testCase);
}

TTestCase* TTestChapter::GetTestCase(int index) const {
  if (index < 0 || index >= CaseCount())
    throw std::out_of_range(QString::asprintf("Érvénytelen index a TTestChapter osztály GetTestCase metódusában! (%d / %d)",
                                              index, CaseCount())
                                .toStdString());
  return FCases[static_cast<size_t>(index)].get();
}

std::vector<std::unique_ptr<TTestChapter>>& TestChapters() {
  static std::vector<std::unique_ptr<TTestChapter>> chapters;
  return chapters;
}

void RegisterTestChapter(TTestChapter* chapter) {
  if (chapter) TestChapters().emplace_back(chapter);
}

void ClearTestChapters() { TestChapters().clear(); }

void ExecuteTestCase(TTestCase& testCase) {
  testCase.SetUp();
  testCase.RunTest();
  testCase.TearDown();
}

}  // namespace ledvik
