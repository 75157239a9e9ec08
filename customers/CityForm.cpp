/*
 * Shows the cities in an editable list and offers a small dialog for adding one from elsewhere.
 * LoadList fills FRows; picking a row copies it into the edit fields and records both the original
 * texts and the row's id, against which validation and saving then work. Whether the
 * installation's cities are its own is asked of the settings, and decides both the menu items and
 * the state of the fields. The dialog only collects and checks a name and zip; AskNewCity does the
 * insert after it is accepted.
 */
#include "customers/CityForm.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

#include "core/MessageBoxes.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/clients/Cities.h"
#include "data/clients/ClientData.h"

namespace ledvik {

namespace {
// Positions in a loaded row, and also columns of the list view: EditItem compares the current
// column with kZip. The order must therefore match both the AddColumn calls and the rows
// LoadCities delivers.
enum Column { kId = 0, kZip = 1, kName = 2, kUser = 3 };
const QString kUnknown = QStringLiteral("<ismeretlen>");

bool NodrelOwnsCities(TMySQLHandler& h) { return h.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() > 0; }
}  // namespace

bool IsValidCityZip(const QString& zip) {
  // Built once, at the first call. "1011" matches; an empty text, "10a1" and a text of ten digits
  // do not.
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}$"));
  return pattern.match(zip).hasMatch();
}

TCityForm::TCityForm(TMySQLHandler& handler, bool editable, QWidget* parent)
    : TAncientListForm(QStringLiteral("CityForm"), parent), FHandler(handler) {
  setWindowTitle(QStringLiteral("Irányítószámok"));
  FEditable = editable;
  AddColumn(QStringLiteral("Azonosító"), 70);
  AddColumn(QStringLiteral("Irányítószám"), 90);
  AddColumn(QStringLiteral("Város neve"), 220);
  AddColumn(QStringLiteral("Felhasználó"), 160);
  auto* form = new QFormLayout(Panel2);
  lIrszam = new QLabel(QStringLiteral("Irányítószám:"), Panel2);
  edIrszam = new QLineEdit(Panel2);
  edIrszam->setObjectName(QStringLiteral("edIrszam"));
  edIrszam->setMaxLength(6);
  edIrszam->setToolTip(QStringLiteral("Max. hossz: 6 karakter"));
  form->addRow(lIrszam, edIrszam);
  lCity = new QLabel(QStringLiteral("Város neve:"), Panel2);
  edCity = new QLineEdit(Panel2);
  edCity->setObjectName(QStringLiteral("edCity"));
  edCity->setMaxLength(255);
  edCity->setToolTip(QStringLiteral("Max. hossz: 255 karakter"));
  form->addRow(lCity, edCity);
  lbUser = new QLabel(Panel2);
  lbUser->setObjectName(QStringLiteral("lbUser"));
  form->addRow(QStringLiteral("Felvette:"), lbUser);
  lbID = new QLabel(Panel2);
  lbID->setObjectName(QStringLiteral("lbID"));
  lbID->hide();
  // One validator serves both fields and tells them apart by the descriptor's control. The change
  // handler only raises FDataChanged, which NewItem and EditItem lower again.
  const auto validator = [this](TControlDescriptor* d) { return ValidateControl(d); };
  const auto changed = [this](QObject*) { FDataChanged = true; };
  AddControlDescriptor(lIrszam, edIrszam, TControlDescriptor::ckEdit, validator, changed);
  AddControlDescriptor(lCity, edCity, TControlDescriptor::ckEdit, validator, changed);
}

void TCityForm::showEvent(QShowEvent* event) {
  TAncientListForm::showEvent(event);
  // Read at every showing, so a changed binding takes effect when the window is next opened. Only
  // adding and deleting are switched here; the fields follow through ValidateControl.
  const bool own = !NodrelOwnsCities(FHandler);
  miNewItem->setEnabled(own);
  miDeleteItem->setEnabled(own);
}

void TCityForm::LoadList() {
  FRows.clear();
  if (!FHandler.ClientData().LoadCities(&FRows)) {
    // Drops whatever a failed load may have left, so the list shows no partial result. RowsChanged
    // follows in both cases.
    FRows.clear();
    ShowPrefixedError(QStringLiteral("Sikertelen a városok betöltése az adatbázisból!"));
  }
  RowsChanged();
}

// Empties the fields and makes the empty text their original, so that anything typed afterwards
// counts as a change. Id 0 stands for no existing row.
void TCityForm::DoClearControls() {
  EnableDescriptors(false);
  edIrszam->clear();
  edCity->clear();
  EnableDescriptors(true);
  SetOriginalText(edIrszam, QString());
  SetOriginalText(edCity, QString());
  lbUser->setText(kUnknown);
  lbID->setText(kUnknown);
  FEditedId = 0;
}

void TCityForm::DoDrawItem(TMySQLRow* row) {
  // The texts are replaced while the descriptors are off. The originals are set afterwards from
  // the same row, so a freshly drawn city compares as unchanged.
  EnableDescriptors(false);
  edIrszam->setText(TextAt(row, kZip));
  edCity->setText(TextAt(row, kName));
  EnableDescriptors(true);
  SetOriginalText(edIrszam, TextAt(row, kZip));
  SetOriginalText(edCity, TextAt(row, kName));
  lbUser->setText(TextAt(row, kUser));
  lbID->setText(TextAt(row, kId));
  FEditedId = IntAt(row, kId);
}

