/*
 * Lets the user correct, export and print the payments loaded in a TCSVForm, and generates input
 * files for testing. Menu commands take the current view row and ask the form's model for its
 * record, while dragged invoices and clients arrive through an event filter on the list's viewport
 * and are passed to DropInvoice or DropClient. Corrections change records that the form owns, so
 * the model is repainted or refilled after them. Database work goes through FHandler, and its
 * LastError supplies the reason when a read or a write fails. WatchDrops has to be called before a
 * drop can reach this object.
 */
#include "accounts/CSVFormActions.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QCheckBox>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTreeView>

#include "accounts/CSVForm.h"
#include "data/payments/BankImport.h"
#include "data/payments/GroupSettlement.h"
#include "core/Basics.h"
#include "core/Codec.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/ReportTemplateStore.h"
#include "core/Vocabulary.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "data/ExportLines.h"
#include "data/MySQLHandler.h"
#include "data/payments/CollectionBatches.h"
#include "ui/FileDialogs.h"
#include "ui/ReportPrinting.h"

namespace ledvik {

namespace {

// Second argument of the WriteAppLog calls below, so the corrections and the failed print are
// logged under the same word.
const QString kOperation = QStringLiteral("operation");

}  // namespace

// The order of the two calls matters: quoting is decided on the final cell text, after
// SpreadsheetText has made its changes.
QString PostalListField(const QString& text) { return DelimitedField(SpreadsheetText(text)); }

// Both arguments are kept as references and not owned, so the form and the handler must outlive
// this object.
TCSVFormActions::TCSVFormActions(TCSVForm& form, TMySQLHandler& handler) : FForm(form), FHandler(handler) {}

TCSVFormActions::~TCSVFormActions() = default;

// ------------------------------------------------------------- corrections

void TCSVFormActions::miSelectInvoiceClick() {
  // Only runs the form's callback, and does nothing when none is set. The invoice picked there
  // comes back as a drop on a row, which ends in DropInvoice.
  if (FForm.FShowReceivablesForDrag) FForm.FShowReceivablesForDrag();
}

// Counterpart of miSelectInvoiceClick for clients: the callback is optional, and the assignment
// itself is made by DropClient once a client is dropped on a row.
void TCSVFormActions::miSetBankAccountClick() {
  if (FForm.FShowPartnersForDrag) FForm.FShowPartnersForDrag();
}

// Detaches a wrongly found invoice from the current row. This method makes no call on FHandler, so
// it writes neither a database record nor a log line itself.
void TCSVFormActions::miInvalidInvoiceClick() {
  // With no current row the index is invalid and its row() is -1, so the result of RowAt has to be
  // checked before use.
  TCSVRecord* row = FForm.FModel.RowAt(FForm.vsList->currentIndex().row());
  if (!row) return;
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy a kijelölt befizetéshez nem jó számlát talált meg a program?")))
    return;
  row->ClearMatch();
  FForm.FModel.Repaint();
}

// Stores the payment as ignored first and removes it from the loaded list only after that
// succeeded, so a failed write leaves the list as it was. The question warns the user that the
// step is final.
void TCSVFormActions::miIgnoreClick() {
  TCSVRecord* row = FForm.FModel.RowAt(FForm.vsList->currentIndex().row());
  if (!row) return;
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy a kijelölt befizetést figyelmen kívül szeretné hagyni?\r\nA művelet "
                               "VÉGLEGES, amennyiben jóváhagyja, ezt a befizetést a LedVIK többé nem fogja figyelembe "
                               "venni.")))
    return;
  // The record is identified by FUniqueId and not by its place in the list, which changes with
  // sorting.
  if (!FHandler.BankImport().IgnoreBankRecord(row->FUniqueId)) {
    ShowErrorLines({QStringLiteral("A befizetés figyelmen kívül hagyása nem került rögzítésre!"),
                    FHandler.LastError()});
    return;
  }
  ShowInfoMessage(QStringLiteral("A befizetést figyelmen kívül hagyását rögzítette a rendszer."));
  // Logged before the erase below, because the text reads row->FUniqueId and row must not be used
  // once its owner is gone from FRows.
  FHandler.WriteAppLog(QStringLiteral("befizetes figyelmen kivul hagyasa (") + row->FUniqueId + u')', kOperation);
  // Out of the loaded rows too, so that no recording of this list reaches it.
  const auto it = std::find_if(FForm.FRows.begin(), FForm.FRows.end(), [row](const auto& r) { return r.get() == row; });
  if (it != FForm.FRows.end()) FForm.FRows.erase(it);
  // The shown rows are built anew from FRows, as a repaint alone would leave the removed record in
  // the model. Passing the form's current sort column and direction keeps the order the user has
  // chosen.
  FForm.FModel.ShowRows(FForm.FSortColumn, FForm.FSortAscending);
}

