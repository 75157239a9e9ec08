#pragma once
// "Kedvezmény tételhez varázsló": the value and unit (forint, days, percent)
// of one line's discount, opened by the cached invoice's header edit; the
// caller fills and reads the controls.
#include <QDialog>

class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

namespace ledvik {

class TInvDiscountWizardForm : public QDialog {
  Q_OBJECT
 public:
  explicit TInvDiscountWizardForm(QWidget* parent = nullptr);

  QGroupBox* gbDiscount;
  QSpinBox* edDiscountValue;
  QComboBox* cbDiscountKind;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

}  // namespace ledvik
