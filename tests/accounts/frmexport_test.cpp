// The export dialog on the real server: the month it preselects, the file it
// suggests, the question before records exported earlier are exported again
// (and their marks set again), the messages of an empty month, and what it
// says of the records another copy exports or stopped exporting.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QDir>
#include <QtTest/QTest>

#include <functional>
#include <utility>

#include "accounts/FrmExport.h"
#include "core/Constants.h"
#include "core/db/DbGuards.h"
#include "tests/data/ReceivablesFixture.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace ledvik;

namespace {

class FrmExportTest : public test::IssuedDocTest {
 protected:
  void SetUp() override {
    IssuedDocTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DELETE FROM ledvik_export_claims");
    db->Exec("DELETE FROM ledvik_export_claim_records");
    SetDataFolder(dir.filePath("data"));  // what another program keeps on the machine is not this test's
    form = std::make_unique<TfrmExport>(*handler);
    form->FToday = [] { return QDate(2024, 4, 12); };
    form->FChooseFile = [this](const QString& title, const QString&, const QString& path) {
      titles << title;
      suggested << QFileInfo(path).fileName();
      return dir.filePath(QFileInfo(path).fileName());
    };
    form->FormShow();
  }
  void TearDown() override {
    form.reset();
    SetDataFolder(QString());
    IssuedDocTest::TearDown();
  }
  int Marked() { return Count("SELECT COUNT(*) FROM inv_main_header WHERE regram_export = 1"); }
  QTemporaryDir dir;
  QStringList titles, suggested;
  std::unique_ptr<TfrmExport> form;
};

TEST_F(FrmExportTest, PreselectsThePreviousMonth) {
  struct Case {
    QDate today;
    const char* year;
    const char* month;
  };
  const Case cases[] = {{QDate(2016, 1, 20), "2015", "December"}, {QDate(2024, 4, 12), "2024", "Március"}};
  for (const Case& c : cases) {
    form->FToday = [&c] { return c.today; };
    form->FormShow();
    EXPECT_EQ(form->cbYear->currentText(), c.year);
    EXPECT_EQ(form->cbMonth->currentText(), QString::fromUtf8(c.month));
    EXPECT_EQ(form->cbYear->itemText(0), "2011");
    EXPECT_EQ(form->cbYear->itemText(form->cbYear->count() - 1), QString::number(c.today.year()));
  }
}

TEST_F(FrmExportTest, ReexportAsksAndMarksAgain) {
  test::IssuedDoc d;
  Add(d);
  d.serial = 2;
  Add(d);
  form->rbRegram->setChecked(true);
  test::MessageBoxRecorder boxes;
  form->btnExportClick();
  EXPECT_EQ(suggested, QStringList({"I243.SEQ"}));
  EXPECT_EQ(titles, QStringList({QStringLiteral("Számlák Regram exportja")}));
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList({QStringLiteral("Az exportálás befejeződött.")}));
  EXPECT_EQ(Marked(), 2);

  // All marked: the two-button question; No writes nothing.
  boxes.Clear();
  boxes.Script({false});  // export again: no
  const QString path = dir.filePath("I243.SEQ");
  QFile::remove(path);
  form->btnExportClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Question),
            QStringList({QStringLiteral("Az exportálásra szánt összes rekord már ki lett exportálva régebben.\r\n"
                                        "Újra ki szeretné exportálni őket?")}));
  EXPECT_FALSE(QFile::exists(path));
  // Yes exports them again and marks them again.
  db->Exec("UPDATE inv_main_header SET regram_export = 0");
  db->Exec("UPDATE inv_main_header SET regram_export = 1 WHERE inv_nr = 1");
  db->Exec("UPDATE inv_main_header SET regram_export = 1 WHERE inv_nr = 2");
  boxes.Clear();
  boxes.Script({true});
  form->btnExportClick();
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(Marked(), 2);

  // Some marked: Yes exports only the others.
  db->Exec("UPDATE inv_main_header SET regram_export = 0 WHERE inv_nr = 2");
  boxes.Clear();
  boxes.Script({true});  // overwrite
  boxes.ScriptChoices({BoxAnswer::Yes});
  form->btnExportClick();
  QFile seq(path);
  ASSERT_TRUE(seq.open(QIODevice::ReadOnly));
  const QByteArray bytes = seq.readAll();
  EXPECT_EQ(bytes.count("\r\n"), 3) << bytes.constData();
  EXPECT_TRUE(bytes.contains("202400002")) << bytes.constData();
  EXPECT_EQ(Marked(), 2);
}

