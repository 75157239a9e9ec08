// The invoice cache against a database at the program's version: a prepared
// invoice with every kind of line stored and loaded back, a store that fails
// half-way, the deletes that hand taken late fees and one-off items back,
// operator texts stored as they are typed, and reads that fail.
#include <gtest/gtest.h>

#include "core/Basics.h"
#include "data/MySQLHandler.h"
#include "core/SystemSettings.h"
#include "data/CachedInvoice.h"
#include "core/db/SqlBuilder.h"
#include "data/invoices/InvoiceCache.h"
#include "tests/data/CacheFixture.h"
#include "tests/support/HostileRoundTrip.h"
#include "tests/support/RowColumns.h"

using namespace ledvik;
using test::kUserA;
using test::kUserB;

namespace {

// Adds nothing of its own: the set-up, the connections and the handler come from the base, and the
// class only gives this suite its name.
class InvoiceCacheTest : public test::CacheTest {};

// Every kind of line, stored and read back as the preview reads it.
TEST_F(InvoiceCacheTest, RoundTripOfEveryKindOfLine) {
  // The late fee and the one-off item the lines bill, open: the store takes them.
  db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag) VALUES (31, 10, 180, 0)");
  db->Exec("INSERT INTO inv_services_once (id, location_id, inv_cache_id, tetel_id) VALUES (41, 20, 0, 900)");
  // The arguments are the location and the client. Both have to exist with their names, contract
  // and login, since the load reads these back from the database.
  auto inv = Prepared(20, 10);
  inv->FFlagged = true;
  inv->AddComment("Folyamatos kedvezményt tartalmaz");
  inv->AddComment("Előző hónapra készült számla");
  // The price is passed as 0 and comes back as 5000, so for a real package the price is found
  // through its id and not in the line.
  auto pkg = Line(50, 22, {}, 0, QDate(2024, 3, 10), QDate(2024, 3, 31));
  pkg->FDiscountValue = 5;
  pkg->FDiscountKind = kDiscountPercent;
  pkg->FContractNumber = "SZ-21";
  inv->AddItem(std::move(pkg));
  auto catalogue = Line(0, 2, {}, 0);  // no dates: stored as the zero date
  catalogue->FExtraItemId = 900;
  catalogue->FVatRate = 27;
  catalogue->FQuantityText = "2 db";
  inv->AddItem(std::move(catalogue));
  auto mode = Line(0, 1, "csekk", 0, QDate(2024, 3, 1), QDate(2024, 3, 15));
  mode->FExtraItemId = 901;
  inv->AddItem(std::move(mode));
  inv->AddItem(Line(kPackageStaticIp, 1, {}, 0, QDate(2024, 3, 1), QDate(2024, 3, 31)));
  // This line starts on 20 February, earlier than the others, and so sets the start of the
  // invoice's whole service period.
  inv->AddItem(Line(kPackageSuspended, 1, {}, 900, QDate(2024, 2, 20), QDate(2024, 3, 31)));
  inv->AddItem(Line(kPackageDiscount, 1, "tavaszi", -500));
  auto corr = Line(kPackageCorrection, 1, {}, 250);
  // Correction and fixed-fee lines carry a special package id of their own; this field names the
  // package they stand for, which shows in the loaded name "(Net 50)" and in the code 61.20.
  corr->FCorrectionPackageId = 51;
  inv->AddItem(std::move(corr));
  auto fixed = Line(kPackageFixedFee, 1, {}, 4000);
  fixed->FCorrectionPackageId = 51;
  inv->AddItem(std::move(fixed));
  inv->AddItem(Line(kPackageInstallFee, 1, {}, 10000));
  auto fee = Line(kPackageLateInterest, 1, "2024/000123", 180);
  // Ties the line to the open fee inserted above. The id must come back on the loaded line, as it
  // is what finds the fee again when the invoice is deleted.
  fee->FLateFeeId = 31;
  inv->AddItem(std::move(fee));
  auto once = Line(0, 3, {}, 0);
  once->FExtraItemId = 900;
  once->FOnceItemId = 41;
  once->FUnit = "alkalom";
  inv->AddItem(std::move(once));

