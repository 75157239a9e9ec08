// The debtor notifications window offscreen on a real server with the agent
// stand-in: the invoice lines of a debtor, the operation text, the gates of
// the restriction page (rights and settings), restriction, patience and
// reactivation with their reports (a failure is named, never shown as done),
// the double click's client and the news shown without fetching anything.
#include "accounts/NotificationsForm.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTest>
#include <QTreeView>

#include "tests/data/PartnerFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

// The expected texts fit a line length of n / 3 + 1 items in whole division: 5 items give 2 per
// line (2, 2, 1), 7 give 3 (3, 3, 1), and 3 give 2, so they fill two lines only. The comma at a
// break is dropped, every line ends in CRLF, the last one too, and an empty text gives no line at
// all.
TEST(NotificationsRules, InvoiceListsOnThreeLines) {
  const struct {
    const char* text;
    const char* lines;
  } cases[] = {{"a,b,c,d,e", "a,b\r\nc,d\r\ne\r\n"},
               {"a,b,c,d,e,f,g", "a,b,c\r\nd,e,f\r\ng\r\n"},
               {"a,b,c", "a,b\r\nc\r\n"},
               {"2024/000001", "2024/000001\r\n"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(SplitIntoThreeLines(c.text), QString::fromLatin1(c.lines)) << c.text;
}

TEST(NotificationsRules, OperationTexts) {
  const struct {
    int workMode, todo, inv;
    const char* text;
  } cases[] = {{1, 0, 0, "-"},
               {0, 3, 1, "-"},
               {1, 1, 0, "Fizetési felszólíás - türelmi idő"},
               {1, 2, 1, "Fizetési felszólítás - azonnal, számlázás felfüggesztése"},
               {1, 3, 1, "Kikapcsolás, számlázás felfüggesztése"},
               {1, 4, 0, "-"}};
  for (const auto& c : cases)
    EXPECT_EQ(RestrictionOperationText(c.workMode, c.todo, c.inv), QString::fromUtf8(c.text)) << c.todo;
}

// Each test starts with one client holding two contracts: "3001" owes five invoices, "3002" stands
// in "notice" and owes nothing. The first feeds the limiting list, the second the noticed list.
// Tests write their settings first and then call Window().
class NotificationsTest : public test::PartnerTest {
 protected:
  void SetUp() override {
    PartnerTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"news", "ledvik_logs"}) db->Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    for (const char* key : {"notice_outdate_workmode", "notice_outdate_todo", "notice_outdate_inv",
                            "disable_ledvik_notice", "notice_outdate_wait"})
      db->Exec(QStringLiteral("DELETE FROM settings WHERE param_name = '%1'").arg(QString::fromLatin1(key)));
    // A run that died between creating and dropping the trigger would leave it behind, and then
    // every update of locations would be refused.
    db->Exec("DROP TRIGGER IF EXISTS restrict_fail");
    SetSharedSettings(settings.get());
    Rights("X");
    Set("isp_name_id", "0");
    client = Client("Nagy Béla");
    owing = Location(client, "3001");
    settled = Location(client, "3002", "notice");
    // Five invoices of 1000, due on 2024-01-20, all on the owing contract. Their numbers 1 to 5
    // appear in the list as 2024/000001 to 2024/000005.
    for (int nr = 1; nr <= 5; ++nr) {
      db->Exec(Sql("INSERT INTO inv_main_header (inv_id, inv_nr, location_id, befiz_azon, keltdatum, fizhatdatum, "
                   "sum, storno, inv_type, stornozott, omit, korrekcios) VALUES "
                   "(%1, %1, %2, %3, '2024-01-05', '2024-01-20', 1000, 0, 0, 0, 0, 0)",
                   {nr, owing, client})
                   .text());
      // Nothing is paid in, so each invoice stays open in full: 5 × 1000 is the "5000 Ft" the
      // limiting list must show.
      db->Exec(QStringLiteral("INSERT INTO inv_main_extra (inv_main_id, payed_in) VALUES (%1, 0)").arg(nr));
    }
  }
  // The shared settings pointer is taken back before the base tears down, so it can't outlive the
  // settings object it points to.
  void TearDown() override {
    db->Exec("DROP TRIGGER IF EXISTS restrict_fail");
    SetSharedSettings(nullptr);
    PartnerTest::TearDown();
  }
  // The window reads the store.
  void Set(const char* key, const char* value) {
    settings->RegisterNewValue(QString::fromLatin1(key), QString::fromLatin1(value), true);
  }
  void Rights(const QString& rights) { settings->SetSessionValue(QStringLiteral("userrights"), rights, true); }
  // The unique_ptr owns the window, so delete-on-close is switched off; otherwise closing it would
  // free it a second time. Pending events are processed before the window is handed out, so tests
  // look at it after it was shown.
  std::unique_ptr<TNotificationsForm> Window() {
    auto w = std::make_unique<TNotificationsForm>(*handler);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Stands in for opening a client's window: the id is only noted. The list is not emptied
    // between windows of the same test.
    w->FOpenClient = [this](int id) { opened << id; };
    // The testers abort the run as soon as a model breaks the rules of Qt's item models. They are
    // children of the window and go with it.
    for (QTreeView* list : {w->vstNoticed, w->vstLimiting})
      new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal, w.get());
    w->show();
    QApplication::processEvents();
    return w;
  }
  void Restriction(const char* workMode, const char* todo, const char* inv = "0") {
    Set("notice_outdate_workmode", workMode);
    Set("notice_outdate_todo", todo);
    Set("notice_outdate_inv", inv);
  }
  // Sets the check state through the model, as a click on the box in the view would. Only
  // top-level rows are ticked, and ticking a ticked row again does no harm.
  void TickAll(QTreeView* list) {
    for (int i = 0; i < list->model()->rowCount(); ++i)
      list->model()->setData(test::Node(list, {i}), Qt::Checked, Qt::CheckStateRole);
  }
  int client = 0, owing = 0, settled = 0;
  QList<int> opened;
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues userValues;
};

