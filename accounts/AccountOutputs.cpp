/*
 * Produces what the account window can view, print, save as PDF, mail or export: invoices and
 * receipts, statements, cover sheets, call itemisations and the balance list. The first part holds
 * plain functions that turn data into texts and band lists; the class connects them to menus,
 * dialogs, printers and the mail queue. Invoices travel through the page's FCurrentInvoice and
 * statements through FStatement, loaded for FSelectedId, so these must be set before a report is
 * built. Reports read that data while they are prepared, and client log rows are written after an
 * output has succeeded.
 */
#include "accounts/AccountOutputs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QComboBox>
#include <QTreeView>

#include <algorithm>

#include "accounts/FolyoSzamlakForm.h"
#include "accounts/PrintCopyPayModeForm.h"
#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Constants.h"
#include "core/Dates.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/db/RowAccess.h"
#include "data/DataContext.h"
#include "data/Invoice.h"
#include "data/InvoicePrintValues.h"
#include "data/MySQLHandler.h"
#include "data/admin/MailQueue.h"
#include "data/clients/ClientData.h"
#include "data/clients/PartnerList.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/invoices/VoipItemisation.h"
#include "platform/report/ReportPainter.h"
#include "platform_ui/report/ReportPreview.h"
#include "ui/FileDialogs.h"
#include "ui/IssuedDocumentReport.h"
#include "ui/PrintFailures.h"
#include "ui/ReportPrinting.h"
#include "ui/SendEmailDialog.h"