// Ties the dropped invoice to the payment in that view row. The record's invoice data are first
// reset to the unknown reference, then AssignInvoiceNumber works from the year and number of the
// invoice. A row number that has no record, such as -1 for a drop beside the rows, returns false
// without a message.
bool TCSVFormActions::DropInvoice(int viewRow, const TSzamlaDragObject& invoice) {
  TCSVRecord* row = FForm.FModel.RowAt(viewRow);
  if (!row) return false;
  // The invoice must still be open for at least the paid amount. A payment of 10000 dropped on an
  // invoice with 8000 open is refused and left to manual handling, while 10000 or 12000 open goes
  // on.
  if (invoice.FOpenAmount < row->FAmount) {
    ShowWarningMessage(QStringLiteral("A számla összege kisebb, mint a befizetett összeg. Ezt a befizetést kérjük "
                                      "intézze manuálisan, a Folyószámlák ablakon."));
    return false;
  }
  // The year comes from the issue date, since the reference is made of a year and a serial number
  // together.
  const QString reference = YearSerialText(invoice.FIssueDate.year(), invoice.FInvoiceNumber);
  // A reference that finds nothing must not leave the earlier invoice behind it.
  row->SetInvoiceData(kUnknownReference, 0, 0, 0);
  FHandler.BankImport().AssignInvoiceNumber(*row, reference);
  FForm.FModel.Repaint();
  ShowInfoMessage(QStringLiteral("A számla hozzárendelés megtörtént!"));
  FHandler.WriteAppLog(QStringLiteral("szamla hozzarendeles megtortent (szamla: ") + reference +
                           QStringLiteral(", kod: ") + row->FUniqueId + u')',
                       kOperation);
  return true;
}

// Counts over all loaded rows, including the one that was dropped on. A result of 1 therefore
// means that no other payment uses the account.
int TCSVFormActions::CountRowsWithAccount(const QString& account) const {
  return int(std::count_if(FForm.FRows.begin(), FForm.FRows.end(), [&](const auto& r) { return r->FAccount == account; }));
}

// Records the payment's bank account as belonging to the dropped client. The checks run from the
// cheap to the costly: a usable account, the number of payments sharing it, an existing owner in
// the database, and a last confirmation. Nothing is stored until all of them have passed, and each
// refusal returns false with the rows unchanged.
bool TCSVFormActions::DropClient(int viewRow, const TClientDragObject& client) {
  TCSVRecord* row = FForm.FModel.RowAt(viewRow);
  if (!row) return false;
  // A copy, because the loop at the end compares every row with it while it is also writing to
  // those rows.
  const QString account = row->FAccount;
  if (account.isEmpty() || account.contains(QStringLiteral("00000000-00000000"))) {
    ShowWarningMessage(QStringLiteral("A befizetéshez nem tartozik felismerhető bankszámlaszám!"));
    return false;
  }
  const int count = CountRowsWithAccount(account);
  // The extra question appears only when the account is shared. With three payments from one
  // account the count is 3 and the user is told so; with one payment the condition stops at count
  // > 1 and nothing is asked here.
  if (count > 1 && !AskYesNo(QStringLiteral("A kiválasztott bankszámlaszám (") + account +
                             QStringLiteral(") több befizetésnél is szerepel (") + QString::number(count) +
                             QStringLiteral(" alkalommal). \r\nBiztos benne, hogy ügyfélhez kívánja rendelni?")))
    return false;
  bool read = false;
  const QStringList owners = FHandler.BankImport().FindClientsByBankAccount(account, &read);
  if (!read) {
    // Unread owners are not "nobody": the account could already be another client's.
    ShowErrorLines({QStringLiteral("Az ügyfelek bankszámlaszámai nem olvashatók, az összerendelés nem lehetséges!"),
                    FHandler.LastError()});
    return false;
  }
  // An account that already has an owner is not given to a second client. The message names the
  // first owner found.
  if (!owners.isEmpty()) {
    ShowErrorMessage(QStringLiteral("A bankszámlaszámot korábban hozzárndelte ügyfélhez!\r\n(") + owners.first() + u')');
    return false;
  }
  if (!AskYesNo(QStringLiteral("Ügyfél összerendelése számlaszámmal:\r\n\r\nSzámlaszám: ") + account +
                QStringLiteral("\r\nÜgyfél: ") + client.FClientName + QStringLiteral("\r\n\r\nBiztosan ezt szeretné?")))
    return false;
  // The write comes before any remark is set, so that a row never says the account was updated
  // when storing it failed.
  if (!FHandler.BankImport().AddClientBankAccount(client.FClientId, account)) {
    ShowErrorLines({QStringLiteral("Az ügyfél bankszámlaszáma nem került rögzítésre!"), FHandler.LastError()});
    return false;
  }
  // Every payment from this account gets the remark, not just the one dropped on, and each has its
  // own log line with its code. Invoices are not matched again here, which is why the remark asks
  // the user to reload the list.
  for (auto& r : FForm.FRows) {
    if (r->FAccount != account) continue;
    r->FRemark = QStringLiteral("Ügyfél bankszámlaszáma frissítve.\r\n") + client.FClientName + QStringLiteral(", ") +
                 account + QStringLiteral("\r\nKÉREM TÖLTSE ÚJRA A BEFIZETÉSEK LISTÁJÁT!");
    FHandler.WriteAppLog(QStringLiteral("befizetes alapjan ugyfel bankszamla (ugyfel: ") +
                             QString::number(client.FClientId) + QStringLiteral(", kod: ") + r->FUniqueId + u')',
                         kOperation);
  }
  FForm.FModel.Repaint();
  return true;
}

