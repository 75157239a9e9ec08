// Issuing a cached invoice on the real server. Money must balance: after
// each issue the payer's balance is the balance before less the invoice's sum
// plus any cash taken at once, and nothing else moves; a failure half-way
// leaves nothing behind (no invoice, no serial used, no payment, no credit
// used, the cached invoice kept).
#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <optional>
#include <thread>

#include "core/db/ClientLibrary.h"
#include "core/Basics.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/Finalize.h"
#include "data/invoices/FinalizeBatch.h"
#include "data/MySQLHandler.h"
#include "data/billing/BillableLocations.h"
#include "data/billing/BillingRun.h"
#include "data/accounts/Receivables.h"
#include "data/invoices/FinalizeRun.h"
#include "data/invoices/InvoiceCache.h"
#include "tests/data/PaymentFixture.h"

using namespace ledvik;

namespace {

constexpr int kPayer = 1;
constexpr int kCatalogue = 950;

// The client library's per-thread set-up and tear-down (as the counter race uses).
void ClientThreadCall(const char* name) {
  if (auto* f = reinterpret_cast<int (*)()>(ResolveClientProc(name))) f();
}

class FinalizeTest : public test::PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Fresh();
  }
  // Empty cache and issued tables, the payer, a catalogue item of 10 in
  // stock and the invoice counter at 100.
  void Fresh() {
    ClearTables();
    for (const char* t : {"inv_cache", "inv_cache_items", "inv_cache_comments", "inv_header_items", "inv_autoprint",
                          "inv_services_once", "inv_clients", "inv_locations", "locations_opts"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("DROP TRIGGER IF EXISTS finalize_item_fail");
    db->Exec(Sql("DELETE FROM inv_cache_extra_items WHERE id = %1", {kCatalogue}).text());
    db->Exec(Sql("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, comment, "
                 "tipus, darab) VALUES (%1, 'Router', 0, 0, '77.11', 'db', 0, '', 0, 10)",
                 {kCatalogue})
                 .text());
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    Setting("SzolgAutoPayIn", "0");
    Setting("SzolgCount", "2");
    Setting("SzolgCsekkNoRound", "0");
    Client(kPayer);
  }
  void TearDown() override {
    db->Exec("DROP TRIGGER IF EXISTS finalize_item_fail");
    PaymentTest::TearDown();
  }
  // A cached invoice of one 0 % catalogue line whose gross amount is gross.
  int Cached(int payMode, double gross, int einvoice = 0) {
    db->Exec(Sql("INSERT INTO inv_cache (client_id, location_id, inv_keltez, inv_fizhat, inv_szolg, inv_paymode, "
                 "inv_szolg_start, inv_szolg_finish, user_id, eszamla, korrekcios, korrekciozott_inv_id) VALUES "
                 "(%1, 0, '2024-04-02', '2024-04-10', '2024-04-02', %2, '1899-12-30', '1899-12-30', 5, %3, 0, 0)",
                 {kPayer, payMode, einvoice})
                 .text());
    const int id = db->Scalar("SELECT MAX(id) FROM inv_cache").toInt();
    db->Exec(Sql("INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, extra_item_code, "
                 "item_extra_price, item_extra_afa, item_start, item_end, ctrnr, loginname, comment) VALUES "
                 "(%1, 0, 1, 1, %2, %3, 0, '2024-04-01', '2024-04-30', '', '', '')",
                 {id, kCatalogue, SqlAmount(gross)})
                 .text());
    return id;
  }
  // Alone, or (batched) as the run issues it: in a batch of its own.
  bool Finalize(int cacheId) {
    if (batched) {
      settings->RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QStringLiteral("200"), true);
      TFinalizeRunResult result;
      return handler->FinalizeRun().FinalizePreparedInvoices({cacheId}, result) && result.issued == 1;
    }
    QList<int> ids;
    bool e1 = false, e2 = false;
    return handler->Finalize().FinalizeInvoice(cacheId, ids, e1, e2, false);
  }
  bool batched = false;
  // No invoice, no serial used, no line, the cached invoice and its stock kept.
  void ExpectNothingIssued() {
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_nr > 100"), 0);
    EXPECT_EQ(Counter(), 100);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_header_items"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 1);
    EXPECT_EQ(Count("SELECT darab FROM inv_cache_extra_items WHERE id = 950"), 10);
  }
  // Invoice 50 of 1000 with paid already paid on it, and the cached
  // correction of -300 that corrects it; the corrected invoice's id.
  int CorrectedAndItsCorrection(int paid, int& cacheId) {
    test::InvoiceSpec old;
    old.payer = kPayer;
    old.serial = 50;
    old.total = 1000;
    old.paid = paid;
    const int corrected = Invoice(old);
    cacheId = Cached(kPayModeTransfer, -300);
    db->Exec(Sql("UPDATE inv_cache SET korrekcios = 1, korrekciozott_inv_id = %1 WHERE id = %2", {corrected, cacheId})
                 .text());
    return corrected;
  }
  // A count whose statement holds accented texts, through the program's connection.
  int Count2(const QString& sql) { return Text(sql).toInt(); }
  int Counter() { return Count("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"); }
  QString Header(const char* column) {
    return Text(QStringLiteral("SELECT %1 FROM inv_main_header WHERE inv_type = 0 AND inv_nr > 100")
                    .arg(QLatin1String(column)));
  }
  // An unused overpayment of 500 from a payment with document number "B-77".
  int Credit500() {
    test::InvoiceSpec old;
    old.payer = kPayer;
    old.total = 1000;
    old.paid = 1000;
    Invoice(old);
    db->Exec("UPDATE inv_main_befizetes SET payed_in = 1500, bizonylatszam = 'B-77', paymode = 3");
    const int payment = db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
    db->Exec(Sql("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, "
                 "datum) VALUES (%1, 1, '2024-01-01', %2, 500, 0, '2024-03-05')",
                 {kPayer, payment})
                 .text());
    return db->Scalar("SELECT MAX(id) FROM inv_main_tulfizetes").toInt();
  }
};

