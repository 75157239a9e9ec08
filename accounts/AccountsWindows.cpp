#include "accounts/AccountsWindows.h"

#include "ui/MainForm.h"

namespace ledvik {

void RegisterAccountsWindows() {
  // None of this folder's windows is written yet; each adds its
  // TMainForm::RegisterWindow or RegisterCommand line here.
}

}  // namespace ledvik
