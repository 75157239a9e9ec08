#pragma once
// What an end-to-end run on the demo database prints through and answers
// with: the month-end's print set-up (local mode, the program's data folder
// in the session's, the report templates, Qt's print dialog confirmed and a
// queue of the test scripts' CUPS scheduler), every question answered Yes
// and the per-user values in memory. Make it after LEDVIK_REQUIRE_TEST_CUPS().
#include "tests/invoicing/CupsDemoRun.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/ui/MemoryUserValues.h"

namespace ledvik::test {

struct DemoPrintRun {
  explicit DemoPrintRun(DemoSession& session, CupsQueue::Kind kind = CupsQueue::Kind::Stock)
      : cups(session, kind), boxes({}, true) {}
  CupsDemoRun cups;
  MessageBoxRecorder boxes;
  MemoryUserValues values;
};

}  // namespace ledvik::test