namespace ledvik {

namespace {

// client_logs kinds and operations (core/ProgramLogs.h).
enum : int { kLogInvoiceCopy = 2, kLogEInvoice = 3, kLogBalance = 4, kLogDebit = 5 };
enum : int { kLogEmail = 1, kLogPrint = 2, kLogPdf = 3 };
// The pay mode of correction payments, which statements do not list.
constexpr int kCorrectionPayMode = 10;

const QString kExportFailed = QStringLiteral("Az export során hiba lépett fel!\r\nHibaüzenet: ");

// Serial 123 becomes "000123".
QString Pad6(int serial) { return IntToStrPadLeft(serial, 6, u'0'); }

// Takes 64 bits, so that callers can widen an int before they change its sign.
QString Ft(qint64 value) { return FormatThousands(value) + QStringLiteral(" Ft"); }

}  // namespace

// --- rules without widgets -----------------------------------------------------------

QList<QPair<int, int>> StatementBands(const TFolyoszamlaKivonat& st) {
  // Each entry is one printed row: the invoice's index and the payment's index, with -1 for the
  // invoice's own row. Two invoices, the first with payments of modes 1 and 10, give {0,-1},
  // {0,0}, {1,-1}.
  QList<QPair<int, int>> bands;
  for (int i = 0; i < st.InvoiceCount(); ++i) {
    bands.append({i, -1});
    // The stored index stays the position in FPayments even after a skipped payment: with modes 10
    // and 3 the one listed is {0,1}. StatementPrintValue needs that to find the amount.
    const auto& payments = st.FInvoices[size_t(i)].FPayments;
    for (int j = 0; j < int(payments.size()); ++j)
      if (payments[size_t(j)].FPayMode != kCorrectionPayMode) bands.append({i, j});
  }
  return bands;
}

// Gives the text for one variable of the statement template; the first matching name wins and an
// unknown one prints as nothing. Bands outside the rows come with line -1, so row variables must
// cope with it. A payment of -1 means the invoice's own row.
QString StatementPrintValue(TFolyoszamlaKivonat& st, const QString& name, int line, int payment,
                            const TStatementContext& ctx) {
  // Provider variables are tried first and would hide a statement variable of the same name.
  if (QString provider; ProviderHeaderValue(name, ctx.settings, provider)) return provider;
  if (name == u"title") return ctx.title;
  if (name == u"kivonatszoveg") {
    return ctx.settings ? ctx.settings->GetSetting(QStringLiteral("SzolgKivonatText")).AsString() : QString();
  }
  if (name == u"clientname") return st.FClientName;
  if (name == u"clientaddress1") return st.FClientCity;
  if (name == u"clientaddress2") return st.FClientAddress;
  if (name == u"clientname_post") return st.FPostalName;
  if (name == u"clientaddress1_post") return st.FPostalLine1;
  if (name == u"clientaddress2_post") return st.FPostalLine2;
  if (name == u"clientirsz_post") return st.FPostalCode;
  if (name == u"folyoszamlakeszult") return DateToDisplay(ctx.today);
  if (name == u"folyoszamlafrom") return DateToDisplay(st.GetFirstDate());
  if (name == u"folyoszamlato") return DateToDisplay(st.GetLastDate().date());
  // The balance is positive for a credit: the debt shows in "fszsum", the
  // credit in "tulfizsum", the other one "0".
  if (name == u"fszsum") {
    // The balance is fetched before FiguresUnread() is asked, so that a read failing in this very
    // call is noticed too. A balance of -12500 gives 12500 here and "0" in "tulfizsum"; a balance
    // of 0 gives "0" in both.
    const int balance = st.GetBalance();
    if (st.FiguresUnread()) return kUnreadFigure;
    return balance >= 0 ? QStringLiteral("0") : FormatThousands(-qint64(balance));
  }
  if (name == u"tulfizsum") {
    const int balance = st.GetBalance();
    if (st.FiguresUnread()) return kUnreadFigure;
    return balance > 0 ? FormatThousands(balance) : QStringLiteral("0");
  }
  if (name == u"lejartsum") {
    // Limited to 0 from below, so a credit does not print as a negative debt.
    const int debt = st.GetOverdueDebt();
    return st.FiguresUnread() ? kUnreadFigure : FormatThousands(std::max(0, debt));
  }
  if (name == u"fsznyito") return Ft(st.FOpening);
  if (name == u"fszname") return line < 0 ? QString() : st.GetLineText(line, payment, ctx.account);
  if (name == u"fszvalue") {
    if (line < 0) return QString();
    if (payment >= 0) {
      // A positive payment gets a plus sign; 0 and negative amounts are printed as they are, so 0
      // gives "0 Ft".
      const int a = st.GetPaymentAmount(line, payment);
      return a > 0 ? u'+' + Ft(a) : Ft(a);
    }
    // A charge shows with a minus sign, a credit (0 or less) with a plus.
    const int a = st.GetInvoiceAmount(line);
    // An invoice of 5000 is printed from -5000, a credit of -5000 with a plus from 5000, and 0 as
    // "+0 Ft". The amount is widened before the sign changes, as negating the smallest int would
    // overflow.
    return a <= 0 ? u'+' + Ft(-qint64(a)) : Ft(-qint64(a));
  }
  if (name == u"fsztartozas") {
    const int open = line < 0 ? 0 : st.GetOpenAmount(line);
    // Nothing open, an overpaid invoice and a band without a row all print "nincs"; an open 3000
    // is printed as a debt with a minus.
    return open <= 0 ? QStringLiteral("nincs") : u'-' + Ft(open);
  }
  if (name == u"TOTALPAGES") return QString::number(ctx.totalPages);
  if (name == u"db_id") return QString::number(st.FClientId);
  if (name == u"progver") return VersionText();
  return QString();
}

QString InvoiceOutputFileName(const TInvoice& v, bool copy) {
  // The kind is tested before copy, so a cash receipt has the same file name for a copy and a
  // first print. Serial 123 of 2024 gives "szamla_2024000123.pdf", its copy
  // "szamla_masolat_2024000123.pdf".
  const QString prefix = v.FKind == kInvoicePayIn    ? QStringLiteral("befizetesi_penztarbizonylat_P")
                         : v.FKind == kInvoicePayOut ? QStringLiteral("kifizetesi_penztarbizonylat_K")
                         : copy                      ? QStringLiteral("szamla_masolat_")
                                                     : QStringLiteral("szamla_");
  return prefix + QString::number(v.FIssueDate.year()) + Pad6(v.FSerial) + QStringLiteral(".pdf");
}

QString InvoiceDocumentText(const TInvoice& v, bool copy) {
  const QString number = YearSerialText(v.FIssueDate.year(), v.FSerial);
  // As with the file name, a receipt's text does not depend on copy.
  if (v.FKind == kInvoicePayIn) return QStringLiteral("Befizetési pénztárbizonylat (P") + number + u')';
  if (v.FKind == kInvoicePayOut) return QStringLiteral("Kifizetési pénztárbizonylat (K") + number + u')';
  return (copy ? QStringLiteral("Számla másolat (") : QStringLiteral("Számla (")) + number + u')';
}

QString InvoiceSheetsText(const TInvoice& v, int pages) {
  // Any receipt asks for one plain sheet, whatever pages says.
  if (v.FKind != kInvoiceNormal) return QStringLiteral("1 normál ");
  // In this pay mode the first page goes on a cheque sheet and the others on plain ones: 3 pages
  // give 1 "csekkes" and 2 "normál", a single page just the cheque sheet. The mode may be the one
  // the operator chose for this copy.
  if (v.FPayMode == 1)
    return QStringLiteral("1 csekkes") +
           (pages > 1 ? QStringLiteral(" és ") + QString::number(pages - 1) + QStringLiteral(" normál ") : QString());
  return QString::number(pages) + QStringLiteral(" normál ");
}

QString BalanceExportLine(const QStringList& values) {
  QStringList quoted;
  // Every value is quoted, so a semicolon inside a name does not start a new column.
  for (const QString& v : values) quoted << QuotedStr(SpreadsheetText(v), u'"');
  return quoted.join(u';');
}

// --- the window's outputs ------------------------------------------------------------

TAccountOutputs::TAccountOutputs(TFolyoSzamlakForm& form, TMySQLHandler& handler)
    : FForm(form), FHandler(handler) {
  // The dialogs are called through function members, and the defaults set here open the real
  // windows. The output methods below use just these members, so an exchanged one takes effect
  // everywhere.
  FAskCopyPayMode = [this] {
    TPrintCopyPayModeForm dialog(&FForm);
    return dialog.exec();
  };
  // The CSV dialog does not ask about overwriting, because miEgyenlegExportClick asks that itself;
  // the PDF dialog keeps its own question. An empty result means the operator cancelled.
  FChooseFile = [this](const QString& suggested, bool csv) {
    return csv ? ChooseSaveFileName(&FForm, QStringLiteral("Folyószámla egyenleg lista exportálása"), suggested,
                                              QStringLiteral("CSV fájlok (*.csv);;Minden fájl (*.*)"), nullptr,
                                              QFileDialog::DontConfirmOverwrite)
               : ChooseSaveFileName(&FForm, QStringLiteral("Exportálás PDF fájlba"), suggested,
                                              QStringLiteral("PDF fájlok (*.pdf)"));
  };
  FSendMail = [this](const QString& address, const QString& subject, const QString& body, int clientId,
                     const QString& type, const QString& path) {
    return SendEmailDialog(address, subject, body, clientId, type, path, &FHandler);
  };
  FShowPreview = [this](const report::PreparedReport& pages, const QString& title, int buttons) {
    report::ReportPreviewWindow preview(pages, title, buttons, &FForm);
    preview.exec();
  };
  BuildMenus();
}

TAccountOutputs::~TAccountOutputs() = default;

void TAccountOutputs::BuildMenus() {
  TFolyoSzamlakForm& f = FForm;
  // The copies and first prints head the print button's menu, before the
  // notice and the cover sheet.
  pmMasolat = f.AccountPage->btnPrintCopy->menu();
  // The entry that was first so far. Inserting each new one before it keeps their order and leaves
  // the old entries at the end; with an empty menu this is null and Qt appends.
  QAction* first = pmMasolat->actions().value(0);
  // Indexed by the action number, so the order must follow the kOutput values from kOutputView to
  // kOutputMail.
  const char* const actions[] = {"Megtekintés...", "Nyomtatás...", "Exportálás (PDF)...", "Küldés e-mail-ben..."};
  for (bool copy : {true, false})
    for (int action = kOutputView; action <= kOutputMail; ++action) {
      auto* entry = new QAction((copy ? QStringLiteral("Másolat: ") : QStringLiteral("Eredeti: ")) +
                                    QString::fromUtf8(actions[action]),
                                pmMasolat);
      // The number in the object name is the action, so renumbering the actions also renames the
      // entries.
      entry->setObjectName((copy ? QStringLiteral("miMasolat") : QStringLiteral("miEredeti")) + QString::number(action));
      pmMasolat->insertAction(first, entry);
      connect(entry, &QAction::triggered, this, [this, action, copy] { miSzamlaMasolatEmailClick(action, copy); });
    }
  connect(f.AccountPage->miFedlap, &QAction::triggered, this, &TAccountOutputs::miPrintFedlapClick);
  connect(f.AccountPage->miTavszamlaErtesites, &QAction::triggered, this, &TAccountOutputs::miTavszamlaErtesitoClick);
  connect(f.AccountPage->tvInvoices, &QTreeView::doubleClicked, this, &TAccountOutputs::tvInvoicesDblClick);

  pmFolyoszamla = new QMenu(f.AccountPage->btnFSzamla);
  pmFolyoszamla->setObjectName(QStringLiteral("pmFolyoszamla"));
  // The handler is copied into the connection, so it goes on working after this helper has gone
  // out of scope.
  const auto add = [this](QMenu* menu, const QString& caption, const char* name, auto handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, handler);
  };
  add(pmFolyoszamla, QStringLiteral("Megtekintés..."), "miFolyoszamlaView", [this] { miFolyoszamlaExportClick(kOutputView); });
  add(pmFolyoszamla, QStringLiteral("Exportálás (PDF)..."), "miFolyoszamlaPdf", [this] { miFolyoszamlaExportClick(kOutputPdf); });
  add(pmFolyoszamla, QStringLiteral("Küldés e-mail-ben..."), "miFolyoszamlaEmail",
      [this] { miFolyoszamlaExportClick(kOutputMail); });
  f.AccountPage->btnFSzamla->setMenu(pmFolyoszamla);
  pmKintlevoseg = new QMenu(f.AccountPage->btnKintlevosegKivonat);
  pmKintlevoseg->setObjectName(QStringLiteral("pmKintlevoseg"));
  add(pmKintlevoseg, QStringLiteral("Megtekintés..."), "miKintlevosegView", [this] { miKintlevosegExportClick(kOutputView); });
  add(pmKintlevoseg, QStringLiteral("Megtekintés (csekk)..."), "miKintlevosegCsekkView",
      [this] { miKintlevosegCsekkViewClick(); });
  add(pmKintlevoseg, QStringLiteral("Exportálás (PDF)..."), "miKintlevosegPdf", [this] { miKintlevosegExportClick(kOutputPdf); });
  add(pmKintlevoseg, QStringLiteral("Küldés e-mail-ben..."), "miKintlevosegEmail",
      [this] { miKintlevosegExportClick(kOutputMail); });
  f.AccountPage->btnKintlevosegKivonat->setMenu(pmKintlevoseg);
  f.AccountPage->btnKintlevosegKivonat->setToolTip(QStringLiteral(
      "Hasonló a folyószámla kivonathoz, de csak kintlévőséggel kapcsolatos adatok szerepelnek rajta."));
  connect(f.AccountPage->Button1, &QPushButton::clicked, this, &TAccountOutputs::Button1Click);
  connect(f.AccountPage->btnVOIPDetails, &QPushButton::clicked, this, &TAccountOutputs::btnVOIPDetailsClick);
  // Each entry carries its month code as data; one connection on the menu serves all of them,
  // however often the entries are replaced.
  connect(f.AccountPage->pmVOIPDetails, &QMenu::triggered, this,
          [this](QAction* a) { PrintVoipMonth(a->data().toInt()); });

