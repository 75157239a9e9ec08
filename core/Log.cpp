#include "core/Log.h"

#include "core/LogWriter.h"

#include <cstdio>
#include <shared_mutex>

namespace ledvik {

namespace {
std::shared_mutex routeMutex;
TLogWriterThread* routedWriter = nullptr;
}  // namespace

namespace detail {
void RouteLogTo(TLogWriterThread* writer) {
  std::unique_lock lock(routeMutex);
  routedWriter = writer;
}
}  // namespace detail

// Without a running writer (tools, tests that start none) lines go to stderr
// when LEDVIK_LOG_STDERR is set, and nowhere otherwise.
void Log(const QString& text) {
  {
    std::shared_lock lock(routeMutex);
    if (routedWriter) {
      routedWriter->Log(text);
      return;
    }
  }
  static const bool toStderr = qEnvironmentVariableIsSet("LEDVIK_LOG_STDERR");
  if (toStderr) std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

}  // namespace ledvik
