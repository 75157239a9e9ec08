// The item pipeline on a database at the program's version: one location per
// scenario built into a prepared invoice and looked at line by line (dates,
// suspension, first period with installation fee, corrections and fees from
// the history, discounts with their cap, marks taken only by the store,
// overlaps, multi-month merging with once-only lines, no password in the
// logs, texts decoded once, a failed read that gives no invoice).
#include <gtest/gtest.h>

#include "core/Basics.h"
#include "data/MySQLHandler.h"
#include "data/billing/ItemBuilders.h"
#include "data/billing/ItemPipeline.h"
#include "core/SystemSettings.h"
#include "data/billing/BillingRun.h"
#include "data/CachedInvoice.h"
#include "data/LineAmount.h"
#include "data/invoices/InvoiceCache.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;

namespace {

class PipelineTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"clients", "locations", "locations2", "locations_opts", "inv_clients", "inv_locations",
                          "inv_cache", "inv_cache_items", "inv_main_header", "inv_header_items", "package_type",
                          "inv_location_discounts", "inv_kesedelmi_dijak", "inv_services_once", "inv_services",
                          "ippool"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("UPDATE inv_cache_extra_items SET price = 0");
    db->Exec("INSERT INTO package_type (package_id, package_name, price, install_price, discount, discount_rate) "
             "VALUES (1, 'Alap', 3100, 5000, 0, 0), (2, 'Extra', 6200, 0, 0, 0)");
    ASSERT_TRUE(conn.Execute("SET timestamp = UNIX_TIMESTAMP('2026-03-10 09:00:00')"));
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    settings->Load();
    Set("SzolgFizMod", "0");
    Set("SzolgFizHat", "8");
    Set("SzolgAFA", "27");
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    handler->BillingContext().FBillingMonth = DateToDayNumber(QDate(2026, 3, 1));
    run = NewRun();
    handler->BillingContext().FBillingRun = run.get();
    handler->BillingContext().LoadModeItemIds();
  }
  // A run with the test's clock and log.
  std::unique_ptr<TBillingRun> NewRun() {
    auto r = std::make_unique<TBillingRun>();
    r->FClock = [] { return DateTimeToDayNumber(QDateTime(QDate(2026, 3, 10), QTime(9, 0))); };
    r->FLogSink = [this](const QString& line) { logLines << line; };
    return r;
  }
  void Set(const char* key, const char* value) { settings->GetSetting(QLatin1String(key)).SetValue(QLatin1String(value)); }
  void Location(int id, const char* status, int package, const char* start, const char* lastDate, int payMode = 0) {
    db->Exec(QStringLiteral("INSERT INTO clients (id, name, client_status) VALUES (%1, 'Ügyfél', 'active')").arg(id));
    db->Exec(QStringLiteral("INSERT INTO locations (location_id, client_id, ctr_nr, location_date, status, last_date, "
                            "package_id, username, password, address) VALUES (%1, %1, 'K-%1', '%2', '%3', '%4', %5, "
                            "'user%1', 'titok%1', 'Fő utca 1')")
                 .arg(id).arg(QLatin1String(start), QLatin1String(status), QLatin1String(lastDate)).arg(package));
    db->Exec(QStringLiteral("INSERT INTO inv_locations (original_client_id, paymode, payterm, pay_rate_month) "
                            "VALUES (%1, %2, 0, 1)").arg(id).arg(payMode));
  }
  std::unique_ptr<TCachedInvoice> Build(int location, bool installation = true) {
    std::unique_ptr<TCachedInvoice> invoice;
    EXPECT_TRUE(handler->ItemPipeline().BuildCachedInvoice(invoice, location, installation));
    return invoice;
  }
  static std::vector<const TInvItem*> Lines(const TCachedInvoice& inv, int package) {
    std::vector<const TInvItem*> out;
    for (int i = 0; i < inv.ItemCount(); ++i)
      if (inv.GetItem(i)->FPackageId == package) out.push_back(inv.GetItem(i));
    return out;
  }
  static bool HasComment(const TCachedInvoice& inv, const QString& text) {
    for (int i = 0; i < inv.CommentCount(); ++i)
      if (inv.GetComment(i).startsWith(text)) return true;
    return false;
  }
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
  std::unique_ptr<TBillingRun> run;
  QStringList logLines;
};

