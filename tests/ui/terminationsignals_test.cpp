// A termination signal ends the program wherever it waits: also in a modal
// dialog before the main loop runs, where QCoreApplication::quit does nothing.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

#include <csignal>

#include "core/TerminationSignals.h"
#include "ui/StartUp.h"

namespace ledvik {
namespace {

TEST(TerminationSignals, EndAModalDialogBeforeTheMainLoopRuns) {
  QuitOnTerminationSignals([] { RequestProgramEnd(0); });
  QDialog dialog;
  QTimer::singleShot(0, [] { ::raise(SIGTERM); });
  // Should the signal go unheard, the dialog is accepted later so the test fails instead of hanging.
  QTimer::singleShot(10000, &dialog, &QDialog::accept);
  EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
  EXPECT_TRUE(ProgramEndRequested());
  EXPECT_EQ(RequestedExitCode(), 0);
  ResetProgramEnd();
}

}  // namespace
}  // namespace ledvik
