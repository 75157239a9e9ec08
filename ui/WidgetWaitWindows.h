#pragma once
// The wait windows of the core's seam (core/WaitWindows.h) as real windows:
// the timed box and the current wait popup. Install() once the application
// object exists; the popup's text falls back to the log while there is none.
#include "core/WaitWindows.h"

namespace ledvik {

class WidgetWaitWindows : public WaitWindows {
 public:
  // Makes a process-wide instance the core's wait windows.
  static void Install();

  void ShowWaitMsgBox(const QString& message, int seconds, bool bold, const QString& buttonText) override;
  bool WaitMsgBoxOpen() const override;
  bool WaitMsgBoxTimedOut() const override;
  bool ShowWait(const QString& text) override;
};

}  // namespace ledvik
