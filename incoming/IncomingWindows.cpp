/*
 * Connects the incoming-invoice list with the main window: under one menu entry name it registers
 * how the list is made, and it fills the hooks through which the list opens invoice windows and
 * other windows reach the list. RegisterIncomingWindows has to run before the entry can be shown.
 */
#include "incoming/IncomingWindows.h"

#include "data/MySQLHandler.h"
#include "invoicing/InvoicingWindows.h"
#include "ui/MainForm.h"

namespace ledvik {

namespace {
const QString kListEntry = QStringLiteral("miBejovoLista");
}  // namespace

TIncomingInvoiceWindowHooks IncomingInvoiceWindowHooks(TMainForm& main) {
  TIncomingInvoiceWindowHooks hooks;
  // The hooks hold the main window by reference, so it must outlive every list that carries them.
  hooks.show = [&main](const TMySQLRow& row, std::function<void()> closed) {
    ShowIncomingInvoice(main, row, std::move(closed));
  };
  hooks.record = [&main](const TMySQLRow* row, std::function<void()> closed) {
    if (row) NewIncomingFromTemplate(main, *row, std::move(closed));
    else ShowNewIncomingInvoice(main, std::move(closed));
  };
  return hooks;
}

TBejovoListaForm* ShowIncomingList(TMainForm& main) {
  // qobject_cast gives null for null and for a window of another class, so callers test one value.
  return qobject_cast<TBejovoListaForm*>(main.ShowWorkWindow(kListEntry));
}

void LocateIncomingInvoice(TMainForm& main, const QString& number) {
  if (TBejovoListaForm* list = ShowIncomingList(main)) list->LocateInvoice(number);
}

void RegisterIncomingWindows() {
  TMainForm::RegisterWindow(kListEntry, [](TMainForm& main, bool editable) -> QWidget* {
    if (!main.FHandler) return nullptr;
    auto* list = new TBejovoListaForm(*main.FHandler, editable);
    list->FInvoiceWindow = IncomingInvoiceWindowHooks(main);
    return list;
  });
  TMainForm::RegisterMainFormHook([](TMainForm& main) {
    main.FLocateIncoming = [&main](const QString& number) { LocateIncomingInvoice(main, number); };
  });
}

}  // namespace ledvik
