#pragma once
// The program's spine from process start to process end: the entry routine
// (instance number, client library, single instance, the shared objects, the
// main window and its message loop, the orderly finalisation), the command
// line's login and mode switches, and the exit clean-up of the data folder.
// The main window's own start-up steps are TMainForm::FormCreate.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ledvik {

struct TLoginChoice;

// True when a parameter begins with "/LOGIN:" in any letter case.
bool HasLoginSwitch(const QStringList& arguments);
// user, password, server, SSH port ("5012" when missing), tunnel word
// ("nossl" when "/NOSSL" stands anywhere, else "ssl").
QStringList ParseLoginSwitch(const QStringList& arguments);

// The login dialog the start-up shows (TLoginForm unless a test sets its own).
using LoginDialog = std::function<bool(TLoginChoice& choice, QWidget* parent)>;
LoginDialog& StartUpLoginDialog();

// Ends the program with the code: the running loop exits at once; before the
// loop runs the request is kept, long steps stop, and the entry does not
// start the loop. A modal dialog opened meanwhile counts as cancelled.
void RequestProgramEnd(int exitCode);
bool ProgramEndRequested();
int RequestedExitCode();
void ResetProgramEnd();  // tests

// The exit clean-up: removes from the data folder the files the program
// writes there (libraries, key copies, logs, certificates, pictures, version
// files, tunnel links, fonts) that no running copy holds: this copy's files
// but keepFile (this run's log), other copies' files only when that copy no
// longer runs, and shared files only when no other copy runs. Answers the
// names removed.
struct CleanUpFacts {
  QString ownInstance;
  qint64 ownProcessId = 0;
  QStringList runningInstances;                 // every running copy, this one included
  std::function<bool(qint64 pid)> processAlive;  // for the per-process logs
};
QStringList CleanUpDataFolder(const QString& folder, const QString& keepFile, const CleanUpFacts& facts);
CleanUpFacts CurrentCleanUpFacts();

// The entry routine; arguments as the process got them (program path first,
// copied before the application object strips its own options).
int ProgramMain(const QStringList& arguments);

}  // namespace ledvik
