#pragma once
// "Másik adminisztrátor kiválasztása": one of the active users, read from the
// data handler when the dialog shows; OK asks for a choice.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QShowEvent;

namespace ledvik {

class TMySQLHandler;

class TSelectNewAdminForm : public QDialog {
  Q_OBJECT
 public:
  // users: the data handler's user list; null or a failed read leaves it empty.
  explicit TSelectNewAdminForm(TMySQLHandler* users, QWidget* parent = nullptr);
  int FSelectedUserId = 0;  // set before showing; the chosen one after OK
  QLabel* lbUsers;
  QComboBox* cbUsers;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void FormShow();
  void btnOkClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TMySQLHandler* FUsers;
};

}  // namespace ledvik
