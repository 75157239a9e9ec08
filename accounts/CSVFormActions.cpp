// The group-settlement window's actions on a loaded list: the recording, the
// corrections (popup menus and drops), the failed-order re-submission, the
// postal list export and the debugging test files.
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
#include "data/clients/RestrictionData.h"
#include "data/payments/BankImport.h"
#include "data/payments/GroupSettlement.h"
#include "ui/FormObserver.h"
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

const QString kOperation = QStringLiteral("operation");

}  // namespace

QString PostalListField(const QString& text) { return DelimitedField(SpreadsheetText(text)); }

void TCSVForm::BuildMenus() {
  pmCIB = new QMenu(this);
  pmCIB->setObjectName(QStringLiteral("pmCIB"));
  QAction* a = pmCIB->addAction(QStringLiteral("Számla kiválasztása kézzel..."), this, &TCSVForm::miSelectInvoiceClick);
  a->setObjectName(QStringLiteral("miSelectInvoice"));
  a = pmCIB->addAction(QStringLiteral("A megtalált számla nem megfelelő..."), this, &TCSVForm::miInvalidInvoiceClick);
  a->setObjectName(QStringLiteral("miInvalidInvoice"));
  a = pmCIB->addAction(QStringLiteral("Bankszámlaszám beállítása ügyfélnek..."), this, &TCSVForm::miSetBankAccountClick);
  a->setObjectName(QStringLiteral("miSetBankAccount"));
  pmCIB->addSeparator();
  a = pmCIB->addAction(QStringLiteral("Befizetés figyelmen kívül hagyása..."), this, &TCSVForm::miIgnoreClick);
  a->setObjectName(QStringLiteral("miIgnore"));

  pmElektra = new QMenu(this);
  pmElektra->setObjectName(QStringLiteral("pmElektra"));
  a = pmElektra->addAction(QStringLiteral("Piros (sikertelen) megbízások feladása újból..."), this,
                           &TCSVForm::miElektraUjrafeladasClick);
  a->setObjectName(QStringLiteral("miElektraUjrafeladas"));

  pmOC31 = new QMenu(this);
  pmOC31->setObjectName(QStringLiteral("pmOC31"));
  a = pmOC31->addAction(QStringLiteral("Lista export..."), this, &TCSVForm::pmOC31ExportClick);
  a->setObjectName(QStringLiteral("pmOC31Export"));
}

// ------------------------------------------------------------- recording

void TCSVForm::btnPayInClick() {
  if (FRecording) return;
  TSystemSettings& settings = FHandler.Settings();
  const bool pek = PageControl1->currentIndex() == kSourcePek;
  if (pek && settings.GetSetting(QStringLiteral("need_chq_extra_info")).AsBoolean()) {
    if (!dtpBeerkezett->date().isValid() || dtpBeerkezett->date() <= DateZero()) {
      ShowErrorMessage(QStringLiteral("A befizetések feldolgozásához kötelező megadni a számlára beérkezés idejét!"));
      dtpBeerkezett->setFocus();
      return;
    }
    if (edBizonylatszam->text().trimmed().isEmpty()) {
      ShowErrorMessage(
          QStringLiteral("A befizetések feldolgozásához kötelező megadni a befizetésekre vonatkozó bizonylatszámot!"));
      edBizonylatszam->setFocus();
      return;
    }
  }
  QString question = QStringLiteral("Biztosan be szeretné fizetni a listában található tételeket?");
  if (AllRowsOverpay(FRows))
    question += QStringLiteral("\r\n\n\rFIGYELEM! A betöltött listában minden befizetés túlfizetést fog eredményezni!");
  if (AskYesNo(question)) {
    FRecording = true;
    btnPayIn->setEnabled(false);
    FHandler.WriteAppLog(QStringLiteral("group payin started"), kOperation);
    TGroupPayInOptions options;
    // The box is on the postal tab; rows of another tab are not held to a box the operator cannot see.
    options.ignoreOverpaying = pek && chkIgnoreOverPay->isChecked();
    options.statementDocumentNumber = edBizonylatSzam2->text().trimmed();
    if (dtpBeerkezett->date() > DateZero()) options.chequeArrivalDate = dtpBeerkezett->date();
    options.chequeDocumentNumber = edBizonylatszam->text().trimmed();
    const TGroupPayInResult result = FHandler.GroupSettlement().RecordGroupPayIn(FRows, options);
    // The open account pages and the receivables show what was booked.
    TFormObserver::Obtain()->Notify(TFormUpdateMessage(TFormUpdateMessage::mkReLoadList, TFormUpdateMessage::msNone));
    const QStringList lines = result.Lines();
    for (const QString& line : lines) FHandler.WriteAppLog(QStringLiteral("group payin: ") + line, kOperation);
    if (result.failures.empty() && result.notes.isEmpty())
      ShowInfoMessage(QStringLiteral("A tételek befizetésre kerültek!\r\n") + lines.join(QStringLiteral("\r\n")));
    else
      ShowWarningLines(QStringList{QStringLiteral("A rögzítés befejeződött, de nem minden tétel került befizetésre!"),
                                   QString()} +
                       lines);
    FHandler.WriteAppLog(QStringLiteral("group payin finished"), kOperation);
    FModel.Clear();
    FRows.clear();
    UpdateLabels();
    btnPayIn->setEnabled(true);
    FRecording = false;
  }
  OfferRestrictedClients();
}

