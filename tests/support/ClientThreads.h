#pragma once
// The client library's per-thread set-up and tear-down for tests that race
// connections in threads: call ClientThreadCall("mysql_thread_init") first in
// each thread and ClientThreadCall("mysql_thread_end") last.
#include "core/db/ClientLibrary.h"

namespace ledvik::test {

inline void ClientThreadCall(const char* name) {
  if (auto* f = reinterpret_cast<int (*)()>(ResolveClientProc(name))) f();
}

}  // namespace ledvik::test
