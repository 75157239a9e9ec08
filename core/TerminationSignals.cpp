/*
 * Signals are handed to the event loop through a non-blocking pipe: the handler writes one byte,
 * and a QSocketNotifier on the read end empties the pipe and calls endProgram as ordinary code,
 * outside the handler.
 */
#include "core/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ledvik {

namespace {

int signalPipe[2] = {-1, -1};

// Only write(2) here: it is safe inside a signal handler; the event loop does the rest.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void QuitOnTerminationSignals(std::function<void()> endProgram) {
  // A second call changes nothing: the endProgram of the first successful call stays.
  if (signalPipe[0] >= 0 || !QCoreApplication::instance()) return;
  if (!endProgram) endProgram = [] { QCoreApplication::quit(); };
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read,
                                       QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [endProgram] {
    char bytes[16];
    // Emptied first, as a byte left unread would wake the notifier again.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    endProgram();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace ledvik