  pmTriplePlay = new QMenu(f.AccountPage->lbTriplePlay);
  pmTriplePlay->setObjectName(QStringLiteral("pmTriplePlay"));
  add(pmTriplePlay, QStringLiteral("Összesítő nyomtatása...."), "miPrintTPOsszesito", [this] { miPrintTPOsszesitoClick(); });
  add(pmTriplePlay, QStringLiteral("Összesítő nyomtatása (TC51)..."), "miPrintTPOsszesitoTC51",
      [this] { miPrintTPOsszesitoClick(); });
  f.AccountPage->lbTriplePlay->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(f.AccountPage->lbTriplePlay, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmTriplePlay->popup(FForm.AccountPage->lbTriplePlay->mapToGlobal(at)); });

  connect(f.miKintlevosegKivonatok, &QAction::triggered, this, &TAccountOutputs::miPrintKintlevosegClick);
  connect(f.miEgyenlegExport, &QAction::triggered, this, &TAccountOutputs::miEgyenlegExportClick);
  // Enabled at the end, when their menus and handlers are connected.
  for (QWidget* w :
       {static_cast<QWidget*>(f.AccountPage->btnFSzamla), static_cast<QWidget*>(f.AccountPage->btnKintlevosegKivonat),
        static_cast<QWidget*>(f.AccountPage->Button1)})
    w->setEnabled(true);
  for (QAction* a : {f.miKintlevosegKivonatok, f.miEgyenlegExport}) a->setEnabled(true);
}

