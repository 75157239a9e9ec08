#pragma once
// What an end-to-end run on the demo database prints through and answers
// with: the program's data folder in the session's, the report templates,
// the recording printer behind the print dialogs, every question answered
// Yes and the per-user values in memory.
#include "core/Constants.h"
#include "core/ReportTemplateStore.h"
#include "platform/print/RecordingPrintTarget.h"
#include "tests/invoicing/PrintStubs.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/ui/MemoryUserValues.h"

namespace ledvik::test {

struct DemoPrintRun {
  explicit DemoPrintRun(DemoSession& session)
      : folderSet((SetDataFolder(session.dir.filePath("data")), ReportTemplates().LoadAll(), true)),
        boxes({}, true),
        stubs(printer, *session.handler, *session.settings) {}
  bool folderSet;
  print::RecordingPrintTarget printer;
  MessageBoxRecorder boxes;
  PrintStubs stubs;
  MemoryUserValues values;
};

}  // namespace ledvik::test
