#pragma once
// The partners window's partner page ("Partner adatok"): the client master
// data and the client's billing row, each field tracked by a descriptor of
// the window (the window owns the edit flow and its save), validated by the
// page and saved together as one partner.
#include <QWidget>

#include "core/db/MySQLConnection.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ledvik {

class TControlDescriptor;
class TMySQLHandler;
class TPartnerDataObject;
class TPartnersForm;
struct TPartnerSave;

class TPartnerPage : public QWidget {
  Q_OBJECT
 public:
  TPartnerPage(TPartnersForm& form, TMySQLHandler& handler);

  void ClearPartnerPage();
  void LoadPartnerPage(TPartnerDataObject* partner);
  void btnNewCityClick();
  void FillCities();
  int ValidatePartnerControl(TControlDescriptor* d);
  // The bank account a payment mode needs and the city; false (said, focused) stops the save.
  bool CheckPartnerFields();
  // The page's fields as the partner store takes them.
  TPartnerSave PageValues() const;
  // The person's fields and the postal address as the partner type and the box allow them.
  void UpdateControls();
  bool PartnerPageActive() const;

  int FEditedClientId = 0;

  QLineEdit* edPartnerName; QLabel* lPartnerName;
  QLineEdit* edPartnerMName; QLabel* lPartnerMName;
  QLineEdit* edBirthPlace; QLabel* lBirthPlace;
  QDateEdit* dtpBirthDate; QLabel* lBirthDate;
  QComboBox* cbCity; QLabel* lCity;
  QPushButton* btnNewCity;
  QLineEdit* edAddress; QLabel* lAddress;
  QLineEdit* edPhone; QLabel* lPhone;
  QPlainTextEdit* meComment; QLabel* lComment;
  QLineEdit* edAdoszam; QLabel* lAdoszam;
  QComboBox* cbStatus; QLabel* lStatus;
  QComboBox* cbPartnerType; QLabel* lPartnerType;
  QLineEdit* edBankszamla; QLabel* lBankszamla;
  QLineEdit* edLeanykorinev; QLabel* lLeanykorinev;
  QLineEdit* edPartnerID; QLabel* lPartnerID;
  QLineEdit* edBankAccountExt; QLabel* lBankAccountExt;
  QPlainTextEdit* meClientComment; QLabel* lClientComment;
  QLineEdit* edCOMName; QLabel* lCOMName;
  QLineEdit* edCOMPhone; QLabel* lCOMPhone;
  QLineEdit* edCOMEmail; QLabel* lCOMEmail;
  QCheckBox* chkPostAddress; QLabel* lPostAddress;
  QLineEdit* edPostName; QLabel* lPostName;
  QLineEdit* edPostIrsz; QLabel* lPostIrsz;
  QLineEdit* edPostAddress1; QLabel* lPostAddress1;
  QLineEdit* edPostAddress2; QLabel* lPostAddress2;
  QComboBox* cbPayMode; QLabel* lPayMode;
  QCheckBox* chkMergeInvoices; QLabel* lMergeInvoices;
  QCheckBox* chkFizHat; QLabel* lFizHat;
  QLineEdit* edFizHat; QLabel* lFizHatNap;
  QComboBox* cbPayRate; QLabel* lPayRate;
  QCheckBox* chkShowSzolgIdo; QLabel* lShowSzolgIdo;
  QComboBox* cbVOIPDetailsLevel; QLabel* lVOIPDetailsLevel;
  QComboBox* cbFedlap; QLabel* lFedlap;
  QLabel* lbCreated;
  QLabel* lbClosed;
  QLabel* lbClientCode;
  QPushButton* btnShowContracts;

 protected:
  // Enter in the identity number field, and the labels that toggle their boxes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Track(QLabel* label, QWidget* control, int kind, bool marksChanged = true);
  void PartnerTypeChanged();
  void StorePartnerBaselines();

  TPartnersForm& FForm;
  TMySQLHandler& FHandler;
  TRowList FCityRows;
};

}  // namespace ledvik
