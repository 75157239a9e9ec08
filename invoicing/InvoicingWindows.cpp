#include "invoicing/InvoicingWindows.h"

#include "ui/MainForm.h"

namespace ledvik {

void RegisterInvoicingWindows() {
  // None of this folder's windows is written yet; each adds its
  // TMainForm::RegisterWindow or RegisterCommand line here.
}

}  // namespace ledvik
