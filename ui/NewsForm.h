#pragma once
// The release-notes window shown after start-up: the news as HTML in a
// browser that runs no scripts, and "Bezár", held back five seconds when
// something is new. Closing reports the "do not show again" box to the
// callback the caller gave, then the window frees itself.
#include <functional>

#include "ui/NormalForm.h"

class QCheckBox;
class QPushButton;
class QTextBrowser;
class QTimer;

namespace ledvik {

class TNewsForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  using CloseCallback = std::function<void(bool closeForGood)>;
  explicit TNewsForm(QWidget* parent = nullptr);

  void ShowNews(const QString& html, bool somethingNew, CloseCallback onClose);
  void btnCloseClick();
  // One 1000 ms step of the lock; the timer calls it, tests may too.
  void tCloseEnablerTimer();
  int RemainingLockMs() const { return FLockMs; }

  QTextBrowser* WebBrowser1;
  QCheckBox* chkOff;
  QPushButton* btnClose;
  QTimer* tCloseEnabler;

 protected:
  void FormShow() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateCloseButton();
  CloseCallback FOnClose;
  int FLockMs = 0;
};

}  // namespace ledvik
