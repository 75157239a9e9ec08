/*
 * Builds one of two comment dialogs around the same memo and button pair, chosen by the use given
 * to the constructor and fixed from then on. The showing then differs by use as well: one clears
 * the memo, the other keeps it and takes care of position and focus.
 */
#include "ui/CommentForm.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/DialogButtons.h"

namespace ledvik {

TCommentForm::TCommentForm(TCommentUse use, QWidget* parent) : QDialog(parent), FUse(use) {
  auto* layout = new QVBoxLayout(this);
  if (FUse == TCommentUse::Invoice) {
    setObjectName(QStringLiteral("InvCommentForm"));
    setWindowTitle(QStringLiteral("Számla megjegyzés"));
    setMinimumSize(400, 170);
    gbMain = new QGroupBox(QStringLiteral("Megjegyzés"), this);
    gbMain->setObjectName(QStringLiteral("gbMain"));
    auto* inner = new QVBoxLayout(gbMain);
    meComment = new QPlainTextEdit(gbMain);
    inner->addWidget(meComment);
    layout->addWidget(gbMain, 1);
  } else {
    setObjectName(QStringLiteral("VPCommentForm"));
    setWindowTitle(QStringLiteral("Megjegyzés fűzése a visszaállítási ponthoz"));
    resize(420, 200);
    meComment = new QPlainTextEdit(this);
    layout->addWidget(meComment);
  }
  // Named after the branches, so the memo is found by the same name in both uses.
  meComment->setObjectName(QStringLiteral("meComment"));
  btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Mégsem"));
  AddOkCancelRow(layout, btnOk, btnCancel);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCommentForm::showEvent(QShowEvent* event) {
  // Cleared at showing, not at closing, so the caller can still read the text after OK; a text set
  // before the showing is lost.
  if (FUse == TCommentUse::RestorePoint) meComment->clear();
  QDialog::showEvent(event);
  // A restore point's dialog stays where the base handler put it. The move below must follow that
  // handler, which would otherwise position the dialog itself.
  if (FUse != TCommentUse::Invoice) return;
  // Centred on the desktop, not on its caller.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  meComment->setFocus();
}

}  // namespace ledvik
