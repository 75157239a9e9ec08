#pragma once
// The program's own unit tests: chapters of cases in one program-wide
// registry that owns them, a case's stopwatch and its result lines. A case
// writes its lines to the installed log sink (the unit-test window), else to
// the program log. Registration is an explicit call, in the order the chapters
// are to run. GetTestCase out of range raises std::out_of_range with the
// window's message; nothing else here raises.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ledvik {

class TTestChapter;

class TTestCase {
 public:
  virtual ~TTestCase() = default;
  virtual void SetUp() = 0;
  virtual void TearDown() = 0;
  virtual void RunTest() = 0;

  void StartTimer();
  void StopTimer();  // keeps the first stop
  quint32 ElapsedMs();
  static QString ResultText(bool passed);  // "OK" or "FAILED"
  void LogResult(bool passed, const QString& name, quint32 ms, bool verbose);
  void WriteLog(const QString& text);

  quint32 FStartTick = 0;
  quint32 FStopTick = 0;
  TTestChapter* FChapter = nullptr;
};

class TTestChapter {
 public:
  explicit TTestChapter(const QString& name) : Name(name) {}
  // Takes the case (a case already in the chapter, or none, is ignored).
  void AddTestCase(TTestCase* testCase);
  TTestCase* GetTestCase(int index) const;
  int CaseCount() const { return static_cast<int>(FCases.size()); }

  QString Name;
  std::vector<std::unique_ptr<TTestCase>> FCases;
};

// The registry, in registration order.
std::vector<std::unique_ptr<TTestChapter>>& TestChapters();
void RegisterTestChapter(TTestChapter* chapter);  // takes it
void ClearTestChapters();

void ExecuteTestCase(TTestCase& testCase);  // SetUp, RunTest, TearDown

// Where result lines go (the unit-test window installs itself); empty: the log.
std::function<void(const QString&)>& TestLogSink();
// The millisecond tick of the stopwatch (tests replace it).
std::function<quint32()>& TestTickSource();

}  // namespace ledvik
