// The printing-house run's rules and statements: the print plan per invoice,
// the page-count lists, the combined cheque's reference, the pairing of the
// companies' invoices into print groups, marking a group, and the summary
// groups' regeneration from the groups a read-only typed query finds.
#include <gtest/gtest.h>

#include "core/CheckDigits.h"
#include "data/NyomdaData.h"
#include "data/TypedIdQuery.h"
#include "invoicing/NyomdaPlan.h"
#include "tests/invoicing/NyomdaFixture.h"
#include "tests/support/RaceGate.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

TEST(NyomdaPlan, TraysAndPagesPerInvoice) {
  const struct {
    int payMode, toSettle, pages;
    bool duplex;
    QList<TNyomdaJob> jobs;
  } cases[] = {
      {1, 5000, 5, true, {{true, "1-2"}, {false, "3-5"}}},
      {1, 5000, 5, false, {{true, "1"}, {false, "2-5"}}},
      {1, 5000, 2, true, {{true, "1-2"}}},
      {1, 5000, 1, false, {{true, "1"}}},
      {1, 0, 5, true, {{false, ""}}},      // nothing to pay: a normal invoice
      {1, -300, 3, false, {{false, ""}}},  // a credit likewise
      {0, 5000, 3, true, {{false, ""}}},
      {2, 5000, 1, false, {{false, ""}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InvoicePrintPlan(c.payMode, c.toSettle, c.pages, c.duplex), c.jobs)
        << c.payMode << "/" << c.toSettle << "/" << c.pages << "/" << c.duplex;
}

TEST(NyomdaPlan, ListsWithoutDuplicatesSortedByPages) {
  TPrintLists lists;
  lists.Add(7, 3);
  lists.Add(5, 1);
  lists.Add(7, 3);
  lists.Add(9, 3);
  lists.Add(4, 2);
  TPrintList* three = lists.Find(3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->Ids, (QList<int>{7, 9}));
  EXPECT_EQ(three->First(), 7);
  EXPECT_EQ(three->Second(), 9);
  QStringList captions;
  for (const TPrintList* l : lists.NonEmpty()) captions << TPrintLists::Caption(*l);
  EXPECT_EQ(captions, (QStringList{"1 oldalas számlák (1 db)", "2 oldalas számlák (1 db)", "3 oldalas számlák (2 db)"}));
  three->RemoveFirst();
  three->RemoveFirst();
  three->RemoveFirst();  // empty: nothing happens
  EXPECT_EQ(three->First(), 0);
  EXPECT_EQ(three->Second(), 0);
  EXPECT_EQ(lists.NonEmpty().size(), 2);
  EXPECT_EQ(lists.Find(8), nullptr);
}

TEST(NyomdaPlan, CombinedChequeReference) {
  EXPECT_EQ(CombinedChequeReference(5), QStringLiteral("9000005") + QString::number(LuhnCheckDigit("9000005")));
  EXPECT_EQ(CombinedChequeReference(15), "90000159");  // as the cheque line's reference has it
}

using NyomdaDataTest = test::NyomdaTest;

TEST_F(NyomdaDataTest, SecondCompanyInvoicesPairWithTheLowestMainInvoice) {
  TDataContext context(&conn);
  TNyomdaData data(context);
  int count = -1;
  ASSERT_TRUE(data.SecondCompanyCount(count));
  EXPECT_EQ(count, 0);
  int groups = -1;
  const int lone = Invoice(1);
  ASSERT_TRUE(data.PairCompanies(5, groups));
  EXPECT_EQ(groups, 0);  // no second company: no group
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print"), 0);

  SecondCompany();
  ASSERT_TRUE(data.SecondCompanyCount(count));
  EXPECT_EQ(count, 1);
  const int main2 = Invoice(2, 0, 1);  // a cheque invoice of client 2
  Invoice(2, 0, 0);                    // a later main invoice of the same client
  const int second2a = Invoice(2, 1);
  const int second2b = Invoice(2, 1);
  const int second3 = Invoice(3, 1);  // client 3 has no main invoice
  const int otherUser = Invoice(1, 1, 0, 3100, 1, 6);  // a second-company invoice of another user's client 1
  (void)otherUser;
  ASSERT_TRUE(data.PairCompanies(5, groups));
  EXPECT_EQ(groups, 3);  // both of client 2, and client 1's lone main invoice with the other user's
  const auto groupOf = [this](int invoice) {
    return Count(QStringLiteral("SELECT tp_print_id FROM tp_print_invs WHERE inv_id = %1 LIMIT 1").arg(invoice));
  };
  for (int second : {second2a, second2b}) {
    const int group = groupOf(second);
    ASSERT_GT(group, 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tp_print_invs WHERE tp_print_id = %1 AND inv_id = %2")
                        .arg(group)
                        .arg(main2)),
              1);
    EXPECT_EQ(Count(QStringLiteral("SELECT paymode FROM tp_print WHERE tp_print_id = %1").arg(group)), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT user_id FROM tp_print WHERE tp_print_id = %1").arg(group)), 5);
  }
  EXPECT_EQ(groupOf(second3), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT paymode FROM tp_print WHERE tp_print_id = %1").arg(groupOf(lone))), 0);

  // Grouped invoices are not paired again.
  ASSERT_TRUE(data.PairCompanies(5, groups));
  EXPECT_EQ(groups, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print"), 3);

  // The group as the print phase reads it: the main company's invoice first.
  QList<TNyomdaGroupRow> rows;
  ASSERT_TRUE(data.ReadGroup(groupOf(second2a), rows));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].invoiceId, main2);
  EXPECT_EQ(rows[1].invoiceId, second2a);
  EXPECT_FALSE(rows[0].skipInvoices);
}

// Two pairing runs at the same moment, each on its own connection, stopped
// together before their first group: each second-company invoice stands in
// one group, and client 1's main invoice, the lowest of both of its
// second-company invoices, in two. The control run, without the lock, pairs
// everything twice.
TEST_F(NyomdaDataTest, TwoPairingRunsAtOnceGroupEachInvoiceOnce) {
  int main1 = 0;
  QList<int> seconds;
  const auto race = [&](TLockPolicy policy) {
    for (const char* t : {"inv_main_header", "inv_main_extra", "tp_print", "tp_print_invs", "inv_companies"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    SecondCompany();
    main1 = Invoice(1);
    Invoice(2);
    seconds = {Invoice(1, 1), Invoice(1, 1), Invoice(2, 1)};
    auto copies = test::RaceCopies(*db, policy, *settings, {});
    std::atomic<int> made{0};
    const int ran = test::RaceAt(*db, "BEFORE INSERT ON tp_print", copies, [&](test::RaceCopy& copy, int) {
      int groups = 0;
      TDataContext context(&copy.connection);
      const bool paired = TNyomdaData(context).PairCompanies(5, groups);
      made += groups;
      return paired;
    });
    EXPECT_EQ(ran, 2);
    return made.load();
  };
  const auto groupsOf = [this](int invoice) {
    return Count(QStringLiteral("SELECT COUNT(*) FROM tp_print_invs WHERE inv_id = %1").arg(invoice));
  };
  EXPECT_EQ(race(TLockPolicy::Lock), 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print"), 3);
  for (int second : seconds) EXPECT_EQ(groupsOf(second), 1) << second;
  EXPECT_EQ(groupsOf(main1), 2);

  EXPECT_EQ(race(TLockPolicy::LeaveOut), 6) << "the unlocked race went unnoticed";
  EXPECT_EQ(groupsOf(main1), 4);
}

TEST_F(NyomdaDataTest, AFailedPairingLeavesNoGroup) {
  SecondCompany();
  Invoice(1);
  Invoice(1, 1);
  Invoice(2);
  Invoice(2, 1);
  // The second pair's first invoice row cannot be written.
  db->Exec("CREATE TRIGGER nyomda_fail BEFORE INSERT ON tp_print_invs FOR EACH ROW "
           "BEGIN IF (SELECT COUNT(*) FROM tp_print_invs) >= 2 THEN "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF; END");
  TDataContext context(&conn);
  TNyomdaData data(context);
  int groups = -1;
  EXPECT_FALSE(data.PairCompanies(5, groups));
  db->Exec("DROP TRIGGER nyomda_fail");
  EXPECT_EQ(groups, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print_invs"), 0);
}

TEST_F(NyomdaDataTest, PreparationQueriesRunAndFilter) {
  SecondCompany();
  const int cheque = Invoice(1, 0, 1);
  const int transfer = Invoice(2, 0, 0);
  const int einvoice = Invoice(3);
  db->Exec(QStringLiteral("UPDATE inv_main_header SET einvoice = 1 WHERE inv_id = %1").arg(einvoice));
  Invoice(3, 0, 0, 3100, 1, 6);  // another user's
  TDataContext context(&conn);
  TNyomdaData data(context);
  const auto ids = [this](const TNyomdaQueryOptions& o) {
    TRowList rows;
    EXPECT_TRUE(conn.SelectRows(&rows, TNyomdaData::PreparationQuery(o))) << conn.LastError().toStdString();
    QList<int> found;
    for (const auto& r : rows) found << r->GetField(0)->AsInteger();
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(ids({TNyomdaRunKind::Ordinary, 0, 0, 5}), (QList<int>{cheque, transfer}));
  EXPECT_EQ(ids({TNyomdaRunKind::Ordinary, 1, 1, 5}), (QList<int>{cheque}));
  EXPECT_EQ(ids({TNyomdaRunKind::Ordinary, 2, 0, 5}), (QList<int>{transfer}));
  EXPECT_EQ(ids({TNyomdaRunKind::TriplePlay, 0, 1, 5}), QList<int>{});
  TRowList rows;
  EXPECT_TRUE(conn.SelectRows(&rows, TNyomdaData::PreparationQuery({TNyomdaRunKind::SupportTest, 0, 0, 5})))
      << conn.LastError().toStdString();
}

TEST_F(NyomdaDataTest, MarkingAGroupIsWhole) {
  int main = 0, second = 0;
  const int group = PairedGroup(main, second);
  ASSERT_GT(group, 0);
  TDataContext context(&conn);
  TNyomdaData data(context);
  // The invoices' counts cannot be raised: the group stays unprinted too.
  db->Exec("CREATE TRIGGER nyomda_fail BEFORE UPDATE ON inv_main_extra FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'");
  EXPECT_FALSE(data.MarkGroupPrinted(group, main, second, false));
  db->Exec("DROP TRIGGER nyomda_fail");
  EXPECT_EQ(Count(QStringLiteral("SELECT print_count FROM tp_print WHERE tp_print_id = %1").arg(group)), 0);
  ASSERT_TRUE(data.MarkGroupPrinted(group, main, second, false));
  EXPECT_EQ(Count(QStringLiteral("SELECT print_count FROM tp_print WHERE tp_print_id = %1").arg(group)), 1);
  EXPECT_EQ(PrintCount(main), 1);
  EXPECT_EQ(PrintCount(second), 1);
  QList<TNyomdaGroupRow> rows;
  ASSERT_TRUE(data.ReadGroup(group, rows));
  EXPECT_TRUE(rows.isEmpty());  // printed groups are not read again
}

TEST_F(NyomdaDataTest, LogLinesKeepTheirText) {
  TDataContext context(&conn);
  TNyomdaData data(context);
  const QString hostile = QStringLiteral("Számla \"idézet\" 'x', %1 \\ ; DROP TABLE nyomda_logs");
  ASSERT_TRUE(data.WriteLog(hostile, 5, QDateTime(QDate(2026, 3, 10), QTime(9, 1, 2))));
  EXPECT_EQ(db->Scalar("SELECT msg FROM nyomda_logs"), hostile);
  EXPECT_EQ(db->Scalar("SELECT idopont FROM nyomda_logs"), "2026-03-10 09:01:02");
  EXPECT_EQ(Count("SELECT user_id FROM nyomda_logs"), 5);
}

TEST_F(NyomdaDataTest, RegenerationMakesSummaryGroupsAndNothingElse) {
  int main = 0, second = 0;
  const int group = PairedGroup(main, second);
  ASSERT_GT(group, 0);
  TDataContext context(&conn);
  TNyomdaData data(context);
  db->Exec("INSERT INTO tp_print (create_time, user_id) VALUES (NOW(), 5)");  // a group without invoices
  const int empty = Count("SELECT MAX(tp_print_id) FROM tp_print");

  TTypedIdQuery& typed = handler->TypedIdQuery();
  QList<int> ids;
  QString error;
  ASSERT_TRUE(typed.RunTypedIdQuery("SELECT tp_print_id FROM tp_print ORDER BY tp_print_id;", ids, &error))
      << error.toStdString();
  EXPECT_EQ(ids, (QList<int>{group, empty}));
  QList<TNyomdaGroupEntry> entries;
  ASSERT_TRUE(data.ListGroups(ids, entries));
  ASSERT_EQ(entries.size(), 2);
  bool listed = false;
  for (const auto& e : entries)
    if (e.groupId == group) {
      listed = true;
      EXPECT_TRUE(e.text.startsWith("Ügyfél 1 (")) << e.text.toStdString();
    }
  EXPECT_TRUE(listed);

  for (int run = 0; run < 2; ++run) {
    EXPECT_GT(data.CopyAsSummaryGroup(group, kAutomaticInvoicingUserId, 1), group);
    EXPECT_EQ(data.CopyAsSummaryGroup(empty, kAutomaticInvoicingUserId, 1), 0);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print WHERE skip_invoices = 'yes' AND user_id = 78 AND paymode = 1"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print"), 4);
  TRowList copied;
  ASSERT_TRUE(conn.SelectRows(&copied, TSql("SELECT i.inv_id FROM tp_print_invs i JOIN tp_print p ON "
                                            "p.tp_print_id = i.tp_print_id WHERE p.skip_invoices = 'yes' "
                                            "ORDER BY i.tp_print_invs_id")));
  ASSERT_EQ(copied.size(), 4u);
  EXPECT_EQ(copied[0]->GetField(0)->AsInteger(), second);  // in the order read
  EXPECT_EQ(copied[1]->GetField(0)->AsInteger(), main);

  // No rows: no ids and no second statement.
  ASSERT_TRUE(typed.RunTypedIdQuery("SELECT tp_print_id FROM tp_print WHERE tp_print_id < 0", ids, &error));
  EXPECT_TRUE(ids.isEmpty());
  ASSERT_TRUE(data.ListGroups(ids, entries));
  EXPECT_TRUE(entries.isEmpty());

  // Writing is refused, also where the text would pass the first look.
  const int before = Count("SELECT COUNT(*) FROM tp_print");
  EXPECT_FALSE(typed.RunTypedIdQuery("UPDATE tp_print SET print_count = 1", ids, &error));
  EXPECT_FALSE(typed.RunTypedIdQuery("SELECT 1; DELETE FROM tp_print", ids, &error));
  EXPECT_FALSE(typed.RunTypedIdQuery("WITH d AS (SELECT 1) DELETE FROM tp_print", ids, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print"), before);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print WHERE print_count = 1"), 0);
  EXPECT_EQ(conn.TransactionDepth(), 0);
}

}  // namespace
