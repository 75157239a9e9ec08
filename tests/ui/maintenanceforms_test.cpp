// The maintenance windows against the real server and the agent stand-in:
// restore-point lines and orders, the service window's transfers with their
// boxes, progress and abort on close, the bug list's cells and search, and
// the error report's mail through the outbox.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "core/Constants.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "core/net/TAgentClient.h"
#include "data/MySQLHandler.h"
#include "data/admin/AdminData.h"
#include "data/admin/MailQueue.h"
#include "tests/support/AgentStandIn.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/ErrorReportForm.h"
#include "ui/MainForm.h"
#include "ui/HibajelentesForm.h"
#include "ui/RestorePointsForm.h"
#include "ui/CommentForm.h"
#include "ui/ServiceForm.h"

using namespace ledvik;

namespace {

// The year comes from the first argument and the number is padded to six digits, so 17 becomes
// 2024/000017. The user name is filled with blanks to 15 characters, and a longer one is kept
// whole. A null time drops out together with its comma. The comment gets its own brackets only
// when it has text, and its trailing line breaks are cut off.
TEST(RestorePointLine, CommentTimeAndUser) {
  const QDateTime at(QDate(2024, 5, 2), QTime(10, 11, 12));
  struct Case {
    const char* comment;
    QDateTime created;
    const char* user;
    const char* line;
  };
  const Case cases[] = {
      {"", at, "anna", "2024/000017, 2024.05.02 10:11:12, [felh.: anna           ]"},
      {"Cache törlés előtt\r\n\r\n", at, "anna", "2024/000017, 2024.05.02 10:11:12, [felh.: anna           ] [Cache törlés előtt]"},
      {"", at, "felhasznalo_hosszu_1", "2024/000017, 2024.05.02 10:11:12, [felh.: felhasznalo_hosszu_1]"},
      {"x", QDateTime(), "anna", "2024/000017, [felh.: anna           ] [x]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RestorePointLine("2024-05-02", 17, c.created, c.user, QString::fromUtf8(c.comment)), QString::fromUtf8(c.line));
}

// A total of 0 gives 0 percent even with 10 done, so an unknown size never divides by zero. 1 of
// 200 is 0.5 and becomes 1, while 1 of 3 is 33.3 and stays 33.
TEST(ServiceProgress, RoundsHalvesAwayFromZero) {
  struct Case {
    qint64 total, done;
    int percent;
  } cases[] = {{0, 0, 0}, {0, 10, 0}, {3, 1, 33}, {3, 2, 67}, {200, 1, 1}, {100, 100, 100}};
  for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.total, c.done), c.percent) << c.total << "/" << c.done;
}

// A cell holds at most three message lines, with CRLF turned into LF. Up to three lines each end
// in a line break, whether or not the stored text had the last one. A fourth line replaces the
// final break with "...".
TEST(BugList, CellsAndFolding) {
  EXPECT_EQ(BugMessageCell("a\r\nb\r\nc"), "a\nb\nc\n");
  EXPECT_EQ(BugMessageCell("a\r\nb\r\nc\r\n"), "a\nb\nc\n");
  EXPECT_EQ(BugMessageCell("a\r\nb\r\nc\r\nd"), "a\nb\nc...");
  EXPECT_EQ(FoldedUpper("érték ŐSZ űr"), "ERTEK OSZ UR");
  // Stored status words match in either case. An unknown word gives no text but still index 0, so
  // the index alone can't tell it from "noticed".
  for (auto [stored, text, index] : {std::tuple{"noticed", "Feljegyezve", 0}, {"WORKING", "Folyamatban", 1},
                                     {"finished", "Kész", 2}, {"Failed", "Meghiúsult", 3}, {"más", "", 0}}) {
    EXPECT_EQ(BugStatusText(QString::fromUtf8(stored)), QString::fromUtf8(text));
    EXPECT_EQ(BugStatusIndex(QString::fromUtf8(stored)), index);
  }
}

// Each test gets a handler over the shared connection, a fixed session user and company, and an
// agent whose port the program values point to. The session values come back in later
// expectations, such as the padded user name of a restore point and the sender's lines in the
// error mail.
class MaintenanceTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before db and conn are used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The database is shared between tests, so rows left by an earlier one would upset the counts.
    // The 'version' row of core_files stays.
    for (const char* sql : {"DELETE FROM inv_restore_points", "DELETE FROM bugs", "DELETE FROM email_outbox",
                            "DELETE FROM core_files WHERE file_sname <> 'version'"})
      db->Exec(sql);
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->SetSessionValue("UserName", "kovacs", true);
    settings->SetSessionValue("UserFullName", "Kovács Éva", true);
    settings->SetSessionValue("UserID", "5", true);
    settings->SetSessionValue("userrights", "XE", true);
    settings->SetCompanyValue("CompanyName", "Hálózat Kft.", true);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    ResetProgramValues();
    // Set after the reset, so that the reset can't undo it.
    Program().tunnelAgentPort = agent.Port();
    test::TestDatabase* d = db;
    // Plays the agent's part in finishing a restore: the order's row gets work_flag 'noop'. The
    // lambda holds a copy of the db pointer, not the fixture.
    agent.SetRestoreHook([d](const QString&, int id) {
      d->Exec(Sql("UPDATE inv_restore_points SET work_flag = 'noop' WHERE id = %1", {id}).text());
    });
  }
  // The handler was given a bare pointer to the settings, so it goes first.
  void TearDown() override {
    handler.reset();
    ResetProgramValues();
  }
  // Adds just the name to the table. The content, where a test needs it, goes to the agent with
  // WriteFile. Tests call this before they build the window.
  void StoreFile(const QString& name) {
    db->Exec(Sql("INSERT INTO core_files (file_sname) VALUES (%1)", {SqlText(name)}).text());
  }

  // Members are destroyed in reverse order, so the agent outlives the settings and the handler.
  test::AgentStandIn agent;
  test::MemoryUserValues values;
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

