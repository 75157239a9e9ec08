#pragma once
// The header edit of one cached invoice (pay mode, invoice mode, the three
// dates, the service period or none, the hidden balance), whose discount
// list opens TInvDiscountWizardForm for a line. The dialog holds only two
// rules of its own (the refusals of OK); the caller fills the controls, and
// after OK reads them and the discount list, which it stores. The discount list is hidden, so in use
// it carries each line's discount through unchanged.
#include <QDialog>

#include <deque>

#include "ui/PropertyTree.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace ledvik {

class TCachedInvoice;
class TSystemSettings;

class TInvEditForm : public QDialog {
  Q_OBJECT
 public:
  explicit TInvEditForm(TSystemSettings& settings, QWidget* parent = nullptr);

  // One property per line in line order: value and unit (0 forint, 1 days,
  // 2 percent) of the line's discount.
  void LoadDiscounts(const TCachedInvoice& invoice);
  // The period pickers are enabled exactly while the period is shown.
  void UpdateServicePeriodControls();
  void btnOkClick();
  // The discount of line index as the list holds it; false past the end.
  bool Discount(int index, int& value, int& unit) const;
  // The wizard for the discount property of line index (a double click).
  void EditDiscount(int index);

  bool FCorrection = false;  // set by the caller for a correction invoice

  QComboBox* cbPayMode;
  QComboBox* cbInvMode;
  QDateEdit* dtpSzamlaKelt;
  QDateEdit* dtpTeljDatum;
  QDateEdit* dtpFizHat;
  QRadioButton* rbSzolgIdo;
  QRadioButton* rbNoSzolgIdo;
  QDateEdit* dtpStart;
  QDateEdit* dtpEnd;
  QCheckBox* chkHideEgyenleg;
  QGroupBox* gbKedvezmeny;
  TVirtualPropertyTree* vstKedvezmeny;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 private:
  struct TDiscount {
    int value = 0;
    int unit = 0;
  };
  TSystemSettings& FSettings;
  std::deque<TDiscount> FDiscounts;  // the tree's fields point into these
};

}  // namespace ledvik
