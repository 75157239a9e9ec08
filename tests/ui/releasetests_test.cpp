// The built-in test framework and its window, and the release-test scripts
// over the system's Lua 5.1 against the real server: host functions and their
// argument rules, the listing, a run that stops at the first failing script.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/LuaTests.h"
#include "core/TestFramework.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "ui/AutoTestForm.h"
#include "ui/LuaTestForm.h"

using namespace ledvik;

namespace {

// Records the order in which ExecuteTestCase calls the three hooks.
class TCountingCase : public TTestCase {
 public:
  void SetUp() override { calls << "SetUp"; }
  void TearDown() override { calls << "TearDown"; }
  void RunTest() override { calls << "RunTest"; }
  QStringList calls;
};

TEST(TestFramework, ChapterCasesTimerAndResultLines) {
  TTestChapter chapter("Fejezet");
  auto* c = new TCountingCase;
  chapter.AddTestCase(c);
  chapter.AddTestCase(c);        // already there
  chapter.AddTestCase(nullptr);  // ignored
  EXPECT_EQ(chapter.CaseCount(), 1);
  EXPECT_EQ(c->FChapter, &chapter);
  // The exception is caught by hand because its text is checked too: it names the index asked for
  // and the number of cases, here -1 and 1.
  try {
    chapter.GetTestCase(-1);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "Érvénytelen index a TTestChapter osztály GetTestCase metódusában! (-1 / 1)");
  }
  EXPECT_EQ(chapter.GetTestCase(0), c);
  ExecuteTestCase(*c);
  EXPECT_EQ(c->calls, QStringList({"SetUp", "RunTest", "TearDown"}));

  // A hand-driven clock makes the elapsed time exact: started at 100 and stopped at 130 it gives
  // 30, and the later move to 190 must not turn that into 90. The lambda refers to the local tick,
  // so the old source has to be put back before this test ends.
  quint32 tick = 100;
  const auto oldTick = TestTickSource();
  TestTickSource() = [&] { return tick; };
  c->StartTimer();
  tick = 130;
  c->StopTimer();
  tick = 190;
  EXPECT_EQ(c->ElapsedMs(), 30u);  // the first stop holds
  TestTickSource() = oldTick;

  QStringList lines;
  TestLogSink() = [&](const QString& t) { lines << t; };
  // A failure is logged in either mode and a pass only in verbose mode; the time in msec is added
  // only when verbose.
  struct Case {
    bool passed, verbose;
    const char* line;  // nullptr: none
  } cases[] = {{true, true, "(Fejezet) próba -> OK (7 msec)"},
               {false, true, "(Fejezet) próba -> FAILED (7 msec)"},
               {true, false, nullptr},
               {false, false, "(Fejezet) próba -> FAILED"}};
  for (const Case& k : cases) {
    lines.clear();
    c->LogResult(k.passed, "próba", 7, k.verbose);
    EXPECT_EQ(lines, k.line ? QStringList{QString::fromUtf8(k.line)} : QStringList{});
  }
  TestLogSink() = nullptr;
}

TEST(AutoTestForm, RunsTheTickedChaptersOneCasePerTick) {
  // The chapter list is global, so it is emptied before and after the test to keep the count of 2
  // independent of other tests.
  ClearTestChapters();
  RegisterBuiltInTestChapters();
  RegisterBuiltInTestChapters();  // once only
  ASSERT_EQ(TestChapters().size(), 2u);
  TfrmAutoTest form;
  form.show();
  form.btnStartClick();
  // The test makes the timer's ticks itself. The limit of 5 keeps a run that never finishes from
  // hanging the test; the end line checked below shows that the run got through in time.
  for (int i = 0; i < 5 && form.FRunning; ++i) form.tStepTimer();
  const QStringList log = form.meLog->toPlainText().split('\n');
  EXPECT_EQ(log.first(), "*****   TESZT INDUL    *****");
  EXPECT_EQ(log[1], "--> UUtils functions ");
  EXPECT_EQ(log.last(), "*****    TESZT VÉGE    *****");
  EXPECT_FALSE(form.meLog->toPlainText().contains("FAILED")) << form.meLog->toPlainText().toStdString();
  for (const char* line : {"(UUtils functions) SzamToText(-750) -> OK", "(FormObserver modul) CallBack(mkTest, msTest) -> OK",
                           "(FormObserver modul) CallBack unregistered -> OK"})
    EXPECT_TRUE(form.meLog->toPlainText().contains(QString::fromUtf8(line))) << line;

  // Nothing ticked: the start line, no chapter line, the end line at the first tick.
  form.meLog->clear();
  form.SetAllChecked(false);
  form.btnStartClick();
  form.tStepTimer();
  EXPECT_EQ(form.meLog->toPlainText(), "*****   TESZT INDUL    *****\n*****    TESZT VÉGE    *****");
  ClearTestChapters();
}