  const int id = Save(*inv);
  ASSERT_GT(id, 0);
  // The period is the earliest start and the latest end among the dated lines. Undated lines must
  // not pull it back to 1899.
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS(',', user_id, inv_flagged, inv_szolg_start, "
                                      "inv_szolg_finish, eszamla) FROM inv_cache WHERE id = %1").arg(id)),
            "7,1,2024-02-20,2024-03-31,0");
  // Four of the eleven lines have dates: the package, the pay-mode item, the static IP and the
  // suspension. The other seven hold the zero date.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id = %1 "
                                 "AND item_start = '1899-12-30'").arg(id)), 7);
  // Storing also moves the location's billing row to the invoice's issue date.
  EXPECT_EQ(db->Scalar("SELECT last_cache_date FROM inv_clients WHERE location_id = 20"), "2024-03-05");

  std::vector<std::unique_ptr<TCachedInvoice>> list;
  ASSERT_TRUE(handler->InvoiceCache().LoadCachedInvoices(list, kUserA));
  ASSERT_EQ(list.size(), 1u);
  const TCachedInvoice& got = *list[0];
  EXPECT_EQ(got.FieldCount(), cached_col::kCount);
  EXPECT_EQ(got.Layout(), TInvoiceLayout::Cached);
  EXPECT_EQ(got.IntAt(cached_col::kCacheId), id);
  EXPECT_EQ(got.TextAt(cached_col::kClientName), "Kovács Éva");
  EXPECT_EQ(got.TextAt(cached_col::kUserName), "anna");
  // Ten lines belong to SZ-20 and one to SZ-21; the header lists each number once, parted by CR
  // LF.
  EXPECT_EQ(got.TextAt(cached_col::kContractNumber), "SZ-20\r\nSZ-21");
  ASSERT_EQ(got.CommentCount(), 2);
  // This remark was added second but is read back at index 0.
  EXPECT_EQ(got.GetComment(0), "Előző hónapra készült számla");

  // What a line should look like once loaded. The names are put together by the load: a base name
  // with the line's comment in parentheses, for some kinds after a line break. Lines stored with
  // price 0 show the price of their package or item, such as 1500 for the static IP, while 180,
  // 4000 or -500 are the line's own.
  struct Expected {
    int package;
    QString name;
    QString code;
    double unitPrice;
    QString contract;
  };
  // In the model's line order: contract, real packages first, then package id.
  const Expected expected[] = {
      {kPackageLateInterest, "Késedelmi kamat \r\n(2024/000123)", "", 180, "SZ-20"},
      {kPackageInstallFee, "Bekötési díj", "", 10000, "SZ-20"},
      {kPackageFixedFee, "Fixdíjas (Net 50)", "61.20", 4000, "SZ-20"},
      {kPackageCorrection, "Díjcsomag korrekció (Net 50)", "61.20", 250, "SZ-20"},
      {kPackageDiscount, "Kedvezmény \r\n(tavaszi)", "", -500, "SZ-20"},
      {kPackageSuspended, "Szolgáltatás fenntartás", "", 900, "SZ-20"},
      {kPackageStaticIp, "Statikus IP cím", "64.20", 1500, "SZ-20"},
      {0, "Router bérlet (havi)", "77.11", 700, "SZ-20"},
      {0, "Router bérlet (havi)", "77.11", 700, "SZ-20"},
      {0, "Csekkes díj (csekk)", "66.00", 300, "SZ-20"},
      {50, "Net 100", "61.10", 5000, "SZ-21"},
  };
  ASSERT_EQ(got.ItemCount(), 11);
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    const TInvItem& it = *got.GetItem(i);
    EXPECT_EQ(it.FPackageId, expected[i].package);
    EXPECT_EQ(it.FName, expected[i].name);
    EXPECT_EQ(it.FCode, expected[i].code);
    EXPECT_DOUBLE_EQ(it.FUnitPrice, expected[i].unitPrice);
    EXPECT_EQ(it.FContractNumber, expected[i].contract);
    EXPECT_EQ(it.FLoginText, "kovacse");
  }
  const TInvItem& pkgLine = *got.GetItem(10);
  // The discount travels beside the price and is not worked into it: the unit price of this line
  // is still 5000.
  EXPECT_EQ(pkgLine.FDiscountValue, 5);
  EXPECT_EQ(pkgLine.FDiscountKind, kDiscountPercent);
  EXPECT_EQ(pkgLine.FPackageVat, 27);
  EXPECT_EQ(pkgLine.FStartDate, QDate(2024, 3, 10));
  EXPECT_EQ(got.GetItem(0)->FLateFeeId, 31);
  const TInvItem& modeLine = *got.GetItem(9);
  // Neither flag is set where the line is built above; the load has to give them to it.
  EXPECT_TRUE(modeLine.FFollowsInvoiceVat);
  EXPECT_TRUE(modeLine.FPayModeFee);
  // The line was built with 15 March as its end and comes back with 31 March, so the loaded end of
  // a pay-mode line is not the date passed in.
  EXPECT_EQ(modeLine.FEndDate, QDate(2024, 3, 31));
  EXPECT_EQ(modeLine.FUnit, "hó");
  // The two router lines: the plain one keeps its quantity text, the one-off
  // one its own unit and the standard VAT.
  const TInvItem* plain = got.GetItem(7)->FOnceItemId ? got.GetItem(8) : got.GetItem(7);
  // Both lines have the same contract, package and name, so the test does not rely on which of
  // them stands at 7; the one-off id tells them apart.
  const TInvItem* oneOff = got.GetItem(7)->FOnceItemId ? got.GetItem(7) : got.GetItem(8);
  EXPECT_EQ(plain->FQuantityText, "2 db");
  EXPECT_EQ(plain->FUnit, "db");
  EXPECT_EQ(oneOff->FOnceItemId, 41);
  EXPECT_EQ(oneOff->FUnit, "alkalom");
  EXPECT_EQ(oneOff->FVatRate, 27);

  auto found = handler->InvoiceCache().FindCachedInvoice(id);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ItemCount(), 11);
  // An id that is not in the cache gives a null pointer, not an empty invoice.
  EXPECT_FALSE(handler->InvoiceCache().FindCachedInvoice(id + 1000));
}

