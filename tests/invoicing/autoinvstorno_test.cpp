// The preview page's pane of pending storno and credit documents on the real
// server: what its rows show and how they sort; issuing one moves the payer's
// balance by exactly the cancelled sum, prints it unless it is an e-invoice,
// and takes its pending rows; one that cancels no invoice is refused and its
// rows deleted; an issue made to fail half-way leaves the rows, the balance
// and the invoices as they were; the support user's recalculation of the sum.
#include "tests/invoicing/AutoInvFinalizeFixture.h"

#include "core/InstallConfig.h"
#include "core/Numbers.h"
#include "core/db/SqlBuilder.h"
#include "invoicing/AutoInvStorno.h"

#include <QAbstractItemModelTester>
#include <QTreeView>

#include "data/invoices/Storno.h"
#include "tests/support/ModelCells.h"

using namespace ledvik;

namespace {

// Each test starts from invoices that were really billed and issued, so balances, invoice numbers
// and print counts can be compared before and after a menu action. The helpers read the tables
// directly, apart from Select() and Column(), which go through the visible list.
class AutoInvStornoTest : public test::AutoInvFinalizeTest {
 protected:
  void SetUp() override {
    AutoInvFinalizeTest::SetUp();
    // A skip or a fatal failure in the base SetUp() only returns from that function, so it has to
    // be asked for here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Leftover rows would upset WebId(), which expects one pending document per client.
    for (const char* t : {"inv_cache_web", "inv_cache_items_web", "inv_rights"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // The right that finalising asks for; one test deletes it again to see the refusal.
    db->Exec("INSERT INTO inv_rights (user_id, inv_right) VALUES (5, 'finalize_storno')");
    // A trigger lives in the schema and outlasts a run that broke off. Left in place, it would
    // refuse the lines of each invoice issued by Pending().
    db->Exec("DROP TRIGGER IF EXISTS autoinv_storno_fail");
  }
  void TearDown() override {
    // Also needed here because a failed assertion leaves the test before its own DROP TRIGGER.
    db->Exec("DROP TRIGGER IF EXISTS autoinv_storno_fail");
    AutoInvFinalizeTest::TearDown();
  }
  // Contracts 1..n billed and issued, then a pending storno (or credit) of
  // each client's invoice; the form on the preview page.
  std::unique_ptr<TAutoInvForm> Pending(int clients, const QSet<int>& credits = {}) {
    // The order matters: only an issued invoice has the number that StornoInvoice() is given, and
    // the list is loaded after the pending rows exist.
    auto form = Generated(clients);
    Finalise(*form);
    settings->Load();
    // Registered after Load(), as in the test that reloads the settings later on.
    settings->RegisterNewValue(QStringLiteral("storno_cache"), QStringLiteral("1"), true);
    for (int c = 1; c <= clients; ++c) {
      int webId = 0;
      EXPECT_TRUE(
          handler->Storno().StornoInvoice(InvoiceNumber(c), 2026, webId, credits.contains(c), QStringLiteral("hibás")))
          << conn.LastError().toStdString();
    }
    form->ShowPreviewPage();
    form->LoadPreviewList();
    // Billing and issuing may have left messages and print jobs behind, while the tests compare
    // the complete lists.
    boxes.Clear();
    printer.entries.clear();
    return form;
  }
  // The client's original invoice. Leaving out storno and credit documents keeps the answer the
  // same after one of them has been issued.
  int InvoiceNumber(int client) const {
    return Count(QStringLiteral("SELECT inv_nr FROM inv_main_header WHERE befiz_azon = %1 AND storno = 0 AND korrekcios = 0")
                     .arg(client));
  }
  int WebId(int client) const {
    return Count(QStringLiteral("SELECT inv_id FROM inv_cache_web WHERE befiz_azon = %1").arg(client));
  }
  // Header and item rows of the client's pending document counted together, so one header with one
  // line gives 2. The id comes from the header row; without one the answer is 0.
  int WebRows(int client) const {
    const int id = WebId(client);
    return id <= 0 ? 0
                   : Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_web WHERE inv_id = %1").arg(id)) +
                         Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items_web WHERE inv_id = %1").arg(id));
  }
  // Finds the row by the client's name as displayed, since sorting and removals move the rows, and
  // makes it current for the menu handlers. False means the client is not listed.
  static bool Select(TAutoInvForm& form, const QString& client) {
    for (int i = 0; i < test::RowCount(form.TabSheet4->vstStorno); ++i)
      if (test::CellText(form.TabSheet4->vstStorno, {i}, kStornoClient) == client) {
        form.TabSheet4->vstStorno->setCurrentIndex(test::Node(form.TabSheet4->vstStorno, {i}));
        return true;
      }
    return false;
  }
  static QStringList Column(const TAutoInvForm& form, int column) {
    return test::TopTexts(form.TabSheet4->vstStorno, column);
  }
};

TEST_F(AutoInvStornoTest, RowsShowTheDocumentsAndSortByTheClickedColumn) {
  auto form = Pending(3, {2});
  // Watches the model through the reloads and sorts that follow and ends the process at the first
  // broken model rule.
  QAbstractItemModelTester tester(form->TabSheet4->vstStorno->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  // A start on this day is shown as "-" instead of a period. The list was already loaded by
  // Pending(), so it has to be loaded again.
  db->Exec("UPDATE inv_cache_web SET szolg_start = '2000-12-31' WHERE befiz_azon = 3");
  form->LoadPreviewList();
  ASSERT_EQ(test::RowCount(form->TabSheet4->vstStorno), 3);
  EXPECT_EQ(Column(*form, kStornoClient), (QStringList{"Ugyfel 1", "Ugyfel 2", "Ugyfel 3"}));
  EXPECT_EQ(Column(*form, kStornoKind), (QStringList{"stornó", "jóváíró", "stornó"}));
  EXPECT_EQ(Column(*form, kStornoComment), (QStringList{"hibás", "hibás", "hibás"}));
  // The pending document is not in inv_main_header yet, so the client has one row there, the
  // original. The list shows its sum negated.
  const int sum = Count("SELECT sum FROM inv_main_header WHERE befiz_azon = 1");
  EXPECT_EQ(test::CellText(form->TabSheet4->vstStorno, {0}, kStornoSum), FormatThousands(-sum) + " Ft");
  EXPECT_EQ(test::CellText(form->TabSheet4->vstStorno, {0}, kStornoRelated),
            db->Scalar("SELECT szamlaszam FROM inv_main_header WHERE befiz_azon = 1 AND storno = 0"));
  EXPECT_EQ(test::CellText(form->TabSheet4->vstStorno, {0}, kStornoPeriod), "2026.03.01 - 2026.03.31");
  EXPECT_EQ(test::CellText(form->TabSheet4->vstStorno, {2}, kStornoPeriod), "-");
  form->TabSheet4->vstStornoHeaderClick(kStornoClient);  // the sorted column again: the other way
  EXPECT_EQ(Column(*form, kStornoClient), (QStringList{"Ugyfel 3", "Ugyfel 2", "Ugyfel 1"}));
  form->TabSheet4->vstStornoHeaderClick(kStornoKind);  // another: ascending
  // "jóváíró" sorts before "stornó". Had the descending order of the previous click been carried
  // over, "stornó" would be first.
  EXPECT_EQ(Column(*form, kStornoKind).first(), QStringLiteral("jóváíró"));
  // The finalisation button belongs to the other tab.
  auto* tabs = form->findChild<QTabWidget*>("pcLists");
  tabs->setCurrentWidget(form->TabSheet4);
  EXPECT_FALSE(form->tsView->btnNext2->isEnabled());
  // Back from another column, so this sorts ascending again and row 1 is "Ugyfel 2".
  form->TabSheet4->vstStornoHeaderClick(kStornoClient);
  form->TabSheet4->vstStorno->setCurrentIndex(test::Node(form->TabSheet4->vstStorno, {1}));
  Screenshot(*form, "autoinv-storno.png");
  tabs->setCurrentWidget(form->tsView->TabSheet3);
  EXPECT_TRUE(form->tsView->btnNext2->isEnabled());
}

TEST_F(AutoInvStornoTest, FinalisingIssuesPrintsAndMovesTheBalanceByTheSum) {
  auto form = Pending(4, {2});
  db->Exec("UPDATE inv_cache_web SET einvoice = 1 WHERE befiz_azon = 2");
  // With storno code 0 the document cancels no invoice, which is the refused case below.
  db->Exec("UPDATE inv_cache_web SET storno_code = 0 WHERE befiz_azon = 3");
  form->LoadPreviewList();
  struct Case {
    int client;
    bool issued;
    QStringList jobs;
    QStringList infos;
    QStringList warnings;
    // 0 for the refused document as well: its pending rows are deleted, not kept for another try.
    int rowsLeft;
    QStringList dialogs;
  };
  const QString issuedBox = QStringLiteral("A stornó / korrekciós számla ki lett állítva.");
  const Case cases[] = {
      {1, true, {"NORMALSZAMLA:"}, {issuedBox, "A stornó / korrekciós számla ki lett nyomtatva."}, {}, 0, {"InvCommentForm"}},
      {2, true, {}, {issuedBox}, {}, 0, {"JovairoDatumForm", "InvCommentForm"}},  // an e-invoice credit: not printed
      {3, false, {}, {}, {"Nem végrehajtható a művelet."}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    boxes.Clear();
    printer.entries.clear();
    // Read before the issue, while the original is the client's only header; afterwards the issued
    // document has a row there too.
    const int cancelled = Count(QStringLiteral("SELECT sum FROM inv_main_header WHERE befiz_azon = %1").arg(c.client));
    const int before = Balance(c.client);
    const int issuedBefore = Issued();
    ASSERT_TRUE(Select(*form, QStringLiteral("Ugyfel %1").arg(c.client)));
    dialogs.clear();
    form->TabSheet4->miStornoFinalizeClick();
    // The question comes before the check of the document, so the refused one asks it as well.
    EXPECT_EQ(boxes.Texts(BoxKind::Question).size(), 1);
    // The comment is asked for on the way, and a credit's dates.
    EXPECT_EQ(dialogs, c.dialogs);
    EXPECT_EQ(Issued(), issuedBefore + (c.issued ? 1 : 0));
    // Cancelling gives the payer the invoice's sum back, so the balance rises by it; a refusal
    // leaves it alone.
    EXPECT_EQ(Balance(c.client), before + (c.issued ? cancelled : 0));
    EXPECT_EQ(test::Jobs(printer), c.jobs);
    EXPECT_EQ(boxes.Texts(BoxKind::Information), c.infos);
    EXPECT_EQ(boxes.Texts(BoxKind::Warning), c.warnings);
    EXPECT_EQ(WebRows(c.client), c.rowsLeft);
    if (c.issued) {
      // The higher number picks the newly issued document, not the original. Its print count must
      // equal the jobs sent: 1 for client 1 and 0 for the e-invoice.
      EXPECT_EQ(Count(QStringLiteral("SELECT x.print_count FROM inv_main_extra x JOIN inv_main_header h ON "
                                     "h.inv_id = x.inv_main_id WHERE h.befiz_azon = %1 AND h.inv_nr > %2")
                          .arg(c.client)
                          .arg(InvoiceNumber(c.client))),
                c.jobs.size());
    }
  }
  // Of the four listed, two were issued and one was deleted.
  EXPECT_EQ(test::RowCount(form->TabSheet4->vstStorno), 1);  // client 4's still waits
}

// A listed document that another copy issued meanwhile is refused with the
// reason, prints nothing and leaves the list: the invoice is cancelled once.
TEST_F(AutoInvStornoTest, ADocumentIssuedMeanwhileByAnotherCopyIsNotIssuedAgain) {
  auto form = Pending(1, {1});
  const int issuedBefore = Issued();
  // The other copy is played by the handler itself: it loads the pending credit and issues it past
  // the form, whose list still shows the row.
  std::vector<std::unique_ptr<TInvoice>> other;
  ASSERT_TRUE(handler->Storno().LoadPendingStornoInvoices(other, WebId(1)));
  ASSERT_EQ(other.size(), 1u);
  ASSERT_GT(handler->Storno().FinalizeStornoFromCache(*other[0]), 0) << conn.LastError().toStdString();
  // Taken after the first issue, so a second cancellation by the form would show as a difference.
  const int after = Balance(1);
  printer.entries.clear();
  boxes.Clear();
  boxes.Script({true});
  ASSERT_TRUE(Select(*form, "Ugyfel 1"));
  form->TabSheet4->miStornoFinalizeClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"A függő stornó / jóváíró számlát időközben már kiállították vagy törölték."})
      << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(Issued(), issuedBefore + 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE korrekcios = 1"), 1);
  EXPECT_EQ(Balance(1), after);
  EXPECT_TRUE(printer.entries.empty());
  EXPECT_EQ(test::RowCount(form->TabSheet4->vstStorno), 0);
}

TEST_F(AutoInvStornoTest, AFailedIssueOrNoRightKeepsTheRowsAndTheBalance) {
  auto form = Pending(1);
  const int rows = WebRows(1);
  // At least the header and one line, so losing either table's rows would be seen.
  ASSERT_GT(rows, 1);
  const int before = Balance(1);
  const int issuedBefore = Issued();
  // The counter must go back with the rest; a failed issue that kept its step would show here.
  const int counter = Count("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'");
  // Half-way: the header goes in, the lines are refused.
  db->Exec("CREATE TRIGGER autoinv_storno_fail BEFORE INSERT ON inv_header_items FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'");
  ASSERT_TRUE(Select(*form, "Ugyfel 1"));
  form->TabSheet4->miStornoFinalizeClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"A stornó / korrekciós számla nem lett kiállítva, a függő bizonylat megmaradt!"})
      << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(WebRows(1), rows);
  EXPECT_EQ(Issued(), issuedBefore);
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(Count("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"), counter);
  // The original must not stay marked as cancelled either, since nothing cancels it.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE stornozott = 1"), 0);
  EXPECT_TRUE(printer.entries.empty());
  // Dropped first, so that the next refusal can only come from the missing right.
  db->Exec("DROP TRIGGER autoinv_storno_fail");

  boxes.Clear();
  db->Exec("DELETE FROM inv_rights");
  settings->Load();
  settings->RegisterNewValue(QStringLiteral("storno_cache"), QStringLiteral("1"), true);
  ASSERT_TRUE(Select(*form, "Ugyfel 1"));
  form->TabSheet4->miStornoFinalizeClick();
  // The list covers messages of all kinds, so this also proves that no question was asked before
  // the refusal.
  EXPECT_EQ(boxes.Texts(), QStringList{"Nincs jogosultsága a stornó / jóváíró számla véglegesítéséhez!"});
  EXPECT_EQ(WebRows(1), rows);

  // Deleting asks and takes both tables' rows; No keeps them.
  boxes.Clear();
  // The first delete is answered No and the second Yes.
  boxes.Script({false, true});
  form->TabSheet4->miStornoDeleteClick();
  EXPECT_EQ(WebRows(1), rows) << boxes.Texts().join('|').toStdString();
  ASSERT_TRUE(Select(*form, "Ugyfel 1"));
  form->TabSheet4->miStornoDeleteClick();
  // Counted over both tables directly, without going through the header's id, so item rows left
  // without a header would be found.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_web") + Count("SELECT COUNT(*) FROM inv_cache_items_web"), 0);
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(test::RowCount(form->TabSheet4->vstStorno), 0);
}

TEST_F(AutoInvStornoTest, TheSupportUserRecalculatesTheSumFromTheLines) {
  // The configuration is shared by the whole process, so the original is kept, both for the last
  // part of the test and for the tests that run later.
  const InstallConfig saved = InstallConfig::Current();
  InstallConfig support = saved;
  support.SetValue("maker", "support_user", "demo");
  InstallConfig::SetCurrent(support);
  auto form = Pending(1);
  const int web = WebId(1);
  // With a single line, the new sum follows from one gross amount alone.
  ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items_web WHERE inv_id = %1").arg(web)), 1);
  db->Exec(QStringLiteral("UPDATE inv_cache_items_web SET brutto = 2003 WHERE inv_id = %1").arg(web));
  struct Case {
    int payMode;
    const char* noRound;
    int sum;
    double rounding;
  };
  // 2003 is rounded to 2005 with a rounding of 2 only for pay mode 1 with the setting at "0".
  // Setting "1" or pay mode 0 keeps 2003.
  const Case cases[] = {{1, "0", 2005, 2}, {1, "1", 2003, 0}, {0, "0", 2003, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.payMode << " " << c.noRound);
    // Wrong values are written before each case, because the last two expect the same result and
    // the second could otherwise pass on what the first left.
    db->Exec(QStringLiteral("UPDATE inv_cache_web SET paymode = %1, sum = 1, pu_rendezendo = 1, kerekites = 9 "
                            "WHERE inv_id = %2")
                 .arg(c.payMode)
                 .arg(web));
    settings->RegisterNewValue(QStringLiteral("SzolgCsekkNoRound"), QString::fromLatin1(c.noRound), true);
    form->LoadPreviewList();
    ASSERT_TRUE(Select(*form, "Ugyfel 1"));
    form->TabSheet4->miRecalcStornoHeadClick();
    // The sum in words, followed by the rounding in brackets only when there is one.
    const QString text = SzamToText(c.sum) + (c.rounding != 0 ? " (Kerekítés: " + FormatMoney(c.rounding) + " Ft)" : "");
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT(sum, '|', pu_rendezendo, '|', ROUND(kerekites, 2)) FROM "
                                        "inv_cache_web WHERE inv_id = %1")
                             .arg(web)),
              QStringLiteral("%1|%1|%2").arg(c.sum).arg(c.rounding, 0, 'f', 2));
    TRowList rows;
    ASSERT_TRUE(handler->QueryList(&rows, Sql("SELECT sumtext FROM inv_cache_web WHERE inv_id = %1", {web})));
    EXPECT_EQ(TextAt(rows.front().get(), 0), text);
  }
  // Anyone else: nothing changes.
  InstallConfig::SetCurrent(saved);
  // The 1 serves as a marker: a recalculation from the line would replace it with 2003.
  db->Exec(QStringLiteral("UPDATE inv_cache_web SET sum = 1 WHERE inv_id = %1").arg(web));
  form->LoadPreviewList();
  ASSERT_TRUE(Select(*form, "Ugyfel 1"));
  form->TabSheet4->miRecalcStornoHeadClick();
  EXPECT_EQ(Count(QStringLiteral("SELECT sum FROM inv_cache_web WHERE inv_id = %1").arg(web)), 1);
}