TEST_F(MaintenanceTest, RestorePointsAreMadeListedAndRestored) {
  QPointer<TRestorePointsForm> form = new TRestorePointsForm(*handler);
  form->show();
  // Each button shows its caption whole with room on both sides, the
  // disabled one as well.
  for (QPushButton* b : {form->btnAddRestorePoint, form->btnRestore, form->btnClose}) {
    // Measured in the button's own font; the 12 extra pixels leave about 6 on each side.
    const int text = b->fontMetrics().horizontalAdvance(b->text());
    EXPECT_GE(b->width(), text + 12) << b->text().toStdString();
  }
  // At its opening size every button's caption is whole.
  for (QPushButton* b : {form->btnAddRestorePoint, form->btnRestore, form->btnClose})
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
  EXPECT_GE(form->width(), 700);
  EXPECT_EQ(form->lbRestorePoints->count(), 0);
  // The timer's slot is called directly, so the test needn't wait for a tick. With no line
  // selected, restoring must be off.
  form->tControlEnablerTimer();
  EXPECT_FALSE(form->btnRestore->isEnabled());
  // Queued before the click, because the click returns only after the comment window has been
  // answered. The shot runs in that window's event loop, fills in the comment and presses OK.
  QTimer::singleShot(0, form->FCommentForm, [c = form->FCommentForm] {
    c->meComment->setPlainText("Próba\n");
    c->btnOk->click();
  });
  form->btnAddRestorePointClick();
  ASSERT_EQ(form->lbRestorePoints->count(), 1);
  const QString line = form->lbRestorePoints->item(0)->text();
  EXPECT_TRUE(line.contains("[felh.: kovacs         ] [Próba]")) << line.toStdString();
  {
    // Calling the slot goes past the disabled button, so the slot's own check for a missing
    // selection is what answers here. The block ends this recorder before the next one starts.
    test::MessageBoxRecorder boxes;
    form->btnRestoreClick();
    EXPECT_EQ(boxes.Texts(BoxKind::Warning).size(), 1);
  }
  form->lbRestorePoints->setCurrentRow(0);
  form->tControlEnablerTimer();
  EXPECT_TRUE(form->btnRestore->isEnabled());
  // The recorder answers the coming question with Yes.
  test::MessageBoxRecorder boxes({true});
  form->btnRestoreClick();
  ASSERT_EQ(boxes.Texts(BoxKind::Question).size(), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Question)[0].endsWith("(1899/000001)")) << boxes.Texts()[0].toStdString();
  EXPECT_TRUE(agent.Notices().join("|").contains("restore")) << agent.Notices().join("|").toStdString();
  form->close();
}

