// The automatic-invoicing window's print steps and the images of cached
// invoices. Every print goes through the print routine with retry and is
// judged by IsPrintError; a printer error stops the step and recounts the
// sheets, a receipt that fails lets the next document print, and a step that
// could not print everything says so instead of "finished".
#include "invoicing/AutoInvPrint.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "data/CachedInvoice.h"
#include "data/DbInvoiceLookups.h"
#include "data/InvoicePrintValues.h"
#include "data/MySQLHandler.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/VoipItemisation.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/AutoInvPrintPage.h"
#include "platform/report/MasterDetail.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "platform_ui/report/ReportPreview.h"
#include "ui/FileDialogs.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/PrintProfileForm.h"
#include "ui/ReportPictures.h"
#include "ui/ReportPrinting.h"
#include "ui/SendEmailDialog.h"

namespace ledvik {

namespace {

namespace pq = print_queue_col;

const QString kReceiptFailed =
    QStringLiteral("A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra a nyomtatást!");
const QString kCountFailed =
    QStringLiteral("Hiba történt a nyomtatás közben! (nyomtatás bejegyzése sikertelen)\r\nKérjük hívja az ügyfélszolgálatot!");
const QString kQueueUnread = QStringLiteral("A nyomtatandó számlák listája nem olvasható, a nyomtatás nem történt meg!");

int LabelCount(const QLabel* label) { return StrToIntDef(label->text(), 0); }

}  // namespace

bool CoverSheetNeeded(const TInvoice& invoice, TSystemSettings& settings) {
  if (invoice.FKind != kInvoiceNormal) return false;
  if (invoice.FCoverSheetFlag == 1) return true;
  return invoice.FCoverSheetFlag != 2 && settings.GetSetting(QStringLiteral("SzolgPostAddrOnInvoice")).AsInteger() == 0 &&
         invoice.FCoverSheet == 0 && (!Trim(invoice.FPostalName).isEmpty() || !Trim(invoice.FPostalAddress1).isEmpty());
}

QString PlainPaperPages(int payMode, int pageCount, bool& printed) {
  printed = payMode != 1 || pageCount > 1;
  return payMode == 1 && pageCount > 1 ? QStringLiteral("2-") + QString::number(pageCount) : QString();
}

QString PreviewPdfName(const QString& contractNumber, const QDate& day) {
  QString contract = contractNumber;
  contract.replace(QStringLiteral("\r\n"), QStringLiteral("-"));
  for (QChar& c : contract)
    if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) c = u'-';
  return QStringLiteral("elonezeti_szamla_kep_") + contract + u'_' + day.toString(QStringLiteral("yyyy.MM.dd")) +
         QStringLiteral(".pdf");
}

// ---------------------------------------------------------------- reports

std::unique_ptr<report::Report> TAutoInvPrintPage::InvoiceReport(const QString& name, TInvoice* invoice) {
  TInvoice* inv = invoice ? invoice : FCurrentInvoice.get();
  if (!inv) return nullptr;
  return IssuedDocumentReport(*inv, name, FHandler, {FChequeProfileIndex, FChequeShiftMode});
}

std::unique_ptr<report::Report> TAutoInvPreviewPage::PreviewReport(TCachedInvoice& invoice) {
  int payMode = invoice.GetPayMode();
  if (payMode < 0) payMode = FHandler.Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  // Pay modes 6-12 have no template of their own: the normal invoice's.
  const QString name = payMode == 1 ? ReportTemplates().ChequeTemplateName() : QStringLiteral("NORMALSZAMLA");
  const report::ReportTemplate* layout = ReportTemplates().Template(name);
  if (!layout) return nullptr;
  auto r = std::make_unique<report::Report>(*layout);
  report::Report* rp = r.get();
  auto lookups = std::make_shared<DbInvoiceLookups>(FHandler.Connection());
  TPrintContext ctx;
  ctx.settings = &FHandler.Settings();
  ctx.invoice = InvoiceContext{InvoiceSettingsFrom(FHandler.Settings()), lookups.get()};
  TCachedInvoice* v = &invoice;
  r->setBeginDocument([payMode](report::ReportRun& run) {
    report::ReportTemplate& t = run.layout();
    PutBarcodeByName(t, QStringLiteral("000000"), QStringLiteral("Picture1"), false);
    ApplyCsekkPrintProfile(t, payMode, true, -1);
  });
  r->setBeginBand([](report::Band& band, report::ReportRun& run) {
    // An image of several pages keeps a low footer on each.
    if (band.type == report::BandType::PageFooter && run.totalPages() > 1) band.height = 10;
  });
  r->setTwoPass(true);
  r->setValueResolver([v, ctx, rp, lookups](const QString& var, int line) {
    TPrintContext c = ctx;
    c.totalPages = rp->totalPages();
    return v->GetPrintValue(var, line, c);
  });
  r->setManualBuild([v](report::ReportRun& run) { report::BuildMasterDetailPages(run, v->ItemCount()); });
  return r;
}

