#pragma once
// The borderless stay-on-top wait popup of the connect sequence: a text line
// and a dot that runs to and fro over twelve images every 100 ms while it is
// shown. Its "X" asks the program to end through the handler the main window
// sets (SetCloseProgramHandler), then closes the popup.
#include <QPixmap>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QTimer;
class QToolButton;

namespace ledvik {

class T_WaitForm : public QWidget {
  Q_OBJECT
 public:
  // The popup the program currently shows its steps in (the latest created).
  static T_WaitForm* Current();
  // Called, queued, when the operator presses "X"; until it is set "X" only
  // closes the popup.
  static void SetCloseProgramHandler(std::function<void()> handler);

  explicit T_WaitForm(QWidget* parent = nullptr);
  ~T_WaitForm() override;

  bool ShowWait(const QString& text);

  int Step() const { return FStep; }
  bool Forward() const { return FForward; }
  // 0 dark, 1 lit; -1 for a missing image.
  int ImagePicture(int number) const;

 public slots:
  // One 100 ms step of the dot; the timer calls it, tests may too.
  void StepTimerTimer();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void SpeedButton1Click();
  QLabel* FindImage(int number) const;
  void SetPicture(int number, int picture);

  QFrame* Panel1;
  QLabel* lbInfo;
  QToolButton* SpeedButton1;
  QTimer* StepTimer;
  QPixmap images[2];
  int FStep = 1;
  bool FForward = true;
};

}  // namespace ledvik
