#pragma once
// What the current-accounts window puts out for a client: copies and first
// prints of an invoice, receipt or voucher (preview, print, PDF, mail), the
// cover sheet, the remote-invoice notice, the account and outstanding-debt
// statements (also in bulk for the listed debtors), the balance list file,
// the free mail and the VoIP call itemisations. Every client-facing output
// that went out writes one client_logs row; one that failed (a print error,
// a file not written, a mail not queued) writes none and says so in a box.
// A statement that cannot be loaded or built puts nothing out. The dialogs
// (pay-mode question, file choice, mail, preview) are members that tests
// replace; the print dialog and the printer are the print layer's.
#include <QDate>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

#include "data/Folyoszamla.h"
#include "platform/report/ReportEngine.h"
#include "ui/IssuedDocumentReport.h"

class QAction;
class QMenu;

namespace ledvik {

class TFolyoSzamlakForm;
class TInvoice;
class TMySQLHandler;
class TSystemSettings;
class TVOIPReszletezo;

// Actions of OutputInvoice.
enum TOutputAction : int { kOutputView = 0, kOutputPrint = 1, kOutputPdf = 2, kOutputMail = 3 };

// What a statement report reads besides the statement.
struct TStatementContext {
  TSystemSettings* settings = nullptr;
  FolyoszamlaSettings account;
  QString title;
  QDate today;
  int totalPages = 0;
};

// The statement report's bands in order: (invoice line, -1) for an invoice
// line, (invoice line, payment line) for each of its payments; correction
// payments (pay mode 10) are not listed.
QList<QPair<int, int>> StatementBands(const TFolyoszamlaKivonat& statement);
// A variable of the statement report for a band of StatementBands (line -1:
// a band of no line); names it does not know answer an empty text.
QString StatementPrintValue(TFolyoszamlaKivonat& statement, const QString& name, int line, int payment,
                            const TStatementContext& ctx);

// "szamla_", "szamla_masolat_", "befizetesi_penztarbizonylat_P" or
// "kifizetesi_penztarbizonylat_K" + year + six-digit serial + ".pdf".
QString InvoiceOutputFileName(const TInvoice& document, bool copy);
// The mail subject's document text, e.g. "Számla másolat (2024/000123)".
QString InvoiceDocumentText(const TInvoice& document, bool copy);
// The paper the print asks for: "1 normál " for a cash document, "1 csekkes"
// (+ " és " + the rest + " normál ") for a cheque invoice, else pages + " normál ".
QString InvoiceSheetsText(const TInvoice& document, int pages);
// One line of the balance list: the values quoted, ";" between them.
QString BalanceExportLine(const QStringList& values);

// The invoice's cover sheet ("ELOLAP") on the normal printer once the print
// dialog is confirmed; false when it was not printed (a failure has shown
// its box).
bool PrintCoverSheet(TInvoice& invoice, TMySQLHandler& handler, TChequePositions positions);

class TAccountOutputs : public QObject {
  Q_OBJECT
 public:
  TAccountOutputs(TFolyoSzamlakForm& form, TMySQLHandler& handler);
  ~TAccountOutputs() override;

  // The form's FCurrentInvoice put out; it is cleared afterwards.
  void OutputInvoice(int action, bool copy);
  // The shown client's statement. true when it went out (or was shown).
  bool OutputStatement(bool outstanding, bool toPdf, bool chequeLayout, bool print, bool byMail);
  // The report of the form's FCurrentInvoice for a first print or a copy.
  std::unique_ptr<report::Report> ChooseInvoiceTemplate(bool copy);
  void PrintVoipMonth(int monthCode);

  // Handlers of the window's entries.
  void miSzamlaMasolatEmailClick(int action, bool copy);
  void tvInvoicesDblClick();
  void miFolyoszamlaExportClick(int action);    // kOutputView, kOutputPdf or kOutputMail
  void miKintlevosegExportClick(int action);
  void miKintlevosegCsekkViewClick();
  void miPrintKintlevosegClick();
  void miEgyenlegExportClick();
  void miTavszamlaErtesitoClick();
  void miPrintFedlapClick();
  void Button1Click();
  void btnVOIPDetailsClick();
  void miPrintTPOsszesitoClick();

  // --- state (names as the design gives them)
  int FChequeProfileIndex = -1;
  bool FChequeShiftMode = false;
  std::unique_ptr<TFolyoszamlaKivonat> FStatement;
  QString FStatementTitle;
  std::unique_ptr<TVOIPReszletezo> FVoipItemisation;
  QString FPdfFolder;     // the PDF save dialog's folder once chosen
  QString FExportFolder;  // the balance list's

  // --- stand-ins for the dialogs (tests replace them)
  // The copy pay-mode question: a TPrintCopyPayModeForm result.
  std::function<int()> FAskCopyPayMode;
  // The save dialog: the path chosen from the suggested one, empty when cancelled.
  std::function<QString(const QString& suggested, bool csv)> FChooseFile;
  std::function<bool(const QString& address, const QString& subject, const QString& body, int clientId,
                     const QString& attachmentType, const QString& attachmentPath)>
      FSendMail;
  std::function<void(const report::PreparedReport& pages, const QString& title, int buttons)> FShowPreview;

  QMenu* pmMasolat;
  QMenu* pmFolyoszamla;
  QMenu* pmKintlevoseg;
  QMenu* pmTriplePlay;

 private:
  void BuildMenus();
  std::unique_ptr<report::Report> StatementReport(const QString& templateName);
  bool WriteClientLog(const TInvoice& document, int operation);
  bool WriteStatementLog(bool outstanding, int operation);
  QString CompanyName();
  int NormalPrinter();

  TFolyoSzamlakForm& FForm;
  TMySQLHandler& FHandler;
};

}  // namespace ledvik
