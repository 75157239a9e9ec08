#pragma once
// A window's timers as a busy machine leaves them when the test takes over:
// every timer running fires once (the first load, the controls' states, the
// caption), and then none fires again, not in the test's own event loops nor
// in the waits a save makes for the server agent, until the test calls its
// handler. What a test reads then does not hang on how fast the machine is.
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

namespace ledvik::test {

inline void TickOnceThenHold(QObject& window) {
  const QList<QTimer*> timers = window.findChildren<QTimer*>();
  for (QTimer* timer : timers)
    if (timer->isActive()) timer->start(0);
  QCoreApplication::processEvents();
  for (QTimer* timer : timers) timer->stop();
}

}  // namespace ledvik::test
