#pragma once
// "Partnerek/Előfizetők": the provider's partners with their contracts, or in
// supplier-list mode the suppliers of incoming invoices. The list loads
// nothing until three characters are typed unless "TELJES LISTA" is on, then
// filters the loaded rows by each partner's search text without a query. The
// data page edits one partner (client and billing rows, saved together) and
// its contracts (saved together, refused when someone changed the contract
// since it was loaded). In pick mode (the invoice window's partner panel) a
// double click hands the partner over and never opens the data page.
// The data page's two tabs are classes of their own: the partner page
// (TPartnerPage) and the contracts page (TContractPage, with its tabs). The
// window holds what they share: the list, the edit flow of its base and its
// field descriptors, the switch between the tabs, the caption and the modes.
#include <QPoint>
#include <QTabWidget>

#include <functional>
#include <utility>
#include <vector>

#include "customers/ContractDiscounts.h"
#include "customers/ContractItems.h"
#include "customers/ContractMailboxes.h"
#include "customers/ContractNetwork.h"
#include "customers/ContractPage.h"
#include "customers/PartnerPage.h"
#include "ui/ListForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace ledvik {

class TMySQLHandler;
class TPartnerDataObject;

class TPartnersForm : public TAncientListForm {
  Q_OBJECT
 public:
  TPartnersForm(TMySQLHandler& handler, bool editable, QWidget* parent = nullptr);
  ~TPartnersForm() override;

  void SetSupplierMode(bool value);
  // The editable rule of the partner and contract fields.
  bool FieldsEditable() const;
  // The partner a list row stands for (its own row, or a contract's partner).
  TPartnerDataObject* PartnerOf(TMySQLRow* row) const;

  bool SupplierListMode = false;
  bool NewSupplierMode = false;
  std::function<void(TMySQLRow* partner)> OnPartnerPicked;
  // Raised (not owned) when a drag of a partner starts: the group settlement.
  std::function<QWidget*()> FDropTarget;

  int QueryCount = 0;  // partner and contract loads run (for the load gate)
  // Set while a page loads its fields: their edits mark nothing changed.
  bool FLoadingPage = false;

  // List page.
  QPushButton* btnRefresh;
  QPushButton* btnOpenAll;
  QPushButton* Button1;
  QComboBox* cbOmit;
  QCheckBox* chkLoadAll;
  QPushButton* btnAddPartner;
  QCheckBox* cbWithContracts;
  QLabel* pStartFilter;
  QTimer* tActivateCSVForm;
  QTimer* tCaption;

  // Data page.
  QTabWidget* pgPartners;
  TPartnerPage* tsPartner;
  TContractPage* tsLocations;

  // The list contract, public for tests.
  void LoadList() override;
  void ApplyFilter() override;
  bool MatchesSearch(TMySQLRow* row, const QString& upperSearch) override;
  int CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) override;
  QString GetCellText(TMySQLRow* row, int column) override;
  void FocusCurrentRow() override;
  void NewItem() override;
  void EditItem(TMySQLRow* row) override;
  bool DeleteItem(TMySQLRow* row) override;
  bool SaveNewItem() override;
  bool SaveItem() override;
  void UpdateDataPage() override;

  // A new contract of the partner (also for a partner that has none yet).
  void NewContract(TPartnerDataObject* partner);
  int ValidateControl(TControlDescriptor* descriptor);
  void btnRefreshClick();
  void btnAddPartnerClick();
  // Starts the drag of the focused partner (public for tests).
  void StartPartnerDrag();

 protected:
  int SubRowCount(TMySQLRow* row) override;
  TMySQLRow* SubRow(TMySQLRow* row, int index) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildListPage();
  bool CanSwitchPages();
  void UpdateCaption();

  TMySQLHandler& FHandler;
  TRowList FLocations;
  int FSavedPartnerId = 0;  // a new partner just saved, focused when the list shows again
  bool FSuppressLoad = false;
  bool FDragTracking = false;
  QPoint FDragStart;
  bool FDoubleClicked = false;
  int FLastPage = 0;
  // Each listed contract with its partner, ordered by the contract row's
  // address: a list of 100,000 partners keeps no hash node per contract.
  std::vector<std::pair<const TMySQLRow*, TPartnerDataObject*>> FOwners;
};

// The open partners window, null when none is open.
TPartnersForm* PartnersForm();

}  // namespace ledvik
