#pragma once
// The program's master/detail page build, which the invoice, statement and
// list reports share: the report title and the master header, then per row
// the band "MasterData1" where a new group starts (always before the first
// row) and the band "DetailData1", then the master footer and the report
// summary. Each band resolves its variables with the row's index. Page
// headers and footers are the engine's (ReportRun places them itself).
#include <functional>

#include "platform/report/ReportEngine.h"

namespace ledvik::report {

// startsGroup(row) is asked for every row after the first: true when a
// "MasterData1" band goes before it. Without a test there is one group.
void BuildMasterDetailPages(ReportRun& run, int rowCount, const std::function<bool(int row)>& startsGroup = {});

}  // namespace ledvik::report
