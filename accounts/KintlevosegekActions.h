#pragma once
// The receivables window's row actions and batch outputs: the pay-in with its
// receipt printed at once, the comment, a similar invoice, the jump to the
// account or the incoming invoice, the preview and cover sheet, the batch
// outputs of the selected invoices (InvoicePrintJob.h), the CSV export and
// the barcode list. The data handler books and reads; this part asks,
// prints, writes files, queues mails and says what happened. A pay-in that
// is not kept prints nothing; a batch ends by saying what went out and what
// failed. The dialogs are members that tests replace.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "accounts/InvoicePrintJob.h"
#include "core/db/MySQLConnection.h"
#include "platform/report/ReportEngine.h"

namespace ledvik {

class TInvoice;
class TKintlevosegekForm;
class TMySQLHandler;

class TKintlevosegekActions : public QObject {
  Q_OBJECT
 public:
  // Connects the form's row-action entries; the form's menus exist by then.
  TKintlevosegekActions(TKintlevosegekForm& form, TMySQLHandler& handler);
  ~TKintlevosegekActions() override;

  void miPayInClick(bool cash);
  void miMegjegyzesClick();
  void miCreateInvCopyClick();
  void miMuveletekClick();
  void miPrintFedlapClick();
  void PreviewInvoice(TMySQLRow* row);
  // The batch commands: output 1 print, 2 PDF, 3 mail, 99 monthly PDF files.
  void RunBatch(int output, int genuineIndex, bool copy);
  void miPrintCopyClick(int output) { RunBatch(output, 0, true); }
  void miPrintFirstClick(int output) { RunBatch(output, 0, false); }
  void miPrintSecondClick(int output) { RunBatch(output, 1, false); }
  void miPrintThirdClick(int output) { RunBatch(output, 2, false); }
  void miSpecExportClick() { RunBatch(TInvoicePrintJob::kMonthlyPdf, 1, false); }
  void CollectPrintJob(TInvoicePrintJob& job);
  void RunPrintJob(TInvoicePrintJob& job);
  void FreePrintJob(TInvoicePrintJob& job);
  // visibleOnly: the rows that pass the type-ahead search, else every row;
  // both in the list's order.
  void ExportCsv(bool visibleOnly);
  void btnPrintVonalKodosSzamlaListaClick();
  // The barcode list's report over its rows (which outlive it).
  std::unique_ptr<report::Report> BarcodeListReport(const TRowList& rows);
  // The rows in the list's order: the selected ones, or every row.
  QList<TMySQLRow*> RowsInListOrder(bool selectedOnly, bool visibleOnly);
  // The related document of a row for the CSV export.
  QString RelatedDocumentText(const TMySQLRow* row) const;
  QString ContractNumberText(const TMySQLRow* row) const;
  // The per-user folders of the CSV and SEQ save dialogs.
  void ReadExportFolders();
  void StoreExportFolders();

  bool FPrintBusy = false;
  // The batch that ran last (tests read what it did).
  TInvoicePrintJob FLastJob;

  // --- stand-ins for the dialogs (tests replace them)
  std::function<int()> FAskCopyPayMode;  // a TPrintCopyPayModeForm result
  std::function<bool(QString& text)> FAskComment;
  // A save dialog: the chosen path (empty: cancelled); csv chooses which.
  std::function<QString(const QString& suggested, bool csv)> FChooseFile;
  std::function<bool(const QString& address, const QString& subject, int clientId, const QString& path)> FSendMail;
  std::function<void(const report::PreparedReport& pages, const QString& title)> FShowPreview;
  std::function<QString()> FDocumentsFolder;
  QString FCsvFolder;
  QString FSeqFolder;  // kept for the accounting export, which no command here uses
  QString FPdfFolder;

 private:
  // The invoice and its items loaded for an output; false (with the reason)
  // when either could not be read.
  bool LoadForOutput(int invoiceId, TInvoice& invoice, QString& reason);
  // The same for the row's invoice; a failure shows its box (failure + reason).
  bool LoadRowInvoice(const TMySQLRow* row, TInvoice& invoice, const QString& failure);
  // One invoice of a batch put out; counts it in the job.
  void OutputInvoice(TInvoicePrintJob& job, int invoiceId, TPrintJobList list);
  // The reload after a pay-in: the receivables view anew, the issued view
  // the row's open amount as stored.
  void AfterPayIn(TMySQLRow* row);

  TKintlevosegekForm& FForm;
  TMySQLHandler& FHandler;
  // The print dialog of a batch: asked until it is confirmed once.
  bool FJobDialogConfirmed = false;
  QHash<int, QString> FJobNumbers;  // the batch's invoices' numbers by id
  int FChequeProfileIndex = -1;
  bool FChequeShiftMode = false;
};

}  // namespace ledvik
