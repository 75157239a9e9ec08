#pragma once
// The timed, modeless, stay-on-top message box: it counts down in its
// button caption ("Bezár (3)", ...) and closes itself when the count runs
// out, which sets TimedOut(); the operator's click closes it with the flag
// false. At most one box is Current(); a box frees itself when it closes.
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace ledvik {

class TWaitMsgBoxForm : public QWidget {
  Q_OBJECT
 public:
  // Creates a box, makes it Current() and starts it; returns at once.
  static TWaitMsgBoxForm* ShowWaitMsgBox(const QString& message, int seconds, bool bold,
                                         const QString& buttonText);
  static TWaitMsgBoxForm* Current();
  // The last box was closed by its countdown.
  static bool TimedOut();

  explicit TWaitMsgBoxForm(QWidget* parent = nullptr);
  ~TWaitMsgBoxForm() override;

  void Start(const QString& message, int seconds, const QString& buttonText, bool bold);

 public slots:
  // One second of the countdown; the timer calls it, tests may too.
  void CloseTimerTimer();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateButtonCaption(int n);
  void btnCloseClick();

  QLabel* lbMessage;
  QPushButton* btnClose;
  QTimer* CloseTimer;
  QString FButtonText;
  int FSeconds = 0;
  int FElapsed = 0;
};

}  // namespace ledvik
