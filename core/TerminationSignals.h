#pragma once
// Turns SIGINT and SIGTERM into a normal quit of the event loop, so an
// interrupted program still runs its ordered shut-down (log lines written,
// files closed). Install once, after the application object exists.
namespace ledvik {

void QuitOnTerminationSignals();

}  // namespace ledvik