TEST_F(PipelineTest, DatesByPayModeAndThePackageLine) {
  Location(1, "installed", 1, "2024-01-01", "2024-01-01", 0);
  Location(2, "installed", 1, "2024-01-01", "2024-01-01", 2);
  EXPECT_FALSE(
      handler->ItemPipeline().BuildCachedInvoice(*std::make_unique<std::unique_ptr<TCachedInvoice>>(), 77, true));
  struct Case {
    int location;
    QDate due, fulfilment;
  } cases[] = {{1, QDate(2026, 3, 18), QDate(2026, 3, 18)}, {2, QDate(2026, 3, 10), QDate(2026, 3, 10)}};
  for (const Case& c : cases) {
    auto inv = Build(c.location);
    ASSERT_TRUE(inv);
    EXPECT_EQ(inv->DateAt(1), QDate(2026, 3, 10));
    EXPECT_EQ(inv->DateAt(2), c.due) << c.location;
    EXPECT_EQ(inv->DateAt(3), c.fulfilment) << c.location;
    EXPECT_EQ(inv->DateAt(5), QDate(2026, 3, 1));
    EXPECT_EQ(inv->DateAt(6), QDate(2026, 3, 31));
    ASSERT_EQ(inv->ItemCount(), 1);
    const TInvItem* line = inv->GetItem(0);
    EXPECT_EQ(line->FPackageId, 1);
    EXPECT_EQ(line->FDays, 31);
    EXPECT_TRUE(SameAmount(line->FUnitPrice, 3100));
    EXPECT_EQ(line->FContractNumber, QStringLiteral("K-%1").arg(c.location));
  }
}

TEST_F(PipelineTest, SuspendedLocationKeepsOrDropsItsPackageLine) {
  Location(3, "suspended", 1, "2024-01-01", "2024-01-01");
  Set("SzolgSuspendKind", "1");
  Set("SzolgSuspendValue", "10");
  for (const char* keep : {"1", "0"}) {
    Set("PackageOnSuspend", keep);
    auto inv = Build(3);
    ASSERT_TRUE(inv);
    const auto suspended = Lines(*inv, kPackageSuspended);
    ASSERT_EQ(suspended.size(), 1u);
    // Ten per day over the days of February, the month before the billing month.
    EXPECT_TRUE(SameAmount(suspended[0]->FExtraPrice, 280));
    const auto package = Lines(*inv, 1);
    if (QLatin1String(keep) == u"1") {
      ASSERT_EQ(package.size(), 1u);
      EXPECT_EQ(package[0]->FItemType, kItemFree);
    } else {
      EXPECT_TRUE(package.empty());
    }
    EXPECT_TRUE(HasComment(*inv, QStringLiteral("Szüneteltetett szolgáltatás tételt tartalmaz")));
  }
}

TEST_F(PipelineTest, FirstPeriodAndInstallationFee) {
  Location(4, "installed", 1, "2026-03-10", "2026-03-10");
  auto inv = Build(4);
  ASSERT_TRUE(inv);
  // The start month: only the fractional line, and the installation fee.
  auto package = Lines(*inv, 1);
  ASSERT_EQ(package.size(), 1u);
  EXPECT_EQ(package[0]->FStartDate, QDate(2026, 3, 10));
  EXPECT_EQ(package[0]->FDays, 22);
  ASSERT_EQ(Lines(*inv, kPackageInstallFee).size(), 1u);
  EXPECT_TRUE(SameAmount(Lines(*inv, kPackageInstallFee)[0]->FExtraPrice, 5000));

  // The month after: the fractional line and the whole month stay two lines.
  handler->BillingContext().FBillingMonth = DateToDayNumber(QDate(2026, 4, 1));
  inv = Build(4);
  package = Lines(*inv, 1);
  ASSERT_EQ(package.size(), 2u);
  EXPECT_EQ(package[0]->FDays + package[1]->FDays, 22 + 30);
  // Two months later: neither.
  handler->BillingContext().FBillingMonth = DateToDayNumber(QDate(2026, 5, 1));
  db->Exec("SET timestamp = UNIX_TIMESTAMP('2026-05-02 09:00:00')");
  inv = Build(4);
  EXPECT_EQ(Lines(*inv, 1).size(), 1u);
  EXPECT_TRUE(Lines(*inv, kPackageInstallFee).empty());
}

