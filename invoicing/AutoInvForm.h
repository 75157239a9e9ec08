#pragma once
// The automatic-invoicing window: a multiple-document child, one at a time,
// of three pages with hidden tabs. The generation page (its own class) runs a
// month's generation. While a run or its preparation works the window refuses
// to close, and it frees itself (deleteLater) when it closes. The preview
// page lists one administrator's cached invoices with marks, filters, search
// and comments, and edits its invoices (invoicing/PreviewEdits). The print
// page (AutoInvFinalize.cpp, AutoInvPrint.cpp) finalises the stored
// selection under the database semaphore and prints the issued invoices in
// their steps.
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "data/FinalizeRun.h"
#include "data/Folyoszamla.h"
#include "invoicing/AutoInvGenerationPage.h"
#include "invoicing/AutoInvPreview.h"
#include "invoicing/AutoInvStornoPane.h"
#include "invoicing/InvoicingDialogs.h"
#include "ui/MainForm.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeView;
class QWidget;
class QLineEdit;
class QGroupBox;
class QDialog;

namespace ledvik::report {
class Report;
struct ReportTemplate;
struct PreparedReport;
}

namespace ledvik {

class TMySQLHandler;
class TCachedInvoice;
class TInvoice;

class TAutoInvForm : public QWidget, public TAutoInvoicingWindow {
  Q_OBJECT
 public:
  explicit TAutoInvForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TAutoInvForm() override;

  // The administrator whose cached invoices the preview lists: 0 for all
  // ("- Mindegyik -") and when none is chosen.
  int GetSelectedUser() const override;
  void ShowGenerationPage() override;
  void ShowPreviewPage();
  void ShowPrintPage();
  void Log(const QString& text) const;

  // Frame.
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  bool FormShortCut();  // Escape; true when it was used
  void btnCloseClick();
  void ControlHandlerTimerTimer();
  void tAutoCloseTimer();

  // Preview page.
  void LoadPreviewList();
  void tsViewHide();
  void FillUserChoice(QComboBox* choice);
  void ApplyListFilter(bool focusList);
  // Makes the item-type filter (TItemFilter) the list's current one.
  void FocusFilter(int filter);
  int CurrentFilter() const;
  void FocusContract(const QString& contractNumber);
  // Answers whether the key was used.
  bool vstViewKeyDown(int key, const QChar& typed, bool isSearchKey);
  void tFilterTimer();
  void pmPrintAllClick();
  void pmPrintNoClick();
  void pmPrintInvClick();
  void ToggleMark(const QModelIndex& node);
  void vstViewHeaderClick(int column);
  void btnOnlySelectedClick();
  void RefreshComments();

  // Edits of the cached invoices (invoicing/PreviewEdits): each reloads the
  // invoice it changed, or the list.
  void pmEditClick();
  void pmTetelekClick();
  void pmMegjegyzesClick(bool onInvoice);  // the accounting comment, or the one on the invoice image
  void pmDeleteSelectedClick();
  void miDeleteFocusedClick();
  void miKijeloltekSajatListabaClick();
  void miMoveInvToAnotherUserClick();
  void miAddItemForSelectedInvoicesClick();
  void miExportCSVClick();
  void btnVOIPClick();
  void btnTVClick();
  void miVOIPClick();
  void miTVClick();
  // The invoice read again into its row (its mark kept), or its row removed
  // when it is gone; then that row is focused.
  void ReloadInvoice(int cacheId);
  TCachedInvoice* FocusedInvoice() const;
  QList<int> MarkedCacheIds() const;  // hidden rows too
  // How the dialogs of the edits and of the finalisation checks run, and
  // which CSV file is chosen (tests answer them).
  TDialogRunner FDialogRunner;
  std::function<QString(const QString& folder)> FChooseCsvFile;
  std::function<void(const QString& url)> FOpenUrl;  // null: the main window's
  // Finalisation (AutoInvFinalize.cpp).
  void btnNext2Click();
  void tsPrintShow();
  void tsPrintHide();
  void btnStartPrintPreprareClick();
  void btnPrintPrepareClick();
  void EnablePrintSteps(bool normal, bool cheque, bool others);
  void FinalizeCachedInvoiceNow(int cacheId, bool finalizeNow, bool closeAfterwards);
  int GetPrintUser() const;
  bool CanFinalizeCorrections(const QStringList& clients);
  // The direct-debit batch of the issued invoices and its order file, saved
  // where the operator chooses (or not, when the operator insists); false
  // when the batch could not be stored or read.
  bool WriteCollectionOrder(const QList<int>& invoiceIds);
  const TFinalizeRunResult& LastFinalisation() const { return FLastRun; }