// ---------------------------------------------------------------- steps

bool TAutoInvPrintPage::LoadQueued(int invoiceId, bool firstPrint) {
  FCurrentInvoice = std::make_unique<TInvoice>();
  TInvoice& inv = *FCurrentInvoice;
  if (!FHandler.LoadInvoice(inv, invoiceId)) return false;
  // Receipts wait in their own queue, which their print empties.
  if (inv.FKind == kInvoicePayIn || inv.FKind == kInvoicePayOut) return true;
  return (!firstPrint || FHandler.CheckPrintCount(inv, 0)) && FHandler.LoadInvoiceItems(inv);
}

bool TAutoInvPrintPage::StartPrintStep(int runCode, bool shiftMode) {
  if (FForm.FPrinting) {
    ShowWarningMessage(QStringLiteral("Már van folyamatban nyomtatás!"));
    return false;
  }
  FForm.FPrinting = true;
  FForm.FGenState = runCode;
  FChequeProfileIndex = -1;
  FChequeShiftMode = shiftMode;
  if (!ExecutePrintDialog()) {
    FForm.FGenState = 0;
    FForm.FPrinting = false;
    return false;
  }
  EnablePrintSteps(false, false, false);
  return true;
}

void TAutoInvPrintPage::Button1Click() {
  FForm.FPrinting = false;
  FForm.FGenState = 0;
}

bool TAutoInvPrintPage::ConfirmSheets(int sheets, const std::function<void()>& sayNone) {
  if (sheets == 0) {
    sayNone();
    return false;
  }
  if (!AskYesNo(QStringLiteral("A nyomtatáshoz ") + QString::number(sheets) +
                QStringLiteral(" normál nyomtatópapírra lesz szükség.\r\nHelyezze a papírokat a nyomtató tálcájába! "
                               "Folytatja?")))
    return false;
  FForm.FGenState = 1;
  return true;
}

bool TAutoInvPrintPage::StepAborted() {
  if (FForm.FPrinting) return false;
  FForm.FGenState = 0;
  FCurrentInvoice.reset();
  EnablePrintSteps(false, false, true);
  btnPrintPrepareClick();
  return true;
}

void TAutoInvPrintPage::HandlePrintError(int code) {
  ShowErrorMessage(QStringLiteral("A nyomtatás során hiba lépett fel, ezért a nyomtatás most megszakad!\r\nHibakód: ") +
                   QString::number(code) + QStringLiteral(" (") + PrinterStatusText(code) + u')');
  FForm.FGenState = 0;
  EnablePrintSteps(false, false, false);
  for (QProgressBar* bar : {pbPrintNormal, pbPrintCsekk, pbMasodPrint}) bar->setValue(0);
  FForm.FPrinting = false;
  FCurrentInvoice.reset();
  btnPrintPrepareClick();
}

void TAutoInvPrintPage::LogPrintError(int code) {
  AddAppLog(QStringLiteral("invoice print error (") + QString::number(code) + u')', 2);
  HandlePrintError(code);
}

int TAutoInvPrintPage::NormalPrinter() const { return FHandler.Settings().GetSetting(QStringLiteral("SzolgNormal")).AsInteger(); }

void TAutoInvPrintPage::ShowPrepared(const report::PreparedReport& prepared, const QString& title) {
  if (FPreviewShower) {
    FPreviewShower(prepared);
    return;
  }
  report::ReportPreviewWindow preview(prepared, title, report::ReportPreviewWindow::Exit, this);
  preview.exec();
}

