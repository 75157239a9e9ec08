#pragma once
// "Megjegyzés fűzése a visszaállítási ponthoz": the comment of a new restore
// point, empty at every showing; the caller reads it after OK.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace ledvik {

class TVPCommentForm : public QDialog {
  Q_OBJECT
 public:
  explicit TVPCommentForm(QWidget* parent = nullptr);
  QPlainTextEdit* meComment;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace ledvik