TEST_F(PipelineTest, CorrectionAndReconnectionFromTheHistory) {
  // February: package 1 until the 15th (disabled 5th-8th), then package 2.
  Location(5, "installed", 2, "2024-01-01", "2026-02-15");
  db->Exec("INSERT INTO locations2 (location_no, client_id, package_id, status, last_date) VALUES "
           "(5, 5, 1, 'installed', '2024-01-01'), (5, 5, 1, 'disabled', '2026-02-05'), "
           "(5, 5, 1, 'installed', '2026-02-08')");
  db->Exec("INSERT INTO inv_main_header (inv_id, inv_nr, location_id, keltdatum, szolg_start, szolg_finish) "
           "VALUES (10, 12, 5, '2026-02-03', '2026-02-01', '2026-02-28')");
  db->Exec("INSERT INTO inv_header_items (inv_id, package_id, location_id, egysegar, ctrnr, item_start, item_end) "
           "VALUES (10, 1, 5, 3100, 'K-5', '2026-02-01', '2026-02-28')");
  db->Exec("UPDATE inv_cache_extra_items SET price = 1500 WHERE flag = 2");
  auto inv = Build(5);
  ASSERT_TRUE(inv);
  const auto corrections = Lines(*inv, kPackageCorrection);
  ASSERT_EQ(corrections.size(), 1u);
  // 14 days (15th-28th, minus one) at the new price less the old.
  EXPECT_TRUE(SameAmount(corrections[0]->FExtraPrice, (6200.0 - 3100.0) * 13 / 28)) << corrections[0]->FExtraPrice;
  EXPECT_EQ(corrections[0]->FCorrectionPackageId, 2);
  EXPECT_EQ(corrections[0]->FStartDate, QDate(2026, 2, 15));
  int reconnections = 0;
  for (int i = 0; i < inv->ItemCount(); ++i)
    if (inv->GetItem(i)->FExtraItemId > 0 && inv->GetItem(i)->FPackageId == 0) reconnections += inv->GetItem(i)->FDays;
  EXPECT_EQ(reconnections, 1);
  EXPECT_TRUE(HasComment(*inv, QStringLiteral("Visszakapcsolási díjat tartalmaz")));

  // With changes ignored: neither.
  Set("SzolgIgnoreChanges", "1");
  inv = Build(5);
  EXPECT_TRUE(Lines(*inv, kPackageCorrection).empty());
  EXPECT_FALSE(HasComment(*inv, QStringLiteral("Visszakapcsolási díjat tartalmaz")));
}

