#pragma once
// Turns SIGINT and SIGTERM into a normal quit of the event loop, so an
// interrupted program still runs its ordered shut-down (log lines written,
// files closed). Install once, after the application object exists.
// QCoreApplication::quit does nothing before the main loop runs (a modal
// login dialog, the connect steps), so the program passes its own way to end
// every running loop and be asked to stop; without one, quit is used.
#include <functional>

namespace ledvik {

void QuitOnTerminationSignals(std::function<void()> endProgram = {});

}  // namespace ledvik
