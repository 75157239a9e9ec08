#pragma once
// Base of every list-and-edit work window: a list page over row objects (with
// type-ahead search, sorting, a column chooser and the per-user layout) and an
// edit page whose fields are tracked by TControlDescriptor objects. The base
// owns the flow between the pages (new, edit, delete, save, cancel) and the
// guard on unsaved changes; a descendant supplies the data through NewItem to
// UpdateDataPage and may override the list operations. The rows live in the
// window's row-table model (ui/models) and are shown through its column table
// (AddColumn, or a whole table with SetColumnTable); a proxy over it sorts and
// searches. The window owns its descriptors; list nodes only refer to rows.
#include <QModelIndex>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/db/MySQLConnection.h"
#include "ui/ControlDescriptor.h"
#include "ui/FormObserver.h"
#include "ui/ListHeader.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QTreeView;

namespace ledvik {

class TAncientListForm : public QWidget {
  Q_OBJECT
  // First among the members: FRows below is the model's row list.
  TRowTableModel FModel;
  TRowTableProxy FProxy{&FModel};

 public:
  // name: the window name (object name, log prefix, settings keys).
  TAncientListForm(const QString& name, QWidget* parent = nullptr);
  ~TAncientListForm() override;

  // Where the base reads the logged-in user's right letters; the program
  // points it at the session values.
  static std::function<QString()>& UserRightsSource();

  void Log(const QString& text) const;
  void ShowFieldError(const QString& message, QWidget* control);
  TControlDescriptor* AddControlDescriptor(QLabel* label, QWidget* control, int kind,
                                           TControlDescriptor::Validator validator,
                                           TControlDescriptor::Handler chained = {});
  TControlDescriptor* FindDescriptorForControl(const QWidget* control) const;
  // Throw std::logic_error("Ervenytelen vezerlo leiro!") for a control
  // without a descriptor.
  void SetOriginalText(QWidget* control, const QString& text);
  void SetOriginalInteger(QWidget* control, int value);
  void SetOriginalFloat(QWidget* control, double value);
  void SetOriginalChecked(QWidget* control, bool value);
  // True when the operator may go on (leave the page, save, close).
  bool CheckPendingChanges();
  bool ValidateBeforeSave();
  void RefreshControlStates();
  void EnableDescriptors(bool on);
  void RecomputeDataChanged();
  void SyncColumnMenu();
  void ClearSearch();
  void BroadcastUpdate(quint8 kind, quint8 status);
  // Set while this window's own broadcast is delivered: a window that has
  // just shown its own change need not reload for it.
  bool FBroadcasting = false;
  void ShowLoadingPanel(const QString& text);
  void HideLoadingPanel();

  // A column of the list showing the field of its own number; column 0 holds
  // the row id and is hidden.
  int AddColumn(const QString& caption, int width = 80);
  // The window's whole column table at once (replaces the columns so far).
  void SetColumnTable(TColumnTable columns);
  int ColumnCount() const;
  // The row a list node (of the view) shows; none for an invalid node.
  TMySQLRow* RowOfNode(const QModelIndex& node) const;
  TMySQLRow* FocusedRow() const;
  // Descendants call it after refilling FRows in LoadList.
  void RowsChanged();
  // Counted once after each change of rows, search or filter.
  int VisibleRowCount() const;
  void Sort();
  // LoadList, then Sort. The reloaded rows are mapped in the order loaded and
  // sorted once: mapped under the last sort column, they were sorted as they
  // were mapped and again by Sort.
  void LoadSorted();

  // Event handlers, public so that descendants and tests can drive them.
  void FormShow();
  void btnOKClick();
  void btnCancelClick();
  void ControlHandlerTimerTimer();
  void tLoadStartTimer();
  void tSearchTimer();
  void chkShowDeletedClick();
  void miNewItemClick();
  void miEditItemClick();
  void miDeleteItemClick();
  // Answers whether the key was used.
  bool vsListKeyDown(QKeyEvent* event);
  void vsListKeyUp(QKeyEvent* event);
  void FormShortCut();  // Esc

  // What the operator did last on the edit page: 0 Esc, 1 Cancel, 2 OK or a save check.
  int FLastAction = 0;
  TRowList& FRows;  // the rows of FModel
  int FSelectedId = 0;
  int FFocusedLevel = 0;
  bool FIsNew = false;
  bool FDataChanged = false;
  int FIndexField = 0;
  bool FEditable = false;
  std::vector<std::unique_ptr<TControlDescriptor>> FDescriptors;
  bool FUseEditHook = false;
  bool FUseBeforeEditHook = false;
  std::function<void(TMySQLRow* row)> FOnEditRow;
  std::function<void(const QModelIndex& node, TMySQLRow* row)> FOnBeforeEditRow;
  bool FKeyHeld = false;

  QStackedWidget* PageControl1;
  QWidget* tsList;
  QWidget* tsData;
  QTreeView* vsList;
  QMenu* pmList;
  QAction* miNewItem;
  QAction* miEditItem;
  QAction* miDeleteItem;
  QWidget* Panel1;
  QWidget* Panel2;  // the descendant's edit controls go here
  QPushButton* btnCancel;
  QPushButton* btnOK;
  QTimer* ControlHandlerTimer;
  QWidget* pSearch;
  QLineEdit* edSearch;
  QWidget* pnShowDeleted;
  QCheckBox* chkShowDeleted;
  QStatusBar* sbMain;
  QTimer* tLoadStart;
  QLabel* pLoading;
  QTimer* tSearch;

 public slots:
  // The form observer's call, registered under this name with a typed call
  // (no look-up by name).
  virtual void ObserverCallBack(ledvik::TFormUpdateMessage* message);

 protected:
  virtual void ToggleColumnVisible(QAction* sender);
  virtual void FocusCurrentRow();
  virtual bool MatchesSearch(TMySQLRow* row, const QString& upperSearch);
  virtual int CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column);
  // The order of one sort by column, for a window that makes a key per row
  // once (see TRowTableModel::SetSortOrderHook); empty: CompareRows.
  virtual TRowOrder SortOrder(int column);
  virtual QString GetCellText(TMySQLRow* row, int column);
  virtual void HighlightControl(QWidget* control);
  virtual void UnhighlightControl(QWidget* control);
  virtual void ApplyFilter();
  // node: a node of the row model (not of the view).
  virtual bool IsRowVisible(const QModelIndex& node);
  virtual void InitializeList(int indexField);
  // Sub-rows of a row for two-level lists (a partner's contracts); none here.
  virtual int SubRowCount(TMySQLRow* row);
  virtual TMySQLRow* SubRow(TMySQLRow* row, int index);

  virtual void NewItem() = 0;
  virtual void EditItem(TMySQLRow* row) = 0;
  virtual bool DeleteItem(TMySQLRow* row) = 0;
  virtual void LoadList() = 0;
  virtual bool SaveNewItem() = 0;
  virtual bool SaveItem() = 0;
  virtual void UpdateDataPage() = 0;

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  TListHeader& ListHeader() { return *FHeader; }

 private:
  void FormCreate();
  bool FormCloseQuery();
  void FormClose();
  void FocusFirstRow();
  void FocusNode(const QModelIndex& node);
  void ShowPage(QWidget* page);
  void SearchEdited(const QString& text);
  void SetOriginal(QWidget* control, const std::function<void(TControlDescriptor*)>& store);

  std::unique_ptr<TListHeader> FHeader;
  bool FShown = false;
};

}  // namespace ledvik
