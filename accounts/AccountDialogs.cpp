/*
 * Makes the small controls that the account dialogs share and places a dialog over the middle of
 * the main window.
 */
#include "accounts/AccountDialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "ui/MainForm.h"

namespace ledvik {

QLineEdit* DialogEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QPlainTextEdit* CommentMemo(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QStringLiteral("meComment"));
  memo->setTabChangesFocus(true);
  return memo;
}

QWidget* WithForint(QWidget* parent, QWidget* edit, QWidget* after) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  // The layout makes edit a child of box, whatever its parent was.
  row->addWidget(edit);
  row->addWidget(new QLabel(QStringLiteral("Ft"), box));
  if (after) row->addWidget(after);
  row->addStretch(1);
  return box;
}

void CentreOnMainWindow(QDialog* dialog) {
  // A 200 x 100 dialog has its rect centre at (99, 49), so a main window centred at (500, 400)
  // puts its corner at (401, 351); size the dialog before calling.
  if (QWidget* main = MainForm()) dialog->move(main->geometry().center() - dialog->rect().center());
}

}  // namespace ledvik