// Installs the filter on the viewport and not on the list, since a scroll area's viewport is the
// widget that receives its drag and drop events. Positions in those events are therefore already
// in the coordinates indexAt expects.
void TCSVFormActions::WatchDrops(QWidget* viewport) {
  FViewport = viewport;
  viewport->installEventFilter(this);
}

// Takes over the viewport's drag enter, drag move and drop events. Returning true ends their
// handling, so the view's own drag code does not see them; other events go on to the base class.
bool TCSVFormActions::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FViewport) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // The cast holds for both cases, because QDragEnterEvent derives from QDragMoveEvent.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      const QMimeData* data = drag->mimeData();
      const bool payload = TSzamlaDragObject::FromMimeData(data) || TClientDragObject::FromMimeData(data);
      // Entering is accepted anywhere as long as the payload is an invoice or a client, since Qt
      // sends no move events to a widget that refused the enter. While moving, a row must also be
      // under the pointer, so a drag that enters over the empty area becomes droppable once it
      // reaches a row.
      if (payload && (event->type() == QEvent::DragEnter || FForm.vsList->indexAt(drag->position().toPoint()).isValid()))
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // Outside the rows indexAt gives an invalid index and row() is -1, which both Drop methods
      // turn away through their null check.
      const int viewRow = FForm.vsList->indexAt(drop->position().toPoint()).row();
      // An invoice is looked for first, and the client payload is read only when there is none, so
      // one drop leads to at most one correction.
      if (const auto invoice = TSzamlaDragObject::FromMimeData(drop->mimeData()))
        DropInvoice(viewRow, *invoice);
      else if (const auto client = TClientDragObject::FromMimeData(drop->mimeData()))
        DropClient(viewRow, *client);
      drop->acceptProposedAction();
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// ------------------------------------------------------------- outputs

QString TCSVFormActions::SaveFile(const QString& title, const QString& proposed, const QString& filter) {
  // A callback set from outside takes the place of the dialog. Both ways return an empty name on
  // cancel, which the callers test before writing.
  if (FChooseSaveFile) return FChooseSaveFile(title, proposed, filter);
  return ChooseSaveFileName(&FForm, title, proposed, filter);
}

