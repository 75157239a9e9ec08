#pragma once
// Base of the plain work windows (multiple-document children that are not list
// windows). It restores the operator's placement on the first showing only,
// stores it when the window closes, frees the window on close, and writes log
// lines prefixed with the window name (its object name).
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
  QFrame* Panel99;  // hidden; descendants lay their own controls over it
};

}  // namespace ledvik
