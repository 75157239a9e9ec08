/*
 * Turns the program's message requests into modal QMessageBox dialogs and the clicked button into
 * an answer. Both present calls block in exec() until the box closes while events keep running, so
 * they need the QApplication and belong on its GUI thread.
 */
#include "ui/QtMessageBoxPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ledvik {

namespace {

QMessageBox::Icon IconOf(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error: return QMessageBox::Critical;
    case BoxKind::Information: return QMessageBox::Information;
    case BoxKind::Warning: return QMessageBox::Warning;
    case BoxKind::Question: return QMessageBox::Question;
  }
  // A kind without a case above gets a box with no icon.
  return QMessageBox::NoIcon;
}

}  // namespace

// Answers true only when a question was closed with Yes; the other kinds answer false.
bool QtMessageBoxPresenter::Present(BoxKind kind, const QString& caption, const QString& text) {
  // The texts carry CR LF line ends; the dialog wants plain line feeds.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(IconOf(kind), caption, shown, QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.setObjectName(QStringLiteral("MessageBox"));
  // Keeps Qt from reading a text that contains tags as rich text.
  box.setTextFormat(Qt::PlainText);
  if (kind != BoxKind::Question) {
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    box.setDefaultButton(ok);
    // Escape and closing the window count as this button.
    box.setEscapeButton(ok);
    box.exec();
    return false;
  }
  QPushButton* yes = box.addButton(QStringLiteral("&Igen"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("&Nem"), QMessageBox::NoRole);
  yes->setObjectName(QStringLiteral("btnYes"));
  no->setObjectName(QStringLiteral("btnNo"));
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

BoxAnswer QtMessageBoxPresenter::PresentYesNoCancel(const QString& caption, const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(QMessageBox::Question, caption, shown, QMessageBox::NoButton, QApplication::activeWindow());
  box.setObjectName(QStringLiteral("MessageBox"));
  box.setTextFormat(Qt::PlainText);
  QPushButton* yes = box.addButton(QStringLiteral("&Igen"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("&Nem"), QMessageBox::NoRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Mégsem"), QMessageBox::RejectRole);
  yes->setObjectName(QStringLiteral("btnYes"));
  no->setObjectName(QStringLiteral("btnNo"));
  cancel->setObjectName(QStringLiteral("btnCancel"));
  box.setDefaultButton(yes);
  box.setEscapeButton(cancel);
  box.exec();
  // Escape clicks the escape button, Mégsem, so it falls through both tests to Cancel.
  if (box.clickedButton() == yes) return BoxAnswer::Yes;
  if (box.clickedButton() == no) return BoxAnswer::No;
  return BoxAnswer::Cancel;
}

void InstallQtMessageBoxes() {
  // Only the address is handed over, so the object is static and outlives the calls made through
  // it.
  static QtMessageBoxPresenter presenter;
  SetMessageBoxPresenter(&presenter);
}

}  // namespace ledvik
