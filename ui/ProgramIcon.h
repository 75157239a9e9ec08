#pragma once
// The program's own icon (a sheet with a paid mark), in every title bar and
// in the desktop entry (resources/desktop/ledvik.desktop).
#include <QIcon>

namespace ledvik {

QIcon ProgramIcon();
// Makes it the icon of every window the application shows.
void InstallProgramIcon();

}  // namespace ledvik
