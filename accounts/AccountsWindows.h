#pragma once
// The work windows of accounts/ register their menu entries with the main
// window here, in one explicit call the program's entry makes, so that no
// window hangs on a static initialiser the linker may drop. Windows of other
// folders reach these through what is registered here (the entry, and the
// main window's typed hooks such as FLocateInvoice), never through method
// names in strings.
#include <QDate>

namespace ledvik {

class TMainForm;
class TFolyoSzamlakForm;

void RegisterAccountsWindows();

// The current-accounts window, made when missing, shown and brought forward;
// null without a data handler.
TFolyoSzamlakForm* ShowAccountsWindow(TMainForm& main);
// Opens the account of the invoice's payer at that invoice (the main
// window's invoice search, the report windows).
void LocateInvoiceInAccounts(TMainForm& main, int serial, int kind, const QDate& issueDate);

}  // namespace ledvik