// Each case gets a window of its own, built after its rights and settings are written. Label2 and
// the listed row exclude each other: where the page has no restriction to offer, the label shows
// and the list is empty even though a debtor exists.
TEST_F(NotificationsTest, LimitingPageGates) {
  const struct {
    const char* rights;
    const char* workMode;
    const char* todo;
    const char* isp;
    bool label2, listed, enabled;
  } cases[] = {{"X", "1", "0", "0", true, false, false},   // no restriction mode
               {"X", "0", "3", "0", true, false, false},   // manual restriction off
               {"x", "1", "1", "0", false, true, false},   // read level: sees, cannot act
               {"X", "1", "1", "1", false, true, false},   // the sibling system keeps the contracts
               {"X", "1", "3", "0", false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rights) + c.workMode + c.todo + c.isp);
    Rights(c.rights);
    Restriction(c.workMode, c.todo);
    Set("isp_name_id", c.isp);
    auto w = Window();
    w->PageControl1->setCurrentWidget(w->tsLimiting);
    // isHidden() tells whether the label itself was hidden, whereas isVisible() would also depend
    // on its parents being shown.
    EXPECT_EQ(!w->Label2->isHidden(), c.label2);
    EXPECT_EQ(w->vstLimiting->model()->rowCount(), c.listed ? 1 : 0);
    EXPECT_EQ(w->btnLimiting->isEnabled(), c.enabled);
    EXPECT_EQ(w->btnWaiting->isEnabled(), c.enabled);
    EXPECT_EQ(w->dtpWaiting->isEnabled(), c.enabled);
    // Reactivation hangs on isp_name_id alone in these cases: it stays enabled with the read level
    // and with restriction switched off.
    EXPECT_EQ(w->btnReActivate->isEnabled(), QString(c.isp) == "0");
    EXPECT_EQ(w->dtpWaiting->date(), QDate::currentDate().addDays(7));
  }
  Restriction("1", "3", "1");
  auto w = Window();
  w->PageControl1->setCurrentWidget(w->tsLimiting);
  EXPECT_EQ(w->lOperation->text(), "Kikapcsolás, számlázás felfüggesztése");
  EXPECT_EQ(test::CellText(w->vstLimiting, {0}, 0), "3001");
  EXPECT_EQ(test::CellText(w->vstLimiting, {0}, 3), "5000 Ft");
  // Five invoice numbers wrap at 5 / 3 + 1 = 2 per line, the rule tested in
  // InvoiceListsOnThreeLines.
  EXPECT_EQ(test::CellText(w->vstLimiting, {0}, 5),
            "2024/000001,2024/000002\r\n2024/000003,2024/000004\r\n2024/000005\r\n");
  // OpenClientOf gets only the list, so the row has to be made current first. This contract has no
  // separate payer, so its own client is opened.
  w->vstLimiting->setCurrentIndex(test::Node(w->vstLimiting, {0}));
  w->OpenClientOf(w->vstLimiting);
  EXPECT_EQ(opened, QList<int>{client});

  // Switched off: both lists empty whatever the data.
  Set("disable_ledvik_notice", "1");
  // The restriction settings are still 1, 3, 1, which listed a row just above, so the empty lists
  // come from the switch alone.
  auto off = Window();
  EXPECT_EQ(off->vstNoticed->model()->rowCount(), 0);
  off->PageControl1->setCurrentWidget(off->tsLimiting);
  EXPECT_EQ(off->vstLimiting->model()->rowCount(), 0);
}

