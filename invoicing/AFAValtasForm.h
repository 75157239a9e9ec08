#pragma once
// "ÁFA váltás", a repair window of the maintenance menu: a VAT rate changed
// in the default setting and the item catalogue. Invoices already made keep
// theirs. Its data is TInvoiceRepairs.
#include <QString>

#include "data/InvoiceRepairs.h"
#include "ui/NormalForm.h"

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace ledvik {

class TMySQLHandler;

class TAFAValtasForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TAFAValtasForm(TMySQLHandler& handler, QWidget* parent = nullptr);

  void btnAFAValtasClick();

  QLineEdit* edAFAOld;
  QLineEdit* edAFANew;
  QPushButton* btnAFAValtas;
  QPushButton* btnCancel;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TMySQLHandler& FHandler;
  TInvoiceRepairs FRepairs;
};

// Whole number 0 to 99, else false.
bool ParseVatRate(const QString& text, int& rate);

}  // namespace ledvik
