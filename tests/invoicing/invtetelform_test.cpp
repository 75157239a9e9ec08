/*
 * Drives the invoice item window against a real test database and checks its widgets, the invoice
 * in memory and the stored catalogue rows. The fixture empties the tables it uses, installs its
 * own shared settings and builds the handler that is passed to each form. A test then inserts
 * catalogue rows or fills a blank invoice, hands it to the form, selects entries by their visible
 * text and reads back captions, totals or SQL results. Selections made in code are followed by
 * ApplyControlRules() where a test depends on the dependent fields. The invoice stays owned by the
 * test, so it is declared before the form and outlives it.
 */
#include "invoicing/InvTetelForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemModelTester>
#include <QFont>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/CachedInvoice.h"
#include "data/MySQLHandler.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

class InvTetelFormTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or fatal failure in the base SetUp() returns only from that function, so it has to be
    // tested here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Rows with other flags, such as 2, survive this cleanup, so a test must not assume that the
    // catalogue holds just its own items. The VAT setting is written before Load() so that the
    // loaded settings contain it.
    for (const char* sql : {"DELETE FROM inv_services", "DELETE FROM logs",
                            "DELETE FROM inv_cache_extra_items WHERE flag IN (0, 1, 4)",
                            "REPLACE INTO settings (param_name, param_value) VALUES ('SzolgAFA', '27')"})
      db->Exec(QString::fromUtf8(sql));
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->Load();
    settings->SetSessionValue(QStringLiteral("userrights"), QStringLiteral("X"), true);
    // The shared settings are a plain pointer to an object this fixture owns. The former pointer
    // is kept so that TearDown() can put it back before the members are destroyed; otherwise it
    // would dangle between tests.
    previousSettings = SharedSettings();
    SetSharedSettings(settings.get());
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
  }
  void TearDown() override { SetSharedSettings(previousSettings); }

  // Inserts a catalogue row with 27 % VAT and the unit "db", and returns its id. The id is read
  // back as the highest one in the table, which is right only while ids grow and nothing else
  // inserts at the same time.
  int Item(const QString& name, int company = 0, int flag = 0, const QString& price = "1000") {
    db->Exec(Sql("INSERT INTO inv_cache_extra_items (name, price, afakulcs, flag, tipus, company_id, mertekegyseg) "
                 "VALUES (%1, %2, 27, %3, 0, %4, 'db')",
                 {SqlText(name), TSql::Trusted(price), flag, company})
                 .text());
    return db->Scalar("SELECT MAX(id) FROM inv_cache_extra_items").toInt();
  }
  static QStringList Entries(const QListView* list) { return test::TopTexts(list); }
  // Takes the first top-level entry that begins with the text, so the prefix must be distinctive.
  // With no match the test is marked failed but runs on with the old selection.
  static void Select(QListView* list, const QString& start) {
    for (int i = 0; i < list->model()->rowCount(); ++i)
      if (test::CellText(list, {i}).startsWith(start)) return list->setCurrentIndex(test::Node(list, {i}));
    ADD_FAILURE() << "no entry " << start.toStdString();
  }
  // Builds an invoice line without touching the database. A catalogue line has package 0 and a
  // positive extraId; package and special lines pass 0 as extraId and are named "Csomag".
  static std::unique_ptr<TInvItem> Line(int package, int extraId, double unit, double extra, int count, int vat) {
    auto item = std::make_unique<TInvItem>(package, count);
    item->FExtraItemId = extraId;
    item->FUnitPrice = unit;
    item->FExtraPrice = extra;
    item->FVatRate = vat;
    item->FName = extraId > 0 ? QStringLiteral("Router") : QStringLiteral("Csomag");
    item->FUnit = QStringLiteral("db");
    return item;
  }

  std::unique_ptr<TSystemSettings> settings;
  TSystemSettings* previousSettings = nullptr;
  // Declared after settings, whose raw pointer it is given, so it is destroyed first.
  std::unique_ptr<TMySQLHandler> handler;
};

}  // namespace