// The steps build on each other with one window and one contract: refused restriction, patience,
// then a restriction that succeeds. Each step clears the recorded boxes and ticks the list again
// before it acts.
TEST_F(NotificationsTest, RestrictionAndPatienceReportWhatTheyDid) {
  Restriction("1", "2");
  auto w = Window();
  w->PageControl1->setCurrentWidget(w->tsLimiting);
  ASSERT_EQ(w->vstLimiting->model()->rowCount(), 1);
  w->btnLimitingClick();  // nothing ticked: no question
  EXPECT_TRUE(boxes.Texts().isEmpty());

  // A failure half-way is reported and leaves the contract as it was.
  db->Exec("CREATE TRIGGER restrict_fail BEFORE UPDATE ON locations FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'");
  TickAll(w->vstLimiting);
  // Queues a Yes for the confirmation question that a ticked list brings up.
  boxes.Script({true});
  w->btnLimitingClick();
  ASSERT_EQ(boxes.Texts(BoxKind::Error).size(), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error)[0].contains("3001"));
  EXPECT_EQ(boxes.Count(BoxKind::Information), 0);
  // The trigger refuses the status update, so neither an archive row nor a log row may remain from
  // the attempt.
  EXPECT_EQ(Scalar(Sql("SELECT status FROM locations WHERE location_id = %1", {owing}).text()), "installed");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM logs"), "0");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM locations2"), "0");
  db->Exec("DROP TRIGGER restrict_fail");

  // Patience until the picker's date.
  boxes.Clear();
  TickAll(w->vstLimiting);
  // A fixed date lets both forms be compared exactly: 2027.02.03 in the question and 2027-02-03 in
  // the table.
  w->dtpWaiting->setDate(QDate(2027, 2, 3));
  boxes.Script({true});
  w->btnWaitingClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Question),
            QStringList{"Biztos benne, hogy a kijelölt szerződések esetében további türelmi időt szeretne "
                        "alkalmazni? (2027.02.03-ig)"});
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A kijelölt szerződések további türelmi időt kaptak."});
  EXPECT_EQ(Scalar("SELECT DATE(time_ext) FROM locations_outdate_helper"), "2027-02-03");
  EXPECT_EQ(w->vstLimiting->model()->rowCount(), 0);  // not overdue any more

  // Restriction: "notice" with one archive row, one log row and one change notice.
  db->Exec("DELETE FROM locations_outdate_helper");
  w->LoadLimitingList();
  ASSERT_EQ(w->vstLimiting->model()->rowCount(), 1);
  boxes.Clear();
  // Emptied so that the single log row counted below can only come from the restriction.
  db->Exec("DELETE FROM logs");
  const int notices = agent.Notices().size();
  TickAll(w->vstLimiting);
  boxes.Script({true});
  w->btnLimitingClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A kijelölt szerződések korlátozva lettek."});
  EXPECT_EQ(Scalar(Sql("SELECT status FROM locations WHERE location_id = %1", {owing}).text()), "notice");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM locations2"), "1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM logs"), "1");
  EXPECT_EQ(agent.Notices().size(), notices + 1);
  // The debt is still open; the contract leaves this list because its status is now "notice".
  EXPECT_EQ(w->vstLimiting->model()->rowCount(), 0);  // installed ones only
}

TEST_F(NotificationsTest, ReactivationOfSettledContracts) {
  const int payer = Client("Kovács Csaba");
  // Another client pays for the contract. The list must then show the payer, and OpenClientOf must
  // open the payer instead of the contract's owner.
  db->Exec(Sql("INSERT INTO inv_clients (location_id, defrayer_id) VALUES (%1, %2)", {settled, payer}).text());
  auto w = Window();
  ASSERT_EQ(w->vstNoticed->model()->rowCount(), 1);
  EXPECT_TRUE(test::CellText(w->vstNoticed, {0}, 0).startsWith("Kovács Csaba\r\n"));  // the payer's name and address
  EXPECT_EQ(test::CellText(w->vstNoticed, {0}, 1), "3002");
  w->vstNoticed->setCurrentIndex(test::Node(w->vstNoticed, {0}));
  w->OpenClientOf(w->vstNoticed);
  EXPECT_EQ(opened, QList<int>{payer});

  db->Exec("CREATE TRIGGER restrict_fail BEFORE UPDATE ON locations FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'");
  TickAll(w->vstNoticed);
  boxes.Script({true});
  w->btnReActivateClick();
  ASSERT_EQ(boxes.Texts(BoxKind::Error).size(), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error)[0].contains("3002"));
  // The two counts are joined as texts, so "00" means both tables are empty, while "10" would
  // point to a leftover archive row.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM locations2") + Scalar("SELECT COUNT(*) FROM logs"), "00");
  db->Exec("DROP TRIGGER restrict_fail");

  boxes.Clear();
  const int notices = agent.Notices().size();
  TickAll(w->vstNoticed);
  boxes.Script({true});
  w->btnReActivateClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information),
            QStringList{"A kijelölt szerződések újra be lettek kapcsolva, a számlázó rendszerben aktiválva lettek."});
  EXPECT_EQ(Scalar(Sql("SELECT status FROM locations WHERE location_id = %1", {settled}).text()), "installed");
  // Compared with the count taken before the click, so notices sent earlier in the test don't
  // matter.
  EXPECT_EQ(agent.Notices().size(), notices + 1);
  EXPECT_EQ(w->vstNoticed->model()->rowCount(), 0);
}