// The build only reads the late fee and the one-off item; the store takes
// their marks and a delete from the preview hands them back.
TEST_F(PipelineTest, DiscountsCappedAndTakenMarksReleased) {
  Location(6, "installed", 1, "2024-01-01", "2024-01-01");
  db->Exec("INSERT INTO inv_location_discounts (location_id, discount_value, discount_type, discount_comment, "
           "discount_flag, discount_date_start) VALUES (6, 500, 'ft', 'hűség', 'T', '2025-01-01'), "
           "(6, 3000, 'ft', 'nagy', 'T', '2025-01-01')");
  db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag, keso_inv_nr, keso_keltdatum) "
           "VALUES (1, 6, 120, 0, 7, '2026-01-15')");
  db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, flag) VALUES (900, 'Kábel', 800, 27, 4)");
  db->Exec("INSERT INTO inv_services_once (id, location_id, tetel_id, cnt, idopont) VALUES "
           "(1, 6, 900, 2, '2026-03-31'), (2, 6, 900, 1, '2026-04-01')");
  auto inv = Build(6);
  ASSERT_TRUE(inv);
  const auto discounts = Lines(*inv, kPackageDiscount);
  ASSERT_EQ(discounts.size(), 2u);
  // Each against the same total before discounts: package, one-off item, interest.
  const double total = 3100 + 2 * 800 + 120;
  EXPECT_TRUE(SameAmount(discounts[0]->FExtraPrice + discounts[1]->FExtraPrice, -500 - 3000)) << total;
  ASSERT_EQ(Lines(*inv, kPackageLateInterest).size(), 1u);
  EXPECT_EQ(Lines(*inv, kPackageLateInterest)[0]->FComment, QStringLiteral("2026/000007"));
  EXPECT_EQ(db->Scalar("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 1"), "0");
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(inv_cache_id ORDER BY id) FROM inv_services_once"), "0,0");
  int id = 0;
  ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoice(*inv, id));
  EXPECT_EQ(db->Scalar("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 1"), "1");
  // The item dated on the period's last day is billed, the next day's is not.
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(inv_cache_id ORDER BY id) FROM inv_services_once"), "1,0");

  // A second build (another run) finds both taken.
  run = NewRun();
  handler->BillingContext().FBillingRun = run.get();
  auto again = Build(6);
  EXPECT_TRUE(Lines(*again, kPackageLateInterest).empty());
  // The invoice is deleted from the preview: its marks go back.
  ASSERT_TRUE(handler->InvoiceCache().DeleteCachedInvoiceFull(id));
  EXPECT_EQ(db->Scalar("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 1"), "0");
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(inv_cache_id ORDER BY id) FROM inv_services_once"), "0,0");

  // A discount larger than the invoice stops at its total.
  db->Exec("DELETE FROM inv_location_discounts");
  db->Exec("INSERT INTO inv_location_discounts (location_id, discount_value, discount_type, discount_comment, "
           "discount_flag, discount_date_start) VALUES (6, 9000, 'ft', 'x', 'T', '2025-01-01')");
  run = NewRun();
  handler->BillingContext().FBillingRun = run.get();
  inv = Build(6);
  ASSERT_EQ(Lines(*inv, kPackageDiscount).size(), 1u);
  EXPECT_TRUE(SameAmount(Lines(*inv, kPackageDiscount)[0]->FExtraPrice, -total));
  EXPECT_EQ(db->Scalar("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 1"), "0");  // nothing to release
}

// Two runs build the same late fee and one-off item; the first to store takes
// them, the second stores its invoice without those lines and says so.
TEST_F(PipelineTest, AMarkTakenByAnotherRunDropsItsLine) {
  Location(6, "installed", 1, "2024-01-01", "2024-01-01");
  db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag, keso_inv_nr, keso_keltdatum) "
           "VALUES (1, 6, 120, 0, 7, '2026-01-15')");
  db->Exec("DELETE FROM inv_cache_extra_items WHERE id = 900");
  db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, flag) VALUES (900, 'Kabel', 800, 27, 4)");
  db->Exec("INSERT INTO inv_services_once (id, location_id, tetel_id, cnt, idopont) VALUES (1, 6, 900, 2, '2026-03-31')");
  auto mine = Build(6);
  run = NewRun();
  handler->BillingContext().FBillingRun = run.get();
  auto theirs = Build(6);
  ASSERT_TRUE(mine && theirs);
  ASSERT_EQ(Lines(*theirs, kPackageLateInterest).size(), 1u);
  int first = 0, second = 0;
  ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoice(*theirs, first));
  logLines.clear();
  ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoice(*mine, second));
  const auto lines = [&](int id, const char* condition) {
    return db->Scalar(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id = %1 AND %2")
                          .arg(QString::number(id), QLatin1String(condition)));
  };
  const auto remarks = [&](int id) {
    return db->Scalar(QStringLiteral("SELECT COUNT(*) FROM inv_cache_comments WHERE inv_cache_id = %1 "
                                     "AND (comment LIKE 'Késedelmi%' OR comment LIKE 'Egyszeri%')")
                          .arg(id));
  };
  EXPECT_EQ(lines(second, "(kesedelmi_dij_id > 0 OR service_once_id > 0)"), "0");
  EXPECT_EQ(lines(second, "package_id = 1"), "1");
  EXPECT_EQ(lines(first, "kesedelmi_dij_id = 1"), "1");
  EXPECT_EQ(lines(first, "service_once_id = 1"), "1");
  // Each dropped line says so; the remarks about them went with them.
  EXPECT_EQ(logLines.filter(QStringLiteral("[6]: a tétel kimarad a számláról")).size(), 2) << qPrintable(logLines.join('\n'));
  EXPECT_EQ(remarks(second), "0");
  EXPECT_NE(remarks(first), "0");
}