bool TAutoInvPrintPage::RecordPrint(TInvoice& inv, int clientLogKind) {
  if (!FHandler.IncrementInvoicePrintCount(inv)) {
    AddAppLog(QStringLiteral("invoice add print flag error (") + QString::number(inv.FIssueDate.year()) + u'/' +
                  QString::number(inv.FSerial) + u')',
              1);
    ShowErrorMessage(kCountFailed);
    FForm.FGenState = 0;
    FForm.FPrinting = false;
    FCurrentInvoice.reset();
    return false;
  }
  AddClientLog(inv.FPayerId, inv.FLocationId, inv.FSerial, clientLogKind, 2, DateToDayNumber(inv.FIssueDate),
               &FHandler.Connection());
  return true;
}

void TAutoInvPrintPage::btnPrintNormalClick() {
  if (!StartPrintStep(6, true)) return;
  pbPrintNormal->setValue(0);
  if (LabelCount(lblNormalCount) <= 0) {
    FForm.FGenState = 0;
    EnablePrintSteps(false, false, true);
    FForm.FPrinting = false;
    return;
  }
  TSystemSettings& s = FHandler.Settings();
  TRowList rows;
  if (!FHandler.LoadPrintQueue(&rows, false, cbPrintOrder->currentIndex(), GetPrintUser(), PrintLimit())) {
    // The steps stay off: "Számla nyomtatáshoz előkészítés" recounts and re-enables them.
    FForm.FGenState = 0;
    ShowErrorMessage(kQueueUnread);
    AddAppLog(QStringLiteral("invoice print finished."), 2);
    FForm.FPrinting = false;
    return;
  }
  int receiptsFailed = 0;
  const int count = int(rows.size());
  for (int i = 0; i < count; ++i) {
    if (StepAborted()) return;
    const TMySQLRow* row = rows[i].get();
    if (IntAt(row, pq::kPrintsLeft) == IntAt(row, pq::kPrintMax) && LoadQueued(IntAt(row, pq::kInvoiceId), true)) {
      TInvoice& inv = *FCurrentInvoice;
      if (CoverSheetNeeded(inv, s)) {
        auto cover = InvoiceReport(QStringLiteral("ELOLAP"));
        const int code = cover ? PrintReportWithRetry(*cover, NormalPrinter(), false, QString()) : print::status::Error;
        if (IsPrintError(code)) {
          HandlePrintError(code);
          return;
        }
        if (!FHandler.SetCoverSheetPrinted(inv)) FForm.Log(QStringLiteral("Cover sheet not marked: ") + inv.GetNumberText());
      }
      if (inv.FKind == kInvoicePayIn || inv.FKind == kInvoicePayOut) {
        auto receipt = InvoiceReport();
        const int code = receipt ? PrintReportWithRetry(*receipt, NormalPrinter(), false, QString()) : print::status::Error;
        if (code != 0) {
          ShowErrorMessage(kReceiptFailed);
          ++receiptsFailed;
        } else if (!FHandler.DeleteAutoprint(inv.FInvoiceId)) {
          FForm.Log(QStringLiteral("Printed receipt left in the print queue: ") + inv.GetNumberText());
        }
      } else {
        auto report = InvoiceReport();
        int code = print::status::Error;
        bool printed = true;
        if (report && LoadAndPrepareReport(*report)) {
          const QString pages = PlainPaperPages(inv.FPayMode, report->prepared().pageCount(), printed);
          code = printed ? PrintReportWithRetry(*report, NormalPrinter(), false, pages) : 0;
        }
        if (IsPrintError(code)) {
          LogPrintError(code);
          return;
        }
        // Cheque invoices are counted when their first page prints, in step 3.
        if (inv.FPayMode != 1 && !RecordPrint(inv, 0)) return;
      }
    }
    FCurrentInvoice.reset();
    pbPrintNormal->setValue(count > 0 ? (i + 1) * 100 / count : 100);
    if (i % 10 == 9) QApplication::processEvents();
  }
  FForm.FGenState = 0;
  if (receiptsFailed > 0) {
    ShowWarningMessage(QStringLiteral("A nyomtatás véget ért, de ") + QString::number(receiptsFailed) +
                       QStringLiteral(" nyugta nyomtatása sikertelen volt!"));
    EnablePrintSteps(false, LabelCount(lblCsekkCount) > 0, true);
  } else if (LabelCount(lblCsekkCount) > 0) {
    EnablePrintSteps(false, true, true);
  } else {
    ShowInfoMessage(QStringLiteral("A nyomtatás véget ért!"));
    EnablePrintSteps(false, false, true);
  }
  AddAppLog(QStringLiteral("invoice print finished."), 2);
  FForm.FPrinting = false;
}