// The money tests hold for an invoice issued alone and in a run's batch.
class FinalizeBothWays : public FinalizeTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    batched = GetParam();
    FinalizeTest::SetUp();
  }
};
INSTANTIATE_TEST_SUITE_P(AloneAndBatched, FinalizeBothWays, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Batched" : "Alone"; });

struct RoundingCase {
  int payMode;
  double gross;
  bool chequeNoRound;
  int sum;
  double rounding;
  int cashTaken;  // paid in cash at once
};

TEST_P(FinalizeBothWays, MoneyBalancesAndTotalsRound) {
  const RoundingCase cases[] = {
      {kPayModeCash, 1232, false, 1230, -2, 1230},     {kPayModeCheque, 1232, false, 1230, -2, 0},
      {kPayModeCheque, 1232, true, 1232, 0, 0},        {kPayModeTransfer, 1232.40, false, 1232, -0.40, 0},
      {kPayModeTransfer, 1232.50, false, 1232, -0.50, 0}, {kPayModeTransfer, 1233.50, false, 1234, 0.50, 0},
  };
  for (const RoundingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "pay mode " << c.payMode << ", gross " << c.gross);
    Fresh();
    Setting("SzolgCsekkNoRound", c.chequeNoRound ? "1" : "0");
    const int before = Balance(kPayer);
    ASSERT_TRUE(Finalize(Cached(c.payMode, c.gross))) << conn.LastError().toStdString();
    EXPECT_EQ(Header("sum").toInt(), c.sum);
    EXPECT_NEAR(Header("kerekites").toDouble(), c.rounding, 0.001);
    EXPECT_EQ(Header("sumtext").contains(QStringLiteral("(Kerekítés: ")), c.rounding != 0);
    EXPECT_EQ(Header("inv_nr").toInt(), 101);
    EXPECT_EQ(Counter(), 101);
    EXPECT_EQ(Balance(kPayer), before - c.sum + c.cashTaken);
    EXPECT_EQ(Count("SELECT darab FROM inv_cache_extra_items WHERE id = 950"), 9);  // stock lowered
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), c.cashTaken != 0 ? 1 : 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_autoprint"), c.cashTaken != 0 ? 1 : 0);  // the receipt
  }
}

// In a batch what its invoices billed is marked at its end, for all of them
// at once: each late fee still records the invoice that charged it, and each
// one-off item the invoice that billed it.
TEST_P(FinalizeBothWays, EachInvoiceMarksItsOwnLateFeeAndOneOffItem) {
  QList<int> cached, fees;
  for (int k = 0; k < 3; ++k) {
    db->Exec(Sql("INSERT INTO inv_kesedelmi_dijak (client_id, inv_nr, keltdatum, osszeg, flag, keso_inv_nr, "
                 "keso_keltdatum) VALUES (%1, 0, '0000-00-00', 200, 1, %2, '2024-03-01')",
                 {kPayer, 7 + k})
                 .text());
    fees << Count("SELECT MAX(id) FROM inv_kesedelmi_dijak");
    db->Exec(Sql("INSERT INTO inv_services_once (id) VALUES (%1)", {77 + k}).text());
    cached << Cached(kPayModeTransfer, 1000);
    db->Exec(Sql("INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, extra_item_code, "
                 "item_extra_price, item_extra_afa, item_start, item_end, ctrnr, loginname, comment, "
                 "kesedelmi_dij_id, service_once_id) VALUES "
                 "(%1, -7, 1, 1, 0, 200, 0, '2024-03-01', '2024-03-31', '', '', 'késedelmi díj', %2, 0), "
                 "(%1, 0, 1, 1, %3, 0, 0, '2024-04-01', '2024-04-30', '', '', '', 0, %4)",
                 {cached.back(), fees.back(), kCatalogue, 77 + k})
                 .text());
  }
  const int before = Balance(kPayer);
  if (batched) {
    settings->RegisterNewValue(QLatin1String(kFinalizeBatchSetting), QStringLiteral("200"), true);
    TFinalizeRunResult result;
    ASSERT_TRUE(handler->FinalizeRun().FinalizePreparedInvoices(cached, result)) << conn.LastError().toStdString();
    ASSERT_EQ(result.issued, 3);
  } else {
    for (int cacheId : cached) ASSERT_TRUE(Finalize(cacheId)) << conn.LastError().toStdString();
  }
  EXPECT_EQ(Balance(kPayer), before - 3 * 1200);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const int id = Count(Sql("SELECT inv_id FROM inv_main_header WHERE inv_type = 0 AND inv_nr = %1", {101 + k}).text());
    ASSERT_GT(id, 0);
    EXPECT_EQ(Count(Sql("SELECT COUNT(*) FROM inv_kesedelmi_dijak WHERE id = %1 AND inv_nr = %2 AND flag = 0 "
                        "AND keltdatum = '2024-04-02' AND keso_inv_nr = %3",
                        {fees[k], 101 + k, 7 + k})
                        .text()),
              1);
    EXPECT_EQ(Count(Sql("SELECT inv_id FROM inv_services_once WHERE id = %1", {77 + k}).text()), id);
  }
}

TEST_P(FinalizeBothWays, NegativeInvoiceIsACreditKeptInAnOverpayment) {
  const int before = Balance(kPayer);
  ASSERT_TRUE(Finalize(Cached(kPayModeTransfer, -500))) << conn.LastError().toStdString();
  EXPECT_EQ(Header("sum").toInt(), -500);
  EXPECT_EQ(Header("omit").toInt(), 1);
  EXPECT_EQ(Header("jovairas").toInt(), 500);
  EXPECT_EQ(Header("pu_rendezendo").toInt(), 0);
  EXPECT_EQ(Count2("SELECT COUNT(*) FROM inv_main_befizetes WHERE comment = 'Jóváírás negatív összegű számlához' "
                  "AND payed_in = 500"),
            1);
  EXPECT_EQ(Unused(kPayer), 500);
  EXPECT_EQ(Balance(kPayer), before + 500);
}

