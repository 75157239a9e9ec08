/*
 * Builds the reports of issued invoices, cash-desk documents and VoIP itemisations, and prints the
 * cash-desk ones. Each builder finds a stored template by name, answers null without one, and
 * hangs callbacks on a new report: one supplies the template's variables, one lays out the bands,
 * and for invoices another adjusts the layout as the document begins. PrintCashDocument ties this
 * together: load, ask, build, print, report a failure.
 */
#include "ui/IssuedDocumentReport.h"

#include "core/Log.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/Numbers.h"
#include "core/ReportTemplateStore.h"
#include "data/Invoice.h"
#include "data/InvoicePrintValues.h"
#include "data/MySQLHandler.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/invoices/VoipItemisation.h"
#include "platform/report/MasterDetail.h"
#include "ui/PrintFailures.h"
#include "ui/PrintProfileForm.h"
#include "ui/ReportPictures.h"
#include "ui/ReportPrinting.h"

namespace ledvik {

const report::ReportTemplate* PrintTemplate(const QString& name) {
  const report::ReportTemplate* layout = ReportTemplates().Template(name);
  if (!layout) Log(QStringLiteral("No report template ") + name);
  return layout;
}

QString InvoiceBarcodeText(const TInvoice& invoice) {
  // Year 2024 and serial 123 give "2024000123".
  return QString::number(invoice.FIssueDate.year()) + IntToStrPadLeft(invoice.FSerial, 6, u'0');
}

QString IssuedDocumentTemplateName(const TInvoice& document, bool copy) {
  if (document.FKind == kInvoicePayIn) return QStringLiteral("NYUGTA");
  if (document.FKind == kInvoicePayOut) return QStringLiteral("NYUGTA_KI");
  return ReportTemplates().InvoiceTemplateName(document.FPayMode, copy);
}

std::unique_ptr<report::Report> IssuedDocumentReport(TInvoice& document, const QString& name, TMySQLHandler& handler,
                                                     TChequePositions positions) {
  // The callbacks below keep raw pointers to the document and the handler's settings, so the
  // handler too must outlive the report.
  TInvoice* inv = &document;
  const bool receipt = inv->FKind == kInvoicePayIn || inv->FKind == kInvoicePayOut;
  const QString templateName = name.isEmpty() ? IssuedDocumentTemplateName(*inv, false) : name;
  const report::ReportTemplate* layout = PrintTemplate(templateName);
  if (!layout) return nullptr;
  auto r = std::make_unique<report::Report>(*layout);
  report::Report* rp = r.get();
  TPrintContext ctx;
  ctx.settings = &handler.Settings();
  if (receipt) {
    QString contract;
    // Read once here and captured by value; a failed lookup prints a dash instead of stopping the
    // receipt.
    if (!handler.IssuedInvoices().GetReceiptContractNumber(inv->FInvoiceId, contract)) contract = QStringLiteral("-");
    r->setValueResolver([inv, ctx, contract, rp](const QString& var, int copy) {
      TPrintContext c = ctx;
      // The page total is asked at each call, on a private copy of the context, because it is not
      // yet known while the report is being built.
      c.totalPages = rp->totalPages();
      return ReceiptPrintValue(*inv, var, copy, contract, c);
    });
    r->setManualBuild([](report::ReportRun& run) {
      for (int copy = 1; copy <= 3; ++copy) run.showBand(QStringLiteral("MasterData1"), copy);
    });
    return r;
  }
  // Decided by the final template name, so a name passed in by the caller counts as well as one
  // chosen by pay mode.
  const bool tc51 = templateName.contains(QStringLiteral("51"));
  TMySQLHandler* h = &handler;
  // The lambda copies positions, but its members are references, so the profile picked in this run
  // reaches the caller's variable and the next report given the same state starts from it.
  r->setBeginDocument([inv, tc51, h, positions](report::ReportRun& run) {
    report::ReportTemplate& t = run.layout();
    PutBarcodeByName(t, InvoiceBarcodeText(*inv), QStringLiteral("Picture1"), false);
    PutPictureFromStream(t, ReportTemplates().Logo());
    // A cheque invoice asks for its position profile once per run.
    positions.profileIndex = ApplyCsekkPrintProfile(t, inv->FPayMode, positions.shiftMode, positions.profileIndex);
    if (tc51) {
      PutChequeQrCode(t, inv->FQrCode);
      ShiftChequeLayout(t, StoredChequeShifts(h->Settings()));
    }
    SetReportObjectVisible(t, QStringLiteral("Memo2"), inv->FStorno < 1);
  });
  r->setValueResolver([inv, ctx, rp](const QString& var, int line) {
    TPrintContext c = ctx;
    c.totalPages = rp->totalPages();
    return inv->GetPrintValue(var, line, c);
  });
  r->setManualBuild([inv](report::ReportRun& run) {
    // A merged invoice shows its items per contract.
    report::BuildMasterDetailPages(run, inv->ItemCount(), [inv](int row) {
      // Compares with the row before, so it may be asked only from row 1 on. Contracts A, A, B, A
      // answer true at rows 2 and 3: equal contracts must stand together to form one group.
      return QString::localeAwareCompare(inv->FItems[row]->FContractNumber, inv->FItems[row - 1]->FContractNumber) != 0;
    });
  });
  return r;
}

bool PrintCashDocument(TMySQLHandler& handler, int documentId, const QString& templateName) {
  TInvoice document;
  if (!handler.IssuedInvoices().LoadInvoice(document, documentId)) {
    ShowPrintFailure(print::status::Error,
                     QStringLiteral("the cash-desk document cannot be loaded: ") + QString::number(documentId));
    return false;
  }
  ExecutePrintDialogForPrinterChoice();  // the operator's answer does not stop a receipt
  int profile = -1;
  bool shifts = false;
  // The report refers to document, profile and shifts; they are declared before it and so are
  // destroyed after it.
  auto report = IssuedDocumentReport(document, templateName, handler, {profile, shifts});
  const int printer = handler.Settings().GetSetting(QStringLiteral("SzolgNormal")).AsInteger();
  // A missing template becomes an Error code here, so it takes the same log and message path as a
  // failed print.
  const int code = report ? PrintReportWithRetry(*report, printer, false, QString()) : print::status::Error;
  if (!IsPrintError(code)) return true;
  AddAppLog(QStringLiteral("invoice print error (") + QString::number(code) + u')', 2);
  ShowPrintFailure(code, QStringLiteral("cash-desk document ") + QString::number(documentId));
  return false;
}

std::unique_ptr<report::Report> VoipItemisationReport(const TVOIPReszletezo& itemisation, TSystemSettings* settings) {
  const report::ReportTemplate* layout = PrintTemplate(
      itemisation.FItemised ? QStringLiteral("VOIP_RESZLETEZO") : QStringLiteral("VOIP_RESZLETEZO_OSSZEVONT"));
  if (!layout) return nullptr;
  auto r = std::make_unique<report::Report>(*layout);
  report::Report* rp = r.get();
  const TVOIPReszletezo* shown = &itemisation;
  r->setValueResolver([shown, settings, rp](const QString& var, int row) {
    // The page total is read through the report at call time, not captured when the report is
    // built.
    return VoipReportValue(var, *shown, row, rp->totalPages(), settings);
  });
  r->setManualBuild([shown](report::ReportRun& run) { BuildVoipPages(run, *shown); });
  return r;
}

}  // namespace ledvik
