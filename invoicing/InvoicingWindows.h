#pragma once
// The work windows of invoicing/ register their menu entries with the main
// window here, in one explicit call the program's entry makes, so that no
// window hangs on a static initialiser the linker may drop. Windows of other
// folders reach these through what is registered here (the entry, and the
// main window's typed hooks such as FLocateInvoice), never through method
// names in strings.

namespace ledvik {

class TMainForm;

void RegisterInvoicingWindows();

// The single-invoice window ("Egyedi számla kiállítás...", made when
// missing) on a client of the account page, or prefilled from an issued
// invoice of the receivables list.
void ShowInvoiceWindowForClient(TMainForm& main, int clientId);
void ShowSimilarInvoice(TMainForm& main, int invoiceId);
// A cached invoice just written, opened in the automatic-invoicing window's
// preview, which offers to finalise it at once.
void ViewCachedInvoice(TMainForm& main, int cacheId);

}  // namespace ledvik
