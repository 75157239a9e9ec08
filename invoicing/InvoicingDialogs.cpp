/*
 * Small building blocks for dialogs, each of which creates its widgets under a given parent and
 * adds them to the caller's layout where one is passed. Qt's parent ownership frees the widgets
 * with the dialog, so the returned pointers are valid only as long as it lives.
 */
#include "invoicing/InvoicingDialogs.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/DialogButtons.h"

namespace ledvik {

// An empty runner falls back to exec(), so callers can pass their member on without testing it.
int RunDialog(QDialog& dialog, const TDialogRunner& run) { return run ? run(dialog) : dialog.exec(); }

QLabel* DialogText(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

QPushButton* OkButtonRow(QDialog* dialog, QVBoxLayout* layout, const QString& caption) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  QPushButton* ok = NamedButton(dialog, "btnOk", caption);
  ok->setDefault(true);
  row->addWidget(ok);
  layout->addLayout(row);
  return ok;
}

QListWidget* InvoiceListGroup(QDialog* dialog, QVBoxLayout* layout, const QString& caption) {
  auto* group = new QGroupBox(caption, dialog);
  group->setObjectName(QStringLiteral("gbList"));
  auto* inner = new QVBoxLayout(group);
  auto* list = new QListWidget(group);
  list->setObjectName(QStringLiteral("lbList"));
  inner->addWidget(list);
  // Stretch 1 lets the list take the spare height when the dialog grows.
  layout->addWidget(group, 1);
  return list;
}

void OkCancelButtonRow(QDialog* dialog, QVBoxLayout* layout, QPushButton*& ok, const QString& okCaption,
                       QPushButton*& cancel, const QString& cancelCaption) {
  // Both references are set before the row is built, so the caller can connect the buttons on
  // return.
  ok = NamedButton(dialog, "btnOk", okCaption);
  cancel = NamedButton(dialog, "btnCancel", cancelCaption);
  AddOkCancelRow(layout, ok, cancel);
}

}  // namespace ledvik
