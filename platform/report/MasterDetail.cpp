/*
 * Drives a report run through a fixed order of bands; with no rows, the title, header, footer and
 * summary still come out.
 */
#include "platform/report/MasterDetail.h"

namespace ledvik::report {

void BuildMasterDetailPages(ReportRun& run, int rowCount, const std::function<bool(int row)>& startsGroup) {
  run.newPage();
  run.showBand(BandType::ReportTitle);
  run.showBand(BandType::MasterHeader);
  for (int row = 0; row < rowCount; ++row) {
    // Row 0 never reaches startsGroup, so the test may look at row - 1.
    if (row == 0 || (startsGroup && startsGroup(row))) run.showBand(QStringLiteral("MasterData1"), row);
    run.showBand(QStringLiteral("DetailData1"), row);
  }
  run.showBand(BandType::MasterFooter);
  run.showBand(BandType::ReportSummary);
}

}  // namespace ledvik::report
