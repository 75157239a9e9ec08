#pragma once
// "Terhelendő bankszámlaszám kiválasztása": the own account that transfer
// files are debited to, chosen among the recorded source accounts
// (bejovo_torzsadatok). Name, account number and IBAN are shown read-only;
// the SWIFT code and the address may be typed over, and what the fields hold
// at "Kiválaszt" is what the caller reads. A failed read says so.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ledvik {

class TIncomingInvoice;

class TChooseBejovoSzamla : public QDialog {
  Q_OBJECT
 public:
  explicit TChooseBejovoSzamla(TIncomingInvoice& invoices, QWidget* parent = nullptr);

  void ReloadBejovoLista();
  void cbTorzsAdatokChange();
  void ResetShowTorzsAdatBoxes();

  QString GetName() const;
  QString GetBankAccount() const;
  QString GetIBAN() const;
  QString GetSWIFT() const;
  QString GetAddress() const;

  QComboBox* cbTorzsAdatok;
  QLineEdit* edNameShow;
  QLineEdit* edBankAccNumShow;
  QLineEdit* edIBANShow;
  QLineEdit* edSWIFTShow;
  QLineEdit* edAddrShow;
  QPushButton* Button2;  // "Kiválaszt"
  QPushButton* Button1;  // "Mégse"

 private:
  TIncomingInvoice& FInvoices;
};

}  // namespace ledvik
