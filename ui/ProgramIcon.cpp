#include "ui/ProgramIcon.h"

#include <QApplication>

// The icon lives in a static library: referenced here so it registers.
static void InitProgramIcon() { Q_INIT_RESOURCE(ProgramIcon); }

namespace ledvik {

QIcon ProgramIcon() {
  static const bool registered = (InitProgramIcon(), true);
  (void)registered;
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/ledvik_48.png"), QSize(48, 48));
  icon.addFile(QStringLiteral(":/icons/ledvik_256.png"), QSize(256, 256));
  return icon;
}

void InstallProgramIcon() {
  QApplication::setWindowIcon(ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("ledvik"));
}

}  // namespace ledvik