// The connection comes from the shared database fixture, while each test gets its own temporary
// script folder.
class LuaTestsTest : public test::SharedDatabaseTest<test::CreateBaseSchema> {
 protected:
  // Opening for writing truncates the file, so calling this again with the same name replaces the
  // script. A failed open ends only this helper, not the calling test.
  void Script(const QString& name, const QByteArray& code) {
    QFile f(QDir(dir.path()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(code);
  }
  // Runs one piece of Lua as t.lua, replacing the previous one, and returns whether it passed. The
  // lines are gathered locally and handed over only if the caller wants them.
  bool Run(const QByteArray& code, QStringList* log = nullptr) {
    Script("t.lua", code);
    TLuaTestCase c(&conn, dir.path());
    QStringList lines;
    c.FOnLog = [&](const QString& t) { lines << t; };
    const bool passed = c.RunLuaTestCase("t.lua");
    if (log) *log = lines;
    return passed;
  }
  QTemporaryDir dir;
};

TEST_F(LuaTestsTest, HostFunctionsAndTheirArgumentRules) {
  // select returns a success flag followed by the columns of all rows in one flat list: three
  // columns give 4 values, and so do three rows of one column. NULL arrives as an empty string,
  // and a failed query gives just 0. test_result compares its third and fourth arguments as text,
  // so 5 equals '5' but 'a' differs from 'A'. A pass logs the second argument unless it is empty;
  // a failure logs the name with both values.
  struct Case {
    const char* code;
    bool passed;
    const char* log;  // the first line logged, "" none
  } cases[] = {
      {"local t = {select(\"SELECT 1, 'b', NULL\")}\n test_result('count', '', #t, 4)\n"
       "test_result('ok', '', t[1], 1) test_result('b', '', t[3], 'b') test_result('null', '', t[4], '')",
       true, ""},
      {"local t = {select('SELECT nincs FROM sehol')}\n test_result('fail', 'jó', #t, 1) test_result('z', '', t[1], 0)",
       true, "jó"},
      {"local t = {select('SELECT 1 UNION SELECT 2 UNION SELECT 3')} test_result('rows', '', #t, 4)", true, ""},
      {"test_result('num', '', 5, '5')", true, ""},
      {"test_result('max', '', 2147483647, '2147483647')", true, ""},
      {"test_result('case', 'nem', 'a', 'A')", false, "case (a <> A)"},
      {"test_result('int', '', 5, 6)", false, "int (5 <> 6)"},
      {"test_result('q', '', query_nores('DO 1'), 1) test_result('q0', '', query_nores('ROSSZ'), 0)", true, ""},
      {"log('szia') invoice_payin() invoice_generate() host_sleep(0)", true, "szia"},
      {"test_result('x', '', 1, 1", false, "Script load error: "},
  };
  for (const Case& c : cases) {
    QStringList log;
    EXPECT_EQ(Run(c.code, &log), c.passed) << c.code << "\n" << log.join('\n').toStdString();
    if (*c.log) {
      // Only the start is compared, because a load error is followed by Lua's own description.
      EXPECT_TRUE(!log.isEmpty() && log.first().startsWith(QString::fromUtf8(c.log))) << c.code << log.join('|').toStdString();
    } else {
      EXPECT_TRUE(log.isEmpty()) << c.code << log.join('|').toStdString();
    }
  }
}

TEST_F(LuaTestsTest, ListingAndARunThatStopsAtTheFirstFailure) {
  Script("b_hibas.lua", "test_result('b', '', 1, 2)");
  Script("A_jo.lua", "log('A fut')");
  Script("c_jo.lua", "log('c fut')");
  Script("seged.lualib.lua", "x = 1");
  Script("leiras.txt", "");
  // Neither the .lualib.lua helper nor the text file is listed, and a folder that does not exist
  // gives an empty list instead of an error.
  EXPECT_EQ(LuaTestScripts(dir.path()), QStringList({"A_jo.lua", "b_hibas.lua", "c_jo.lua"}));
  EXPECT_TRUE(LuaTestScripts(dir.filePath("nincs")).isEmpty());

  TLuaTestForm form(&conn, dir.path());
  form.show();
  ASSERT_EQ(form.clbScripts->count(), 3);
  {
    // This recorder lives only for the inner block, so its box about nothing being ticked is not
    // counted with those of the run below.
    test::MessageBoxRecorder boxes;
    form.btnStartClick();
    EXPECT_EQ(boxes.Texts(), QStringList{"Nincs futtatásra kijelölt teszt!"});
  }
  form.SetAllChecked(true);
  test::MessageBoxRecorder boxes;
  form.btnStartClick();
  EXPECT_EQ(form.FTotal, 3);
  // The control tick is made by hand to bring the buttons in line with the running state before
  // they are checked.
  form.tControlTimer();
  EXPECT_FALSE(form.btnClose->isEnabled());
  form.close();
  EXPECT_TRUE(form.isVisible());  // refused during a run
  // The first tick runs A_jo.lua, the second b_hibas.lua, whose failure ends the run. The failing
  // script counts as done, hence FDone 2, and finished scripts lose their tick, so only c_jo.lua
  // is still checked and would be next.
  for (int i = 0; i < 5 && form.FState == 1; ++i) form.tRunnerTimer();
  EXPECT_EQ(boxes.Texts(), QStringList{"A tesztek futtatása befejeződött."});
  EXPECT_EQ(form.FDone, 2);
  EXPECT_EQ(form.NextCheckedScript(), "c_jo.lua");
  EXPECT_EQ(form.CheckedCount(), 1);
  EXPECT_EQ(form.lbLog->count(), 2);
  EXPECT_TRUE(form.lbLog->item(1)->text().endsWith("]: b (1 <> 2)"));

  // "Tesztek leállítása" ends the run after the script under way.
  boxes.Clear();
  form.SetAllChecked(true);
  // With b_hibas.lua now passing, only the stop request can end this run early. One tick runs
  // A_jo.lua; the tick after the stop starts nothing more and sets FState back to 0, leaving one
  // script done and two still ticked.
  Script("b_hibas.lua", "log('b most jó')");
  form.btnStartClick();
  form.tRunnerTimer();
  form.btnStopClick();
  form.tRunnerTimer();
  EXPECT_EQ(form.FState, 0);
  EXPECT_EQ(form.FDone, 1);
  EXPECT_EQ(form.CheckedCount(), 2);
}

}  // namespace