QString TAccountOutputs::CompanyName() {
  const TSettingElement* company = FHandler.Settings().GetCompanyValue(QStringLiteral("CompanyName"));
  // Without a company value the name is empty, and titles and mail texts are built without it.
  return company ? company->AsString() : QString();
}

int TAccountOutputs::NormalPrinter() { return FHandler.Settings().GetSetting(QStringLiteral("SzolgNormal")).AsInteger(); }

// First prints and copies are logged under the same kind; the operation tells print, PDF and mail
// apart. Callers drop the result, as a missing row does not undo the output.
bool TAccountOutputs::WriteClientLog(const TInvoice& v, int operation) {
  return FHandler.AddClientLog(v.FPayerId, v.FLocationId, v.FSerial, kLogInvoiceCopy, operation,
                               DateToDayNumber(v.FIssueDate));
}

// Logs for the client in FSelectedId, without location, serial or date. The bulk print therefore
// has to set FSelectedId for each client.
bool TAccountOutputs::WriteStatementLog(bool outstanding, int operation) {
  return FHandler.AddClientLog(FForm.FSelectedId, 0, 0, outstanding ? kLogDebit : kLogBalance, operation, kDateZero);
}

// --- invoices ------------------------------------------------------------------------

std::unique_ptr<report::Report> TAccountOutputs::ChooseInvoiceTemplate(bool copy) {
  // Expects FCurrentInvoice to be set. OutputInvoice has by then changed the pay mode and print
  // count on that invoice, and the template choice sees those values.
  TInvoice* v = FForm.AccountPage->FCurrentInvoice;
  if (!v) return nullptr;
  return IssuedDocumentReport(*v, IssuedDocumentTemplateName(*v, copy), FHandler,
                              {FChequeProfileIndex, FChequeShiftMode});
}

void TAccountOutputs::miSzamlaMasolatEmailClick(int action, bool copy) {
  TInvoice* v = FForm.AccountPage->SelectedInvoice();
  if (!v) return;
  // OutputInvoice takes the invoice from here and clears the pointer before it returns.
  FForm.AccountPage->FCurrentInvoice = v;
  OutputInvoice(action, copy);
  // Reloaded after each attempt, cancelled ones included, as OutputInvoice does not report whether
  // it wrote a log row.
  FForm.AccountPage->LoadClientLogList();
}

void TAccountOutputs::tvInvoicesDblClick() { miSzamlaMasolatEmailClick(kOutputView, true); }

