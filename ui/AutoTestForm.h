#pragma once
// The unit-test window and the program's two built-in chapters (number words,
// form observer). The window runs the ticked chapters one case per 500 ms
// tick and writes a line per assertion into its log; closing only hides it.
#include <QObject>
#include <QStringList>
#include <QWidget>

#include "core/TestFramework.h"
#include "ui/FormObserver.h"

class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ledvik {

// Registers "UUtils functions" and "FormObserver modul", once.
void RegisterBuiltInTestChapters();

class TCallBackTest : public QObject {
  Q_OBJECT
 public:
  QStringList FKinds;
  Q_INVOKABLE void CallBack(ledvik::TFormUpdateMessage* message);
};

class TSzamToTextTest : public TTestCase {
 public:
  void SetUp() override {}
  void TearDown() override {}
  void RunTest() override;
};

class TFormObserverTest : public TTestCase {
 public:
  void SetUp() override;
  void TearDown() override;
  void RunTest() override;

  TCallBackTest* FCallBack = nullptr;
  TFormObserver* FObserver1 = nullptr;
  TFormObserver* FObserver2 = nullptr;
};

class TfrmAutoTest : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmAutoTest(QWidget* parent = nullptr);
  ~TfrmAutoTest() override;

  void AddLog(const QString& text);
  void SetAllChecked(bool checked);
  void FillChapters();
  int CheckedCaseCount() const;
  TTestChapter* CurrentChapter() const;
  TTestCase* CurrentCase() const;
  void Advance();
  void CheckFinished();
  bool IsChapterChecked(const TTestChapter& chapter) const;
  void btnStartClick();
  void btnStopClick();
  void tStepTimer();

  bool FRunning = false;
  int FChapterIndex = 0;
  int FCaseIndex = 0;

  QPushButton* btnStart;
  QPushButton* btnStop;
  QListWidget* clbChapters;
  QPlainTextEdit* meLog;
  QProgressBar* pbProgress;
  QTimer* tStep;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SkipUncheckedChapters();
};

}  // namespace ledvik