  // Printing (AutoInvPrint.cpp).
  void btnPrintNormalClick();
  void btnPrintCsekkClick();
  void btnMasodPrintClick();
  void btnPrintVOIPClick();
  void Button1Click();
  void HandlePrintError(int code);
  void ShowPreviewImage(bool toFile, bool byMail, const QString& stem);
  void pmShowCtrClick();
  void miProFormaExportClick();
  void miProformaEmailClick();
  void miExportAllPDFClick();
  // The limit of one print step: 0 for "Összes".
  int PrintLimit() const;

  // The tabs of the preview page's lists: the normal invoices' (TabSheet3)
  // and the pending storno and credit documents' pane (TabSheet4).
  void TabSheet3Show();
  void TabSheet4Show();

  // Print routines the pages share (AutoInvPrint.cpp).
  // Prepares the issued-invoice report of FCurrentInvoice from a template
  // (the cheque template for pay mode 1 unless name is given); another
  // invoice than FCurrentInvoice when one is given.
  std::unique_ptr<report::Report> InvoiceReport(const QString& name = QString(), TInvoice* invoice = nullptr);
  // The prepared report in the preview window (or the tests' shower).
  void ShowPrepared(const report::PreparedReport& prepared, const QString& title);
  int NormalPrinter() const;  // the printer number of setting SzolgNormal
  // Raises the print count and writes the client log line (kind 0 first
  // copy, 1 second copy); a count that cannot be recorded stops the step
  // with the call for the support line.
  bool RecordPrint(TInvoice& invoice, int clientLogKind);
  // The application log line of a failed invoice print, then HandlePrintError.
  void LogPrintError(int code);

  // The rows of the list (the model's), marks and what a row shows.
  TCachedInvoice* InvoiceOf(const QModelIndex& node) const;
  bool IsMarked(const TMySQLRow* row) const { return FMarked.contains(row); }
  int MarkedCount() const { return int(FMarked.size()); }
  int InvoiceCount() const { return int(FModel.Rows().size()); }
  int VisibleCount() const { return FProxy.VisibleCount(); }
  QString CellText(const QModelIndex& node) const;
  const TPreviewRowContext& RowContext() const { return FRowContext; }
  const TItemFilterContext& FilterContext() const { return FFilterContext; }
  TRowTableProxy& Proxy() { return FProxy; }

  // The window's run code: 0 idle, 1 a generation works, 2 every invoice is
  // stored and the next tick ends the run, 4 a finalisation works.
  int FGenState = 0;
  bool FPrinting = false;
  int FReconnectionItemId = 0;
  std::function<double()> FClock;  // the runs' clock; null: the system's (tests)
  bool FFinalisationAllowed = false;
  bool FPreparingPrint = false;
  int FChequeProfileIndex = 0;
  bool FChequeShiftMode = false;
  std::unique_ptr<TInvoice> FCurrentInvoice;
  TCachedInvoice* FPreviewInvoice = nullptr;
  QString FPdfFolder;  // the PDF dialog's folder; empty: the documents folder
  // Tests answer the preview window and the PDF file dialog (null: the real
  // ones); the finalisation checks' lists run through FDialogRunner.
  std::function<void(const report::PreparedReport&)> FPreviewShower;
  std::function<QString(const QString& suggested)> FPdfChooser;
  // The order file's save dialog (null: the real one): the suggested path
  // and the filter shown first; an empty answer is a cancel.
  std::function<QString(const QString& suggested, const QString& filter)> FCollectionChooser;
  QString FCollectionFolder;  // the order file dialog's folder; empty: the documents folder

