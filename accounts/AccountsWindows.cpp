/*
 * Connects the accounts windows to the main window through factories keyed by menu entry, plus
 * hooks for invoice search and barcodes. RegisterAccountsWindows has to run before the other
 * functions here can open anything, since they go through ShowWorkWindow with the same key.
 * Factories answer null while the main window has no data handler, and that null travels back to
 * the callers, which then do nothing.
 */
#include "accounts/AccountsWindows.h"

#include <QDate>
#include <QPushButton>

#include "accounts/AFAKigyujtesForm.h"
#include "accounts/AtvezetesekForm.h"
#include "accounts/CSVForm.h"
#include "accounts/CsopBeszForm.h"
#include "accounts/DebugEgyenlegForm.h"
#include "accounts/FolyoSzamlakForm.h"
#include "accounts/FrmBefiz.h"
#include "accounts/FrmExport.h"
#include "accounts/KintlevosegekForm.h"
#include "accounts/NotificationsForm.h"
#include "accounts/PayedInAdminForm.h"
#include "data/MySQLHandler.h"
#include "ui/MainForm.h"

namespace ledvik {

namespace {
const QString kAccountsEntry = QStringLiteral("miFolyoszamlak");
const QString kTransfersEntry = QStringLiteral("miAtvezetesek");
}  // namespace

TFolyoSzamlakForm* ShowAccountsWindow(TMainForm& main) {
  return qobject_cast<TFolyoSzamlakForm*>(main.ShowWorkWindow(kAccountsEntry));
}

void LocateInvoiceInAccounts(TMainForm& main, int serial, int kind, const QDate& issueDate) {
  // Must be read before ShowAccountsWindow, which may create the window; afterwards a new window
  // could not be told from an old one.
  const bool existed = FolyoSzamlakForm() != nullptr;
  TFolyoSzamlakForm* accounts = ShowAccountsWindow(main);
  if (!accounts) return;
  accounts->LocateInvoice(serial, kind, issueDate);
  // A new window's first load opens the located invoice.
  if (existed) accounts->ShowLocatedInvoice();
}

void RegisterAccountsWindows() {
  // The data handler shows the payment dialog through this prompt.
  static TBefizPrompt paymentDialog;
  // The prompt is static, so the pointer handed over here stays valid after this function returns.
  SetPaymentPrompt(&paymentDialog);

  TMainForm::RegisterWindow(kAccountsEntry, [](TMainForm& main, bool) -> QWidget* {
    if (!main.FHandler) return nullptr;
    auto* accounts = new TFolyoSzamlakForm(*main.FHandler);
    // With the accounts window as context, the connection ends when that window is destroyed. The
    // lambda holds main by reference, so main has to outlive it.
    QObject::connect(accounts->AccountPage->btnBefizAtvezetes, &QPushButton::clicked, accounts,
                     [&main] { main.ShowWorkWindow(kTransfersEntry); });
    return accounts;
  });
  TMainForm::RegisterWindow(kTransfersEntry, [](TMainForm& main, bool) -> QWidget* {
    if (!main.FHandler) return nullptr;
    auto* transfers = new TAtvezetesekForm(*main.FHandler);
    // The accounts window is looked up at each call, so one opened or closed later is still seen
    // correctly.
    transfers->FAccountsWindow = []() -> QWidget* { return FolyoSzamlakForm(); };
    return transfers;
  });
  TMainForm::RegisterWindow(QStringLiteral("miKintlevosegek"), [](TMainForm& main, bool editable) -> QWidget* {
    return main.FHandler ? new TKintlevosegekForm(*main.FHandler, editable) : nullptr;
  });
  TMainForm::RegisterWindow(QStringLiteral("miErtesitesek"), [](TMainForm& main, bool) -> QWidget* {
    return main.FHandler ? new TNotificationsForm(*main.FHandler) : nullptr;
  });
  RegisterCSVFormWindow();
  TMainForm::RegisterCommand(QStringLiteral("miExportok"), [](TMainForm& main) {
    if (!main.FHandler) return;
    // A command rather than a window: the dialog lives on the stack and is gone once exec returns.
    TfrmExport dialog(*main.FHandler, &main);
    dialog.exec();
  });
  TMainForm::RegisterWindow(QStringLiteral("miPenztariBefizetesek"), [](TMainForm& main, bool) -> QWidget* {
    return main.FHandler ? new TPayedInAdminForm(*main.FHandler) : nullptr;
  });
  TMainForm::RegisterWindow(QStringLiteral("miAfaKigyujtes"), [](TMainForm& main, bool) -> QWidget* {
    return main.FHandler ? new TAFAKigyujtesForm(*main.FHandler) : nullptr;
  });
  TMainForm::RegisterWindow(QStringLiteral("miFolyoszamlaHibak"), [](TMainForm& main, bool) -> QWidget* {
    return main.FHandler ? new TDebugEgyenlegForm(*main.FHandler) : nullptr;
  });
  TMainForm::RegisterWindow(QStringLiteral("miCsopBesz"), [](TMainForm& main, bool) -> QWidget* {
    return main.FHandler ? new TCsopBeszForm(*main.FHandler) : nullptr;
  });
  TMainForm::RegisterMainFormHook([](TMainForm& main) {
    main.FLocateInvoice = [&main](const QString& number, int kind, const QString& issueDate) {
      // The first ten characters drop a time part: "2024-03-15 08:30:00" is read as 2024-03-15.
      // Text that is no ISO date gives an invalid QDate, and a number that does not parse gives
      // serial 0.
      LocateInvoiceInAccounts(main, number.toInt(), kind, QDate::fromString(issueDate.left(10), Qt::ISODate));
    };
    main.FOpenByBarcode = [&main](const QString& code) {
      if (TFolyoSzamlakForm* accounts = ShowAccountsWindow(main)) accounts->OpenByBarcode(code);
    };
  });
}

}  // namespace ledvik
