// Values the billing stores and reads back, on a database at the program's
// version: a prepared invoice chooses no pay mode, so the preview shows the
// contract's (a cash contract's invoice is cash-rounded); a contract billing
// row's -1 is the system's pay mode; pay-mode and term lines carry the
// invoice's own VAT; an issued line keeps its printed unit price, which the
// next month's corrections read; and the schema step that mends databases
// made with a number column for it.
#include <gtest/gtest.h>

#include "core/Basics.h"
#include "core/DBUpdates.h"
#include "core/Numbers.h"
#include "data/billing/BillingRun.h"
#include "data/billing/ItemBuilders.h"
#include "data/billing/ItemPipeline.h"
#include "data/Invoice.h"
#include "data/invoices/InvoiceCache.h"
#include "tests/data/CacheFixture.h"

using namespace ledvik;
using test::kUserA;

namespace {

class BillingValuesTest : public test::CacheTest {
 protected:
  QString Column(const char* table, const char* column, const char* what = "DATA_TYPE") {
    return db->Scalar(QStringLiteral("SELECT %1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                     "AND TABLE_NAME = '%2' AND COLUMN_NAME = '%3'")
                          .arg(QLatin1String(what), QLatin1String(table), QLatin1String(column)));
  }
};

// Stored as none chosen, the invoice of a cash contract shows cash and is
// payable cash-rounded; stored as 0 it would read as a transfer invoice.
TEST_F(BillingValuesTest, PreparedInvoiceChoosesNoPayMode) {
  db->Exec("UPDATE inv_clients SET paymode = 2 WHERE location_id = 20");
  auto inv = Prepared(20, 10);
  auto line = Line(0, 1);
  line->FExtraItemId = 900;
  line->FExtraPrice = 703;  // 892.81 gross
  line->FVatRate = 27;
  inv->AddItem(std::move(line));
  const int id = Save(*inv);
  ASSERT_GT(id, 0);
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT inv_paymode FROM inv_cache WHERE id = %1").arg(id)), "-1");
  auto got = Loaded(id);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->GetPayMode(), kPayModeCash);
  EXPECT_EQ(got->GetPayModeName(), "Készpénz");
  const InvoiceContext ctx{InvoiceSettingsFrom(*settings), nullptr};
  EXPECT_EQ(got->GetPayableTotal(ctx, true), 895);
  EXPECT_EQ(got->GetPayableTotal(ctx, false), 893);

  // A header made without naming the pay mode has none either.
  db->Exec("INSERT INTO inv_cache (user_id, korrekciozott_inv_id) VALUES (99, 0)");
  EXPECT_EQ(db->Scalar("SELECT inv_paymode FROM inv_cache WHERE user_id = 99"), "-1");
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT inv_paymode FROM inv_cache WHERE id = %1")
                           .arg(handler->InvoiceCache().NewCachedInvoice())),
            "-1");
}

// The pay mode a cached invoice without its own shows: the contract's billing
// row's when it holds one (its -1 meaning the system's), only without one the
// client's, else the system's.
TEST_F(BillingValuesTest, DefaultPayModeOfThePreview) {
  settings->GetSetting("SzolgFizMod").SetValue("1");
  struct Case {
    const char* what;
    const char* contract;  // inv_clients.paymode; nullptr: no billing row
    const char* client;    // inv_locations.paymode; nullptr: no row
    int expected;
  };
  const Case cases[] = {
      {"contract -1: the system's", "-1", "2", 1},
      {"contract's own", "3", "2", 3},
      {"contract's transfer", "0", "2", 0},
      {"none stored: the client's", "NULL", "2", 2},
      {"no billing row: the client's", nullptr, "2", 2},
      {"client -1: the system's", "NULL", "-1", 1},
      {"neither: the system's", "NULL", nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db->Exec("DELETE FROM inv_cache");
    db->Exec("DELETE FROM inv_clients");
    db->Exec("DELETE FROM inv_locations");
    if (c.contract) db->Exec(QStringLiteral("INSERT INTO inv_clients (location_id, paymode) VALUES (20, %1)")
                                 .arg(QLatin1String(c.contract)));
    if (c.client) db->Exec(QStringLiteral("INSERT INTO inv_locations (original_client_id, paymode, zipcode) "
                                          "VALUES (10, %1, '')").arg(QLatin1String(c.client)));
    settings->GetSetting("isp_name_id").SetValue("1");  // the store makes no billing row here
    const int id = Save(*Prepared(20, 10));
    settings->GetSetting("isp_name_id").SetValue("0");
    auto got = Loaded(id);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->GetPayMode(), c.expected);
  }
}

