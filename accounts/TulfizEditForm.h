#pragma once
// A small modal dialog of the current-accounts window; the caller creates,
// fills and shows it and reads its controls after OK. It writes nothing to
// the database.
#include <QDialog>

class QLineEdit;
class QPushButton;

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

}  // namespace ledvik