TEST_F(InvTetelFormTest, TotalsCountListedCatalogueLinesOnly) {
  auto invoice = TCachedInvoice::CreateBlank(QDate(2024, 3, 1));
  // The one line that counts: 2 x 1200 = 2400 net, and 2400 x 1.27 = 3048 gross. The unit price of
  // 1000 differs on purpose, since using it would give 2000.
  invoice->AddItem(Line(0, 5, 1000, 1200, 2, 27));
  auto removed = Line(0, 6, 500, 0, 1, 27);
  removed->FRemoved = true;
  invoice->AddItem(std::move(removed));
  invoice->AddItem(Line(7, 0, 3000, 0, 30, 27));              // a package line
  invoice->AddItem(Line(kPackageDiscount, 0, 150, 0, 1, 27));  // a special line
  TInvTetelForm form(*handler);
  // The testers are attached before SetInvoice() so that they watch the lists being filled; in
  // Fatal mode a broken model rule aborts the run. The form is their parent and deletes them.
  for (QListView* list : {form.lbItems, form.lbInvItems, form.lbSpecial})
    new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal, &form);
  form.SetInvoice(invoice.get(), true);
  EXPECT_DOUBLE_EQ(form.NetTotal(), 2400);
  EXPECT_DOUBLE_EQ(form.GrossTotal(), 3048);
  EXPECT_EQ(form.lSum->text(), QString::fromUtf8("(össz. nettó: 2400 Ft)"));
  EXPECT_EQ(form.lSumBrutto->text(), QString::fromUtf8("(össz. bruttó: 3048 Ft)"));
  EXPECT_EQ(Entries(form.lbInvItems),
            QStringList{QStringLiteral(" 2x Router                                   [1 200,00 Ft/db]")});
  EXPECT_EQ(Entries(form.lbSpecial), QStringList{QString::fromUtf8("Kedvezmény [150 Ft]")});
  EXPECT_EQ(form.edSpecialErtek->text(), QStringLiteral("0,0"));
  ASSERT_EQ(form.SpecialItems().size(), 1u);
  // Index 3 is the discount, because the removed line still occupies index 1 in the invoice.
  EXPECT_NE(form.SpecialItems()[0], invoice->GetItem(3));  // a copy

  // A quantity of 0 keeps the line listed; the caller drops it.
  form.lbInvItems->setCurrentIndex(test::Node(form.lbInvItems, {0}));
  form.ApplyControlRules();
  EXPECT_EQ(form.edPriceOnTheFly->text(), QStringLiteral("1200"));
  form.edCountOnTheFly->setValue(0);
  EXPECT_TRUE(Entries(form.lbInvItems)[0].startsWith(QStringLiteral(" 0x Router")));
  EXPECT_DOUBLE_EQ(form.NetTotal(), 0);

  // Delete asks, then flags the line removed.
  test::MessageBoxRecorder boxes({true});
  form.lbInvItems->setCurrentIndex(test::Node(form.lbInvItems, {0}));
  form.DeleteSelectedInvoiceItem();
  EXPECT_EQ(boxes.Texts(BoxKind::Question), QStringList{QString::fromUtf8("Biztosan kitörli a tételt a számláról?")});
  // The item stays in the invoice at its old index with the flag set; only the list loses its row.
  EXPECT_TRUE(invoice->GetItem(0)->FRemoved);
  EXPECT_EQ(form.lbInvItems->model()->rowCount(), 0);
}

// The catalogue sorts in the Hungarian order, as the program's other lists:
// an accented letter among its plain one, "cs" a letter after "c",
// capitals among small letters.
TEST_F(InvTetelFormTest, TheCatalogueSortsInTheHungarianOrder) {
  // The default locale is process-wide, so it is set before the form is built and put back to C
  // before the comparison, keeping it out of later tests.
  QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
  const QStringList names{"Csavar", "Zseb", "Cukor", "Áthelyezés", "Bolt", "antenna", "Zár"};
  for (const QString& name : names) Item(name);
  TInvTetelForm form(*handler);
  form.ShowCatalogueOnly();
  form.show();
  QStringList listed;
  for (const QString& entry : Entries(form.lbItems))
    for (const QString& name : names)
      if (entry.startsWith(name + " (")) listed << name;
  QLocale::setDefault(QLocale::c());
  // "Cukor" precedes "Csavar" although s comes before u, because "cs" is a letter of its own.
  // "Áthelyezés" follows "antenna" since á ranks with a and n comes before t.
  EXPECT_EQ(listed, (QStringList{"antenna", "Áthelyezés", "Bolt", "Cukor", "Csavar", "Zár", "Zseb"}));
}

