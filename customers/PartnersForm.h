#pragma once
// "Partnerek/Előfizetők": the provider's partners with their contracts, or in
// supplier-list mode the suppliers of incoming invoices. The list loads
// nothing until three characters are typed unless "TELJES LISTA" is on, then
// filters the loaded rows by each partner's search text without a query. The
// data page edits one partner (client and billing rows, saved together) and
// its contracts (saved together, refused when someone changed the contract
// since it was loaded). In pick mode (the invoice window's partner panel) a
// double click hands the partner over and never opens the data page.
#include <QTabWidget>

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/NetworkData.h"
#include "data/Tetelek.h"
#include "ui/DragObjects.h"
#include "ui/ListForm.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace ledvik {

class TMySQLHandler;
class TAddItemOnceForm;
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

  bool FContractChanged = false;
  bool FNewContract = false;
  bool FDiscountsChanged = false;
  int FCurrentLocationId = -1;
  int FEditedClientId = 0;
  int FContractClientId = 0;
  int QueryCount = 0;  // partner and contract loads run (for the load gate)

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
  QWidget* tsPartner;
  QWidget* tsLocations;

  // Partner page.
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

  // Contracts page.
  QTreeWidget* tvLocations;
  QPushButton* btnNewContract;
  QTabWidget* pgCtr;
  QLabel* pNoContract;
  QLineEdit* edCTRNR; QLabel* lCTRNR;
  QLineEdit* edNick; QLabel* lNick;
  QLineEdit* edCtrAddress; QLabel* lCtrAddress;
  QDateEdit* dtpCtrDate; QLabel* lCtrDate;
  QComboBox* cbCtrDuration; QLabel* lCtrDuration;
  QComboBox* cbCtrPackage; QLabel* lCtrPackage;
  QComboBox* cbKoltsegViselo; QLabel* lKoltsegViselo;
  QPlainTextEdit* meCtrComment; QLabel* lCtrComment;
  QCheckBox* chkCommentOnInvoice;
  QCheckBox* chkBillingOmit;
  QCheckBox* chkPostINV;
  QCheckBox* chkEUPartner;
  QCheckBox* chkHideLocationInfo;
  QComboBox* cbInvMode; QLabel* lInvMode;
  QComboBox* cbPayModeLoc; QLabel* lPayModeLoc;
  QLineEdit* edCsopBeszKod; QLabel* lCsopBeszKod;
  QLineEdit* edCsopBeszNev; QLabel* lCsopBeszNev;
  QLineEdit* edCsopBeszMegjegyzes; QLabel* lCsopBeszMegjegyzes;
  QPlainTextEdit* meInvComment; QLabel* lInvComment;
  QCheckBox* chkPayModeDisc;
  QCheckBox* chkInvModeDisc;
  QCheckBox* chkInvTermDisc;
  QDateEdit* dtFirstInv; QLabel* lFirstInv;
  QComboBox* cbCtrState; QLabel* lCtrState;
  QLineEdit* edCtrPPPUser; QLabel* lCtrPPPUser;
  QLineEdit* edCtrPPPPass; QLabel* lCtrPPPPass;
  QPushButton* btnGeneratePassword;
  // Nodrel's network data, shown read-only.
  QComboBox* cbCtrKind; QLabel* lCtrKind;
  QComboBox* cbCtrIPAddress; QLabel* lCtrIPAddress;
  QComboBox* cbCtrIPPool; QLabel* lCtrIPPool;
  QComboBox* cbCtrPPPNas; QLabel* lCtrPPPNas;
  QComboBox* cbCtrConnection; QLabel* lCtrConnection;
  QComboBox* cbCtrDevice; QLabel* lCtrDevice;
  QLineEdit* edMacAddress; QLabel* lMacAddress;
  QLineEdit* edDHCPMacAddress; QLabel* lDHCPMacAddress;
  QComboBox* cbCtrWACL; QLabel* lCtrWACL;
  QCheckBox* chkCtrForwarding;
  QComboBox* cbCtrDeviceIP; QLabel* lCtrDeviceIP;
  QLineEdit* edCtrDeviceIPManual; QLabel* lCtrDeviceIPManual;
  QComboBox* cbAntenna; QLabel* lAntenna;
  QComboBox* cbDHCP; QLabel* lDHCP;
  // Contract discounts ("Kedvezmények").
  QWidget* TabSheet1;
  QListWidget* lbDiscounts;
  QAction* miNewDiscount;
  QAction* miDeleteDiscount;
  QLineEdit* edDiscountValue; QLabel* lDiscountValue;
  QComboBox* cbDiscountKind; QLabel* lDiscountKind;
  QComboBox* cbDiscountLength; QLabel* lDiscountLength;
  QDateEdit* dtpDiscountStart; QLabel* lDiscountStart;
  QDateEdit* dtpDiscountEnd; QLabel* lDiscountEnd;
  QPlainTextEdit* meDiscountComment; QLabel* lDiscountComment;
  QLabel* lDiscountWarning;
  QLabel* lDiscountUser; QLabel* lbDiscountUser; QLabel* lbDiscountUserDate;
  QLabel* lKedvezmenyertek;
  QLabel* lFixIP; QLabel* lFixIPErtek;
  QPushButton* btnSaveCtr3;
  QPushButton* btnCancelCtr3;
  QTimer* tDiscountControls;
  std::vector<TDiscountItem> FDiscounts;  // in the order of lbDiscounts
  double FixedIpFee = 0;

  // Mailboxes ("E-mail címek").
  QWidget* TabSheet3;
  QListWidget* lbEmail;
  QAction* miAddEmail;
  QAction* miDelEmail;
  QLineEdit* edEmail;
  QComboBox* cbDomain;
  QCheckBox* chkEmailActive;
  QCheckBox* chkRedirection;
  QLineEdit* edRedirection;
  QLineEdit* edEmailPassword; QLabel* lEmailPassword;
  QCheckBox* chkShowEmailPassword;
  QPushButton* btnEmailPassGen;
  QPlainTextEdit* meEmail; QLabel* lEmail;
  QPushButton* btnSaveEmail;
  QPushButton* btnCancelEmail;
  QTimer* tEmailControls;
  std::vector<TEmailObj> FMailboxes;  // in the order of lbEmail
  bool FMailboxChanged = false;

  // Extra services ("Többletszolgáltatások") and one-off items ("Egyszeri tételek").
  QWidget* TabSheet2;
  QListWidget* lbItems = nullptr;
  QAction* pmNewTetel;
  QAction* pmDelTetel;
  QLineEdit* edName; QLabel* lName;
  QLineEdit* edPrice; QLabel* lPrice;
  QSpinBox* edAFA; QLabel* lAFA;
  QLineEdit* edKod; QLabel* lKod;
  QLineEdit* edMertekegyseg; QLabel* lMertekegyseg;
  QComboBox* cbFokonyviKod;
  QPlainTextEdit* meTetelComment;
  QPushButton* btnSave;
  QPushButton* btnItemCancel;
  QPushButton* btnAddToList;
  QListWidget* lbInvItems = nullptr;
  QPushButton* btnInc;
  QPushButton* btnDec;
  QPushButton* btnRemove;
  QTimer* tItemsControlHandler;
  QWidget* TabSheet4;
  QListWidget* lbItemsOnce;
  QLabel* lEgyszeriName;
  QLabel* lEgyszeriKod;
  QLabel* lEgyszeriPrice;
  QLabel* lEgyszeriAFA;
  QLabel* lEgyszeriComment;
  QPushButton* btnDeleteItemOnce;
  QPushButton* btnAddItemOnce;
  QTimer* tEgyszeriTetelek;
  // The payload of a drag from the catalogue: its selected item; none without a selection.
  std::optional<TMyDragObject> lbItemsStartDrag() const;
  // Answers the one-off dialog (tests replace it); null: not confirmed.
  std::function<bool(TAddItemOnceForm& dialog)> FRunItemOnceDialog;

  QPushButton* btnSaveCtr1;
  QPushButton* btnCancelCtr1;
  QPushButton* btnSaveCtr2;
  QPushButton* btnCancelCtr2;
  QPushButton* btnNext;
  QPushButton* btnBack;
  QPushButton* btnPrintCtr;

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

  void ClearPartnerPage();
  void LoadPartnerPage(TPartnerDataObject* partner);
  void ClearContractPage();
  // A new contract of the partner (also for a partner that has none yet).
  void NewContract(TPartnerDataObject* partner);
  void LoadContractPage(TMySQLRow* contract);
  void ShowContractsPage();
  int ValidateControl(TControlDescriptor* descriptor);
  void btnRefreshClick();
  void btnAddPartnerClick();
  void btnNewCityClick();
  void btnSaveCtr1Click();
  void btnCancelCtr1Click();
  void FetchContractPdf(int locationId);
  void LoadDiscounts(int locationId);
  void lbDiscountsClick();
  void miNewDiscountClick();
  void miDeleteDiscountClick();
  void tDiscountControlsTimer();
  // The month-by-month cap, the line at fault selected and shown; false stops the save.
  bool CheckDiscountLines();
  bool SaveDiscounts(int locationId);
  // The monthly fee of the chosen package, read from its package row.
  double PackageMonthlyFee() const;
  void LoadExtraItemCatalogue();
  void LoadContractExtraServices();
  void LoadPendingOneOffItems();
  void lbItemsClick();
  void btnSaveClick();
  void pmNewTetelClick();
  void pmDelTetelClick();
  void AddExtraServiceToContract(int itemId);
  void btnIncClick();
  void btnDecClick();
  void btnRemoveClick();
  void btnDeleteItemOnceClick();
  void btnAddItemOnceClick();
  void tItemsControlHandlerTimer();
  void tEgyszeriTetelekTimer();
  void LoadMailboxList();
  void lbEmailClick();
  void miAddEmailClick();
  void miDelEmailClick();
  void btnSaveEmailClick();
  void btnCancelEmailClick();
  void tEmailControlsTimer();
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
  void BuildPartnerPage();
  void BuildContractsPage();
  void BuildDiscountsTab();
  void DiscountEdited(QObject* sender);
  void SaveDiscountsOnly();
  void BuildMailboxesTab();
  void BuildItemsTabs();
  // The catalogue drag and the drop on the contract's services, the Delete key there.
  bool ItemsEventFilter(QObject* watched, QEvent* event);
  // A write of the item tabs that failed: what and the connection's reason.
  void ShowFailedItemWrite(const QString& what);
  int SelectedItemId(const QListWidget* list) const;
  void SelectItem(QListWidget* list, int itemId);
  // +1, -1 or off for the selected service of the contract, the lists read again.
  using TServiceChange = bool (Tetelek::*)(int locationId, int itemId);
  void ChangeContractService(TServiceChange change, bool keepSelection);
  void Track(QLabel* label, QWidget* control, int kind, bool marksChanged = true);
  void TrackContract(QLabel* label, QWidget* control, int kind);
  void FillCities();
  void FillContractCombos();
  void BuildNetworkControls(QGridLayout* grid, int firstRow);
  void FillNetworkCombos();
  void FillDevices(int deviceId);
  void LoadNetworkControls(const TMySQLRow* contract);
  // The free static addresses, or those of the chosen access controller's network.
  QStringList FreeAddressList(bool deviceIp, const TMySQLRow* contract);
  void FillPackages();
  int ValidatePartnerControl(TControlDescriptor* d);
  int ValidateContractControl(TControlDescriptor* d);
  bool CheckPartnerFields();
  bool PartnerPageActive() const;
  bool CanSwitchPages();
  void PartnerTypeChanged();
  void ContractChanged();
  void SetContractPageMode(int mode);
  void UpdateCaption();
  void StorePartnerBaselines();
  void UpdateContractState();
  TMySQLRow* SelectedContract() const;

  TMySQLHandler& FHandler;
  TRowList FLocations;
  TRowList FCityRows;
  TRowList FPayerRows;
  TRowList FDeviceRows;
  TRowList FDiscountUsers;
  std::map<int, double> FPackagePrices;  // package id: monthly fee, of the packages listed
  bool FDiscountLoading = false;
  bool FMailboxLoading = false;
  std::unique_ptr<TMySQLDataSet> FCatalogue;
  std::unique_ptr<TMySQLDataSet> FOneOffCatalogue;
  TRowList FLedgerCodes;
  bool FItemEdited = false;
  bool FItemLoading = false;
  bool FLoadingPage = false;
  int FSavedPartnerId = 0;  // a new partner just saved, focused when the list shows again
  bool FSuppressLoad = false;
  bool FDragTracking = false;
  QPoint FDragStart;
  bool FItemDragTracking = false;
  QPoint FItemDragStart;
  bool FDoubleClicked = false;
  int FLastPage = 0;
  // Each listed contract with its partner, ordered by the contract row's
  // address: a list of 100,000 partners keeps no hash node per contract.
  std::vector<std::pair<const TMySQLRow*, TPartnerDataObject*>> FOwners;
  std::vector<QWidget*> FContractControls;
};

// The open partners window, null when none is open.
TPartnersForm* PartnersForm();

}  // namespace ledvik
