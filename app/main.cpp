// Ledvik's program entry. The start-up sequence grows here as the core lands;
// whatever path ends the program goes through the one shut-down at the end.
#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "core/Log.h"
#include "core/LogWriter.h"
#include "core/MessageBoxes.h"
#include "core/TerminationSignals.h"
#include "core/ui/QtMessageBoxPresenter.h"

#include <QApplication>
#include <QLabel>

using namespace ledvik;

namespace {

int Run(QApplication& app) {
  QString error;
  if (!InstallConfig::LoadCurrent(&error)) {
    Log(QStringLiteral("<MainForm>: ") + error);
    ShowErrorMessage(error);
    return 1;
  }
  QLabel label(QStringLiteral("Ledvik ") + VersionText());
  label.setObjectName(QStringLiteral("lblVersion"));
  label.show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  LogWriterOptions logOptions;
  logOptions.arguments = arguments;
  StartLogWriter(logOptions);  // names its file after the process id
  ApplyInstanceSwitch(arguments);
  InstallQtMessageBoxes();
  QuitOnTerminationSignals();
  Log(QStringLiteral("<MainForm>: LedVIK ") + VersionText() + QStringLiteral(" start, instance ") +
      InstanceText());

  const int exitCode = Run(app);

  Log(QStringLiteral("<MainForm>: exit ") + QString::number(exitCode));
  SetMessageBoxPresenter(nullptr);
  StopLogWriter();
  return exitCode;
}
