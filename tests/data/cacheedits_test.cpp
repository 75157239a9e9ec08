// The single edits of the invoice cache against a database at the program's
// version: each changes the stored rows as the preview then reads them
// (LoadCachedInvoices), each is one unit (a failure injected half-way leaves
// the rows as they were), every delete of lines hands back the late fees and
// one-off items those lines held, a line that bills one takes its mark, and
// the texts the edits take come back as typed.
#include <gtest/gtest.h>

#include <functional>

#include "core/db/RowAccess.h"
#include "data/billing/BillingRun.h"
#include "data/invoices/InvoiceCache.h"
#include "data/Invoice.h"
#include "tests/data/CacheFixture.h"
#include "tests/support/HostileRoundTrip.h"

using namespace ledvik;
using test::kUserA;

namespace {

// Fixture for the single-edit tests. The helpers share fixed ids: contract 20 of client 10, late
// fee 31, one-off item 41 and catalogue item 900. A test stores an invoice with StoredInvoice, or
// opens the marks with OpenMarks and adds FeeLine and OnceLine, then checks both the raw rows
// (Period, Marks) and what Loaded gives back.
class CacheEditTest : public test::CacheTest {
 protected:
  // A stored invoice of contract 20 with one package line over March.
  int StoredInvoice() {
    // The tests rely on these values: one line of package 50 dated 2024-03-01..2024-03-31, which
    // gives the invoice its period, and one remark, "első".
    auto inv = Prepared(20, 10);
    inv->AddItem(Line(50, 31, {}, 0, QDate(2024, 3, 1), QDate(2024, 3, 31)));
    inv->AddComment("első");
    return Save(*inv);
  }
  // Gives the first line of the package, or nullptr when there is none. The pointer belongs to
  // inv, so inv has to outlive it. Several lines can share package 0, and then only the first is
  // found.
  static const TInvItem* LineOf(const TCachedInvoice& inv, int package) {
    for (int i = 0; i < inv.ItemCount(); ++i)
      if (inv.GetItem(i)->FPackageId == package) return inv.GetItem(i);
    return nullptr;
  }
  QString Period(int id) {
    return db->Scalar(QStringLiteral("SELECT CONCAT(inv_szolg_start, '..', inv_szolg_finish) FROM inv_cache "
                                     "WHERE id = %1").arg(id));
  }
  // The marks of late fee 31 and one-off item 41: "fee flag/one-off inv_cache_id".
  QString Marks() {
    // Each half reads 0 while the row is free and 1 once a stored line bills it. "1/0" therefore
    // means the fee is billed and the one-off item is open.
    return db->Scalar("SELECT CONCAT((SELECT flag FROM inv_kesedelmi_dijak WHERE id = 31), '/', "
                      "(SELECT inv_cache_id FROM inv_services_once WHERE id = 41))");
  }
  // Empties both tables first, so it can be called again in the middle of a test to free the
  // marks, whatever lines still refer to them. It leaves exactly one fee row, which the failure
  // test needs because it reads the flag without a WHERE.
  void OpenMarks() {
    db->Exec("DELETE FROM inv_kesedelmi_dijak");
    db->Exec("DELETE FROM inv_services_once");
    db->Exec("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag) VALUES (31, 10, 180, 0)");
    db->Exec("INSERT INTO inv_services_once (id, location_id, inv_cache_id, tetel_id) VALUES (41, 20, 0, 900)");
  }
  // A line that bills the fee row of OpenMarks: FLateFeeId 31 is the link that takes the mark, and
  // the price of 180 equals that row's osszeg. It carries no dates, so a test that wants the
  // period to move has to set them.
  static TInvItem FeeLine() {
    TInvItem fee(kPackageLateInterest, 1);
    fee.FItemType = kItemQuantity;
    fee.FExtraPrice = 180;
    fee.FComment = "2024/000123";
    fee.FLateFeeId = 31;
    return fee;
  }
  // A line that bills the one-off row of OpenMarks. FOnceItemId 41 is what ties it to the mark;
  // FExtraItemId 900 alone, as on the plain line of the delete test, holds nothing.
  static TInvItem OnceLine() {
    TInvItem once(0, 2);
    once.FExtraItemId = 900;
    once.FOnceItemId = 41;
    once.FVatRate = 27;
    return once;
  }
};

TEST_F(CacheEditTest, NewHeaderIsTheUsersWithoutAPayModeAndANewLineIsBlank) {
  const int id = handler->InvoiceCache().NewCachedInvoice();
  ASSERT_GT(id, 0);
  // CONCAT_WS skips NULLs, so a column left NULL would shorten the text and fail the comparison.
  // The last 1 is the truth value of the comparison: the creation date lies less than five minutes
  // back.
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS(',', user_id, inv_paymode, "
                                      "TIMESTAMPDIFF(MINUTE, creation_date, NOW()) < 5) FROM inv_cache "
                                      "WHERE id = %1").arg(id)),
            "7,-1,1");
  auto got = Loaded(id);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->IntAt(cached_col::kPayMode), -1);
  EXPECT_EQ(got->ItemCount(), 0);

  const int item = handler->InvoiceCache().NewCachedInvoiceItem();
  ASSERT_GT(item, 0);
  // The blank line belongs to no invoice yet, hence inv_cache_id 0, and its start is the zero
  // date, which the period refresh does not count as a date.
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS(',', inv_cache_id, package_id, item_handicap, item_start) "
                                      "FROM inv_cache_items WHERE id = %1").arg(item)),
            "0,0,0,1899-12-30");
}

