#include "customers/CustomersWindows.h"

#include "ui/MainForm.h"

namespace ledvik {

void RegisterCustomersWindows() {
  // None of this folder's windows is written yet; each adds its
  // TMainForm::RegisterWindow or RegisterCommand line here.
}

}  // namespace ledvik
