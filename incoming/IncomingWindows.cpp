#include "incoming/IncomingWindows.h"

#include "data/MySQLHandler.h"
#include "ui/MainForm.h"

namespace ledvik {

namespace {
const QString kListEntry = QStringLiteral("miBejovoLista");
const QString kRecordEntry = QStringLiteral("miBejovoFelrogzites");

void ShowRecordingWindow(TMainForm& main, const std::function<void()>& closed) {
  QWidget* window = main.ShowWorkWindow(kRecordEntry);
  if (window && closed) QObject::connect(window, &QObject::destroyed, [closed] { closed(); });
}
}  // namespace

TIncomingInvoiceWindowHooks IncomingInvoiceWindowHooks(TMainForm& main) {
  TIncomingInvoiceWindowHooks hooks;
  hooks.show = [&main](int, std::function<void()> closed) { ShowRecordingWindow(main, closed); };
  hooks.record = [&main](const TMySQLRow*, std::function<void()> closed) { ShowRecordingWindow(main, closed); };
  return hooks;
}

TBejovoListaForm* ShowIncomingList(TMainForm& main) {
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