// The three line writers: what each writes beyond the common columns, and
// whether the period follows the new line. None writes the line's discount.
TEST_F(CacheEditTest, LineWritersWriteTheirColumns) {
  using Writer = bool (TInvoiceCache::*)(int, const TInvItem&, int*);
  // The writers have one signature, so a member pointer lets the same body run for each. The
  // fields after the writer hold what differs in the stored row and in the period.
  struct Case {
    const char* name;
    Writer writer;
    int package;         // the line's package
    int storedPackage;   // as stored
    QString vat;         // item_extra_afa as stored
    QString period;      // the invoice's period afterwards
  };
  // Only the first writer moves the period: the invoice covers March and the line runs from
  // 2024-02-10 to 2024-04-30, so both ends widen. The edited writer stores no VAT rate and the
  // extra writer stores package 0 for the 50 it is given; both leave March as it was.
  const Case cases[] = {
      {"item", &TInvoiceCache::SaveCachedInvoiceItem, kPackageDiscount, kPackageDiscount, "5",
       "2024-02-10..2024-04-30"},
      {"edited", &TInvoiceCache::SaveEditedCachedInvoiceItem, kPackageDiscount, kPackageDiscount, "NULL",
       "2024-03-01..2024-03-31"},
      {"extra", &TInvoiceCache::SaveCachedInvoiceExtraItem, 50, 0, "5", "2024-03-01..2024-03-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int id = StoredInvoice();
    // The dates reach past March at both ends, so a refreshed period shows in its start and in its
    // finish. The special text and the discount are filled in only to prove that they are not
    // stored.
    TInvItem line(c.package, 2);
    line.FItemType = kItemQuantity;
    line.FExtraItemId = c.package == 50 ? 900 : 0;
    line.FExtraPrice = -300;
    line.FVatRate = 5;
    line.FComment = "tavaszi";
    line.FSpecialText = "nem kerül be";
    line.FDiscountValue = 5;
    line.FDiscountKind = kDiscountPercent;
    line.FStartDate = QDate(2024, 2, 10);
    line.FEndDate = QDate(2024, 4, 30);
    int itemId = 0;
    ASSERT_TRUE((handler->InvoiceCache().*c.writer)(id, line, &itemId)) << qPrintable(conn.LastError());
    ASSERT_GT(itemId, 0);
    // IFNULL makes a missing VAT rate visible as a word; CONCAT_WS would otherwise drop it and
    // shift the later fields. An empty text is kept, so special_text shows as the gap between two
    // commas: the extra writer gives "id,0,5,0,,tavaszi".
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS(',', inv_cache_id, package_id, IFNULL(item_extra_afa, "
                                        "'NULL'), item_handicap, special_text, comment) FROM inv_cache_items "
                                        "WHERE id = %1").arg(itemId)),
              QStringLiteral("%1,%2,%3,0,,tavaszi").arg(id).arg(c.storedPackage).arg(c.vat));
    EXPECT_EQ(Period(id), c.period);
    auto got = Loaded(id);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->ItemCount(), 2);
    // The stored invoice already has a line of package 50. The extra line can be told from it only
    // because it is stored under package 0.
    const TInvItem* added = LineOf(*got, c.storedPackage);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->FItemId, itemId);
    EXPECT_EQ(added->FDiscountValue, 0);
    EXPECT_TRUE(added->FSpecialText.isEmpty());
    EXPECT_EQ(added->FStartDate, QDate(2024, 2, 10));
    // The first ten characters of "2024-02-10..2024-04-30" are the start date, so the loaded
    // invoice is held to the same period as the row.
    EXPECT_EQ(got->DateAt(cached_col::kPeriodStart).toString(Qt::ISODate), c.period.left(10));
  }
}

