#pragma once
// The invoice window in its single-invoice mode ("Egyedi számla kiállítás"):
// a multiple-document child, one at a time, in which the operator puts one
// invoice together by hand for a partner, bound to one of its contracts or
// free of any, with lines from the item catalogue, and issues it into the
// invoice cache. The partner comes from the partners window's pick mode or
// a dropped client; it is replaced only once the new one has loaded. The
// issue (btnPrintClick) runs the checks in their order, then writes the
// invoice in one unit (TSingleInvoices::Issue): a failure shows its reason,
// writes nothing and keeps every entry; only a written invoice shows the
// done dialog, whose "view" opens it in the automatic-invoicing window.
#include <QDate>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/SingleInvoice.h"
#include "ui/NormalForm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QTimer;
class QTreeWidget;
class QDialog;

namespace ledvik {

class TCachedInvoice;
class TInvItem;
class TMainForm;
class TMySQLDataSet;
class TMySQLHandler;
class TMySQLRow;
class TPartnersForm;

namespace report {
struct PreparedReport;
}

class TInvForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TInvForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TInvForm() override;

  // Entry points of other windows.
  void SetIncomingFlag(int incoming);
  void ShowForClient(int clientId);
  void LoadFromInvoice(int invoiceId);

  // The partner: the pick handler of the partners window, a dropped client,
  // and the choice itself (false when the partner did not load).
  void PartnerPicked(TMySQLRow* row);
  bool DropClient(const QMimeData* data);
  bool ChoosePartner(int clientId, bool supplier);
  void pnlClientSelectClick();

  // Contracts, dates, totals.
  void LoadContracts();
  void cbContractChange();
  void ApplyContractModes();
  void chkNoContractClick();
  void RecalcDates();
  void chkFreeDatesClick();
  void SetMultiMonth(int months);
  void UpdateTotals();
  void LoadCorrectableInvoices();
  void btnKorrekciosSzamlaViewClick();

  // Catalogue and items.
  void LoadCatalogue();
  void NewWorkingInvoice();
  bool AddCatalogueItem(int catalogueId);
  void EditItem(int index);
  void DeleteItem(int index);
  void btnTetelekClick();
  void ControlHandlerTimer();
  void EnablerTimer();

  // The issue and the reset.
  void btnPrintClick();
  void btnClearClick();
  void Reset();

  // What the window shows.
  const TClientObj* Client() const { return FClient ? &*FClient : nullptr; }
  TCachedInvoice* WorkingInvoice() const { return FWorkingInvoice.get(); }
  const TPackageObj* ChosenContract() const;
  int EuPartner() const { return FEuPartner; }
  int LastIssuedId() const { return FLastIssuedId; }
  bool IsContractFree() const;

  // The key state the issue-date picker follows (tests hold Ctrl down).
  std::function<Qt::KeyboardModifiers()> FKeyState;
  // How the modal dialogs run and how the partners window opens (tests).
  std::function<int(QDialog& dialog)> FDialogRunner;
  std::function<void(std::function<void(TMySQLRow*)> picked)> FOpenPartners;
  std::function<void(const report::PreparedReport& prepared)> FPreviewShower;
  // After a written invoice the done dialog's "view": the invoice opened in
  // the automatic-invoicing window (set by the registration).
  std::function<void(int cacheId)> FViewCachedInvoice;
  std::function<QDate()> FToday;

  // Widgets, by their layout names.
  QTreeWidget* vstTetelek;
  QFrame* pnlClientSelect;
  QLabel* lClientLine1;
  QLabel* lClientLine2;
  QComboBox* cbContract;
  QCheckBox* chkNoContract;
  QCheckBox* chkKorrekcio;
  QComboBox* cbKorrekciosSzamla;
  QPushButton* btnKorrekciosSzamlaView;
  QCheckBox* chkHideEgyenleg;
  QDateEdit* dtpKeltDatum;
  QDateEdit* dtpTeljesites;
  QDateEdit* dtpFizHat;
  QComboBox* cbFizMod;
  QDateEdit* dtpStart;
  QDateEdit* dtpFinish;
  QLabel* lPeriod;
  QLabel* lArrow;
  QPushButton* btnMultiMonth;
  QLineEdit* edSzamlaSzam;
  QComboBox* cbInvMode;
  QCheckBox* chkFreeDates;
  QTreeWidget* vstInvTetelek;
  QLabel* lSum;
  QLabel* lSumBrutto;
  QPushButton* btnPrint;
  QPushButton* btnClear;
  QPushButton* btnTetelek;
  QMenu* pmMultiMonth;
  QTimer* tControlHandler;
  QTimer* tEnabler;

  std::unique_ptr<TMySQLDataSet> FCatalogue;
  bool FOpenedByInsertKey = false;
  QDate FSavedStart, FSavedFinish;

 protected:
  void FormShow() override;
  void FormClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildLayout();
  void FillItemList();
  const TMySQLRow* CatalogueRow(int catalogueId) const;
  int DialogResult(QDialog& dialog);
  QDate Today() const;
  TSingleInvoiceRequest Request() const;
  void SetPicker(QDateEdit* picker, bool enabled);

  TMySQLHandler& FHandler;
  TSingleInvoices FData;
  int FIncoming = 0;
  std::optional<TClientObj> FClient;
  std::unique_ptr<TCachedInvoice> FWorkingInvoice;
  std::vector<TPackageObj> FContracts;  // in the contract list's order
  std::vector<TCorrectableInvoice> FCorrectable;
  int FEuPartner = 0;
  int FLastIssuedId = 0;
  bool FApplyingDates = false;
  QPointer<QWidget> FPartners;
  QPoint FDragStart;
  bool FDragPressed = false;
};

}  // namespace ledvik
