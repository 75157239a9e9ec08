#pragma once
// A small modal dialog of the current-accounts window; the caller creates,
// fills and shows it and reads its controls after OK. It writes nothing to
// the database.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ledvik {

// "Befizetés átvezetése másik folyószámlára": amount and comment of a payment
// moved into the transfers list: above 0 and not above the payment's amount.
class TAtvezetesFelvetelForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAtvezetesFelvetelForm(QWidget* parent = nullptr);
  void Prepare();
  void btnOKClick();
  int FMaximum = 0;  // forints: what is left of the payment to move
  QLineEdit* edSum;
  QLabel* lMax;
  QPlainTextEdit* meComment;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

}  // namespace ledvik