// A line that bills a late fee or a one-off item takes its mark; one another
// invoice holds, and a line of an invoice no longer stored, is refused and
// takes nothing.
TEST_F(CacheEditTest, AddedLineTakesItsMarkOrIsRefused) {
  OpenMarks();
  // Invoice a takes both marks, then b tries to bill the same fee and the same one-off item.
  const int a = StoredInvoice(), b = StoredInvoice();
  ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoiceItem(a, FeeLine()));
  ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoiceExtraItem(a, OnceLine()));
  EXPECT_EQ(Marks(), "1/1");
  for (const TInvItem& line : {FeeLine(), OnceLine()}) {
    EXPECT_FALSE(handler->InvoiceCache().SaveCachedInvoiceItem(b, line));
    // The message has to name the other invoice ("másik számla"), which shows that the mark caused
    // the refusal and not some other SQL error.
    EXPECT_TRUE(conn.LastError().contains(QStringLiteral("másik számla"))) << qPrintable(conn.LastError());
  }
  // The one line left is the package line from StoredInvoice, so neither refused line left a row
  // behind.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id = %1").arg(b)), 1);

  auto got = Loaded(a);
  ASSERT_TRUE(got);
  ASSERT_TRUE(LineOf(*got, kPackageLateInterest));
  // The fee's id comes back with the line, so a loaded invoice still knows which fee it bills.
  EXPECT_EQ(LineOf(*got, kPackageLateInterest)->FLateFeeId, 31);

  // The marks are freed again so that the next refusal can only come from the missing invoice.
  // Both ids are positive, so a + b + 100 is above either: with 1 and 2 the target is 103, and the
  // count below looks at lines of invoices above 3.
  OpenMarks();
  EXPECT_FALSE(handler->InvoiceCache().SaveEditedCachedInvoiceItem(a + b + 100, FeeLine()));
  EXPECT_FALSE(conn.LastError().isEmpty());
  EXPECT_EQ(Marks(), "0/0");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id > " + QString::number(a + b)), 0);
}

