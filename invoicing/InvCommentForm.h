#pragma once
// "Számla megjegyzés": an invoice's comment text, centred on the desktop;
// the caller fills and reads meComment.
#include <QDialog>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace ledvik {

class TInvCommentForm : public QDialog {
  Q_OBJECT
 public:
  explicit TInvCommentForm(QWidget* parent = nullptr);
  QGroupBox* gbMain;
  QPlainTextEdit* meComment;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace ledvik
