// The export dialog on the real server: the month it preselects, the file it
// suggests, the question before records exported earlier are exported again
// (and their marks set again), and the messages of an empty month.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QDir>
#include <QtTest/QTest>

#include "accounts/FrmExport.h"
#include "tests/data/ReceivablesFixture.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace ledvik;

namespace {

class FrmExportTest : public test::IssuedDocTest {
 protected:
  void SetUp() override {
    IssuedDocTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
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