// The three statements of the preview's load give their enums' columns, each
// holding what its name says.
TEST_F(InvoiceCacheTest, StatementsGiveTheColumnsTheirEnumsName) {
  using test::ExpectColumns;
  // Through the program's session, which stores the ő as it is.
  ASSERT_TRUE(conn.Execute(
      Sql("UPDATE clients SET tax_nr = '12345678-1-13', address = %1 WHERE id = 10", {SqlText("Fő u. 1")})));
  // One flagged invoice with one line and one remark, so that the three statements should give
  // exactly one row apiece.
  auto inv = Prepared(20, 10);
  inv->FFlagged = true;
  inv->AddComment("Előző hónapra készült számla");
  auto pkg = Line(50, 22, "havi díj", 0, QDate(2024, 3, 10), QDate(2024, 3, 31));
  pkg->FContractNumber = "SZ-20";
  inv->AddItem(std::move(pkg));
  const int id = Save(*inv);
  ASSERT_GT(id, 0);
  const QString ID = QString::number(id);
  // The same condition goes into all three builders, so each has to know the invoice table as
  // "ic".
  const TSql one = Sql("ic.id = %1", {id});
  {
    namespace c = cached_col;
    const TRowList rows = test::RowsOf(conn, CachedInvoiceHeaderSQL(one, 2));
    ASSERT_EQ(rows.size(), 1u);
    // The column count is checked along with the values: rows are read by position, so a column
    // added or moved in the statement without the enum would shift what the load takes for a name
    // or a date.
    ExpectColumns(rows.front().get(), c::kCount,
                  {{c::kClientId, "10"}, {c::kClientName, "Kovács Éva"}, {c::kClientAddress, "Fő u. 1"},
                   {c::kIssueDate, "2024-03-05"}, {c::kDueDate, "2024-03-13"}, {c::kContractNumber, "SZ-20"},
                   {c::kZeros, "00000"}, {c::kCacheId, ID}, {c::kPeriodStart, "2024-03-10"},
                   {c::kPeriodEnd, "2024-03-31"}, {c::kLoginName, "kovacse"}, {c::kFlagged, "1"},
                   {c::kLocationId, "20"}, {c::kClientKind, "person"}, {c::kClientType, "person"},
                   {c::kClientTaxNumber, "12345678-1-13"}, {c::kUserFullName, "Nagy Anna"}, {c::kUserName, "anna"},
                   {c::kUserId, "7"}, {c::kCorrectedYear, "0"}});
  }
  {
    namespace c = cached_item_col;
    const TRowList rows = test::RowsOf(conn, CachedInvoiceItemsSQL(one));
    ASSERT_EQ(rows.size(), 1u);
    // Package name, price, code and VAT are not in the stored line; the statement has to join them
    // in from package 50.
    ExpectColumns(rows.front().get(), c::kCount,
                  {{c::kPackageId, "50"}, {c::kDays, "22"}, {c::kPackageName, "Net 100"}, {c::kPackagePrice, "5000"},
                   {c::kPackageCode, "61.10"}, {c::kCacheId, ID}, {c::kStart, "2024-03-10"}, {c::kEnd, "2024-03-31"},
                   {c::kContractNumber, "SZ-20"}, {c::kComment, "havi díj"}, {c::kPackageVat, "27"}});
  }
  namespace c = cached_comment_col;
  const TRowList rows = test::RowsOf(conn, CachedInvoiceCommentsSQL(one));
  ASSERT_EQ(rows.size(), 1u);
  ExpectColumns(rows.front().get(), c::kCount, {{c::kCacheId, ID}, {c::kComment, "Előző hónapra készült számla"}});
}

