#pragma once
// The small modal dialogs of the current-accounts window: editing an
// overpayment, the booking data of an overpayment paid out, the part of a
// payment moved into an overpayment, the amount of a payment moved to the
// transfers list, and the invoice-against-payment grid. The caller creates,
// fills and shows them and reads their controls after OK; they write nothing
// to the database and check only what their OK states (a document-number
// confirmation, a whole number, an amount above 0).
#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace ledvik {

// "Túlfizetés szerkesztése": value, creditable remainder and source payment
// as integer texts, written by the caller before showing.
class TTulfizEditForm : public QDialog {
  Q_OBJECT
 public:
  explicit TTulfizEditForm(QWidget* parent = nullptr);
  QLineEdit* edTulfizValue;
  QLineEdit* edTulfizDec;
  QLineEdit* edBefizID;
  QPushButton* Button1;  // OK
  QPushButton* Button2;  // Mégsem
};

// "Túlfizetés kifizetése": booking date, document number and comment of an
// overpayment paid out by voucher or transfer.
class TTulfizKifizForm : public QDialog {
  Q_OBJECT
 public:
  explicit TTulfizKifizForm(QWidget* parent = nullptr);
  void FormShow();
  void Button2Click();
  QDateEdit* dtpKonyveles;
  QLineEdit* edBizonylatszam;
  QPlainTextEdit* meComment;
  QPushButton* Button2;  // OK
  QPushButton* Button1;  // Mégsem

 protected:
  void showEvent(QShowEvent* event) override;
};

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

// An empty three-column grid the caller fills (invoice against payment).
class TSZLABEFForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSZLABEFForm(QWidget* parent = nullptr);
  QTableWidget* sgData;
  QPushButton* btnClose;
};

}  // namespace ledvik
