#pragma once
// The invoice window's item dialog: TTetelEditForm edits one line of the window's item list: quantity, net
// price, VAT, a gross price the net is derived from, and the comment, which
// the partner's telephone numbers can fill. It changes nothing itself: the
// caller reads edDB, edPrice, edAFA and meComment after OK. A Shift-press on
// the price shows the catalogue's purchase price until the button is
// released.
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace ledvik {

class TInvItem;

class TTetelEditForm : public QDialog {
  Q_OBJECT
 public:
  // phoneNumbers: the partner's numbers as the comment takes them (empty:
  // none); null: the button finds none.
  using TPhoneSource = std::function<QString(int clientId)>;
  explicit TTetelEditForm(TPhoneSource phoneNumbers = {}, QWidget* parent = nullptr);

  // purchasePrice: the catalogue's net purchase price of the line.
  void LoadItem(const TInvItem& item, int purchasePrice);
  int FClientId = 0;

  void PriceRule();
  void GrossRule();
  void VatRule();
  void btnClientPhoneNumbersClick();
  void btnOkClick();
  bool PriceIsMarked() const { return FPriceMarked; }  // orange: sold below the purchase price

  QSpinBox* edDB;
  QLineEdit* edPrice;
  QLabel* lBrutto;
  QSpinBox* edAFA;
  QSpinBox* edBrutto;
  QPlainTextEdit* meComment;
  QPushButton* btnClientPhoneNumbers;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  int FPurchasePrice = 0;
  double FSavedPrice = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TPhoneSource FPhoneNumbers;
  bool FPriceMarked = false;
  bool FPeeking = false;  // a Shift-press shows the purchase price
};

}  // namespace ledvik
