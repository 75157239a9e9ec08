#pragma once
// The work windows of incoming/ register their menu entries with the main
// window here, in one explicit call the program's entry makes, so that no
// window hangs on a static initialiser the linker may drop. Windows of other
// folders reach these through what is registered here (the entry
// "miBejovoLista", and the main window's typed hook FLocateIncoming), never
// through method names in strings.
#include <QString>

#include "incoming/BejovoListaForm.h"

namespace ledvik {

class TMainForm;

void RegisterIncomingWindows();

// How the list opens the invoice window's incoming mode in the running
// program: a recorded invoice read-only in a window of its own, a new one in
// the recording window ("miBejovoFelrogzites"), prefilled from a row when
// one is given; each reports its window's closing.
TIncomingInvoiceWindowHooks IncomingInvoiceWindowHooks(TMainForm& main);

// The incoming-invoice list, made when missing, shown and brought forward;
// null without a data handler.
TBejovoListaForm* ShowIncomingList(TMainForm& main);
// Opens the list at the incoming invoice of that supplier number.
void LocateIncomingInvoice(TMainForm& main, const QString& number);

}  // namespace ledvik