TEST_F(FrmExportTest, AnEmptyMonthWarnsAndWritesNothing) {
  test::MessageBoxRecorder boxes;
  form->rbBefizetes->setChecked(true);
  form->rbXML->setChecked(true);
  form->btnExportClick();
  EXPECT_EQ(suggested, QStringList({"ledvik_bef_2024_03.xml"}));
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList({QStringLiteral("Nincs exportálandó adat!")}));
  EXPECT_FALSE(QFile::exists(dir.filePath("ledvik_bef_2024_03.xml")));
}

TEST_F(FrmExportTest, AnXmlExportNamesTheRecordsWhoseTextLostACharacter) {
  test::IssuedDoc d;
  Add(d);
  d.serial = 2;
  Add(d);
  db->Exec("UPDATE inv_main_header SET client_name = CONCAT('Kiss', CHAR(0), 'Anna') WHERE inv_nr = 2");
  form->rbXML->setChecked(true);
  test::MessageBoxRecorder boxes;
  form->btnExportClick();
  const QStringList warnings = boxes.Texts(BoxKind::Warning);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains("Az XML fájlba nem írható karakter helyett szóköz került")) << warnings[0].toStdString();
  EXPECT_TRUE(warnings[0].contains("számla 2024/000002")) << warnings[0].toStdString();
  EXPECT_FALSE(warnings[0].contains("2024/000001")) << warnings[0].toStdString();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList({QStringLiteral("Az exportálás befejeződött.")}));
  QFile xml(dir.filePath("ledvik_szla_2024_03.xml"));
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
  EXPECT_FALSE(xml.readAll().contains('\0'));
  EXPECT_EQ(Marked(), 2);
}

// A journal an earlier version left where it kept those of exports under
// way is named; No stops the export, Yes discards it and exports.
TEST_F(FrmExportTest, AnEarlierVersionsJournalIsNamedAndDiscardedOnlyWhenAsked) {
  test::IssuedDoc d;
  Add(d);
  ASSERT_TRUE(QDir().mkpath(dir.filePath("data/exports")));
  const QString journal = dir.filePath("data/exports/export-1.json");
  QFile planted(journal);
  ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
  planted.write("{\"ids\": [1, 2, 3]}");
  planted.close();
  test::MessageBoxRecorder boxes({false});
  form->btnExportClick();
  ASSERT_EQ(boxes.Texts(BoxKind::Question).size(), 1) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(boxes.Texts(BoxKind::Question)[0].contains(QDir::toNativeSeparators(journal)));
  EXPECT_TRUE(QFile::exists(journal));
  EXPECT_EQ(Marked(), 0);
  boxes.Clear();
  boxes.Script({true});
  form->btnExportClick();
  EXPECT_FALSE(QFile::exists(journal));
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList({QStringLiteral("Az exportálás befejeződött.")}));
  EXPECT_EQ(Marked(), 1);
}

// Another operator's program on its own connection.
struct OtherCopy {
  explicit OtherCopy(const test::TestDatabase& db) {
    EXPECT_TRUE(test::ConnectTestDatabase(connection, db));
    store.SetSessionValue(QStringLiteral("UserName"), QStringLiteral("nagy"), true);
  }
  TMySQLConnection connection;
  TSystemSettings store{&connection};
  TMySQLHandler handler{&connection, &store};
};