void TCSVForm::OfferRestrictedClients() {
  if (FHandler.Settings().GetSetting(QStringLiteral("disable_ledvik_notice")).AsBoolean()) return;
  TRowList restricted;
  if (!FHandler.RestrictionData().LoadRestrictedLocationsWithoutDebt(&restricted)) {
    Log(QStringLiteral("restricted locations not readable: ") + FHandler.Connection().LastError());
    return;
  }
  if (restricted.empty()) return;
  if (AskYesNoLines({QStringLiteral("Vannak olyan ügyfelek, akik korlátozva vannak, ugyanakkor már nem áll fenn "
                                    "tartozásuk."),
                     QString(), QStringLiteral("Kívánja megtekinteni ezen ügyfelek listáját? "),
                     QStringLiteral("(A listából a kiválasztott ügyfelek korlátozását megszüntetheti.)")}) &&
      FShowNotifications)
    FShowNotifications();
}

// ------------------------------------------------------------- corrections

void TCSVForm::miSelectInvoiceClick() {
  if (FShowReceivablesForDrag) FShowReceivablesForDrag();
}

void TCSVForm::miSetBankAccountClick() {
  if (FShowPartnersForDrag) FShowPartnersForDrag();
}

void TCSVForm::miInvalidInvoiceClick() {
  TCSVRecord* row = FModel.RowAt(vsList->currentIndex().row());
  if (!row) return;
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy a kijelölt befizetéshez nem jó számlát talált meg a program?")))
    return;
  row->ClearMatch();
  FModel.Repaint();
}

void TCSVForm::miIgnoreClick() {
  TCSVRecord* row = FModel.RowAt(vsList->currentIndex().row());
  if (!row) return;
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy a kijelölt befizetést figyelmen kívül szeretné hagyni?\r\nA művelet "
                               "VÉGLEGES, amennyiben jóváhagyja, ezt a befizetést a LedVIK többé nem fogja figyelembe "
                               "venni.")))
    return;
  if (!FHandler.BankImport().IgnoreBankRecord(row->FUniqueId)) {
    ShowErrorLines({QStringLiteral("A befizetés figyelmen kívül hagyása nem került rögzítésre!"),
                    FHandler.Connection().LastError()});
    return;
  }
  ShowInfoMessage(QStringLiteral("A befizetést figyelmen kívül hagyását rögzítette a rendszer."));
  FHandler.WriteAppLog(QStringLiteral("befizetes figyelmen kivul hagyasa (") + row->FUniqueId + u')', kOperation);
  // Out of the loaded rows too, so that no recording of this list reaches it.
  const auto it = std::find_if(FRows.begin(), FRows.end(), [row](const auto& r) { return r.get() == row; });
  if (it != FRows.end()) FRows.erase(it);
  FModel.ShowRows(FSortColumn, FSortAscending);
}

