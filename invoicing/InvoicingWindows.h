#pragma once
// The work windows of invoicing/ register their menu entries with the main
// window here, in one explicit call the program's entry makes, so that no
// window hangs on a static initialiser the linker may drop. Windows of other
// folders reach these through what is registered here (the entry, and the
// main window's typed hooks such as FLocateInvoice), never through method
// names in strings.

#include <functional>

class QWidget;

namespace ledvik {

class TMainForm;
class TMySQLRow;

void RegisterInvoicingWindows();

// The single-invoice window ("Egyedi számla kiállítás...", made when
// missing) on a client of the account page, or prefilled from an issued
// invoice of the receivables list.
void ShowInvoiceWindowForClient(TMainForm& main, int clientId);
void ShowSimilarInvoice(TMainForm& main, int invoiceId);
// A cached invoice just written, opened in the automatic-invoicing window's
// preview, which offers to finalise it at once.
void ViewCachedInvoice(TMainForm& main, int cacheId);

// The incoming-invoice window ("Bejövő számla felrögzítése...", one
// instance, made when missing) for a new supplier's invoice, or prefilled
// from a recorded one (a row of TIncomingInvoice::LoadIncomingInvoices, in
// incoming_col order); and a recorded invoice shown read-only in a window of
// its own, whose documents can still be added and removed. onClosed (may be
// empty) runs when that window closes. nullptr without a database.
QWidget* ShowNewIncomingInvoice(TMainForm& main, std::function<void()> onClosed = {});
QWidget* NewIncomingFromTemplate(TMainForm& main, const TMySQLRow& row, std::function<void()> onClosed = {});
QWidget* ShowIncomingInvoice(TMainForm& main, const TMySQLRow& row, std::function<void()> onClosed = {});

}  // namespace ledvik