// The same rule without form or server. Pay modes 1 and 2 round to the nearest five unless noRound
// is set, mode 0 to whole units. The rounding is sum minus gross: 2000 - 2002.4 = -2.4, and -2004
// + 2003.6 = -0.4.
TEST(AutoInvStornoRules, RecalculatedHeads) {
  struct Case {
    int payMode;
    bool noRound;
    double gross;
    qint64 sum;
    double rounding;
  };
  const Case cases[] = {{1, false, 2003, 2005, 2}, {1, true, 2003, 2003, 0}, {0, false, 2003, 2003, 0},
                        {2, false, 2002.4, 2000, -2.4},  {0, false, -2003.6, -2004, -0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.payMode << " " << c.gross);
    TInvoice inv;
    inv.FPayMode = c.payMode;
    auto item = std::make_unique<TInvoiceItem>();
    item->FGross = c.gross;
    inv.AddItem(std::move(item));
    const TStornoHead head = RecalcStornoHead(inv, c.noRound);
    EXPECT_EQ(head.sum, c.sum);
    // Compared with a tolerance, since 2002.4 and -2.4 have no exact binary form.
    EXPECT_NEAR(head.rounding, c.rounding, 0.001);
    EXPECT_EQ(head.sumText.contains(QStringLiteral("Kerekítés")), c.rounding != 0);
  }
}

}  // namespace
