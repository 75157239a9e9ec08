#pragma once
// Files to and from the database server through the server agent, server
// commands and a re-index. In service mode every group is open; otherwise the
// window only uploads a program update ("upgrade") and starts that upload by
// itself once shown. One agent operation runs at a time; closing during one
// asks, aborts it and closes once it has unwound. Agent failures of any kind
// reach the window as a false answer and become its error boxes.
#include <QString>
#include <functional>

#include "ui/NormalForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ledvik {

class TAgentClient;
class TMySQLHandler;

// done × 100 / total, halves away from zero; 0 while the total is 0.
int ProgressPercent(qint64 total, qint64 done);

class TServiceForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  // serviceMode: started with "/SERVICE"; commandsAllowed: the operator may
  // run server commands (service mode and the maintenance rights).
  TServiceForm(TMySQLHandler& handler, bool serviceMode, bool commandsAllowed, QWidget* parent = nullptr);

  void btnDownloadClick();
  void btnUploadClick();
  void btnExecClick();
  void btnReindexClick();
  void CloseTimerTimer();
  void tUploadTimer();
  bool Busy() const { return FAgent != nullptr; }

  // Which file to save into or send: kind 0 "Fájl mentése", 1 "Fájl
  // kiválasztása", 2 "RPK fájl kiválasztása"; empty when cancelled (tests replace it).
  std::function<QString(int kind)> FChooseFile;
  // Called with every agent client made, before its operation (tests shorten limits).
  std::function<void(TAgentClient&)> FOnAgent;

  QGroupBox* gbDownload;
  QComboBox* cbDownload;
  QPushButton* btnDownload;
  QProgressBar* pbDownload;
  QGroupBox* gbUpload;
  QLabel* lbUpload;
  QComboBox* cbUpload;
  QPushButton* btnUpload;
  QProgressBar* pbUpload;
  QGroupBox* gbOther;
  QLineEdit* edEXEC;
  QPushButton* btnExec;
  QPushButton* btnReindex;
  QPushButton* btnClose;
  QTimer* CloseTimer;
  QTimer* tUpload;

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Runs one agent operation with the four buttons disabled; answers its result.
  bool Run(const std::function<bool(TAgentClient&)>& operation);
  void SetButtons(bool enabled);
  QString ChooseFile(int kind);

  TMySQLHandler& FHandler;
  bool FServiceMode;
  bool FCommandsAllowed;
  TAgentClient* FAgent = nullptr;
  bool FClosing = false;
  QString FLastFolder;
};

}  // namespace ledvik
