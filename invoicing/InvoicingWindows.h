#pragma once
// The work windows of invoicing/ register their menu entries with the main
// window here, in one explicit call the program's entry makes, so that no
// window hangs on a static initialiser the linker may drop. Windows of other
// folders reach these through what is registered here (the entry, and the
// main window's typed hooks such as FLocateInvoice), never through method
// names in strings.

namespace ledvik {

void RegisterInvoicingWindows();

}  // namespace ledvik
