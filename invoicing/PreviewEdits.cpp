/*
 * Carries out the operator's changes to cached invoices: an action asks through a dialog or a
 * question, passes the answer to FEdits, and shows a warning with the handler's last error if
 * storing fails. The actions' bool tells the caller whether to refresh its list, not whether the
 * change was stored, so it is true after a failed store too. FillInvEditForm() and
 * ReadInvEditForm() carry the header values into the dialog and back. The CSV export stands apart:
 * it turns the rows into text and writes a local file, changing no invoice.
 */
#include "invoicing/PreviewEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Constants.h"
#include "core/MessageBoxes.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "data/CachedInvoice.h"
#include "data/ChequeCodes.h"
#include "data/MySQLHandler.h"
#include "invoicing/AutoInvPreview.h"
#include "ui/CommentForm.h"
#include "invoicing/InvEditForm.h"
#include "invoicing/InvTetelForm.h"
#include "invoicing/SelectNewAdminForm.h"
#include "ui/FileDialogs.h"
#include "ui/UserValues.h"

namespace ledvik {

namespace {

const QString kCsvFolderKey = QStringLiteral("AutoInvForm_CSVExportFolder");

}  // namespace

// ------------------------------------------------------------ the header

void FillInvEditForm(TInvEditForm& form, const TCachedInvoice& invoice) {
  const int own = invoice.IntAt(cached_col::kPayMode);
  // A negative own pay mode means that the invoice has none, and the default one is shown; 0 is a
  // real choice.
  form.cbPayMode->setCurrentIndex(own >= 0 ? own : invoice.IntAt(cached_col::kDefaultPayMode));
  form.cbInvMode->setCurrentIndex(invoice.IntAt(cached_col::kInvoiceMode));
  form.dtpSzamlaKelt->setDate(invoice.DateAt(cached_col::kIssueDate));
  form.dtpTeljDatum->setDate(invoice.DateAt(cached_col::kFulfilmentDate));
  form.dtpFizHat->setDate(invoice.DateAt(cached_col::kDueDate));
  const QDate start = invoice.DateAt(cached_col::kPeriodStart);
  // Without a start date the form's two period dates are left as they are, and only the radio
  // button tells that there is no period.
  if (IsDateSet(start)) {
    form.dtpStart->setDate(start);
    form.dtpEnd->setDate(invoice.DateAt(cached_col::kPeriodEnd));
    form.rbSzolgIdo->setChecked(true);
  } else {
    form.rbNoSzolgIdo->setChecked(true);
  }
  // Called outright because setChecked() emits no toggled signal when the button is already in
  // that state.
  form.UpdateServicePeriodControls();
  form.chkHideEgyenleg->setChecked(invoice.IntAt(cached_col::kHideBalance) == 1);
  form.LoadDiscounts(invoice);
  form.FCorrection = invoice.IntAt(cached_col::kCorrection) == 1;
}

// The counterpart of FillInvEditForm(): a field added to one belongs in the other too, or the edit
// would lose it.
TCachedHeaderEdit ReadInvEditForm(const TInvEditForm& form) {
  TCachedHeaderEdit edit;
  edit.payMode = form.cbPayMode->currentIndex();
  edit.invoiceMode = form.cbInvMode->currentIndex();
  edit.dates = {form.dtpSzamlaKelt->date(), form.dtpTeljDatum->date(), form.dtpFizHat->date()};
  // The two period dates are read even when no period is chosen, so this flag is what tells
  // whether one was.
  edit.showPeriod = form.rbSzolgIdo->isChecked();
  edit.periodStart = form.dtpStart->date();
  edit.periodEnd = form.dtpEnd->date();
  edit.hideBalance = form.chkHideEgyenleg->isChecked();
  int value = 0, kind = 0;
  // Discount() fills value and kind for index i and returns false past the last one, which ends
  // the loop.
  for (int i = 0; form.Discount(i, value, kind); ++i) edit.discounts.emplace_back(value, kind);
  return edit;
}

// ------------------------------------------------------------ the CSV export

QStringList PreviewCsvLines(const std::vector<const TCachedInvoice*>& rows, const TPreviewRowContext& context) {
  const auto line = [](const std::function<QString(int)>& cell) {
    QStringList fields;
    // Column 0 is left out. Line breaks become commas so that a row stays on one line, CRLF first:
    // "A\r\nB" gives "A,B", where replacing the bare line feed first would leave the carriage
    // return behind.
    for (int c = 1; c < kPreviewColumnCount; ++c)
      fields << SpreadsheetText(QString(cell(c)).replace(QStringLiteral("\r\n"), QStringLiteral(",")).replace(u'\n', u','));
    // Quoted as the cheque lines are; the cells are a spreadsheet's.
    return ChequeCsvLine(fields);
  };
  // The captions go through the same function as the rows, so both have the same columns and
  // quoting.
  QStringList lines{line([](int c) { return PreviewColumnCaptions()[c]; })};
  for (const TCachedInvoice* row : rows)
    lines << line([&](int c) { return PreviewCellText(row, c, context); });
  return lines;
}

bool WritePreviewCsv(const QString& fileName, const QStringList& lines, QString* error) {
  QFile file(fileName);
  QByteArray bytes;
  // The text is written in code page 1250, not UTF-8, and is put together before the file is
  // opened so that its full length can be checked against what was written.
  for (const QString& line : lines) bytes += ToCp1250(line) + "\r\n";
  // QFile buffers its writes, so a full disk may show only at the flush. Truncate empties an
  // existing file as it is opened, so a failure after that does not bring the old content back.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
      !file.flush()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

// ------------------------------------------------------------ the operator's side

TPreviewEdits::TPreviewEdits(TMySQLHandler& handler, QWidget* parent, TDialogRunner run, TFileChooser chooseFile)
    : FHandler(handler),
      FEdits(handler.CachedInvoiceEdits()),
      FParent(parent),
      FRun(std::move(run)),
      FChooseFile(std::move(chooseFile)) {}

// A runner given to the constructor takes the place of the modal loop, so the actions can run
// without an operator.
int TPreviewEdits::Run(QDialog& dialog) const { return FRun ? FRun(dialog) : dialog.exec(); }

// The window shows what the database holds after the reload; the message
// says why an edit the operator made is not there.
void TPreviewEdits::Failed(const QString& what) const {
  // The handler's error text is read at this moment, so the call belongs directly after the one
  // that failed.
  ShowWarningMessage(what + QStringLiteral("\r\n") + FHandler.LastError());
}

bool TPreviewEdits::EditHeader(const TCachedInvoice& invoice) {
  TInvEditForm form(FHandler.Settings(), FParent);
  FillInvEditForm(form, invoice);
  // Cancelling is the one way to false here; once the dialog is accepted, the caller is told to
  // refresh even if storing fails.
  if (Run(form) != QDialog::Accepted) return false;
  if (!FEdits.StoreCachedHeaderEdit(invoice, ReadInvEditForm(form)))
    Failed(QStringLiteral("A számla módosítása nem sikerült."));
  return true;
}

bool TPreviewEdits::EditItems(TCachedInvoice& invoice) {
  TInvTetelForm form(FHandler, FParent);
  // The form gets the caller's invoice itself, not a copy made here. So true is returned after a
  // cancel as well, unlike in EditHeader().
  form.SetInvoice(&invoice, true);
  // The order of the two conditions matters: nothing is stored unless the dialog was accepted.
  if (Run(form) == QDialog::Accepted && !FEdits.StoreCachedItemEdit(invoice, form.SpecialItems()))
    Failed(QStringLiteral("A számla tételeinek mentése nem sikerült."));
  return true;
}

bool TPreviewEdits::EditComment(const TCachedInvoice& invoice, TCachedComment kind) {
  TCommentForm form(TCommentUse::Invoice, FParent);
  // The kind picks the column shown here and is passed on when storing, so the text goes back as
  // the same kind of comment it was read as.
  form.meComment->setPlainText(invoice.TextAt(kind == TCachedComment::Accounting ? cached_col::kStornoComment
                                                                                 : cached_col::kAdditionalComment));
  if (Run(form) != QDialog::Accepted) return false;
  if (!FEdits.StoreCachedComment(invoice.IntAt(cached_col::kCacheId), kind, form.meComment->toPlainText()))
    Failed(QStringLiteral("A megjegyzés mentése nem sikerült."));
  return true;
}

// An action on the marked rows: a warning without any, else one question
// that names how many.
static bool AskForMarked(const QList<int>& cacheIds, const QString& question, const QString& tail) {
  if (cacheIds.isEmpty()) {
    ShowWarningMessage(QStringLiteral("Nincs kijelölve egyetlen elem sem!"));
    return false;
  }
  return AskYesNo(question + QString::number(cacheIds.size()) + tail);
}

bool TPreviewEdits::DeleteMarked(const QList<int>& cacheIds) {
  if (!AskForMarked(cacheIds, QStringLiteral("Biztos törli a kijelölt "), QStringLiteral(" elemet?"))) return false;
  // The return value is compared with the number asked for, so a partial deletion is reported too:
  // 4 of 5 gives the warning, and still true for the refresh.
  if (FEdits.DeleteCachedInvoices(cacheIds, QStringLiteral("cached invoices deleted")) < cacheIds.size())
    Failed(QStringLiteral("Nem minden számla törlődött."));
  return true;
}

bool TPreviewEdits::DeleteFocused(int cacheId) {
  // An id below 1 means that no invoice has the focus; it ends here without a question or a
  // message.
  if (cacheId < 1 || !AskYesNo(QStringLiteral("Biztosan törli a fókuszált számlát az előnézeti listából?")))
    return false;
  if (FEdits.DeleteCachedInvoices({cacheId}, QStringLiteral("cached invoice deleted")) < 1)
    Failed(QStringLiteral("A számla törlése nem sikerült."));
  return true;
}

bool TPreviewEdits::TakeOver(const QList<int>& cacheIds) {
  if (!AskForMarked(cacheIds, QStringLiteral("Biztosan áthelyezi a kijelölt "),
                    QStringLiteral(" számlákat a saját előnézeti listájába?")))
    return false;
  // The receiver is the user of the current settings; GiveToAnotherAdmin() makes the same call
  // with a chosen user and false as the last argument.
  if (!FEdits.MoveCachedInvoices(cacheIds, FHandler.Settings().UserId(), true))
    Failed(QStringLiteral("A számlák áthelyezése nem sikerült."));
  return true;
}

bool TPreviewEdits::GiveToAnotherAdmin(const QList<int>& cacheIds, int presetUserId) {
  // Checked here rather than through AskForMarked(), since accepting the selection form is already
  // the confirmation.
  if (cacheIds.isEmpty()) {
    ShowWarningMessage(QStringLiteral("Jelöljön ki számlákat!"));
    return false;
  }
  TSelectNewAdminForm form(&FHandler, FParent);
  // The field works both ways: it holds the preset user before the dialog runs and the chosen one
  // after it.
  form.FSelectedUserId = presetUserId;
  if (Run(form) != QDialog::Accepted) return false;
  if (!FEdits.MoveCachedInvoices(cacheIds, form.FSelectedUserId, false))
    Failed(QStringLiteral("A számlák áthelyezése nem sikerült."));
  return true;
}

bool TPreviewEdits::AddItemToShown(const std::vector<TCachedInvoice*>& shown) {
  if (shown.empty()) {
    ShowWarningMessage(QStringLiteral("Nincs egy számla sem a listában!"));
    return false;
  }
  // The blank invoice only collects the items the operator enters; they are then added to the
  // invoices shown, whether marked or not.
  auto blank = TCachedInvoice::CreateBlank(QDate::currentDate());
  TInvTetelForm form(FHandler, FParent);
  form.SetInvoice(blank.get(), false);
  // An accepted form without items counts as a cancel, so nothing is stored and no refresh is
  // asked for.
  if (Run(form) != QDialog::Accepted || blank->ItemCount() == 0) return false;
  // The result is held against the number of invoices, not of items: with 10 shown, 9 brings the
  // warning.
  if (FEdits.AddItemsToCachedInvoices(shown, *blank) < int(shown.size()))
    Failed(QStringLiteral("Nem minden számlára került fel a tétel."));
  return true;
}

void TPreviewEdits::ExportCsv(const std::vector<const TCachedInvoice*>& rows, const TPreviewRowContext& context) {
  QString folder = ReadUserValue(kCsvFolderKey);
  if (folder.isEmpty()) folder = DocumentsFolder();
  // The dialog's own overwrite question is turned off because the name may still get an extension.
  // With "lista" typed it would look for that file, while "lista.csv" is the one replaced.
  const QString fileName =
      FChooseFile ? FChooseFile(folder)
                  : ChooseSaveFileName(FParent, QStringLiteral("Lista exportálása CSV állományba"), folder,
                                                 QStringLiteral("CSV fájlok (*.csv)"), nullptr,
                                                 QFileDialog::DontConfirmOverwrite);
  if (fileName.isEmpty()) return;
  const QString target = QFileInfo(fileName).suffix().isEmpty() ? fileName + QStringLiteral(".csv") : fileName;
  // Asked about the final name, and also when the name came from FChooseFile.
  if (QFileInfo::exists(target) && !AskYesNo(QStringLiteral("A fájl már létezik, felülírja?"))) return;
  QString error;
  if (!WritePreviewCsv(target, PreviewCsvLines(rows, context), &error)) {
    ShowWarningMessage(QStringLiteral("A lista exportálása nem sikerült: ") + error);
    return;
  }
  // The folder is remembered only after a successful export, so a place that could not be written
  // to does not become the next starting folder.
  WriteUserValue(kCsvFolderKey, QFileInfo(target).absolutePath());
  ShowInfoMessage(QStringLiteral("Lista exportálása megtörtént a következő helyre:") + QStringLiteral("\r\n") +
                  QDir::toNativeSeparators(target));
}

}  // namespace ledvik
