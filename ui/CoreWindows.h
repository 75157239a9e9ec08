#pragma once
// The application core's own work windows and dialogs (settings, restore
// points, service, bug list and report, the built-in test windows) register
// their menu entries with the main window here, in one explicit call the
// program's entry makes, like every window folder does.

namespace ledvik {

void RegisterCoreWindows();

}  // namespace ledvik
