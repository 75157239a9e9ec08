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
//
// In its incoming mode ("Felrögzítés (bejövő számlák)") the same window
// records a supplier's invoice with its documents. A document is stored on
// the server as it is added (unlinked until the invoice is recorded, or at
// once on a recorded invoice shown read-only); the recording writes the
// purchase prices, the invoice with its cash voucher and the documents'
// links in one transaction, and then prints the voucher. The window lists
// only the documents it added or that belong to the invoice it shows.
#include <QDate>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/invoices/IncomingInvoice.h"
#include "data/SingleInvoice.h"
#include "ui/NormalForm.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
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
class TPicViewForm;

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

  // The incoming mode: switched on, a recorded invoice shown read-only (a
  // row of the incoming list, in incoming_col order), or a new invoice
  // prefilled from a recorded one.
  void SetIncomingMode();
  void ShowIncomingInvoice(const TMySQLRow& row);
  void NewIncomingFromTemplate(const TMySQLRow& row);
  bool IsIncoming() const { return FIncoming == 1; }
  bool IsReadOnly() const { return FReadOnly == 1; }
  int IncomingId() const { return FIncomingId; }
  int LastRecordedId() const { return FLastRecordedId; }
  void LoadIncomingItems(int invoiceId);
  void edSzamlaSzamChange();

  // The documents of lbPic.
  bool ListDocuments(int invoiceId);
  int DocumentCount() const { return int(FDocuments.size()); }
  const TIncomingDocument* Document(int index) const;
  void ShowPicture(bool scan);
  void AttachDocument();
  void DownloadDocument();
  void PrintDocument();
  void MailDocument();
  void DeleteDocument();
  void lbPicDblClick();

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
  // Run when the window closes (the incoming list reloads).
  std::function<void()> OnClosed;
  // How the picture view runs (tests: fill it and answer Accepted or not).
  std::function<int(TPicViewForm& view)> FPicViewRunner;
  // The file to attach and where a download goes (empty: cancelled).
  std::function<QString(const QString& startFolder)> FChooseAttachment;
  std::function<QString(const QString& suggested)> FChooseDownloadTarget;
  // A document handed to the desktop's program for its type, and the mail
  // window for a written document file.
  std::function<void(const QString& path)> FOpenDocument;
  std::function<void(const QString& path, const QString& mimeType)> FMailDocument;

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
  QLabel* lSzamlaSzam;
  QLabel* lInvMode;
  QFrame* pnlPic;
  QListWidget* lbPic;
  QProgressBar* pbPic;
  QMenu* pmOps;
  QAction* miScan;
  QAction* miAttach;
  QAction* miView;
  QAction* miDownload;
  QAction* miPrintDoc;
  QAction* miMail;
  QAction* miDelete;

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
  void BuildDocumentPanel(QWidget* parent);
  void ApplyIncomingLayout();
  // The dates and the supplier hint of a new incoming invoice.
  void ApplyIncomingDefaults();
  void ChooseIncomingRow(const TMySQLRow& row);
  void RecordIncoming();
  void AddDocument(std::unique_ptr<TIncomingDocument> document);
  int ChosenDocument() const;
  // The document's bytes and its local name (number_name + the stored
  // extension, made safe); false after telling the operator why not.
  bool FetchDocument(const TIncomingDocument& document, QByteArray& content, QString& fileName);
  TTransferProgress Progress();
  int NewDocumentInvoiceId() const { return FReadOnly == 1 ? FIncomingId : 0; }

  TMySQLHandler& FHandler;
  TSingleInvoices FData;
  int FIncoming = 0;
  int FReadOnly = 0;
  int FIncomingId = 0;
  int FLastRecordedId = 0;
  std::vector<std::unique_ptr<TIncomingDocument>> FDocuments;  // in lbPic's order
  QString FDownloadFolder;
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