void TAutoInvPrintPage::btnPrintCsekkClick() {
  if (!StartPrintStep(7, false)) return;
  pbPrintCsekk->setValue(0);
  bool queueRead = true;
  if (LabelCount(lblCsekkCount) > 0) {
    TRowList rows;
    queueRead = FHandler.LoadPrintQueue(&rows, false, cbPrintOrder->currentIndex(), GetPrintUser(), PrintLimit());
    const int count = int(rows.size());
    for (int i = 0; queueRead && i < count; ++i) {
      if (StepAborted()) return;
      const TMySQLRow* row = rows[i].get();
      if (IntAt(row, pq::kPrintsLeft) == IntAt(row, pq::kPrintMax) && LoadQueued(IntAt(row, pq::kInvoiceId), true) &&
          FCurrentInvoice->FKind == kInvoiceNormal && FCurrentInvoice->FPayMode == 1) {
        TInvoice& inv = *FCurrentInvoice;
        auto report = InvoiceReport();
        const int code = report ? PrintReportWithRetry(*report, NormalPrinter(), false, QStringLiteral("1"))
                                : print::status::Error;
        if (IsPrintError(code)) {
          LogPrintError(code);
          return;
        }
        if (!RecordPrint(inv, 0)) return;
      }
      FCurrentInvoice.reset();
      pbPrintCsekk->setValue(count > 0 ? (i + 1) * 100 / count : 100);
      if (i % 10 == 9) QApplication::processEvents();
    }
  }
  FForm.FGenState = 0;
  if (queueRead)
    ShowInfoMessage(QStringLiteral("A nyomtatás véget ért!"));
  else
    ShowErrorMessage(kQueueUnread);
  AddAppLog(QStringLiteral("invoice print finished."), 2);
  EnablePrintSteps(false, false, true);
  FForm.FPrinting = false;
}

void TAutoInvPrintPage::btnMasodPrintClick() {
  if (!StartPrintStep(8, true)) return;
  const auto end = [this] {
    FForm.FGenState = 0;
    FCurrentInvoice.reset();
    EnablePrintSteps(false, false, true);
    FForm.FPrinting = false;
  };
  pbMasodPrint->setValue(0);
  TRowList rows;
  if (!FHandler.LoadPrintQueue(&rows, true, 0, 0, PrintLimit())) {
    ShowErrorMessage(kQueueUnread);
    end();
    return;
  }
  const auto waiting = [](const TMySQLRow* r) {
    return IntAt(r, pq::kPrintsLeft) != IntAt(r, pq::kPrintMax) && IntAt(r, pq::kPrintsLeft) > 0;
  };
  int sheets = 0;
  const int count = int(rows.size());
  for (int i = 0; i < count; ++i) {
    if (waiting(rows[i].get()) && LoadQueued(IntAt(rows[i].get(), pq::kInvoiceId), false)) {
      auto report = InvoiceReport(QStringLiteral("NORMALSZAMLA"));
      if (report && LoadAndPrepareReport(*report)) sheets += IntAt(rows[i].get(), pq::kPrintsLeft) * report->prepared().pageCount();
    }
    pbMasodPrint->setValue(count > 0 ? (i + 1) * 50 / count : 50);
  }
  if (!ConfirmSheets(sheets, [] { ShowWarningMessage(QStringLiteral("Nincs nyomtatásra váró másodpéldány!")); })) {
    end();
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (StepAborted()) return;
    if (!waiting(rows[i].get()) || !LoadQueued(IntAt(rows[i].get(), pq::kInvoiceId), false)) continue;
    TInvoice& inv = *FCurrentInvoice;
    for (int copy = 0; copy < IntAt(rows[i].get(), pq::kPrintsLeft); ++copy) {
      auto report = InvoiceReport(QStringLiteral("NORMALSZAMLA"));
      const int code = report ? PrintReportWithRetry(*report, NormalPrinter(), false, QString()) : print::status::Error;
      if (IsPrintError(code)) {
        LogPrintError(code);
        return;
      }
      if (!RecordPrint(inv, 1)) {
        end();
        return;
      }
    }
    pbMasodPrint->setValue(50 + (count > 0 ? (i + 1) * 50 / count : 50));
  }
  ShowInfoMessage(QStringLiteral("A másodpéldányok nyomtatása befejeződött!"));
  end();
}