TEST_P(FinalizeBothWays, OverpaymentIsUsedOnceOnATransferInvoice) {
  const int overpayment = Credit500();
  const int before = Balance(kPayer);
  ASSERT_TRUE(Finalize(Cached(kPayModeTransfer, 1230))) << conn.LastError().toStdString();
  EXPECT_EQ(Header("pu_rendezendo").toInt(), 730);
  EXPECT_EQ(Count(QStringLiteral("SELECT tulfiz_dec FROM inv_main_tulfizetes WHERE id = %1").arg(overpayment)), 500);
  EXPECT_EQ(Count2("SELECT COUNT(*) FROM inv_main_befizetes WHERE comment = 'Túlfizetésből levonás' AND "
                  "payed_in = 500 AND bizonylatszam = 'B-77'"),
            1);
  EXPECT_EQ(Balance(kPayer), before - 1230);
}

// Step 5 first spends the payer's unused credit on its open invoices, and
// the new invoice prints the balance and overdue debt that left (a batch
// works them out from the rows it read for the payer at its start); what
// is left of the credit then pays the new invoice.
TEST_P(FinalizeBothWays, CreditFirstSettlesTheOpenInvoices) {
  test::InvoiceSpec old;
  old.payer = kPayer;
  old.total = 5000;
  const int open = Invoice(old);  // due 2024-03-15, unpaid
  db->Exec(Sql("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, "
               "datum) VALUES (%1, 0, '0000-00-00', 0, 5300, 0, '2024-03-05')",
               {kPayer})
               .text());
  const int before = Balance(kPayer);
  ASSERT_TRUE(Finalize(Cached(kPayModeTransfer, 1000))) << conn.LastError().toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT payed_in FROM inv_main_extra WHERE inv_main_id = %1").arg(open)), 5000);
  EXPECT_EQ(Header("lejart").toInt(), 0);
  // Before this invoice, with the credit moved onto the old one and what
  // is left of it taken for this one.
  EXPECT_EQ(Header("balance").toInt(), before - 300);
  EXPECT_EQ(Header("pu_rendezendo").toInt(), 700);
  EXPECT_EQ(Count2("SELECT COUNT(*) FROM inv_main_befizetes WHERE comment = 'Túlfizetésből levonás'"), 2);
  EXPECT_EQ(Unused(kPayer), 0);
  EXPECT_EQ(Balance(kPayer), before - 1000);
}

TEST_P(FinalizeBothWays, CashInvoicePaidAtOnceLeavesTheCreditForLater) {
  const int overpayment = Credit500();
  const int before = Balance(kPayer);
  ASSERT_TRUE(Finalize(Cached(kPayModeCash, 1230))) << conn.LastError().toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT tulfiz_dec FROM inv_main_tulfizetes WHERE id = %1").arg(overpayment)), 0);
  EXPECT_EQ(Count2("SELECT COUNT(*) FROM inv_main_befizetes WHERE comment = 'Készpénz befizetés' AND payed_in = 1230"),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_autoprint"), 1);
  EXPECT_EQ(Balance(kPayer), before);
}

TEST_P(FinalizeBothWays, EInvoiceCountsAsPrintedAndChequeBecomesTransferForMode2) {
  ASSERT_TRUE(Finalize(Cached(kPayModeCheque, 1000, 2))) << conn.LastError().toStdString();
  EXPECT_EQ(Header("paymode").toInt(), kPayModeTransfer);
  EXPECT_EQ(Header("einvoice_sync").toInt(), 1);
  EXPECT_EQ(Count("SELECT print_count FROM inv_main_extra x JOIN inv_main_header h ON h.inv_id = x.inv_main_id "
                  "WHERE h.inv_nr = 101"),
            2);  // the smaller of SzolgCount and the e-invoice value

  Fresh();
  const int cacheId = Cached(kPayModeTransfer, 1000, 1);
  db->Exec(Sql("UPDATE inv_cache_items SET item_rule = 'extra_item', item_code = 12 WHERE inv_cache_id = %1",
               {cacheId})
               .text());
  ASSERT_TRUE(Finalize(cacheId)) << conn.LastError().toStdString();
  EXPECT_EQ(Header("einvoice_sync").toInt(), 0);
  EXPECT_EQ(Count("SELECT print_count FROM inv_main_extra x JOIN inv_main_header h ON h.inv_id = x.inv_main_id "
                  "WHERE h.inv_nr = 101"),
            1);
  TRowList queue;
  ASSERT_TRUE(handler->Finalisation().LoadPrintQueue(&queue, false, 0, 0, 0));
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(Text("SELECT CONCAT(item_rule, '/', item_code) FROM inv_header_items"), "extra_item/12");
}

// In a run the writes that need no answer are held and sent with the next
// statement (at the latest the commit): the refused line then fails the
// packet it went in, and the rest of the invoice with it.
TEST_P(FinalizeBothWays, FailureHalfWayLeavesNothing) {
  for (bool run : {false, true}) {
    SCOPED_TRACE(run ? "in a run" : "alone");
    Fresh();
    Credit500();
    const int payments = Count("SELECT COUNT(*) FROM inv_main_befizetes");
    const int before = Balance(kPayer);
    const int cacheId = Cached(kPayModeTransfer, 1230);
    std::optional<TFinalizeRunScope> scope;
    if (run) scope.emplace(handler->Finalize(), QList<int>{cacheId});
    EXPECT_EQ(conn.WriteBehind(), run);
    db->Exec("CREATE TRIGGER finalize_item_fail BEFORE INSERT ON inv_header_items FOR EACH ROW "
             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'item refused'");
    EXPECT_FALSE(Finalize(cacheId));
    EXPECT_NE(conn.LastError().indexOf(QLatin1String("INSERT INTO inv_header_items")), -1)
        << conn.LastError().toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_nr > 100"), 0);
    EXPECT_EQ(Counter(), 100);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), payments);
    EXPECT_EQ(Unused(kPayer), 500);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 1);
    EXPECT_EQ(Count("SELECT darab FROM inv_cache_extra_items WHERE id = 950"), 10);
    EXPECT_EQ(Balance(kPayer), before);
    // The same invoice once the fault is gone takes the number no one used.
    db->Exec("DROP TRIGGER finalize_item_fail");
    ASSERT_TRUE(Finalize(cacheId)) << conn.LastError().toStdString();
    EXPECT_EQ(Header("inv_nr").toInt(), 101);
    EXPECT_EQ(Balance(kPayer), before - 1230);
    EXPECT_EQ(Unused(kPayer), 0);
  }
  EXPECT_FALSE(conn.WriteBehind());
}