void TAccountOutputs::OutputInvoice(int action, bool copy) {
  TInvoice* v = FForm.AccountPage->FCurrentInvoice;
  if (!v) return;
  // Each return from here on goes through this, so that FCurrentInvoice does not stay set after
  // the output.
  const auto done = [this] { FForm.AccountPage->FCurrentInvoice = nullptr; };
  if (v->FKind == kInvoiceNormal && action != kOutputView) {
    // Asked for ordinary invoices that leave the screen, not for viewing or receipts. The answer
    // -2 cancels the output, 0 or more replaces the pay mode, and another negative value keeps the
    // invoice's own.
    const int payMode = CopyPayModeOf(FAskCopyPayMode());
    if (payMode == -2) return done();
    // Stays on the loaded invoice until the page is refilled.
    if (payMode >= 0) v->FPayMode = payMode;
  }
  // A first print shows as the first print, and is stored as such.
  if (!copy) v->FPrintCount = 0;
  // Set anew for each document, so that nothing left by an earlier output is reused. The second
  // value is true just for viewing.
  FChequeProfileIndex = -1;
  FChequeShiftMode = action == kOutputView;
  auto report = ChooseInvoiceTemplate(copy);
  if (!report || !LoadAndPrepareReport(*report)) return done();
  const bool receipt = v->FKind != kInvoiceNormal;

  if (action == kOutputView) {
    FShowPreview(report->prepared(), receipt ? QStringLiteral("Pénztárbizonylat") : QStringLiteral("Számla"),
                 receipt ? report::ReportPreviewWindow::Zoom | report::ReportPreviewWindow::Exit
                         : report::ReportPreviewWindow::Exit);
    return done();
  }
  if (action == kOutputPrint) {
    // The sheet count comes from the prepared pages, so the report must be prepared before the
    // question is asked.
    const QString sheets = InvoiceSheetsText(*v, report->prepared().pageCount());
    if (!AskYesNo(QStringLiteral("Helyezzen be ") + sheets + QStringLiteral(" lapot a nyomtatóba. Folytatja a nyomtatást?")) ||
        !ExecutePrintDialog())
      return done();
    const int code = PrintReportWithRetry(*report, NormalPrinter(), false, QString());
    // An error ends here, before the client log and the print count, so a failed print leaves
    // neither.
    if (IsPrintError(code)) {
      AddAppLog(QStringLiteral("invoice print error (") + QString::number(code) + u')', 2);
      ShowPrintFailure(code, v->GetNumberText());
      return done();
    }
    (void)WriteClientLog(*v, kLogPrint);  // a missing log row does not undo the print
    // The invoice is already on paper, so a count that cannot be stored goes to the log and the
    // operator still gets the success message.
    if (!FHandler.IssuedInvoices().IncrementInvoicePrintCount(*v))
      Log(QStringLiteral("The print count of ") + v->GetNumberText() + QStringLiteral(" was not stored: ") +
          FHandler.LastError());
    ShowInfoMessage(QStringLiteral("A nyomtatás befejeződött."));
    return done();
  }

  const QString name = InvoiceOutputFileName(*v, copy);
  QString path;
  if (action == kOutputPdf) {
    // The folder is worked out at the first save and then follows the operator's choice. Invoices
    // and statements share it.
    if (FPdfFolder.isEmpty()) FPdfFolder = DocumentsFolder(QCoreApplication::applicationDirPath());
    path = FChooseFile(QDir(FPdfFolder).filePath(name), false);
    if (path.isEmpty()) return done();
    FPdfFolder = QFileInfo(path).absolutePath();
  } else {
    // For mail the PDF is a working file in the data folder, removed once the mail dialog has
    // returned.
    path = QDir(EnsureDataFolder()).filePath(name);
  }
  QString error;
  // PDF and mail share this step; a failure ends both before anything is logged.
  if (!report::writePdfFile(report->prepared(), path, {}, &error)) {
    ShowErrorMessage(kExportFailed + error);
    return done();
  }
  if (action == kOutputPdf) {
    (void)WriteClientLog(*v, kLogPdf);
    ShowInfoMessage(QStringLiteral("Az exportálás befejeződött."));
    return done();
  }
  QStringList addresses;
  // If the addresses cannot be read, the list is emptied and the mail dialog still opens, with no
  // address filled in.
  if (!FHandler.MailQueue().LoadClientEmails(v->FPayerId, addresses)) addresses.clear();
  // Several addresses are joined with commas into one field. The log row is written just when the
  // mail function returns true; the file is removed in both cases.
  if (FSendMail(addresses.join(u','), CompanyName() + QStringLiteral(" - ") + InvoiceDocumentText(*v, copy), QString(),
                v->FPayerId, QStringLiteral("application/pdf"), path))
    (void)WriteClientLog(*v, kLogEmail);
  // The queue holds its own copy of the attachment.
  QFile::remove(path);
  done();
}

void TAccountOutputs::miPrintFedlapClick() {
  TInvoice* v = FForm.AccountPage->SelectedInvoice();
  if (!v) return;
  FForm.AccountPage->FCurrentInvoice = v;
  // Set anew here too, so that the cover sheet does not take over values from the last invoice
  // output.
  FChequeProfileIndex = -1;
  FChequeShiftMode = false;
  (void)PrintCoverSheet(*v, FHandler, {FChequeProfileIndex, FChequeShiftMode});
  FForm.AccountPage->FCurrentInvoice = nullptr;
}

// True when the print reported no error. False has two meanings: the operator left the print
// dialog, which shows nothing, or the print failed, which has already been reported.
bool PrintCoverSheet(TInvoice& invoice, TMySQLHandler& handler, TChequePositions positions) {
  if (!ExecutePrintDialog()) return false;
  auto cover = IssuedDocumentReport(invoice, QStringLiteral("ELOLAP"), handler, positions);
  const int printer = handler.Settings().GetSetting(QStringLiteral("SzolgNormal")).AsInteger();
  // A cover sheet that could not be built is turned into an error status, so it takes the same
  // path to the failure box as a printer error.
  const int code = cover ? PrintReportWithRetry(*cover, printer, false, QString()) : print::status::Error;
  if (!IsPrintError(code)) return true;
  ShowPrintFailure(code, QStringLiteral("cover sheet of ") + invoice.GetNumberText());
  return false;
}

void TAccountOutputs::miTavszamlaErtesitoClick() {
  TInvoice* v = FForm.AccountPage->SelectedInvoice();
  if (!v) return;
  // The client log row comes after this call, so a notice that failed leaves no trace of having
  // been sent.
  if (!FHandler.MailQueue().SendEInvoiceNotice(v->FPayerId, v->FSerial, v->FIssueDate.year(), v->FTotal, v->FToSettle,
                                   v->FIssueDate, v->FDueDate)) {
    ShowErrorMessage(QStringLiteral("Az e-mail küldése közben probléma lépett fel!"));
    return;
  }
  (void)FHandler.AddClientLog(v->FPayerId, v->FLocationId, v->FSerial, kLogEInvoice, kLogEmail,
                              DateToDayNumber(v->FIssueDate));
  ShowInfoMessage(QStringLiteral("Az e-mail értesítő a távszámláról elküldésre került."));
  FForm.AccountPage->LoadClientLogList();
}