void TAutoInvPrintPage::btnPrintVOIPClick() {
  if (FForm.FPrinting) {
    ShowWarningMessage(QStringLiteral("HIBA: \r\nMár van folyamatban nyomtatás!"));
    return;
  }
  const int month = cbVOIPMonth->currentIndex() < 0 ? 0 : cbVOIPMonth->currentData().toInt();
  if (month <= 0) {
    ShowWarningMessage(QStringLiteral("HIBA: \r\nVálasszon ki időszakot!"));
    return;
  }
  if (!StartPrintStep(9, true)) return;
  const auto end = [this] {
    FForm.FGenState = 0;
    EnablePrintSteps(false, false, true);
    FForm.FPrinting = false;
  };
  pbVOIP->setValue(0);
  TSystemSettings* settings = &FHandler.Settings();
  QList<int> clients;
  if (!FHandler.LoadVoipClients(clients, month)) {
    ShowErrorMessage(QStringLiteral("A hívások listája nem olvasható, a nyomtatás nem történt meg!"));
    end();
    return;
  }
  // A client whose calls cannot be read is named at the end, never left out quietly.
  QStringList unread;
  int sheets = 0;
  const int count = int(clients.size());
  for (int i = 0; i < count; ++i) {
    auto v = FHandler.BuildVoipItemisation(month, clients[i]);
    if (!v) {
      unread << QString::number(clients[i]);
    } else if (auto report = VoipItemisationReport(*v, settings); report && LoadAndPrepareReport(*report)) {
      sheets += report->prepared().pageCount();
    }
    pbVOIP->setValue(count > 0 ? (i + 1) * 50 / count : 50);
  }
  const auto unreadLines = [&unread] {
    return QStringList{QStringLiteral("Nem olvashatók ezen ügyfelek hívásai (azonosító): ") + unread.join(QStringLiteral(", "))};
  };
  const auto none = [&] {
    if (unread.isEmpty())
      ShowWarningMessage(QStringLiteral("Nincs nyomtatható VOIP számla részletező!"));
    else
      ShowErrorLines(unreadLines());
  };
  if (!ConfirmSheets(sheets, none)) {
    end();
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (StepAborted()) return;
    auto v = FHandler.BuildVoipItemisation(month, clients[i]);
    if (!v) {
      if (!unread.contains(QString::number(clients[i]))) unread << QString::number(clients[i]);
      continue;
    }
    auto report = VoipItemisationReport(*v, settings);
    // The itemisations go to the first printer, whatever SzolgNormal says.
    const int code = report ? PrintReportWithRetry(*report, 1, false, QString()) : print::status::Error;
    if (IsPrintError(code)) {
      AddAppLog(QStringLiteral("voip details print error (") + QString::number(code) + u')', 2);
      HandlePrintError(code);
      return;
    }
    pbVOIP->setValue(50 + (count > 0 ? (i + 1) * 50 / count : 50));
  }
  if (unread.isEmpty())
    ShowInfoMessage(QStringLiteral("A VOIP számla részletezők nyomtatása befejeződött!"));
  else
    ShowErrorLines(QStringList{QStringLiteral("A VOIP számla részletezők nyomtatása véget ért, de nem mind készült el!")} +
                   unreadLines());
  end();
}

// The one-invoice path: cover sheet, the invoice, its count and client log.
bool TAutoInvPrintPage::PrintInvoiceNow(std::unique_ptr<TInvoice> invoice) {
  TSystemSettings& s = FHandler.Settings();
  FCurrentInvoice = std::move(invoice);
  TInvoice& inv = *FCurrentInvoice;
  if (CoverSheetNeeded(inv, s)) {
    auto cover = InvoiceReport(QStringLiteral("ELOLAP"));
    const int code = cover ? PrintReportWithRetry(*cover, NormalPrinter(), false, QString()) : print::status::Error;
    if (!IsPrintError(code) && !FHandler.SetCoverSheetPrinted(inv)) FForm.Log(QStringLiteral("Cover sheet not marked"));
  }
  auto report = InvoiceReport();
  const int code = report ? PrintReportWithRetry(*report, NormalPrinter(), false,
                                                 inv.FPayMode == 1 ? QStringLiteral("1") : QString())
                          : print::status::Error;
  if (IsPrintError(code)) {
    LogPrintError(code);
    FForm.FPrinting = false;
    return false;
  }
  if (!RecordPrint(inv, 0)) return false;
  FCurrentInvoice.reset();
  AddAppLog(QStringLiteral("invoice print finished."), 2);
  ShowInfoMessage(QStringLiteral("A nyomtatás véget ért!"));
  return true;
}