bool TCSVForm::DropInvoice(int viewRow, const TSzamlaDragObject& invoice) {
  TCSVRecord* row = FModel.RowAt(viewRow);
  if (!row) return false;
  if (invoice.FOpenAmount < row->FAmount) {
    ShowWarningMessage(QStringLiteral("A számla összege kisebb, mint a befizetett összeg. Ezt a befizetést kérjük "
                                      "intézze manuálisan, a Folyószámlák ablakon."));
    return false;
  }
  const QString reference = YearSerialText(invoice.FIssueDate.year(), invoice.FInvoiceNumber);
  // A reference that finds nothing must not leave the earlier invoice behind it.
  row->SetInvoiceData(kUnknownReference, 0, 0, 0);
  FHandler.BankImport().AssignInvoiceNumber(*row, reference);
  FModel.Repaint();
  ShowInfoMessage(QStringLiteral("A számla hozzárendelés megtörtént!"));
  FHandler.WriteAppLog(QStringLiteral("szamla hozzarendeles megtortent (szamla: ") + reference +
                           QStringLiteral(", kod: ") + row->FUniqueId + u')',
                       kOperation);
  return true;
}

int TCSVForm::CountRowsWithAccount(const QString& account) const {
  return int(std::count_if(FRows.begin(), FRows.end(), [&](const auto& r) { return r->FAccount == account; }));
}

bool TCSVForm::DropClient(int viewRow, const TClientDragObject& client) {
  TCSVRecord* row = FModel.RowAt(viewRow);
  if (!row) return false;
  const QString account = row->FAccount;
  if (account.isEmpty() || account.contains(QStringLiteral("00000000-00000000"))) {
    ShowWarningMessage(QStringLiteral("A befizetéshez nem tartozik felismerhető bankszámlaszám!"));
    return false;
  }
  const int count = CountRowsWithAccount(account);
  if (count > 1 && !AskYesNo(QStringLiteral("A kiválasztott bankszámlaszám (") + account +
                             QStringLiteral(") több befizetésnél is szerepel (") + QString::number(count) +
                             QStringLiteral(" alkalommal). \r\nBiztos benne, hogy ügyfélhez kívánja rendelni?")))
    return false;
  bool read = false;
  const QStringList owners = FHandler.BankImport().FindClientsByBankAccount(account, &read);
  if (!read) {
    // Unread owners are not "nobody": the account could already be another client's.
    ShowErrorLines({QStringLiteral("Az ügyfelek bankszámlaszámai nem olvashatók, az összerendelés nem lehetséges!"),
                    FHandler.Connection().LastError()});
    return false;
  }
  if (!owners.isEmpty()) {
    ShowErrorMessage(QStringLiteral("A bankszámlaszámot korábban hozzárndelte ügyfélhez!\r\n(") + owners.first() + u')');
    return false;
  }
  if (!AskYesNo(QStringLiteral("Ügyfél összerendelése számlaszámmal:\r\n\r\nSzámlaszám: ") + account +
                QStringLiteral("\r\nÜgyfél: ") + client.FClientName + QStringLiteral("\r\n\r\nBiztosan ezt szeretné?")))
    return false;
  if (!FHandler.BankImport().AddClientBankAccount(client.FClientId, account)) {
    ShowErrorLines({QStringLiteral("Az ügyfél bankszámlaszáma nem került rögzítésre!"), FHandler.Connection().LastError()});
    return false;
  }
  for (auto& r : FRows) {
    if (r->FAccount != account) continue;
    r->FRemark = QStringLiteral("Ügyfél bankszámlaszáma frissítve.\r\n") + client.FClientName + QStringLiteral(", ") +
                 account + QStringLiteral("\r\nKÉREM TÖLTSE ÚJRA A BEFIZETÉSEK LISTÁJÁT!");
    FHandler.WriteAppLog(QStringLiteral("befizetes alapjan ugyfel bankszamla (ugyfel: ") +
                             QString::number(client.FClientId) + QStringLiteral(", kod: ") + r->FUniqueId + u')',
                         kOperation);
  }
  FModel.Repaint();
  return true;
}

