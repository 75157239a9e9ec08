#pragma once
// The printing-house window: prints one user's finalised, unprinted invoices
// in bulk on the printing house's printer. The preparation pairs the second
// companies' invoices with the main company's into print groups, then counts
// each waiting invoice's (or group's) pages, one per tick, into lists of
// equal page count; the print phase prints the chosen list, one item per
// tick, choosing the tray per page range, and marks what printed. A print
// error, a failed marking or a cheque whose QR content cannot be made stops
// the run with a message, the item staying first in its list, so the next
// start resumes with it and nothing printed is left unmarked. Every step is
// logged in nyomda_logs. A multiple-document child, one at a time; closing
// frees it.
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "data/Invoice.h"
#include "data/NyomdaData.h"
#include "invoicing/NyomdaJournal.h"
#include "invoicing/NyomdaPlan.h"
#include "ui/ReportPictures.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace ledvik::report {
class Report;
}

namespace ledvik {

class TMySQLHandler;
class TMySQLRow;

class TNyomdaForm : public QWidget {
  Q_OBJECT
 public:
  enum TRunState { Idle = 0, Preparing = 1, Printing = 2 };

  explicit TNyomdaForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TNyomdaForm() override;

  void FormShow();
  void btnPrepareClick();
  void tProgressTimer();
  void btnPrintNormal1Click();
  void btnCloseClick();
  void LoadPositions();
  void SavePositions();
  bool WriteNyomdaLog(const QString& message);
  void ResetPrintLists();
  void AddToPrintList(int id, int pageCount);
  TPrintList* FindPrintList(int pageCount) const;
  void FillPageCountList();

  int RunState() const { return FRunState; }
  // The user whose invoices the run prepares and prints.
  int RunUserId() const;
  // Ticks until the run is idle again (at most limit), as the timer would.
  void RunToIdle(int limit = 100000);

  QPushButton* btnPrepare;
  QProgressBar* pbCalculation;
  QLabel* lPosition;
  QComboBox* cbKind;
  QCheckBox* chkTriplePlay;
  QCheckBox* chkGyartoTeszt;
  QLabel* pLast;
  QLabel* pAct;
  QLabel* pNext;
  QComboBox* cbInvoices;
  QLabel* lPrintCount;
  QPushButton* btnPrintNormal1;
  QTabWidget* PageControl1;
  QComboBox* cbNormal;
  QComboBox* cbCsekk;
  QCheckBox* chkDuplex;
  QCheckBox* chkTest;
  QComboBox* cbCsekkFormatum;
  QComboBox* cbOrder;
  QPushButton* btnClose;
  QTimer* tProgress;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct TPosition {
    const char* control;
    const char* setting;
    QSpinBox* edit;
  };
  void BuildLayout();
  QWidget* BuildPositionPage(int first, int last);
  void FormClose();
  bool IsSupportUser() const;
  TNyomdaRunKind RunKind() const;

  void PrepareTick();
  void PrepareRow(const TMySQLRow* row);
  int PreparedPages(TInvoice& invoice, const QString& templateName);
  void PrintTick();
  // Each answers false when the run is to stop (the reason already shown).
  bool PrintInvoiceItem(TPrintList& list);
  bool PrintGroupItem(TPrintList& list);
  bool PrintSupportTestItem(TPrintList& list);
  void FinishPrint();
  void Stop(const QString& message);
  bool StopOnPrintError(int code, const QString& logLine);
  // The journal of this database, its problems each named to the operator
  // and discarded only when the operator says so; false when a print is
  // not to start.
  bool OpenJournal();
  bool AskToDiscard(const TNyomdaJournalProblem& problem);
  // The run stopped by the journal's fault (or, without one, the printer's).
  void StopOnJournal(const QString& item, const QString& printerMessage);
  // The jobs of the item a stopped run had printed (none for a test print,
  // which keeps no journal); nullopt when the run stopped (said why).
  std::optional<QSet<int>> TakenJobs(const QString& item);
  // Job index of the item, unless a stopped run printed it: journalled as
  // being sent, printed, journalled as sent. false when the run stopped.
  bool PrintJobOnce(const QString& item, int index, const QSet<int>& taken, const std::function<int()>& print,
                    const QString& errorLine);
  bool LoadWithItems(TInvoice& invoice, int id);
  bool MakeInvoiceQr(TInvoice& invoice);

  std::unique_ptr<report::Report> InvoiceReport(TInvoice& invoice, const QString& templateName);
  std::unique_ptr<report::Report> SummaryReport(const QString& templateName);
  QString SummaryValue(const QString& name, int line);
  // One print through the print routine on the tray; the status word.
  int PrintOn(report::Report* report, bool chequeTray, const QString& pages);
  // The group's summary with its combined cheque (a cheque group's, made
  // here): the status word, or kRunStopped when the cheque could not be made.
  static constexpr int kRunStopped = -1000;
  int PrintGroupSummary(int group, int payMode, const QString& firstNumber);
  void ShowDisplay(const QString& previous, const QString& current, const QString& next);
  QString NumberTextOf(int invoiceId);

  TMySQLHandler& FHandler;
  TNyomdaData& FData;
  std::unique_ptr<TNyomdaJournal> FJournal;  // made as a print starts
  QList<TPosition> FPositions;
  int FRunState = Idle;
  bool FShown = false;
  TNyomdaRunKind FPreparedKind = TNyomdaRunKind::Ordinary;
  TNyomdaRunKind FPrintKind = TNyomdaRunKind::Ordinary;
  std::vector<std::unique_ptr<TMySQLRow>> FRows;
  int FRowPosition = 0;
  TPrintLists FLists;
  int FSelectedPageCount = 0;
  QString FLast = QStringLiteral("-"), FAct = QStringLiteral("-"), FNext = QStringLiteral("-");
  QStringList FPrintedIds;
  // The group being printed: its two invoices and its combined cheque.
  std::unique_ptr<TInvoice> FFirst, FSecond;
  int FCombinedId = 0;
  int FChequeProfile = -1;
  bool FChequeShiftMode = true;
};

}  // namespace ledvik
