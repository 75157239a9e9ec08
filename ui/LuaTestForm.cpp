/*
 * Runs the ticked Lua scripts one at a time on the window's own thread, driven by two 100 ms
 * timers. The tick marks in clbScripts are the work queue: tRunnerTimer takes the first ticked
 * script, runs it, unticks it and counts it in FDone. StartRun only resets the counters and sets
 * FState to 1, so the work begins at the runner's next tick. tControlTimer carries FState, FTotal
 * and FDone over to the buttons and the progress bar. A run ends in FinishRun, whether the queue
 * is empty, a stop was asked for or a script failed.
 */
#include "ui/LuaTestForm.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/LuaTests.h"
#include "core/MessageBoxes.h"

namespace ledvik {

TLuaTestForm::TLuaTestForm(TMySQLConnection* connection, const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), FConnection(connection), FFolder(folder) {
  setObjectName(QStringLiteral("LuaTestForm"));
  setWindowTitle(QStringLiteral("Kiadási tesztek"));
  resize(1200, 500);
  setMinimumSize(650, 500);
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* group = new QGroupBox(QStringLiteral("   Tesztesetek   "), this);
  group->setFixedWidth(249);
  auto* left = new QVBoxLayout(group);
  auto* tools = new QHBoxLayout;
  auto tool = [group, tools](const char* name, const char* text, const char* hint) {
    auto* b = new QToolButton(group);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    tools->addWidget(b);
    return b;
  };
  btnReload = tool("btnReload", "↻", "Lista újratöltése");
  btnCheckAll = tool("btnCheckAll", "☑", "Mind kijelölése");
  btnUncheckAll = tool("btnUncheckAll", "☐", "Kijelölés megszűntetése");
  tools->addStretch(1);
  left->addLayout(tools);
  clbScripts = new QListWidget(group);
  clbScripts->setObjectName(QStringLiteral("clbScripts"));
  left->addWidget(clbScripts, 1);
  top->addWidget(group);
  lbLog = new QListWidget(this);
  lbLog->setObjectName(QStringLiteral("lbLog"));
  QFont courier(QStringLiteral("Courier New"));
  courier.setStyleHint(QFont::TypeWriter);
  courier.setPointSize(8);
  lbLog->setFont(courier);
  top->addWidget(lbLog, 1);
  outer->addLayout(top, 1);
  auto* bottom = new QHBoxLayout;
  lbProgress = new QLabel(QStringLiteral("Folyamat:"), this);
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  btnStart = new QPushButton(QStringLiteral("Tesztek indítása"), this);
  btnStart->setObjectName(QStringLiteral("btnStart"));
  btnStop = new QPushButton(QStringLiteral("Tesztek leállítása"), this);
  btnStop->setObjectName(QStringLiteral("btnStop"));
  btnStop->setEnabled(false);
  btnClose = new QPushButton(QStringLiteral("Bezár"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  bottom->addWidget(lbProgress);
  bottom->addWidget(pbProgress, 1);
  bottom->addWidget(btnStart);
  bottom->addWidget(btnStop);
  bottom->addWidget(btnClose);
  outer->addLayout(bottom);

  tControl = new QTimer(this);
  tControl->setObjectName(QStringLiteral("tControl"));
  tControl->setInterval(100);
  tRunner = new QTimer(this);
  tRunner->setObjectName(QStringLiteral("tRunner"));
  tRunner->setInterval(100);
  connect(tControl, &QTimer::timeout, this, &TLuaTestForm::tControlTimer);
  connect(tRunner, &QTimer::timeout, this, &TLuaTestForm::tRunnerTimer);
  // Both timers keep ticking while no run is on; tRunnerTimer returns at once unless FState is 1,
  // so starting a run needs no timer call.
  tControl->start();
  tRunner->start();
  connect(btnReload, &QToolButton::clicked, this, &TLuaTestForm::ReloadList);
  connect(btnCheckAll, &QToolButton::clicked, this, [this] { SetAllChecked(true); });
  connect(btnUncheckAll, &QToolButton::clicked, this, [this] { SetAllChecked(false); });
  connect(btnStart, &QPushButton::clicked, this, &TLuaTestForm::btnStartClick);
  connect(btnStop, &QPushButton::clicked, this, &TLuaTestForm::btnStopClick);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Worked out at the call, so with an empty FFolder the answer follows the process's current
// folder.
QString TLuaTestForm::Folder() const {
  return FFolder.isEmpty() ? QDir::current().filePath(QStringLiteral("lua_tests")) : FFolder;
}

void TLuaTestForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ReloadList();
}

void TLuaTestForm::closeEvent(QCloseEvent* event) {
  event->ignore();  // lives until the program ends
  // tControlTimer disables btnClose while a run is on, so its enabled state serves here as the
  // test for "no run under way".
  if (btnClose->isEnabled()) hide();
}

// Rereads the folder and leaves all items unticked, so a reload also empties the queue of scripts
// to run.
void TLuaTestForm::ReloadList() {
  clbScripts->clear();
  for (const QString& name : LuaTestScripts(Folder())) {
    auto* item = new QListWidgetItem(name, clbScripts);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // An item without a check state is drawn without a box, so the state has to be set even though
    // it is "unticked".
    item->setCheckState(Qt::Unchecked);
  }
}

void TLuaTestForm::SetAllChecked(bool checked) {
  for (int i = 0; i < clbScripts->count(); ++i) clbScripts->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int TLuaTestForm::CheckedCount() const {
  int count = 0;
  for (int i = 0; i < clbScripts->count(); ++i) count += clbScripts->item(i)->checkState() == Qt::Checked;
  return count;
}

void TLuaTestForm::btnStartClick() {
  if (CheckedCount() == 0) {
    ShowErrorMessage(QStringLiteral("Nincs futtatásra kijelölt teszt!"));
    return;
  }
  StartRun();
}

// Raises a flag that tRunnerTimer reads before it takes the next script; the script under way is
// not cut short.
void TLuaTestForm::btnStopClick() { FStopRequested = true; }

void TLuaTestForm::StartRun() {
  lbLog->clear();
  // Counted once at the start, because the run unticks scripts as it goes: with three ticked,
  // FTotal stays 3 while CheckedCount falls to 2, 1 and 0.
  FTotal = CheckedCount();
  FDone = 0;
  FStopRequested = false;
  pbProgress->setMaximum(FTotal);
  FState = 1;
}

// Scans from the top, so scripts run in list order; an empty string means that none is ticked.
QString TLuaTestForm::NextCheckedScript() const {
  for (int i = 0; i < clbScripts->count(); ++i)
    if (clbScripts->item(i)->checkState() == Qt::Checked) return clbScripts->item(i)->text();
  return QString();
}

void TLuaTestForm::RunScript(const QString& fileName) {
  TLuaTestCase testCase(FConnection, Folder());
  testCase.FOnLog = [this](const QString& text) { AddLog(text); };
  // FinishRun sets FState back to 0, so the scripts after the failed one stay ticked and do not
  // run. The caller still unticks the failed one and counts it.
  if (!testCase.RunLuaTestCase(fileName)) FinishRun();
}

void TLuaTestForm::UncheckScript(const QString& fileName) {
  for (int i = 0; i < clbScripts->count(); ++i)
    if (clbScripts->item(i)->text() == fileName) {
      clbScripts->item(i)->setCheckState(Qt::Unchecked);
      return;
    }
}

void TLuaTestForm::AddLog(const QString& text) {
  // The log scrolls along only while its last line is the current one, so a reader who picked an
  // earlier line keeps the place. The count test is needed because an empty list has current row
  // -1, which equals count - 1.
  const bool followEnd = lbLog->count() > 0 && lbLog->currentRow() == lbLog->count() - 1;
  lbLog->addItem(QStringLiteral("[") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz")) +
                 QStringLiteral("]: ") + text);
  if (followEnd) lbLog->setCurrentRow(lbLog->count() - 1);
}

void TLuaTestForm::FinishRun() {
  // A second call in the same run finds FState 0 and shows no second message.
  if (FState == 0) return;
  ShowInfoMessage(QStringLiteral("A tesztek futtatása befejeződött."));
  FState = 0;
}

void TLuaTestForm::tRunnerTimer() {
  if (FState != 1) return;
  // A message box or a script that runs an event loop would let this timer fire again while FState
  // is still 1, and start a second script inside the first. Hence it rests until the tick's work
  // is done.
  tRunner->stop();
  // A stop request is turned into an empty name, so it ends the run on the same path as a queue
  // with nothing left.
  const QString name = FStopRequested ? QString() : NextCheckedScript();
  if (!name.isEmpty()) {
    RunScript(name);
    UncheckScript(name);
    ++FDone;
  } else {
    FinishRun();
  }
  tRunner->start();
}

// Polls the state instead of being told of changes, so the controls can lag behind FState by up to
// one tick.
void TLuaTestForm::tControlTimer() {
  const bool running = FState == 1;
  btnStart->setEnabled(!running);
  btnClose->setEnabled(!running);
  btnStop->setEnabled(running);
  clbScripts->setEnabled(!running);
  if (running) {
    pbProgress->setMaximum(FTotal);
    pbProgress->setValue(FDone);
  } else {
    pbProgress->setValue(pbProgress->minimum());
  }
}

}  // namespace ledvik