// All the cases run in order on one window, so the chosen kinds add up and the upload bar keeps
// its value through the later commands.
TEST_F(MaintenanceTest, ServiceTransfersAndTheirBoxes) {
  StoreFile("adatok.sql");
  StoreFile("upgrade");
  agent.WriteFile("adatok.sql", QByteArray(3000, 'x'));
  // This name isn't in core_files; its case adds it to the box by hand. The agent sends less than
  // it announced, which must end as a failed save.
  agent.SetMisbehaviour("hibas.sql", test::AgentStandIn::Misbehaviour::ShortBody);
  QTemporaryDir dir;
  auto* form = new TServiceForm(*handler, true, true);
  QStringList chosen;
  // Stands in for the file dialog and notes each request. Kind 0 asks for a download target named
  // after the chosen file, such as le_adatok.sql; the other kind gives the upload's source.
  form->FChooseFile = [&](int kind) {
    chosen << QString::number(kind);
    return kind == 0 ? dir.filePath("le_" + form->cbDownload->currentText()) : dir.filePath("fel.sql");
  };
  form->show();
  QFile up(dir.filePath("fel.sql"));
  ASSERT_TRUE(up.open(QIODevice::WriteOnly));
  up.write("feltöltendő");
  up.close();
  struct Case {
    std::function<void()> action;
    BoxKind kind;
    const char* text;
  };
  const Case cases[] = {
      {[&] { form->cbDownload->setCurrentText("adatok.sql"); form->btnDownloadClick(); }, BoxKind::Information,
       "A letöltés sikeresen befejeződött!"},
      {[&] { form->cbDownload->addItem("hibas.sql"); form->cbDownload->setCurrentText("hibas.sql"); form->btnDownloadClick(); },
       BoxKind::Error, "Sikertelen a fájl mentése!"},
      {[&] { form->cbUpload->setCurrentText("upgrade"); form->btnUploadClick(); }, BoxKind::Information,
       "A feltöltés sikeresen befejeződött!"},
      {[&] { form->edEXEC->clear(); form->btnExecClick(); }, BoxKind::Warning, "Nem adott meg futtatandó parancsot!"},
      {[&] { form->edEXEC->setText("ls"); form->btnExecClick(); }, BoxKind::Information, "A parancs futtatás végrehajtva!"},
      {[&] { form->btnReindexClick(); }, BoxKind::Information, "A művelet végrehajtva!"},
  };
  for (const Case& c : cases) {
    // A fresh recorder for each case, so that exactly one box belongs to it. The size is asserted
    // before the first box is read.
    test::MessageBoxRecorder boxes;
    c.action();
    ASSERT_EQ(boxes.Boxes().size(), 1u) << c.text;
    EXPECT_EQ(boxes.Boxes()[0].kind, c.kind) << c.text;
    EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8(c.text));
  }
  EXPECT_EQ(QFile(dir.filePath("le_adatok.sql")).size(), 3000);
  // The client is done once its bytes have left; the agent stores them after it has read them all.
  QElapsedTimer stored;
  // Polls for at most five seconds; if the file never arrives, the comparison below fails instead
  // of the test hanging.
  stored.start();
  while (agent.ReadFile("upgrade").isEmpty() && stored.elapsed() < 5000) QThread::msleep(10);
  EXPECT_EQ(agent.ReadFile("upgrade"), QByteArray("feltöltendő"));
  EXPECT_EQ(form->pbUpload->value(), 100);
  // The failed download asked for a file too, hence two zeros before the upload's 1. The commands
  // and the reindexing ask for none.
  EXPECT_EQ(chosen, QStringList({"0", "0", "1"}));
  EXPECT_TRUE(agent.Commands().join("|").contains("ls"));
  form->close();
}

// The first flag turns service mode off. The upload list then stays empty although adatok.sql is
// stored, since only the update may go up and no row named upgrade exists.
TEST_F(MaintenanceTest, OutsideServiceModeOnlyTheUpdateGoesUpAndNoCommandRuns) {
  StoreFile("adatok.sql");
  auto* form = new TServiceForm(*handler, false, true);
  form->FChooseFile = [](int) { return QString(); };
  EXPECT_EQ(form->cbUpload->count(), 0);
  test::MessageBoxRecorder boxes;
  form->show();
  EXPECT_TRUE(form->tUpload->isActive());
  EXPECT_FALSE(form->gbDownload->isVisible());
  EXPECT_EQ(form->gbUpload->title(), "Frissítés feltöltése");
  // No event loop has run since show, so the active timer hasn't fired by itself. With an empty
  // list the upload stops at the warning about the missing target.
  form->tUploadTimer();
  EXPECT_EQ(boxes.Texts(), QStringList{"Válasszon ki egy helyet, ahova fel szeretne tölteni!"});
  form->edEXEC->setText("rm -rf /");
  form->btnExecClick();
  EXPECT_FALSE(agent.Commands().join("|").contains("rm"));
  // Still the timer's single box: the refused command is neither sent nor reported.
  EXPECT_EQ(boxes.Texts().size(), 1);
  form->close();
}

