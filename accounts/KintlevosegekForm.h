#pragma once
// "Számlák/kintlévőségek", the receivables window: a read-only list window of
// the issued documents of a period (by kind) or of the unpaid normal invoices
// (with their ageing), its filters, totals and row colours. It reloads when
// the current-accounts window announces a payment, and it is the drag source
// of invoices for the group settlement. A failed load leaves the list empty
// and says so in the log; a failed total shows that it failed, never 0. The
// row actions and batch outputs are TKintlevosegekActions' (FActions). One
// instance at a time (KintlevosegekForm()).
#include <QCollator>
#include <QColor>
#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "ui/DragObjects.h"
#include "ui/ListForm.h"

class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;

namespace ledvik {

class TKintlevosegekActions;
class TMainForm;
class TMySQLHandler;

// The ageing category of an open amount due on due, seen on today: 0 none
// (nothing open), 1 not due (0 days or less past), 2 up to 30 days past, 3 to
// 60, 4 to 90, 5 to 180, 6 to 360, 7 beyond.
int AgeingCategory(double openAmount, const QDate& due, const QDate& today);
// The colour of a category's amount label and of its rows; invalid for 0.
QColor AgeingColour(int category);
// "2024/000123"; kind 1 "P2024/000123", kind 2 "K..."; a stored number text wins.
QString InvoiceNumberText(int kind, const QDate& issued, int serial, const QString& storedText);
// The sum of the amounts in a payments text ("2024.03.01 (1000 Ft), Átutalás"
// one per line); parts without an amount count 0.
int SumPaymentsText(const QString& text);
// The order of two cell texts: whole numbers by value, amount texts (" Ft")
// by amount, other texts in the locale's order.
int CompareCellTexts(const QString& a, const QString& b);
// What that order reads of one cell text, worked out once for a sort: the
// text read as a whole number and as an amount and, given a collator of the
// locale, its collation key (without one, texts are compared as they are).
struct TCellOrderKey {
  QString text;
  std::optional<int> number;
  bool amount = false;  // an amount text (" Ft"): the other text is read as one too
  qint64 cents = 0;
  std::optional<QCollatorSortKey> collation;
};
TCellOrderKey CellOrderKey(const QString& text, const QCollator* collator = nullptr);
int CompareCellKeys(const TCellOrderKey& a, const TCellOrderKey& b);

class TKintlevosegekForm : public TAncientListForm {
  Q_OBJECT
 public:
  // The views.
  enum TMode : int { kReceivables = 0, kIssued = 1 };

  TKintlevosegekForm(TMySQLHandler& handler, bool editable, QWidget* parent = nullptr);
  ~TKintlevosegekForm() override;

  // Where the drag's 200 ms timer finds the group-settlement window to bring
  // forward; the program points it at that window's accessor.
  static std::function<QWidget*()>& SettlementWindowSource();

  // --- filters, loading, totals
  void ReadFilters();
  void ReloadNow();
  void UpdateTotals();
  void UpdateAgeingTotals();
  QString PayModeFilterText() const;
  int ClientGroupId() const;
  int DateKind() const;

  // --- handlers
  void FormShowHandler();
  void rbKintlevosegekClick();
  void chkKorositasClick();
  void DateFilterChanged();
  void ControlTick();
  void tActivateCSVFormTimer();
  // Single selection, the receivables view from the first day of the last
  // month, loaded again: how the group settlement asks for an invoice.
  void PrepareForDrag();
  // The payload of the focused row: only a normal invoice that is neither
  // storno nor stornoed; starting one arms the settlement window's timer.
  std::optional<TSzamlaDragObject> vsListStartDrag();

  // --- row actions and batch outputs (accounts/KintlevosegekActions.h)
  std::unique_ptr<TKintlevosegekActions> FActions;