TEST_F(InvoiceCacheTest, PreviewLoadCostsThreeStatementsForAnyNumberOfInvoices) {
  std::vector<std::unique_ptr<TCachedInvoice>> list;
  // An empty cache is answered with false too, so false alone does not tell a caller that a read
  // failed.
  EXPECT_FALSE(handler->InvoiceCache().LoadCachedInvoices(list, kUserA));
  auto inv = Prepared(20, 10);
  inv->AddItem(Line(50, 31, {}, 0, QDate(2024, 3, 1), QDate(2024, 3, 31)));
  inv->AddComment("egy");
  Save(*inv);
  // The counter runs on for the whole connection, so the cost of a load is the difference around
  // it.
  qint64 before = conn.StatementCount();
  ASSERT_TRUE(handler->InvoiceCache().LoadCachedInvoices(list, 0));
  const qint64 one = conn.StatementCount() - before;
  // Saving the same object again stores a new invoice each time, which makes five in all.
  for (int i = 0; i < 4; ++i) Save(*inv);
  before = conn.StatementCount();
  ASSERT_TRUE(handler->InvoiceCache().LoadCachedInvoices(list, 0));
  // Headers, lines and remarks are fetched by one statement each and then shared out among the
  // invoices. A query per invoice would make this number grow from one invoice to five.
  EXPECT_EQ(conn.StatementCount() - before, one);
  EXPECT_EQ(one, 3);
  ASSERT_EQ(list.size(), 5u);
  for (const auto& i : list) {
    EXPECT_EQ(i->ItemCount(), 1);
    EXPECT_EQ(i->CommentCount(), 1);
  }
}

TEST_F(InvoiceCacheTest, StoreThatFailsHalfWayLeavesNothing) {
  db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag) VALUES (31, 10, 180, 0)");
  // Refuses only a line whose comment is HIBA, so the earlier writes of the same store succeed and
  // there is something to undo.
  db->Exec("CREATE TRIGGER fail_line BEFORE INSERT ON inv_cache_items FOR EACH ROW "
           "BEGIN IF NEW.comment = 'HIBA' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF; END");
  auto inv = Prepared(20, 10);
  inv->AddComment("megjegyzés");
  // Added before the failing line, so a store that works in this order has already taken the fee
  // when it fails.
  auto fee = Line(kPackageLateInterest, 1, "2024/000123", 180);
  fee->FLateFeeId = 31;
  inv->AddItem(std::move(fee));
  inv->AddItem(Line(0, 1, "HIBA", 10));
  int id = -5;
  EXPECT_FALSE(handler->InvoiceCache().SaveCachedInvoice(*inv, id));
  db->Exec("DROP TRIGGER fail_line");
  EXPECT_EQ(id, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_comments"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_items"), 0);
  // The billing row is part of the same unit: were the date moved on, the location would look
  // billed with no invoice in the cache.
  EXPECT_EQ(db->Scalar("SELECT last_cache_date FROM inv_clients WHERE location_id = 20"), "2020-01-01");
  EXPECT_EQ(Count("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 31"), 0);  // the fee is open again
}