// Marks the failed collection items in the database and then exports their batch as a
// re-submission. The batch is loaded only after the marking, so that it is read with the new
// states. If a single item cannot be marked, no file is made and the references concerned are
// listed.
void TCSVFormActions::miElektraUjrafeladasClick() {
  std::vector<TCSVRecord*> failed;
  // The failed payments are recognised by their pure red row colour, so a change of that shade in
  // GetRowColor also changes which rows are re-submitted. The loop covers the rows of the view and
  // follows their order.
  for (int v = 0; v < FForm.FModel.View()->rowCount(); ++v)
    if (TCSVRecord* r = FForm.FModel.RowAt(v); r->GetRowColor() == TRgb{255, 0, 0}) failed.push_back(r);
  if (failed.empty()) {
    ShowWarningMessage(QStringLiteral("Nincs sikertelen befizetés betöltve a listába!"));
    return;
  }
  QStringList notMarked;
  for (TCSVRecord* r : failed)
    if (!FHandler.CollectionBatches().SetCollectionItemFailed(r->FBatchId, r->FItemNumber, r->FAnswerFileId))
      notMarked << r->FReference;
  if (!notMarked.isEmpty()) {
    ShowErrorLines(QStringList{QStringLiteral("A sikertelen tételek megjelölése nem sikerült, a feladás elmarad:")} +
                   notMarked);
    return;
  }
  // The batch is the one the first failed row belongs to; failed cannot be empty at this point.
  const std::unique_ptr<TCsoportosBefizGRP> batch =
      FHandler.CollectionBatches().LoadCollectionBatch(failed.front()->FBatchId);
  if (!batch) {
    ShowErrorLines({QStringLiteral("A beszedési köteg nem olvasható:"), FHandler.LastError()});
    return;
  }
  const bool csb = FHandler.Settings().GetSetting(QStringLiteral("balfaszsberbank")).AsBoolean();
  // Both lists hold the same filters. The setting only decides whether .CSB or .DAT stands first.
  const QString filters = csb ? QStringLiteral(".CSB fájlok (*.csb);;.DAT fájlok (*.dat);;.TXT fájlok (*.txt);;Minden fájl (*)")
                              : QStringLiteral(".DAT fájlok (*.dat);;.TXT fájlok (*.txt);;.CSB fájlok (*.csb);;Minden fájl (*)");
  // Without a remembered folder the dialog starts in the folder of the loaded direct-debit file.
  const QString start = FForm.FInitialDir.isEmpty() ? QFileInfo(FForm.edElektra->text()).absolutePath() : FForm.FInitialDir;
  const QString file = SaveFile(QStringLiteral("Sikertelen csop. megbízások újrafeladása"),
                                QDir(start).filePath(batch->GetExportFileName()), filters);
  if (file.isEmpty()) return;
  // Mode 2 has the value that the batch window's code names kReSubmitted.
  if (!batch->ExportCollectionFile(file, 2, false))
    ShowErrorMessage(QStringLiteral("Hiba történt az export során: \r\n") + file);
}

// Writes the shown list as semicolon-separated text in code page 1250, with a header line and CRLF
// line ends. Rows follow the view, so the file has the order seen on screen.
void TCSVFormActions::pmOC31ExportClick() {
  QStringList captions;
  for (int c = 0; c < FForm.FModel.View()->columnCount(); ++c) captions << PostalListField(FForm.FModel.View()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
  QString text = captions.join(u';') + QStringLiteral("\r\n");
  for (int v = 0; v < FForm.FModel.View()->rowCount(); ++v) {
    const TCSVRecord* r = FForm.FModel.RowAt(v);
    // The fields must stay in the order of the view's columns, because the captions above are
    // taken from the view and these are listed by hand. The last one uses the model's own text for
    // column 6.
    QStringList f{r->FReference, r->FPayerText, r->FClientText, QString::number(r->FInvoiceTotal) + QStringLiteral(" Ft"),
                  QString::number(r->FPaidIn) + QStringLiteral(" Ft"), QString::number(r->FAmount) + QStringLiteral(" Ft"),
                  TCSVListModel::CellText(*r, 6)};
    for (QString& x : f) x = PostalListField(x);
    text += f.join(u';') + QStringLiteral("\r\n");
  }
  const QFileInfo pek(FForm.edOC31->text().trimmed());
  // completeBaseName drops only the last extension, so a loaded file named pek.01.txt proposes
  // pek.01.csv in the same folder.
  const QString proposed = pek.path() + u'/' + pek.completeBaseName() + QStringLiteral(".csv");
  const QString file = SaveFile(QStringLiteral("Csekkes befizetés export mentése"), proposed,
                                QStringLiteral(".CSV fájlok (*.csv)"));
  if (file.isEmpty()) return;
  QString error;
  if (!WriteTestFile(file, ToCp1250(text), error)) {
    ShowErrorLines({QStringLiteral("Az exportálás nem sikerült:"), error});
    return;
  }
  ShowInfoMessage(QStringLiteral("Az exportálás megtörtént."));
}

// ------------------------------------------------------------- test files

bool TCSVFormActions::MayOverwrite(const QString& path) {
  // The question is asked only when the file exists; a new path passes at once.
  return !QFileInfo::exists(path) || AskYesNo(QStringLiteral("A megadott fájl már létezik. Felülírjam?"));
}

bool TCSVFormActions::WriteTestFile(const QString& path, const QByteArray& bytes, QString& error) {
  QFile f(path);
  // The conditions run in order and stop at the first failure. A short write counts as an error,
  // and flush brings out errors of buffered data here, where they can still be reported, and not
  // at closing.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
    error = f.errorString();
    return false;
  }
  return true;
}

