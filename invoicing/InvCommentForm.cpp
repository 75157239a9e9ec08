/*
 * Builds a small modal editor around one text box and places it in the middle of the screen each
 * time it is shown. OK and cancel just set the dialog result; the text stays in meComment for the
 * caller.
 */
#include "invoicing/InvCommentForm.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "invoicing/InvoicingDialogs.h"

namespace ledvik {

TInvCommentForm::TInvCommentForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("InvCommentForm"));
  setWindowTitle(QStringLiteral("Számla megjegyzés"));
  setMinimumSize(400, 170);
  auto* layout = new QVBoxLayout(this);
  gbMain = new QGroupBox(QStringLiteral("Megjegyzés"), this);
  gbMain->setObjectName(QStringLiteral("gbMain"));
  auto* inner = new QVBoxLayout(gbMain);
  meComment = new QPlainTextEdit(gbMain);
  meComment->setObjectName(QStringLiteral("meComment"));
  inner->addWidget(meComment);
  layout->addWidget(gbMain, 1);
  OkCancelButtonRow(this, layout, btnOk, QStringLiteral("OK"), btnCancel, QStringLiteral("Mégsem"));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TInvCommentForm::showEvent(QShowEvent* event) {
  // The base class comes first because it may place the dialog itself. On a free area of 1920 x
  // 1040 a 400 x 170 dialog then moves to (760, 435).
  QDialog::showEvent(event);
  // Centred on the desktop, not on its caller.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  meComment->setFocus();
}

}  // namespace ledvik