// An invoice whose every line bills what another cached invoice holds is not
// stored, and says why: the operator's box shows LastError().
TEST_F(InvoiceCacheTest, AnInvoiceWhoseEveryLineIsHeldElsewhereIsRefusedWithItsReason) {
  db->Exec("INSERT INTO inv_services_once (id, location_id, inv_cache_id, tetel_id) VALUES (41, 20, 0, 900)");
  db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag) VALUES (31, 10, 180, 0)");
  // Makes an invoice with a single line that bills either fee 31 or one-off item 41. Two calls
  // with the same argument give two invoices competing for the same charge.
  const auto holding = [&](bool fee) {
    auto inv = Prepared(20, 10);
    auto line = fee ? Line(kPackageLateInterest, 1, "x", 180) : Line(0, 1);
    if (fee) {
      line->FLateFeeId = 31;
    } else {
      line->FExtraItemId = 900;
      line->FOnceItemId = 41;
    }
    inv->AddItem(std::move(line));
    return inv;
  };
  for (bool fee : {false, true}) {
    SCOPED_TRACE(fee ? "a late fee" : "a one-off item");
    // The first store takes the charge. The second, equal in content, finds nothing left to bill
    // and must be refused.
    Save(*holding(fee));
    const int stored = Count("SELECT COUNT(*) FROM inv_cache");
    int id = -5;
    EXPECT_FALSE(handler->InvoiceCache().SaveCachedInvoice(*holding(fee), id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(conn.LastError().isEmpty());
    // The refused store must not leave a header without lines behind.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), stored);
  }
}

TEST_F(InvoiceCacheTest, BillingRowIsMadeForALocationWithoutOne) {
  // Location 21 gets no row in inv_clients here, so the store has to make one.
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr) VALUES (21, 10, 'SZ-21')");
  Save(*Prepared(21, 10));
  // The new row takes the issue date as its last cache date and the day one month earlier as its
  // last invoice date.
  EXPECT_EQ(db->Scalar("SELECT CONCAT(last_cache_date, ' ', last_inv_date) FROM inv_clients WHERE location_id = 21"),
            "2024-03-05 2024-02-05");
  // Under this setting a missing billing row is left missing. A fresh location is used because 21
  // already has its row.
  settings->GetSetting("isp_name_id").SetValue("3");
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr) VALUES (22, 10, 'SZ-22')");
  Save(*Prepared(22, 10));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_clients WHERE location_id = 22"), 0);
}

// Two operators' cached invoices, each holding a late fee and a one-off item.
TEST_F(InvoiceCacheTest, DeletingOneUsersCacheReleasesOnlyThatUsersMarks) {
  // Open until the stores below take them.
  db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag) VALUES (31, 10, 180, 0), (32, 10, 90, 0)");
  db->Exec("INSERT INTO inv_services_once (id, location_id, inv_cache_id, tetel_id) VALUES (41, 20, 0, 900), "
           "(42, 20, 0, 900)");
  // The session's user is set before the invoice is prepared, so that it is stored as that
  // operator's. A fee or one-off id of 0 makes a line that holds no mark.
  auto stored = [&](int user, int fee, int once) {
    settings->SetSessionValue("UserID", QString::number(user), true);
    auto inv = Prepared(20, 10);
    inv->AddComment(QStringLiteral("user %1").arg(user));
    auto f = Line(kPackageLateInterest, 1, "x", 10);
    f->FLateFeeId = fee;
    inv->AddItem(std::move(f));
    auto o = Line(0, 1);
    o->FExtraItemId = 900;
    o->FOnceItemId = once;
    inv->AddItem(std::move(o));
    return Save(*inv);
  };
  const int a = stored(kUserA, 31, 41);
  const int b = stored(kUserB, 32, 42);
  // A second invoice of the first operator with nothing to release: clearing has to remove it as
  // well, not just the one with marks.
  const int a2 = stored(kUserA, 0, 0);
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(flag ORDER BY id) FROM inv_kesedelmi_dijak"), "1,1");
  // The column holds 1 for both items although the two invoices have different ids, so it is a
  // taken mark and does not say which invoice took the item.
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(inv_cache_id ORDER BY id) FROM inv_services_once"), "1,1");

  ASSERT_TRUE(handler->InvoiceCache().ClearInvoiceCache(kUserA));
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(flag ORDER BY id) FROM inv_kesedelmi_dijak"), "0,1");
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(inv_cache_id ORDER BY id) FROM inv_services_once"), "0,1");
  // Only the other operator's invoice is left; the lines and remarks checked next must follow the
  // same division.
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(id) FROM inv_cache"), QString::number(b));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id IN (%1, %2)").arg(a).arg(a2)), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_comments WHERE inv_cache_id = %1").arg(b)), 1);

  // Deleting from the preview releases too and takes the remarks; deleting
  // after finalisation keeps them.
  ASSERT_TRUE(handler->InvoiceCache().DeleteCachedInvoiceFull(b));
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(flag ORDER BY id) FROM inv_kesedelmi_dijak"), "0,0");
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(inv_cache_id ORDER BY id) FROM inv_services_once"), "0,0");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_comments"), 0);
  // The remarks table is empty at this point, so the one remark counted at the end can only be
  // from this invoice, whose header and lines are gone.
  const int c = stored(kUserA, 0, 0);
  ASSERT_TRUE(handler->InvoiceCache().DeleteCachedInvoice(c));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_items"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_comments"), 1);
}

