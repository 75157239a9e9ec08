/*
 * Shows the invoices whose issue date blocks finalisation and offers only the way back.
 * CheckWrongIssueDates fills and runs the dialog. Closing by button, Escape or window frame
 * depends on btnOk being enabled.
 */
#include "invoicing/NemjoKeltSzamlaLista.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledvik {

TNemjoKeltSzamlaLista::TNemjoKeltSzamlaLista(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NemjoKeltSzamlaLista"));
  setWindowTitle(QStringLiteral("Számlák véglegesítése"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  setMinimumSize(380, 250);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DialogText(this, QStringLiteral("A listában szereplő számlák keltezése dátuma nem a mai napra vagy")));
  layout->addWidget(DialogText(this, QStringLiteral("a legutóbb kiállított számla keltezése előttre esik.")));
  lbList = InvoiceListGroup(this, layout, QStringLiteral("   Helytelen keltezésű számlák   "));
  layout->addWidget(DialogText(this, QStringLiteral("A számlák nem véglegesíthetők. ")));
  btnOk = OkButtonRow(this, layout, QStringLiteral("Vissza az előnézeti listához"));
  // Connected to reject, which is virtual, so a click runs the override below. The dialog has no
  // accepting path.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::reject);
}

// Ignoring the event keeps the window open while btnOk is disabled.
void TNemjoKeltSzamlaLista::closeEvent(QCloseEvent* event) {
  if (btnOk->isEnabled())
    QDialog::closeEvent(event);
  else
    event->ignore();
}

// QDialog sends Escape here and not through closeEvent, so the same test is needed in both places.
void TNemjoKeltSzamlaLista::reject() {
  if (btnOk->isEnabled()) QDialog::reject();
}

bool CheckWrongIssueDates(const QStringList& lines, QWidget* parent, const TDialogRunner& run) {
  if (lines.isEmpty()) return true;
  TNemjoKeltSzamlaLista dialog(parent);
  dialog.lbList->addItems(lines);
  static_cast<void>(RunDialog(dialog, run));  // it can only go back to the preview list
  return false;
}

}  // namespace ledvik
