#pragma once
// "Csoportos számlakiegyenlítés": payment files read into one list of payment
// rows, each matched to an invoice where possible, corrected by the operator
// (popup menus, an invoice or a client dropped on a row) and recorded in one
// run. Each tab is one source; changing the tab discards what was loaded.
// The files are read and matched by the data side (the generic CSV and the
// postal notices by data/payments/PaymentFileImport, the bank statements
// and direct-debit answers by the data handler's imports). A recording says what it booked and names every row it could not
// book with the reason, on screen and in the log; it never books a row twice
// (the data handler checks each row's unique id inside its transaction).
// The receivables, partners and notifications windows are reached through
// hooks the program sets at registration. The corrections and outputs on a
// loaded list are TCSVFormActions' (FActions).
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

#include "data/payments/BankImport.h"
#include "data/payments/GroupSettlement.h"
#include "ui/DragObjects.h"
#include "ui/NormalForm.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace ledvik {

class TCSVFormActions;
class TMySQLHandler;

// The tabs, in order.
enum TCSVSource { kSourceCsv = 0, kSourcePek = 1, kSourceCib = 2, kSourceCollection = 3, kSourceStatement = 4 };

// The list's rows over the shared row table: a row per record (its index in
// the records, which stay the window's), sorted through the proxy the view
// shows; Clear shows none (the records stay).
class TCSVListModel {
 public:
  explicit TCSVListModel(TCSVRecordList& rows);
  // What the view shows: the rows in the list's order.
  QAbstractItemModel* View() { return &FProxy; }
  const QAbstractItemModel* View() const { return &FProxy; }

  // Shows every record, sorted.
  void ShowRows(int column, bool ascending);
  void Clear();
  // After records changed in place (their state, their colour).
  void Repaint();
  TCSVRecord* RowAt(int viewRow) const;
  int ViewRowOf(const TCSVRecord* row) const;

  static QString CellText(const TCSVRecord& row, int column);
  static int Compare(const TCSVRecord& a, const TCSVRecord& b, int column);

 private:
  TCSVRecord* RecordOf(const TMySQLRow* row) const;

  TCSVRecordList& FRows;
  TRowTableModel FTable;
  TRowTableProxy FProxy{&FTable};
};

// Draws a cell in the row's colour, line by line.
class TCSVCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TCSVForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TCSVForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TCSVForm() override;

  // Loading by tab.
  void btnOpenClick();
  void LoadPekFiles();
  // A postal notice file or folder the operator chose: the arrival date is
  // cleared when it must be entered (need_chq_extra_info), else today; the
  // document number is cleared; then the source is loaded.
  void ChoosePekSource(const QString& path);
  void ReadPekFile(const QString& path);
  QStringList ListPekFolder(const QString& folder) const;
  void btnOpenRTFClick();
  void btnOpenElektraClick();
  void btnOpenElektraSTMClick();
  void CheckUniqueIds();
  void PageControl1Change(int index);
  void vsListHeaderClick(int column);

  // Recording.
  void btnPayInClick();

  // Corrections, outputs and the debugging tools (accounts/CSVFormActions.h).
  std::unique_ptr<TCSVFormActions> FActions;

  QString ListHeaderText() const;
  void RestoreListHeader(const QString& text);

  // What the list shows (tests and the screenshot).
  int ShownRowCount() const { return FModel.View()->rowCount(); }
  QString CellText(int viewRow, int column) const;
  TCSVRecord* ShownRow(int viewRow) const { return FModel.RowAt(viewRow); }
  const TCSVRecordList& LoadedRows() const { return FRows; }
  void FocusRow(int viewRow);
  QMenu* CurrentPopup() const { return FPopup; }

  // Counters of the last load.
  int FReadCount = 0, FReadTotal = 0, FMatchedCount = 0, FMatchedTotal = 0;
  int FGroupId = 0;      // direct-debit batch id of the loaded answer
  int FBatchNumber = 0;  // its number, as the operator knows the batch

  // Set by the program: the receivables window made ready to drag an
  // invoice from; the partners window to drag a client from; the debtor
  // notifications window. Without one the command tells the operator.
  std::function<void()> FShowReceivablesForDrag;
  std::function<void()> FShowPartnersForDrag;
  std::function<void()> FShowNotifications;
  // The test-file buttons show with the program's debugging switch.
  bool FDebugMode = false;

  QTabWidget* PageControl1;
  QTreeView* vsList;
  QLabel* lblCount;
  QLabel* lCsopKod;
  QPushButton* btnPayIn;
  QPushButton* btnClose;
  // CSV
  QLineEdit* edCSVFile;
  QToolButton* btnBrowse;
  QPushButton* btnOpen;
  QSpinBox* edBefizAzonPos;
  QSpinBox* edBefizNevPos;
  QSpinBox* edBefizCimPos;
  QSpinBox* edBefizSumPos;
  // PEK
  QLineEdit* edOC31;
  QPushButton* btnBrowseOC31;
  QPushButton* SpeedButton2;
  QDateEdit* dtpBeerkezett;
  QLineEdit* edBizonylatszam;
  QCheckBox* chkIgnoreOverPay;
  QPushButton* btnTestCHQ;
  // CIB
  QLineEdit* edRTF;
  QToolButton* btnBrowseRTF;
  QPushButton* btnOpenRTF;
  QPushButton* btnTestCIB;
  // direct-debit answer
  QLineEdit* edElektra;
  QToolButton* btnBrowseElektra;
  QPushButton* btnOpenElektra;
  QPushButton* btnTestElektra;
  QPushButton* btnExportDETSTA;
  // statements
  QLineEdit* edElektraSTM;
  QToolButton* SpeedButton1;
  QPushButton* btnOpenElektraSTM;
  QLineEdit* edBizonylatSzam2;
  QPushButton* btnTestSTM;

  QMenu* pmCIB;
  QMenu* pmElektra;
  QMenu* pmOC31;

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  friend class TCSVFormActions;

  void BuildTabs();
  void BuildMenus();
  QGroupBox* Legend(const QList<QPair<QRgb, QString>>& entries);
  void Browse(QLineEdit* field, const QString& filter, const QString& title, void (TCSVForm::*load)());
  void BrowsePekFolder();
  // The path field names an existing file, else the error and the focus there.
  bool FileGiven(QLineEdit* field);
  void ResetRows();
  void ShowRows();
  void UpdateLabels();
  void ReportBadLines(const QList<TBadStatementLine>& lines);
  void ReportStatementRead(bool ok, const QString& failure, const QString& emptyText);
  void OfferRestrictedClients();

  TMySQLHandler& FHandler;
  TCSVRecordList FRows;
  TCSVListModel FModel{FRows};
  QMenu* FPopup = nullptr;
  int FSortColumn = 0;
  bool FSortAscending = true;
  QString FInitialDir;
  bool FRecording = false;
  QWidget* Panel2 = nullptr;
};

// The one open group-settlement window, null when none is.
TCSVForm* CSVForm();

// The main menu entry "Csoportos számlakiegyenlítés" opens the window.
void RegisterCSVFormWindow();

}  // namespace ledvik