void TAccountOutputs::miPrintTPOsszesitoClick() {
  if (!FForm.AccountPage->lbTriplePlay->currentIndex().isValid()) {
    ShowWarningMessage(QStringLiteral("Válasszon ki egy számla-párost!"));
    return;
  }
  ShowInfoMessage(QStringLiteral("A funckió jelenleg nem támogatott"));
}

// --- statements ----------------------------------------------------------------------

std::unique_ptr<report::Report> TAccountOutputs::StatementReport(const QString& templateName) {
  const report::ReportTemplate* layout = PrintTemplate(templateName);
  if (!layout) return nullptr;
  auto r = std::make_unique<report::Report>(*layout);
  // The resolver is stored in the report itself, so a plain pointer back to it is valid whenever
  // the resolver runs.
  report::Report* rp = r.get();
  TFolyoszamlaKivonat* st = FStatement.get();
  TStatementContext ctx;
  ctx.settings = &FHandler.Settings();
  ctx.account = FolyoszamlaSettingsFrom(FHandler.Settings());
  ctx.title = FStatementTitle;
  ctx.today = FForm.AccountPage->FNow().date();
  // Shared by the two functions below, which both run after this method has returned.
  const auto bands = std::make_shared<QList<QPair<int, int>>>(StatementBands(*st));
  r->setValueResolver([st, ctx, rp, bands](const QString& var, int band) {
    // The page total is asked for at each call, since it is not known yet when the resolver is
    // set. The captured context is constant inside the lambda, hence the copy.
    TStatementContext c = ctx;
    c.totalPages = rp->totalPages();
    // Title, header and footer come with no valid row number; they get {-1, -1}, which
    // StatementPrintValue takes as "no row".
    const QPair<int, int> at = band >= 0 && band < bands->size() ? bands->at(band) : QPair<int, int>(-1, -1);
    return StatementPrintValue(*st, var, at.first, at.second, c);
  });
  // The bands are shown by hand, because the list mixes invoices and payments. For {0,-1}, {0,0},
  // {1,-1} it prints MasterData1, DetailData1, MasterData1 with the numbers 0, 1, 2, and the
  // resolver uses those numbers to find the entry again.
  r->setManualBuild([bands](report::ReportRun& run) {
    run.showBand(report::BandType::ReportTitle);
    run.showBand(report::BandType::MasterHeader);
    for (int k = 0; k < bands->size(); ++k)
      run.showBand(bands->at(k).second < 0 ? QStringLiteral("MasterData1") : QStringLiteral("DetailData1"), k);
    run.showBand(report::BandType::MasterFooter);
  });
  return r;
}

