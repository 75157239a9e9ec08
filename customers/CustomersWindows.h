#pragma once
// The work windows of customers/ register their menu entries with the main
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
class TPartnersForm;

void RegisterCustomersWindows();

// The invoice window's partner panel: a fresh partners window (any open one
// is closed first) in pick mode; supplier: the supplier list of incoming
// invoices. picked gets the partner row of a double click.
TPartnersForm* OpenPartnersForPick(TMainForm& main, bool supplier, std::function<void(TMySQLRow*)> picked);

}  // namespace ledvik
