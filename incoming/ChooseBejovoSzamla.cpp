/*
 * Lets the operator choose one recorded account by name and hold its data in line edits until the
 * caller reads them. The constructor builds the widgets and fills the combo through
 * ReloadBejovoLista, which leaves nothing chosen. A choice by the user then runs
 * cbTorzsAdatokChange, which reads the record from the database again by its name, since the rows
 * behind the list are not kept. The line edits are the only place the result lives, so the getters
 * return what stands in them at the moment of the call.
 */
#include "incoming/ChooseBejovoSzamla.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/db/RowAccess.h"
#include "data/invoices/IncomingInvoice.h"
#include "ui/DialogButtons.h"

namespace ledvik {

namespace {

const QString kReadFailed =
    QStringLiteral("Adatbázishiba történt a beszállítói törzsadatok betöltése közben. Próbálja később!");

QLineEdit* Field(QWidget* parent, const char* name, bool readOnly) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(readOnly);
  return edit;
}

}  // namespace

TChooseBejovoSzamla::TChooseBejovoSzamla(TIncomingInvoice& invoices, QWidget* parent)
    : QDialog(parent), FInvoices(invoices) {
  setObjectName(QStringLiteral("ChooseBejovoSzamla"));
  setWindowTitle(QStringLiteral("Terhelendő bankszámlaszám kiválasztása"));
  cbTorzsAdatok = new QComboBox(this);
  cbTorzsAdatok->setObjectName(QStringLiteral("cbTorzsAdatok"));
  edNameShow = Field(this, "edNameShow", true);
  edBankAccNumShow = Field(this, "edBankAccNumShow", true);
  edIBANShow = Field(this, "edIBANShow", true);
  edSWIFTShow = Field(this, "edSWIFTShow", false);
  edAddrShow = Field(this, "edAddrShow", false);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Számla:"), cbTorzsAdatok);
  form->addRow(QStringLiteral("Név:"), edNameShow);
  form->addRow(QStringLiteral("Bankszámlaszám:"), edBankAccNumShow);
  form->addRow(QStringLiteral("IBAN:"), edIBANShow);
  form->addRow(QStringLiteral("SWIFT:"), edSWIFTShow);
  form->addRow(QStringLiteral("Cím:"), edAddrShow);
  Button2 = NamedButton(this, "Button2", QStringLiteral("Kiválaszt"));
  Button1 = NamedButton(this, "Button1", QStringLiteral("Mégse"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  AddOkCancelRow(layout, Button2, Button1);
  // Accepts without looking at the boxes: before a record was loaded the getters return empty
  // texts, and the caller has to judge them.
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 240);
  ReloadBejovoLista();
  // activated is emitted for a choice made by the user, not when code fills the combo or sets its
  // index, so a reload starts no record lookup.
  connect(cbTorzsAdatok, &QComboBox::activated, this, &TChooseBejovoSzamla::cbTorzsAdatokChange);
}

void TChooseBejovoSzamla::ReloadBejovoLista() {
  cbTorzsAdatok->clear();
  TRowList rows;
  // A failed read warns but does not return: the combo must still end without a choice.
  if (!FInvoices.LoadSuppliers(&rows)) ShowWarningMessage(kReadFailed);
  for (const auto& row : rows) cbTorzsAdatok->addItem(TextAt(row.get(), supplier_col::kName));
  // Qt makes the first item added to an empty combo the current one; -1 takes that back, so no
  // account looks chosen while its data is not loaded.
  cbTorzsAdatok->setCurrentIndex(-1);
  ResetShowTorzsAdatBoxes();
}

void TChooseBejovoSzamla::ResetShowTorzsAdatBoxes() {
  for (QLineEdit* edit : {edNameShow, edBankAccNumShow, edIBANShow, edSWIFTShow}) edit->clear();
}

void TChooseBejovoSzamla::cbTorzsAdatokChange() {
  TRowList rows;
  if (!FInvoices.LoadSupplierByName(&rows, cbTorzsAdatok->currentText())) {
    ShowWarningMessage(kReadFailed);
    return;
  }
  // The name is the lookup key, so exactly one record must carry it: none, or two sharing a name,
  // is refused rather than guessing which account would be debited.
  if (rows.size() != 1) {
    ShowWarningMessage(QStringLiteral("A tételt nem sikerült betölteni, próbálja később!"));
    return;
  }
  const TMySQLRow* row = rows.front().get();
  edNameShow->setText(TextAt(row, supplier_col::kName));
  edBankAccNumShow->setText(TextAt(row, supplier_col::kAccount));
  edIBANShow->setText(TextAt(row, supplier_col::kIban));
  edSWIFTShow->setText(TextAt(row, supplier_col::kSwift));
  edAddrShow->setText(TextAt(row, supplier_col::kAddress));
}

QString TChooseBejovoSzamla::GetName() const { return edNameShow->text(); }
QString TChooseBejovoSzamla::GetBankAccount() const { return edBankAccNumShow->text(); }
QString TChooseBejovoSzamla::GetIBAN() const { return edIBANShow->text(); }
QString TChooseBejovoSzamla::GetSWIFT() const { return edSWIFTShow->text(); }
QString TChooseBejovoSzamla::GetAddress() const { return edAddrShow->text(); }

}  // namespace ledvik
