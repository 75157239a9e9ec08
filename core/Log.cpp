#include "core/Log.h"

#include <cstdio>

namespace ledvik {

// Stand-in until the log writer thread is in place: lines go to stderr only
// when LEDVIK_LOG_STDERR is set.
void Log(const QString& text) {
  static const bool toStderr = qEnvironmentVariableIsSet("LEDVIK_LOG_STDERR");
  if (toStderr) std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

}  // namespace ledvik
