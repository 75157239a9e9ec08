#pragma once
// A small modal dialog of the current-accounts window; the caller creates,
// fills and shows it and reads its controls after OK. It writes nothing to
// the database.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ledvik {

// "Befizetés túlfizetésbe": the part of a payment to move into an overpayment.
class TBefizTulfizbeForm : public QDialog {
  Q_OBJECT
 public:
  explicit TBefizTulfizbeForm(QWidget* parent = nullptr);
  void btnOkClick();
  QLabel* lSzamla;
  QLabel* lBefizTeljes;
  QLineEdit* edTulfiz;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

}  // namespace ledvik
