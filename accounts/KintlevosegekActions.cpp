/*
 * Carries out the menu and button actions of the receivables window on the rows its list shows.
 * The two views keep their values in different columns, so a row is read through
 * ColumnsOf(FForm.Issued(row)). Single-row actions start from the focused row. Batches go through
 * RunBatch, which has CollectPrintJob sort the selected invoices by paper, RunPrintJob walk the
 * piles and OutputInvoice handle one invoice; the job carries the counts and failures, while
 * FJobNumbers and the cheque settings are shared members. Questions to the operator mostly go
 * through replaceable function members set in the constructor.
 */
#include "accounts/KintlevosegekActions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <memory>

#include "accounts/AccountOutputs.h"
#include "accounts/AccountsWindows.h"
#include "accounts/KintlevosegekColumns.h"
#include "accounts/KintlevosegekForm.h"
#include "accounts/PrintCopyPayModeForm.h"
#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Constants.h"
#include "core/Dates.h"
#include "core/Files.h"
#include "core/IniFile.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/WaitWindows.h"
#include "core/db/RowAccess.h"
#include "data/Invoice.h"
#include "data/MySQLHandler.h"
#include "data/accounts/Receivables.h"
#include "data/admin/MailQueue.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/payments/Payments.h"
#include "ui/CommentForm.h"
#include "invoicing/InvoicingWindows.h"
#include "platform/report/ReportPainter.h"
#include "platform_ui/report/ReportPreview.h"
#include "ui/FileDialogs.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/MainForm.h"
#include "ui/PrintFailures.h"
#include "ui/ReportPictures.h"
#include "ui/ReportPrinting.h"
#include "ui/SendEmailDialog.h"
#include "ui/UserValues.h"

