/*
 * Drives the cash desk chooser without a user: the tests call its handlers or click its buttons,
 * then compare the dialog result, the recorded message boxes and the settings. The first test
 * gives the form no desk list and so needs no server, while the second reads real rows through
 * TCashDesks on a test database. The settings object is shared with the form and shows whether a
 * choice was stored.
 */
#include "ui/PenztarForm.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "core/SystemSettings.h"
#include "data/DataContext.h"
#include "data/admin/CashDesks.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestConnection.h"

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
  // One box for each refused OK: the first with an empty list, the second with two rows filled in
  // but none of them current.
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
  // The code set beforehand tells an untouched setting from one that was cleared.
  EXPECT_EQ(settings.FCashDeskCode, "régi");
}

TEST(PenztarForm, ListsDesksByNameAndStoresTheChosenOne) {
  LEDVIK_REQUIRE_TEST_SERVER();
  test::TestDatabase db("penztar");
  db.Exec("CREATE TABLE inv_penztarak (id INT PRIMARY KEY, name VARCHAR(64), fkkod VARCHAR(16), code VARCHAR(16))");
  TMySQLConnection connection;
  ASSERT_TRUE(test::ConnectTestDatabase(connection, db));
  // Neither id order (Győr, Fehér, Aba) nor fkkod order (Fehér 381, Aba 382, Győr 383) matches the
  // expected list, so neither can pass for name order.
  ASSERT_TRUE(connection.Execute("INSERT INTO inv_penztarak VALUES (1, 'Győr fiók', '383', 'ZA'), "
                                 "(2, 'Fehér pénztár', '381', 'FO'), (3, 'Aba fiók', '382', 'AB')"));
  test::MessageBoxRecorder boxes;
  TSystemSettings settings;
  TDataContext context(&connection, &settings);
  TCashDesks desks(context);
  TPenztarForm form(&desks, &settings);
  QStringList names;
  for (int i = 0; i < form.lbPenztar->count(); ++i) names << form.lbPenztar->item(i)->text();
  EXPECT_EQ(names, QStringList({"Aba fiók", "Fehér pénztár", "Győr fiók"}));
  form.show();
  EXPECT_EQ(form.lbPenztar->currentItem(), nullptr);

  // Row 2 is Győr fiók, whose id is 1; taking the row number for an id would store Fehér pénztár.
  // The code stored is fkkod, 383, not the code column, ZA.
  form.lbPenztar->setCurrentRow(2);
  form.btnOKClick();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
  EXPECT_EQ(settings.FCashDeskCode, "383");
  EXPECT_EQ(settings.FCashDeskName, "Győr fiók");

  TPenztarForm again(&desks, &settings);
  again.show();
  again.btnCancel->click();
  EXPECT_EQ(again.result(), int(QDialog::Rejected));
}