// March's invoices claimed by another copy: while it writes its file the
// operator is told whose file holds them and nothing is written; once that
// copy is gone without its file, the operator is asked, and only a Yes lets
// the records go and exports them.
TEST_F(FrmExportTest, RecordsAnotherCopyExportsAreNamedAndAStoppedOnesLetGoOnlyWhenAsked) {
  test::IssuedDoc d;
  const int first = Add(d);
  d.serial = 2;
  const int second = Add(d);
  form->rbRegram->setChecked(true);
  const QString path = dir.filePath("I243.SEQ");
  auto other = std::make_unique<OtherCopy>(*db);
  auto lock = std::make_unique<TNamedLock>(other->connection, QStringLiteral("ledvik_export_test"), 0);
  ASSERT_TRUE(lock->Held());
  int claim = 0;
  ASSERT_EQ(other->handler.AccountingExport().Claim(TExportKind::Invoices, QDate(2024, 3, 1), {first, second}, {},
                                                     QStringLiteral("/srv/konyveles/I243.SEQ"), QString(64, u'0'),
                                                     QStringLiteral("ledvik_export_test"), claim),
            TClaimResult::Done);

  test::MessageBoxRecorder boxes;
  form->btnExportClick();
  const QStringList warnings = boxes.Texts(BoxKind::Warning);
  ASSERT_EQ(warnings.size(), 1) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(warnings[0].contains("most egy másik program exportálja")) << warnings[0].toStdString();
  EXPECT_TRUE(warnings[0].contains("/srv/konyveles/I243.SEQ (nagy, ")) << warnings[0].toStdString();
  EXPECT_TRUE(warnings[0].contains("2 db rekord")) << warnings[0].toStdString();
  EXPECT_EQ(boxes.Count(BoxKind::Question), 0);
  EXPECT_FALSE(QFile::exists(path));

  // Its program gone: asked; No leaves the claim and writes nothing.
  lock.reset();
  other.reset();
  boxes.Clear();
  boxes.Script({false});
  form->btnExportClick();
  const QStringList questions = boxes.Texts(BoxKind::Question);
  ASSERT_EQ(questions.size(), 1) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(questions[0].startsWith("Egy korábbi exportálás megszakadt")) << questions[0].toStdString();
  EXPECT_TRUE(questions[0].contains("/srv/konyveles/I243.SEQ")) << questions[0].toStdString();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ledvik_export_claims"), 1);
  // Yes lets it go, and the records are exported here.
  boxes.Clear();
  boxes.Script({true});
  form->btnExportClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList({QStringLiteral("Az exportálás befejeződött.")}));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(Marked(), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ledvik_export_claims"), 0);
}

// Answers the first three-way question only after another copy exported the
// record this dialog is about to export.
class ExportMeanwhile : public test::MessageBoxRecorder {
 public:
  using MessageBoxRecorder::MessageBoxRecorder;
  BoxAnswer PresentYesNoCancel(const QString& caption, const QString& text) override {
    if (meanwhile) std::exchange(meanwhile, nullptr)();
    return MessageBoxRecorder::PresentYesNoCancel(caption, text);
  }
  std::function<void()> meanwhile;
};

// The record the operator chose to export was exported by another copy
// while the question stood: nothing is written, the month is loaded again
// and the operator is asked what stands now.
TEST_F(FrmExportTest, RecordsExportedMeanwhileAreAskedAboutAgain) {
  test::IssuedDoc d;
  Add(d);
  d.serial = 2;
  Add(d);
  db->Exec("UPDATE inv_main_header SET regram_export = 1 WHERE inv_nr = 1");
  form->rbRegram->setChecked(true);
  ExportMeanwhile boxes({false});  // the second question: no, not again
  boxes.ScriptChoices({BoxAnswer::Yes});  // only those not exported yet
  OtherCopy other(*db);
  QTemporaryDir elsewhere;
  boxes.meanwhile = [&] {
    TAccountingExportFile run(other.handler.AccountingExport(), other.handler.IssuedInvoices());
    ASSERT_TRUE(run.Load(TExportKind::Invoices, QDate(2024, 3, 1)));
    run.DropFlagged();
    QStringList lines;
    QString error;
    ASSERT_TRUE(run.Render(TExportFormat::CSV, lines, &error));
    ASSERT_EQ(run.SaveAndMark(elsewhere.filePath("x.csv"), ExportFileBytes(TExportFormat::CSV, lines), &error),
              TAccountingExportFile::TSaved::Saved);
  };
  form->btnExportClick();
  const QStringList questions = boxes.Texts(BoxKind::Question);
  ASSERT_EQ(questions.size(), 2) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(questions[0].startsWith("Az exportálásra szánt adatok egy része (1 db a(z) 2")) << questions[0].toStdString();
  EXPECT_EQ(questions[1], QStringLiteral("Az exportálásra szánt összes rekord már ki lett exportálva régebben.\r\n"
                                         "Újra ki szeretné exportálni őket?"));
  EXPECT_FALSE(QFile::exists(dir.filePath("I243.SEQ")));
  EXPECT_EQ(Marked(), 2);
}

// docs/screenshots: scripts/screenshot --tests docs/screenshots accounts_frmexport
TEST_F(FrmExportTest, DISABLED_Screenshot) {
  const QString folder = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(folder.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  form->rbRegram->setChecked(true);
  form->show();
  QTest::qWait(100);
  EXPECT_TRUE(form->grab().save(QDir(folder).filePath("accounting-export.png")));
}

}  // namespace
