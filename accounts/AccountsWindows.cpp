#include "accounts/AccountsWindows.h"

#include "accounts/FrmBefiz.h"
#include "ui/MainForm.h"

namespace ledvik {

void RegisterAccountsWindows() {
  // The data handler shows the payment dialog through this prompt.
  static TBefizPrompt paymentDialog;
  SetPaymentPrompt(&paymentDialog);
  // The other windows of this folder add their TMainForm::RegisterWindow or
  // RegisterCommand line here as they are written.
}

}  // namespace ledvik
