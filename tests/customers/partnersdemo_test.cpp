// End to end on the demo database, offscreen: a new partner is entered in the
// partners window, given a contract on its contracts page, found again by the
// contract's number, and the next month's generation bills the contract; and
// a demo contract given a discount, an extra service and a one-off item
// through the window is billed for them by the next month's generation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>

#include "core/SystemSettings.h"
#include "core/net/TAgentClient.h"
#include "customers/AddItemOnceForm.h"
#include "customers/PartnersForm.h"
#include "data/DbInvoiceLookups.h"
#include "data/InvoiceSettings.h"
#include "data/clients/PartnerList.h"
#include "data/invoices/InvoiceCache.h"
#include "invoicing/AutoInvForm.h"
#include "core/Constants.h"
#include "tests/invoicing/DemoMonth.h"
#include "customers/PartnerRules.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

// The window shown as the menu opens it, with every partner listed.
void ShowEveryPartner(TPartnersForm& w) {
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.resize(1100, 700);
  w.show();
  w.chkLoadAll->setChecked(true);
  QApplication::processEvents();
  w.LoadList();
}

// The demo database with the partners window's rights, questions answered
// Yes; no agent answers: as after the program's connect, a refused
// connection is a failure, not an exception.
class PartnersWindowDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    owned = std::make_unique<test::DemoSession>(QStringLiteral("k1demo"));
    const QString failed = session().Open(QStringLiteral("EQXY"));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    SetSharedSettings(session().settings.get());
    TAgentClient::SetIgnoreSocketError(true);
  }
  void TearDown() override {
    TAgentClient::SetIgnoreSocketError(false);
    SetSharedSettings(nullptr);
  }
  test::DemoSession& session() { return *owned; }
  std::unique_ptr<test::DemoSession> owned;
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes{std::initializer_list<bool>{}, true};
};