// A 5 % package: its invoice's pay-mode fee and term discount carry 5 %, the
// standard rate only when the VAT switch asks for it; the once-only limit
// gives its kept line the same rate. A rate that cannot be read is the run's
// failure.
TEST_F(BillingValuesTest, ModeLinesCarryTheInvoicesVat) {
  db->Exec("DELETE FROM package_type WHERE package_id = 60");
  db->Exec("INSERT INTO package_type (package_id, package_name, package_code, price, afa) "
           "VALUES (60, 'Net 5', '61.10', 5000, 5)");
  settings->GetSetting("fizmodprice0").SetValue("200");
  settings->GetSetting("invtermprice3").SetValue("-10");
  const auto invoice = [] {
    auto inv = Prepared(20, 10);
    auto package = Line(60, 31, {}, 0, QDate(2024, 3, 1), QDate(2024, 3, 31));
    package->FUnitPrice = 5000;
    inv->AddItem(std::move(package));
    return inv;
  };
  const auto modeRates = [](const TCachedInvoice& inv) {
    QList<int> rates;
    for (int i = 0; i < inv.ItemCount(); ++i)
      if (inv.GetItem(i)->FExtraItemId > 0) rates << inv.GetItem(i)->FVatRate;
    return rates;
  };
  struct Case {
    bool standardVat;
    QList<int> rates;
  };
  for (const Case& c : {Case{false, {5, 5}}, Case{true, {27, 27}}}) {
    SCOPED_TRACE(c.standardVat);
    auto inv = invoice();
    handler->ItemBuilders().AddPaymentModeItems(*inv, kPayModeTransfer, c.standardVat, false, 3, 0);
    EXPECT_EQ(modeRates(*inv), c.rates);
  }

  settings->GetSetting("fiz_mod_discount_once").SetValue("1");
  auto limited = invoice();
  handler->ItemBuilders().AddPaymentModeItems(*limited, kPayModeTransfer, true, false, 1, 0);
  handler->ItemBuilders().AddPaymentModeItems(*limited, kPayModeTransfer, true, false, 1, 0);
  ASSERT_EQ(modeRates(*limited), (QList<int>{27, 27}));
  handler->ItemBuilders().LimitModeDiscountItems(*limited);
  EXPECT_EQ(modeRates(*limited), QList<int>{5});
  settings->GetSetting("fiz_mod_discount_once").SetValue("0");

  TBillingRun run;
  TBillingRunScope scope(*handler, &run);
  auto unread = invoice();
  db->Exec("RENAME TABLE package_type TO package_type_away");
  handler->ItemBuilders().AddPaymentModeItems(*unread, kPayModeTransfer, false, false, 1, 0);
  db->Exec("RENAME TABLE package_type_away TO package_type");
  EXPECT_TRUE(run.Failed());
  db->Exec("DELETE FROM package_type WHERE package_id = 60");
}

// The printed unit price of an issued line stays its text, and the next
// month reads the price in it.
TEST_F(BillingValuesTest, IssuedLineKeepsItsPrintedUnitPrice) {
  EXPECT_EQ(Column("inv_header_items", "egysegar"), "text");
  EXPECT_EQ(Column("inv_header_items", "mennyiseg"), "text");
  for (const QString& text : {QStringLiteral("5 000,00 Ft/hó"), FormatMoney(5000) + QStringLiteral(" Ft/hó")}) {
    SCOPED_TRACE(text.toStdString());
    db->Exec("DELETE FROM inv_main_header");
    db->Exec("DELETE FROM inv_header_items");
    ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_header (inv_id, inv_nr, location_id, keltdatum) "
                                 "VALUES (70, 7, 20, '2024-03-05')")));
    ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_header_items (inv_id, package_id, location_id, mennyiseg, "
                                 "egysegar, ctrnr, item_start, item_end) VALUES (70, 50, 20, '1 hó', %1, 'SZ-20', "
                                 "'2024-03-01', '2024-03-31')",
                                 {SqlText(text)})))
        << qPrintable(conn.LastError());
    double price = 0;
    int package = 0;
    QString status;
    ASSERT_TRUE(handler->ItemPipeline().GetLastInvoicedPrice(20, price, DateToDayNumber(QDate(2024, 3, 15)), package, status));
    EXPECT_DOUBLE_EQ(price, 5000);
  }
}

// A database whose issued lines came with a number column for the unit
// price: the step makes both texts columns, keeping what the rows hold, and
// gives the cached pay mode its default of none.
TEST_F(BillingValuesTest, SchemaStepMendsTheLineTextColumns) {
  db->Exec("DELETE FROM inv_header_items");
  db->Exec("ALTER TABLE inv_header_items MODIFY egysegar FLOAT(12,2), MODIFY mennyiseg VARCHAR(20) NOT NULL DEFAULT '1'");
  db->Exec("ALTER TABLE inv_cache ALTER COLUMN inv_paymode SET DEFAULT 0");
  db->Exec("INSERT INTO inv_header_items (inv_id, mennyiseg, egysegar) VALUES (71, '2 db', 5000), (72, '1 hó', NULL)");
  db->Exec("DELETE FROM settings WHERE param_name = 'ledvik_sql_66'");
  ASSERT_TRUE(TDBUpdates(conn).RunStep(66));
  EXPECT_EQ(Column("inv_header_items", "egysegar"), "text");
  EXPECT_EQ(Column("inv_header_items", "mennyiseg"), "text");
  EXPECT_EQ(Column("inv_header_items", "mennyiseg", "COLUMN_DEFAULT"), "'1'");
  EXPECT_EQ(Column("inv_cache", "inv_paymode", "COLUMN_DEFAULT"), "-1");
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(CONCAT(mennyiseg, '=', IFNULL(egysegar, 'NULL')) ORDER BY inv_id) "
                       "FROM inv_header_items"),
            "2 db=5000.00,1 hó=NULL");
  ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_header_items (inv_id, mennyiseg, egysegar) VALUES (73, %1, %2)",
                               {SqlText(QString(50, u'x')), SqlText(QStringLiteral("5 000,00 Ft/hó"))})))
      << qPrintable(conn.LastError());
  // Once done, a database never runs it again.
  db->Exec("ALTER TABLE inv_cache ALTER COLUMN inv_paymode SET DEFAULT 0");
  ASSERT_TRUE(TDBUpdates(conn).RunStep(66));
  EXPECT_EQ(Column("inv_cache", "inv_paymode", "COLUMN_DEFAULT"), "0");
  db->Exec("ALTER TABLE inv_cache ALTER COLUMN inv_paymode SET DEFAULT -1");
  db->Exec("DELETE FROM inv_header_items");
}

}  // namespace