// A value read from the database is decoded from HTML entities once: the
// prepared invoice copies the decoded texts as they stand. (One decoding
// runs its table in order, so "&amp;lt;" alone gives "<" already; a stored
// "&amp;amp;lt;" shows a second decoding.)
TEST_F(PipelineTest, TextsOfThePreparedInvoiceAreDecodedOnce) {
  Location(10, "installed", 1, "2024-01-01", "2024-01-01");
  db->Exec("UPDATE locations SET comment_on_invoice = 1, comment = 'A &amp;amp;lt;b&amp;amp;gt; jel', "
           "address = 'Fo utca &amp;amp; ter', ctr_nr = 'K&amp;amp;10' WHERE location_id = 10");
  Set("InstallPlaceOnInvoice", "1");
  auto inv = Build(10);
  ASSERT_TRUE(inv);
  EXPECT_EQ(inv->TextAt(11), QStringLiteral("A &amp;lt;b&amp;gt; jel"));
  EXPECT_EQ(inv->TextAt(13), QStringLiteral("Fo utca &amp; ter"));
  EXPECT_EQ(inv->TextAt(7), QStringLiteral("K&amp;10"));
  const TInvItem* line = Lines(*inv, 1).at(0);
  EXPECT_EQ(line->FContractNumber, QStringLiteral("K&amp;10"));
  // The address's ";" becomes a blank on the invoice.
  EXPECT_EQ(line->FSpecialText, QStringLiteral(" (Fo utca &amp  ter) A &amp;lt;b&amp;gt; jel"));
}

// A read of the build that fails gives no invoice and is named in the run:
// read as "no issued invoice", the overlap check would let a period covered
// by an issued invoice be invoiced again.
TEST_F(PipelineTest, AFailedReadGivesNoInvoice) {
  Location(7, "installed", 1, "2024-01-01", "2024-01-01");
  db->Exec("INSERT INTO inv_main_header (inv_nr, location_id, keltdatum, szolg_start, szolg_finish) "
           "VALUES (3, 7, '2026-01-05', '2026-01-01', '2026-03-31')");
  db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag, keso_inv_nr, keso_keltdatum) "
           "VALUES (3, 7, 120, 0, 7, '2026-01-15')");
  auto covered = Build(7);
  ASSERT_TRUE(covered);
  EXPECT_TRUE(covered->FAlreadyInvoiced);
  EXPECT_FALSE(run->Failed());

  db->Exec("RENAME TABLE inv_main_header TO inv_main_header_away");
  std::unique_ptr<TCachedInvoice> invoice;
  const bool built = handler->ItemPipeline().BuildCachedInvoice(invoice, 7, true);
  db->Exec("RENAME TABLE inv_main_header_away TO inv_main_header");
  EXPECT_FALSE(built);
  EXPECT_FALSE(invoice);
  ASSERT_TRUE(run->Failed());
  EXPECT_TRUE(run->FailureReport().contains(QStringLiteral("[7] a szerződés kiállított számlái nem olvashatók")))
      << qPrintable(run->FailureReport());
  EXPECT_EQ(db->Scalar("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 3"), "0");

  // Outside a run the answer alone tells.
  handler->BillingContext().FBillingRun = nullptr;
  db->Exec("RENAME TABLE inv_main_header TO inv_main_header_away");
  const bool alone = handler->ItemPipeline().BuildCachedInvoice(invoice, 7, true);
  db->Exec("RENAME TABLE inv_main_header_away TO inv_main_header");
  EXPECT_FALSE(alone);
}