// Builds a cheque file from the unpaid cheques, at the path where the form expects its input. A
// failed read and a failed write both put their reason in error and fall through to the one
// message at the end.
void TCSVFormActions::btnTestCHQClick() {
  const QString path = FForm.edOC31->text().trimmed();
  if (!MayOverwrite(path)) return;
  std::vector<TUnpaidCheque> unpaid;
  QString error;
  if (!FHandler.GroupSettlement().LoadUnpaidCheques(unpaid))
    error = FHandler.LastError();
  else if (WriteTestFile(path, TestChequeFile(unpaid, QDateTime::currentDateTime()), error)) {
    ShowInfoMessage(QStringLiteral("A teszt állomány mentve lett."));
    return;
  }
  ShowErrorLines({QStringLiteral("Hiba lépett fel a teszt CHQ fájl generálása során:"), QString(), error, QString(),
                  QStringLiteral("Célállomány ez volt: ") + path});
}

void TCSVFormActions::btnTestCIBClick() {
  const QString path = FForm.edRTF->text().trimmed();
  if (!MayOverwrite(path)) return;
  std::vector<TOpenTransferInvoice> open;
  QString error;
  if (!FHandler.BankImport().LoadOpenTransferInvoices(open))
    error = FHandler.LastError();
  else if (WriteTestFile(path, TestCibFile(open, QDate::currentDate(),
                                           [](int) { return QRandomGenerator::global()->bounded(2) == 0; }),
                         error)) {
    ShowInfoMessage(QStringLiteral("A teszt állomány mentve lett. (") + QString::number(open.size()) +
                    QStringLiteral(" db rekord)"));
    return;
  }
  ShowErrorMessage(QStringLiteral("Hiba lépett fel a teszt RTF fájl generálása során:\r\n") + error +
                   QStringLiteral("\r\n\r\nCélállomány ez volt: ") + path);
}

void TCSVFormActions::btnTestElektraClick() {
  const QString path = FForm.edElektra->text().trimmed();
  if (!MayOverwrite(path)) return;
  // The test file is always made from the batch with id 1, so that batch must exist in the
  // database.
  const std::unique_ptr<TCsoportosBefizGRP> batch = FHandler.CollectionBatches().LoadCollectionBatch(1);
  if (batch && batch->WriteTestDetsta(path)) {
    ShowInfoMessage(QStringLiteral("A teszt állomány mentve lett."));
    return;
  }
  ShowErrorMessage(QStringLiteral("Hiba lépett fel a teszt DAT fájl generálása során:\r\n") +
                   (batch ? QStringLiteral("az állomány nem írható") : FHandler.LastError()) +
                   QStringLiteral("\r\n\r\nCélállomány ez volt: ") + path);
}

void TCSVFormActions::btnTestSTMClick() {
  const QString path = FForm.edElektraSTM->text().trimmed();
  if (!MayOverwrite(path)) return;
  std::vector<TOpenTransferInvoice> open;
  QString error;
  if (!FHandler.BankImport().LoadOpenTransferInvoices(open))
    error = FHandler.LastError();
  else if (WriteTestFile(path, TestStmFile(open), error)) {
    ShowInfoMessage(QStringLiteral("A teszt állomány mentve lett. (") + QString::number(open.size()) +
                    QStringLiteral(" db rekord)"));
    return;
  }
  ShowErrorMessage(QStringLiteral("Hiba lépett fel a teszt fájl generálása során:\r\n") + error +
                   QStringLiteral("\r\n\r\nCélállomány ez volt: ") + path);
}