void TCityForm::NewItem() {
  DoClearControls();
  FIsNew = true;
  // Must follow DoClearControls: lowered last, the flag speaks only of what the user does from
  // here on.
  FDataChanged = false;
  edIrszam->setFocus();
}

void TCityForm::EditItem(TMySQLRow* row) {
  DoDrawItem(row);
  FDataChanged = false;
  // The focus goes to the field of the cell the user was on: the zip column leads to the zip, any
  // other column to the name.
  if (vsList->currentIndex().column() == kZip)
    edIrszam->setFocus();
  else
    edCity->setFocus();
  FIsNew = false;
}

// Ownership is tested first, so with Nodrel's cities the content is not judged at all. Otherwise
// an invalid text outranks a changed one: with the original "1011", "10a" is invalid, "1012"
// changed and "1011" unchanged.
int TCityForm::ValidateControl(TControlDescriptor* d) {
  if (NodrelOwnsCities(FHandler)) return TControlDescriptor::dsNotApplicable;
  if (d->FControl == edIrszam) {
    const QString zip = edIrszam->text();
    if (!IsValidCityZip(zip)) return TControlDescriptor::dsInvalid;
    return zip != d->FOriginalText ? TControlDescriptor::dsChanged : TControlDescriptor::dsUnchanged;
  }
  const QString name = edCity->text();
  if (name.isEmpty()) return TControlDescriptor::dsInvalid;
  return name != d->FOriginalText ? TControlDescriptor::dsChanged : TControlDescriptor::dsUnchanged;
}

// Looks only for missing texts, the name before the zip, and reports the first one; the form of
// the zip is judged in ValidateControl.
bool TCityForm::CheckFields() {
  if (edCity->text().isEmpty()) {
    ShowFieldError(QStringLiteral("Nem adott meg városnevet!"), edCity);
    return false;
  }
  if (edIrszam->text().isEmpty()) {
    ShowFieldError(QStringLiteral("Nem adott meg irányítószámot!"), edIrszam);
    return false;
  }
  return true;
}

bool TCityForm::SaveNewItem() {
  if (!CheckFields()) return false;
  // Made with its values in one statement: a refused city leaves no empty row.
  const int id = FHandler.Cities().NewCity(edIrszam->text(), edCity->text());
  AddAppLog(QStringLiteral("city added"), 2);
  if (id <= 0) return false;
  // Remembers the new row's id as the selected one; after a refused insert the earlier selection
  // stays.
  FSelectedId = id;
  return true;
}

bool TCityForm::SaveItem() {
  if (!CheckFields()) return false;
  // FEditedId was set by DoDrawItem when the row was opened, and names the row to update.
  const bool ok = FHandler.ClientData().UpdateCity(edIrszam->text(), edCity->text(), FEditedId);
  AddAppLog(QStringLiteral("city saved"), 2);
  return ok;
}

bool TCityForm::DeleteItem(TMySQLRow* row) {
  const int id = IntAt(row, kId);
  // References are tested before the question, so the user is not asked to confirm a deletion that
  // cannot happen. A reference, a "no" and a failed delete all answer false.
  if (!FHandler.ClientData().CanDeleteCity(id)) {
    ShowPrefixedError(QStringLiteral("A város nem törölhető, mert hivatkozás található rá az adatbázisban!"));
    return false;
  }
  if (!AskYesNo(QStringLiteral("Biztosan törölni akarja a települést az adatbázisból?"))) return false;
  if (!FHandler.ClientData().DeleteCity(id)) return false;
  AddAppLog(QStringLiteral("city deleted"), 2);
  return true;
}

// ---------------------------------------------------------------- the dialog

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
  // Enter in either field presses OK.
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Mégsem"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  form->addRow(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TNewCityForm::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNewCityForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edCity->setFocus();
}

// Turns down a city already recorded with this name and zip and keeps the dialog open for
// correction. Accepting writes nothing to the database.
void TNewCityForm::btnOKClick() {
  if (FHandler.ClientData().CityExists(edCity->text(), edZIP->text())) {
    ShowWarningMessage(QStringLiteral("A megadott település már fel lett rögzítve a rendszerbe korábban!"));
    edCity->setFocus();
    return;
  }
  accept();
}

// Answers the new city's id, -1 when the user cancels, or the id of 0 or less that NewCity gave on
// failure, after showing the error. Callers should take only a positive answer as a city.
int AskNewCity(TMySQLHandler& handler, QWidget* parent) {
  TNewCityForm dialog(handler, parent);
  if (dialog.exec() != QDialog::Accepted) return -1;
  // The dialog is closed but still exists until this function returns, so its fields can be read
  // here.
  const int id = handler.Cities().NewCity(dialog.edZIP->text(), dialog.edCity->text());
  if (id <= 0) ShowPrefixedError(QStringLiteral("Sikertelen a település felvétele!") + QStringLiteral("\r\n") +
                                 handler.Connection().LastError());
  return id;
}

}  // namespace ledvik
