// The summary print-group regeneration window offscreen: the typed query's
// groups listed with their clients, new summary-only groups per entry on
// every run, an empty result, a refused write, and the saved list.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "core/Codec.h"
#include "invoicing/SzamlaOsszesitoPotlasForm.h"
#include "tests/invoicing/NyomdaFixture.h"
#include "tests/invoicing/SavedList.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

using SzamlaOsszesitoPotlasTest = test::NyomdaTest;

TEST_F(SzamlaOsszesitoPotlasTest, GroupsFoundAndCopiedAsSummaries) {
  int main = 0, second = 0;
  const int group = PairedGroup(main, second);
  ASSERT_GT(group, 0);
  db->Exec("INSERT INTO tp_print (create_time, user_id) VALUES (NOW(), 5)");  // without invoices
  test::MessageBoxRecorder boxes({}, true);
  TSzamlaOsszesitoPotlasForm form(*handler);
  EXPECT_EQ(form.cbUser->count(), 1);
  EXPECT_EQ(form.cbUser->currentData().toInt(), 78);
  EXPECT_EQ(form.meSQL->toPlainText().count(u'\n'), 6);  // the seven-line sample
  form.meSQL->setPlainText("SELECT tp_print_id FROM tp_print;");
  form.btnQueryClick();
  ASSERT_EQ(form.lbInvs->count(), 2) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(form.lCount->text(), "Megtalált számlaösszesítők: 2 db");
  form.cbPayMode->setCurrentIndex(1);
  form.btnStornoClick();
  form.btnStornoClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), (QStringList{"Az összesítők generálása kész.", "Az összesítők generálása kész."}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print WHERE skip_invoices = 'yes' AND paymode = 1 AND user_id = 78"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print"), 4);

  QTemporaryDir dir;
  const QString path = dir.filePath("lista.csv");
  form.FSaveChooser = [&path] { return path; };
  form.btnExportClick();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = FromCp1250(file.readAll());
  EXPECT_EQ(text.count("\r\n"), 2);
  EXPECT_TRUE(text.contains("Ügyfél 1 (")) << text.toStdString();
  EXPECT_EQ(boxes.Texts().last(), "A lista exportálása sikeres!");

  // No rows; then a write that is refused and changes nothing.
  form.meSQL->setPlainText("SELECT tp_print_id FROM tp_print WHERE tp_print_id < 0");
  form.btnQueryClick();
  EXPECT_EQ(form.lbInvs->count(), 0);
  EXPECT_EQ(form.lCount->text(), "Megtalált számlaösszesítők: 0 db");
  for (const char* typed : {"UPDATE tp_print SET print_count = 1", "SELECT 1; UPDATE tp_print SET print_count = 1"}) {
    form.meSQL->setPlainText(typed);
    form.btnQueryClick();
    EXPECT_TRUE(boxes.Texts().last().startsWith("Hiba történt a lekérdezés futtatása során!")) << typed;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print WHERE print_count = 1"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print"), 4);
}

TEST_F(SzamlaOsszesitoPotlasTest, OnlyTheSupportUserOpensIt) {
  test::MessageBoxRecorder boxes({}, true);
  ShowSzamlaOsszesitoPotlas(*handler, false, nullptr);
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
}

// The saved list is opened in a spreadsheet: an entry a spreadsheet would
// run as a formula is saved as text.
TEST_F(SzamlaOsszesitoPotlasTest, TheSavedListKeepsFormulasAsText) {
  test::MessageBoxRecorder boxes;
  TSzamlaOsszesitoPotlasForm form(*handler);
  const QStringList entries{"=1+2 (2024/000001)", "-2+3 (2024/000002)", "Kiss Anna (2024/000003)"};
  EXPECT_EQ(test::SavedListLines(form.lbInvs, form.FSaveChooser, [&form] { form.btnExportClick(); }, entries),
            (QStringList{"'" + entries[0], "'" + entries[1], entries[2], ""}));
  EXPECT_EQ(boxes.Texts().last(), "A lista exportálása sikeres!");
}

}  // namespace
