#pragma once
// The release-test window: the scripts of the "lua_tests" folder, ticked and
// run one per tick of its runner timer, each in a fresh script state; the
// first failing script ends the run, and "Tesztek leállítása" ends it after
// the script under way. Closing is refused while a run is under way and
// otherwise only hides the window.
#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace ledvik {

class TMySQLConnection;

class TLuaTestForm : public QWidget {
  Q_OBJECT
 public:
  // folder: the scripts' folder, empty for "lua_tests" under the working folder.
  explicit TLuaTestForm(TMySQLConnection* connection, const QString& folder = QString(), QWidget* parent = nullptr);

  void ReloadList();
  void SetAllChecked(bool checked);
  int CheckedCount() const;
  void btnStartClick();
  void btnStopClick();
  void StartRun();
  QString NextCheckedScript() const;
  void RunScript(const QString& fileName);
  void UncheckScript(const QString& fileName);
  void AddLog(const QString& text);
  void FinishRun();
  void tRunnerTimer();
  void tControlTimer();
  QString Folder() const;

  int FState = 0;  // 0 idle, 1 running
  int FTotal = 0;
  int FDone = 0;
  bool FStopRequested = false;

  QToolButton* btnReload;
  QToolButton* btnCheckAll;
  QToolButton* btnUncheckAll;
  QListWidget* clbScripts;
  QLabel* lbProgress;
  QProgressBar* pbProgress;
  QPushButton* btnStart;
  QPushButton* btnStop;
  QPushButton* btnClose;
  QListWidget* lbLog;
  QTimer* tControl;
  QTimer* tRunner;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TMySQLConnection* FConnection;
  QString FFolder;
};

}  // namespace ledvik
