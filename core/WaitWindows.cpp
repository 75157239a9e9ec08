/*
 * Forwards wait messages to the installed window object, or logs them when there is none. The one
 * shared state is an atomic pointer, read once per call so that the test and the use see the same
 * object; the installed object must outlive its use.
 */
#include "core/WaitWindows.h"

#include "core/Log.h"

#include <atomic>

namespace ledvik {

namespace {
std::atomic<WaitWindows*> installed{nullptr};
}

void SetWaitWindows(WaitWindows* windows) { installed = windows; }

WaitWindows* CurrentWaitWindows() { return installed; }

void ShowWaitMsgBox(const QString& message, int seconds, bool bold, const QString& buttonText) {
  if (WaitWindows* w = installed) w->ShowWaitMsgBox(message, seconds, bold, buttonText);
  else Log(QStringLiteral("<WaitMsgBox>: ") + message);
}

bool WaitMsgBoxOpen() {
  WaitWindows* w = installed;
  return w && w->WaitMsgBoxOpen();
}

bool WaitMsgBoxTimedOut() {
  WaitWindows* w = installed;
  return !w || w->WaitMsgBoxTimedOut();
}

bool ShowWait(const QString& text) {
  if (WaitWindows* w = installed) return w->ShowWait(text);
  Log(QStringLiteral("<WaitForm>: ") + text);
  return true;
}

}  // namespace ledvik
