#pragma once
// Prints prepared pages on a QPrinter (a printer or file the print dialog
// chose) with the report's own page size, edge to edge. Pages are 0-based,
// empty for all; false with a message when the printer cannot be opened.
#include "platform/report/ReportEngine.h"

class QPrinter;

namespace ledvik::print {

bool printToQPrinter(const report::PreparedReport& report, QPrinter& printer, const QList<int>& pages = {},
                     QString* error = nullptr);

}  // namespace ledvik::print