// Each delete takes its kind of line and hands back what those lines held;
// the other lines keep theirs.
TEST_F(CacheEditTest, DeletesOfLinesHandBackTheirMarks) {
  using Delete = bool (TInvoiceCache::*)(int);
  struct Case {
    const char* name;
    Delete remove;
    QList<int> left;  // packages of the lines left, in the preview's order
    QString marks;
  };
  // Each delete removes lines by their kind. The catalogue delete takes both lines of package 0
  // and frees the one-off item. The special delete takes the late fee and the discount, though one
  // is priced at 180 and the other at -500, so the sign of the price does not decide. The package
  // delete takes only the line of package 50, which holds no mark.
  const Case cases[] = {
      {"catalogue lines", &TInvoiceCache::DeleteCachedInvoiceExtraItems, {50, kPackageLateInterest, kPackageDiscount},
       "1/0"},
      {"special lines", &TInvoiceCache::DeleteNegativeCachedInvoiceItems, {50, 0, 0}, "0/1"},
      {"package lines", &TInvoiceCache::DeleteCachedInvoicePackageItems,
       {kPackageLateInterest, kPackageDiscount, 0, 0}, "1/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenMarks();
    auto inv = Prepared(20, 10);
    inv->AddItem(Line(50, 31, {}, 0, QDate(2024, 3, 1), QDate(2024, 3, 31)));
    inv->AddItem(std::make_unique<TInvItem>(FeeLine()));
    inv->AddItem(std::make_unique<TInvItem>(OnceLine()));
    auto plain = Line(0, 1);
    // A catalogue line without FOnceItemId: it goes with the catalogue delete like the one-off
    // line, but has no mark to hand back.
    plain->FExtraItemId = 900;
    inv->AddItem(std::move(plain));
    inv->AddItem(Line(kPackageDiscount, 1, "tavaszi", -500));
    const int id = Save(*inv);
    // Saving the whole invoice takes the marks too. Without this check a mark that was never taken
    // would look like one handed back.
    ASSERT_EQ(Marks(), "1/1");
    ASSERT_TRUE((handler->InvoiceCache().*c.remove)(id));
    EXPECT_EQ(Marks(), c.marks);
    auto got = Loaded(id);
    ASSERT_TRUE(got);
    QList<int> left;
    for (int i = 0; i < got->ItemCount(); ++i) left << got->GetItem(i)->FPackageId;
    EXPECT_EQ(left, c.left);
    ASSERT_TRUE(handler->InvoiceCache().DeleteCachedInvoiceFull(id));
  }
}

// Each edit is one unit: a failure injected at its last statement leaves
// every row it wrote before as it was.
TEST_F(CacheEditTest, EditThatFailsHalfWayLeavesNothing) {
  OpenMarks();
  const int id = StoredInvoice();
  // Fires only when the start of the period really changes, so other updates of the header pass
  // and the failure comes at the period refresh, after the line or the header fields are written.
  // SQLSTATE 45000 is MySQL's state for errors raised by the user.
  const char* const periodChange =
      "CREATE TRIGGER fail_edit BEFORE UPDATE ON inv_cache FOR EACH ROW BEGIN "
      "IF NEW.inv_szolg_start <> OLD.inv_szolg_start THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF; END";
  const char* const linesAndFee =
      "SELECT CONCAT((SELECT COUNT(*) FROM inv_cache_items), '/', (SELECT flag FROM inv_kesedelmi_dijak))";
  // prepare sets the rows up before the trigger exists, edit is the call that must fail, and state
  // is a query whose text has to be the same before and after it.
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* trigger;  // fails the edit's last statement
    std::function<bool()> edit;
    const char* state;  // what the edit would change
  };
  const Case cases[] = {
      {"a line and its period", [] {}, periodChange,
       [&] {
         // The January dates are needed to reach the trigger: the line pulls the start from
         // 2024-03-01 back to 2024-01-01. An undated fee would leave the period alone and the edit
         // would succeed. By then the line is inserted and the fee marked, and both have to be
         // undone.
         TInvItem fee = FeeLine();
         fee.FStartDate = QDate(2024, 1, 1);
         fee.FEndDate = QDate(2024, 1, 31);
         return handler->InvoiceCache().SaveCachedInvoiceItem(id, fee);
       },
       linesAndFee},
      {"the header and its period",
       [&] { db->Exec(QStringLiteral("UPDATE inv_cache SET inv_szolg_start = '2024-03-02' WHERE id = %1").arg(id)); },
       periodChange,
       [&] {
         // The stored start was moved to 2024-03-02 beforehand, so the refresh back to the line's
         // 2024-03-01 counts as a change and trips the trigger. Pay mode and the three dates must
         // then read as before.
         return handler->InvoiceCache().UpdateCachedInvoiceHeader(
             id, 2, {QDate(2024, 4, 1), QDate(2024, 4, 9), QDate(2024, 4, 9)});
       },
       "SELECT CONCAT_WS('/', inv_paymode, inv_keltez, inv_szolg, inv_fizhat) FROM inv_cache"},
      {"the remarks", [] {},
       "CREATE TRIGGER fail_edit BEFORE INSERT ON inv_cache_comments FOR EACH ROW BEGIN "
       "IF NEW.comment = 'HIBA' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF; END",
       [&] {
         // The trigger lets "jó" through and rejects "HIBA". As the edit replaces the remarks, the
         // failure has to leave the old "első" in place and no "jó" beside it.
         auto inv = Prepared(20, 10);
         inv->AddComment("jó");
         inv->AddComment("HIBA");
         return handler->InvoiceCache().SaveCachedInvoiceComments(*inv, id);
       },
       "SELECT GROUP_CONCAT(comment) FROM inv_cache_comments"},
      {"a delete of lines", [&] { EXPECT_TRUE(handler->InvoiceCache().SaveCachedInvoiceItem(id, FeeLine())); },
       "CREATE TRIGGER fail_edit BEFORE DELETE ON inv_cache_items FOR EACH ROW "
       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'",
       [&] { return handler->InvoiceCache().DeleteNegativeCachedInvoiceItems(id); }, linesAndFee},
  };
  // The order of the cases matters. The last one really adds the fee line and takes the mark,
  // which the first case needs free; run earlier, it would make that case fail on the mark instead
  // of on the trigger.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before the trigger is created, because the preparation of the header case changes
    // inv_szolg_start itself and would be rejected.
    c.prepare();
    const QString before = db->Scalar(QLatin1String(c.state));
    db->Exec(QLatin1String(c.trigger));
    // The result is kept and the trigger dropped before anything is checked. The cases reuse one
    // trigger name, and a trigger left behind would break the edits that follow.
    const bool done = c.edit();
    db->Exec("DROP TRIGGER fail_edit");
    EXPECT_FALSE(done);
    EXPECT_EQ(db->Scalar(QLatin1String(c.state)), before);
  }
}