bool TCSVForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched != vsList->viewport()) return TAncientNormalForm::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      const QMimeData* data = drag->mimeData();
      const bool payload = TSzamlaDragObject::FromMimeData(data) || TClientDragObject::FromMimeData(data);
      if (payload && (event->type() == QEvent::DragEnter || vsList->indexAt(drag->position().toPoint()).isValid()))
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const int viewRow = vsList->indexAt(drop->position().toPoint()).row();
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
  return TAncientNormalForm::eventFilter(watched, event);
}

// ------------------------------------------------------------- outputs

QString TCSVForm::SaveFile(const QString& title, const QString& proposed, const QString& filter) {
  if (FChooseSaveFile) return FChooseSaveFile(title, proposed, filter);
  return ChooseSaveFileName(this, title, proposed, filter);
}

void TCSVForm::miElektraUjrafeladasClick() {
  std::vector<TCSVRecord*> failed;
  for (int v = 0; v < FModel.View()->rowCount(); ++v)
    if (TCSVRecord* r = FModel.RowAt(v); r->GetRowColor() == TRgb{255, 0, 0}) failed.push_back(r);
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
  const std::unique_ptr<TCsoportosBefizGRP> batch =
      FHandler.CollectionBatches().LoadCollectionBatch(failed.front()->FBatchId);
  if (!batch) {
    ShowErrorLines({QStringLiteral("A beszedési köteg nem olvasható:"), FHandler.Connection().LastError()});
    return;
  }
  const bool csb = FHandler.Settings().GetSetting(QStringLiteral("balfaszsberbank")).AsBoolean();
  const QString filters = csb ? QStringLiteral(".CSB fájlok (*.csb);;.DAT fájlok (*.dat);;.TXT fájlok (*.txt);;Minden fájl (*)")
                              : QStringLiteral(".DAT fájlok (*.dat);;.TXT fájlok (*.txt);;.CSB fájlok (*.csb);;Minden fájl (*)");
  const QString start = FInitialDir.isEmpty() ? QFileInfo(edElektra->text()).absolutePath() : FInitialDir;
  const QString file = SaveFile(QStringLiteral("Sikertelen csop. megbízások újrafeladása"),
                                QDir(start).filePath(batch->GetExportFileName()), filters);
  if (file.isEmpty()) return;
  if (!batch->ExportCollectionFile(file, 2, false))
    ShowErrorMessage(QStringLiteral("Hiba történt az export során: \r\n") + file);
}

void TCSVForm::pmOC31ExportClick() {
  QStringList captions;
  for (int c = 0; c < FModel.View()->columnCount(); ++c) captions << PostalListField(FModel.View()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
  QString text = captions.join(u';') + QStringLiteral("\r\n");
  for (int v = 0; v < FModel.View()->rowCount(); ++v) {
    const TCSVRecord* r = FModel.RowAt(v);
    QStringList f{r->FReference, r->FPayerText, r->FClientText, QString::number(r->FInvoiceTotal) + QStringLiteral(" Ft"),
                  QString::number(r->FPaidIn) + QStringLiteral(" Ft"), QString::number(r->FAmount) + QStringLiteral(" Ft"),
                  TCSVListModel::CellText(*r, 6)};
    for (QString& x : f) x = PostalListField(x);
    text += f.join(u';') + QStringLiteral("\r\n");
  }
  const QFileInfo pek(edOC31->text().trimmed());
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

bool TCSVForm::MayOverwrite(const QString& path) {
  return !QFileInfo::exists(path) || AskYesNo(QStringLiteral("A megadott fájl már létezik. Felülírjam?"));
}

bool TCSVForm::WriteTestFile(const QString& path, const QByteArray& bytes, QString& error) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
    error = f.errorString();
    return false;
  }
  return true;
}

