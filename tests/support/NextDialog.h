#pragma once
// The next modal dialog of a type answered as the operator would, from a
// timer that looks at the active modal widget while the code under test runs
// the dialog's own event loop. ready (optional) holds the answer back until
// the dialog is in the state the operator waits for (a scan arrived).
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace ledvik::test {

// again: an answer the dialog did not take (it is still open, with nothing
// opened over it, half a second later) is given again, for an answer that
// closes the dialog and may be given twice (a file dialog's choice); the poll
// then ends when the answered dialog has closed.
template <class Dialog>
void AnswerNextDialog(std::function<void(Dialog&)> answer, std::function<bool(Dialog&)> ready = {},
                      bool again = false) {
  struct State {
    QPointer<Dialog> dialog;
    bool answered = false;
    QElapsedTimer since;
  };
  auto state = std::make_shared<State>();
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, answer, ready, again, state] {
    if (state->answered) {
      if (!state->dialog || !state->dialog->isVisible()) {
        poll->stop();
        poll->deleteLater();
        return;
      }
      if (state->since.elapsed() < 500 || QApplication::activeModalWidget() != state->dialog) return;
    }
    Dialog* dialog = state->answered ? state->dialog.data() : qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog || (ready && !ready(*dialog))) return;
    state->dialog = dialog;
    state->answered = true;
    state->since.restart();
    if (!again) {
      poll->stop();
      poll->deleteLater();
    }
    answer(*dialog);
  });
  poll->start();
}

// The next file dialog answered with that path, as if typed and confirmed.
// The path goes into the name field, as an operator may type it: the folder
// views fill in the background, and a row they had selected would stand as
// the choice before the typed name.
inline void ChooseInNextFileDialog(const QString& path) {
  AnswerNextDialog<QFileDialog>(
      [path](QFileDialog& d) {
        for (QAbstractItemView* view : d.findChildren<QAbstractItemView*>())
          if (view->selectionModel()) view->selectionModel()->clearSelection();
        if (auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(path);
        static_cast<QDialog&>(d).accept();  // "Megnyitás"/"Mentés", as the dialog's own button does
      },
      {}, true);
}

}  // namespace ledvik::test
