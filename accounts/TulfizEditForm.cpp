/*
 * Builds a dialog of three text fields with an OK and a cancel button. It neither fills, checks
 * nor converts the texts, so whoever shows it has to validate them after OK.
 */
#include "accounts/TulfizEditForm.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/AccountDialogs.h"
#include "ui/DialogButtons.h"

namespace ledvik {

TTulfizEditForm::TTulfizEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TulfizEditForm"));
  setWindowTitle(QStringLiteral("Túlfizetés szerkesztése"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edTulfizValue = DialogEdit(this, "edTulfizValue");
  edTulfizDec = DialogEdit(this, "edTulfizDec");
  edBefizID = DialogEdit(this, "edBefizID");
  form->addRow(QStringLiteral("Összeg:"), edTulfizValue);
  form->addRow(QStringLiteral("Jóváírható:"), edTulfizDec);
  form->addRow(QStringLiteral("Befiz ID:"), edBefizID);
  layout->addLayout(form);
  Button1 = NamedButton(this, "Button1", QStringLiteral("OK"));
  Button2 = NamedButton(this, "Button2", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, Button1, Button2);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  // Cancelling does not restore the fields: they still hold what was typed, so the result code has
  // to be checked before they are read.
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace ledvik