void TCSVForm::btnTestCHQClick() {
  const QString path = edOC31->text().trimmed();
  if (!MayOverwrite(path)) return;
  std::vector<TUnpaidCheque> unpaid;
  QString error;
  if (!FHandler.GroupSettlement().LoadUnpaidCheques(unpaid))
    error = FHandler.Connection().LastError();
  else if (WriteTestFile(path, TestChequeFile(unpaid, QDateTime::currentDateTime()), error)) {
    ShowInfoMessage(QStringLiteral("A teszt állomány mentve lett."));
    return;
  }
  ShowErrorLines({QStringLiteral("Hiba lépett fel a teszt CHQ fájl generálása során:"), QString(), error, QString(),
                  QStringLiteral("Célállomány ez volt: ") + path});
}

void TCSVForm::btnTestCIBClick() {
  const QString path = edRTF->text().trimmed();
  if (!MayOverwrite(path)) return;
  std::vector<TOpenTransferInvoice> open;
  QString error;
  if (!FHandler.BankImport().LoadOpenTransferInvoices(open))
    error = FHandler.Connection().LastError();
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

void TCSVForm::btnTestElektraClick() {
  const QString path = edElektra->text().trimmed();
  if (!MayOverwrite(path)) return;
  const std::unique_ptr<TCsoportosBefizGRP> batch = FHandler.CollectionBatches().LoadCollectionBatch(1);
  if (batch && batch->WriteTestDetsta(path)) {
    ShowInfoMessage(QStringLiteral("A teszt állomány mentve lett."));
    return;
  }
  ShowErrorMessage(QStringLiteral("Hiba lépett fel a teszt DAT fájl generálása során:\r\n") +
                   (batch ? QStringLiteral("az állomány nem írható") : FHandler.Connection().LastError()) +
                   QStringLiteral("\r\n\r\nCélállomány ez volt: ") + path);
}

void TCSVForm::btnTestSTMClick() {
  const QString path = edElektraSTM->text().trimmed();
  if (!MayOverwrite(path)) return;
  std::vector<TOpenTransferInvoice> open;
  QString error;
  if (!FHandler.BankImport().LoadOpenTransferInvoices(open))
    error = FHandler.Connection().LastError();
  else if (WriteTestFile(path, TestStmFile(open), error)) {
    ShowInfoMessage(QStringLiteral("A teszt állomány mentve lett. (") + QString::number(open.size()) +
                    QStringLiteral(" db rekord)"));
    return;
  }
  ShowErrorMessage(QStringLiteral("Hiba lépett fel a teszt fájl generálása során:\r\n") + error +
                   QStringLiteral("\r\n\r\nCélállomány ez volt: ") + path);
}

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

void TCSVForm::btnExportDETSTAClick() {
  if (!ExecutePrintDialog()) return;
  const report::ReportTemplate* layout = ReportTemplates().Template(QStringLiteral("DETSTAEXPORT"));
  if (!layout) {
    ShowErrorMessage(QStringLiteral("A nyomtatási sablon nem található: DETSTAEXPORT"));
    return;
  }
  std::vector<const TCSVRecord*> rows;
  TDetstaPrintContext context;
  context.fileName = edElektra->text();
  context.now = QDateTime::currentDateTime();
  context.groupId = FGroupId;
  for (int v = 0; v < FModel.View()->rowCount(); ++v) {
    rows.push_back(FModel.RowAt(v));
    if (rows.back()->FAnswerCode == u"00") {
      ++context.collectedCount;
      context.collectedAmount += rows.back()->FAmount;
    }
  }
  report::Report r(*layout);
  report::Report* rp = &r;
  r.setValueResolver([&rows, &context, rp](const QString& name, int i) {
    TDetstaPrintContext c = context;
    c.totalPages = rp->totalPages();
    return DetstaPrintValue(name, i >= 0 && i < int(rows.size()) ? rows[size_t(i)] : nullptr, c);
  });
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
