#include "customers/CustomersWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>

#include "customers/CityForm.h"
#include "customers/PartnersForm.h"
#include "customers/ServicePackageForm.h"
#include "data/MySQLHandler.h"
#include "ui/MainForm.h"

namespace ledvik {

namespace {
const QString kPartnersEntry = QStringLiteral("miPartnerek");
// The group settlement, where partners dragged from the list are dropped.
const QString kSettlementEntry = QStringLiteral("miCsoportosKiegyenlites");
}

TPartnersForm* OpenPartnersForPick(TMainForm& main, bool supplier, std::function<void(TMySQLRow*)> picked) {
  if (!main.FHandler) return nullptr;
  if (TPartnersForm* open = PartnersForm()) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(open->parentWidget())) frame->close();
    open->close();
  }
  auto* partners = new TPartnersForm(*main.FHandler, main.HasFullRight(QLatin1Char('e')));
  partners->SetSupplierMode(supplier);
  partners->OnPartnerPicked = std::move(picked);
  // One partners window at a time: "Partnerek..." shows this one.
  main.AdoptWorkWindow(kPartnersEntry, partners);
  main.PlaceWorkWindow(partners);
  return partners;
}

void RegisterCustomersWindows() {
  TMainForm::RegisterWindow(kPartnersEntry, [](TMainForm& main, bool editable) -> QWidget* {
    if (!main.FHandler) return nullptr;
    auto* partners = new TPartnersForm(*main.FHandler, editable);
    partners->SetSupplierMode(false);
    partners->FDropTarget = [&main] { return main.WorkWindow(kSettlementEntry); };
    return partners;
  });
  // An open window (a pick window of the invoice window too) is switched
  // back to the partner list and shown.
  TMainForm::RegisterCommand(kPartnersEntry, [](TMainForm& main) {
    if (TPartnersForm* open = PartnersForm(); open && open->SupplierListMode) {
      open->SetSupplierMode(false);
      if (open->PageControl1->currentWidget() == open->tsList) open->LoadList();
    }
    main.ShowWorkWindow(kPartnersEntry);
  });
  // The main window refuses "Települések..." itself while Nodrel owns the cities.
  TMainForm::RegisterWindow(QStringLiteral("miTelepulesek"), [](TMainForm& main, bool editable) -> QWidget* {
    return main.FHandler ? new TCityForm(*main.FHandler, editable) : nullptr;
  });
  TMainForm::RegisterWindow(QStringLiteral("miCsomagok"), [](TMainForm& main, bool editable) -> QWidget* {
    return main.FHandler ? new TSzolgaltatasCsomagForm(*main.FHandler, editable) : nullptr;
  });
}

}  // namespace ledvik
