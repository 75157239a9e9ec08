/*
 * Asks how much of a payment goes into an overpayment. The caller fills the two labels, btnOkClick
 * accepts the dialog once the text reads as a whole number, and the caller then takes the amount
 * from edTulfiz.
 */
#include "accounts/BefizTulfizbeForm.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/AccountDialogs.h"
#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "ui/DialogButtons.h"

namespace ledvik {

TBefizTulfizbeForm::TBefizTulfizbeForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BefizTulfizbeForm"));
  setWindowTitle(QStringLiteral("Befizetés túlfizetésbe"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  lSzamla = new QLabel(this);
  lSzamla->setObjectName(QStringLiteral("lSzamla"));
  lBefizTeljes = new QLabel(this);
  lBefizTeljes->setObjectName(QStringLiteral("lBefizTeljes"));
  edTulfiz = DialogEdit(this, "edTulfiz");
  // The field starts as a valid number, so OK without any typing accepts the dialog with 0.
  edTulfiz->setText(QStringLiteral("0"));
  form->addRow(QStringLiteral("Számla:"), lSzamla);
  form->addRow(QStringLiteral("Teljes befizetés:"), lBefizTeljes);
  form->addRow(QStringLiteral("Túlfizetésbe:"), WithForint(this, edTulfiz));
  layout->addLayout(form);
  btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, btnOk, btnCancel);
  connect(btnOk, &QPushButton::clicked, this, &TBefizTulfizbeForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  CentreOnMainWindow(this);
}

void TBefizTulfizbeForm::btnOkClick() {
  int value = 0;
  // Only the form of the text is checked; the parsed value is dropped. Whoever reads edTulfiz
  // after OK converts the text again and applies any limit, because none is applied here.
  if (TryStrToInt(edTulfiz->text(), value)) {
    accept();
    return;
  }
  ShowErrorMessage(QStringLiteral("Adjon meg helyes összeget!"));
  edTulfiz->setFocus();
}

}  // namespace ledvik
