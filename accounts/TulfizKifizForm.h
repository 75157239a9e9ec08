#pragma once
// A small modal dialog of the current-accounts window; the caller creates,
// fills and shows it and reads its controls after OK. It writes nothing to
// the database.
#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace ledvik {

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

}  // namespace ledvik