TEST_F(InvoiceCacheTest, CopyOfAnIssuedInvoiceIsDatedTodayForTheSameLength) {
  // The issued invoice is due eight days after its date, 1 to 9 March. The copy must keep that
  // distance, counted from today.
  db->Exec("INSERT INTO inv_main_header (inv_nr, keltdatum, fizhatdatum, szolgdatum, szolg_start, szolg_finish, "
           "befiz_azon, location_id, paymode, client_name) VALUES (5, '2024-03-01', '2024-03-09', '2024-03-01', "
           "'2024-03-01', '2024-03-31', 10, 20, 1, 'Kovács Éva')");
  // The id is given by the database; the highest one is the row just inserted.
  const int invoice = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();
  db->Exec(QStringLiteral("INSERT INTO inv_header_items (inv_id, nev, mennyiseg, egysegar, netto, afakulcs, package_id, "
                          "tetel_id, ctrnr) VALUES (%1, 'Net 100', '1 hó', 5000, 5000, 27, 50, 0, 'SZ-20'), "
                          "(%1, 'Router bérlet (havi)', '2 db', 700, 1400, 27, 0, 900, 'SZ-20')")
               .arg(invoice));
  int id = 0;
  ASSERT_TRUE(handler->InvoiceCache().CopyInvoiceToCache(invoice, id));
  ASSERT_GT(id, 0);
  const QDate today = QDate::currentDate();
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS(',', inv_keltez, inv_fizhat, inv_paymode, client_id) "
                                      "FROM inv_cache WHERE id = %1").arg(id)),
            QStringLiteral("%1,%2,1,10").arg(DateToSQL(today), DateToSQL(today.addDays(8))));
  // A copied package line runs from today to the same day next month, and its days are counted
  // from those dates: a copy made on 10 April ends on 10 May and has 30 days, not the 31 of March.
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS(',', item_start, item_end, item_days, item_extra_price) "
                                      "FROM inv_cache_items WHERE inv_cache_id = %1 AND package_id = 50").arg(id)),
            QStringLiteral("%1,%2,%3,5000.00").arg(DateToSQL(today), DateToSQL(today.addMonths(1)))
                .arg(today.daysTo(today.addMonths(1))));
  // A copied catalogue line has no dates. Its quantity 2 is taken out of "2 db", its price is the
  // single 700 and not the 1400 of the line, and its comment "havi" comes from the parentheses in
  // the name.
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS(',', item_start, item_days, item_extra_price, comment, "
                                      "extra_item_code) FROM inv_cache_items WHERE inv_cache_id = %1 AND package_id = 0")
                           .arg(id)),
            "1899-12-30,2,700.00,havi,900");
}

// Qt's arg() would put the extra item's id into the comment's "%2" (and the
// VAT rate into the special text's "%5"): texts go in as they were typed.
TEST_F(InvoiceCacheTest, PlaceholdersInALineStayTheirText) {
  auto inv = Prepared(20, 10);
  // Each text holds a placeholder that a later value could fill if the statement were put together
  // in several passes.
  auto line = Line(0, 1, "50%2 kedvezmeny", 0);
  line->FExtraItemId = 900;
  line->FVatRate = 27;
  line->FSpecialText = "%5 %1%";
  line->FQuantityText = "%4 db";
  inv->AddItem(std::move(line));
  inv->AddComment("Router%4 %2");
  const int id = Save(*inv);
  ASSERT_GT(id, 0);
  // Item code and VAT rate are checked with the texts, since a value that lands in a text's
  // placeholder is missing from its own column.
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS('|', comment, special_text, menny_str, extra_item_code, "
                                      "item_extra_afa) FROM inv_cache_items WHERE inv_cache_id = %1").arg(id)),
            "50%2 kedvezmeny|%5 %1%|%4 db|900|27");
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT comment FROM inv_cache_comments WHERE inv_cache_id = %1").arg(id)),
            "Router%4 %2");
}

