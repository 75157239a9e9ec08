#pragma once
// "Bejövő számlák listája", the incoming-invoice list: the supplier invoices
// of an issue-date or due-date period, by approval, with their totals and an
// optional ageing view; delete, approval and its withdrawal, payment through
// TfrmBefizBejovo (a cash payment without a document number gets a pay-out
// voucher, printed in three copies), the list as CSV and the approved rows as
// bank transfer files. The list itself is read-only: editing a row opens the
// invoice window's incoming mode. A payment is booked by one data unit in one
// transaction, and a failure says so; a failed load leaves the list empty and
// says so in the log. One instance at a time (BejovoListaForm()).
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

#include "data/payments/TransferOrderFile.h"
#include "ui/ListForm.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace ledvik {

class TChooseBejovoSzamla;
class TfrmBefizBejovo;
class TMySQLHandler;

// The invoice window's incoming mode as this list uses it. closed is called
// when that window closes; an empty hook does nothing.
struct TIncomingInvoiceWindowHooks {
  // The recorded invoice (a row of this list) read-only in a window of its own.
  std::function<void(const TMySQLRow& row, std::function<void()> closed)> show;
  // A new incoming invoice; templateRow (a row of this list, may be null) is
  // the earlier invoice it starts from.
  std::function<void(const TMySQLRow* templateRow, std::function<void()> closed)> record;
};

// A value of the list's CSV file: between double quotes (inner ones doubled)
// only when it holds ";", a double quote or a line break.
QString IncomingCsvValue(const QString& value);

class TBejovoListaForm : public TAncientListForm {
  Q_OBJECT
 public:
  // The list's columns.
  enum Column : int {
    cId = 0, cNumber, cPartner, cIssued, cFulfilled, cDue, cPayMode, cSum, cDebt, cDocuments, cAgeing,
    cLastPayment, cAccount, cTaxNumber, cApproved, cCreatedBy, cCreatedAt, cColumnCount
  };

  TBejovoListaForm(TMySQLHandler& handler, bool editable, QWidget* parent = nullptr);
  ~TBejovoListaForm() override;

  // --- entry points
  // Focuses the invoice of that supplier number at the next load (settled
  // ones shown).
  void LocateInvoice(const QString& number);
  int hasEngedelyezett() const;  // approved rows among all loaded ones

  // --- rows
  static qint64 OpenDebt(const TMySQLRow* row);
  int RowAgeingCategory(const TMySQLRow* row) const;
  QString CellText(const TMySQLRow* row, int column) const;
  QString GetCsvCellText(const TMySQLRow* row, int column) const;
  QColor RowBackground(const TMySQLRow* row, bool selected) const;
  QColor RowTextColour(const TMySQLRow* row) const;
  bool AgeingShown() const;
  // The visible rows in list order.
  QList<TMySQLRow*> VisibleRows() const;
  // The whole CSV text (header and every loaded row).
  QString CsvText() const;

  // --- handlers
  void FormShowHandler();
  void RecomputeAgeing();
  void UpdateTotals();
  void chkKorositasClick();
  void chkShowDeletedChanged();
  void btnFilterClick();
  void frKeltClick();
  void frFizHatClick();
  void FilterChanged();
  void pmListPopup();
  void miKiegyenlitClick();
  void miInvEnableClick();
  void miUjSzamlaClick();
  void miNewInvoiceClick();
  void btnCSVClick();
  void btnSberClick();
  void OpenInvoiceWindow(TMySQLRow* row);
  void RefreshAfterInvoiceWindow();
  // The transfer files of the visible rows into folder: refused before any
  // file for a bad own account; the warnings shown one by one.
  void buildUNG(const TTransferOwnAccount& own, const QString& folder);

  void LoadList() override;
  int CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) override;
  QString GetCellText(TMySQLRow* row, int column) override;
  bool MatchesSearch(TMySQLRow* row, const QString& upperSearch) override;

  // --- what tests and the program stand in for
  TIncomingInvoiceWindowHooks FInvoiceWindow;
  std::function<QDateTime()> FNow;  // the clock of the ageing and the colours
  // The payment dialog prepared, shown modally; true on OK.
  std::function<bool(TfrmBefizBejovo& dialog)> FExecPayment;
  // The account dialog shown modally; true on "Kiválaszt".
  std::function<bool(TChooseBejovoSzamla& dialog)> FExecChooser;
  // The CSV file name ("" cancels) and the transfer files' folder ("" cancels).
  std::function<QString(const QString& startFolder)> FAskCsvFile;
  std::function<QString(const QString& startFolder)> FAskFolder;

  QString FLocateNumber;
  bool FLoaded = false;  // the list was loaded once

  // --- filter bar
  QRadioButton* frKelt;
  QRadioButton* frFizHat;
  QDateEdit* dtpStart;
  QDateEdit* dtpEnd;
  QDateEdit* dtpFizHatStart;
  QDateEdit* dtpFizHatEnd;
  QComboBox* cbEngedely;
  QCheckBox* chkKorositas;
  QPushButton* btnFilter;
  QPushButton* SpeedButton1;
  QLabel* Label10;
  QLabel* Label11;
  QPushButton* btnCSV;
  QPushButton* btnSber;
  // --- ageing panel
  QFrame* pnlKorositas;
  QLabel* lKorositas[7];
  QLabel* lKorositasOsszes;
  // --- list menu
  QAction* miKiegyenlit;
  QAction* miInvEnable;
  QAction* miUjSzamla;

 protected:
  void NewItem() override;
  void EditItem(TMySQLRow*) override { FIsNew = false; }
  bool DeleteItem(TMySQLRow* row) override;
  bool SaveNewItem() override { return false; }
  bool SaveItem() override { return false; }
  void UpdateDataPage() override { UpdateTotals(); }
  bool IsRowVisible(const QModelIndex& node) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildFilterBar();
  void BuildAgeingPanel();
  void BuildMenu();
  void Reload();
  void Refilter();
  bool PrintVoucher(int voucherId);

  TMySQLHandler& FHandler;
};

// The open incoming-invoice list, null when none is.
TBejovoListaForm* BejovoListaForm();

}  // namespace ledvik
