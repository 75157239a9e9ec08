#pragma once
// The automatic-invoicing window's second page ("Előnézet"): one
// administrator's cached invoices with marks, item-type and package filters,
// search and comments; it edits its invoices (invoicing/PreviewEdits), shows
// their images (AutoInvPrint.cpp) and checks the marked ones before they go
// to the print page (AutoInvFinalize.cpp). Its lists' second tab is the
// window's storno pane.
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "data/Folyoszamla.h"
#include "invoicing/AutoInvPreview.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeView;

namespace ledvik::report {
class Report;
}

namespace ledvik {

class TAutoInvForm;
class TAutoInvStornoPane;
class TCachedInvoice;
class TMySQLHandler;

class TAutoInvPreviewPage : public QWidget {
  Q_OBJECT
 public:
  TAutoInvPreviewPage(TAutoInvForm& form, TMySQLHandler& handler, TAutoInvStornoPane* storno);
  ~TAutoInvPreviewPage() override;

  // The administrator whose cached invoices the list shows: 0 for all
  // ("- Mindegyik -") and when none is chosen.
  int GetSelectedUser() const;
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
  // Escape leaves the search, then the item filter, then closes the window.
  void EscapePressed();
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
  // Focuses the shown row of the cached invoice; none when no shown row has it.
  TCachedInvoice* FocusCachedInvoice(int cacheId);
  TCachedInvoice* FocusedInvoice() const;
  QList<int> MarkedCacheIds() const;  // hidden rows too
  // Which CSV file is chosen and where a sibling system's page opens (tests
  // answer them; null: the real dialog, the main window's browser).
  std::function<QString(const QString& folder)> FChooseCsvFile;
  std::function<void(const QString& url)> FOpenUrl;
  // The checks of "Tovább a véglegesítéshez/nyomtatáshoz >>" (AutoInvFinalize.cpp).
  void btnNext2Click();
  bool CanFinalizeCorrections(const QStringList& clients);

  // The images of cached invoices (AutoInvPrint.cpp).
  void ShowPreviewImage(bool toFile, bool byMail, const QString& stem);
  void pmShowCtrClick();
  void miProFormaExportClick();
  void miProformaEmailClick();
  void miExportAllPDFClick();
  // The image entries of the list's menu, after the edits' (AutoInvFinalize.cpp).
  void BuildImageEntries();

  // The tabs of the preview page's lists: the normal invoices' (TabSheet3)
  // and the pending storno and credit documents' pane (TabSheet4).
  void TabSheet3Show();
  void TabSheet4Show();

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

  // The comment list's first two columns and the filter list's counts and
  // sums 120 wide; the comment and the filter name take the rest.
  void LayPanels();

  int FReconnectionItemId = 0;
  TCachedInvoice* FPreviewInvoice = nullptr;
  QString FPdfFolder;  // the PDF dialog's folder; empty: the documents folder
  // Tests answer the PDF file dialog (null: the real one).
  std::function<QString(const QString& suggested)> FPdfChooser;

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
  QTimer* tFilter;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<report::Report> PreviewReport(TCachedInvoice& invoice);
  void RebuildFilters();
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

  TAutoInvForm& FForm;
  TMySQLHandler& FHandler;
  TAutoInvStornoPane* FStornoPane;
  TRowTableModel FModel;
  TRowTableProxy FProxy{&FModel};
  QSet<const TMySQLRow*> FMarked;
  TBalanceList FBalances;
  TPreviewRowContext FRowContext;
  TItemFilterContext FFilterContext;
  TRowTableModel FFilterModel;
  bool FFiltersReloading = false;  // a new filter list is no change of the filter
  std::vector<TPreviewComment> FComments;
  TRowTableModel FCommentsModel;
  TRowTableProxy FCommentsProxy{&FCommentsModel};
  QSet<const TMySQLRow*> FCommentedShown;  // the invoices the list shows
  QString FFocusedContract;
};

}  // namespace ledvik