// Every hostile text through every text the store takes from an operator or
// a file: a line's comment, special text, unit, quantity and unit-price
// texts, contract number and login text, and the invoice's remark.
TEST_F(InvoiceCacheTest, HostileTextsThroughTheStore) {
  // The lambdas below hold these two by reference: a field's setter changes them and the next save
  // stores what they hold then.
  TInvItem values(50, 31);
  QString remark;
  test::HostileSave save;
  // Puts ordinary values back in every text, so that only the field under test is hostile and a
  // failure can be traced to it.
  save.reset = [&] {
    values = TInvItem(50, 31);
    values.FStartDate = QDate(2024, 3, 1);
    values.FEndDate = QDate(2024, 3, 31);
    values.FComment = "havi";
    values.FSpecialText = " (Fő u. 1) ";
    values.FUnit = "hó";
    values.FQuantityText = "1 hó";
    values.FUnitPriceText = "5 000 Ft/hó";
    values.FContractNumber = "SZ-20";
    values.FLoginText = "kovacse";
    remark = "megjegyzés";
  };
  // Builds a new invoice for each save, with a copy of the line, because AddItem takes the line
  // over and the values are needed again.
  save.save = [&] {
    auto inv = Prepared(20, 10);
    inv->AddItem(std::make_unique<TInvItem>(values));
    inv->AddComment(remark);
    int id = -5;
    const bool saved = handler->InvoiceCache().SaveCachedInvoice(*inv, id);
    // The two answers have to agree: a positive id exactly when the store reports success.
    EXPECT_EQ(saved, id > 0);
    return saved;
  };
  // One string of the three row counts and the billing date. It differs if a refused save left a
  // row behind or moved the date.
  save.state = [&] {
    return db->Scalar("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM inv_cache), (SELECT COUNT(*) FROM inv_cache_items), "
                      "(SELECT COUNT(*) FROM inv_cache_comments), (SELECT last_cache_date FROM inv_clients "
                      "WHERE location_id = 20))");
  };
  save.lastError = [&] { return conn.LastError(); };
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  std::vector<test::HostileField> fields = LineTextFields(values, true);
  // The remark is not a field of the line, so it is added to the list by hand. Its check reads the
  // newest row, because earlier saves may have left theirs in the table.
  fields.push_back(test::ColumnField("remark", scalar, "inv_cache_comments", "comment",
                                     [&](const QString& t) { remark = t; },
                                     [&] { return Stored(Sql("SELECT comment FROM inv_cache_comments ORDER BY id DESC LIMIT 1")); }));
  test::ExpectHostileRoundTrip(save, fields);
}

// A copy of an issued invoice takes its postal name as the issued invoice
// holds it, and a line's comment from between the parentheses of its name.
TEST_F(InvoiceCacheTest, CopiedTextsStayAsTheIssuedInvoiceHoldsThem) {
  for (const test::HostileText& h : test::HostileTexts()) {
    // Only what an issued invoice can hold reaches a copy (the name column holds 255).
    if (!h.storable || h.text.size() > 200) continue;
    SCOPED_TRACE(h.name);
    // The text is passed as a parameter through the program's own connection, so quotes and
    // backslashes in it arrive in the column as they are.
    ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_header (inv_nr, keltdatum, fizhatdatum, szolgdatum, "
                                 "szolg_start, szolg_finish, befiz_azon, location_id, paymode, client_name, "
                                 "client_postname) VALUES (5, '2024-03-01', '2024-03-09', '2024-03-01', '2024-03-01', "
                                 "'2024-03-31', 10, 20, 1, 'Kovács Éva', %1)",
                                 {SqlText(h.text)})));
    const int invoice = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();
    // The text is placed between the parentheses of the name, from where the copy has to cut it
    // out again. The limit of 200 characters leaves room for the nine added around it.
    ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_header_items (inv_id, nev, mennyiseg, egysegar, netto, afakulcs, "
                                 "package_id, tetel_id, ctrnr) VALUES (%1, %2, '1 db', 700, 700, 27, 0, 900, 'SZ-20')",
                                 {invoice, SqlText(QStringLiteral("Router (") + h.text + u')')})));
    int copy = 0;
    ASSERT_TRUE(handler->InvoiceCache().CopyInvoiceToCache(invoice, copy)) << qPrintable(conn.LastError());
    EXPECT_EQ(Stored(Sql("SELECT inv_postname FROM inv_cache WHERE id = %1", {copy})), h.text);
    // With a closing parenthesis inside the text, as in "Router (a)b)", the end of the comment is
    // no longer clear, so only the postal name is checked for such texts.
    if (!h.text.contains(u')')) {
      EXPECT_EQ(Stored(Sql("SELECT comment FROM inv_cache_items WHERE inv_cache_id = %1", {copy})), h.text);
    }
  }
}