// ---------------------------------------------------------------- images of cached invoices

void TAutoInvPreviewPage::ShowPreviewImage(bool toFile, bool byMail, const QString& stem) {
  TCachedInvoice* v = FPreviewInvoice;
  if (!v) return;
  auto report = PreviewReport(*v);
  if (!report || !LoadAndPrepareReport(*report)) {
    FPreviewInvoice = nullptr;
    return;
  }
  if (!toFile) {
    FForm.tsPrint->ShowPrepared(report->prepared(), QStringLiteral("Normál számla"));
    return;
  }
  const QString contract = v->TextAt(cached_col::kContractNumber);
  const QString name = PreviewPdfName(contract, QDate::currentDate());
  QString path;
  if (byMail) {
    path = QDir(EnsureDataFolder()).filePath(name);
  } else if (!stem.isEmpty()) {
    path = QDir(DocumentsFolder()).filePath(stem + QStringLiteral(".pdf"));
  } else {
    const QString folder = FPdfFolder.isEmpty() ? DocumentsFolder() : FPdfFolder;
    path = FPdfChooser ? FPdfChooser(QDir(folder).filePath(name))
                       : ChooseSaveFileName(this, QStringLiteral("Exportálás PDF-be"), QDir(folder).filePath(name),
                                                      QStringLiteral("PDF fájlok (*.pdf)"));
    if (path.isEmpty()) return;
    FPdfFolder = QFileInfo(path).absolutePath();
  }
  QString error;
  const bool written = report::writePdfFile(report->prepared(), path, {}, &error);
  if (!written)
    ShowErrorMessage(QStringLiteral("Az export során hiba lépett fel!\r\nHibaüzenet: ") + error);
  if (byMail && written) {
    QStringList addresses;
    if (!FHandler.LoadLocationEmails(v->IntAt(cached_col::kClientId), v->IntAt(cached_col::kLocationId), addresses))
      addresses.clear();
    const TSettingElement* company = FHandler.Settings().GetCompanyValue(QStringLiteral("CompanyName"));
    SendEmailDialog(addresses.join(u','),
                    (company ? company->AsString() : QString()) + QStringLiteral(" - számla előnézeti kép (") + contract +
                        u')',
                    QString(), v->IntAt(cached_col::kClientId), QStringLiteral("application/pdf"), path, &FHandler);
    QFile::remove(path);
  }
  if (stem.isEmpty() && !byMail) ShowInfoMessage(QStringLiteral("Az export megtörtént!"));
}

void TAutoInvPreviewPage::pmShowCtrClick() {
  FPreviewInvoice = InvoiceOf(vstView->currentIndex());
  ShowPreviewImage(false, false, QString());
  FPreviewInvoice = nullptr;
}

void TAutoInvPreviewPage::miProFormaExportClick() {
  FPreviewInvoice = InvoiceOf(vstView->currentIndex());
  ShowPreviewImage(true, false, QString());
  FPreviewInvoice = nullptr;
}

void TAutoInvPreviewPage::miProformaEmailClick() {
  FPreviewInvoice = InvoiceOf(vstView->currentIndex());
  ShowPreviewImage(true, true, QString());
  FPreviewInvoice = nullptr;
}

void TAutoInvPreviewPage::miExportAllPDFClick() {
  if (!AskYesNo(QStringLiteral("Biztosan kiexportálja az összes éppen látható előnézeti számlát PDF-be?"))) return;
  const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  for (int i = 0; i < FProxy.rowCount(); ++i) {
    FPreviewInvoice = InvoiceOf(FProxy.index(i, 0));
    ShowPreviewImage(true, false, QStringLiteral("elonezeti_kep_") + day + u'_' + QString::number(i + 1));
  }
  FPreviewInvoice = nullptr;
  ShowInfoMessage(QStringLiteral("Az exportálás végetért."));
}

}  // namespace ledvik