  QTabWidget* PageControl1;
  TAutoInvGenerationPage* tsGenerate;
  QWidget* tsView;
  QWidget* tsPrint;
  // Preview page.
  QComboBox* cbUser;
  QPushButton* btnReload;
  QCheckBox* chkEgyenlegek;
  QComboBox* cbPackages;
  QPushButton* btnDeleteCache;
  QTreeView* vstView;
  QMenu* pmView;
  QLabel* Label15;
  QWidget* pSearch;
  QLineEdit* edSearch;
  QTreeView* vstFilter;
  QTreeView* vstComments;
  QPushButton* btnOnlySelected;
  QPushButton* btnVOIP;
  QPushButton* btnTV;
  QPushButton* btnNext2;
  QPushButton* btnClose2;
  QWidget* TabSheet3;
  TAutoInvStornoPane* TabSheet4;
  // Print page.
  QPushButton* btnStartPrintPreprare;
  QPushButton* btnPrintPrepare;
  QProgressBar* pbPrintPrepare;
  QLabel* lblNormalCount;
  QLabel* lblCsekkCount;
  QComboBox* cbPrintOrder;
  QComboBox* cbUser2;
  QComboBox* cbPrintInvCount;
  QComboBox* cbVOIPMonth;
  QGroupBox* gbNormal;
  QGroupBox* gbCsekk;
  QPushButton* btnPrintNormal;
  QProgressBar* pbPrintNormal;
  QPushButton* btnPrintCsekk;
  QProgressBar* pbPrintCsekk;
  QPushButton* btnMasodPrint;
  QProgressBar* pbMasodPrint;
  QPushButton* btnPrintVOIP;
  QProgressBar* pbVOIP;
  QPushButton* Button1;
  QPushButton* btnClose3;
  QTimer* ControlHandlerTimer;
  QTimer* tAutoClose;
  QTimer* tFilter;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildViewPage();
  void BuildPrintPage();
  void BuildFinalizeSteps(QWidget* page);
  // The finalisation run (full) or the sheet count alone.
  void RunFinalisation(bool full);
  // Step 8 of the run: the sheets the printing steps need; false when the
  // print queue could not be read.
  bool CountSheets(int& normal, int& cheque);
  // The order file's dialog until a file is written or the operator
  // confirms leaving without one.
  void SaveCollectionFile(int batchId, const QString& fileName);
  std::unique_ptr<report::Report> PreviewReport(TCachedInvoice& invoice);
  // Loads a print-queue row's document into FCurrentInvoice; false when it
  // does not load, was printed meanwhile or its items do not load.
  bool LoadQueued(int invoiceId, bool firstPrint);
  bool StartPrintStep(int runCode, bool shiftMode);
  // "Nyomtatás megszakítása" was pressed: the step ends before its next
  // document and the sheets are counted again.
  bool StepAborted();
  // The plain sheets a step beside the paper steps needs, asked for before
  // it prints (none: sayNone tells why); on Yes the step runs.
  bool ConfirmSheets(int sheets, const std::function<void()>& sayNone);
  bool PrintInvoiceNow(std::unique_ptr<TInvoice> invoice);
  void PageChanged(int index);
  void RebuildFilters();
  void LayPanels();
  QString SearchText() const;
  void BuildFilterList();
  void LoadFilters();
  void BuildCommentList();
  void LoadComments();
  // A comment of a listed invoice, as a row of the comment list shows it.
  struct TPreviewComment {
    QString contract;
    QString name;
    QString comment;
    const TMySQLRow* invoice;  // the list's row of the invoice
  };
  const TPreviewComment& CommentOf(const TMySQLRow& row) const {
    return FComments[size_t(static_cast<const TObjectRow&>(row).Index())];
  }
  void BuildEditActions();
  void EnableSiblingPages();
  void OpenUrl(const QString& url) const;

  TMySQLHandler& FHandler;
  TRowTableModel FModel;
  TRowTableProxy FProxy{&FModel};
  QSet<const TMySQLRow*> FMarked;
  TBalanceList FBalances;
  TPreviewRowContext FRowContext;
  TItemFilterContext FFilterContext;
  TFinalizeRunResult FLastRun;
  TRowTableModel FFilterModel;
  bool FFiltersReloading = false;  // a new filter list is no change of the filter
  std::vector<TPreviewComment> FComments;
  TRowTableModel FCommentsModel;
  TRowTableProxy FCommentsProxy{&FCommentsModel};
  QSet<const TMySQLRow*> FCommentedShown;  // the invoices the list shows
  QString FFocusedContract;
  bool FShown = false;
  bool FClosed = false;
  int FShownPage = -1;
};

}  // namespace ledvik
