#pragma once
// The cities of city_db: the list window "Irányítószámok" (the dialog the
// partners window's "+" opens is TNewCityForm). Cities belong to Nodrel while
// the installation is bound to it (isp_name_id not 0): then every field is
// read-only and no city is made or deleted here. A city in use by a client is
// never deleted.

#include "ui/ListForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ledvik {

class TMySQLHandler;

// Zip: digits only, one to nine of them.
bool IsValidCityZip(const QString& zip);

class TCityForm : public TAncientListForm {
  Q_OBJECT
 public:
  TCityForm(TMySQLHandler& handler, bool editable, QWidget* parent = nullptr);

  QLabel* lIrszam;
  QLineEdit* edIrszam;
  QLabel* lCity;
  QLineEdit* edCity;
  QLabel* lbUser;
  QLabel* lbID;
  int FEditedId = 0;

  void DoClearControls();
  void DoDrawItem(TMySQLRow* row);
  int ValidateControl(TControlDescriptor* descriptor);

  // The list contract, public for tests.
  void LoadList() override;
  void NewItem() override;
  void EditItem(TMySQLRow* row) override;
  bool DeleteItem(TMySQLRow* row) override;
  bool SaveNewItem() override;
  bool SaveItem() override;
  void UpdateDataPage() override {}

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool CheckFields();
  TMySQLHandler& FHandler;
};

}  // namespace ledvik