TEST_F(CacheEditTest, HeaderDatesPayModeAndPeriod) {
  const int id = StoredInvoice();
  // A period the lines do not give: the header update refreshes it.
  db->Exec(QStringLiteral("UPDATE inv_cache SET inv_szolg_start = '2024-01-01', inv_szolg_finish = '2024-12-31' "
                          "WHERE id = %1").arg(id));
  ASSERT_TRUE(handler->InvoiceCache().UpdateCachedInvoiceHeader(
      id, kPayModeCash, {.issue = QDate(2024, 4, 2), .fulfilment = QDate(2024, 4, 3), .due = QDate(2024, 4, 10)}));
  auto got = Loaded(id);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->GetPayMode(), kPayModeCash);
  EXPECT_EQ(got->DateAt(cached_col::kIssueDate), QDate(2024, 4, 2));
  EXPECT_EQ(got->DateAt(cached_col::kFulfilmentDate), QDate(2024, 4, 3));
  EXPECT_EQ(got->DateAt(cached_col::kDueDate), QDate(2024, 4, 10));
  // The period is back to that of the only line, March, and not the whole year written above.
  EXPECT_EQ(got->GetPeriodStart(), QDate(2024, 3, 1));
  EXPECT_EQ(got->GetPeriodEnd(), QDate(2024, 3, 31));
}

// Lines without dates (the zero date) leave the period alone; an invoice
// without a dated line keeps the period it has.
TEST_F(CacheEditTest, PeriodFollowsTheDatedLinesOnly) {
  // One invoice object is saved twice. The first row holds only the undated install fee; the
  // second holds that fee and two dated lines, so the dated invoice also proves that the zero date
  // does not drag its start back.
  auto inv = Prepared(20, 10);
  inv->AddItem(Line(kPackageInstallFee, 1, {}, 10000));
  const int undated = Save(*inv);
  inv->AddItem(Line(50, 10, {}, 0, QDate(2024, 3, 5), QDate(2024, 3, 14)));
  inv->AddItem(Line(51, 10, {}, 0, QDate(2024, 3, 10), QDate(2024, 4, 2)));
  const int dated = Save(*inv);
  for (int id : {undated, dated})
    db->Exec(QStringLiteral("UPDATE inv_cache SET inv_szolg_start = '2023-01-01', inv_szolg_finish = '2023-01-31' "
                            "WHERE id = %1").arg(id));
  ASSERT_TRUE(handler->InvoiceCache().UpdateCachedInvoicePeriod(undated));
  ASSERT_TRUE(handler->InvoiceCache().UpdateCachedInvoicePeriod(dated));
  EXPECT_EQ(Period(undated), "2023-01-01..2023-01-31");
  // Earliest start and latest end over the dated lines: 5 to 14 March and 10 March to 2 April give
  // 2024-03-05..2024-04-02.
  EXPECT_EQ(Period(dated), "2024-03-05..2024-04-02");
  auto got = Loaded(dated);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->GetPeriodStart(), QDate(2024, 3, 5));
}