// The agent never closes the connection, so the download can end only by being aborted.
// btnDownloadClick doesn't return until then, and its event loop lets the shot below run.
TEST_F(MaintenanceTest, ClosingDuringADownloadAbortsItThenCloses) {
  StoreFile("lassu.sql");
  agent.SetMisbehaviour("lassu.sql", test::AgentStandIn::Misbehaviour::NeverClose);
  QTemporaryDir dir;
  QPointer<TServiceForm> form = new TServiceForm(*handler, true, true);
  form->FChooseFile = [&](int) { return dir.filePath("lassu.sql"); };
  form->show();
  form->cbDownload->setCurrentText("lassu.sql");
  // The answers are used in order: No for the first close, Yes for the second.
  test::MessageBoxRecorder boxes({false, true});
  QTimer::singleShot(100, form, [&] {
    form->close();  // No: the operation goes on
    EXPECT_TRUE(form->Busy());
    form->close();  // Yes: aborted
  });
  form->btnDownloadClick();
  // The third box comes from the download itself, which ends as a failed save once it is aborted.
  EXPECT_EQ(boxes.Texts(), QStringList({"Egy művelet még folyamatban van. Megszakítja?",
                                        "Egy művelet még folyamatban van. Megszakítja?", "Sikertelen a fájl mentése!"}));
  EXPECT_EQ(form->pbDownload->value(), 0);
  // The window closes only through events handled after the click has returned. The wait is
  // limited to 50 short rounds, and the QPointer is checked because the window may already be
  // deleted.
  for (int i = 0; i < 50 && form && form->isVisible(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  EXPECT_TRUE(!form || !form->isVisible());
}

TEST_F(MaintenanceTest, BugListSearchSortAndSave) {
  TErrorReportForm form(*handler);
  form.FEditable = true;
  // Ids that sort one way as numbers and the other way as texts.
  const int a = 9, b = 777777;
  // NewBug runs while the arguments are built, so the row exists before its id is changed. As
  // numbers 9 comes before 777777, as texts after it.
  db->Exec(Sql("UPDATE bugs SET bug_id = %1 WHERE bug_id = %2", {a, handler->AdminData().NewBug()}).text());
  db->Exec(Sql("UPDATE bugs SET bug_id = %1 WHERE bug_id = %2", {b, handler->AdminData().NewBug()}).text());
  ASSERT_TRUE(handler->AdminData().UpdateBug(0, "Az érték hibás\r\nmásodik sor", a));
  ASSERT_TRUE(handler->AdminData().UpdateBug(1, "Nyomtató\r\n2\r\n3\r\n4", b));
  form.LoadList();
  ASSERT_EQ(form.FRows.size(), 2u);
  TMySQLRow* first = form.FRows[0].get();
  TMySQLRow* second = form.FRows[1].get();
  // The list's order isn't taken for granted: first is made to be bug 9. Both pointers are
  // borrowed from FRows and aren't used after the next LoadList.
  if (first->GetField(0)->AsInteger() != a) std::swap(first, second);
  // Accents and case don't count on either side, and lines after the first are searched as well.
  EXPECT_TRUE(form.MatchesSearch(first, "ERTEK"));
  EXPECT_TRUE(form.MatchesSearch(first, "MÁSODIK"));
  EXPECT_FALSE(form.MatchesSearch(second, "ERTEK"));
  EXPECT_FALSE(form.MatchesSearch(second, "777777"));  // not the id column
  EXPECT_EQ(form.GetCellText(second, 4), "Nyomtató\n2\n3...");
  EXPECT_EQ(form.GetCellText(second, 3), "Folyamatban");
  EXPECT_LT(form.CompareRows(first, second, 0), 0);  // as integers, not as texts
  EXPECT_LT(form.CompareRows(first, second, 3), 0);  // "Feljegyezve" < "Folyamatban"
  // Finished bugs leave the list unless deleted ones are shown.
  ASSERT_TRUE(handler->AdminData().UpdateBug(2, "kész", b));
  form.LoadList();
  EXPECT_EQ(form.FRows.size(), 1u);
  // A new bug with the operator's hostile text.
  form.NewItem();
  // The quote could end an SQL text, %2 could pass for a placeholder of the builder, and the
  // backslash is an escape character in MySQL. All three must come back unchanged.
  form.meMsg->setPlainText("it's 50%2 \\ kész");
  form.cbStatus->setCurrentIndex(3);
  ASSERT_TRUE(form.SaveNewItem());
  EXPECT_EQ(db->Scalar(Sql("SELECT concat(bug_status, '|', bug_msg) FROM bugs WHERE bug_id = %1", {form.FSelectedId}).text()),
            "failed|it's 50%2 \\ kész");
}

// Of the three attachment paths only the log exists. The missing ini file and the null path are
// left out without failing the report.
TEST_F(MaintenanceTest, ErrorReportMailCarriesTheFactsAndFiles) {
  QTemporaryDir dir;
  QFile log(dir.filePath("Ledvik1.log"));
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.write("log sor");
  log.close();
  TErrorReportFacts facts{"Nem nyomtat", "8.46", "support@pelda.hu", "kovacs@pelda.hu",
                          {log.fileName(), dir.filePath("nincs.ini"), QString()}};
  TErrorReport report = ComposeErrorReport(facts, *settings);
  EXPECT_EQ(report.FBody, "Felhasználó megjegyzése:<br>Nem nyomtat<br><br>" + QString(71, '-') +
                              "<br>LedVIK verzió: 8.46<br>Cég: Hálózat Kft.<br>Felhasználó: Kovács Éva (kovacs)<br>"
                              "Felhasználó jogok: XE<br>");
  EXPECT_EQ(report.FSubject, "LedVIK hibabejelentés");
  ASSERT_EQ(report.AttachmentCount(), 1);
  EXPECT_EQ(report.GetAttachmentName(0), "Ledvik1.log");
  EXPECT_EQ(report.GetAttachmentType(0), "text/plain");
  // SetUp emptied the outbox, so the query below needs no condition to find this mail.
  ASSERT_TRUE(handler->MailQueue().QueueMail(report));
  EXPECT_EQ(db->Scalar("SELECT email_to FROM email_outbox"), "support@pelda.hu");
}

}  // namespace

namespace {

// The prefix keeps it out of normal runs; googletest runs it only when disabled tests are asked
// for.
TEST_F(MaintenanceTest, DISABLED_Screenshot) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(dir.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  for (const char* name : {"upgrade", "nodrel_backup.sql", "config.tgz"}) StoreFile(name);
  auto* form = new TServiceForm(*handler, true, true);
  form->show();
  form->cbDownload->setCurrentText("nodrel_backup.sql");
  // Set by hand, so the picture shows a full bar without a transfer.
  form->pbDownload->setValue(100);
  form->edEXEC->setText("service mysql status");
  ASSERT_TRUE(form->grab().save(dir + "/service-window.png"));
  form->close();
}

}  // namespace

namespace {

// The menu command end to end: the dialog answered, the mail in the outbox
// with the screenshot, and the answer box; Cancel sends nothing.
TEST_F(MaintenanceTest, ErrorReportCommandQueuesTheMail) {
  QTemporaryDir data;
  SetDataFolder(data.path());
  TMainForm main;
  main.FHandler = std::make_unique<TMySQLHandler>(&conn, settings.get());
  // Cancel goes first and OK second on the same window. The counts after the loop are 1, which
  // shows that Cancel queued nothing.
  for (bool send : {false, true}) {
    // Queued before the command, which waits in the modal dialog. A failed assertion here leaves
    // only the lambda, not the test.
    QTimer::singleShot(0, &main, [send] {
      auto* dialog = qobject_cast<THibajelentesForm*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->meText->setPlainText("Nem nyomtat");
      send ? dialog->btnOK->click() : dialog->btnCancel->click();
    });
    test::MessageBoxRecorder boxes;
    main.miHibabejelentesClick();
    EXPECT_EQ(boxes.Texts(), send ? QStringList{"A hibabejelentés sikeresen elküldésre került!"} : QStringList{});
  }
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM email_outbox WHERE subject LIKE 'LedVIK hib%'"), "1");
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM email_outbox_attachment WHERE type = 'image/jpeg'"), "1");
  SetDataFolder(QString());
}

}  // namespace
