#pragma once
// A comment asked in a dialog: a memo with "OK" and "Mégsem"; the caller reads
// meComment after OK. An invoice's comment ("Számla megjegyzés") sits in a
// frame the caller may retitle, keeps the text the caller filled in, and
// shows centred on the desktop with the memo focused; a new restore point's
// comment has no frame and starts empty at every showing. Each use keeps its
// object name (InvCommentForm, VPCommentForm), which tests and the stored
// layouts find it by.
#include <QDialog>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace ledvik {

enum class TCommentUse { Invoice, RestorePoint };

class TCommentForm : public QDialog {
  Q_OBJECT
 public:
  explicit TCommentForm(TCommentUse use, QWidget* parent = nullptr);
  QGroupBox* gbMain = nullptr;  // the invoice comment's frame; null for a restore point's
  QPlainTextEdit* meComment;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const TCommentUse FUse;
};

}  // namespace ledvik