TEST_F(PipelineTest, OverlapsWithIssuedInvoices) {
  Location(7, "installed", 1, "2024-01-01", "2024-01-01");
  struct Case {
    const char* start;
    const char* end;
    bool alreadyInvoiced;
    QDate packageStart;
  } cases[] = {
      {"2026-01-01", "2026-03-31", true, QDate(2026, 3, 1)},    // month 3 of an issued quarter
      {"2026-02-20", "2026-03-14", false, QDate(2026, 3, 15)},  // covers the beginning
      {"2026-02-01", "2026-02-28", false, QDate(2026, 3, 1)},
  };
  for (const Case& c : cases) {
    db->Exec("DELETE FROM inv_main_header");
    db->Exec(QStringLiteral("INSERT INTO inv_main_header (inv_nr, location_id, keltdatum, szolg_start, szolg_finish) "
                            "VALUES (3, 7, '2026-01-05', '%1', '%2')").arg(QLatin1String(c.start), QLatin1String(c.end)));
    auto inv = Build(7);
    ASSERT_TRUE(inv);
    EXPECT_EQ(inv->FAlreadyInvoiced, c.alreadyInvoiced) << c.start;
    EXPECT_EQ(Lines(*inv, 1).at(0)->FStartDate, c.packageStart) << c.start;
  }
}

TEST_F(PipelineTest, ThreeMonthlyInvoicesMergeWithOneOnceOnlyLine) {
  Location(8, "installed", 1, "2024-01-01", "2024-01-01");
  db->Exec("UPDATE inv_locations SET pay_rate_month = 3 WHERE original_client_id = 8");
  Set("fizmodprice0", "200");
  Set("fiz_mod_discount_once", "1");
  Set("jelszo_a_szamlan", "1");
  db->Exec("UPDATE inv_cache_extra_items SET price = 200 WHERE flag = 11");
  handler->BillingContext().LoadModeItemIds();
  std::vector<std::unique_ptr<TCachedInvoice>> invoices;
  for (int m = 3; m <= 5; ++m) {
    handler->BillingContext().FBillingMonth = DateToDayNumber(QDate(2026, m, 1));
    invoices.push_back(Build(8));
  }
  ASSERT_TRUE(handler->ItemPipeline().MergeInvoicesOfPayers(invoices));
  ASSERT_EQ(invoices.size(), 1u);
  const TCachedInvoice& inv = *invoices[0];
  EXPECT_EQ(inv.DateAt(5), QDate(2026, 3, 1));
  EXPECT_EQ(inv.DateAt(6), QDate(2026, 5, 31));
  const auto package = Lines(inv, 1);
  ASSERT_EQ(package.size(), 1u);
  EXPECT_EQ(package[0]->FDays, 31 + 30 + 31);
  int feeLines = 0;
  for (int i = 0; i < inv.ItemCount(); ++i) feeLines += inv.GetItem(i)->FPayModeFee ? 1 : 0;
  EXPECT_EQ(feeLines, 3);  // kept apart by merging, one per month until the limit
  handler->ItemBuilders().LimitModeDiscountItems(*invoices[0]);
  feeLines = 0;
  for (int i = 0; i < inv.ItemCount(); ++i)
    if (inv.GetItem(i)->FPayModeFee) {
      ++feeLines;
      EXPECT_EQ(inv.GetItem(i)->FQuantityText, QStringLiteral("1 db"));
    }
  EXPECT_EQ(feeLines, 1);
  // The login text carries the password onto the invoice, never into a log line.
  EXPECT_TRUE(package[0]->FLoginText.contains(QStringLiteral("titok8")));
  for (const QString& line : logLines) EXPECT_FALSE(line.contains(QStringLiteral("titok8"))) << qPrintable(line);
}