TEST_F(FinalizeTest, LinesFollowTheItemRulesAndMarkWhatTheyBill) {
  db->Exec("DELETE FROM inv_cache_extra_items WHERE id = 951");
  db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, comment, tipus, "
           "darab) VALUES (951, 'Munkadíj', 0, 27, '45.21', 'db', 0, '', 0, 0)");
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, username) VALUES (20, 1, 'SZ-20', 'kissa')");
  db->Exec("INSERT INTO inv_clients (location_id, eupartner, last_inv_date) VALUES (20, 1, '2020-01-01')");
  // A fee charged for invoice 7 paid late, taken by the cached invoice.
  db->Exec("INSERT INTO inv_kesedelmi_dijak (client_id, inv_nr, keltdatum, osszeg, flag, keso_inv_nr, keso_keltdatum) "
           "VALUES (1, 0, '0000-00-00', 200, 1, 7, '2024-03-01')");
  const int fee = Count("SELECT MAX(id) FROM inv_kesedelmi_dijak");
  db->Exec("INSERT INTO inv_services_once (id) VALUES (77)");
  db->Exec("INSERT INTO inv_cache (client_id, location_id, inv_keltez, inv_fizhat, inv_szolg, inv_paymode, "
           "inv_szolg_start, inv_szolg_finish, user_id, eszamla, korrekcios, korrekciozott_inv_id) VALUES "
           "(1, 20, '2024-04-02', '2024-04-10', '2024-04-02', 0, '1899-12-30', '1899-12-30', 5, 0, 0, 0)");
  const int cacheId = Count("SELECT MAX(id) FROM inv_cache");
  db->Exec(Sql("INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, extra_item_code, "
               "item_extra_price, item_extra_afa, item_start, item_end, ctrnr, loginname, comment, "
               "kesedelmi_dij_id, service_once_id) VALUES "
               "(%1, 0, 3, 1, 951, 1000, 27, '2024-04-05', '2024-04-20', '', '', '', 0, 0), "
               "(%1, -7, 1, 1, 0, 200, 0, '2024-03-01', '2024-03-31', '', '', '7. számla', %2, 0), "
               "(%1, 0, 1, 1, 950, 0, 0, '2024-04-01', '2024-05-10', '', '', '', 0, 77)",
               {cacheId, fee})
               .text());
  const int before = Balance(kPayer);
  ASSERT_TRUE(Finalize(cacheId)) << conn.LastError().toStdString();
  const int id = Count("SELECT inv_id FROM inv_main_header WHERE inv_nr = 101");
  // An EU partner's labour keeps its rate on the invoice but carries no VAT.
  EXPECT_EQ(Text("SELECT CONCAT(mennyiseg, '|', afakulcs, '|', ROUND(afaosszeg), '|', ROUND(netto), '|', ctrnr) "
                 "FROM inv_header_items WHERE nev = 'Munkadíj'"),
            "3 db|27|0|3000|SZ-20");
  EXPECT_EQ(Header("sum").toInt(), 3200);
  EXPECT_EQ(Balance(kPayer), before - 3200);
  EXPECT_EQ(Header("szolg_start"), "2024-03-01");
  EXPECT_EQ(Header("szolg_finish"), "2024-05-10");
  // The fee records the invoice that charged it and keeps the one paid late:
  // the next run finds it invoiced and does not bill it again.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_kesedelmi_dijak WHERE id = %1 AND inv_nr = 101 "
                                 "AND flag = 0 AND keltdatum = '2024-04-02' AND keso_inv_nr = 7 "
                                 "AND keso_keltdatum = '2024-03-01'")
                      .arg(fee)),
            1);
  // Each line names its catalogue item (a storno returns the stock there).
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(tetel_id ORDER BY tetel_id) FROM inv_header_items"), "0,950,951");
  EXPECT_EQ(Count("SELECT inv_id FROM inv_services_once WHERE id = 77"), id);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_clients WHERE location_id = 20 AND last_inv_date = '2024-04-02'"), 1);
}

// A late fee and an installation fee without dates are priced over the
// invoice's period but stored without dates: the month they were issued in
// is not taken as invoiced, and the contract is billed for it.
TEST_F(FinalizeTest, LinesWithoutDatesLeaveTheirMonthUnbilled) {
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, username) VALUES (20, 1, 'SZ-20', 'kissa')");
  db->Exec("INSERT INTO inv_clients (location_id, eupartner, last_inv_date) VALUES (20, 0, '2020-01-01')");
  db->Exec("INSERT INTO inv_cache (client_id, location_id, inv_keltez, inv_fizhat, inv_szolg, inv_paymode, "
           "inv_szolg_start, inv_szolg_finish, user_id, eszamla, korrekcios, korrekciozott_inv_id) VALUES "
           "(1, 20, '2024-03-05', '2024-03-20', '2024-03-05', 0, '2024-03-01', '2024-03-31', 5, 0, 0, 0)");
  const int cacheId = Count("SELECT MAX(id) FROM inv_cache");
  db->Exec(Sql("INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, extra_item_code, "
               "item_extra_price, item_extra_afa, item_start, item_end, ctrnr, loginname, comment) VALUES "
               "(%1, -7, 1, 1, 0, 200, 0, '1899-12-30', '1899-12-30', 'SZ-20', '', '7. számla'), "
               "(%1, -6, 1, 1, 0, 5000, 27, '1899-12-30', '1899-12-30', 'SZ-20', '', '')",
               {cacheId})
               .text());
  const int before = Balance(kPayer);
  ASSERT_TRUE(Finalize(cacheId)) << conn.LastError().toStdString();
  EXPECT_EQ(Balance(kPayer), before - Header("sum").toInt());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_header_items"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_header_items WHERE item_start > '1900-01-01' OR item_end > '1900-01-01'"), 0);
  // The header keeps the invoice's period.
  EXPECT_EQ(Header("szolg_start"), "2024-03-01");
  for (const QDate month : {QDate(2024, 3, 1), QDate(2024, 4, 1)}) {
    SCOPED_TRACE(month.toString(Qt::ISODate).toStdString());
    handler->BillingContext().FBillingMonth = DateToDayNumber(month);
    TRowList invoiced;
    ASSERT_TRUE(handler->BillableLocations().LoadInvoicedContractPeriods(invoiced, false));
    EXPECT_FALSE(handler->BillableLocations().IsContractInvoiced(invoiced, 20, QStringLiteral("SZ-20")));
  }
}

