#pragma once
// "Új egyszeri tétel felvétele": a one-off item of a contract, billed once
// by the invoice whose service period holds its date.
#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace ledvik {

class TAddItemOnceForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAddItemOnceForm(QWidget* parent = nullptr);

  // Checks the fields (name, price, count) and closes with OK.
  void btnOkClick();

  QLineEdit* edName;
  QLineEdit* edKod;
  QLineEdit* edPrice;
  QLineEdit* edMertekegyseg;
  QSpinBox* edAFA;
  QLineEdit* edPiece;
  QPlainTextEdit* meTetelComment;
  QDateEdit* dtpIdopont;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

}  // namespace ledvik