  // --- rows
  QString CellText(const TMySQLRow* row, int column) const;
  int RowAgeingCategory(const TMySQLRow* row) const;
  QColor RowBackground(const TMySQLRow* row, bool selected) const;
  QColor RowTextColour(const TMySQLRow* row) const;
  bool RowTextBold(const TMySQLRow* row) const;
  bool RowTextItalic(const TMySQLRow* row) const;
  bool AgeingShown() const;
  bool Issued(const TMySQLRow* row) const;
  int Kind(const TMySQLRow* row) const;
  bool IsStorno(const TMySQLRow* row) const;

  void LoadList() override;
  int CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) override;
  TRowOrder SortOrder(int column) override;
  QString GetCellText(TMySQLRow* row, int column) override;
  bool MatchesSearch(TMySQLRow* row, const QString& upperSearch) override;
  void ObserverCallBack(TFormUpdateMessage* message) override;

  // --- filter state (copied from the controls by ReadFilters)
  int FMode = kIssued;
  bool FOverdueOnly = false;
  bool FShowNormal = true;
  bool FShowReceipts = false;
  bool FShowStorno = false;
  bool FShowCorrections = false;
  bool FOmittedOnly = false;
  QDate FDateFrom;
  QDate FDateTo;
  int FDateKind = 0;
  bool FLoadEnabled = false;
  // The view the rows in the list came from.
  int FLoadedMode = kIssued;
  // The rows are every open invoice of the period (an unfiltered receivables
  // load that succeeded): the open total is summed from them.
  bool FRowsHoldOpenTotal = false;
  int FLoads = 0;  // loads run (tests)
  // Today as the ageing sees it (tests stand in).
  std::function<QDate()> FToday;

  // --- filter panel
  QRadioButton* rbSzamlak;
  QRadioButton* rbKintlevosegek;
  QDateEdit* dtpFrom;
  QDateEdit* dtpTo;
  QRadioButton* rbKelt;
  QRadioButton* rbTelj;
  QRadioButton* rbBef;
  QCheckBox* chkPayMode1;
  QCheckBox* chkPayMode2;
  QCheckBox* chkPayMode3;
  QCheckBox* chkPayMode4;
  QCheckBox* chkNormal;
  QCheckBox* chkStorno;
  QCheckBox* chkNyugta;
  QCheckBox* chkKorrekcios;
  QCheckBox* chkKivezetett;
  QCheckBox* chkKorositas;
  QComboBox* cbInvMode;
  QComboBox* cbClientGroup;
  QCheckBox* chkLoadInvItems;
  QPushButton* btnFilter;
  QPushButton* btnReloadList;
  QPushButton* btnExport;
  QPushButton* btnPrintVonalKodosSzamlaLista;
  QLabel* Label10;
  QLabel* Label11;
  QLabel* Label1;
  // --- ageing panel
  QFrame* pnlKorositas;
  QLabel* lKorositas[7];
  QLabel* lKorositasOsszes;
  // --- the row actions' entries
  QAction* miMuveletek;
  QAction* miPayIn;
  QAction* miPayInKP;
  QAction* miMegjegyzes;
  QAction* miCreateInvCopy;
  QAction* miPrintFedlap;
  QMenu* miMasolat;
  QMenu* miPrint1;
  QMenu* miPrint2;
  QMenu* miPrint3;
  QAction* miSpecExport;
  QMenu* pmCSVExport;
  QAction* miExportAll;
  QAction* miExportTextFiltered;
  QTimer* tActivateCSVForm;

 protected:
  void NewItem() override;
  void EditItem(TMySQLRow*) override {}
  bool DeleteItem(TMySQLRow* row) override;
  bool SaveNewItem() override { return false; }
  bool SaveItem() override { return false; }
  void UpdateDataPage() override {}
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFilterPanel();
  void BuildAgeingPanel();
  void BuildMenu();
  void StartDrag();

  TMySQLHandler& FHandler;
  QPoint FDragStart;
  bool FDragArmed = false;
};

// The open receivables window, null when none is.
TKintlevosegekForm* KintlevosegekForm();
// The receivables window, made when missing, shown, brought forward and
// prepared for dragging; null without a data handler.
TKintlevosegekForm* ShowReceivablesForDrag(TMainForm& main);

}  // namespace ledvik
