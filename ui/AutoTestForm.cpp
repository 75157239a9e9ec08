/*
 * Runs the registered test chapters from a window, one case per timer tick instead of in a loop,
 * so the window can react between cases. Start points FChapterIndex and FCaseIndex at the first
 * ticked chapter; a tick executes the case they point to and moves them on, and the tick that
 * finds no chapter left ends the run. Log lines arrive through TestLogSink, which the window
 * claims when it is made and gives up when it is destroyed. The two built-in chapters check the
 * number words and the form observer.
 */
#include "ui/AutoTestForm.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Constants.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "ui/FormObserver.h"

namespace ledvik {

// The menu command calls this at each opening, so without the guard the chapters would be
// registered again. Finding the first name is enough, because both chapters are registered in the
// same call.
void RegisterBuiltInTestChapters() {
  for (const auto& c : TestChapters())
    if (c->Name == u"UUtils functions") return;
  auto* utils = new TTestChapter(QStringLiteral("UUtils functions"));
  utils->AddTestCase(new TSzamToTextTest);
  RegisterTestChapter(utils);
  auto* observer = new TTestChapter(QStringLiteral("FormObserver modul"));
  observer->AddTestCase(new TFormObserverTest);
  RegisterTestChapter(observer);
}

// Keeps the name of the kind, not the message pointer: RunTest passes a temporary that is gone
// after the Notify statement.
void TCallBackTest::CallBack(TFormUpdateMessage* message) {
  // Kind 1 is recorded too, so that the observer chapter's own message can be seen.
  if (message->Kind == TFormUpdateMessage::mkReLoadList) FKinds << QStringLiteral("mkReLoadList");
  if (message->Kind == TFormUpdateMessage::mkTest) FKinds << QStringLiteral("mkTest");
}

void TSzamToTextTest::RunTest() {
  struct Case {
    const char* name;
    qint32 value;
    const char* expected;
  };
  // The expected texts pin the spelling: 1001 is one word, 123456 takes a hyphen after the
  // thousands, a negative number starts with "minusz", and zero has a word of its own.
  static const Case cases[] = {{"SzamToText(1001)", 1001, "egyezeregy"},
                               {"SzamToText(-750)", -750, "minusz hétszázötven"},
                               {"SzamToText(0)", 0, "nulla"},
                               {"SzamToText(123456)", 123456, "egyszázhuszonháromezer-négyszázötvenhat"}};
  for (const Case& c : cases) {
    StartTimer();
    const QString text = SzamToText(c.value, false);
    // Read before the comparison and the logging, so the time covers the conversion alone.
    const quint32 ms = ElapsedMs();
    LogResult(text == QString::fromUtf8(c.expected), QLatin1String(c.name), ms, true);
  }
}

// Obtains the observer twice so that RunTest can compare the two pointers; TearDown has to release
// it as many times.
void TFormObserverTest::SetUp() {
  FCallBack = new TCallBackTest;
  FObserver1 = TFormObserver::Obtain();
  FObserver2 = TFormObserver::Obtain();
}

void TFormObserverTest::TearDown() {
  delete FCallBack;
  FCallBack = nullptr;
  TFormObserver::Release();
  TFormObserver::Release();
  FObserver1 = FObserver2 = nullptr;
}

// The steps build on each other: the callback must be registered before the message is sent, and
// unregistered before TearDown deletes FCallBack, so that the observer keeps no registration for a
// deleted object.
void TFormObserverTest::RunTest() {
  StartTimer();
  LogResult(FObserver1 != nullptr, QStringLiteral("Exists"), ElapsedMs(), true);
  StartTimer();
  LogResult(FObserver1 && FObserver1 == FObserver2, QStringLiteral("Singleton"), ElapsedMs(), true);
  StartTimer();
  FObserver1->RegisterCallBack(FCallBack, QStringLiteral("CallBack"));
  LogResult(FObserver1->Count() > 0, QStringLiteral("CallBack registered"), ElapsedMs(), true);
  StartTimer();
  FObserver1->Notify(TFormUpdateMessage(TFormUpdateMessage::mkTest, TFormUpdateMessage::msTest));
  LogResult(FCallBack->FKinds.contains(QStringLiteral("mkTest")) && !FCallBack->FKinds.isEmpty(),
            QStringLiteral("CallBack(mkTest, msTest)"), ElapsedMs(), true);
  StartTimer();
  FObserver1->UnregisterCallBack(FCallBack, QStringLiteral("CallBack"));
  // Count() covers the whole shared observer, so this passes only when nobody else has a callback
  // registered at that moment.
  LogResult(FObserver1->Count() == 0, QStringLiteral("CallBack unregistered"), ElapsedMs(), true);
}

// ---------------------------------------------------------------- window

TfrmAutoTest::TfrmAutoTest(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmAutoTest"));
  setWindowTitle(QStringLiteral("Automatikus teszt"));
  resize(843, 352);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  setFont(tahoma);
  auto* layout = new QHBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("   Tesztelés   "), this);
  group->setFixedWidth(205);
  auto* left = new QVBoxLayout(group);
  btnStart = new QPushButton(QStringLiteral("Teszt: START"), group);
  btnStart->setObjectName(QStringLiteral("btnStart"));
  btnStop = new QPushButton(QStringLiteral("Teszt: STOP"), group);
  btnStop->setObjectName(QStringLiteral("btnStop"));
  left->addWidget(btnStart);
  left->addWidget(btnStop);
  auto* bevel = new QFrame(group);
  bevel->setFrameShape(QFrame::HLine);
  left->addWidget(bevel);
  left->addWidget(new QLabel(QStringLiteral("Teszt fejezetek:"), group));
  clbChapters = new QListWidget(group);
  clbChapters->setObjectName(QStringLiteral("clbChapters"));
  clbChapters->setContextMenuPolicy(Qt::CustomContextMenu);
  left->addWidget(clbChapters, 1);
  layout->addWidget(group);
  auto* right = new QVBoxLayout;
  meLog = new QPlainTextEdit(this);
  meLog->setObjectName(QStringLiteral("meLog"));
  meLog->setReadOnly(true);
  meLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont courier(QStringLiteral("Courier New"));
  courier.setStyleHint(QFont::TypeWriter);
  courier.setPointSize(10);
  meLog->setFont(courier);
  meLog->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: lime; }"));
  meLog->setContextMenuPolicy(Qt::CustomContextMenu);
  right->addWidget(meLog, 1);
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setTextVisible(false);
  right->addWidget(pbProgress);
  layout->addLayout(right, 1);
  tStep = new QTimer(this);
  tStep->setObjectName(QStringLiteral("tStep"));
  // The timer is only set up here; it first runs when btnStartClick starts it.
  tStep->setInterval(500);

  connect(btnStart, &QPushButton::clicked, this, &TfrmAutoTest::btnStartClick);
  connect(btnStop, &QPushButton::clicked, this, &TfrmAutoTest::btnStopClick);
  connect(tStep, &QTimer::timeout, this, &TfrmAutoTest::tStepTimer);
  connect(clbChapters, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Mind"), this, [this] { SetAllChecked(true); });
    menu.addAction(QStringLiteral("Egyik sem"), this, [this] { SetAllChecked(false); });
    menu.exec(clbChapters->mapToGlobal(at));
  });
  connect(meLog, &QPlainTextEdit::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Log mentése fájlba..."), this, [this] {
      const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Teszt log mentése"), DataFolder(),
                                                        QStringLiteral("Minden fájl (*.*);;Log fájlok (*.log)"));
      if (path.isEmpty()) return;
      QFile file(path);
      // The temporary stream flushes when it is destroyed at the end of the statement, while the
      // file is still open; the file closes when it goes out of scope.
      if (file.open(QIODevice::WriteOnly | QIODevice::Text)) QTextStream(&file) << meLog->toPlainText();
    });
    menu.addAction(QStringLiteral("Törlés (duplaklikk)"), meLog, &QPlainTextEdit::clear);
    menu.exec(meLog->mapToGlobal(at));
  });
  TestLogSink() = [this](const QString& text) { AddLog(text); };
}