// Two copies finalising at the same moment share the counter: every serial
// once, none skipped.
TEST_F(FinalizeTest, TwoConnectionsIssueContiguousSerials) {
  std::vector<int> cached[2];
  for (int i = 0; i < 10; ++i) cached[i % 2].push_back(Cached(kPayModeTransfer, 1000 + i));
  TMySQLConnection connections[2];
  std::unique_ptr<TSystemSettings> copies[2];
  std::unique_ptr<TMySQLHandler> handlers[2];
  for (int n = 0; n < 2; ++n) {
    ASSERT_TRUE(test::ConnectTestDatabase(connections[n], *db));
    copies[n] = std::make_unique<TSystemSettings>(&connections[n]);
    copies[n]->Load();
    handlers[n] = std::make_unique<TMySQLHandler>(&connections[n], copies[n].get());
  }
  int issued[2] = {0, 0};
  QStringList errors[2];
  std::barrier start(2);
  const auto run = [&](int n) {
    ClientThreadCall("mysql_thread_init");
    start.arrive_and_wait();
    for (int id : cached[n]) {
      QList<int> ids;
      bool e1 = false, e2 = false;
      if (handlers[n]->Finalize().FinalizeInvoice(id, ids, e1, e2, false))
        ++issued[n];
      else
        errors[n] << connections[n].LastError();
    }
    ClientThreadCall("mysql_thread_end");
  };
  std::thread t1(run, 0), t2(run, 1);
  t1.join();
  t2.join();
  EXPECT_EQ(issued[0] + issued[1], 10) << (errors[0] + errors[1]).join(u'\n').toStdString();
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT inv_nr) FROM inv_main_header WHERE inv_nr > 100"), 10);
  EXPECT_EQ(Count("SELECT MIN(inv_nr) FROM inv_main_header WHERE inv_nr > 100"), 101);
  EXPECT_EQ(Count("SELECT MAX(inv_nr) FROM inv_main_header WHERE inv_nr > 100"), 110);
  EXPECT_EQ(Counter(), 110);
}

struct IdCase {
  int payMode;
  bool collectAll;
  int einvoice;
  bool listed;  // the new invoice's id is handed back
  bool notice;  // the e-invoice notice is queued
};

// Direct debit and collect-all hand the new id back; an e-invoice queues its
// notice in the transaction of the invoice, so a failure queues none.
TEST_F(FinalizeTest, IdListAndEInvoiceNoticeFollowTheInvoice) {
  const IdCase cases[] = {
      {kPayModeTransfer, false, 0, false, false}, {3, false, 0, true, false},
      {kPayModeTransfer, true, 0, true, false},   {kPayModeTransfer, false, 1, false, true},
  };
  for (bool run : {false, true})
  for (bool fail : {false, true})
    for (const IdCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "pay mode " << c.payMode << ", collect all " << c.collectAll
                                      << ", e-invoice " << c.einvoice << (fail ? ", failing" : "")
                                      << (run ? ", in a run" : ""));
      Fresh();
      const int cacheId = Cached(c.payMode, 1000, c.einvoice);
      std::optional<TFinalizeRunScope> scope;
      if (run) scope.emplace(handler->Finalize(), QList<int>{cacheId});
      if (fail) {  // the line bills a one-off item whose mark, the last step, fails: every earlier one is undone
        db->Exec("INSERT INTO inv_services_once (id) VALUES (77)");
        db->Exec(Sql("UPDATE inv_cache_items SET service_once_id = 77 WHERE inv_cache_id = %1", {cacheId}).text());
        db->Exec("CREATE TRIGGER finalize_item_fail BEFORE UPDATE ON inv_services_once FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'");
      }
      QList<int> ids{5};
      bool e1 = false, e2 = false;
      EXPECT_EQ(handler->Finalize().FinalizeInvoice(cacheId, ids, e1, e2, c.collectAll), !fail)
          << conn.LastError().toStdString();
      const int id = Count("SELECT IFNULL(MAX(inv_id), 0) FROM inv_main_header WHERE inv_nr = 101");
      EXPECT_EQ(id > 0, !fail);
      EXPECT_EQ(ids, c.listed && !fail ? QList<int>({5, id}) : QList<int>({5}));
      EXPECT_EQ(Count2("SELECT COUNT(*) FROM email_outbox WHERE type = 'einvoice' AND "
                       "subject = 'Távszámla kiállítva (2024/000101)'"),
                c.notice && !fail ? 1 : 0);
    }
}

struct CatalogueCase {
  int days;
  const char* unit;
  int dayProratable;
  int tipus;  // 0 a product kept in stock
  const char* start;
  const char* end;
  double price;
  const char* quantityText;
  double net;
  int stock;  // after, from 10
};