TEST_F(CacheEditTest, DiscountHideBalanceAndAdditionalComment) {
  const int id = StoredInvoice();
  auto before = Loaded(id);
  ASSERT_TRUE(before);
  // The discount edit addresses a line by its own row id, not by the invoice, so the id is taken
  // from the loaded line.
  const int item = LineOf(*before, 50)->FItemId;
  ASSERT_TRUE(handler->InvoiceCache().UpdateCachedInvoiceItemDiscount(item, 5, kDiscountPercent));
  ASSERT_TRUE(handler->InvoiceCache().SetCachedInvoiceHideBalance(id, 1));
  ASSERT_TRUE(handler->InvoiceCache().SetCachedInvoiceAdditionalComment(id, "Köszönjük!"));
  auto got = Loaded(id);
  ASSERT_TRUE(got);
  EXPECT_EQ(LineOf(*got, 50)->FDiscountValue, 5);
  EXPECT_EQ(LineOf(*got, 50)->FDiscountKind, kDiscountPercent);
  // Positions 31 and 54 are where the loaded row carries the hide-balance flag and the additional
  // comment. They follow the column order of the preview's query, so a change in that order has to
  // be made here too.
  EXPECT_EQ(got->IntAt(31), 1);
  EXPECT_EQ(got->TextAt(54), "Köszönjük!");
  ASSERT_TRUE(handler->InvoiceCache().SetCachedInvoiceHideBalance(id, 0));
  EXPECT_EQ(Loaded(id)->IntAt(31), 0);
}

TEST_F(CacheEditTest, RemarksAreReplaced) {
  const int id = StoredInvoice();
  // This invoice is never stored; it only carries the remarks that replace those of the stored
  // one.
  auto inv = Prepared(20, 10);
  inv->AddComment("második");
  inv->AddComment("harmadik");
  ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoiceComments(*inv, id));
  auto got = Loaded(id);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->CommentCount(), 2);
  // Remarks come back with the last added first. The old "első" is gone, which is why the count is
  // 2 and not 3.
  EXPECT_EQ(got->GetComment(0), "harmadik");
  EXPECT_EQ(got->GetComment(1), "második");
  // An invoice without remarks clears the stored ones; an empty list does not mean "leave as is".
  ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoiceComments(*Prepared(20, 10), id));
  EXPECT_EQ(Loaded(id)->CommentCount(), 0);
}

TEST_F(CacheEditTest, HeaderOfOneInvoice) {
  const int id = StoredInvoice();
  // Puts a start into the row that the lines do not give. The header expected below still says
  // 2024-03-01, so the loader gives the period of the lines and not the stale column.
  db->Exec(QStringLiteral("UPDATE inv_cache SET inv_szolg_start = '2024-01-01' WHERE id = %1").arg(id));
  auto header = handler->InvoiceCache().LoadCachedInvoiceHeader(id);
  ASSERT_TRUE(header);
  // Stops the test here if the layout differs, since the loop below reads header_col::kCount
  // fields by position.
  ASSERT_EQ(header->FieldCount(), header_col::kCount);
  EXPECT_EQ(header->Layout(), TInvoiceLayout::Header);
  QStringList columns;
  for (int i = 0; i < header_col::kCount; ++i) columns << header->TextAt(i);
  EXPECT_EQ(columns.join(u'|'), QStringLiteral("20|2024-03-05|2024-03-13|2024-03-05|10|2024-03-01|2024-03-31|SZ-20|%1")
                                    .arg(id));
  ASSERT_EQ(header->CommentCount(), 1);
  EXPECT_EQ(header->GetComment(0), "első");
  // The header comes without its lines; this second call fills them into the same object.
  ASSERT_TRUE(handler->InvoiceCache().LoadCachedInvoiceItems(*header));
  EXPECT_EQ(header->ItemCount(), 1);

  EXPECT_FALSE(handler->InvoiceCache().LoadCachedInvoiceHeader(id + 1000));
  // With the table renamed the header row can still be read but its remarks cannot. The load must
  // then give nothing, not a header that seems to have no remarks. The name is restored before the
  // check so that later tests find the table.
  db->Exec("RENAME TABLE inv_cache_comments TO inv_cache_comments_away");
  auto unread = handler->InvoiceCache().LoadCachedInvoiceHeader(id);
  db->Exec("RENAME TABLE inv_cache_comments_away TO inv_cache_comments");
  EXPECT_FALSE(unread);
}

