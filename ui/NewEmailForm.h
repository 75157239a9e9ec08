#pragma once
// The compose dialog for sending a document or message to a customer:
// addresses (comma list), subject, body and the attachment list. It closes
// with OK only after the operator confirmed, at least one address was given,
// every address is valid and the subject is not empty; the caller reads the
// fields back.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ledvik {

// The addresses of the field: comma text, empty entries dropped.
QStringList EmailAddressList(const QString& field);
bool IsValidEmailAddress(const QString& address);

class TNewEmailForm : public QDialog {
  Q_OBJECT
 public:
  explicit TNewEmailForm(QWidget* parent = nullptr);

  void btnOkClick();
  void btnCancelClick();

  QLineEdit* edAddress;
  QCheckBox* chkSaveEmailToClient;
  QLineEdit* edSubject;
  QPlainTextEdit* meBody;
  QListWidget* lbFiles;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Warn(const QString& text, QWidget* field);
};

}  // namespace ledvik