TEST_F(FinalizeTest, CatalogueLinesByQuantityAndPartOfAMonth) {
  const CatalogueCase cases[] = {
      {3, "db", 0, 0, "2024-04-01", "2024-04-30", 1000, "3 db", 3000, 7},
      // A monthly item over part of a month: by the days from its start to its end over the month's length.
      {10, "hó", 1, 1, "2024-04-01", "2024-04-10", 3000, "10 nap", 900, 10},
      {1, "hó", 1, 1, "2024-04-01", "2024-04-30", 3000, "1 hó", 3000, 10},
  };
  for (const CatalogueCase& c : cases) {
    SCOPED_TRACE(c.quantityText);
    Fresh();
    db->Exec(Sql("UPDATE inv_cache_extra_items SET mertekegyseg = %1, naposithato = %2, tipus = %3 WHERE id = %4",
                 {SqlText(QString::fromUtf8(c.unit)), c.dayProratable, c.tipus, kCatalogue})
                 .text());
    const int cacheId = Cached(kPayModeTransfer, c.price);
    db->Exec(Sql("UPDATE inv_cache_items SET item_days = %1, item_start = %2, item_end = %3 WHERE inv_cache_id = %4",
                 {c.days, SqlText(c.start), SqlText(c.end), cacheId})
                 .text());
    const int before = Balance(kPayer);
    ASSERT_TRUE(Finalize(cacheId)) << conn.LastError().toStdString();
    EXPECT_EQ(Text("SELECT mennyiseg FROM inv_header_items"), QString::fromUtf8(c.quantityText));
    EXPECT_NEAR(Text("SELECT netto FROM inv_header_items").toDouble(), c.net, 0.001);
    EXPECT_EQ(Header("sum").toInt(), qRound(c.net));
    EXPECT_EQ(Balance(kPayer), before - qRound(c.net));
    EXPECT_EQ(Count("SELECT darab FROM inv_cache_extra_items WHERE id = 950"), c.stock);
  }
}

struct CorrectionCase {
  int paid;         // on the corrected invoice of 1000
  int overpayment;  // made by the correction
};

// A correction invoice is booked onto the invoice it corrects; what was paid
// beyond the corrected total becomes an overpayment.
TEST_P(FinalizeBothWays, CorrectionInvoiceIsBookedOntoTheCorrectedOne) {
  const CorrectionCase cases[] = {{0, 0}, {1000, 300}};
  for (const CorrectionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "paid " << c.paid);
    Fresh();
    int cacheId = 0;
    const int corrected = CorrectedAndItsCorrection(c.paid, cacheId);
    const int before = Balance(kPayer);
    ASSERT_TRUE(Finalize(cacheId)) << conn.LastError().toStdString();
    EXPECT_EQ(Header("sum").toInt(), -300);
    EXPECT_EQ(Header("korrekcios").toInt(), 1);
    EXPECT_EQ(Header("omit").toInt(), 0);
    EXPECT_EQ(Header("jovairas").toInt(), 0);
    EXPECT_EQ(Header("storno_code").toInt(), 50);
    EXPECT_EQ(Header("storno_datum"), "2024-03-01");
    const int id = Count("SELECT inv_id FROM inv_main_header WHERE inv_nr = 101");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_befizetes WHERE paymode = 10 AND payed_in = 300 "
                                   "AND inv_id_primary_key = %1 AND korrekcios_inv_id = %2")
                        .arg(corrected)
                        .arg(id)),
              1);
    EXPECT_EQ(Unused(kPayer), c.overpayment);
    EXPECT_EQ(Balance(kPayer), before + 300);
  }
}

// One rule for what a corrected invoice still asks for: after its correction
// is issued, the statement's open amount, the receivables list's and the
// payer's balance all say what its payments (the correction among them) leave.
TEST_F(FinalizeTest, StatementBalanceAndReceivablesAgreeOnACorrectedInvoice) {
  int cacheId = 0;
  const int corrected = CorrectedAndItsCorrection(200, cacheId);
  const int before = Balance(kPayer);
  ASSERT_TRUE(Finalize(cacheId)) << conn.LastError().toStdString();
  EXPECT_EQ(Balance(kPayer), before + 300);
  const int open = 1000 - 200 - 300;

  TFolyoszamlaKivonat statement(&conn);
  ASSERT_TRUE(Folyoszamlak::LoadStatement(conn, kPayer, statement, 0, false, FolyoszamlaSettingsFrom(*settings)));
  int line = -1;
  for (int i = 0; i < statement.InvoiceCount(); ++i)
    if (statement.GetInvoiceLine(i)->FSerial == 50) line = i;
  ASSERT_GE(line, 0);
  EXPECT_EQ(statement.GetOpenAmount(line), open);

  TRowList receivables;
  ASSERT_TRUE(handler->Receivables().LoadReceivables(&receivables, false, QDate(2024, 1, 1), QDate(2024, 12, 31), {},
                                                     kByIssueDate, -1, "9999"));
  int listed = -1;
  for (const auto& row : receivables)
    if (IntAt(row.get(), receivable_col::InvoiceId) == corrected) listed = IntAt(row.get(), receivable_col::OpenAmount);
  EXPECT_EQ(listed, open);
  EXPECT_EQ(Balance(kPayer), -open);
}

struct TextCase {
  int kind, days;
  QDate start, end;
  const char* text;
};

// A run reads the overdue debts once; an invoice whose payer an earlier
// invoice of the run (or its own step 5) changed reads them again, so every
// issued invoice carries what a read of its own would give.
struct RunCase {
  const char* name;
  double firstGross;
  int unusedCredit;  // an opening credit of the payer before the run
  int overdue1, overdue2;
};