TEST_F(NotificationsTest, NewsLoadsNothingFromElsewhere) {
  QTemporaryDir dir;
  const QString picture = dir.filePath("p.png");
  {
    // The picture really exists on disk, so a failed load below means that the browser refused it.
    // The inner block closes the file, which writes its bytes out before the window is built.
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
  }
  const QString url = QUrl::fromLocalFile(picture).toString();
  Program().newsBoxSkeleton = QStringLiteral("<div><b>%s</b>%s</div>");
  Program().newsSkeleton = QStringLiteral("<html><body>%s</body></html>");
  // The HTML contains single quotes, so it goes through SqlText instead of standing in the
  // statement as it is.
  db->Exec(Sql("INSERT INTO news (version, header, data) VALUES ('3.1', 'Hírek', %1)",
               {SqlText("<p>Uj lista</p><img src=\"" + url + "\"><script>document.write('x')</script>")})
               .text());
  auto w = Window();
  w->PageControl1->setCurrentWidget(w->tsNews);
  EXPECT_TRUE(w->WebBrowser1->toPlainText().contains("Uj lista"));
  // The script's text must be gone from the page as well, since a text browser could show it as
  // plain words without running it.
  EXPECT_FALSE(w->WebBrowser1->toPlainText().contains("document.write"));
  // Asks the browser directly for the local picture; an invalid result shows that even an existing
  // file is not read.
  EXPECT_FALSE(w->WebBrowser1->loadResource(QTextDocument::ImageResource, QUrl(url)).isValid());
  EXPECT_FALSE(w->WebBrowser1->openLinks());
}

// docs/screenshots: scripts/screenshot --tests docs/screenshots accounts_notificationsform
TEST_F(NotificationsTest, DISABLED_Screenshot) {
  // The DISABLED_ prefix keeps this out of normal runs. Without the variable the folder is empty
  // and the test stops before it changes any data.
  const QString folder = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(folder.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  ASSERT_TRUE(conn.Execute("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (1, '1111', 'Budapest'), "
                           "(2, '6720', 'Szeged')"));
  // A second debtor with 7620 open gives the picture two rows, and both clients get an address and
  // a city.
  const int second = Client("Kovács Csaba");
  const int other = Location(second, "3101");
  ASSERT_TRUE(conn.Execute(Sql("UPDATE clients SET address = %1, city_id = 1 WHERE id = %2",
                               {SqlText("Fő utca 12."), client})));
  ASSERT_TRUE(conn.Execute(Sql("UPDATE clients SET address = %1, city_id = 2 WHERE id = %2",
                               {SqlText("Kárász utca 3."), second})));
  db->Exec(Sql("INSERT INTO inv_main_header (inv_id, inv_nr, location_id, befiz_azon, keltdatum, fizhatdatum, sum, "
               "storno, inv_type, stornozott, omit, korrekcios) VALUES (9, 9, %1, %2, '2024-02-05', '2024-02-20', "
               "7620, 0, 0, 0, 0, 0)",
               {other, second})
               .text());
  db->Exec("INSERT INTO inv_main_extra (inv_main_id, payed_in) VALUES (9, 0)");
  Restriction("1", "3", "1");
  auto w = Window();
  w->PageControl1->setCurrentWidget(w->tsLimiting);
  w->vstLimiting->model()->setData(test::Node(w->vstLimiting, {0}), Qt::Checked, Qt::CheckStateRole);
  w->vstLimiting->setColumnWidth(1, 200);
  w->vstLimiting->setColumnWidth(5, 260);
  // Gives the window time to lay out and paint the changed columns before it is grabbed.
  QTest::qWait(100);
  EXPECT_TRUE(w->grab().save(QDir(folder).filePath("notifications-limiting.png")));
}

}  // namespace
