#pragma once
// The partners window's contracts page ("Szerződések"): the partner's
// contracts in a tree and the chosen one's general, billing and technical
// data (Nodrel's network data in TContractNetwork), with the discount tab
// (TContractDiscounts), the item tabs (TContractItems) and the mailbox tab
// (TContractMailboxes). The page holds the contract being edited and its
// changed marks; the save writes the contract as one unit unless someone
// changed it since it was loaded, then its discounts.
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

#include "core/db/MySQLConnection.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace ledvik {

class TContractDiscounts;
class TContractItems;
class TContractMailboxes;
class TContractNetwork;
class TControlDescriptor;
class TMySQLHandler;
class TPartnerDataObject;
class TPartnersForm;

class TContractPage : public QWidget {
  Q_OBJECT
 public:
  TContractPage(TPartnersForm& form, TMySQLHandler& handler);
  ~TContractPage() override;

  void ClearContractPage();
  void LoadContractPage(TMySQLRow* contract);
  void ShowContractsPage();
  // The contract tree of the partner.
  void ListContracts(TPartnerDataObject* partner);
  // 1: a new contract (its number and date open), 2: an existing one (its save buttons shown).
  void SetContractPageMode(int mode);
  // The fields, the save buttons, the tree and "Új szerződés" as the marks allow them.
  void UpdateContractState();
  int ValidateContractControl(TControlDescriptor* d);
  void btnSaveCtr1Click();
  void btnCancelCtr1Click();
  void FetchContractPdf(int locationId);
  // The monthly fee of the chosen package, read from its package row.
  double PackageMonthlyFee() const;
  TMySQLRow* SelectedContract() const;

  bool FContractChanged = false;
  bool FNewContract = false;
  bool FDiscountsChanged = false;
  int FCurrentLocationId = -1;
  int FContractClientId = 0;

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
  QPushButton* btnSaveCtr1;
  QPushButton* btnCancelCtr1;
  QPushButton* btnSaveCtr2;
  QPushButton* btnCancelCtr2;
  QPushButton* btnNext;
  QPushButton* btnBack;
  QPushButton* btnPrintCtr;

  TContractNetwork* Network;
  TContractDiscounts* TabSheet1;
  // Owned here, so its event filter goes before the tabs' widgets do.
  std::unique_ptr<TContractItems> Items;
  TContractMailboxes* TabSheet3;

 private:
  void TrackContract(QLabel* label, QWidget* control, int kind);
  void FillContractCombos();
  void FillPackages();
  void ContractChanged();

  TPartnersForm& FForm;
  TMySQLHandler& FHandler;
  TRowList FPayerRows;
  std::map<int, double> FPackagePrices;  // package id: monthly fee, of the packages listed
  std::vector<QWidget*> FContractControls;
};

}  // namespace ledvik