namespace ledvik {

using namespace kintlevoseg;

namespace {

// client_logs kinds and operations (core/ProgramLogs.h).
enum : int { kLogInvoice = 0, kLogInvoiceCopy = 2 };
enum : int { kLogEmail = 1, kLogPrint = 2, kLogPdf = 3 };

const QString kBreak = QStringLiteral("\r\n");
const QString kCsvFolderKey = QStringLiteral("KintlevosegekForm_CSVExportFolder");
const QString kSeqFolderKey = QStringLiteral("KintlevosegekForm_SEQExportFolder");

QString Pad6(int serial) { return IntToStrPadLeft(serial, 6, u'0'); }

// "2024_000123.pdf": the name an invoice's PDF file is proposed and written under.
QString PdfFileName(const TInvoice& v) {
  // The year is part of the name because serials alone can repeat: 123 of 2023 and 123 of 2024
  // would otherwise share a file.
  return QString::number(v.FIssueDate.year()) + u'_' + Pad6(v.FSerial) + QStringLiteral(".pdf");
}

}  // namespace

// --- wiring ----------------------------------------------------------------------------

TKintlevosegekActions::TKintlevosegekActions(TKintlevosegekForm& form, TMySQLHandler& handler)
    : FForm(form), FHandler(handler) {
  // Hands back the dialog's raw result code; CollectPrintJob turns it into a pay mode or a
  // cancellation with CopyPayModeOf.
  FAskCopyPayMode = [this] {
    TPrintCopyPayModeForm dialog(&FForm);
    return dialog.exec();
  };
  // The text is both the starting value and the result. It stays unchanged when the dialog is
  // cancelled, and false tells the caller to store nothing.
  FAskComment = [this](QString& text) {
    TCommentForm dialog(TCommentUse::Invoice, &FForm);
    dialog.meComment->setPlainText(text);
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.meComment->toPlainText();
    return true;
  };
  // The CSV variant suppresses the dialog's overwrite question because ExportCsv asks it. The PDF
  // variant leaves it on, since OutputInvoice does not ask.
  FChooseFile = [this](const QString& suggested, bool csv) {
    return csv ? ChooseSaveFileName(&FForm, QStringLiteral("Lista exportálása"), suggested,
                                    QStringLiteral("CSV fájlok (*.csv)"), nullptr, QFileDialog::DontConfirmOverwrite)
               : ChooseSaveFileName(&FForm, QStringLiteral("Exportálás PDF-be"), suggested,
                                    QStringLiteral("PDF fájlok (*.pdf)"));
  };
  FSendMail = [this](const QString& address, const QString& subject, int clientId, const QString& path) {
    return SendEmailDialog(address, subject, QString(), clientId, QStringLiteral("application/pdf"), path, &FHandler);
  };
  // exec returns only when the preview is closed, so the pages, which belong to the caller's
  // report, stay alive for as long as they are shown.
  FShowPreview = [this](const report::PreparedReport& pages, const QString& title) {
    report::ReportPreviewWindow preview(pages, title, report::ReportPreviewWindow::AllButtons, &FForm);
    preview.exec();
  };
  FDocumentsFolder = [] { return DocumentsFolder(QCoreApplication::applicationDirPath()); };

  connect(FForm.miMuveletek, &QAction::triggered, this, &TKintlevosegekActions::miMuveletekClick);
  connect(FForm.miPayIn, &QAction::triggered, this, [this] { miPayInClick(false); });
  connect(FForm.miPayInKP, &QAction::triggered, this, [this] { miPayInClick(true); });
  connect(FForm.miMegjegyzes, &QAction::triggered, this, &TKintlevosegekActions::miMegjegyzesClick);
  connect(FForm.miCreateInvCopy, &QAction::triggered, this, &TKintlevosegekActions::miCreateInvCopyClick);
  connect(FForm.miPrintFedlap, &QAction::triggered, this, &TKintlevosegekActions::miPrintFedlapClick);
  // One connection serves a whole submenu: the chosen entry carries its number in its data, so an
  // entry without data would arrive as 0.
  connect(FForm.miMasolat, &QMenu::triggered, this, [this](QAction* a) { miPrintCopyClick(a->data().toInt()); });
  connect(FForm.miPrint1, &QMenu::triggered, this, [this](QAction* a) { miPrintFirstClick(a->data().toInt()); });
  connect(FForm.miPrint2, &QMenu::triggered, this, [this](QAction* a) { miPrintSecondClick(a->data().toInt()); });
  connect(FForm.miPrint3, &QMenu::triggered, this, [this](QAction* a) { miPrintThirdClick(a->data().toInt()); });
  connect(FForm.miSpecExport, &QAction::triggered, this, &TKintlevosegekActions::miSpecExportClick);
  // The menu opens 50 pixels below the top left corner of the button, in screen coordinates.
  connect(FForm.btnExport, &QPushButton::clicked, this,
          [this] { FForm.pmCSVExport->popup(FForm.btnExport->mapToGlobal(QPoint(0, 50))); });
  connect(FForm.miExportAll, &QAction::triggered, this, [this] { ExportCsv(false); });
  connect(FForm.miExportTextFiltered, &QAction::triggered, this, [this] { ExportCsv(true); });
  connect(FForm.btnPrintVonalKodosSzamlaLista, &QPushButton::clicked, this,
          &TKintlevosegekActions::btnPrintVonalKodosSzamlaListaClick);
}

TKintlevosegekActions::~TKintlevosegekActions() = default;

// Counterpart of StoreExportFolders. Between the two the folders live only in the members, so a
// folder chosen during an export is lost unless the store call follows.
void TKintlevosegekActions::ReadExportFolders() {
  FCsvFolder = ReadUserValue(kCsvFolderKey);
  FSeqFolder = ReadUserValue(kSeqFolderKey);
}

void TKintlevosegekActions::StoreExportFolders() {
  WriteUserValue(kCsvFolderKey, FCsvFolder);
  WriteUserValue(kSeqFolderKey, FSeqFolder);
}

// --- rows --------------------------------------------------------------------------------

QList<TMySQLRow*> TKintlevosegekActions::RowsInListOrder(bool selectedOnly, bool visibleOnly) {
  // Two routes. When only selected or visible rows are wanted, the list's model already has them
  // filtered and in order. Otherwise hidden rows are needed too, and the list's sorting is
  // repeated on FRows. A selected row that the search hides is not returned, because the first
  // route walks shown rows only.
  QList<TMySQLRow*> rows;
  if (selectedOnly || visibleOnly) {
    const QAbstractItemModel* shown = FForm.vsList->model();
    const QItemSelectionModel* selection = FForm.vsList->selectionModel();
    for (int i = 0; i < shown->rowCount(); ++i) {
      if (selectedOnly && !selection->isRowSelected(i, QModelIndex())) continue;
      if (TMySQLRow* row = FForm.RowOfNode(shown->index(i, 0))) rows << row;
    }
    return rows;
  }
  // Every row, those the search hides too, in the order the list sorts by.
  std::vector<TSortRow> sorted;
  // Each entry pairs a row with its position in FRows, counted from 0, as the list's own order
  // function expects.
  sorted.reserve(FForm.FRows.size());
  for (const auto& r : FForm.FRows) sorted.push_back({r.get(), int(sorted.size())});
  const QHeaderView* header = FForm.vsList->header();
  // A negative section means no sort column is set; the rows then stay in the order of FRows.
  const int column = header->sortIndicatorSection();
  const bool descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
  if (column >= 0) {
    // As the list sorts: each row's key made once.
    const TRowOrder order = FForm.SortOrder(column);
    // Descending tests for a positive sign and does not reverse the result, so rows that compare
    // as 0 keep their order in both directions. Answering true for equal rows would break the
    // strict ordering the sort requires.
    std::stable_sort(sorted.begin(), sorted.end(), [&order, descending](const TSortRow& a, const TSortRow& b) {
      const int sign = order(a, b);
      return descending ? sign > 0 : sign < 0;
    });
  }
  for (const TSortRow& r : sorted) rows << r.row;
  return rows;
}

QString TKintlevosegekActions::ContractNumberText(const TMySQLRow* row) const {
  return TextAt(row, ColumnsOf(FForm.Issued(row)).contract);
}

// The order of the tests matters: a row of kind 1 gives its related document even if it also
// counts as a storno. A storno gives year and padded code, such as 2024/000123, and any other
// issued row an empty text.
QString TKintlevosegekActions::RelatedDocumentText(const TMySQLRow* row) const {
  if (!FForm.Issued(row)) return QStringLiteral("n/a");
  if (FForm.Kind(row) == 1) return TextAt(row, ColumnsOf(true).related);
  if (FForm.IsStorno(row))
    return QString::number(DateAt(row, filtered_col::StornoDate).year()) + u'/' +
           Pad6(IntAt(row, filtered_col::StornoCode));
  return QString();
}

// The reason is a short clause without closing punctuation, because callers put it behind their
// own text or an invoice number. The database error goes only to the log.
bool TKintlevosegekActions::LoadForOutput(int invoiceId, TInvoice& invoice, QString& reason) {
  if (!FHandler.IssuedInvoices().LoadInvoice(invoice, invoiceId)) {
    reason = QStringLiteral("a számla nem olvasható");
    FForm.Log(QStringLiteral("Invoice ") + QString::number(invoiceId) + QStringLiteral(" cannot be read: ") +
        FHandler.LastError());
    return false;
  }
  // A receipt or voucher has no items.
  if (invoice.FKind == kInvoiceNormal && !FHandler.IssuedInvoices().LoadInvoiceItems(invoice)) {
    reason = QStringLiteral("a számla tételei nem olvashatók");
    FForm.Log(QStringLiteral("The items of invoice ") + QString::number(invoiceId) + QStringLiteral(" cannot be read: ") +
        FHandler.LastError());
    return false;
  }
  return true;
}

// For actions on one row: the failure text is the start of the message and the reason completes
// it.
bool TKintlevosegekActions::LoadRowInvoice(const TMySQLRow* row, TInvoice& invoice, const QString& failure) {
  QString reason;
  if (LoadForOutput(IntAt(row, ColumnsOf(FForm.Issued(row)).id), invoice, reason)) return true;
  ShowErrorMessage(failure + reason + u'!');
  return false;
}

// --- pay-in ---------------------------------------------------------------------------------

void TKintlevosegekActions::miPayInClick(bool cash) {
  TMySQLRow* row = FForm.FocusedRow();
  if (!row) {
    ShowWarningMessage(QStringLiteral("Jelöljön ki egy számlát!"));
    return;
  }
  const TViewColumns& c = ColumnsOf(FForm.Issued(row));
  // Only an ordinary invoice with an open amount can be paid here. A storno, a stornoed invoice, a
  // correction or any other kind is refused before the database is touched.
  if (MoneyAt(row, c.open) <= 0 || FForm.IsStorno(row) || FForm.Kind(row) != 0 || IntAt(row, c.stornoed) != 0 ||
      IntAt(row, c.correction) != 0) {
    ShowWarningMessage(QStringLiteral("A számla nem befizethető vagy nincs már fennálló követelés!"));
    return;
  }
  const int id = IntAt(row, c.id);
  const QString number = InvoiceNumberText(0, DateAt(row, c.issued), IntAt(row, c.serial), TextAt(row, c.numberText));
  // Cleared before the call so that a receipt id left by an earlier payment cannot be printed as
  // if it belonged to this one.
  FHandler.Payments().FLastCashReceiptId = 0;
  int result = 0;
  // By the invoice's id: another company's invoice may share its number.
  const bool ok = FHandler.Payments().RecordPaymentOf(id, result, 0, cash, false, QString(), QString(), QDate(),
                                                      QDate(), QString(), 0, 0, false);
  // A payment that was not kept answers false: no receipt of it exists.
  if (ok && result == 0 && FHandler.Payments().FLastCashReceiptId > 0)
    (void)PrintCashDocument(FHandler, FHandler.Payments().FLastCashReceiptId, QString());
  FHandler.Payments().FLastCashReceiptId = 0;
  // No return after the message: unless the result is -3, the row is refreshed after a failure as
  // well, so the list shows what the database holds now.
  if (!ok || result == -1)
    ShowWaitMsgBox(QStringLiteral("HIBA: ") + kBreak + QStringLiteral("Sikertelen a számla kifizetése! (") + number +
                       u')',
                   5, false, QStringLiteral("Bezár"));
  if (result == -3) return;  // the dialog was cancelled: nothing changed
  AfterPayIn(row);
}

void TKintlevosegekActions::AfterPayIn(TMySQLRow* row) {
  // In the receivables view the payment may change which rows belong to the list, so everything is
  // loaded again. In the other view only the open amount of this row is replaced.
  if (FForm.FLoadedMode == TKintlevosegekForm::kReceivables) {
    FForm.ReloadNow();
    return;
  }
  const TViewColumns& c = ColumnsOf(true);
  int open = 0;
  TMySQLField* field = row->GetField(c.open);
  if (!field || !FHandler.Receivables().GetInvoiceOpenAmountOf(IntAt(row, c.id), open)) {
    // An amount that could not be read is not guessed: the list shows what is stored.
    FForm.Log(QStringLiteral("The open amount cannot be read: ") + FHandler.LastError());
    FForm.ReloadNow();
    return;
  }
  // The value is set in the row itself and not through the list's model, so the repaint has to be
  // requested separately.
  field->SetValue(QString::number(open));
  FForm.vsList->viewport()->update();
}

// --- single rows ------------------------------------------------------------------------------

void TKintlevosegekActions::miMegjegyzesClick() {
  // Works in three steps: the stored comment goes into the dialog, the edited text into the
  // database, and only then into the row.
  TMySQLRow* row = FForm.FocusedRow();
  if (!row) return;
  const TViewColumns& c = ColumnsOf(FForm.Issued(row));
  QString text = TextAt(row, c.comment);
  if (!FAskComment(text)) return;
  // Stored first: the row shows only what the database holds.
  if (!FHandler.Receivables().SetInvoiceComment(IntAt(row, c.id), text)) {
    ShowErrorMessage(QStringLiteral("Sikertelen volt a művelet."));
    return;
  }
  if (TMySQLField* field = row->GetField(c.comment)) field->SetValue(text);
  FForm.vsList->viewport()->update();
}

void TKintlevosegekActions::miCreateInvCopyClick() {
  const TMySQLRow* row = FForm.FocusedRow();
  // Only an ordinary invoice that is not a storno can serve as the pattern for a similar one; for
  // other rows the command does nothing.
  if (!row || FForm.Kind(row) != 0 || FForm.IsStorno(row)) return;
  if (TMainForm* main = MainForm()) ShowSimilarInvoice(*main, IntAt(row, ColumnsOf(FForm.Issued(row)).id));
}

// Leads from a row to the place where its document is handled. A row with an incoming invoice
// opens the incoming list, any other is looked up in the accounts window by serial, kind and issue
// date together.
void TKintlevosegekActions::miMuveletekClick() {
  const TMySQLRow* row = FForm.FocusedRow();
  TMainForm* main = MainForm();
  if (!row || !main) return;
  const TViewColumns& c = ColumnsOf(FForm.Issued(row));
  if (IntAt(row, c.incoming) != 0) {
    // The voucher of an incoming invoice: that invoice in the incoming list.
    main->ShowWorkWindow(QStringLiteral("miBejovoLista"));
    // Tested after the window was shown, so a locator installed by opening that window is found.
    // Without one the window stays open and only the log tells that nothing was located.
    if (main->FLocateIncoming)
      main->FLocateIncoming(TextAt(row, c.related));
    else
      FForm.Log(QStringLiteral("No incoming-invoice list to show ") + TextAt(row, c.related));
    return;
  }
  LocateInvoiceInAccounts(*main, IntAt(row, c.serial), FForm.Kind(row), DateAt(row, c.issued));
}

// A null row stands for the focused one.
void TKintlevosegekActions::PreviewInvoice(TMySQLRow* row) {
  if (!row) row = FForm.FocusedRow();
  if (!row) return;
  TInvoice invoice;
  if (!LoadRowInvoice(row, invoice, QStringLiteral("A számla nem jeleníthető meg: "))) return;
  // The preview uses the settings' shifts; it asks for no profile.
  FChequeProfileIndex = -1;
  FChequeShiftMode = true;
  // The true asks for the template a copy would use, the same choice OutputInvoice makes with
  // job.IsCopy.
  auto report = IssuedDocumentReport(invoice, IssuedDocumentTemplateName(invoice, true), FHandler,
                                     {FChequeProfileIndex, FChequeShiftMode});
  if (!report || !LoadAndPrepareReport(*report)) return;
  FShowPreview(report->prepared(), invoice.FKind == kInvoiceNormal ? QStringLiteral("Számla")
                                                                    : QStringLiteral("Pénztárbizonylat"));
}

void TKintlevosegekActions::miPrintFedlapClick() {
  const TMySQLRow* row = FForm.FocusedRow();
  // A cover sheet belongs to an ordinary invoice, so rows of another kind are ignored.
  if (!row || FForm.Kind(row) != 0) return;
  TInvoice invoice;
  if (!LoadRowInvoice(row, invoice, QStringLiteral("A fedlap nem nyomtatható: "))) return;
  // The same starting values as in RunPrintJob, so a cheque setting left by an earlier output or
  // preview is not carried over.
  FChequeProfileIndex = -1;
  FChequeShiftMode = false;
  (void)PrintCoverSheet(invoice, FHandler, {FChequeProfileIndex, FChequeShiftMode});
}

// --- batch outputs ------------------------------------------------------------------------------

void TKintlevosegekActions::RunBatch(int output, int genuineIndex, bool copy) {
  // The dialogs of a batch run the event loop, so another command could arrive before the first
  // batch ends. Two batches at once would mix FJobNumbers and the cheque settings, which are
  // members and not part of the job.
  if (FPrintBusy) {
    ShowWarningMessage(QStringLiteral("Jelenleg folyamatban van nyomtatás, amíg nem ér véget, addig nem indíthat újabbat!"));
    return;
  }
  // The flag is lowered only at the end of this function. An early return added in between would
  // make every later batch be refused.
  FPrintBusy = true;
  TInvoicePrintJob job;
  job.Output = output;
  job.GenuineIndex = genuineIndex;
  job.IsCopy = copy;
  CollectPrintJob(job);
  RunPrintJob(job);
  // Copied before FreePrintJob empties the job, so the result of the last batch can still be read
  // afterwards.
  FLastJob = job;
  FreePrintJob(job);
  FPrintBusy = false;
}

// Fills the job's id lists, or its failures, and prints nothing. A cancelled layout question
// leaves the lists empty, and RunPrintJob then ends without a summary.
void TKintlevosegekActions::CollectPrintJob(TInvoicePrintJob& job) {
  if (job.IsCopy) {
    job.PayModeOverride = CopyPayModeOf(FAskCopyPayMode());
    if (job.Cancelled()) return;
  }
  QList<int> ids;
  // Selected rows in the order shown, so the sheets of each pile come out in the order of the
  // list.
  for (const TMySQLRow* row : RowsInListOrder(true, true)) {
    const TViewColumns& c = ColumnsOf(FForm.Issued(row));
    const int id = IntAt(row, c.id);
    ids << id;
    // The number as the list shows it, kept by id for the failure lines and for the log of
    // OutputInvoice.
    FJobNumbers.insert(id, InvoiceNumberText(FForm.Kind(row), DateAt(row, c.issued), IntAt(row, c.serial),
                                             TextAt(row, c.numberText)));
  }
  // Monthly folders need no paper, so all ids go into one list and the invoices are not read in
  // advance.
  if (job.Output == TInvoicePrintJob::kMonthlyPdf) {
    job.NormalIds = ids;
    job.NormalCount = int(ids.size());
    return;
  }
  // Which paper each goes on depends on its items: all read at once.
  TInvoiceList invoices;
  if (!FHandler.IssuedInvoices().LoadInvoicesByIds(ids, invoices)) {
    FForm.Log(QStringLiteral("The selected invoices cannot be read: ") + FHandler.LastError());
    // Nothing can be sorted without the invoices, so each selected one is reported as failed and
    // the closing summary names them all.
    for (int id : ids) job.Failures << FJobNumbers.value(id) + QStringLiteral(": a számla nem olvasható");
    return;
  }
  for (int i = 0; i < int(ids.size()); ++i) {
    // The loaded list runs parallel to ids, with a null where an invoice was not found. That one
    // becomes a failure and the others go on.
    TInvoice* invoice = invoices[size_t(i)].get();
    if (!invoice) {
      job.Failures << FJobNumbers.value(ids[i]) + QStringLiteral(": a számla nem található");
      continue;
    }
    // Only 0 and 1 replace the pay mode; -1 leaves the invoice's own. The change has to come
    // before PrintJobListOf, which decides by it. Receipts and vouchers keep theirs and go on
    // normal paper.
    if (job.PayModeOverride >= 0 && invoice->FKind == kInvoiceNormal) invoice->FPayMode = job.PayModeOverride;
    const TPrintJobList list = invoice->FKind == kInvoiceNormal ? PrintJobListOf(*invoice, job.GenuineIndex) : kJobNormal;
    switch (list) {
      case kJobCheque:
        job.ChequeIds << ids[i];
        ++job.ChequeCount;
        break;
      case kJobLongCheque:
        job.LongChequeIds << ids[i];
        break;
      default:
        job.NormalIds << ids[i];
        ++job.NormalCount;
    }
  }
}

// Walks the piles one after the other, not the list as a whole: one-page cheques, long cheques,
// then normal sheets. The lists must already be filled by CollectPrintJob.
void TKintlevosegekActions::RunPrintJob(TInvoicePrintJob& job) {
  if (job.Cancelled()) return;
  FJobDialogConfirmed = false;
  FChequeProfileIndex = -1;  // asked at the job's first cheque invoice
  FChequeShiftMode = false;
  // Once a printer has failed, the remaining invoices are only counted. If the third of ten fails,
  // the summary shows two done, one failed and seven skipped.
  const auto outputAll = [this, &job](const QList<int>& ids, TPrintJobList list) {
    for (int id : ids) {
      if (job.Stopped) {
        ++job.Skipped;
        continue;
      }
      OutputInvoice(job, id, list);
    }
  };
  // On paper each kind waits for its sheets in the tray.
  const auto onPaper = [&](const QList<int>& ids, TPrintJobList list, const QString& question) {
    if (ids.isEmpty()) return;
    // Answering No skips this pile only; the question for the next kind of paper still follows.
    if (AskYesNo(question))
      outputAll(ids, list);
    else
      job.Skipped += int(ids.size());
  };
  switch (job.Output) {
    case TInvoicePrintJob::kPrint:
      onPaper(job.ChequeIds, kJobCheque,
              QStringLiteral("Az 1 oldalas, csekkes számlák nyomtatásához helyezzen ") + QString::number(job.ChequeCount) +
                  QStringLiteral(" db csekkes papírt a nyomtató tálcájába! Folytatja a nyomtatást?"));
      onPaper(job.LongChequeIds, kJobLongCheque,
              QStringLiteral("A több oldalas, csekkes számlák nyomtatásához helyezzen ") +
                  QString::number(job.LongChequeIds.size()) +
                  QStringLiteral(" db csekkes papírt és a további oldalakhoz normál papírt a nyomtató tálcájába! "
                                 "Folytatja a nyomtatást?"));
      onPaper(job.NormalIds, kJobNormal,
              QStringLiteral("A nem-csekkes számlák nyomtatásához helyezzen ") + QString::number(job.NormalCount) +
                  QStringLiteral(" db normál papírt a nyomtató tálcájába! Folytatja a nyomtatást?"));
      break;
    // Files and mails need no paper, so the three lists run through without a question. The list
    // is still passed on, because the done counts are kept by it.
    case TInvoicePrintJob::kPdf:
    case TInvoicePrintJob::kMail:
      outputAll(job.ChequeIds, kJobCheque);
      outputAll(job.LongChequeIds, kJobLongCheque);
      outputAll(job.NormalIds, kJobNormal);
      break;
    default:
      // Monthly folders: CollectPrintJob put every id into the normal list.
      outputAll(job.NormalIds, kJobNormal);
  }
  const QString summary = PrintJobSummary(job);
  AddAppLog(QStringLiteral("receivables batch ") + QString::number(job.Output) + QStringLiteral(": ") +
                QString::number(job.DoneCount()) + QStringLiteral(" done, ") + QString::number(job.Skipped) +
                QStringLiteral(" skipped, ") + QString::number(job.Failures.size()) + QStringLiteral(" failed"),
            2);
  // A single failure is enough to turn the closing message into a warning; skipped invoices alone
  // do not.
  if (job.Failures.isEmpty())
    ShowInfoMessage(summary);
  else
    ShowWarningMessage(summary);
}

void TKintlevosegekActions::FreePrintJob(TInvoicePrintJob& job) {
  job.Clear();
  FJobNumbers.clear();
}

// Loads, prepares and outputs one invoice. Cancelling adds to Skipped and an error adds a line to
// Failures, both with a return, so the done count at the end is reached only by an output that
// went out.
void TKintlevosegekActions::OutputInvoice(TInvoicePrintJob& job, int invoiceId, TPrintJobList list) {
  const QString number = FJobNumbers.value(invoiceId, QString::number(invoiceId));
  const auto fail = [&job, &number](const QString& reason) { job.Failures << number + QStringLiteral(": ") + reason; };
  // Loaded again by id, since the invoices read by CollectPrintJob were released when it ended.
  // The pay mode override is therefore applied a second time below; without it a copy could be
  // sorted for one layout and printed with the other.
  auto invoice = std::make_unique<TInvoice>();  // outlives its report
  QString reason;
  if (!LoadForOutput(invoiceId, *invoice, reason)) return fail(reason);
  TInvoice& v = *invoice;
  if (job.PayModeOverride >= 0 && v.FKind == kInvoiceNormal) v.FPayMode = job.PayModeOverride;
  // The copy number the document shows: the genuine copy this job makes.
  v.FPrintCount = job.GenuineIndex;
  auto report =
      IssuedDocumentReport(v, IssuedDocumentTemplateName(v, job.IsCopy), FHandler, {FChequeProfileIndex, FChequeShiftMode});
  if (!report || !LoadAndPrepareReport(*report)) return fail(QStringLiteral("a nyomtatási kép nem készíthető el"));
  const int logKind = job.IsCopy ? kLogInvoiceCopy : kLogInvoice;
  // Called only after an output succeeded, so a cancelled or failed one leaves no entry for the
  // client.
  const auto clientLog = [this, &v, logKind](int operation) {
    // A missing log row does not undo what went out.
    (void)FHandler.AddClientLog(v.FPayerId, v.FLocationId, v.FSerial, logKind, operation,
                                DateToDayNumber(v.FIssueDate));
  };
  QString error;
  switch (job.Output) {
    case TInvoicePrintJob::kPrint: {
      // The print dialog appears once per job. The flag is raised only after it was accepted and
      // is lowered again by RunPrintJob.
      if (!FJobDialogConfirmed) {
        // Cancelled: this invoice is left out, and the next one asks again.
        if (!ExecutePrintDialog()) {
          ++job.Skipped;
          return;
        }
        FJobDialogConfirmed = true;
      }
      const int printer = FHandler.Settings().GetSetting(QStringLiteral("SzolgNormal")).AsInteger();
      const int code = PrintReportWithRetry(*report, printer, false, QString());
      if (IsPrintError(code)) {
        AddAppLog(QStringLiteral("invoice print error (") + QString::number(code) + u')', 2);
        // A printer that failed fails every invoice after it: the rest waits.
        job.Stopped = true;
        return fail(PrintFailureText(code));
      }
      clientLog(kLogPrint);
      // Only genuine prints are counted; copies leave the number alone.
      if (!job.IsCopy && !FHandler.IssuedInvoices().IncrementInvoicePrintCount(v)) {
        FForm.Log(QStringLiteral("The print count of ") + number + QStringLiteral(" was not stored: ") +
            FHandler.LastError());
        // No return here: the paper is out, so the invoice counts as done and also appears among
        // the failures. The two numbers can therefore add up to more than the invoices selected.
        fail(QStringLiteral("kinyomtatva, de a nyomtatási szám nem tárolható"));
      }
      break;
    }
    case TInvoicePrintJob::kPdf: {
      // Starts in the documents folder and then follows the folder chosen last, so a batch of
      // several files does not lead the operator back each time.
      if (FPdfFolder.isEmpty()) FPdfFolder = FDocumentsFolder();
      const QString path = FChooseFile(QDir(FPdfFolder).filePath(PdfFileName(v)), false);
      if (path.isEmpty()) {
        ++job.Skipped;
        return;
      }
      FPdfFolder = QFileInfo(path).absolutePath();
      if (!report::writePdfFile(report->prepared(), path, {}, &error)) return fail(error);
      clientLog(kLogPdf);
      break;
    }
    case TInvoicePrintJob::kMail: {
      // The mail dialog takes the attachment as a path, so the PDF is first written to the data
      // folder. It is removed when the addresses cannot be read and after the dialog has returned,
      // whether or not a mail was queued.
      const QString path = QDir(EnsureDataFolder()).filePath(PdfFileName(v));
      if (!report::writePdfFile(report->prepared(), path, {}, &error)) return fail(error);
      QStringList addresses;
      if (!FHandler.MailQueue().LoadLocationEmails(v.FPayerId, v.FLocationId, addresses)) {
        QFile::remove(path);
        FForm.Log(QStringLiteral("The addresses of ") + number + QStringLiteral(" cannot be read: ") +
            FHandler.LastError());
        return fail(QStringLiteral("az e-mail címek nem olvashatók"));
      }
      // A missing company setting gives an empty name, and the subject then starts with the dash.
      const TSettingElement* company = FHandler.Settings().GetCompanyValue(QStringLiteral("CompanyName"));
      const QString subject = (company ? company->AsString() : QString()) + QStringLiteral(" - számla (") +
                              YearSerialText(v.FIssueDate.year(), v.FSerial) + u')';
      // The addresses are joined by commas and stripped of double quotes. False means the mail was
      // not queued, which counts as skipped and not as failed.
      const bool queued = FSendMail(addresses.join(u',').remove(u'"'), subject, v.FPayerId, path);
      // The queue holds its own copy of the attachment.
      QFile::remove(path);
      if (!queued) {
        ++job.Skipped;
        return;
      }
      clientLog(kLogEmail);
      break;
    }
    // Files go by issue date: an invoice issued in March 2024 lands in ledvik_fastprint/202403. No
    // question is asked and no client log entry is written for this output.
    default: {
      const QString folder = QDir(FDocumentsFolder())
                                 .filePath(QStringLiteral("ledvik_fastprint/") + v.FIssueDate.toString(QStringLiteral("yyyyMM")));
      // mkpath creates the missing parents too and also succeeds when the folder already exists,
      // so later invoices of the same month pass through.
      if (!QDir().mkpath(folder)) return fail(QStringLiteral("a mappa nem hozható létre: ") + folder);
      if (!report::writePdfFile(report->prepared(), QDir(folder).filePath(PdfFileName(v)), {}, &error))
        return fail(error);
    }
  }
  ++job.Done[list];
}

// --- CSV export ---------------------------------------------------------------------------------

void TKintlevosegekActions::ExportCsv(bool visibleOnly) {
  // Without a remembered folder the dialog starts where the INI file lies.
  const QString start = FCsvFolder.isEmpty() ? QFileInfo(GetIniFileName()).absolutePath() : FCsvFolder;
  const QString path = FChooseFile(start, true);
  if (path.isEmpty()) return;
  // The only overwrite question for the CSV file, since its chooser suppresses the dialog's own.
  if (QFileInfo::exists(path) && !AskYesNo(QStringLiteral("A fájl már létezik, felülírja?"))) return;
  const QAbstractItemModel* shown = FForm.vsList->model();
  const int columns = FForm.ColumnCount();
  QStringList captions;
  for (int column = 0; column < columns; ++column)
    captions << shown->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  // The captions go through the same line function as the rows, so the added heading lands in the
  // same position as the related document below it.
  QString text = ReceivablesCsvLine(captions, QStringLiteral("Kapcsolódó számla")) + kBreak;
  for (const TMySQLRow* row : RowsInListOrder(false, visibleOnly)) {
    // The first column is replaced by the contract number and the loop starts at 1, so a row has
    // as many values as there are captions.
    QStringList values{ContractNumberText(row)};
    for (int column = 1; column < columns; ++column) values << FForm.CellText(row, column);
    text += ReceivablesCsvLine(values, RelatedDocumentText(row)) + kBreak;
  }
  if (!SaveTextFile(path, ToCp1250(text))) {
    ShowErrorMessage(QStringLiteral("Az export során hiba lépett fel!\r\nHibaüzenet: ") + path);
    return;
  }
  // Taken over only after a successful save; StoreExportFolders writes it to the user's values
  // later.
  FCsvFolder = QFileInfo(path).absolutePath();
  ShowInfoMessage(QStringLiteral("Lista exportálása megtörtént a következő helyre:\r\n") + path);
}

// --- barcode invoice list ---------------------------------------------------------------------------

std::unique_ptr<report::Report> TKintlevosegekActions::BarcodeListReport(const TRowList& rows) {
  namespace b = barcode_list_col;
  // Without the template there is no report, and the caller ends without opening a preview.
  const report::ReportTemplate* layout = PrintTemplate(QStringLiteral("SZAMLA_LISTA"));
  if (!layout) return nullptr;
  auto r = std::make_unique<report::Report>(*layout);
  report::Report* rp = r.get();
  // The callbacks keep this pointer and do not copy the rows, so the list must outlive the report.
  // The caller declares its rows before the report, which is therefore destroyed first.
  const TRowList* list = &rows;
  r->setTwoPass(true);  // "totalpages"
  // Answers the template's placeholders by name. An index outside the list or an unknown name
  // gives an empty text.
  r->setValueResolver([list, rp](const QString& name, int index) -> QString {
    // Handled before the row lookup because the page count belongs to no row and must also work
    // where the index is not valid.
    if (name == u"totalpages") return QString::number(rp->totalPages());
    const TMySQLRow* row = index >= 0 && index < int(list->size()) ? (*list)[size_t(index)].get() : nullptr;
    if (!row) return QString();
    if (name == u"name") return TextAt(row, b::ClientName);
    if (name == u"address") return TextAt(row, b::ClientAddr1) + u' ' + TextAt(row, b::ClientAddr2);
    if (name == u"phone") return BarcodeListPhone(TextAt(row, b::Phone), TextAt(row, b::CompanyPhone));
    if (name == u"inv_start_end") return BarcodeListPeriod(DateAt(row, b::ServiceStart), DateAt(row, b::ServiceEnd));
    if (name == u"inv_nr") return TextAt(row, b::NumberText);
    return QString();
  });
  // Each row's band carries its invoice number as a barcode in its pictures.
  auto current = std::make_shared<int>(-1);
  r->setBeginBand([list, current](report::Band& band, report::ReportRun&) {
    // Page bands can begin while a row is being laid out, so they are passed over along with the
    // bands outside the row loop. Otherwise a header picture would receive a row's barcode.
    if (band.isPageBand() || *current < 0 || *current >= int(list->size())) return;
    // The barcode holds the number without its slash: 2024/000123 is encoded as 2024000123.
    const QString code = TextAt((*list)[size_t(*current)].get(), b::NumberText).remove(u'/');
    for (report::ReportObject& object : band.objects)
      if (object.kind == report::ObjectKind::Picture) PutBarcode(&object, code, false);
  });
  // The bands are laid out by hand: one title, one header, then a detail band for each row. The
  // shared index is set before showBand because the band callback reads it, and goes back to -1 so
  // that later bands get no barcode.
  r->setManualBuild([list, current](report::ReportRun& run) {
    run.newPage();
    run.showBand(report::BandType::ReportTitle);
    run.showBand(report::BandType::MasterHeader);
    for (int i = 0; i < int(list->size()); ++i) {
      *current = i;
      run.showBand(QStringLiteral("DetailData1"), i);
    }
    *current = -1;
  });
  return r;
}

void TKintlevosegekActions::btnPrintVonalKodosSzamlaListaClick() {
  // Takes all rows the list shows, whether selected or not. Rows hidden by the search are left
  // out, and with an empty list nothing happens.
  QList<int> ids;
  for (const TMySQLRow* row : RowsInListOrder(false, true)) ids << IntAt(row, ColumnsOf(FForm.Issued(row)).id);
  if (ids.isEmpty()) return;
  TRowList rows;
  if (!FHandler.Receivables().LoadBarcodeInvoiceList(&rows, ids)) {
    FForm.Log(QStringLiteral("The barcode invoice list cannot be read: ") + FHandler.LastError());
    ShowErrorMessage(QStringLiteral("A számla lista nem olvasható be!"));
    return;
  }
  auto report = BarcodeListReport(rows);
  if (!report || !LoadAndPrepareReport(*report)) return;
  FShowPreview(report->prepared(), QStringLiteral("Vonalkódos számla lista"));
}

}  // namespace ledvik