TEST_F(InvTetelFormTest, CatalogueScopeAndAddingToTheInvoice) {
  Item("Kábel", 0);
  Item("Antenna", 3);
  const int flagged = Item("Visszakapcsolás", 0, kItemReconnectionFee);
  // Moves the other rows with flag 2 to flag 1, so that none of them can be mistaken for the item
  // just inserted.
  db->Exec(Sql("UPDATE inv_cache_extra_items SET flag = 1 WHERE flag = 2 AND id <> %1", {flagged}).text());
  {
    TInvTetelForm all(*handler);
    all.ShowCatalogueOnly();
    // A widget in a window that was never shown reports itself invisible, so without show() the
    // visibility check below would pass for nothing.
    all.show();
    EXPECT_TRUE(Entries(all.lbItems).contains(QString::fromUtf8("Antenna (1 000,00 Ft)")));
    EXPECT_FALSE(all.btnAddToList->isVisible());
  }
  auto invoice = TCachedInvoice::CreateBlank(QDate(2024, 3, 1));
  TInvTetelForm form(*handler);
  form.SetInvoice(invoice.get(), false);
  form.show();
  EXPECT_FALSE(form.Panel3->isVisible());
  // "Antenna" belongs to company 3: the catalogue-only window lists it, while the window opened
  // for this blank invoice leaves it out.
  EXPECT_FALSE(Entries(form.lbItems).join('|').contains(QStringLiteral("Antenna")));

  // A special catalogue item: bold, its fields closed.
  Select(form.lbItems, QString::fromUtf8("Visszakapcsolás"));
  form.ApplyControlRules();
  EXPECT_TRUE(form.lbItems->currentIndex().data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(form.edName->isEnabled());
  EXPECT_FALSE(form.edDarab->isEnabled());
  EXPECT_TRUE(form.cbFokonyviKod->isEnabled());

  // The same checks on an ordinary item show that the closed fields open again when the selection
  // moves on.
  Select(form.lbItems, QString::fromUtf8("Kábel"));
  form.ApplyControlRules();
  EXPECT_FALSE(form.lbItems->currentIndex().data(Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(form.edName->isEnabled());
  EXPECT_TRUE(form.edDarab->isEnabled());
  form.btnAddToList->click();
  ASSERT_EQ(invoice->ItemCount(), 1);
  const TInvItem* added = invoice->GetItem(0);
  EXPECT_EQ(added->FPackageId, 0);
  EXPECT_EQ(added->FDays, 1);
  EXPECT_EQ(added->FName, QString::fromUtf8("Kábel"));
  EXPECT_DOUBLE_EQ(added->FExtraPrice, 1000);
  // The link id is the catalogue id plus an offset from 1000000 up to 1999999, so item 12 gets
  // something between 1000012 and 2000011. The exact value is not fixed, hence the range.
  EXPECT_GE(added->FLinkId - added->FExtraItemId, 1000000);
  EXPECT_LT(added->FLinkId - added->FExtraItemId, 2000000);
  EXPECT_EQ(form.lbInvItems->model()->rowCount(), 1);
}

TEST_F(InvTetelFormTest, SaveChecksInOrderAndWritesOnlyValidItems) {
  const int id = Item("Kábel");
  struct Case {
    const char* name;
    const char* price;
    const char* vat;
    const char* unit;
    const char* box;  // empty: saved
  };
  // Rows with several bad fields pin the order of the checks: name, price, VAT, unit. The first
  // row is wrong in each field yet reports the name alone. A name of "-" counts as missing, "2,5"
  // is refused as VAT, and a single space is no unit. The last row saves: its "%4" must reach the
  // database unchanged although it looks like an SQL placeholder, and "1234,5" is stored as
  // 1234.50.
  const Case cases[] = {
      {"", "x", "-", "", "Adjon meg nevet a tételnek!"},
      {"-", "100", "27", "db", "Adjon meg nevet a tételnek!"},
      {"Kábel 2", "1.2.3", "x", "", "Adjon meg érvényes árat a tételhez!"},
      {"Kábel 2", "100", "2,5", "", "Adjon meg érvényes ÁFA-t a tételhez!"},
      {"Kábel 2", "100", "27", " ", "Adjon meg mértékegységet a tételhez!"},
      {"Kábel 2%4", "1234,5", "5", "m", ""},
  };
  TInvTetelForm form(*handler);
  form.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MessageBoxRecorder boxes;
    // A refused save leaves the row's name alone, so the prefix still finds it on the next pass.
    // The four fields are then overwritten, so no input carries over from the case before.
    Select(form.lbItems, QString::fromUtf8("Kábel"));
    form.edName->setText(QString::fromUtf8(c.name));
    form.edPrice->setText(QString::fromUtf8(c.price));
    form.edAFA->setText(QString::fromUtf8(c.vat));
    form.edMertekegyseg->setText(QString::fromUtf8(c.unit));
    form.btnSaveClick();
    const QString stored =
        db->Scalar(Sql("SELECT CONCAT(name, '|', price, '|', afakulcs, '|', mertekegyseg) "
                       "FROM inv_cache_extra_items WHERE id = %1", {id}).text());
    if (*c.box) {
      EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{QString::fromUtf8(c.box)});
      EXPECT_EQ(stored, QString::fromUtf8("Kábel|1000.00|27|db"));
    } else {
      EXPECT_TRUE(boxes.Boxes().empty());
      EXPECT_EQ(stored, QString::fromUtf8("Kábel 2%4|1234.50|5|m"));
      // After saving, the item is still the current one and its caption already shows the new name
      // and price.
      EXPECT_TRUE(form.lbItems->currentIndex().data().toString().startsWith(QString::fromUtf8("Kábel 2%4 (1 234,50 Ft)")));
    }
  }
}

TEST_F(InvTetelFormTest, BothCloseButtonsHideUnnamedItems) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    TInvTetelForm form(*handler);
    // Has to be set before show(), after which the new row named "-" is expected in the database
    // and selected in the list.
    form.StartWithNewItem = true;
    form.show();
    ASSERT_TRUE(form.lbItems->currentIndex().isValid());
    EXPECT_EQ(form.edName->text(), QStringLiteral("-"));
    // Exactly one row on the second pass also proves that the first pass left no unnamed item with
    // flag 0 behind.
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM inv_cache_extra_items WHERE name = '-' AND flag = 0"), "1");
    (ok ? form.btnClose : form.btnCancelAll)->click();
    EXPECT_EQ(form.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM inv_cache_extra_items WHERE name = '-' AND flag = 0"), "0");
  }
}

// The DISABLED_ prefix keeps this out of normal runs; it writes a picture and checks little beyond
// the file being saved.
TEST_F(InvTetelFormTest, DISABLED_Screenshot) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(dir.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  Item("Wifi router bérlet", 0, 0, "1500");
  Item("Kábel (méter)", 0, 0, "250");
  Item("Helyszíni kiszállás", 0, 0, "8000");
  auto invoice = TCachedInvoice::CreateBlank(QDate(2024, 3, 1));
  invoice->AddItem(Line(0, 5, 1000, 1200, 2, 27));
  invoice->AddItem(Line(kPackageStaticIp, 0, 2000, 0, 1, 27));
  TInvTetelForm form(*handler);
  form.SetInvoice(invoice.get(), true);
  form.show();
  Select(form.lbItems, QStringLiteral("Wifi"));
  form.lbInvItems->setCurrentIndex(test::Node(form.lbInvItems, {0}));
  form.ApplyControlRules();
  // save() returns false when the file cannot be written, for instance because the folder does not
  // exist, and that fails the test.
  ASSERT_TRUE(form.grab().save(QDir(dir).filePath("item-window.png")));
}
