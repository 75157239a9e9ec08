/*
 * Makes push buttons whose object name is set apart from the caption, and adds a row whose leading
 * stretch takes the spare width, keeping both buttons at its right end.
 */
#include "ui/DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace ledvik {

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

void AddOkCancelRow(QBoxLayout* layout, QPushButton* ok, QPushButton* cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  ok->setDefault(true);
}

}  // namespace ledvik
