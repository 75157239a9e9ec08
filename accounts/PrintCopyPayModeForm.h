#pragma once
// "Másolat fizetési módja": the small question before an invoice is printed,
// exported or mailed from the current-accounts window, whether it goes out
// in its own pay-mode layout, as a transfer or as a cheque invoice, or not
// at all. Closing the window without a choice keeps the invoice's layout.
#include <QDialog>

class QPushButton;

namespace ledvik {

class TPrintCopyPayModeForm : public QDialog {
  Q_OBJECT
 public:
  // The window's answers (its modal results).
  enum Result : int { Same = QDialog::Rejected, Transfer = 10, Cheque = 11, Abort = 12 };

  explicit TPrintCopyPayModeForm(QWidget* parent = nullptr);

  void btnDefaultClick();
  void btnAtutalasClick();
  void btnCsekkClick();
  void btnCancelClick();

  QPushButton* btnDefault;
  QPushButton* btnAtutalas;
  QPushButton* btnCsekk;
  QPushButton* btnCancel;
};

// The pay mode an answer puts on the invoice: -1 keeps its own, 0 transfer,
// 1 cheque, -2 ends the output.
int CopyPayModeOf(int result);

}  // namespace ledvik
