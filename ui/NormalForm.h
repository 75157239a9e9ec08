#pragma once
// Base of the plain work windows (multiple-document children that are not list
// windows). Its show handler (FormShow) runs once, when the window is first
// shown: the frame showing its form again (maximised, restored, another
// window maximised over it) is no new showing and resets nothing. It restores
// the operator's placement then, stores it when the window closes, frees the
// window on close, and writes log lines prefixed with the window name (its
// object name).
#include <QWidget>

class QFrame;

namespace ledvik {

class TAncientNormalForm : public QWidget {
  Q_OBJECT
 public:
  // name: the window name, used as object name, log prefix and settings key.
  TAncientNormalForm(const QString& name, QWidget* parent = nullptr);

  void Log(const QString& text) const;

 protected:
  // Descendants that override these call the base first.
  virtual void FormShow();
  virtual void FormClose();

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  bool FBoundsRestored = false;
  bool FShown = false;
  QFrame* Panel99;  // hidden; descendants lay their own controls over it
};

}  // namespace ledvik
