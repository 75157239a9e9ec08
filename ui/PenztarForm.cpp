/*
 * Offers the cash desks and writes the chosen one into the settings. The constructor fills the
 * list, each row carrying its desk's id, and OK or a double click looks that id up again for the
 * ledger code and name. Cancelling rejects the dialog and leaves the settings untouched.
 */
#include "ui/PenztarForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/SystemSettings.h"
#include "data/admin/CashDesks.h"

namespace ledvik {

TPenztarForm::TPenztarForm(TCashDesks* desks, TSystemSettings* settings, QWidget* parent)
    : QDialog(parent), FDesks(desks), FSettings(settings) {
  setObjectName(QStringLiteral("PenztarForm"));
  setWindowTitle(QStringLiteral("Pénztár kiválasztása"));
  resize(448, 239);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral(
      "Vássza ki, hogy melyik pénztárhoz kell könyvelni a pénztárbizonylatos befizetéseket:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13px;"));
  lbPenztar = new QListWidget(this);
  lbPenztar->setObjectName(QStringLiteral("lbPenztar"));
  lbPenztar->setStyleSheet(QStringLiteral("font-size: 13px;"));
  btnOK = new QPushButton(QStringLiteral("Tovább"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Kilépés a programból"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addWidget(Label1);
  layout->addWidget(lbPenztar, 1);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TPenztarForm::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TPenztarForm::btnCancelClick);
  connect(lbPenztar, &QListWidget::itemDoubleClicked, this, &TPenztarForm::btnOKClick);
  FillList(ReadCashDesks());
}

// A null data object and a failed query both give an empty list, so a caller cannot tell them from
// a table without desks.
QList<QPair<int, QString>> TPenztarForm::ReadCashDesks() {
  QList<QPair<int, QString>> desks;
  QList<TCashDesk> read;
  if (!FDesks || !FDesks->List(read)) return desks;
  for (const TCashDesk& desk : read) desks.append({desk.id, desk.name});
  return desks;
}

// The code and name are written only on success; on false they keep what the caller put in.
bool TPenztarForm::ReadCashDesk(int id, QString& code, QString& name) {
  TCashDesk desk;
  if (!FDesks || !FDesks->ById(id, desk)) return false;
  code = desk.ledgerCode;
  name = desk.name;
  return true;
}

void TPenztarForm::FillList(const QList<QPair<int, QString>>& desks) {
  lbPenztar->clear();
  for (const auto& desk : desks) {
    // Passing the list as parent appends the item and makes the list its owner. The id travels in
    // UserRole because names need not be unique.
    auto* item = new QListWidgetItem(desk.second, lbPenztar);
    item->setData(Qt::UserRole, desk.first);
  }
  lbPenztar->setCurrentRow(-1);
}

// Clears the choice at each showing, so that a desk is booked to only after the operator has
// picked it.
void TPenztarForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  lbPenztar->clearSelection();
  lbPenztar->setCurrentRow(-1);
}

void TPenztarForm::btnOKClick() {
  QListWidgetItem* chosen = lbPenztar->currentItem();
  // Qt keeps the current row and the selection apart: a row can be current without being selected,
  // and such a row does not count as chosen.
  if (!chosen || !chosen->isSelected()) {
    ShowErrorMessage(QStringLiteral("Válasszon ki pénztárat!"));
    return;
  }
  QString code, name;
  // When the desk cannot be read or there is no settings object, neither field is changed. The
  // operator is told that payments will not be booked to a desk, and the dialog still closes with
  // OK so that the start-up can go on.
  if (ReadCashDesk(chosen->data(Qt::UserRole).toInt(), code, name) && FSettings) {
    FSettings->FCashDeskCode = code;
    FSettings->FCashDeskName = name;
  } else {
    ShowErrorMessage(QStringLiteral("Adatbázis hiba! A pénztári befizetések nem lesznek pénztárhoz könyvelve!"));
  }
  accept();
}

void TPenztarForm::btnCancelClick() { reject(); }

}  // namespace ledvik
