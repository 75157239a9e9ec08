/*
 * Prompts for a settlement's name and zip in a modal dialog that itself writes nothing: btnOKClick
 * looks for a duplicate before accepting, and AskNewCity then reads the two fields and has the
 * city made.
 */
#include "customers/NewCityForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/MessageBoxes.h"
#include "data/MySQLHandler.h"
#include "data/clients/Cities.h"
#include "data/clients/ClientData.h"

namespace ledvik {

TNewCityForm::TNewCityForm(TMySQLHandler& handler, QWidget* parent) : QDialog(parent), FHandler(handler) {
  setObjectName(QStringLiteral("NewCityForm"));
  setWindowTitle(QStringLiteral("Új település felvétele"));
  auto* form = new QFormLayout(this);
  edCity = new QLineEdit(this);
  edCity->setObjectName(QStringLiteral("edCity"));
  form->addRow(QStringLiteral("Név:"), edCity);
  edZIP = new QLineEdit(this);
  edZIP->setObjectName(QStringLiteral("edZIP"));
  form->addRow(QStringLiteral("Irányítózám:"), edZIP);
  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Mégsem"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  form->addRow(buttons);
  // OK goes through btnOKClick instead of straight to accept, so a duplicate keeps the dialog
  // open; cancelling closes at once, which AskNewCity turns into -1.
  connect(btnOK, &QPushButton::clicked, this, &TNewCityForm::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNewCityForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edCity->setFocus();
}

void TNewCityForm::btnOKClick() {
  if (FHandler.ClientData().CityExists(edCity->text(), edZIP->text())) {
    ShowWarningMessage(QStringLiteral("A megadott település már fel lett rögzítve a rendszerbe korábban!"));
    edCity->setFocus();
    return;
  }
  accept();
}

int AskNewCity(TMySQLHandler& handler, QWidget* parent) {
  TNewCityForm dialog(handler, parent);
  if (dialog.exec() != QDialog::Accepted) return -1;
  // exec has only hidden the dialog, so its fields can still be read. NewCity takes the zip first
  // while CityExists takes the name first; both are strings, so a swap would still compile.
  const int id = handler.Cities().NewCity(dialog.edZIP->text(), dialog.edCity->text());
  if (id <= 0) ShowPrefixedError(QStringLiteral("Sikertelen a település felvétele!") + QStringLiteral("\r\n") +
                                 handler.LastError());
  // After an error the value is still zero or less, which btnNewCityClick takes as no city made.
  return id;
}

}  // namespace ledvik