// Loads the selected client's statement and sends it one way. Mail or PDF goes before print, mail
// goes before PDF, and with none of them set the preview opens. The cheque layout counts just for
// outstanding debts. The result is true when the output was really made; a cancelled dialog or an
// error gives false.
bool TAccountOutputs::OutputStatement(bool outstanding, bool toPdf, bool chequeLayout, bool print, bool byMail) {
  TMySQLConnection& conn = FHandler.Connection();
  // One object is kept for the window and cleared for each statement; it takes the page's clock,
  // so both agree on the current time.
  if (!FStatement) FStatement = std::make_unique<TFolyoszamlaKivonat>(&conn);
  FStatement->FNow = FForm.AccountPage->FNow;
  FStatement->Clear();
  bool produced = false;
  // Holds produced by reference, so it returns the value at the moment of leaving. It also reloads
  // the log list on each exit.
  const auto end = [this, &produced] {
    FForm.AccountPage->LoadClientLogList();
    return produced;
  };
  // The period is read from the page's combo box, so in a bulk print the same period applies to
  // all clients.
  if (!Folyoszamlak::LoadStatement(conn, FForm.FSelectedId, *FStatement,
                                   FForm.AccountPage->cbFolyoszamlaIdoszak->currentIndex(), outstanding,
                                   FolyoszamlaSettingsFrom(FHandler.Settings())))
    return end();
  FStatementTitle = outstanding ? QStringLiteral("Egyszerűsített folyószámla kivonat") : QStringLiteral("Folyószámla kivonat");
  auto report = StatementReport(outstanding && chequeLayout ? QStringLiteral("FOLYOSZAMLA_CSEKK") : QStringLiteral("FOLYOSZAMLA"));
  if (!report || !LoadAndPrepareReport(*report)) return end();

  if (toPdf || byMail) {
    // Accents are stripped from the client's name, and the time is written with underscores
    // because Windows allows no colon in a file name: the end looks like
    // "_2024.03.05_14_07_09.pdf".
    const QString name = (outstanding ? QStringLiteral("kintlevoseg_") : QStringLiteral("folyoszamla_kivonat_")) +
                         StripAccents(FStatement->FClientName) + u'_' +
                         FForm.AccountPage->FNow().toString(QStringLiteral("yyyy.MM.dd_HH_mm_ss")) +
                         QStringLiteral(".pdf");
    QString path;
    if (byMail) {
      path = QDir(EnsureDataFolder()).filePath(name);
    } else {
      if (FPdfFolder.isEmpty()) FPdfFolder = DocumentsFolder(QCoreApplication::applicationDirPath());
      // The full path is suggested, name included; after a cancel nothing is written and the
      // remembered folder stays.
      path = FChooseFile(QDir(FPdfFolder).filePath(name), false);
      if (path.isEmpty()) return end();
      FPdfFolder = QFileInfo(path).absolutePath();
    }
    QString error;
    if (!report::writePdfFile(report->prepared(), path, {}, &error)) {
      ShowErrorMessage(kExportFailed + error);
      return end();
    }
    if (!byMail) {
      produced = true;
      (void)WriteStatementLog(outstanding, kLogPdf);
      ShowInfoMessage(QStringLiteral("Az export megtörtént!"));
      return end();
    }
    QStringList addresses;
    if (!FHandler.MailQueue().LoadClientEmails(FForm.FSelectedId, addresses)) addresses.clear();
    const QString company = CompanyName();
    const ProgramValues& program = FHandler.DataContext().Program();
    // The skeleton receives the client's name first and the company second, so its placeholders
    // depend on this order.
    const QString body = FillSkeleton(outstanding ? program.kintlEmailSkeleton : program.folyoEmailSkeleton,
                                      {FStatement->FClientName, company});
    const QString subject =
        company + QStringLiteral(" - ") +
        (outstanding ? QStringLiteral("fennálló tartozások") : QStringLiteral("folyószámla kivonat")) +
        QStringLiteral(" (") + FForm.AccountPage->FNow().date().toString(QStringLiteral("yyyy.MM.dd")) + u')';
    // The result of the mail function decides both the return value and the log row; the PDF is
    // deleted either way.
    produced = FSendMail(addresses.join(u','), subject, body, FForm.FSelectedId, QStringLiteral("application/pdf"), path);
    if (produced) (void)WriteStatementLog(outstanding, kLogEmail);
    // The queue holds its own copy of the attachment.
    QFile::remove(path);
    return end();
  }
  if (print) {
    const int code = PrintReportWithRetry(*report, NormalPrinter(), false, QString());
    // The false returned here is what makes the bulk print stop.
    if (IsPrintError(code)) {
      ShowPrintFailure(code, QStringLiteral("statement of client ") + QString::number(FForm.FSelectedId));
      return end();
    }
    produced = true;
    (void)WriteStatementLog(outstanding, kLogPrint);
    return end();
  }
  FShowPreview(report->prepared(), FStatementTitle, report::ReportPreviewWindow::Zoom | report::ReportPreviewWindow::Exit);
  produced = true;
  return end();
}

// For kOutputView no flag is set, and OutputStatement falls through to its preview.
void TAccountOutputs::miFolyoszamlaExportClick(int action) {
  (void)OutputStatement(false, action == kOutputPdf, false, false, action == kOutputMail);
}

void TAccountOutputs::miKintlevosegExportClick(int action) {
  (void)OutputStatement(true, action == kOutputPdf, false, false, action == kOutputMail);
}

// The cheque layout exists for viewing alone: it is passed with neither PDF, print nor mail.
void TAccountOutputs::miKintlevosegCsekkViewClick() { (void)OutputStatement(true, false, true, false, false); }

void TAccountOutputs::miPrintKintlevosegClick() {
  QList<int> ids;
  // Goes through the model the list shows, not through FRows, so clients missing from the shown
  // list are not printed. The ids are collected before the first print and do not depend on the
  // list afterwards.
  QAbstractItemModel* shown = FForm.vsList->model();
  for (int i = 0; i < shown->rowCount(); ++i)
    if (const TMySQLRow* row = FForm.RowOfNode(shown->index(i, 0)))
      if (StrToIntDef(FForm.CellText(row, TFolyoSzamlakForm::cOverdue), 0) > 0)
        ids << IntAt(row, folyo_client_col::kId);
  if (ids.isEmpty()) return;
  if (!AskYesNo(QString::number(ids.size()) + QStringLiteral(" db kintlévőség kivonat lesz kinyomtatva. Ezt szeretné?\r\n") +
                QStringLiteral("A nyomtatás megkezdéséhez nyomja meg az IGEN gombot.")))
    return;
  // OutputStatement and its log row take the client from FSelectedId, so each id is put there in
  // turn and the operator's own client is restored after the loop, also when the run was cut
  // short.
  const int shownClient = FForm.FSelectedId;
  int printed = 0;
  for (int id : ids) {
    FForm.FSelectedId = id;
    // A printer that failed stops the run: its box has told why.
    if (!OutputStatement(true, false, false, true, false)) break;
    ++printed;
  }
  FForm.FSelectedId = shownClient;
  // The loop ends early at the first failure: if the fourth of ten fails, the message says 3 / 10.
  if (printed == ids.size())
    ShowInfoMessage(QStringLiteral("A nyomtatás befejeződött."));
  else
    ShowWarningMessage(QStringLiteral("A nyomtatás megszakadt: ") + QString::number(printed) + QStringLiteral(" / ") +
                       QString::number(ids.size()) + QStringLiteral(" kivonat készült el."));
}

