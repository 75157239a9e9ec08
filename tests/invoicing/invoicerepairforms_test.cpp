// The invoice repair windows on the real server: the group storno lists only
// live ordinary invoices among the typed ids, refuses a typed statement that
// could change anything, cancels each entry with the payer's balance moved by
// its sum and leaves a failed one as it was; the storno repair links a
// damaged storno to the cancelled invoice chosen; the VAT change checks its
// rates before asking and changes only the setting and the catalogue.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QDir>
#include <QtTest/QTest>

#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "data/TypedIdQuery.h"
#include "invoicing/AFAValtasForm.h"
#include "invoicing/StornoInvsForm.h"
#include "invoicing/StornoKorrekcioForm.h"
#include "tests/data/ReceivablesFixture.h"
#include "tests/invoicing/SavedList.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace ledvik;

namespace {

using Doc = test::IssuedDoc;

// refused is matched against whether TypedQueryRefusal returns a non-empty text: an empty answer
// means the typed statement may run, and anything else is the reason it may not.
struct RefusalCase {
  const char* text;
  bool refused;
};

TEST(TypedIdQuery, OnlyOneReadingStatementRuns) {
  // The pairs probe where a statement really ends and begins. A semicolon inside quotes or
  // trailing at the end does not count as a second statement, but one followed by more SQL does,
  // even after a comment holding a decoy semicolon. A SELECT hidden in a comment does not make a
  // DELETE a reading statement, the wide gap in INTO   dumpfile must not hide it, and an unclosed
  // quote or an empty text is refused.
  const RefusalCase cases[] = {
      {"SELECT inv_id FROM inv_main_header", false},
      {"  select inv_id from inv_main_header where client_name = 'a;b' ;; ", false},
      {"WITH x AS (SELECT 1) SELECT * FROM x", false},
      {"(SELECT 1) UNION (SELECT 2)", false},
      {"-- ids\nSELECT 1", false},
      {"UPDATE inv_main_header SET storno = 1", true},
      {"SELECT 1; DELETE FROM clients", true},
      {"SELECT 1 /* ; */ ; DROP TABLE x", true},
      {"SELECT * FROM clients INTO OUTFILE '/tmp/x'", true},
      {"SELECT 1 INTO   dumpfile '/tmp/x'", true},
      {"/* SELECT */ DELETE FROM clients", true},
      {"SELECT 'open", true},
      {"", true},
      {"   ;", true},
  };
  for (const RefusalCase& c : cases)
    EXPECT_EQ(!TypedQueryRefusal(QString::fromUtf8(c.text)).isEmpty(), c.refused) << c.text;
}

// Starts each test with empty preview tables, a known invoice number and fixed storno settings, so
// that exact numbers and row counts can be expected.
class InvoiceRepairsTest : public test::IssuedDocTest {
 protected:
  void SetUp() override {
    IssuedDocTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The preview test counts rows in inv_cache_web, so rows left by earlier tests would spoil its
    // result.
    for (const char* t : {"inv_cache_web", "inv_cache_items_web", "inv_services_once", "inv_cache", "inv_cache_items"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("DROP TRIGGER IF EXISTS repair_storno_fail");
    // With the generator at 100 the first storno issued in a test is numbered 101, well clear of
    // the serials 1 to 21 that the tests give their own documents.
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    Setting("SzolgCount", "2");
    Setting("SzolgFizHat", "8");
    // With 0 a storno is issued at once and gets its number; the preview test sets 1 instead.
    Setting("storno_cache", "0");
    Setting("storno_invoice_exported", "0");
  }
  void TearDown() override {
    // db is null when the base SetUp never got as far as connecting. The trigger belongs to the
    // server's table, not to the test, so it would outlive a test that stopped before its own
    // DROP.
    if (db) db->Exec("DROP TRIGGER IF EXISTS repair_storno_fail");
    IssuedDocTest::TearDown();
  }
  // Adds one document that change has altered from the defaults, with a single item at 27%. The
  // item's net price is worked back from the gross total, so 12700 gives 12700 / 1.27 = 10000. The
  // answer is the database id, which need not equal serial.
  int Doc1(int serial, auto&& change) {
    Doc d;
    d.serial = serial;
    d.issued = "2024-03-01";
    change(d);
    const int id = Add(d);
    Item(id, QStringLiteral("Díj"), d.total / 1.27, 27);
    return id;
  }
  // Texts in row order, so comparing the result checks the order and the number of entries as
  // well.
  static QStringList Entries(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }
};

TEST_F(InvoiceRepairsTest, GroupStornoListsLiveInvoicesAndCancelsEach) {
  // Documents 1 and 2 are ordinary and live, with totals of 10000 and 5000. Each of 3 to 6 carries
  // one flag that must keep it off the list.
  Doc1(1, [](Doc&) {});
  Doc1(2, [](Doc& d) { d.total = 5000; });
  Doc1(3, [](Doc& d) { d.storno = 1; d.total = -10000; });
  Doc1(4, [](Doc& d) { d.stornoed = 1; });
  Doc1(5, [](Doc& d) { d.correction = 1; });
  Doc1(6, [](Doc& d) { d.corrected = 1; });
  TStornoInvsForm form(*handler);
  test::MessageBoxRecorder boxes({true});

  // A typed write is refused and changes nothing.
  form.meSQL->setPlainText("UPDATE inv_main_header SET storno = 1");
  form.btnQueryClick();
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
  // Document 3 was a storno from the start; had the typed UPDATE run, the count would be 6.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE storno = 1"), 1);
  EXPECT_EQ(form.lCount->text(), QStringLiteral("Megtalált számlák: 0 db"));
  // No rows: an empty list.
  boxes.Clear();
  // A valid query that matches nothing, as no number above 100 has been issued yet. It must not
  // raise a message box, unlike the refused one.
  form.meSQL->setPlainText("SELECT inv_id FROM inv_main_header WHERE inv_nr > 100");
  form.btnQueryClick();
  EXPECT_EQ(form.lbInvs->count(), 0);
  EXPECT_EQ(form.lCount->text(), QStringLiteral("Megtalált számlák: 0 db"));
  EXPECT_TRUE(boxes.Boxes().empty());
  // Storno, cancelled and corrected ones are left out; non-numbers too.
  form.meSQL->setPlainText("SELECT inv_id FROM inv_main_header UNION ALL SELECT 'x' ;");
  form.btnQueryClick();
  // Seven rows come back, six ids and the 'x'; two entries remain.
  EXPECT_EQ(Entries(form.lbInvs), QStringList({"2024/000001", "2024/000002"}));
  EXPECT_EQ(form.lCount->text(), QStringLiteral("Megtalált számlák: 2 db"));

  // The first storno fails half-way: its entry stays, the second goes on.
  db->Exec("CREATE TRIGGER repair_storno_fail BEFORE UPDATE ON inv_main_header FOR EACH ROW "
           "BEGIN IF NEW.stornozott = 1 AND OLD.inv_nr = 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; "
           "END IF; END");
  // Read just before the stornos, so the differences below come from them alone.
  const int before = Balance(1);
  form.edComment->setText(QStringLiteral("csoportos"));
  form.btnStornoClick();
  // A storno is numbered in the year it is issued, so its prefix is the current year while the
  // cancelled invoice keeps 2024.
  const QString year = QString::number(QDate::currentDate().year());
  // The failed entry keeps its bare number, which marks it as still to be done; the finished one
  // has the storno's number appended. The failed attempt uses up no number: the second entry still
  // gets 101.
  EXPECT_EQ(Entries(form.lbInvs), QStringList({"2024/000001", "2024/000002 - " + year + "/000101"}));
  // Only the 5000 of the second invoice is credited; the 10000 of the failed one must not have
  // moved.
  EXPECT_EQ(Balance(1), before + 5000);
  EXPECT_EQ(boxes.Count(BoxKind::Warning), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Warning).join("").contains("2024/000001"));
  // The comment typed in the window lands on the new storno document, number 101.
  EXPECT_EQ(Text("SELECT comment FROM inv_main_header WHERE inv_nr = 101"), "csoportos");

  // Again without the fault: only the one left is cancelled.
  db->Exec("DROP TRIGGER repair_storno_fail");
  boxes.Clear();
  // The second run asks for confirmation again, so it needs its own scripted yes.
  boxes.Script({true});
  form.btnStornoClick();
  // The entry cancelled earlier keeps 101 and is not cancelled twice; the remaining one takes the
  // next number, 102.
  EXPECT_EQ(Entries(form.lbInvs),
            QStringList({"2024/000001 - " + year + "/000102", "2024/000002 - " + year + "/000101"}));
  // 5000 from the first run and 10000 from this one.
  EXPECT_EQ(Balance(1), before + 15000);
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList({"A stornózás kész."}));
}

// The saved list is opened in a spreadsheet: an entry a spreadsheet would
// run as a formula is saved as text.
TEST_F(InvoiceRepairsTest, TheSavedGroupStornoListKeepsFormulasAsText) {
  TStornoInvsForm form(*handler);
  test::MessageBoxRecorder boxes;
  const QStringList entries{"=HYPERLINK(\"http://x\") (2024/000001)", "@SUM(A1) (2024/000002)",
                            "Kiss Anna (2024/000003)"};
  // The two entries starting with = and @ gain a leading apostrophe, while the plain name is
  // written unchanged.
  EXPECT_EQ(test::SavedListLines(form.lbInvs, form.FChooseFile, [&form] { form.btnExportClick(); }, entries),
            (QStringList{"'" + entries[0], "'" + entries[1], entries[2], ""}));
  EXPECT_EQ(boxes.Texts().last(), "A lista exportálása sikeres!");
}

TEST_F(InvoiceRepairsTest, GroupStornoIntoThePreviewList) {
  Doc1(1, [](Doc&) {});
  Setting("storno_cache", "1");
  TStornoInvsForm form(*handler);
  test::MessageBoxRecorder boxes({true});
  form.meSQL->setPlainText("SELECT inv_id FROM inv_main_header");
  form.btnQueryClick();
  form.btnStornoClick();
  // A storno sent to the preview has no number yet, so the entry gets a word in its place.
  EXPECT_EQ(Entries(form.lbInvs), QStringList({QStringLiteral("2024/000001 - előnézetben")}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_web"), 1);
}

TEST_F(InvoiceRepairsTest, StornoRepairLinksTheChosenCancelledInvoice) {
  // Four cancelled invoices compete for the storno of 2024-03-05. 7 and 8 are earlier and have the
  // same payer; 9 and 10 each break one of those conditions.
  Doc1(7, [](Doc& d) { d.stornoed = 1; d.issued = "2024-02-01"; });
  Doc1(8, [](Doc& d) { d.stornoed = 1; d.issued = "2024-02-10"; });
  Doc1(9, [](Doc& d) { d.stornoed = 1; d.issued = "2024-04-10"; });   // after the storno
  Doc1(10, [](Doc& d) { d.stornoed = 1; d.payer = 2; });             // another payer
  Client(2, QStringLiteral("Nagy Béla"));
  Doc1(11, [](Doc& d) { d.storno = 1; d.total = -10000; });
  const int damaged = Doc1(12, [](Doc& d) { d.storno = 1; d.total = -10000; d.issued = "2024-03-05"; });
  // Storno 11 now has a code and a date, so it no longer counts as damaged and 12 is the one left
  // to repair.
  db->Exec("UPDATE inv_main_header SET storno_code = 11, storno_datum = '2024-01-01' WHERE inv_nr = 11");

  TStornoKorrekcioForm form(*handler);
  test::MessageBoxRecorder boxes;
  form.Refresh();
  EXPECT_EQ(Entries(form.lbStorno), QStringList({"2024/000012"}));
  // Selecting a storno is what fills the second list with the invoices it could belong to.
  form.lbStorno->setCurrentRow(0);
  EXPECT_EQ(Entries(form.lbStornozott), QStringList({"2024/000007", "2024/000008"}));
  form.lbStornozott->setCurrentRow(1);
  form.btnAssignClick();
  // The storno takes over the chosen invoice's serial number and issue date, here those of row 1,
  // invoice 8.
  EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT(storno_code, '|', storno_datum) FROM inv_main_header WHERE inv_id = %1")
                     .arg(damaged)),
            "8|2024-02-10");
  // Once linked, the storno is no longer damaged and drops out of the list.
  EXPECT_TRUE(Entries(form.lbStorno).isEmpty());
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(InvoiceRepairsTest, VatChangeChecksTheRatesAndTouchesOnlySettingAndCatalogue) {
  db->Exec("DELETE FROM inv_cache_extra_items");
  // Two rows at 27 and one at 5, so a change from 27 shows both that matching rows are rewritten
  // and that the other is left alone.
  db->Exec("INSERT INTO inv_cache_extra_items (id, name, afakulcs) VALUES (1, 'a', 27), (2, 'b', 5), (3, 'c', 27)");
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('SzolgAFA', '27') "
           "ON DUPLICATE KEY UPDATE param_value = '27'");
  // The rows above were written straight to the database, so the loaded settings have to be read
  // again.
  settings->Load();
  const int issued = Doc1(1, [](Doc&) {});
  // The window frees itself when it closes.
  QPointer<TAFAValtasForm> window = new TAFAValtasForm(*handler);
  TAFAValtasForm& form = *window;
  struct Case {
    const char* from;
    const char* to;
    BoxKind kind;
  };
  // Equal rates earn a warning, as there is nothing to change; a rate of 100, a negative one and a
  // non-number are errors.
  const Case refused[] = {{"27", "27", BoxKind::Warning}, {"27", "100", BoxKind::Error},
                          {"-1", "5", BoxKind::Error},    {"x", "5", BoxKind::Error}};
  for (const Case& c : refused) {
    // A fresh recorder for each case makes the count start at zero. The scripted yes means a
    // confirmation asked by mistake would go through and show up in the checks.
    test::MessageBoxRecorder boxes({true});
    form.edAFAOld->setText(c.from);
    form.edAFANew->setText(c.to);
    form.btnAFAValtasClick();
    // Fatal on purpose: front() below needs at least one box.
    ASSERT_EQ(boxes.Boxes().size(), 1u) << c.from << " -> " << c.to;
    EXPECT_EQ(boxes.Boxes().front().kind, c.kind) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(afakulcs ORDER BY id) FROM inv_cache_extra_items"), "27,5,27");

  test::MessageBoxRecorder boxes({true});
  form.edAFAOld->setText("27");
  form.edAFANew->setText("25");
  form.btnAFAValtasClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Question),
            QStringList({QStringLiteral("Biztos benne, hogy módosítani szeretné az ÁFA kulcsokat? (27%-ról 25%-ra)")}));
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList({QStringLiteral("A kulcsok átírása megtörtént!")}));
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(afakulcs ORDER BY id) FROM inv_cache_extra_items"), "25,5,25");
  EXPECT_EQ(Text("SELECT param_value FROM settings WHERE param_name = 'SzolgAFA'"), "25");
  // The loaded settings must follow the change too, without another Load here.
  EXPECT_EQ(settings->GetSetting("SzolgAFA").AsInteger(), 25);
  // An issued invoice keeps the rate it was issued with.
  EXPECT_EQ(Text(QStringLiteral("SELECT afakulcs FROM inv_header_items WHERE inv_id = %1").arg(issued)), "27");
  // QPointer turns null if the window has already freed itself, and deleting null does nothing.
  delete window.data();
}

