#pragma once
// The print dialog the program shows before printing: Qt's own dialog over
// the CUPS printers, printer and copies chosen, no print to file and no page
// range (the print routines give the pages). A confirmed dialog makes its
// printer and copies the current ones; a cancelled one says that nothing was
// printed (unless the print goes on regardless), and with no printer at all
// the operator is told why instead of seeing the dialog.
#include "core/PrintStatus.h"

#include <functional>

class QPrintDialog;

namespace ledvik {

class TQtPrintDialog : public IPrintDialog {
 public:
  bool Execute() override;
  // Called with the dialog before it is shown (tests answer it from here).
  std::function<void(QPrintDialog&)> onShow;
};

// Installs one dialog for the program and makes CUPS's default printer the
// current one while none is chosen.
void InstallQtPrintDialog();
TQtPrintDialog& ProgramPrintDialog();

inline constexpr const char* kPrintCancelledText = "A nyomtatás elmaradt, mert a nyomtatási ablakot bezárta.";

}  // namespace ledvik
