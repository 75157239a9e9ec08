// A month generated for a payer whose two contracts are billed on one invoice,
// an internet contract at 5 % and a TV contract at 27 %, each with a pay-mode
// or invoice-mode line: the preview list's total, the preview image's total
// and VAT summary, the issued invoice and its print agree to the forint, and
// each mode line carries the rate of its own contract's package. The payer's
// balance moves by the issued sum (less the cash taken at once).
#include <gtest/gtest.h>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "data/billing/BillingRun.h"
#include "data/CachedInvoice.h"
#include "data/DbInvoiceLookups.h"
#include "data/invoices/Finalize.h"
#include "data/Invoice.h"
#include "data/InvoicePrintValues.h"
#include "data/invoices/InvoiceCache.h"
#include "data/invoices/IssuedInvoices.h"
#include "tests/data/PaymentFixture.h"

using namespace ledvik;

namespace {

constexpr int kPayer = 1;
constexpr int kInternet = 71, kTv = 72;

class PreviewIssueTest : public test::PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn.Execute(TSql("SET timestamp = UNIX_TIMESTAMP('2026-03-10 09:00:00')")));
  }
  // The payer with its two contracts, nothing cached or issued, every mode
  // amount 0 but the one a case sets.
  void Fresh(int payMode) {
    ClearTables();
    for (const char* t : {"inv_cache", "inv_cache_items", "inv_cache_comments", "inv_header_items", "inv_autoprint",
                          "inv_services_once", "inv_services", "inv_clients", "inv_locations", "locations_opts",
                          "locations2", "inv_location_discounts", "inv_location_start_dates"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec(Sql("DELETE FROM package_type WHERE package_id IN (%1, %2)", {kInternet, kTv}).text());
    db->Exec(Sql("INSERT INTO package_type (package_id, package_name, package_code, price, afa, install_price, "
                 "discount, discount_rate) VALUES (%1, 'Net 100', '61.10', 5000, 5, 0, 0, 0), "
                 "(%2, 'TV Alap', '60.20', 4321, 27, 0, 0, 0)",
                 {kInternet, kTv})
                 .text());
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    Client(kPayer);
    db->Exec(Sql("INSERT INTO locations (location_id, client_id, ctr_nr, location_date, status, last_date, package_id, "
                 "username, password) VALUES (31, %1, 'K-31', '2024-01-01', 'installed', '2024-01-01', %2, 'u31', "
                 "'p31'), (32, %1, 'K-32', '2024-01-01', 'installed', '2024-01-01', %3, 'u32', 'p32')",
                 {kPayer, kInternet, kTv})
                 .text());
    db->Exec(Sql("INSERT INTO inv_locations (original_client_id, paymode, payterm, pay_rate_month, mergeinv) "
                 "VALUES (%1, %2, 0, 1, 1)",
                 {kPayer, payMode})
                 .text());
    for (int mode = 0; mode <= 3; ++mode) Setting(QStringLiteral("fizmodprice%1").arg(mode), "0");
    for (int mode = 0; mode <= 2; ++mode) Setting(QStringLiteral("szlamodprice%1").arg(mode), "0");
    Setting("SzolgFizMod", "0");
    Setting("SzolgFizHat", "8");
    Setting("SzolgAFA", "27");
    Setting("SzolgAutoPayIn", "0");
    Setting("SzolgCsekkNoRound", "0");
    Setting("fiz_mod_discount_once", "0");
    Setting("szla_mod_discount_once", "0");
  }
  // March 2026 generated; the ids of the invoices cached.
  QList<int> Generate() {
    TBillingRun run;
    run.FClock = [] { return DateTimeToDayNumber(QDateTime(QDate(2026, 3, 10), QTime(9, 0))); };
    run.FMonth = DateToDayNumber(QDate(2026, 3, 1));
    TGenerationRun generation(*handler, run);
    EXPECT_TRUE(generation.RunAll(9999, true)) << run.FailureReport().toStdString();
    return generation.StoredIds();
  }
};

TEST_F(PreviewIssueTest, EachModeLineCarriesItsOwnContractsVatFromPreviewToPrint) {
  struct Case {
    const char* what;
    int payMode;
    const char* key;  // the amount's setting, by the contract's pay mode or invoice mode 0
    const char* amount;
    int flag;
  };
  const Case cases[] = {
      {"pay-mode fee, transfer", kPayModeTransfer, "fizmodprice0", "390", 11},
      {"pay-mode discount, transfer", kPayModeTransfer, "fizmodprice0", "-390", 10},
      {"invoice-mode fee, transfer", kPayModeTransfer, "szlamodprice0", "250", 13},
      {"invoice-mode discount, transfer", kPayModeTransfer, "szlamodprice0", "-250", 12},
      {"pay-mode fee, cheque", kPayModeCheque, "fizmodprice1", "390", 11},
      {"pay-mode discount, cash", kPayModeCash, "fizmodprice2", "-390", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh(c.payMode);
    Setting(QString::fromLatin1(c.key), QString::fromLatin1(c.amount));
    const QList<int> cached = Generate();
    ASSERT_EQ(cached.size(), 1);  // both contracts on one invoice

    // The preview list and the preview image.
    std::vector<std::unique_ptr<TCachedInvoice>> list;
    ASSERT_TRUE(handler->InvoiceCache().LoadCachedInvoices(list, 5));
    ASSERT_EQ(list.size(), 1u);
    TCachedInvoice& preview = *list.front();
    DbInvoiceLookups lookups(conn);
    TPrintContext print;
    print.settings = settings.get();
    print.invoice = InvoiceContext{InvoiceSettingsFrom(*settings), &lookups};
    const qint64 listTotal = preview.GetPayableTotal(print.invoice, preview.IsCashOrCheque());
    const QString imageTotal = preview.GetPrintValue("SUM", 0, print);
    const QString imageVat = preview.GetPrintValue("AFARESZLET", 0, print);
    QStringList modeRates;
    for (int i = 0; i < preview.ItemCount(); ++i)
      if (preview.GetItem(i)->FExtraItemId > 0)
        modeRates << preview.GetItem(i)->FContractNumber + u' ' + preview.GetPrintValue("AFA", i, print);
    modeRates.sort();
    EXPECT_EQ(modeRates.join(", ").toStdString(), "K-31 5%, K-32 27%");

    // Issued.
    const int before = Balance(kPayer);
    QList<int> ids;
    bool e1 = false, e2 = false;
    ASSERT_TRUE(handler->Finalize().FinalizeInvoice(cached.front(), ids, e1, e2, false))
        << conn.LastError().toStdString();
    const int invoiceId = Text("SELECT MAX(inv_id) FROM inv_main_header WHERE inv_type = 0").toInt();
    const int issuedSum = Text(Sql("SELECT sum FROM inv_main_header WHERE inv_id = %1", {invoiceId}).text()).toInt();
    EXPECT_EQ(issuedSum, listTotal);
    EXPECT_EQ(Text(Sql("SELECT GROUP_CONCAT(CONCAT(ctrnr, ' ', afakulcs) ORDER BY ctrnr) FROM inv_header_items "
                       "WHERE inv_id = %1 AND tetel_id > 0",
                       {invoiceId})
                       .text()),
              "K-31 5,K-32 27");
    const int cashTaken = c.payMode == kPayModeCash ? issuedSum : 0;
    EXPECT_EQ(Balance(kPayer), before - issuedSum + cashTaken);

    // Printed.
    TInvoice issued;
    ASSERT_TRUE(handler->IssuedInvoices().LoadInvoice(issued, invoiceId));
    ASSERT_TRUE(handler->IssuedInvoices().LoadInvoiceItems(issued));
    EXPECT_EQ(InvoicePrintValue(issued, "SUM", 0, print), imageTotal);
    EXPECT_EQ(imageTotal, FormatThousands(listTotal) + QStringLiteral(" Ft"));
    EXPECT_EQ(InvoicePrintValue(issued, "AFARESZLET", 0, print), imageVat);
  }
}

}  // namespace