// docs/screenshots: scripts/screenshot --tests docs/screenshots invoicing_invoicerepairforms
TEST_F(InvoiceRepairsTest, DISABLED_Screenshot) {
  const QString folder = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(folder.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  ReportTemplates().LoadAll();
  Doc1(7, [](Doc& d) { d.stornoed = 1; d.issued = "2024-02-01"; });
  Doc1(8, [](Doc& d) { d.stornoed = 1; d.issued = "2024-02-10"; });
  Doc1(12, [](Doc& d) { d.storno = 1; d.total = -10000; d.issued = "2024-03-05"; });
  Doc1(20, [](Doc& d) { d.total = 12700; });
  Doc1(21, [](Doc& d) { d.total = 5080; });
  test::MessageBoxRecorder boxes;
  {
    TStornoKorrekcioForm form(*handler);
    form.resize(1000, 700);
    form.show();
    form.lbStorno->setCurrentRow(0);
    form.lbStornozott->setCurrentRow(1);
    // Runs the event loop for a moment so that the window is laid out and painted before the grab.
    QTest::qWait(200);
    EXPECT_TRUE(form.grab().save(QDir(folder).filePath("storno-repair.png")));
  }
  {
    TStornoInvsForm form(*handler);
    // The date leaves out 7 and 8, and the form itself leaves out storno 12, so the picture shows
    // invoices 20 and 21.
    form.meSQL->setPlainText("SELECT inv_id FROM inv_main_header WHERE keltdatum >= '2024-03-01'");
    form.btnQueryClick();
    form.edComment->setText(QStringLiteral("Hibás számlázás"));
    form.show();
    QTest::qWait(100);
    EXPECT_TRUE(form.grab().save(QDir(folder).filePath("group-storno.png")));
  }
  QPointer<TAFAValtasForm> vat = new TAFAValtasForm(*handler);
  vat->edAFAOld->setText("27");
  vat->edAFANew->setText("25");
  vat->show();
  QTest::qWait(100);
  EXPECT_TRUE(vat->grab().save(QDir(folder).filePath("vat-change.png")));
  delete vat.data();
}

}  // namespace