TEST_F(FinalizeTest, RunReadsOverdueDebtsAsEachInvoiceWould) {
  const RunCase cases[] = {
      {"the first invoice falls due", 1000, 0, 5000, 6000},
      {"the first invoice's credit pays the old debt", -500, 0, 5000, 4500},
      {"step 5 spends the credit on the old debt", 1000, 300, 4700, 5700},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Alone, in a run, and in a run told its invoices (which reads the
    // overdue debts of its chunk's payers only).
    std::array<int, 2> perInvoice{}, inRun{}, inPlannedRun{};
    for (int run : {0, 1, 2}) {
      Fresh();
      test::InvoiceSpec old;
      old.payer = kPayer;
      old.total = 5000;
      Invoice(old);  // due 2024-03-15, unpaid
      if (c.unusedCredit > 0)
        db->Exec(Sql("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, "
                     "tulfiz_dec, datum) VALUES (%1, 0, '0000-00-00', 0, %2, 0, '2024-03-05')",
                     {kPayer, c.unusedCredit})
                     .text());
      const int first = Cached(kPayModeTransfer, c.firstGross), second = Cached(kPayModeTransfer, 800);
      {
        std::optional<TFinalizeRunScope> scope;
        if (run == 1) scope.emplace(handler->Finalize());
        if (run == 2) scope.emplace(handler->Finalize(), QList<int>{first, second});
        ASSERT_TRUE(Finalize(first)) << conn.LastError().toStdString();
        ASSERT_TRUE(Finalize(second)) << conn.LastError().toStdString();
      }
      auto& overdue = run == 2 ? inPlannedRun : run == 1 ? inRun : perInvoice;
      for (int i = 0; i < 2; ++i)
        overdue[size_t(i)] = Count(QStringLiteral("SELECT lejart FROM inv_main_header WHERE inv_nr = %1").arg(101 + i));
    }
    EXPECT_EQ(inRun, perInvoice);
    EXPECT_EQ(inPlannedRun, perInvoice);
    EXPECT_EQ(inRun, (std::array<int, 2>{c.overdue1, c.overdue2}));
  }
}

// A payer the run has not touched and who has no credit costs no read of
// its own: neither the overdue debt nor the overpayments are read again.
TEST_F(FinalizeTest, RunSavesThePerInvoiceReadsOfAnUntouchedPayer) {
  const auto statementsFor = [&](bool run) {
    Fresh();
    Client(2, "Nagy Béla");
    const int first = Cached(kPayModeTransfer, 1000);
    const int second = Cached(kPayModeTransfer, 1000);
    db->Exec(Sql("UPDATE inv_cache SET client_id = 2 WHERE id = %1", {second}).text());
    std::optional<TFinalizeRunScope> scope;
    if (run) scope.emplace(handler->Finalize());
    EXPECT_TRUE(Finalize(first)) << conn.LastError().toStdString();
    const qint64 before = conn.StatementCount();
    EXPECT_TRUE(Finalize(second)) << conn.LastError().toStdString();
    return conn.StatementCount() - before;
  };
  EXPECT_LE(statementsFor(true), statementsFor(false) - 4);
}

// A run told its invoices reads their cached rows and balances a chunk ahead;
// what it stores is what each invoice reading its own rows stores: remarks, a
// period the lines move and one they keep, a credit used, a negative
// invoice, cash taken at once, an e-invoice, two invoices of one payer and
// one of another.
TEST_F(FinalizeTest, PlannedRunStoresWhatSingleIssuesStore) {
  const auto rows = [&](const char* sql) {
    QString out;
    auto set = conn.Select(TSql(sql));
    if (!set) return QStringLiteral("unread: ") + QLatin1String(sql);
    for (const auto& r : set->Rows()) {
      for (int i = 0; i < r->FieldCount(); ++i) out += r->GetField(i)->AsString() + u'|';
      out += u'\n';
    }
    return out;
  };
  std::array<QString, 2> stored;
  for (bool planned : {false, true}) {
    Fresh();
    for (const char* t : {"inv_main_header", "inv_header_items", "inv_main_extra", "inv_main_befizetes",
                          "inv_main_tulfizetes", "inv_cache", "inv_cache_items", "inv_cache_comments",
                          "email_outbox", "inv_autoprint", "logs"})
      db->Exec(QStringLiteral("ALTER TABLE %1 AUTO_INCREMENT = 1").arg(QLatin1String(t)));
    ASSERT_TRUE(conn.Execute("SET timestamp = UNIX_TIMESTAMP('2024-04-05 10:00:00')"));
    Client(2, "Nagy Béla");
    Credit500();
    // The other payer's credit settles an old open invoice at step 5.
    test::InvoiceSpec old;
    old.payer = 2;
    old.serial = 2;
    old.total = 300;
    Invoice(old);
    db->Exec("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, "
             "datum) VALUES (2, 0, '2024-01-01', 0, 200, 0, '2024-03-05')");
    const QList<int> ids = {Cached(kPayModeTransfer, 1230), Cached(kPayModeCash, 1232),
                            Cached(kPayModeTransfer, -500), Cached(kPayModeCheque, 1000, 2),
                            Cached(kPayModeTransfer, 800),  Cached(kPayModeTransfer, 700)};
    db->Exec(Sql("UPDATE inv_cache SET client_id = 2 WHERE id = %1", {ids[5]}).text());
    db->Exec(Sql("INSERT INTO inv_cache_comments (inv_cache_id, comment) VALUES (%1, 'első'), (%1, 'második')",
                 {ids[0]}).text());
    db->Exec(Sql("UPDATE inv_cache SET inv_szolg_start = '2024-04-01', inv_szolg_finish = '2024-04-30' "
                 "WHERE id = %1", {ids[4]}).text());
    {
      std::optional<TFinalizeRunScope> scope;
      if (planned) scope.emplace(handler->Finalize(), ids);
      for (int id : ids) EXPECT_TRUE(Finalize(id)) << conn.LastError().toStdString();
    }
    QString& out = stored[planned ? 1 : 0];
    for (const char* sql : {"SELECT * FROM inv_main_header ORDER BY inv_id", "SELECT * FROM inv_header_items ORDER BY 1",
                            "SELECT * FROM inv_main_extra ORDER BY 1", "SELECT * FROM inv_main_befizetes ORDER BY 1",
                            "SELECT * FROM inv_main_tulfizetes ORDER BY 1", "SELECT * FROM inv_cache ORDER BY id",
                            "SELECT * FROM inv_cache_comments ORDER BY id", "SELECT * FROM inv_cache_extra_items",
                            "SELECT * FROM inv_autoprint", "SELECT * FROM email_outbox ORDER BY 1",
                            "SELECT msg, client_id FROM logs ORDER BY 1"})
      out += rows(sql);
    EXPECT_TRUE(conn.Execute("SET timestamp = DEFAULT"));
  }
  EXPECT_EQ(stored[0].toStdString(), stored[1].toStdString());
  // The credit used on the first invoice, the negative invoice's credit on
  // it, and the other payer's credit on the old invoice.
  EXPECT_EQ(stored[1].count(QStringLiteral("Túlfizetésből levonás")), 3);
}

// A balance that cannot be read is not 0: the invoice would print it. The
// invoice is not issued and nothing of it is kept, alone or in a run.
TEST_F(FinalizeTest, UnreadBalanceStopsTheInvoice) {
  const auto issuedWithoutBalance = [&](bool run) {
    Fresh();
    const int cacheId = Cached(kPayModeTransfer, 1230);
    std::optional<TFinalizeRunScope> scope;
    if (run) scope.emplace(handler->Finalize(), QList<int>{cacheId});
    // Only the balance reads which payments name a correction invoice.
    db->Exec("ALTER TABLE inv_main_befizetes CHANGE korrekcios_inv_id korrekcios_away INT NOT NULL DEFAULT 0");
    const bool issued = Finalize(cacheId);
    db->Exec("ALTER TABLE inv_main_befizetes CHANGE korrekcios_away korrekcios_inv_id INT NOT NULL DEFAULT 0");
    return issued;
  };
  EXPECT_FALSE(issuedWithoutBalance(false));
  ExpectNothingIssued();
  EXPECT_FALSE(issuedWithoutBalance(true)) << "in a run";
  ExpectNothingIssued();
}

// An overdue debt that cannot be read is not "none owed": the invoice is not
// issued, nothing of it is kept, and the cached invoice stays.
TEST_F(FinalizeTest, UnreadOverdueDebtStopsTheInvoice) {
  for (bool run : {false, true}) {
    SCOPED_TRACE(run ? "in a run" : "alone");
    Fresh();
    const int cacheId = Cached(kPayModeTransfer, 1230);
    bool issued = false;
    {
      std::optional<TFinalizeRunScope> scope;
      if (run) {
        // The run's one read of every payer's debt fails.
        scope.emplace(handler->Finalize());
        db->Exec("RENAME TABLE client_info TO client_info_away");
      } else {
        // The per-invoice read's parameter row cannot be written.
        db->Exec("CREATE TRIGGER finalize_item_fail BEFORE INSERT ON view_params FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no parameter row'");
      }
      issued = Finalize(cacheId);
      if (run) db->Exec("RENAME TABLE client_info_away TO client_info");
      db->Exec("DROP TRIGGER IF EXISTS finalize_item_fail");
    }
    EXPECT_FALSE(issued);
    ExpectNothingIssued();
  }
}

// The cached lines carry the package rate the stored function getPackageAFA
// gives: the internet rate 5 by the earlier of the line's start year and the
// issue year, a discount's or correction's package before the line's own.
TEST_F(FinalizeTest, CachedLinesCarryTheStoredFunctionsPackageRate) {
  db->Exec("DELETE FROM package_type WHERE package_id IN (9001, 9002)");
  db->Exec("INSERT INTO package_type (package_id, package_name, afa) VALUES (9001, 'Net', 5), (9002, 'TV', 27)");
  struct Line {
    int package, discountPackage, correctionPackage;
    const char* start;
    const char* issued;
  };
  const Line lines[] = {
      {9001, 0, 0, "2016-05-01", "2024-04-02"}, {9001, 0, 0, "2017-03-01", "2024-04-02"},
      {9001, 0, 0, "2024-04-01", "2024-04-02"}, {9001, 0, 0, "2024-04-01", "2016-12-30"},
      {9001, 0, 0, "0000-00-00", "2024-04-02"}, {9002, 0, 0, "2016-05-01", "2024-04-02"},
      {9002, 9001, 0, "2017-01-01", "2024-04-02"}, {9002, 0, 9001, "2018-01-01", "2024-04-02"},
      {9001, 9002, 0, "2024-04-01", "2024-04-02"}, {9003, 0, 0, "2024-04-01", "2024-04-02"},
  };
  for (const Line& l : lines) {
    const int cacheId = Cached(kPayModeTransfer, 100);
    db->Exec(Sql("UPDATE inv_cache SET inv_keltez = %1 WHERE id = %2", {SqlText(l.issued), cacheId}).text());
    db->Exec(Sql("UPDATE inv_cache_items SET package_id = %1, discount_package_id = %2, correction_package_id = %3, "
                 "item_start = %4 WHERE inv_cache_id = %5",
                 {l.package, l.discountPackage, l.correctionPackage, SqlText(l.start), cacheId})
                 .text());
  }
  auto rows = conn.Select(CachedInvoiceItemsSQL(TSql("1")));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->RowCount(), int(std::size(lines)));
  for (const auto& row : rows->Rows()) {
    const int item = IntAt(row.get(), cached_item_col::kItemId);
    EXPECT_EQ(TextAt(row.get(), cached_item_col::kPackageVat),
              db->Scalar(QStringLiteral("SELECT IFNULL(getPackageAFA(%1), 'NULL')").arg(item)).replace("NULL", ""))
        << "line " << item;
  }
  db->Exec("DELETE FROM package_type WHERE package_id IN (9001, 9002)");
}

TEST(FinalizeTexts, QuantityAndUnitTexts) {
  const TextCase cases[] = {
      {kItemQuantity, 3, QDate(2024, 4, 1), QDate(2024, 4, 30), "3 db"},
      {kItemPeriod, 61, QDate(2024, 3, 1), QDate(2024, 4, 30), "2 hó"},
      {kItemPeriod, 30, QDate(2024, 4, 1), QDate(2024, 4, 30), "1 hó"},
      {kItemPeriod, 10, QDate(2024, 4, 5), QDate(2024, 4, 14), "10 nap"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(QuantityText(c.kind, c.days, c.end, c.start).text, QString::fromUtf8(c.text));
  EXPECT_EQ(UnitText(kDiscountDays), "nap");
  EXPECT_EQ(UnitText(kDiscountPercent), "%");
  EXPECT_EQ(UnitText(kDiscountForint), "Ft");
}

}  // namespace
