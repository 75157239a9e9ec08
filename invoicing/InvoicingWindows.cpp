#include "invoicing/InvoicingWindows.h"

#include "data/MySQLHandler.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/InvTetelForm.h"
#include "invoicing/InvoiceRepairForms.h"
#include "core/MessageBoxes.h"
#include "invoicing/NyomdaForm.h"
#include "invoicing/SzamlaOsszesitoPotlasForm.h"
#include "ui/MainForm.h"

namespace ledvik {

namespace {
// The automatic-invoicing window is one window behind three entries: it is
// kept under the first, and each entry shows it on its own page.
const QString kAutoInvEntry = QStringLiteral("miGeneralas");

TAutoInvForm* ShowAutoInv(TMainForm& main) {
  return qobject_cast<TAutoInvForm*>(main.ShowWorkWindow(kAutoInvEntry));
}
}  // namespace

void RegisterInvoicingWindows() {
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
  TMainForm::RegisterCommand(QStringLiteral("miStornoKorrekciok"), [supportOnly](TMainForm& main) {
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
    if (main.FHandler) ShowSzamlaOsszesitoPotlas(*main.FHandler, main.IsMakerSupportUser(), &main);
  });
}

}  // namespace ledvik
