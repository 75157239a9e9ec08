/*
 * Forwards the core's wait calls to the real windows and keeps no state of its own: whether a box
 * is open or timed out is asked of the box class each time.
 */
#include "ui/WidgetWaitWindows.h"

#include "core/Log.h"
#include "ui/WaitForm.h"
#include "ui/WaitMsgBoxForm.h"

namespace ledvik {

void WidgetWaitWindows::Install() {
  static WidgetWaitWindows instance;
  // The static instance lives until the process ends, so the pointer handed over stays valid.
  SetWaitWindows(&instance);
}

void WidgetWaitWindows::ShowWaitMsgBox(const QString& message, int seconds, bool bold,
                                       const QString& buttonText) {
  TWaitMsgBoxForm::ShowWaitMsgBox(message, seconds, bold, buttonText);
}

bool WidgetWaitWindows::WaitMsgBoxOpen() const { return TWaitMsgBoxForm::Current() != nullptr; }

bool WidgetWaitWindows::WaitMsgBoxTimedOut() const { return TWaitMsgBoxForm::TimedOut(); }

bool WidgetWaitWindows::ShowWait(const QString& text) {
  if (T_WaitForm* form = T_WaitForm::Current()) return form->ShowWait(text);
  // Without a popup the step still answers true, so having no window does not look like a refusal.
  Log(QStringLiteral("<WaitForm>: ") + text);
  return true;
}

}  // namespace ledvik
