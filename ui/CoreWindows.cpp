#include "ui/CoreWindows.h"

#include "data/MySQLHandler.h"
#include "ui/AutoTestForm.h"
#include "ui/ErrorReportForm.h"
#include "ui/InvSettingsForm.h"
#include "ui/LuaTestForm.h"
#include "ui/MainForm.h"
#include "ui/RestorePointsForm.h"
#include "ui/ServiceForm.h"

namespace ledvik {

void RegisterCoreWindows() {
  TMainForm::RegisterWindow(QStringLiteral("miBeallitasok"), [](TMainForm& main, bool) -> QWidget* {
    return main.FHandler ? new TInvSettingsForm(*main.FHandler, main.FNoRules) : nullptr;
  });
  TMainForm::RegisterWindow(QStringLiteral("miVisszaallitasiPontok"), [](TMainForm& main, bool) -> QWidget* {
    return main.FHandler ? new TRestorePointsForm(*main.FHandler) : nullptr;
  });
  // The entry sits in the maintenance menu, open to the maker's support user
  // at the full level only; server commands need service mode besides.
  TMainForm::RegisterWindow(QStringLiteral("miSzerviz"), [](TMainForm& main, bool) -> QWidget* {
    if (!main.FHandler) return nullptr;
    return new TServiceForm(*main.FHandler, main.FServiceMode, main.FServiceMode && main.IsMakerSupportUser());
  });
  TMainForm::RegisterWindow(QStringLiteral("miHibalista"), [](TMainForm& main, bool) -> QWidget* {
    if (!main.FHandler) return nullptr;
    auto* form = new TErrorReportForm(*main.FHandler);
    form->FEditable = true;
    return form;
  });
  TMainForm::RegisterCommand(QStringLiteral("miHibabejelentes"), [](TMainForm& main) { main.miHibabejelentesClick(); });
  // The two test windows live beside the main window once made; their
  // entries are shown only in their run modes.
  TMainForm::RegisterCommand(QStringLiteral("miUnitTeszt"), [](TMainForm& main) {
    RegisterBuiltInTestChapters();
    auto* form = main.findChild<TfrmAutoTest*>();
    if (!form) form = new TfrmAutoTest(&main);
    form->show();
    form->raise();
    form->activateWindow();
  });
  TMainForm::RegisterCommand(QStringLiteral("miKiadasiTeszt"), [](TMainForm& main) {
    if (!main.FHandler) return;
    auto* form = main.findChild<TLuaTestForm*>();
    if (!form) form = new TLuaTestForm(&main.FHandler->Connection(), QString(), &main);
    form->show();
    form->raise();
    form->activateWindow();
  });
}

}  // namespace ledvik
