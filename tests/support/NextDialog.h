#pragma once
// The next modal dialog of a type answered as the operator would, from a
// timer that looks at the active modal widget while the code under test runs
// the dialog's own event loop. ready (optional) holds the answer back until
// the dialog is in the state the operator waits for (a scan arrived).
#include <QApplication>
#include <QTimer>

#include <functional>

namespace ledvik::test {

template <class Dialog>
void AnswerNextDialog(std::function<void(Dialog&)> answer, std::function<bool(Dialog&)> ready = {}) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, answer, ready] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog || (ready && !ready(*dialog))) return;
    poll->stop();
    poll->deleteLater();
    answer(*dialog);
  });
  poll->start();
}

}  // namespace ledvik::test
