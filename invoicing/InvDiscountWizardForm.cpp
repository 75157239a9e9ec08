/*
 * Builds a two-field dialog for a discount's amount and unit, and leaves checking to its caller.
 * TInvEditForm::EditDiscount sets both controls, runs the dialog and reads them back after OK.
 */
#include "invoicing/InvDiscountWizardForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

#include "ui/DialogButtons.h"

namespace ledvik {

TInvDiscountWizardForm::TInvDiscountWizardForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("InvDiscountWizardForm"));
  setWindowTitle(QStringLiteral("Kedvezmény tételhez varázsló"));
  auto* layout = new QVBoxLayout(this);
  gbDiscount = new QGroupBox(this);
  gbDiscount->setObjectName(QStringLiteral("gbDiscount"));
  auto* fields = new QFormLayout(gbDiscount);
  edDiscountValue = new QSpinBox(gbDiscount);
  edDiscountValue->setObjectName(QStringLiteral("edDiscountValue"));
  // A spin box goes from 0 to 99 by default and would cut a larger discount down as soon as the
  // caller set it.
  edDiscountValue->setRange(INT_MIN, INT_MAX);
  cbDiscountKind = new QComboBox(gbDiscount);
  cbDiscountKind->setObjectName(QStringLiteral("cbDiscountKind"));
  // The position is the unit's number, so the order is fixed: 0 forint, 1 days, 2 percent.
  cbDiscountKind->addItems({QStringLiteral("Forint"), QStringLiteral("Nap"), QStringLiteral("Százalék")});
  fields->addRow(QStringLiteral("Értéke:"), edDiscountValue);
  fields->addRow(QStringLiteral("Egysége:"), cbDiscountKind);
  layout->addWidget(gbDiscount);
  btnOK = NamedButton(this, "btnOK", QStringLiteral("OK"));
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, btnOK, btnCancel);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace ledvik
