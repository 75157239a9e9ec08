#include "core/ui/PenztarForm.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include "core/SystemSettings.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace ledvik;

TEST(PenztarForm, RefusesAnEmptySelectionAndStaysOpen) {
  test::MessageBoxRecorder boxes;
  TSystemSettings settings;
  TPenztarForm form(nullptr, &settings);
  EXPECT_EQ(form.lbPenztar->count(), 0);  // no connection: the query fails, the list stays empty
  form.show();
  form.btnOKClick();
  form.FillList({{2, "Főpénztár"}, {1, "Kassza 2"}});
  form.btnOKClick();
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  for (const auto& box : boxes.Boxes()) {
    EXPECT_EQ(box.kind, BoxKind::Error);
    EXPECT_EQ(box.text, QString::fromUtf8("Válasszon ki pénztárat!"));
  }
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.result(), 0);

  // A chosen desk whose row cannot be read: the store is left, the dialog closes with OK.
  settings.FCashDeskCode = "régi";
  form.lbPenztar->setCurrentRow(0);
  form.btnOKClick();
  EXPECT_EQ(boxes.Texts().last(),
            QString::fromUtf8("Adatbázis hiba! A pénztári befizetések nem lesznek pénztárhoz könyvelve!"));
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
  EXPECT_EQ(settings.FCashDeskCode, "régi");
}
