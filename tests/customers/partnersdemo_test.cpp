// End to end on the demo database, offscreen: a new partner is entered in the
// partners window, given a contract on its contracts page, found again by the
// contract's number, and the next month's generation bills the contract.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>

#include "core/SystemSettings.h"
#include "core/net/TAgentClient.h"
#include "customers/PartnersForm.h"
#include "data/clients/PartnerList.h"
#include "invoicing/AutoInvForm.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

TEST(PartnersDemo, ANewPartnersContractIsFoundByItsNumberAndBilledNextMonth) {
  LEDVIK_REQUIRE_TEST_SERVER();
  test::DemoSession session(QStringLiteral("k1demo"));
  const QString failed = session.Open(QStringLiteral("EQXY"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  test::TestDatabase& db = session.db;
  // The installation's contract durations, as an operator sets them.
  db.Exec("INSERT INTO settings (param_name, param_value) VALUES ('ctr_durs_array', '1,12,24')");
  session.settings->Load();
  SetSharedSettings(session.settings.get());
  // No agent answers: as after the program's connect, a refused connection is a failure, not an exception.
  TAgentClient::SetIgnoreSocketError(true);
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes({}, true);

  TPartnersForm w(*session.handler, true);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.resize(1100, 700);
  w.show();
  w.chkLoadAll->setChecked(true);
  QApplication::processEvents();
  w.LoadList();
  const size_t partnersBefore = w.FRows.size();
  ASSERT_GT(partnersBefore, 0u);

  // The partner.
  w.miNewItemClick();
  w.edPartnerName->setText(QStringLiteral("Fekete Márton"));
  w.edAddress->setText(QStringLiteral("Duna utca 5."));
  w.edPhone->setText(QStringLiteral("+36301234567"));
  w.cbCity->setCurrentIndex(0);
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
  ASSERT_TRUE(w.btnNewContract->isEnabled());
  w.btnNewContract->click();
  ASSERT_TRUE(w.FNewContract);
  w.edCTRNR->setText(QStringLiteral("SZ-2026/9001"));
  w.edCtrAddress->setText(QStringLiteral("2000 Szentendre, Duna utca 5."));
  w.cbCtrDuration->setCurrentIndex(w.cbCtrDuration->findData(12));
  w.cbCtrPackage->setCurrentIndex(w.cbCtrPackage->findData(3));
  ASSERT_EQ(w.cbCtrPackage->currentData().toInt(), 3);
  w.ControlHandlerTimerTimer();
  w.btnSaveCtr2->click();
  const QString location =
      db.Scalar(QStringLiteral("SELECT location_id FROM locations WHERE client_id = %1 AND ctr_nr = 'SZ-2026/9001' "
                               "AND package_id = 3 AND status = 'installed'").arg(client));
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
  TAutoInvForm form(*session.handler);
  test::GenerateMonth(form, next);
  TRowList lines;
  ASSERT_TRUE(session.handler->QueryList(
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
  EXPECT_EQ(shown, (QStringList{QStringLiteral("3/%1/0 ").arg(next.daysInMonth()) + period,
                                QStringLiteral("3/%1/0 ").arg(today.daysInMonth() - today.day() + 1) + period}))
      << boxes.Texts().join('|').toStdString();
  TAgentClient::SetIgnoreSocketError(false);
  SetSharedSettings(nullptr);
}

}  // namespace