// The builder's rule: a fixed fee is a discount row of value other than 0
// whose kind is F; a read that fails is the run's failure.
TEST_F(CacheEditTest, FixedFeeDiscount) {
  struct Case {
    const char* flag;
    int value;
    bool fixed;
  };
  // Both conditions are tried alone: kind F with value 0 is not a fixed fee, nor is a value other
  // than 0 under T, t or i.
  const Case cases[] = {{"F", 4000, true}, {"T", 500, false}, {"t", 500, false}, {"F", 0, false}, {"i", 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    db->Exec("DELETE FROM inv_location_discounts");
    // Location 21 has a fixed fee in each case, so an answer for 20 that ignored the location
    // would come out true in the false cases.
    db->Exec(QStringLiteral("INSERT INTO inv_location_discounts (location_id, discount_value, discount_flag) "
                            "VALUES (20, %1, '%2'), (21, 4000, 'F')").arg(c.value).arg(QLatin1String(c.flag)));
    EXPECT_EQ(handler->InvoiceCache().HasFixDiscount(20), c.fixed);
  }
  // While the scope is open, a failed read is counted in this run. The run is declared first
  // because the scope holds a pointer to it and is destroyed before it.
  TBillingRun run;
  TBillingRunScope scope(*handler, &run);
  db->Exec("RENAME TABLE inv_location_discounts TO inv_location_discounts_away");
  // Location 21 still has its fixed fee of 4000 from the loop, so false here can only come from
  // the failed read.
  const bool unread = handler->InvoiceCache().HasFixDiscount(21);
  db->Exec("RENAME TABLE inv_location_discounts_away TO inv_location_discounts");
  EXPECT_FALSE(unread);
  EXPECT_EQ(run.FailureCount(), 1);
  db->Exec("DELETE FROM inv_location_discounts");
}

TEST_F(CacheEditTest, OverdueDebtsOfLiveInvoices) {
  db->Exec("DELETE FROM inv_main_extra");
  struct Invoice {
    int serial;
    const char* due;
    int sum, paid;
    const char* kind;  // storno, stornozott, omit
  };
  // Only serials 1 and 6 should be listed; each of the others misses exactly one condition.
  const Invoice invoices[] = {
      {1, "2020-01-10", 5000, 1000, "0, 0, 0"},  // overdue, part paid
      {2, "2020-01-10", 5000, 5000, "0, 0, 0"},  // paid
      {3, "2099-01-10", 5000, 0, "0, 0, 0"},     // not due yet
      {4, "2020-01-10", 5000, 0, "0, 1, 0"},     // cancelled
      {5, "2020-01-10", 5000, 0, "0, 0, 1"},     // left out
      {6, "2020-02-10", 300, 0, "0, 0, 0"},      // overdue
  };
  for (const Invoice& i : invoices) {
    db->Exec(QStringLiteral("INSERT INTO inv_main_header (inv_nr, keltdatum, fizhatdatum, sum, location_id, storno, "
                            "stornozott, omit) VALUES (%1, '2020-01-02', '%2', %3, 20, %4)")
                 .arg(i.serial).arg(QLatin1String(i.due)).arg(i.sum).arg(QLatin1String(i.kind)));
    // The header inserted just before has the highest inv_id, so MAX ties the paid amount to it.
    // This has to run straight after each insert.
    db->Exec(QStringLiteral("INSERT INTO inv_main_extra (inv_main_id, payed_in) SELECT MAX(inv_id), %1 "
                            "FROM inv_main_header").arg(i.paid));
  }
  TRowList rows;
  ASSERT_TRUE(handler->InvoiceCache().LoadOverdueDebts(&rows));
  QStringList got;
  for (const auto& r : rows)
    got << QStringLiteral("%1:%2:%3").arg(TextAt(r.get(), 0), TextAt(r.get(), 1), TextAt(r.get(), 2));
  // Client, serial and balance, the balance being paid minus billed: 1000 - 5000 = -4000 and 0 -
  // 300 = -300, so a debt is negative.
  EXPECT_EQ(got.join(u','), "10:1:-4000,10:6:-300");
  // With this setting on, the load still succeeds but lists nothing. The rows of the first call
  // are still in the list, so it has to be emptied and not just left unfilled.
  settings->GetSetting("cache_noload_debits").SetValue("1");
  ASSERT_TRUE(handler->InvoiceCache().LoadOverdueDebts(&rows));
  EXPECT_TRUE(rows.empty());
  settings->GetSetting("cache_noload_debits").SetValue("0");
}

// Every hostile text through every text of the edits that take operator text:
// a line's texts through the three line writers (the special text none of
// them writes), the remarks and the additional comment.
TEST_F(CacheEditTest, HostileTextsThroughTheEdits) {
  const int id = StoredInvoice();
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  const auto lastError = [&] { return conn.LastError(); };
  // A line added to this invoice changes the count and the highest id, so the text shows whether a
  // save left a row behind.
  const auto lineState = [&] {
    return db->Scalar(QStringLiteral("SELECT CONCAT_WS('|', COUNT(*), MAX(id)) FROM inv_cache_items "
                                     "WHERE inv_cache_id = %1").arg(id));
  };
  // The field setters and the save share this one object. The reset assigns to it in place, so the
  // references to it stay valid between rounds.
  TInvItem values(0, 1);
  const auto reset = [&] {
    values = TInvItem(0, 1);
    values.FExtraItemId = 900;
    values.FComment = "havi";
    values.FUnit = "db";
    values.FQuantityText = "1 db";
    values.FUnitPriceText = "700 Ft/db";
    values.FContractNumber = "SZ-20";
    values.FLoginText = "kovacse";
  };
  const std::vector<test::HostileField> lineFields = LineTextFields(values, false);
  using Writer = bool (TInvoiceCache::*)(int, const TInvItem&, int*);
  for (Writer writer : {&TInvoiceCache::SaveCachedInvoiceItem, &TInvoiceCache::SaveEditedCachedInvoiceItem,
                        &TInvoiceCache::SaveCachedInvoiceExtraItem}) {
    test::HostileSave save{reset, [&] { return (handler->InvoiceCache().*writer)(id, values, nullptr); }, lineState, lastError};
    test::ExpectHostileRoundTrip(save, lineFields);
  }

  QString remark, comment;
  const auto header = [&] {
    return db->Scalar(QStringLiteral("SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(comment) FROM inv_cache_comments), "
                                     "additional_comment) FROM inv_cache WHERE id = %1").arg(id));
  };
  // Each save replaces the remarks, so the invoice has one remark row at a time and the read back
  // below can select it by the invoice's id alone.
  test::HostileSave remarks{[&] { remark = "megjegyzés"; },
                            [&] {
                              auto inv = Prepared(20, 10);
                              inv->AddComment(remark);
                              return handler->InvoiceCache().SaveCachedInvoiceComments(*inv, id);
                            },
                            header, lastError};
  test::ExpectHostileRoundTrip(
      remarks, {test::ColumnField("remark", scalar, "inv_cache_comments", "comment",
                                  [&](const QString& t) { remark = t; },
                                  [&] { return Stored(Sql("SELECT comment FROM inv_cache_comments WHERE "
                                                          "inv_cache_id = %1", {id})); })});
  // Read back through the loaded invoice, so the text passes through the preview's query as well
  // as the update.
  test::HostileSave additional{[&] { comment = "Köszönjük!"; },
                               [&] { return handler->InvoiceCache().SetCachedInvoiceAdditionalComment(id, comment); },
                               header, lastError};
  test::ExpectHostileRoundTrip(
      additional, {test::ColumnField("additional_comment", scalar, "inv_cache", "additional_comment",
                                     [&](const QString& t) { comment = t; },
                                     [&] { return Loaded(id)->TextAt(54); })});
}

}  // namespace