// Payers billed together, their invoices listed apart and among others: each
// payer's invoices of one e-invoice option go into the first of them in list
// order, the later ones from the last to the first; every other invoice stays
// where it was.
TEST_F(PipelineTest, PayerGroupsMergeIntoTheirFirstInvoice) {
  for (int id = 11; id <= 16; ++id) Location(id, "installed", 1, "2024-01-01", "2024-01-01");
  db->Exec("UPDATE inv_locations SET mergeinv = 1 WHERE original_client_id BETWEEN 11 AND 15");
  db->Exec("INSERT INTO inv_clients (location_id, defrayer_id) VALUES (13, 11), (15, 11), (14, 12)");
  std::vector<std::unique_ptr<TCachedInvoice>> invoices;
  for (int id : {13, 12, 16, 11, 14, 15}) {
    invoices.push_back(Build(id));
    ASSERT_TRUE(invoices.back());
    if (id == 14) invoices.back()->SetTextAt(12, QStringLiteral("1"));  // another e-invoice option
  }
  logLines.clear();
  ASSERT_TRUE(handler->ItemPipeline().MergeInvoicesOfPayers(invoices));
  QList<int> order;
  for (const auto& inv : invoices) order << inv->IntAt(0);
  EXPECT_EQ(order, (QList<int>{13, 12, 16, 14}));
  QStringList contracts;
  for (int i = 0; i < invoices[0]->ItemCount(); ++i) contracts << invoices[0]->GetItem(i)->FContractNumber;
  EXPECT_EQ(contracts, (QStringList{"K-13", "K-15", "K-11"}));
  for (size_t i = 1; i < invoices.size(); ++i) EXPECT_EQ(invoices[i]->ItemCount(), 1) << i;
  EXPECT_TRUE(logLines.contains(QStringLiteral("Merging: 11,13,15,"))) << qPrintable(logLines.join('\n'));
  EXPECT_TRUE(logLines.contains(QStringLiteral("Merging: 12,14,")));
}

}  // namespace

namespace {

TEST_F(PipelineTest, StoredAndReloadedWithServiceDateAndEuVat) {
  Location(9, "installed", 1, "2024-01-01", "2024-01-01");
  db->Exec("INSERT INTO inv_clients (location_id, eupartner) VALUES (9, 1)");
  Set("jelszo_a_szamlan", "1");
  handler->Connection().SetAuditEnabled(true);
  db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag, keso_inv_nr, keso_keltdatum) "
           "VALUES (2, 9, 50, 0, 8, '2026-01-20')");
  auto inv = Build(9);
  ASSERT_TRUE(inv);
  const int lines = inv->ItemCount();
  int id = 0;
  ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoice(*inv, id));
  ASSERT_GT(id, 0);
  EXPECT_TRUE(handler->ItemPipeline().RecalcCachedInvoiceServiceDate(id));
  EXPECT_TRUE(handler->ItemPipeline().ClearEuPartnerVat(id));
  auto stored = handler->InvoiceCache().FindCachedInvoice(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->ItemCount(), lines);
  run = NewRun();  // the next build is another run's
  handler->BillingContext().FBillingRun = run.get();
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id = %1 "
                                      "AND IFNULL(item_extra_afa, 0) <> 0").arg(id)),
            "0");
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id = %1 "
                                      "AND kesedelmi_dij_id = 2").arg(id)),
            "1");
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT inv_szolg_start FROM inv_cache WHERE id = %1").arg(id)), "2026-03-01");
  // The stored invoice keeps its late fee: another run finds nothing to take.
  auto again = Build(9);
  EXPECT_TRUE(Lines(*again, kPackageLateInterest).empty());
  for (const QString& line : logLines) EXPECT_FALSE(line.contains(QStringLiteral("titok9"))) << qPrintable(line);
  // The invoice carries the password; the audit rows of its store do not.
  EXPECT_NE(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id = %1 "
                                      "AND loginname LIKE '%titok9%'").arg(id)),
            "0");
  EXPECT_NE(db->Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE 'INSERT INTO inv_cache_items%'"), "0");
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE '%titok9%'"), "0");
}

}  // namespace