void TAccountOutputs::miEgyenlegExportClick() {
  namespace col = folyo_client_col;
  if (FExportFolder.isEmpty()) FExportFolder = DocumentsFolder(QCoreApplication::applicationDirPath());
  // Just the folder is suggested, so the operator has to give the file a name.
  const QString path = FChooseFile(FExportFolder, true);
  if (path.isEmpty()) return;
  FExportFolder = QFileInfo(path).absolutePath();
  if (QFileInfo::exists(path) && !AskYesNo(QStringLiteral("A megadott állomány már létezik, felülírjam?"))) return;
  QStringList lines;
  // Takes all rows in FRows, unlike the bulk print, which follows the shown list.
  for (const auto& r : FForm.FRows) {
    const TMySQLRow* row = r.get();
    // The fields are name, postcode with town, balance, overdue debt and client id; the file gets
    // no caption row.
    lines << BalanceExportLine({TextAt(row, col::kName), TextAt(row, col::kZip) + u' ' + TextAt(row, col::kCity),
                                FForm.CellText(row, TFolyoSzamlakForm::cBalance),
                                FForm.CellText(row, TFolyoSzamlakForm::cOverdue), TextAt(row, col::kId)});
  }
  // Sorts the finished lines as text, so the name decides first. The comparison goes by character
  // codes: a name starting with "Á" comes after those starting with "Z".
  lines.sort();
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  // Converted to code page 1250 in one go, after the lines have been joined with Windows line
  // ends.
  if (!SaveTextFile(path, ToCp1250(text))) {
    ShowErrorMessage(kExportFailed + path);
    return;
  }
  ShowInfoMessage(QStringLiteral("Az export megtörtént."));
}

// --- mail and itemisations -----------------------------------------------------------------

void TAccountOutputs::Button1Click() {
  const int client = FForm.FSelectedId;
  QStringList addresses;
  // As for the other mails, unreadable addresses leave the field empty and do not stop the mail.
  if (!FHandler.MailQueue().LoadClientEmails(client, addresses)) addresses.clear();
  TRowList rows;
  // The row is needed for the client's name in the greeting; without it the method returns with no
  // message.
  if (!FHandler.ClientData().LoadClients(&rows, true, false, false, QString(), false, client) || rows.empty()) return;
  TSystemSettings& s = FHandler.Settings();
  const QString company = CompanyName();
  // Greeting and signature, with empty lines left between them for the operator's text. The mail
  // has no attachment, and no client log row is written for it.
  const QString body = QStringLiteral("Tisztelt ") + TextAt(rows.front().get(), partner_col::kName) +
                       QStringLiteral("!\r\n\r\n\r\n\r\nÜdvözlettel:\r\n") + company + QStringLiteral("\r\n") +
                       s.GetSetting(QStringLiteral("SzolgCim1")).AsString() + QStringLiteral("\r\n") +
                       s.GetSetting(QStringLiteral("SzolgCim2")).AsString() + QStringLiteral("\r\n") +
                       s.GetSetting(QStringLiteral("SzolgTel")).AsString();
  (void)FSendMail(addresses.join(u','), company + QStringLiteral(" - számlázás"), body, client, QString(), QString());
}

void TAccountOutputs::btnVOIPDetailsClick() {
  if (FForm.AccountPage->pmVOIPDetails->actions().isEmpty()) {
    ShowWarningMessage(QStringLiteral("Nincs nyomtatható VOIP részletező."));
    return;
  }
  // Opens at the button's lower left corner, as a drop-down menu would.
  FForm.AccountPage->pmVOIPDetails->popup(
      FForm.AccountPage->btnVOIPDetails->mapToGlobal(QPoint(0, FForm.AccountPage->btnVOIPDetails->height())));
}

void TAccountOutputs::PrintVoipMonth(int monthCode) {
  int year = 0, month = 0;
  // The code is a number of the form YYMM, so a leading zero is lost and has to be put back: 905
  // becomes "0905", month 5 of year 09. An entry without data gives 0, which becomes "0000" and is
  // refused below.
  ParseYYMM(IntToStrPadLeft(monthCode, 4, u'0'), year, month);
  if (year <= 0 || month <= 0 || month > 12) {
    ShowErrorMessage(QStringLiteral("Nincs nyomtatandó VOIP hívás részletező az adott hónapra!"));
    return;
  }
  // Kept in a member while the report built on it is being printed.
  FVoipItemisation = FHandler.VoipItemisation().BuildVoipItemisation(monthCode, FForm.FSelectedId);
  if (!FVoipItemisation) {
    // A month that could not be read is not shown as a month without calls.
    ShowErrorMessage(QStringLiteral("A VOIP hívás részletező nem olvasható!"));
    return;
  }
  auto r = VoipItemisationReport(*FVoipItemisation, &FHandler.Settings());
  // A report that could not be built and a cancelled print dialog end alike, with no message here.
  if (!r || !ExecutePrintDialog()) {
    FVoipItemisation.reset();
    return;
  }
  const int code = PrintReportWithRetry(*r, 1, false, QString());
  // The failure goes to the program log with its code, and the box adds the printer's status text
  // to the same code.
  if (IsPrintError(code)) {
    AddAppLog(QStringLiteral("voip details print error (") + QString::number(code) + u')', 2);
    ShowErrorMessage(QStringLiteral("A nyomtatás során hiba lépett fel, ezért a nyomtatás most megszakad!\r\nHibakód: ") +
                     QString::number(code) + QStringLiteral(" (") + PrinterStatusText(code) + u')');
    return;
  }
  FVoipItemisation.reset();
}

}  // namespace ledvik