// The sink captures this, so it must be cleared here; a line logged later would otherwise reach a
// destroyed window.
TfrmAutoTest::~TfrmAutoTest() { TestLogSink() = nullptr; }

// Refilling the list at each showing picks up chapters registered since the last one, but it also
// ticks every chapter again and sets the bar back to zero.
void TfrmAutoTest::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  pbProgress->setRange(0, 1000);
  pbProgress->setValue(0);
  FillChapters();
}

// Hiding does not touch the timer, so a run in progress goes on and keeps writing to the log.
void TfrmAutoTest::closeEvent(QCloseEvent* event) {
  event->ignore();  // lives until the program ends
  hide();
}

void TfrmAutoTest::AddLog(const QString& text) {
  meLog->appendPlainText(text);
  meLog->ensureCursorVisible();
}

void TfrmAutoTest::SetAllChecked(bool checked) {
  for (int i = 0; i < clbChapters->count(); ++i) clbChapters->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmAutoTest::FillChapters() {
  clbChapters->clear();
  for (const auto& c : TestChapters()) {
    auto* item = new QListWidgetItem(c->Name, clbChapters);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
}

// Chapters are matched to list rows by name and the first match decides, so names must be unique.
// A chapter registered after the list was filled has no row and counts as unticked.
bool TfrmAutoTest::IsChapterChecked(const TTestChapter& chapter) const {
  for (int i = 0; i < clbChapters->count(); ++i)
    if (clbChapters->item(i)->text() == chapter.Name) return clbChapters->item(i)->checkState() == Qt::Checked;
  return false;
}

int TfrmAutoTest::CheckedCaseCount() const {
  int count = 0;
  for (const auto& c : TestChapters())
    if (IsChapterChecked(*c)) count += c->CaseCount();
  return count;
}

TTestChapter* TfrmAutoTest::CurrentChapter() const {
  return FChapterIndex >= 0 && FChapterIndex < int(TestChapters().size()) ? TestChapters()[FChapterIndex].get() : nullptr;
}

// Null also for a chapter without cases; tStepTimer then executes nothing and Advance goes on to
// the next chapter.
TTestCase* TfrmAutoTest::CurrentCase() const {
  TTestChapter* chapter = CurrentChapter();
  return chapter && FCaseIndex < chapter->CaseCount() ? chapter->GetTestCase(FCaseIndex) : nullptr;
}

// Stops at a ticked chapter or at the end of the list, where the index equals the chapter count
// and CurrentChapter answers null. That null is how CheckFinished recognises the end.
void TfrmAutoTest::SkipUncheckedChapters() {
  while (FChapterIndex < int(TestChapters().size()) && !IsChapterChecked(*TestChapters()[FChapterIndex])) ++FChapterIndex;
}

// In a chapter of two cases the case index goes from 0 to 1, then reaches 2 and becomes 0 in the
// next ticked chapter. Ticks are looked at only on this change of chapter, so unticking a chapter
// that has begun does not cut it short.
void TfrmAutoTest::Advance() {
  TTestChapter* chapter = CurrentChapter();
  ++FCaseIndex;
  if (!chapter || FCaseIndex >= chapter->CaseCount()) {
    ++FChapterIndex;
    FCaseIndex = 0;
    SkipUncheckedChapters();
  }
}

void TfrmAutoTest::CheckFinished() {
  if (!CurrentChapter()) FRunning = false;
}

void TfrmAutoTest::btnStartClick() {
  FRunning = true;
  FChapterIndex = 0;
  FCaseIndex = 0;
  SkipUncheckedChapters();
  // At least 1, because a progress bar with the range 0 to 0 shows a busy indicator instead of a
  // value.
  pbProgress->setRange(0, qMax(1, CheckedCaseCount()));
  pbProgress->setValue(0);
  AddLog(QStringLiteral("*****   TESZT INDUL    *****"));
  if (TTestChapter* chapter = CurrentChapter()) AddLog(QStringLiteral("--> ") + chapter->Name + QLatin1Char(' '));
  // Starting a running timer restarts it, so a click during a run begins again from the first
  // ticked chapter.
  tStep->start();
}

void TfrmAutoTest::btnStopClick() {
  // Stopped before the message is shown, so no tick executes a case while the operator reads it.
  tStep->stop();
  ShowInfoMessage(QStringLiteral("A teszt le lett állítva. Az újbóli elindítás után elölről kezdődik."));
  FChapterIndex = 0;
  FCaseIndex = 0;
  pbProgress->setValue(0);
}

void TfrmAutoTest::tStepTimer() {
  // The timer rests while a case runs and is started again afterwards, so the 500 ms count from
  // the end of a case and a slow one is not followed by a queued tick.
  tStep->stop();
  // Checked before executing, so the end is logged one tick after the last case: with two ticked
  // chapters of one case each, ticks 1 and 2 execute them and tick 3 ends the run.
  CheckFinished();
  if (FRunning) {
    if (TTestCase* testCase = CurrentCase()) {
      ExecuteTestCase(*testCase);
      // Capped because ticks changed during a run can bring in more cases than btnStartClick
      // counted.
      pbProgress->setValue(qMin(pbProgress->maximum(), pbProgress->value() + 1));
    }
    Advance();
  }
  if (FRunning)
    tStep->start();
  else
    AddLog(QStringLiteral("*****    TESZT VÉGE    *****"));
}

}  // namespace ledvik
