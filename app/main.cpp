// Ledvik's program entry: the command line copied before the application
// object takes its own options out, the log writer, the message boxes (a
// failed print's among them) and the print dialog set up, the window
// folders' registrations, then the program's spine (ui/StartUp.h), and the
// log written out.
#include "accounts/AccountsWindows.h"
#include "core/Constants.h"
#include "core/Log.h"
#include "core/LogWriter.h"
#include "core/MessageBoxes.h"
#include "core/ProgramLocale.h"
#include "core/TerminationSignals.h"
#include "core/db/ClientLibrary.h"
#include "customers/CustomersWindows.h"
#include "incoming/IncomingWindows.h"
#include "invoicing/InvoicingWindows.h"
#include "ui/CoreWindows.h"
#include "ui/FileDialogs.h"
#include "ui/PrintDialog.h"
#include "ui/PrintFailures.h"
#include "ui/ProgramIcon.h"
#include "ui/QtMessageBoxPresenter.h"
#include "ui/StartUp.h"

#include <QApplication>

using namespace ledvik;

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QApplication app(argc, argv);
  const bool translated = InstallProgramLocale(app);
  InstallProgramIcon();
  LogWriterOptions logOptions;
  logOptions.arguments = arguments;
  StartLogWriter(logOptions);  // names its file after the process id
  InstallQtMessageBoxes();
  InstallPrintFailureBoxes();
  InstallQtPrintDialog();
  InstallFileDialogs();
  QuitOnTerminationSignals([] { RequestProgramEnd(0); });
  Log(QStringLiteral("<MainForm>: LedVIK ") + VersionText() + QStringLiteral(" start"));
  if (!translated) Log(QStringLiteral("<MainForm>: the standard dialogs speak English (no qtbase_hu.qm)"));
  // Called here, not from static initialisers, so that every folder's windows
  // are in however the libraries are linked.
  RegisterCoreWindows();
  RegisterInvoicingWindows();
  RegisterAccountsWindows();
  RegisterCustomersWindows();
  RegisterIncomingWindows();

  const int exitCode = ProgramMain(arguments);

  Log(QStringLiteral("<MainForm>: exit ") + QString::number(exitCode));
  SetMessageBoxPresenter(nullptr);
  StopLogWriter();
  UnloadClientLibrary();
  return exitCode;
}
