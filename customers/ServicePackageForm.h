#pragma once
// "Szolgáltatási csomagok": Nodrel's service packages with their speeds,
// fees, loyalty terms and traffic policies (limiting, bursting, time and zone
// limiting). While the installation is bound to Nodrel (isp_name_id above 0)
// packages are maintained there: every field is read-only and nothing is made
// or deleted here. A package in use by a contract, or one a live package
// switches to, is never deleted.
#include "data/clients/ServicePackages.h"
#include "ui/ListForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

namespace ledvik {

class TMySQLHandler;

// The filter id a package may carry: upper-case letters, digits and "-",
// 1 to 20 of them; an empty one is allowed.
bool IsValidPackageFilterId(const QString& text);
// A burst limit or threshold: a size of at least 20000.
bool IsValidBurstSize(const QString& text);

class TSzolgaltatasCsomagForm : public TAncientListForm {
  Q_OBJECT
 public:
  TSzolgaltatasCsomagForm(TMySQLHandler& handler, bool editable, QWidget* parent = nullptr);

  QWidget* pnFilter;
  QCheckBox* chkEgyedi;
  QComboBox* cbHusegido;

  QLineEdit *edName, *edRXLimit, *edRXLimitCIR, *edTXLimit, *edTXLimitCIR, *edPrice, *edSZJ, *edMail, *edFilterID;
  QComboBox *cbStatus, *cbKedvezmeny, *cbDuration, *cbFokonyviKod;
  QLineEdit *edKedvezmeny, *edBekotesiDij, *edSuspendPrice, *edInvTerm3, *edInvTerm6, *edInvTerm12;
  QTabWidget* pcLimits;
  QCheckBox *chkLimiting, *chkBursting, *chkTimeLimiting, *chkZoneLimiting;
  QLineEdit *edLimitTR, *edBurstMax1, *edBurstMax2, *edBurstTres1, *edBurstTres2, *edTLimiting;
  QSpinBox *edBurstTime1, *edBurstTime2;
  QComboBox *cbLimitDo, *cbLimitPackage, *cbTLimitingDo, *cbTLimitPackage, *cbZLimitingDo, *cbZLimitPackage;
  QTimeEdit *edfrom, *edTo;
  QCheckBox *chkH, *chkK, *chkS, *chkC, *chkP, *chkSzo, *chkV;
  int FPackageId = 0;
  TZoneRule FZoneBaseline;

  // The loyalty filter chosen: the list is filtered again.
  void cbHusegidoCloseUp() { ApplyFilter(); }
  int ValidateControl(TControlDescriptor* descriptor);
  void ClearEditPage();
  void LoadEditPage(TMySQLRow* row);
  TPackageValues PageValues() const;
  bool SavePackage(int id);

  // The list contract, public for tests.
  void LoadList() override;
  void NewItem() override;
  void EditItem(TMySQLRow* row) override;
  bool DeleteItem(TMySQLRow* row) override;
  bool SaveNewItem() override;
  bool SaveItem() override;
  void UpdateDataPage() override;
  QString GetCellText(TMySQLRow* row, int column) override;
  bool IsRowVisible(const QModelIndex& node) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool NodrelOwnsPackages() const;
  TZoneRule PageZone() const;
  void FillChoiceLists();
  void FillPackageCombos();
  QString PackageName(int id) const;
  SzolgaltatasCsomagok& Packages() const;

  TMySQLHandler& FHandler;
  QList<QLabel*> FLimitLabels, FBurstLabels, FTimeLabels, FZoneLabels;
};

}  // namespace ledvik
