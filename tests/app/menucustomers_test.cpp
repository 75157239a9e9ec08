// The customers workflow an operator starts from the main window's menus on
// the demo database as scripts/run makes it, offscreen: "Partnerek..." opens
// the partners window, where a new partner is entered (its phone number as
// the field takes it: digits and "+"), given a contract with its duration
// from the list the installation offers, a continuous 10 % discount, the
// router rental as an extra service and a one-off call-out of two; next
// month's run in "Generálás" bills it all on one invoice, whose lines and
// totals are the ones an operator reckons by hand, and its finalisation puts
// that total on the payer's account.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>

#include <cmath>

#include "customers/AddItemOnceForm.h"
#include "customers/PartnersForm.h"
#include "data/CachedInvoice.h"
#include "data/DbInvoiceLookups.h"
#include "data/InvoiceSettings.h"
#include "data/invoices/InvoiceCache.h"
#include "tests/app/MainMenuDesk.h"
#include "tests/support/NextDialog.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

using test::MainMenuDesk;
using MenuCustomers = test::MainMenuTest;

TEST_F(MenuCustomers, ANewPartnersContractWithADiscountAServiceAndAOneOffItemIsBilledNextMonth) {
  MainMenuDesk& desk = this->desk();
  auto* w = desk.Start<TPartnersForm>("miPartnerek");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(desk.WaitFor([w] { return w->tsPartner->cbCity->count() > 0; }));  // its first load

  // The partner.
  w->miNewItemClick();
  w->tsPartner->edPartnerName->setText(QStringLiteral("Fekete Márton"));
  w->tsPartner->edAddress->setText(QStringLiteral("Duna utca 5."));
  w->tsPartner->edPhone->setText(QStringLiteral("+36301234567"));
  w->tsPartner->cbCity->setCurrentIndex(
      w->tsPartner->cbCity->findText(QStringLiteral("Szentendre"), Qt::MatchContains));
  w->ControlHandlerTimerTimer();
  desk.boxes.Clear();
  w->btnOKClick();
  ASSERT_EQ(w->PageControl1->currentWidget(), w->tsList) << desk.BoxesSoFar().toStdString();
  const int client = w->FSelectedId;
  ASSERT_GT(client, 0);
  EXPECT_EQ(desk.Text(Sql("SELECT phone FROM clients WHERE id = %1", {client})), "+36301234567");

  // Its contract for a year from today: "Giga Net 1000 (1 év hűség)", 8 990 Ft a month at 5 %.
  w->miEditItemClick();
  ASSERT_EQ(w->PageControl1->currentWidget(), w->tsData);
  w->pgPartners->setCurrentWidget(w->tsLocations);
  w->ControlHandlerTimerTimer();
  ASSERT_TRUE(w->tsLocations->btnNewContract->isEnabled());
  w->tsLocations->btnNewContract->click();
  ASSERT_TRUE(w->tsLocations->FNewContract);
  w->tsLocations->edCTRNR->setText(QStringLiteral("SZ-2026/9001"));
  w->tsLocations->edCtrAddress->setText(QStringLiteral("2000 Szentendre, Duna utca 5."));
  ASSERT_GE(w->tsLocations->cbCtrDuration->findData(12), 0) << "the installation offers no twelve-month contract";
  w->tsLocations->cbCtrDuration->setCurrentIndex(w->tsLocations->cbCtrDuration->findData(12));
  ASSERT_GE(w->tsLocations->cbCtrPackage->findData(9), 0) << "no package of a year's loyalty offered";
  w->tsLocations->cbCtrPackage->setCurrentIndex(w->tsLocations->cbCtrPackage->findData(9));
  w->ControlHandlerTimerTimer();
  desk.boxes.Clear();
  w->tsLocations->btnSaveCtr2->click();
  const int location = desk.Int(Sql("SELECT location_id FROM locations WHERE client_id = %1 AND ctr_nr = 'SZ-2026/9001' "
                                    "AND package_id = 9 AND status = 'installed'",
                                    {client}));
  ASSERT_GT(location, 0) << desk.BoxesSoFar().toStdString();

  // The contract opened again from the list, found by its number.
  if (w->PageControl1->currentWidget() != w->tsList) w->PageControl1->setCurrentWidget(w->tsList);
  w->edSearch->setText(QStringLiteral("SZ-2026/9001"));
  w->pSearch->show();
  w->ApplyFilter();
  ASSERT_EQ(w->vsList->model()->rowCount(), 1);
  const QModelIndex partner = w->vsList->model()->index(0, 0);
  ASSERT_EQ(w->vsList->model()->rowCount(partner), 1);
  w->vsList->setCurrentIndex(w->vsList->model()->index(0, 0, partner));
  w->miEditItemClick();
  ASSERT_EQ(w->tsLocations->FCurrentLocationId, location);

  // A continuous 10 % discount, saved with the contract.
  w->tsLocations->pgCtr->setCurrentWidget(w->tsLocations->TabSheet1);
  w->tsLocations->TabSheet1->miNewDiscountClick();
  w->tsLocations->TabSheet1->cbDiscountLength->setCurrentIndex(0);
  w->tsLocations->TabSheet1->cbDiscountKind->setCurrentIndex(1);
  w->tsLocations->TabSheet1->edDiscountValue->setText(QStringLiteral("10"));
  w->tsLocations->TabSheet1->meDiscountComment->setPlainText(QStringLiteral("Hűség"));
  w->tsLocations->TabSheet1->tDiscountControlsTimer();
  w->tsLocations->TabSheet1->btnSaveCtr3->click();
  ASSERT_EQ(desk.Text(Sql("SELECT CONCAT(discount_flag, discount_type, discount_value) FROM inv_location_discounts "
                          "WHERE location_id = %1",
                          {location})),
            "Tprecent10.00")
      << desk.BoxesSoFar().toStdString();

  // The router rental (990 Ft at 27 %) as an extra service; a call-out of two at 5 000 Ft, 27 %.
  w->tsLocations->pgCtr->setCurrentWidget(w->tsLocations->Items->TabSheet2);
  for (int i = 0; i < w->tsLocations->Items->lbItems->count(); ++i)
    if (w->tsLocations->Items->lbItems->item(i)->text().startsWith(QStringLiteral("Wi-Fi router bérleti díja")))
      w->tsLocations->Items->lbItems->setCurrentRow(i);
  w->tsLocations->Items->tItemsControlHandlerTimer();
  w->tsLocations->Items->btnAddToList->click();
  ASSERT_EQ(w->tsLocations->Items->lbInvItems->count(), 1);
  test::AnswerNextDialog<TAddItemOnceForm>([](TAddItemOnceForm& d) {
    d.edPiece->setText(QStringLiteral("2"));
    d.edName->setText(QStringLiteral("Kiszállás"));
    d.edMertekegyseg->setText(QStringLiteral("alkalom"));
    d.edPrice->setText(QStringLiteral("5000"));
    d.edAFA->setValue(27);
    d.btnOk->click();
  });
  w->tsLocations->Items->btnAddItemOnceClick();
  ASSERT_EQ(w->tsLocations->Items->lbItemsOnce->count(), 1);
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Error).isEmpty()) << desk.BoxesSoFar().toStdString();
  desk.Close(w);

  // Next month's run: one invoice of the rest of this month and the whole of the next.
  ASSERT_TRUE(desk.Choose("miGeneralas"));
  auto* form = desk.Opened<TAutoInvForm>("miGeneralas");
  ASSERT_NE(form, nullptr);
  const QDate today = QDate::currentDate(), next = today.addMonths(1);
  test::GenerateMonth(*form, next);
  std::vector<std::unique_ptr<TCachedInvoice>> cached;
  ASSERT_TRUE(desk.Handler().InvoiceCache().LoadCachedInvoices(cached, 0));
  TCachedInvoice* invoice = nullptr;
  for (const auto& c : cached)
    if (c->IntAt(cached_col::kLocationId) == location) invoice = c.get();
  ASSERT_NE(invoice, nullptr) << desk.BoxesSoFar().toStdString();
  const QDate lastDay(next.year(), next.month(), next.daysInMonth());
  EXPECT_EQ(invoice->GetPeriodStart(), today);
  EXPECT_EQ(invoice->GetPeriodEnd(), lastDay);

  // By hand: the package for the days left of this month and for the next,
  // 10 % of both off, the service for both months (a monthly service of its
  // own catalogue price, counted by calendar months as the package's months
  // are: this month's part is billed now or never), the call-out twice.
  DbInvoiceLookups lookups(desk.Conn());
  const InvoiceContext ctx{InvoiceSettingsFrom(desk.Handler().Settings()), &lookups};
  const int daysLeft = today.daysInMonth() - today.day() + 1;
  const double thisMonth = std::round(8990.0 * daysLeft / today.daysInMonth() * 100) / 100;
  QStringList lines;
  double net = 0;
  for (int i = 0; i < invoice->ItemCount(); ++i) {
    const TInvItem* item = invoice->GetItem(i);
    const double amount = item->GetNetAmount(ctx.settings, invoice->GetPeriodStart(), invoice->GetPeriodEnd());
    net += amount;
    lines << QString::number(amount, 'f', 2) + QStringLiteral(" @") + QString::number(item->GetVatRate(ctx, *invoice));
  }
  lines.sort();
  const double discount = std::round((8990 + thisMonth) * 10) / 100;  // one line for the whole period
  const QStringList expected = [&] {
    QStringList e{QStringLiteral("8990.00 @5"), QString::number(thisMonth, 'f', 2) + QStringLiteral(" @5"),
                  QString::number(-discount, 'f', 2) + QStringLiteral(" @5"), QStringLiteral("1980.00 @27"),
                  QStringLiteral("10000.00 @27")};
    e.sort();
    return e;
  }();
  EXPECT_EQ(lines, expected) << desk.BoxesSoFar().toStdString();
  const double package = 8990 + thisMonth - discount;
  EXPECT_NEAR(net, package + 1980 + 10000, 0.005);
  const double gross = package * 1.05 + (1980 + 10000) * 1.27;
  EXPECT_NEAR(invoice->GetGrossTotal(ctx), gross, 0.02);
  for (int i = 0; i < invoice->ItemCount(); ++i) {
    const TInvItem* item = invoice->GetItem(i);
    if (item->FName.startsWith(QStringLiteral("Wi-Fi router"))) {
      EXPECT_EQ(item->FStartDate, today);
      EXPECT_EQ(item->FEndDate, lastDay);
    }
  }

  // Finalised, the invoice adds its total, whole forints, to what the payer owes.
  form->tsPrint->FCollectionChooser = [&desk](const QString& suggested, const QString&) {
    return desk.session.dir.filePath(QFileInfo(suggested).fileName());
  };
  const int before = desk.Balance(client);
  test::FinaliseMonth(*form, desk.BoxesSoFar());
  const int total = desk.Int(Sql("SELECT sum FROM inv_main_header WHERE location_id = %1 AND storno = 0", {location}));
  EXPECT_NEAR(total, gross, 1.0);
  EXPECT_EQ(desk.Text(Sql("SELECT CONCAT(mennyiseg, '|', netto) FROM inv_header_items i JOIN inv_main_header h "
                          "ON h.inv_id = i.inv_id WHERE h.location_id = %1 AND i.nev LIKE 'Wi-Fi router%'",
                          {location})),
            QStringLiteral("2 hó|1980.00"));
  EXPECT_EQ(desk.Balance(client), before - total);
}

}  // namespace
