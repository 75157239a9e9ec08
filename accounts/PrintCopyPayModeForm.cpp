/*
 * Asks with four buttons how an invoice's copy should be paid and returns the answer as the
 * dialog's result code. Each button ends the dialog through done() with its own value, which
 * CopyPayModeOf turns into a pay mode. Escape and the window's close button end in QDialog's
 * reject, whose code is the same as Same.
 */
#include "accounts/PrintCopyPayModeForm.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "ui/DialogButtons.h"
#include "ui/MainForm.h"

namespace ledvik {

// Without a parent the main window becomes the owner.
TPrintCopyPayModeForm::TPrintCopyPayModeForm(QWidget* parent) : QDialog(parent ? parent : MainForm()) {
  setObjectName(QStringLiteral("PrintCopyPayModeForm"));
  setWindowTitle(QStringLiteral("Másolat fizetési módja"));
  QFont tahoma(QStringLiteral("Tahoma"));
  // Set before the buttons are made, so that the font each one copies below already carries it and
  // only bold is added.
  setFont(tahoma);
  auto* layout = new QVBoxLayout(this);
  const auto button = [this, layout](const char* name, const QString& caption) {
    QPushButton* b = NamedButton(this, name, caption);
    QFont bold = b->font();
    bold.setBold(true);
    b->setFont(bold);
    b->setFixedSize(337, 41);
    layout->addWidget(b);
    return b;
  };
  btnDefault = button("btnDefault", QStringLiteral("Ugyanaz, mint az eredeti"));
  btnAtutalas = button("btnAtutalas", QStringLiteral("Átutalás"));
  btnCsekk = button("btnCsekk", QStringLiteral("Csekk"));
  btnCancel = button("btnCancel", QStringLiteral("Mégsem"));
  btnDefault->setDefault(true);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btnDefault, &QPushButton::clicked, this, &TPrintCopyPayModeForm::btnDefaultClick);
  connect(btnAtutalas, &QPushButton::clicked, this, &TPrintCopyPayModeForm::btnAtutalasClick);
  connect(btnCsekk, &QPushButton::clicked, this, &TPrintCopyPayModeForm::btnCsekkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TPrintCopyPayModeForm::btnCancelClick);
}

void TPrintCopyPayModeForm::btnDefaultClick() { done(Same); }
void TPrintCopyPayModeForm::btnAtutalasClick() { done(Transfer); }
void TPrintCopyPayModeForm::btnCsekkClick() { done(Cheque); }
void TPrintCopyPayModeForm::btnCancelClick() { done(Abort); }

int CopyPayModeOf(int result) {
  switch (result) {
    case TPrintCopyPayModeForm::Transfer: return 0;
    case TPrintCopyPayModeForm::Cheque: return 1;
    case TPrintCopyPayModeForm::Abort: return -2;
    // Takes Same, and also any code not listed above, so an unexpected result keeps the invoice's
    // own mode.
    default: return -1;
  }
}

}  // namespace ledvik
