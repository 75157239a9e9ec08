#pragma once
// The two wait windows as the core and the data handler reach them without
// Qt Widgets: a timed, modeless message box with a countdown, and the wait
// popup's text line. The window layer installs the real windows at start;
// until then (tests, batch runs) the texts go to the log, no box stays open
// and a box counts as timed out, as if nobody had pressed its button.
#include <QString>

namespace ledvik {

class WaitWindows {
 public:
  virtual ~WaitWindows() = default;
  // Returns at once; the box closes itself after `seconds`.
  virtual void ShowWaitMsgBox(const QString& message, int seconds, bool bold,
                              const QString& buttonText) = 0;
  // A timed box is still open.
  virtual bool WaitMsgBoxOpen() const = 0;
  // The last timed box was closed by its countdown, not by its button.
  virtual bool WaitMsgBoxTimedOut() const = 0;
  // Shows the text in the current wait popup; true.
  virtual bool ShowWait(const QString& text) = 0;
};

// Not owned; nullptr restores the headless behaviour.
void SetWaitWindows(WaitWindows* windows);
WaitWindows* CurrentWaitWindows();

void ShowWaitMsgBox(const QString& message, int seconds, bool bold, const QString& buttonText);
bool WaitMsgBoxOpen();
bool WaitMsgBoxTimedOut();
bool ShowWait(const QString& text);

}  // namespace ledvik
