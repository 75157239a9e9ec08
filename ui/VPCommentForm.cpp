/*
 * Collects a free-text comment in a dialog whose two buttons end it through accept and reject; the
 * text is wiped on showing, not on closing.
 */
#include "ui/VPCommentForm.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledvik {

TVPCommentForm::TVPCommentForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("VPCommentForm"));
  setWindowTitle(QStringLiteral("Megjegyzés fűzése a visszaállítási ponthoz"));
  auto* layout = new QVBoxLayout(this);
  meComment = new QPlainTextEdit(this);
  meComment->setObjectName(QStringLiteral("meComment"));
  layout->addWidget(meComment);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Mégsem"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  row->addWidget(btnOk);
  row->addWidget(btnCancel);
  layout->addLayout(row);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 200);
}

void TVPCommentForm::showEvent(QShowEvent* event) {
  // Accepting only hides the dialog, so the text stays readable for the caller; clearing here
  // keeps it from turning up again when the same object is shown next.
  meComment->clear();
  QDialog::showEvent(event);
}

}  // namespace ledvik
