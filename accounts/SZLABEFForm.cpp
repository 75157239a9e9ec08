/*
 * Builds a dialog around a read-only table that starts with three columns and no rows; headings
 * and contents are put in through the public sgData.
 */
#include "accounts/SZLABEFForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounts/AccountDialogs.h"
#include "ui/DialogButtons.h"

namespace ledvik {

TSZLABEFForm::TSZLABEFForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SZLABEFForm"));
  setWindowTitle(QStringLiteral("SZLABEFForm"));
  resize(520, 360);
  auto* layout = new QVBoxLayout(this);
  sgData = new QTableWidget(0, 3, this);
  sgData->setObjectName(QStringLiteral("sgData"));
  sgData->verticalHeader()->hide();
  sgData->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(sgData, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  btnClose = NamedButton(this, "btnClose", QStringLiteral("Bezárás"));
  row->addWidget(btnClose);
  layout->addLayout(row);
  // The button ends the dialog with Accepted, while Escape gives Rejected; the table's contents
  // are the same either way.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace ledvik
