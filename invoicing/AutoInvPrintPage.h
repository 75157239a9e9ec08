#pragma once
// The automatic-invoicing window's third page ("Nyomtatás"): the
// finalisation of the stored selection under the database semaphore between
// two restore points, then the sheet count (AutoInvFinalize.cpp), and the
// print steps of the issued invoices (AutoInvPrint.cpp). The other pages
// print through its routines too: a storno document issued from the preview
// page, the one invoice a single-invoice window finalises, the images of
// cached invoices in the preview window.
#include <QWidget>

#include <functional>
#include <memory>

#include "data/invoices/FinalizeRun.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace ledvik::report {
class Report;
struct PreparedReport;
}

namespace ledvik {

class TAutoInvForm;
class TInvoice;
class TMySQLHandler;

class TAutoInvPrintPage : public QWidget {
  Q_OBJECT
 public:
  TAutoInvPrintPage(TAutoInvForm& form, TMySQLHandler& handler);
  ~TAutoInvPrintPage() override;

  // Finalisation (AutoInvFinalize.cpp).
  void tsPrintShow();
  void tsPrintHide();
  void btnStartPrintPreprareClick();
  void btnPrintPrepareClick();
  void EnablePrintSteps(bool normal, bool cheque, bool others);
  // "Bezárás" as the run code and the print allow it.
  void EnableControls();
  int GetPrintUser() const;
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
  // The limit of one print step: 0 for "Összes".
  int PrintLimit() const;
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
  // The one-invoice path: cover sheet, the invoice, its count and client log.
  bool PrintInvoiceNow(std::unique_ptr<TInvoice> invoice);

  bool FFinalisationAllowed = false;
  bool FPreparingPrint = false;
  int FChequeProfileIndex = 0;
  bool FChequeShiftMode = false;
  std::unique_ptr<TInvoice> FCurrentInvoice;
  // Tests answer the preview window (null: the real one).
  std::function<void(const report::PreparedReport&)> FPreviewShower;
  // The order file's save dialog (null: the real one): the suggested path
  // and the filter shown first; an empty answer is a cancel.
  std::function<QString(const QString& suggested, const QString& filter)> FCollectionChooser;
  QString FCollectionFolder;  // the order file dialog's folder; empty: the documents folder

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

 private:
  void BuildFinalizeSteps();
  // The finalisation run (full) or the sheet count alone.
  void RunFinalisation(bool full);
  // What the last full run did when it was not all done: issued, not issued
  // with its reason, outcome unknown, and what to do next; counts as the
  // closing box gives them, empty when they could not be made.
  void ShowRunOutcome(const QString& counts, int withoutOrder);
  // Step 8 of the run: the sheets the printing steps need; false when the
  // print queue could not be read.
  bool CountSheets(int& normal, int& cheque);
  // The order file's dialog until a file is written or the operator
  // confirms leaving without one.
  void SaveCollectionFile(int batchId, const QString& fileName);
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

  TAutoInvForm& FForm;
  TMySQLHandler& FHandler;
  TFinalizeRunResult FLastRun;
};

}  // namespace ledvik
