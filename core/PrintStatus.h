#pragma once
// The current printer's spooler status and queue length as the print routines
// read them, the Hungarian text of a status, and the print dialog shown before
// printing, which the window layer provides. A printer that cannot be asked
// reads as "not available" (4096) with a job count of 0.
#include <QString>
#include <functional>

#include "platform/print/PrinterStatus.h"

namespace ledvik {

// The printer the print routines use now (empty: none chosen).
void SetCurrentPrinter(const QString& name);
QString CurrentPrinter();
// Where printer states come from: the CUPS scheduler unless replaced (tests).
void SetPrinterStateReader(std::function<print::PrinterState(const QString& printer)> reader);

int GetPrinterStatus();    // 0 ready; toner low alone also reads as 0
int GetPrinterJobCount();
QString PrinterStatusText(int status);
// Any status but 0 and toner low; a non-zero status is logged.
bool IsPrintError(int status);

// The copies the operator chose in the print dialog (1 until then).
void SetCurrentCopies(int copies);
int CurrentCopies();

// The print dialog: printer choice, "selection" enabled, no print to file,
// no page range. The windows install the implementation, which sets the
// current printer and copies when confirmed and tells the operator why
// nothing prints when it is cancelled or cannot be shown.
class IPrintDialog {
 public:
  virtual ~IPrintDialog() = default;
  virtual bool Execute() = 0;  // true when the operator confirmed
};
void SetPrintDialog(IPrintDialog* dialog);
bool ExecutePrintDialog();  // false when no dialog is installed (logged)
// For prints the answer does not stop (cash-desk documents): the dialog only
// chooses the printer, and a cancel is not announced as a stopped print.
void ExecutePrintDialogForPrinterChoice();
// Whether the dialog shown now stops its print when cancelled.
bool PrintDialogCancelStops();

}  // namespace ledvik