// Values of the whole print are answered first and need no row, so they also work in bands without
// one. Row values follow only when a row is given. Names are compared with exact case.
QString DetstaPrintValue(const QString& name, const TCSVRecord* row, const TDetstaPrintContext& c) {
  if (name == u"TOTALPAGES") return QString::number(c.totalPages);
  if (name == u"filename") return c.fileName;
  if (name == u"now") return c.now.toString(QStringLiteral("yyyy.MM.dd HH:mm"));
  if (name == u"grp_id") return QString::number(c.groupId);
  if (name == u"fullsum") return FormatThousands(c.collectedAmount);
  if (name == u"count") return FormatThousands(c.collectedCount);
  if (row) {
    if (name == u"name") return row->FClientText;
    if (name == u"invnr") return row->FReference;
    if (name == u"sum") return FormatThousands(row->FAmount) + QStringLiteral(" Ft");
    if (name == u"comment") {
      // The answer codes are sorted out step by step: NO and XX have texts of their own, other
      // codes except 00 go to DirectDebitReturnText, and only a collected payment reaches the debt
      // check. There an open debt of -500 prints as an overpayment of -500 Ft, and zero or more as
      // a dash.
      if (row->FAnswerCode == u"NO") return QStringLiteral("Nem érkezett visszajelzés");
      if (row->FAnswerCode == u"XX") return QStringLiteral("Ismeretlen előfizető");
      if (row->FAnswerCode != u"00") return DirectDebitReturnText(row->FAnswerCode);
      if (row->GetOpenDebt() < 0)
        return QStringLiteral("Túlfizetés: ") + QString::number(row->GetOpenDebt()) + QStringLiteral(" Ft");
      return QStringLiteral("-");
    }
  }
  return QStringLiteral("N/A");
}

// Prints the shown rows through the DETSTAEXPORT template. Rows and totals are collected before
// the report is built, and the report then asks for each variable by name and row index through
// DetstaPrintValue.
void TCSVFormActions::btnExportDETSTAClick() {
  if (!ExecutePrintDialog()) return;
  const report::ReportTemplate* layout = ReportTemplates().Template(QStringLiteral("DETSTAEXPORT"));
  if (!layout) {
    ShowErrorMessage(QStringLiteral("A nyomtatási sablon nem található: DETSTAEXPORT"));
    return;
  }
  std::vector<const TCSVRecord*> rows;
  TDetstaPrintContext context;
  context.fileName = FForm.edElektra->text();
  context.now = QDateTime::currentDateTime();
  context.groupId = FForm.FGroupId;
  for (int v = 0; v < FForm.FModel.View()->rowCount(); ++v) {
    rows.push_back(FForm.FModel.RowAt(v));
    // Only payments answered with 00 enter the count and the sum; all others are still printed as
    // rows.
    if (rows.back()->FAnswerCode == u"00") {
      ++context.collectedCount;
      context.collectedAmount += rows.back()->FAmount;
    }
  }
  // Declared after rows and context, which its callbacks hold by reference, so the report is
  // destroyed before them.
  report::Report r(*layout);
  report::Report* rp = &r;
  r.setValueResolver([&rows, &context, rp](const QString& name, int i) {
    // A copy is filled at each lookup because the page count belongs to the report and is not
    // known when the context is set up. An index outside the rows, such as a negative one, gives a
    // null row.
    TDetstaPrintContext c = context;
    c.totalPages = rp->totalPages();
    return DetstaPrintValue(name, i >= 0 && i < int(rows.size()) ? rows[size_t(i)] : nullptr, c);
  });
  // The layout is driven by hand: one detail band for each row, with the loop index as the row
  // number the resolver receives, and the summary band once at the end.
  r.setManualBuild([&rows](report::ReportRun& run) {
    run.newPage();
    for (int i = 0; i < int(rows.size()); ++i) run.showBand(QStringLiteral("DetailData1"), i);
    run.showBand(report::BandType::ReportSummary);
  });
  const int status = PrintReportWithRetry(r, 0, false, QString());
  if (IsPrintError(status)) {
    FHandler.WriteAppLog(QStringLiteral("detsta print error (") + QString::number(status) + u')', kOperation);
    ShowErrorMessage(PrinterStatusText(status));
  }
}

}  // namespace ledvik