// The demo partners' telephones keep the rule of the partner form, so that
// an operator can save a demo partner as it stands.
TEST(PartnersDemo, TheDemoTelephonesKeepThePartnerFormsRule) {
  LEDVIK_REQUIRE_TEST_SERVER();
  test::DemoSession session(QStringLiteral("k3demo"));
  const QString failed = session.Open(QStringLiteral("EQXY"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  const auto phones = session.conn.Select(TSql("SELECT name, phone, com_phone FROM clients"));
  ASSERT_TRUE(phones && phones->RowCount() > 0);
  for (const auto& row : phones->Rows()) {
    EXPECT_TRUE(IsValidPhoneList(TextAt(row.get(), 1))) << TextAt(row.get(), 0).toStdString();
    const QString contact = TextAt(row.get(), 2);
    EXPECT_TRUE(contact.isEmpty() || IsValidPhoneList(contact)) << TextAt(row.get(), 0).toStdString();
  }
}

// Every demo partner opened on its page and saved as it stands is saved: no
// field of it breaks the page's rules (a transfer payer without a bank
// account, a company without a contact telephone). The status line counts
// the partners listed, not their contracts beside them.
TEST_F(PartnersWindowDemo, EveryDemoPartnerSavesUntouchedAndTheListCountsPartners) {
  test::TestDatabase& db = session().db;
  TPartnersForm w(*session().handler, true);
  ShowEveryPartner(w);
  QAbstractItemModel* list = w.vsList->model();
  const QString partners = db.Scalar("SELECT COUNT(*) FROM clients WHERE client_status IN ('new', 'active')");
  ASSERT_EQ(QString::number(list->rowCount()), partners);
  w.ControlHandlerTimerTimer();
  EXPECT_EQ(w.sbMain->currentMessage().toStdString(), "   Rekordok száma: " + partners.toStdString());

  QList<int> ids;
  for (int i = 0; i < list->rowCount(); ++i) ids << IntAt(w.RowOfNode(list->index(i, 0)), partner_col::kId);
  for (int id : ids) {
    const QString before = db.Scalar(
        QStringLiteral("SELECT CONCAT_WS('|', c.name, c.bank_account_number, c.phone, c.com_phone, il.paymode) "
                       "FROM clients c JOIN inv_locations il ON il.original_client_id = c.id WHERE c.id = %1")
            .arg(id));
    SCOPED_TRACE(before.toStdString());
    for (int i = 0; i < list->rowCount(); ++i)
      if (IntAt(w.RowOfNode(list->index(i, 0)), partner_col::kId) == id) w.vsList->setCurrentIndex(list->index(i, 0));
    w.miEditItemClick();
    ASSERT_EQ(w.PageControl1->currentWidget(), w.tsData);
    ASSERT_EQ(w.tsPartner->FEditedClientId, id);
    w.ControlHandlerTimerTimer();
    boxes.Clear();
    w.btnOKClick();
    EXPECT_EQ(w.PageControl1->currentWidget(), w.tsList) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    if (w.PageControl1->currentWidget() != w.tsList) w.btnCancelClick();
    EXPECT_EQ(db.Scalar(
                  QStringLiteral("SELECT CONCAT_WS('|', c.name, c.bank_account_number, c.phone, c.com_phone, il.paymode) "
                                 "FROM clients c JOIN inv_locations il ON il.original_client_id = c.id WHERE c.id = %1")
                      .arg(id)),
              before);
  }
  w.close();
}

TEST_F(PartnersWindowDemo, ANewPartnersContractIsFoundByItsNumberAndBilledNextMonth) {
  test::TestDatabase& db = session().db;
  TPartnersForm w(*session().handler, true);
  ShowEveryPartner(w);
  const size_t partnersBefore = w.FRows.size();
  ASSERT_GT(partnersBefore, 0u);

  // The partner.
  w.miNewItemClick();
  w.tsPartner->edPartnerName->setText(QStringLiteral("Fekete Márton"));
  w.tsPartner->edAddress->setText(QStringLiteral("Duna utca 5."));
  w.tsPartner->edPhone->setText(QStringLiteral("+36301234567"));
  w.tsPartner->cbCity->setCurrentIndex(0);
  w.ControlHandlerTimerTimer();
  w.btnOKClick();
  ASSERT_EQ(w.PageControl1->currentWidget(), w.tsList) << boxes.Texts().join('|').toStdString();
  const int client = w.FSelectedId;
  ASSERT_GT(client, 0);
  ASSERT_EQ(db.Scalar(QStringLiteral("SELECT name FROM clients WHERE id = %1").arg(client)), "Fekete Márton");

  // Its first contract, from its contracts page.
  w.miEditItemClick();
  ASSERT_EQ(w.PageControl1->currentWidget(), w.tsData);
  w.pgPartners->setCurrentWidget(w.tsLocations);
  ASSERT_EQ(w.pgPartners->currentWidget(), w.tsLocations);
  w.ControlHandlerTimerTimer();
  ASSERT_TRUE(w.tsLocations->btnNewContract->isEnabled());
  w.tsLocations->btnNewContract->click();
  ASSERT_TRUE(w.tsLocations->FNewContract);
  w.tsLocations->edCTRNR->setText(QStringLiteral("SZ-2026/9001"));
  w.tsLocations->edCtrAddress->setText(QStringLiteral("2000 Szentendre, Duna utca 5."));
  // A one-year term offers the packages with a year's loyalty.
  w.tsLocations->cbCtrDuration->setCurrentIndex(w.tsLocations->cbCtrDuration->findData(12));
  w.tsLocations->cbCtrPackage->setCurrentIndex(w.tsLocations->cbCtrPackage->findData(9));
  ASSERT_EQ(w.tsLocations->cbCtrPackage->currentData().toInt(), 9);
  w.ControlHandlerTimerTimer();
  w.tsLocations->btnSaveCtr2->click();
  const QString location =
      db.Scalar(QStringLiteral("SELECT location_id FROM locations WHERE client_id = %1 AND ctr_nr = 'SZ-2026/9001' "
                               "AND package_id = 9 AND status = 'installed'").arg(client));
  ASSERT_FALSE(location.isEmpty()) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM locations2 WHERE location_no = " + location), "1");

  // Found by its number without the full list.
  w.chkLoadAll->setChecked(false);
  w.edSearch->setText(QStringLiteral("SZ-2026/9001"));
  w.pSearch->show();
  w.ApplyFilter();
  ASSERT_EQ(w.vsList->model()->rowCount(), 1);
  EXPECT_EQ(TextAt(w.RowOfNode(w.vsList->model()->index(0, 0)), partner_col::kName), "Fekete Márton");
  w.close();

  // Next month's generation bills it: its package for the whole month.
  const QDate next = QDate::currentDate().addMonths(1);
  TAutoInvForm form(*session().handler);
  test::GenerateMonth(form, next);
  TRowList lines;
  ASSERT_TRUE(session().handler->QueryList(
      &lines, Sql("SELECT i.package_id, i.item_days, i.item_type, c.inv_szolg_start, c.inv_szolg_finish "
                  "FROM inv_cache c JOIN inv_cache_items i ON i.inv_cache_id = c.id "
                  "WHERE c.client_id = %1 ORDER BY i.id",
                  {client})));
  QStringList shown;
  for (const auto& l : lines)
    shown << QStringLiteral("%1/%2/%3 %4-%5").arg(TextAt(l.get(), 0), TextAt(l.get(), 1), TextAt(l.get(), 2),
                                                TextAt(l.get(), 3), TextAt(l.get(), 4));
  // The rest of this month from the contract's first day, and the whole of the next.
  const QDate today = QDate::currentDate();
  const QDate lastDay(next.year(), next.month(), next.daysInMonth());
  const QString period = today.toString(Qt::ISODate) + u'-' + lastDay.toString(Qt::ISODate);
  EXPECT_EQ(shown, (QStringList{QStringLiteral("9/%1/0 ").arg(next.daysInMonth()) + period,
                                QStringLiteral("9/%1/0 ").arg(today.daysInMonth() - today.day() + 1) + period}))
      << boxes.Texts().join('|').toStdString();
}

TEST_F(PartnersWindowDemo, ADiscountAnExtraServiceAndAOneOffItemAreBilledNextMonth) {
  test::TestDatabase& db = session().db;
  // Horváth László's TV contract: "Alap TV csomag", 3490 Ft a month at 27 %, paid in cash.
  const int location = 6;
  ASSERT_EQ(db.Scalar("SELECT CONCAT(l.ctr_nr, '|', p.price, '|', p.afa, '|', c.paymode) FROM locations l "
                      "JOIN package_type p ON p.package_id = l.package_id "
                      "JOIN inv_clients c ON c.location_id = l.location_id WHERE l.location_id = 6"),
            "SZ-2021/0518|3490.00|27|2");

  {
    TPartnersForm w(*session().handler, true);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1100, 700);
    w.show();
    QApplication::processEvents();
    w.LoadList();
    w.edSearch->setText(QStringLiteral("SZ-2021/0518"));
    w.pSearch->show();
    w.ApplyFilter();
    ASSERT_EQ(w.vsList->model()->rowCount(), 1);
    const QModelIndex partner = w.vsList->model()->index(0, 0);
    for (int i = 0; i < w.vsList->model()->rowCount(partner); ++i) {
      const QModelIndex contract = w.vsList->model()->index(i, 0, partner);
      if (IntAt(w.RowOfNode(contract), contract_col::kLocationId) == location) w.vsList->setCurrentIndex(contract);
    }
    w.miEditItemClick();
    ASSERT_EQ(w.tsLocations->FCurrentLocationId, location);

    // A continuous 10 % discount, saved with the contract.
    w.tsLocations->pgCtr->setCurrentWidget(w.tsLocations->TabSheet1);
    w.tsLocations->TabSheet1->miNewDiscountClick();
    w.tsLocations->TabSheet1->cbDiscountLength->setCurrentIndex(0);
    w.tsLocations->TabSheet1->cbDiscountKind->setCurrentIndex(1);
    w.tsLocations->TabSheet1->edDiscountValue->setText(QStringLiteral("10"));
    w.tsLocations->TabSheet1->meDiscountComment->setPlainText(QStringLiteral("Hűség"));
    w.tsLocations->TabSheet1->tDiscountControlsTimer();
    w.tsLocations->TabSheet1->btnSaveCtr3->click();
    ASSERT_EQ(db.Scalar("SELECT CONCAT(discount_flag, discount_type, discount_value) FROM inv_location_discounts "
                        "WHERE location_id = 6"),
              "Tprecent10.00")
        << boxes.Texts().join('|').toStdString();

    // The router rental as an extra service, and a one-off call-out of two for the first of next month.
    w.tsLocations->pgCtr->setCurrentWidget(w.tsLocations->Items->TabSheet2);
    for (int i = 0; i < w.tsLocations->Items->lbItems->count(); ++i)
      if (w.tsLocations->Items->lbItems->item(i)->text().startsWith(QStringLiteral("Wi-Fi router bérleti díja")))
        w.tsLocations->Items->lbItems->setCurrentRow(i);
    w.tsLocations->Items->tItemsControlHandlerTimer();
    w.tsLocations->Items->btnAddToList->click();
    ASSERT_EQ(w.tsLocations->Items->lbInvItems->count(), 1);
    EXPECT_EQ(w.tsLocations->Items->lbInvItems->item(0)->text(), QStringLiteral("Wi-Fi router bérleti díja [1x]"));
    w.tsLocations->Items->FRunItemOnceDialog = [](TAddItemOnceForm& d) {
      d.edName->setText(QStringLiteral("Kiszállás"));
      d.edPrice->setText(QStringLiteral("5000"));
      d.edMertekegyseg->setText(QStringLiteral("alkalom"));
      d.edAFA->setValue(27);
      d.edPiece->setText(QStringLiteral("2"));
      d.btnOkClick();
      return d.result() == QDialog::Accepted;
    };
    w.tsLocations->Items->btnAddItemOnceClick();
    ASSERT_EQ(w.tsLocations->Items->lbItemsOnce->count(), 1);
    w.close();
  }
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts().join('|').toStdString();

  const QDate next = QDate::currentDate().addMonths(1);
  TAutoInvForm form(*session().handler);
  test::GenerateMonth(form, next);
  std::vector<std::unique_ptr<TCachedInvoice>> cached;
  ASSERT_TRUE(session().handler->InvoiceCache().LoadCachedInvoices(cached, 0));
  TCachedInvoice* invoice = nullptr;
  for (const auto& c : cached)
    if (c->IntAt(cached_col::kLocationId) == location) invoice = c.get();
  ASSERT_NE(invoice, nullptr) << boxes.Texts().join('|').toStdString();
  const QDate first(next.year(), next.month(), 1);
  EXPECT_EQ(invoice->GetPeriodStart(), first);
  EXPECT_EQ(invoice->GetPeriodEnd(), QDate(next.year(), next.month(), next.daysInMonth()));

  // The package for the month; 10 % of it off; the service once for the month; the call-out twice.
  DbInvoiceLookups lookups(session().conn);
  const InvoiceContext ctx{InvoiceSettingsFrom(*session().settings), &lookups};
  QStringList lines;
  for (int i = 0; i < invoice->ItemCount(); ++i) {
    const TInvItem* item = invoice->GetItem(i);
    lines << QStringLiteral("%1 %2 %3x %4 @%5")
                 .arg(QString::number(item->FPackageId), item->FExtraItemId > 0 ? item->FName : QString(),
                      QString::number(item->FDays),
                      QString::number(item->GetNetAmount(ctx.settings, invoice->GetPeriodStart(),
                                                         invoice->GetPeriodEnd()), 'f', 2),
                      QString::number(item->GetVatRate(ctx, *invoice)));
  }
  lines.sort();
  QStringList expected{QStringLiteral("5  %1x 3490.00 @27").arg(next.daysInMonth()),
                       QStringLiteral("-3  1x -349.00 @27"),
                       QStringLiteral("0 Wi-Fi router bérleti díja 1x 990.00 @27"),
                       QStringLiteral("0 Kiszállás 2x 10000.00 @27")};
  expected.sort();
  EXPECT_EQ(lines, expected);
  // 14131 net and 27 % on it; paid in cash, the payable total is rounded to 5 forints.
  EXPECT_NEAR(invoice->GetGrossTotal(ctx), 17946.37, 0.005);
  EXPECT_EQ(invoice->GetPayableTotal(ctx, invoice->IsCashOrCheque()), 17945);
  QStringList remarks;
  for (int i = 0; i < invoice->CommentCount(); ++i) remarks << invoice->GetComment(i);
  EXPECT_TRUE(remarks.contains(QStringLiteral("Folyamatos kedvezményt tartalmaz"))) << remarks.join('|').toStdString();
  // The one-off item is taken by this invoice's line and waits no longer.
  EXPECT_EQ(db.Scalar(QStringLiteral("SELECT CONCAT(o.inv_cache_id, '|', COUNT(*)) FROM inv_services_once o "
                                     "JOIN inv_cache_extra_items i ON i.id = o.tetel_id AND i.flag = 4 "
                                     "JOIN inv_cache_items c ON c.service_once_id = o.id AND c.inv_cache_id = %1 "
                                     "WHERE o.location_id = 6 GROUP BY o.inv_cache_id")
                          .arg(invoice->IntAt(cached_col::kCacheId))),
            "1|1");
}

}  // namespace
