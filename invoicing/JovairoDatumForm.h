#pragma once
// "Jóváíró számla dátumai", asked by the credit operation.
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace ledvik {

// The credit note's performance and due dates, beside the credited
// invoice's; however it closes, the caller reads both pickers.
class TJovairoDatumForm : public QDialog {
  Q_OBJECT
 public:
  explicit TJovairoDatumForm(QWidget* parent = nullptr);
  QLabel* lKeltezes;
  QDateEdit* dtpTeljesites;
  QLabel* lTeljesites;
  QDateEdit* dtpFizhat;
  QLabel* lFizhat;
  QPushButton* btnOk;
};

}  // namespace ledvik
