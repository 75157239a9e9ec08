/*
 * Builds the message shown after a single invoice is issued and turns its two buttons into a
 * dialog result. OK gives Accepted and the view button Rejected; TInvForm::btnPrintClick takes
 * anything but Accepted as the wish to see the invoice.
 */
#include "invoicing/EgyediSzamlaOKForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/DialogButtons.h"

namespace ledvik {

TEgyediSzamlaOKForm::TEgyediSzamlaOKForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EgyediSzamlaOKForm"));
  setWindowTitle(QStringLiteral("Egyedi számla kiállítás"));
  auto* layout = new QVBoxLayout(this);
  auto* bold = new QLabel(QStringLiteral("Az egyedi számla kiállítás sikeresen befejeződött!"), this);
  QFont f = bold->font();
  f.setBold(true);
  bold->setFont(f);
  layout->addWidget(bold);
  layout->addWidget(new QLabel(QStringLiteral("A \"Megtekintés\" gombra nyomva azonnal a számla előnézeti ablakra\n"
                                              "válthat, és megtekintheti a generált, egyedileg kiállított számlát."),
                               this));
  btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
  btnView = NamedButton(this, "btnView", QStringLiteral("Megtekintés"));
  AddOkCancelRow(layout, btnOk, btnView);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnView, &QPushButton::clicked, this, &QDialog::reject);
}

void TEgyediSzamlaOKForm::keyPressEvent(QKeyEvent* event) {
  // The base class would turn Escape into reject(), which the caller reads as "view it"; accepting
  // the event here keeps the dialog open.
  if (event->key() == Qt::Key_Escape) return event->accept();
  QDialog::keyPressEvent(event);
}

}  // namespace ledvik
