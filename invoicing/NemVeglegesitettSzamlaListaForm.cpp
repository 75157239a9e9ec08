/*
 * Shows a list of invoice lines and asks whether to go on without them. ConfirmNotSelectedInvoices
 * is the way in: it fills the dialog's list, runs it and turns the dialog result into a bool.
 */
#include "invoicing/NemVeglegesitettSzamlaListaForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledvik {

TNemVeglegesitettSzamlaListaForm::TNemVeglegesitettSzamlaListaForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NemVeglegesitettSzamlaListaForm"));
  setWindowTitle(QStringLiteral("Számlák véglegesítése"));
  setMinimumSize(380, 250);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DialogText(this, QStringLiteral("A listában látható számlák nem lettek kijelölve véglegesítésre.")));
  lbList = InvoiceListGroup(this, layout, QStringLiteral("   Az alábbi számlák NEM lesznek véglegesítve   "));
  layout->addWidget(DialogText(this, QStringLiteral("Folytatja így a számlák véglegesítését?")));
  // btnOk and btnCancel are filled in by this call, so the connections must come after it.
  OkCancelButtonRow(this, layout, btnOk, QStringLiteral("Igen"), btnCancel, QStringLiteral("Nem"));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool ConfirmNotSelectedInvoices(const QStringList& lines, QWidget* parent, const TDialogRunner& run) {
  if (lines.isEmpty()) return true;
  TNemVeglegesitettSzamlaListaForm dialog(parent);
  dialog.lbList->addItems(lines);
  // Only the accepting button gives true. Escape and the window frame end in reject and so count
  // as "Nem".
  return RunDialog(dialog, run) == QDialog::Accepted;
}

}  // namespace ledvik
