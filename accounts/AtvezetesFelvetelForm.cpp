/*
 * Asks for the amount and the comment with which part of a payment is moved to another current
 * account. The constructor builds the controls, Prepare fills them from FMaximum, and btnOKClick
 * accepts only a whole amount from 1 up to FMaximum. FMaximum has to be set before Prepare runs,
 * because the suggested amount and the limit shown beside it are copied from it at that moment.
 */
#include "accounts/AtvezetesFelvetelForm.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/AccountDialogs.h"
#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "ui/DialogButtons.h"

namespace ledvik {

TAtvezetesFelvetelForm::TAtvezetesFelvetelForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AtvezetesFelvetelForm"));
  setWindowTitle(QStringLiteral("Befizetés átvezetése másik folyószámlára"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edSum = DialogEdit(this, "edSum");
  lMax = new QLabel(QStringLiteral("(Maximum: 0 Ft)"), this);
  lMax->setObjectName(QStringLiteral("lMax"));
  meComment = CommentMemo(this);
  form->addRow(QStringLiteral("Összeg:"), WithForint(this, edSum, lMax));
  form->addRow(QStringLiteral("Megjegyzés:"), meComment);
  layout->addLayout(form);
  btnOK = NamedButton(this, "btnOK", QStringLiteral("OK"));
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, btnOK, btnCancel);
  connect(btnOK, &QPushButton::clicked, this, &TAtvezetesFelvetelForm::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  CentreOnMainWindow(this);
}

void TAtvezetesFelvetelForm::Prepare() {
  meComment->clear();
  edSum->setText(QString::number(FMaximum));
  lMax->setText(QStringLiteral("( Maximum: ") + QString::number(FMaximum) + QStringLiteral(" Ft)"));
}

void TAtvezetesFelvetelForm::btnOKClick() {
  // Text that is no whole number becomes 0 and so ends at the last error. With FMaximum at 5000,
  // "5000" is accepted, "5001" gets the limit message, and "0" or "abc" gets the wrong-amount
  // message.
  const int amount = StrToIntDef(edSum->text().trimmed(), 0);
  // More than is left of the payment would move money that is not there.
  if (amount > FMaximum) {
    ShowErrorMessage(QStringLiteral("Az átvezetett összeg nem lehet nagyobb a befizetésből átvezethető összegnél (") +
                     QString::number(FMaximum) + QStringLiteral(" Ft)!"));
    edSum->setFocus();
    return;
  }
  if (amount > 0) {
    accept();
    return;
  }
  ShowErrorMessage(QStringLiteral("Hibás összeget adott meg!"));
  edSum->setFocus();
}

}  // namespace ledvik