// A preview that lost its lines or remarks to a failed read is no preview.
TEST_F(InvoiceCacheTest, LoadFailsWhenLinesOrRemarksCannotBeRead) {
  auto inv = Prepared(20, 10);
  inv->AddItem(Line(50, 31, {}, 0, QDate(2024, 3, 1), QDate(2024, 3, 31)));
  inv->AddComment("egy");
  const int id = Save(*inv);
  for (const char* table : {"inv_cache_items", "inv_cache_comments"}) {
    SCOPED_TRACE(table);
    std::vector<std::unique_ptr<TCachedInvoice>> list;
    // With one table renamed the invoice header can still be read, so the failure comes in the
    // middle of the load.
    db->Exec(QStringLiteral("RENAME TABLE %1 TO %1_away").arg(QLatin1String(table)));
    const bool loaded = handler->InvoiceCache().LoadCachedInvoices(list, 0);
    auto found = handler->InvoiceCache().FindCachedInvoice(id);
    // The table gets its name back before anything is checked; left away, it would make the next
    // round and the load at the end fail as well.
    db->Exec(QStringLiteral("RENAME TABLE %1_away TO %1").arg(QLatin1String(table)));
    EXPECT_FALSE(loaded);
    // No half-read invoices may stay in the list: one without its lines would look like a complete
    // invoice to the preview.
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(found);
  }
  std::vector<std::unique_ptr<TCachedInvoice>> list;
  // The same load succeeds once both tables are back, so the failures above came from the renaming
  // and not from the stored invoice.
  EXPECT_TRUE(handler->InvoiceCache().LoadCachedInvoices(list, 0));
}

// A delete from the preview is whole or not at all: released marks with the
// lines still there would let the fee be billed again.
TEST_F(InvoiceCacheTest, DeleteFromThePreviewAnswersWhatHappened) {
  db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag) VALUES (31, 10, 180, 0)");
  auto inv = Prepared(20, 10);
  inv->AddComment("megjegyzés");
  auto fee = Line(kPackageLateInterest, 1, "2024/000123", 180);
  fee->FLateFeeId = 31;
  inv->AddItem(std::move(fee));
  const int id = Save(*inv);
  ASSERT_GT(id, 0);
  // Blocks only the removal of remarks, so the delete fails at one of its steps while the others
  // could go through.
  db->Exec("CREATE TRIGGER keep_comments BEFORE DELETE ON inv_cache_comments FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'");
  // The answer is kept and the trigger dropped first, so that it cannot disturb the second delete
  // below.
  const bool deleted = handler->InvoiceCache().DeleteCachedInvoiceFull(id);
  db->Exec("DROP TRIGGER keep_comments");
  EXPECT_FALSE(deleted);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache WHERE id = %1").arg(id)), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id = %1").arg(id)), 1);
  // The fee is still taken: its release has to be undone together with the deletes.
  EXPECT_EQ(Count("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 31"), 1);
  EXPECT_EQ(db->Scalar("SELECT last_cache_date FROM inv_clients WHERE location_id = 20"), "2024-03-05");
  // The same call now goes through, removes the invoice and opens the fee again, which shows that
  // the failed attempt left it in a state that can still be deleted.
  ASSERT_TRUE(handler->InvoiceCache().DeleteCachedInvoiceFull(id));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 0);
  EXPECT_EQ(Count("SELECT flag FROM inv_kesedelmi_dijak WHERE id = 31"), 0);
}

}  // namespace
