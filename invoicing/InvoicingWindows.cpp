/*
 * Connects the main window's entries to the invoicing windows. RegisterInvoicingWindows stores
 * factories and commands under entry names; the small Show helpers then ask the main window for an
 * entry and cast the result to its real type. The functions other parts call go through these
 * helpers, apart from ShowIncomingInvoice, which builds a window of its own. Nearly everything
 * depends on main.FHandler: without it the factories return null, and callers test for that.
 */
#include "invoicing/InvoicingWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/MessageBoxes.h"
#include "data/MySQLHandler.h"
#include "invoicing/AFAValtasForm.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/InvForm.h"
#include "invoicing/InvTetelForm.h"
#include "invoicing/InvoiceSupplementsForm.h"
#include "invoicing/NyomdaForm.h"
#include "invoicing/StornoInvsForm.h"
#include "invoicing/StornoKorrekcioForm.h"
#include "invoicing/SzamlaOsszesitoPotlasForm.h"
#include "ui/MainForm.h"

namespace ledvik {

namespace {
// The automatic-invoicing window is one window behind three entries: it is
// kept under the first, and each entry shows it on its own page.
const QString kAutoInvEntry = QStringLiteral("miGeneralas");

TAutoInvForm* ShowAutoInv(TMainForm& main) {
  // The cast gives null both when no window came back and when it has another type, so one test is
  // enough for callers.
  return qobject_cast<TAutoInvForm*>(main.ShowWorkWindow(kAutoInvEntry));
}

const QString kSingleInvoiceEntry = QStringLiteral("miEgyediSzamla");

TInvForm* ShowSingleInvoice(TMainForm& main) {
  return qobject_cast<TInvForm*>(main.ShowWorkWindow(kSingleInvoiceEntry));
}

const QString kIncomingEntry = QStringLiteral("miBejovoFelrogzites");

TInvForm* ShowIncoming(TMainForm& main) {
  TInvForm* w = qobject_cast<TInvForm*>(main.ShowWorkWindow(kIncomingEntry));
  // Set on each call, so a window that was already open is put into incoming mode again.
  if (w) w->SetIncomingMode();
  return w;
}
}  // namespace

void ViewCachedInvoice(TMainForm& main, int cacheId) {
  // Must be read before ShowAutoInv, which may create the window; afterwards the answer would be
  // the same in both cases.
  const bool created = main.WorkWindow(kAutoInvEntry) == nullptr;
  TAutoInvForm* w = ShowAutoInv(main);
  if (!w) return;
  // The preview page reloads as it is shown; an open one is already shown.
  const bool onPreview = w->PageControl1->currentWidget() == w->tsView;
  w->ShowPreviewPage();
  // Switching to the page loads the list by itself. If the page was already in front nothing
  // switches, and without this call the new cached invoice would be missing from the list.
  if (onPreview) w->LoadPreviewList();
  w->FinalizeCachedInvoiceNow(cacheId, true, created);
}

void ShowInvoiceWindowForClient(TMainForm& main, int clientId) {
  if (TInvForm* w = ShowSingleInvoice(main)) w->ShowForClient(clientId);
}

void ShowSimilarInvoice(TMainForm& main, int invoiceId) {
  if (TInvForm* w = ShowSingleInvoice(main)) w->LoadFromInvoice(invoiceId);
}

QWidget* ShowNewIncomingInvoice(TMainForm& main, std::function<void()> onClosed) {
  TInvForm* w = ShowIncoming(main);
  // The window may already be open with a callback from an earlier caller. An empty argument
  // leaves that one in place.
  if (w && onClosed) w->OnClosed = std::move(onClosed);
  return w;
}

QWidget* NewIncomingFromTemplate(TMainForm& main, const TMySQLRow& row, std::function<void()> onClosed) {
  TInvForm* w = ShowIncoming(main);
  if (!w) return nullptr;
  // The callback is in place before the template is loaded, so a close during loading would
  // already find it.
  if (onClosed) w->OnClosed = std::move(onClosed);
  w->NewIncomingFromTemplate(row);
  return w;
}

QWidget* ShowIncomingInvoice(TMainForm& main, const TMySQLRow& row, std::function<void()> onClosed) {
  if (!main.FHandler) return nullptr;
  // Created directly instead of through the entry, so several incoming invoices can be open side
  // by side. As the window is new, OnClosed can be assigned without a test.
  auto* w = new TInvForm(*main.FHandler);
  w->SetIncomingMode();
  w->OnClosed = std::move(onClosed);
  main.PlaceWorkWindow(w);
  w->ShowIncomingInvoice(row);
  return w;
}

void RegisterInvoicingWindows() {
  // This name is registered twice: the factory builds the window ShowAutoInv asks for, and the
  // command below also turns it to the generation page.
  TMainForm::RegisterWindow(kAutoInvEntry, [](TMainForm& main, bool) -> QWidget* {
    return main.FHandler ? new TAutoInvForm(*main.FHandler) : nullptr;
  });
  TMainForm::RegisterCommand(kAutoInvEntry, [](TMainForm& main) {
    if (TAutoInvForm* w = ShowAutoInv(main)) w->ShowGenerationPage();
  });
  TMainForm::RegisterCommand(QStringLiteral("miElonezet"), [](TMainForm& main) {
    if (TAutoInvForm* w = ShowAutoInv(main)) w->ShowPreviewPage();
  });
  TMainForm::RegisterCommand(QStringLiteral("miVeglegesites"), [](TMainForm& main) {
    if (TAutoInvForm* w = ShowAutoInv(main)) w->ShowPrintPage();
  });
  TMainForm::RegisterCommand(QStringLiteral("miTermekek"), [](TMainForm& main) {
    if (!main.FHandler) return;
    // The dialog lives on the stack and exec() blocks, so it is gone when the command returns.
    TInvTetelForm form(*main.FHandler, &main);
    form.ShowCatalogueOnly();
    form.exec();
  });
  // The repair tools of the maintenance menu are the maker's support user's;
  // the menu says so, and so does the window as it opens.
  auto supportOnly = [](TMainForm& main) {
    if (main.IsMakerSupportUser()) return true;
    ShowErrorMessage(QStringLiteral("Ez a funkció csak a támogató felhasználó számára érhető el!"));
    return false;
  };
  // The check is captured by copy, because the local lambda ends with this function while the
  // command is kept for later clicks.
  TMainForm::RegisterCommand(QStringLiteral("miStornoKorrekciok"), [supportOnly](TMainForm& main) {
    // The handler is tested first, so without one the command ends silently and the support
    // message does not appear.
    if (!main.FHandler || !supportOnly(main)) return;
    TStornoKorrekcioForm form(*main.FHandler, &main);
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
  });
  TMainForm::RegisterCommand(QStringLiteral("miCsoportosStorno"), [supportOnly](TMainForm& main) {
    if (!main.FHandler || !supportOnly(main)) return;
    TStornoInvsForm form(*main.FHandler, &main);
    form.exec();
  });
  TMainForm::RegisterWindow(QStringLiteral("miAfaValtas"), [](TMainForm& main, bool) -> QWidget* {
    return main.FHandler ? new TAFAValtasForm(*main.FHandler) : nullptr;
  });
  TMainForm::RegisterWindow(QStringLiteral("miNyomda"), [](TMainForm& main, bool) -> QWidget* {
    return main.FHandler ? new TNyomdaForm(*main.FHandler) : nullptr;
  });
  TMainForm::RegisterCommand(QStringLiteral("miSzamlaosszesitoPotlas"), [](TMainForm& main) {
    // The support status is passed along as an argument here and does not bar the call.
    if (main.FHandler) ShowSzamlaOsszesitoPotlas(*main.FHandler, main.IsMakerSupportUser(), &main);
  });
  TMainForm::RegisterWindow(kSingleInvoiceEntry, [](TMainForm& main, bool) -> QWidget* {
    if (!main.FHandler) return nullptr;
    auto* w = new TInvForm(*main.FHandler);
    w->SetIncomingFlag(0);
    // The callback holds a reference to the main window, which therefore has to outlive this one.
    // It leads back to ViewCachedInvoice, so a cached invoice made here opens in the
    // automatic-invoicing window.
    w->FViewCachedInvoice = [&main](int cacheId) { ViewCachedInvoice(main, cacheId); };
    return w;
  });
  TMainForm::RegisterWindow(kIncomingEntry, [](TMainForm& main, bool) -> QWidget* {
    if (!main.FHandler) return nullptr;
    auto* w = new TInvForm(*main.FHandler);
    w->SetIncomingMode();
    return w;
  });
  // Goes through ShowIncoming and not straight to the window, so that the incoming mode is set on
  // a reused window too.
  TMainForm::RegisterCommand(kIncomingEntry, [](TMainForm& main) { ShowIncoming(main); });
  TMainForm::RegisterWindow(QStringLiteral("miKimaradtSzamlak"), [](TMainForm& main, bool) -> QWidget* {
    if (!main.FHandler) return nullptr;
    auto* w = new TfrmInvoiceSupplements(*main.FHandler);
    // Gives the supplements window its way to open a new invoice; without it that window would
    // build the invoice but not show it.
    w->FViewCachedInvoice = [&main](int cacheId) { ViewCachedInvoice(main, cacheId); };
    return w;
  });
}

}  // namespace ledvik
