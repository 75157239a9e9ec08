// The edits of cached invoices from the preview list, offscreen on the real
// server: a March run of three contracts fills the list, each edit goes
// through its menu handler with its dialog answered by the test, and the
// rows of the cache and the reloaded list are read back. Edits a trigger
// breaks half-way leave the cache as it was; deletes hand back the late
// fees and one-off items; operator texts round-trip.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "core/Codec.h"
#include "core/db/SqlBuilder.h"
#include "data/CachedInvoice.h"
#include "data/invoices/InvoiceCache.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/AutoInvPreview.h"
#include "ui/CommentForm.h"
#include "invoicing/InvEditForm.h"
#include "invoicing/InvTetelForm.h"
#include "invoicing/PreviewEdits.h"
#include "invoicing/SelectNewAdminForm.h"
#include "tests/invoicing/AutoInvFixture.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

// Fixture shared by the tests below. SetUp leaves three cached invoices, one each for contracts 1
// to 3, and an open preview window listing them. A test then sets FDialogRunner to act as the
// operator, calls the window's handler, and compares three views of the outcome: the database
// rows, the log table and the reloaded list.
class PreviewEditsTest : public test::AutoInvTest {
 protected:
  void SetUp() override {
    AutoInvTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so this one has
    // to stop by itself before it touches db.
    if (IsSkipped() || HasFatalFailure()) return;
    // The trigger lives in the database schema and outlives a test process that died, so a
    // leftover one is dropped before the run writes its cache rows.
    db->Exec("DROP TRIGGER IF EXISTS edit_breaks");
    db->Exec("DELETE FROM ledvik_logs");
    // Rows 70 and 71 are inserted below with fixed ids, which tests and expected texts rely on;
    // old copies go first so the insert cannot hit a duplicate key.
    db->Exec("DELETE FROM inv_cache_extra_items WHERE id IN (70, 71)");
    db->Exec("INSERT INTO groups (group_id, group_rights) VALUES (1, 'abX')");
    db->Exec("INSERT INTO users (user_id, username, fullname, status, group_id) VALUES "
             "(5, 'demo', 'Demó Dóra', 'active', 1), (6, 'penztaros', 'Pénztáros Péter', 'active', 1)");
    db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, flag, tipus, company_id, mertekegyseg) "
             "VALUES (70, 'Kábel', 1000, 27, 0, 0, 0, 'db'), (71, 'Antenna', 500, 27, 0, 0, 3, 'db')");
    for (int n = 1; n <= 3; ++n) AddContract(n);
    TAutoInvRun run(*handler, March());
    // The run goes in three stages: Prepare, then step until it returns false, then Finish. The
    // window is built afterwards, so its first load of the preview page already finds the three
    // invoices.
    ASSERT_TRUE(run.Prepare());
    while (run.step()) {
    }
    ASSERT_TRUE(run.Finish());
    ASSERT_EQ(CachedInvoices(), 3);
    form = std::make_unique<TAutoInvForm>(*handler);
    form->FClock = &Clock;
    form->show();
    form->ShowPreviewPage();
    ASSERT_EQ(form->tsView->InvoiceCount(), 3);
  }
  void TearDown() override {
    // The window was built on *handler, so it goes before the base class takes its objects down.
    // The check of db below covers a SetUp that stopped early.
    form.reset();
    if (db) db->Exec("DROP TRIGGER IF EXISTS edit_breaks");
    AutoInvTest::TearDown();
  }

  // Relies on contract n having location_id n and a single cached invoice. The cache id itself is
  // looked up each time instead of being assumed equal to n.
  int CacheId(int contract) const {
    return Count(QStringLiteral("SELECT id FROM inv_cache WHERE location_id = %1").arg(contract));
  }
  // Reads through the test's own connection db, while the code under test works on conn; what is
  // seen here is therefore what the server holds, not what the window remembers.
  QString Cell(const QString& sql) const { return db->Scalar(sql); }
  // Focuses the row of contract n; its invoice.
  const TCachedInvoice* Focus(int contract) const {
    // Walks the proxy, so a row filtered out by a search is not found. ADD_FAILURE does not end
    // the test, which is why callers check the returned pointer before going on. The tests fetch
    // the invoice again after an edit instead of keeping this pointer across a reload.
    for (int i = 0; i < form->tsView->Proxy().rowCount(); ++i) {
      const QModelIndex node = form->tsView->Proxy().index(i, kColContract);
      if (form->tsView->InvoiceOf(node)->IntAt(cached_col::kLocationId) == contract) {
        form->tsView->vstView->setCurrentIndex(node);
        return form->tsView->InvoiceOf(node);
      }
    }
    ADD_FAILURE() << "no row of contract " << contract;
    return nullptr;
  }
  QString Shown(int contract, int column) const {
    for (int i = 0; i < form->tsView->Proxy().rowCount(); ++i)
      if (form->tsView->InvoiceOf(form->tsView->Proxy().index(i, 0))->IntAt(cached_col::kLocationId) == contract)
        return form->tsView->Proxy().index(i, column).data().toString();
    // A text no cell is expected to hold, so a comparison with a missing row fails with a readable
    // value.
    return QStringLiteral("<none>");
  }
  // Toggles, so a second call for the same contract would toggle the mark again. A contract hidden
  // by a search is passed over silently; marks therefore have to be set before Search is called.
  void Mark(int contract) const {
    for (int i = 0; i < form->tsView->Proxy().rowCount(); ++i)
      if (form->tsView->InvoiceOf(form->tsView->Proxy().index(i, 0))->IntAt(cached_col::kLocationId) == contract)
        return form->tsView->ToggleMark(form->tsView->Proxy().index(i, kColMark));
  }
  // Types a search the list filters by at once.
  void Search(const QString& text) const {
    // Feeds the characters one by one as key presses, then calls the filter timer's handler
    // directly, so the test need not wait for the timer to fire.
    for (QChar ch : text) form->tsView->vstViewKeyDown(0, ch, true);
    form->tsView->tFilterTimer();
  }
  // The argument is the timing, event and table, for example "BEFORE DELETE ON inv_cache". SIGNAL
  // makes the statement fail at the first row it touches; a statement matching no row does not
  // fire the trigger. The name is fixed, so a second call needs the first trigger dropped.
  void BreakWith(const char* when) const {
    db->Exec(QStringLiteral("CREATE TRIGGER edit_breaks %1 FOR EACH ROW SIGNAL SQLSTATE '45000' "
                            "SET MESSAGE_TEXT = 'broken on purpose'")
                 .arg(QLatin1String(when)));
  }
  // The argument is a LIKE pattern, so "%" counts every operation entry and a literal percent sign
  // needs a backslash.
  int Logged(const QString& like) const {
    return Count(Sql("SELECT COUNT(*) FROM ledvik_logs WHERE kind = 'operation' AND data LIKE %1", {SqlText(like)}).text());
  }
  // The header columns an edit may change, as one text.
  QString HeaderRow(int id) const {
    // CONCAT_WS skips NULL arguments, so a NULL column would shorten the text and shift the fields
    // after it, and a comparison with a fixed text would then fail.
    return Cell(QStringLiteral("SELECT CONCAT_WS('|', inv_paymode, eszamla, inv_keltez, inv_szolg, inv_fizhat, "
                               "inv_szolg_start, inv_szolg_finish, hide_egyenleg, user_id, company_id) "
                               "FROM inv_cache WHERE id = %1").arg(id));
  }
  QString Lines(int id) const {
    // Row ids are used for sorting but left out of the text, so lines that were deleted and
    // written again with the same content still compare equal. The comment and ctrnr columns are
    // not part of it; tests that care about them read them separately.
    return Cell(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', package_id, extra_item_code, item_days, "
                               "item_extra_price, item_handicap, item_handicap_kind, kesedelmi_dij_id, "
                               "service_once_id, discount_package_id) ORDER BY package_id, extra_item_code, id "
                               "SEPARATOR ' ') FROM inv_cache_items WHERE inv_cache_id = %1").arg(id));
  }
  // A late-fee line (150 Ft, fee 900) and a one-off catalogue line (item 70,
  // one-off 800) on contract n's invoice, their marks taken.
  void FeeAndOneOffLines(int contract) const {
    // Both source rows start out free. The two saves further down store the lines and take the
    // marks that Marks() reads. An ASSERT failing here leaves only this helper, not the test that
    // called it.
    db->Exec(QStringLiteral("INSERT INTO inv_kesedelmi_dijak (id, client_id, osszeg, flag, keso_inv_nr, keso_keltdatum) "
                            "VALUES (900, %1, 150, 0, 11, '2026-01-05')").arg(contract));
    db->Exec(QStringLiteral("INSERT INTO inv_services_once (id, location_id, tetel_id, cnt, idopont) "
                            "VALUES (800, %1, 70, 1, '2026-03-02')").arg(contract));
    TInvItem fee(kPackageLateInterest, 1);
    fee.FLateFeeId = 900;
    fee.FExtraPrice = 150;
    ASSERT_TRUE(handler->InvoiceCache().SaveEditedCachedInvoiceItem(CacheId(contract), fee));
    TInvItem once(0, 1);
    once.FExtraItemId = 70;
    once.FOnceItemId = 800;
    once.FExtraPrice = 1000;
    ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoiceExtraItem(CacheId(contract), once));
    // The lines were saved behind the window's back; without a reload the invoices in the list
    // would not carry them, and an edit that rewrites the lines would lose them.
    form->LoadPreviewList();
  }
  QString Marks() const {
    // The first part is the flag of fee 900, the second the inv_cache_id of one-off 800: "1|1"
    // while their lines are on contract 1's invoice, "0|0" once handed back. CONCAT gives NULL if
    // either part is NULL, so a missing row does not look like a freed one.
    return Cell("SELECT CONCAT((SELECT flag FROM inv_kesedelmi_dijak WHERE id = 900), '|', "
                "(SELECT inv_cache_id FROM inv_services_once WHERE id = 800))");
  }
  // First row whose text begins with start, or an invalid index. Lines already on the invoice show
  // their count first, so they are looked up as " 1x Kábel", leading space included, while the
  // catalogue list uses the bare name.
  static QModelIndex Entry(QListView* list, const QString& start) {
    for (int i = 0; i < list->model()->rowCount(); ++i)
      if (test::CellText(list, {i}).startsWith(start)) return test::Node(list, {i});
    return {};
  }

  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes;
  // Declared last, so even without the reset in TearDown the window would be destroyed before
  // values and boxes.
  std::unique_ptr<TAutoInvForm> form;
};

// ------------------------------------------------------------ the header

TEST_F(PreviewEditsTest, HeaderEditStoresEveryFieldAndTheListShowsIt) {
  struct Case {
    const char* name;
    bool showPeriod;
    // Expected start and end of the service period. With no period, both columns hold 1899-12-30,
    // although the date fields in the dialog were set to 2 and 30 March.
    const char* storedPeriod;
  } cases[] = {
      {"period shown", true, "2026-03-02|2026-03-30"},
      {"no period", false, "1899-12-30|1899-12-30"},
  };
  settings->GetSetting(QStringLiteral("eszamla")).SetValue(QStringLiteral("1"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int id = CacheId(1);
    // A discount the hidden list carries through unchanged.
    db->Exec(QStringLiteral("UPDATE inv_cache_items SET item_handicap = 5, item_handicap_kind = 2 WHERE inv_cache_id = %1")
                 .arg(id));
    // The discount was written by plain SQL, so the list is reloaded to make the edited invoice
    // carry it; otherwise the edit would start from the old line values.
    form->LoadPreviewList();
    ASSERT_TRUE(Focus(1));
    bool filled = false;
    // The runner takes the place of showing the dialog modally: it gets the dialog the handler
    // built, and the int it returns is the dialog's result code. The dynamic_cast to a reference
    // throws if the handler opened some other dialog.
    form->FDialogRunner = [&](QDialog& dialog) {
      auto& edit = dynamic_cast<TInvEditForm&>(dialog);
      filled = edit.cbPayMode->currentIndex() == 0 && edit.rbSzolgIdo->isChecked() &&
               !edit.chkHideEgyenleg->isChecked() && !edit.FCorrection;
      edit.cbPayMode->setCurrentIndex(2);
      edit.cbInvMode->setCurrentIndex(2);
      edit.dtpSzamlaKelt->setDate(QDate(2026, 3, 11));
      edit.dtpTeljDatum->setDate(QDate(2026, 3, 12));
      edit.dtpFizHat->setDate(QDate(2026, 3, 25));
      edit.dtpStart->setDate(QDate(2026, 3, 2));
      edit.dtpEnd->setDate(QDate(2026, 3, 30));
      (c.showPeriod ? edit.rbSzolgIdo : edit.rbNoSzolgIdo)->setChecked(true);
      edit.chkHideEgyenleg->setChecked(true);
      edit.btnOkClick();
      return dialog.result();
    };
    form->tsView->pmEditClick();
    EXPECT_TRUE(filled);
    // Read in the column order of HeaderRow: pay mode 2, invoice mode 2, the three dates, the two
    // period dates, then balance hidden (1), user 5 and company 0.
    EXPECT_EQ(HeaderRow(id), QStringLiteral("2|2|2026-03-11|2026-03-12|2026-03-25|") + c.storedPeriod + "|1|5|0");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id = %1 AND "
                                   "(item_handicap <> 5 OR item_handicap_kind <> 2)").arg(id)),
              0);
    EXPECT_EQ(Logged("cached invoice changed (paymode, dates)"), 1);
    // Emptied so that the check after the cancelled dialog counts that cancel alone, and so that
    // the next case starts counting from zero.
    db->Exec("DELETE FROM ledvik_logs");
    // The reloaded row, focused again.
    const TCachedInvoice* shown = form->tsView->FocusedInvoice();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->IntAt(cached_col::kCacheId), id);
    EXPECT_EQ(shown->IntAt(cached_col::kHideBalance), 1);
    EXPECT_EQ(Shown(1, kColPayMode), QStringLiteral("Készpénz"));
    EXPECT_EQ(shown->IntAt(cached_col::kInvoiceMode), 2);
    // The dialog opens as the cache now holds it.
    form->FDialogRunner = [&](QDialog& dialog) {
      auto& edit = dynamic_cast<TInvEditForm&>(dialog);
      EXPECT_EQ(edit.cbPayMode->currentIndex(), 2);
      EXPECT_EQ(edit.rbNoSzolgIdo->isChecked(), !c.showPeriod);
      EXPECT_TRUE(edit.chkHideEgyenleg->isChecked());
      return int(QDialog::Rejected);
    };
    form->tsView->pmEditClick();
    EXPECT_EQ(Logged("%"), 0);  // a cancel stores nothing
    // Puts back what the next case expects to find on opening; the stored -1 has to show as entry
    // 0 of cbPayMode. The period is not put back, so the order of the cases matters: the one with
    // a period runs first, and the second still finds rbSzolgIdo checked.
    db->Exec(QStringLiteral("UPDATE inv_cache SET inv_paymode = -1, hide_egyenleg = 0, eszamla = 0 WHERE id = %1").arg(id));
  }
  EXPECT_EQ(boxes.Texts(), QStringList());
}

// The line discounts refused after the header was written: the header stays as it was.
TEST_F(PreviewEditsTest, AHeaderEditBrokenHalfWayChangesNothing) {
  // The texts taken here are the reference for both attempts below, the direct call and the one
  // through the window.
  const int id = CacheId(2);
  const QString before = HeaderRow(id);
  const QString lines = Lines(id);
  TCachedHeaderEdit edit;
  edit.payMode = 1;
  edit.invoiceMode = 1;
  edit.dates = {QDate(2026, 3, 11), QDate(2026, 3, 11), QDate(2026, 3, 20)};
  edit.showPeriod = false;
  edit.hideBalance = true;
  edit.discounts = {{7, 0}};
  BreakWith("BEFORE UPDATE ON inv_cache_items");  // the line discounts, the unit's last statements
  // Focused after the trigger is in place, which is fine because loading and focusing do not
  // update inv_cache_items.
  const TCachedInvoice* v = Focus(2);
  ASSERT_TRUE(v);
  EXPECT_FALSE(handler->CachedInvoiceEdits().StoreCachedHeaderEdit(*v, edit));
  EXPECT_EQ(HeaderRow(id), before);
  EXPECT_EQ(Lines(id), lines);
  EXPECT_EQ(Logged("%"), 0);
  // Through the window: a message, the row as the cache holds it.
  form->FDialogRunner = [](QDialog& dialog) {
    // Inside the lambda, form is the dialog and not the preview window of the fixture. Accepted is
    // returned directly, so btnOkClick does not run here.
    auto& form = dynamic_cast<TInvEditForm&>(dialog);
    form.cbPayMode->setCurrentIndex(1);
    form.chkHideEgyenleg->setChecked(true);
    return int(QDialog::Accepted);
  };
  form->tsView->pmEditClick();
  EXPECT_EQ(HeaderRow(id), before);
  ASSERT_EQ(boxes.Count(BoxKind::Warning), 1);
  EXPECT_TRUE(boxes.Texts().front().contains(QStringLiteral("broken on purpose"))) << qPrintable(boxes.Texts().front());
  EXPECT_EQ(form->tsView->FocusedInvoice()->IntAt(cached_col::kHideBalance), 0);
  db->Exec("DROP TRIGGER edit_breaks");
  // The same edit passes once the trigger is gone, which shows that the trigger and not the
  // content of the edit caused the refusals. The invoice is focused anew, since v was taken before
  // the edit through the window.
  EXPECT_TRUE(handler->CachedInvoiceEdits().StoreCachedHeaderEdit(*Focus(2), edit));
  EXPECT_NE(HeaderRow(id), before);
}

// ------------------------------------------------------------ the lines

TEST_F(PreviewEditsTest, ItemEditReplacesCatalogueAndSpecialLines) {
  const int id = CacheId(1);
  // A stored line of another company's catalogue item: the issuer follows it.
  TInvItem antenna(0, 1);
  antenna.FExtraItemId = 71;
  antenna.FExtraPrice = 500;
  ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoiceExtraItem(id, antenna));
  form->LoadPreviewList();
  ASSERT_TRUE(Focus(1));
  form->FDialogRunner = [&](QDialog& dialog) {
    auto& items = dynamic_cast<TInvTetelForm&>(dialog);
    items.show();
    EXPECT_TRUE(items.Panel3->isVisible());
    // Kábel twice; the antenna line taken off.
    const QModelIndex cable = Entry(items.lbItems, QStringLiteral("Kábel"));
    EXPECT_TRUE(cable.isValid());
    // An ASSERT cannot be used in a lambda that returns a value, so a missing catalogue entry is
    // reported by EXPECT and the dialog is then left as cancelled.
    if (!cable.isValid()) return int(QDialog::Rejected);
    items.lbItems->setCurrentIndex(cable);
    items.btnAddToListClick();
    items.lbInvItems->setCurrentIndex(Entry(items.lbInvItems, QStringLiteral(" 1x Kábel")));
    items.edCountOnTheFly->setValue(2);
    // The answer has to be queued before the delete, which asks for confirmation. The question's
    // text is checked on the last line of the test.
    boxes.Script({true});
    items.lbInvItems->setCurrentIndex(Entry(items.lbInvItems, QStringLiteral(" 1x Antenna")));
    items.DeleteSelectedInvoiceItem();
    // A discount without a package: it takes the invoice's first package.
    items.AddSpecial(kPackageDiscount);
    // The line just added is the last of the list; it is made current so that the amount typed
    // next goes to it.
    items.lbSpecial->setCurrentIndex(test::Node(items.lbSpecial, {items.lbSpecial->model()->rowCount() - 1}));
    items.edSpecialErtek->setText(QStringLiteral("-300"));
    // In Qt setText does not emit textEdited, as only typing does. The signal is sent by hand so
    // the window takes -300 over into the line.
    emit items.edSpecialErtek->textEdited(items.edSpecialErtek->text());
    items.AddSpecial(kPackageCorrection);  // left at 0: not stored
    items.btnCloseClick();
    return dialog.result();
  };
  form->tsView->pmTetelekClick();
  // Fields in the order of Lines(). The discount reads package -3, item 0, count 1, price -300.00,
  // and at the end discount package 1, the invoice's own package. The cable reads item 70, count 2
  // and price 1000.00, so the price stays per unit and is not multiplied. A surviving antenna line
  // would show up as "0:71:".
  EXPECT_EQ(Lines(id).split(' ').filter(QRegularExpression("^(-3|0):")),
            (QStringList{"-3:0:1:-300.00:0:0:0:0:1", "0:70:2:1000.00:0:0:0:0:0"}));
  // The edit writes the lines again; the package line must come out of that once, neither lost nor
  // doubled.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id = %1 AND package_id = 1").arg(id)), 1);
  EXPECT_EQ(Cell(QStringLiteral("SELECT company_id FROM inv_cache WHERE id = %1").arg(id)), QStringLiteral("0"));
  EXPECT_EQ(Logged("cached invoice tetel changed"), 1);
  EXPECT_TRUE(Shown(1, kColServices).contains(QStringLiteral("Kábel"))) << qPrintable(Shown(1, kColServices));
  EXPECT_EQ(form->tsView->FocusedInvoice()->IntAt(cached_col::kCacheId), id);

  // The issuer follows the lines: another company's line kept.
  ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoiceExtraItem(id, antenna));
  form->LoadPreviewList();
  ASSERT_TRUE(Focus(1));
  form->FDialogRunner = [](QDialog& dialog) {
    // Closing without a change still stores the lines, and with them the issuer that follows from
    // item 71.
    dynamic_cast<TInvTetelForm&>(dialog).btnCloseClick();
    return dialog.result();
  };
  form->tsView->pmTetelekClick();
  EXPECT_EQ(Cell(QStringLiteral("SELECT company_id FROM inv_cache WHERE id = %1").arg(id)), QStringLiteral("3"));
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Biztosan kitörli a tételt a számláról?")});
}

// "Mégsem" stores nothing, and the row shows the cache again, not what the
// window changed in memory.
TEST_F(PreviewEditsTest, CancellingTheItemsStillReloadsTheInvoice) {
  const int id = CacheId(3);
  const QString lines = Lines(id);
  ASSERT_TRUE(Focus(3));
  // A plain count is kept, not the invoice pointer, because the reload after the dialog may
  // replace the object.
  const int before = form->tsView->FocusedInvoice()->ItemCount();
  form->FDialogRunner = [&](QDialog& dialog) {
    auto& items = dynamic_cast<TInvTetelForm&>(dialog);
    items.show();
    items.lbItems->setCurrentIndex(Entry(items.lbItems, QStringLiteral("Kábel")));
    items.btnAddToListClick();
    items.btnCancelAllClick();
    return dialog.result();
  };
  form->tsView->pmTetelekClick();
  EXPECT_EQ(Lines(id), lines);
  EXPECT_EQ(form->tsView->FocusedInvoice()->ItemCount(), before);
  EXPECT_EQ(Logged("%"), 0);
}

// A special line refused half-way: the catalogue lines already replaced come
// back, and the late fee and the one-off item stay with their lines.
TEST_F(PreviewEditsTest, AnItemEditBrokenHalfWayKeepsTheLinesAndTheirMarks) {
  FeeAndOneOffLines(1);
  const int id = CacheId(1);
  const QString lines = Lines(id);
  const QString header = HeaderRow(id);
  ASSERT_EQ(Marks(), QStringLiteral("1|1"));
  // Set up only after FeeAndOneOffLines, whose own saves insert into inv_cache_items and would be
  // refused as well.
  BreakWith("BEFORE INSERT ON inv_cache_items");
  ASSERT_TRUE(Focus(1));
  form->FDialogRunner = [](QDialog& dialog) {
    dynamic_cast<TInvTetelForm&>(dialog).btnCloseClick();
    return dialog.result();
  };
  form->tsView->pmTetelekClick();
  EXPECT_EQ(Lines(id), lines);
  EXPECT_EQ(HeaderRow(id), header);
  EXPECT_EQ(Marks(), QStringLiteral("1|1"));
  EXPECT_EQ(Logged("%"), 0);
  EXPECT_EQ(boxes.Count(BoxKind::Warning), 1);
  // Unbroken, the same edit keeps both lines and both marks.
  db->Exec("DROP TRIGGER edit_breaks");
  ASSERT_TRUE(Focus(1));
  // The runner set above is still in place, so this click goes through the same dialog and differs
  // only in the missing trigger.
  form->tsView->pmTetelekClick();
  EXPECT_EQ(Lines(id), lines);
  EXPECT_EQ(Marks(), QStringLiteral("1|1"));
}

// The texts of a catalogue line as the item window leaves them: stored as
// typed, or refused with the whole edit (the lines stay as they were).
TEST_F(PreviewEditsTest, LineTextsRoundTripOrRefuseTheWholeEdit) {
  const int id = CacheId(2);
  for (const test::HostileText& t : test::HostileTexts()) {
    SCOPED_TRACE(t.name);
    // A stored catalogue line the edit deletes and writes again.
    TInvItem antenna(0, 1);
    antenna.FExtraItemId = 71;
    antenna.FExtraPrice = 500;
    // Each text starts from the same state: the catalogue lines of the previous pass, item 70
    // included, are removed and a single antenna line is stored. A refused edit must bring exactly
    // that line back.
    ASSERT_TRUE(handler->InvoiceCache().DeleteCachedInvoiceExtraItems(id));
    ASSERT_TRUE(handler->InvoiceCache().SaveCachedInvoiceExtraItem(id, antenna));
    std::unique_ptr<TCachedInvoice> invoice = handler->InvoiceCache().FindCachedInvoice(id);
    ASSERT_TRUE(invoice);
    const QString lines = Lines(id);
    auto line = std::make_unique<TInvItem>(0, 1);
    line->FExtraItemId = 70;
    line->FExtraPrice = 1000;
    line->FComment = t.text;
    invoice->AddItem(std::move(line));
    EXPECT_EQ(handler->CachedInvoiceEdits().StoreCachedItemEdit(*invoice, {}), t.storable);
    // Copied before the SELECT below, which runs on the same connection and could replace the
    // error of the refused edit.
    const QString error = conn.LastError();
    TRowList rows;
    ASSERT_TRUE(conn.SelectRows(&rows, Sql("SELECT comment FROM inv_cache_items WHERE inv_cache_id = %1 AND "
                                           "extra_item_code = 70", {id})));
    if (t.storable) {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows.front()->GetField(0)->AsString(), t.text);
    } else {
      EXPECT_EQ(rows.size(), 0u);
      EXPECT_EQ(Lines(id), lines);
      // The error has to name the comment column, so that a refusal for some unrelated reason does
      // not pass for the expected one.
      EXPECT_TRUE(error.contains(QStringLiteral("comment"))) << qPrintable(error);
    }
  }
}

// ------------------------------------------------------------ comments

TEST_F(PreviewEditsTest, CommentsRoundTripWhateverTheOperatorTypes) {
  const int id = CacheId(2);
  for (const bool onInvoice : {false, true}) {
    const char* column = onInvoice ? "additional_comment" : "storno_comment";
    for (const test::HostileText& t : test::HostileTexts()) {
      SCOPED_TRACE(std::string(column) + ": " + t.name);
      // A known text is put back before each pass. It shows that the dialog opens with the stored
      // comment, and after a refusal it can be told apart from both an emptied and a half-written
      // column.
      db->Exec(QStringLiteral("UPDATE inv_cache SET %1 = 'elozo' WHERE id = %2").arg(QLatin1String(column)).arg(id));
      form->LoadPreviewList();
      ASSERT_TRUE(Focus(2));
      boxes.Clear();
      QString preset;
      form->FDialogRunner = [&](QDialog& dialog) {
        auto& comment = dynamic_cast<TCommentForm&>(dialog);
        preset = comment.meComment->toPlainText();
        comment.meComment->setPlainText(t.text);
        return int(QDialog::Accepted);
      };
      form->tsView->pmMegjegyzesClick(onInvoice);
      EXPECT_EQ(preset, QStringLiteral("elozo"));
      // Read through the program's connection (the test's own reads latin1).
      TRowList rows;
      ASSERT_TRUE(conn.SelectRows(&rows, Sql("SELECT %1 FROM inv_cache WHERE id = %2",
                                             {SqlIdent(QLatin1String(column), {"storno_comment", "additional_comment"}), id})));
      ASSERT_EQ(rows.size(), 1u);
      const QString stored = rows.front()->GetField(0)->AsString();
      const QString shown =
          form->tsView->FocusedInvoice()->TextAt(onInvoice ? cached_col::kAdditionalComment : cached_col::kStornoComment);
      // What the memo holds: a NUL does not survive the memo itself.
      const QString typed = QPlainTextEdit(t.text).toPlainText();
      if (t.storable) {
        EXPECT_EQ(stored, typed);
        EXPECT_EQ(shown, typed);
        EXPECT_EQ(boxes.Count(BoxKind::Warning), 0);
      } else {
        EXPECT_EQ(stored, QStringLiteral("elozo"));
        EXPECT_EQ(boxes.Count(BoxKind::Warning), 1);
      }
    }
  }
  // The backslash makes the percent sign literal in LIKE, so only the text with "Router%4" is
  // counted. The log is not emptied between passes, so the 2 covers both columns together.
  EXPECT_EQ(Logged("cached invoice changed (storno comment: Router\\%4)"), 2);
}

// ------------------------------------------------------------ deletes

TEST_F(PreviewEditsTest, DeletesHandBackTheMarksAndReachHiddenRows) {
  FeeAndOneOffLines(1);
  // None marked: a warning, nothing deleted.
  form->tsView->pmDeleteSelectedClick();
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Nincs kijelölve egyetlen elem sem!")});
  EXPECT_EQ(CachedInvoices(), 3);
  // Two marked, one of them hidden by the search; "Nem" first.
  Mark(1);
  Mark(2);
  Search(QStringLiteral("K-2"));
  ASSERT_EQ(form->tsView->VisibleCount(), 1);
  boxes.Clear();
  // Two answers for two clicks: the first click is declined and must leave the three invoices, the
  // second is confirmed. The marks survive the refusal, since the second question again speaks of
  // 2 items.
  boxes.Script({false, true});
  form->tsView->pmDeleteSelectedClick();
  EXPECT_EQ(CachedInvoices(), 3);
  form->tsView->pmDeleteSelectedClick();
  EXPECT_EQ(boxes.Texts(), QStringList(2, QStringLiteral("Biztos törli a kijelölt 2 elemet?")));
  EXPECT_EQ(CachedInvoices(), 1);
  EXPECT_EQ(Marks(), QStringLiteral("0|0"));
  // Lines whose invoice no longer exists; deleting the header must not leave them behind.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_items WHERE inv_cache_id NOT IN (SELECT id FROM inv_cache)"), 0);
  EXPECT_EQ(Logged("cached invoices deleted (%)"), 2);
  EXPECT_EQ(form->tsView->InvoiceCount(), 1);

  // The focused one, by the Delete key.
  boxes.Clear();
  boxes.Script({true});
  // Contract 3 does not match the search for K-2, so finding its row also shows that the reload
  // after the delete cleared the search.
  ASSERT_TRUE(Focus(3));
  // Qt gives a widget the keyboard focus only in the active window, so the window is activated
  // before setFocus and the key press.
  QApplication::setActiveWindow(form.get());
  form->tsView->vstView->setFocus();
  QTest::keyClick(form->tsView->vstView, Qt::Key_Delete);
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Biztosan törli a fókuszált számlát az előnézeti listából?")});
  EXPECT_EQ(CachedInvoices(), 0);
  EXPECT_EQ(Logged("cached invoice deleted (%)"), 1);
  EXPECT_EQ(form->tsView->InvoiceCount(), 0);
}

// A delete the server refuses keeps the invoice with its lines and marks.
TEST_F(PreviewEditsTest, ARefusedDeleteKeepsTheInvoiceAndItsMarks) {
  FeeAndOneOffLines(1);
  const int id = CacheId(1);
  const QString lines = Lines(id);
  // The refusal hits the invoice row itself, so whatever the delete has already done to the lines
  // and the marks has to be undone with it.
  BreakWith("BEFORE DELETE ON inv_cache");
  boxes.Script({true});
  ASSERT_TRUE(Focus(1));
  form->tsView->miDeleteFocusedClick();
  EXPECT_EQ(CachedInvoices(), 3);
  EXPECT_EQ(Lines(id), lines);
  EXPECT_EQ(Marks(), QStringLiteral("1|1"));
  EXPECT_EQ(Logged("%"), 0);
  EXPECT_EQ(boxes.Count(BoxKind::Warning), 1);
}

// ------------------------------------------------------------ moves

TEST_F(PreviewEditsTest, InvoicesMoveToAnotherAdministratorAndBack) {
  form->tsView->miMoveInvToAnotherUserClick();
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Jelöljön ki számlákat!")});
  Mark(1);
  Mark(3);
  // No user has this id, so a runner that was never called would fail the check of the preset.
  int preset = -1;
  form->FDialogRunner = [&](QDialog& dialog) {
    auto& choose = dynamic_cast<TSelectNewAdminForm&>(dialog);
    // The runner does not show the dialog, so the handler that fills the list of users and
    // preselects one is called by hand.
    choose.FormShow();
    preset = choose.cbUsers->currentData().toInt();
    choose.cbUsers->setCurrentIndex(choose.cbUsers->findData(6));
    choose.btnOkClick();
    return dialog.result();
  };
  form->tsView->miMoveInvToAnotherUserClick();
  EXPECT_EQ(preset, 5);  // the administrator the list shows
  EXPECT_EQ(Cell("SELECT GROUP_CONCAT(location_id ORDER BY location_id) FROM inv_cache WHERE user_id = 6"),
            QStringLiteral("1,3"));
  EXPECT_EQ(Logged("cached invoice moved to user 6 (%)"), 2);
  EXPECT_EQ(form->tsView->InvoiceCount(), 1);  // the list of user 5, reloaded

  // Taken back from user 6's list into the operator's own.
  form->tsView->cbUser->setCurrentIndex(form->tsView->cbUser->findData(6));
  form->LoadPreviewList();
  ASSERT_EQ(form->tsView->InvoiceCount(), 2);
  boxes.Clear();
  // Nothing is marked in the list of user 6 yet, so this first call must only warn. After Mark(3)
  // the second one asks and moves a single invoice, leaving contract 1 with user 6.
  form->tsView->miKijeloltekSajatListabaClick();
  Mark(3);
  boxes.Script({true});
  form->tsView->miKijeloltekSajatListabaClick();
  EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("Nincs kijelölve egyetlen elem sem!"),
                                        QStringLiteral("Biztosan áthelyezi a kijelölt 1 számlákat a saját előnézeti listájába?")}));
  EXPECT_EQ(Cell("SELECT GROUP_CONCAT(location_id ORDER BY location_id) FROM inv_cache WHERE user_id = 5"),
            QStringLiteral("2,3"));
  // The two moves are logged with different wording, so the entries of the first move are not
  // counted here.
  EXPECT_EQ(Logged("cached moved to user (%)"), 1);
  EXPECT_EQ(form->tsView->InvoiceCount(), 1);
}

// ------------------------------------------------------------ one item on the shown invoices

TEST_F(PreviewEditsTest, AnItemGoesOnTheShownInvoicesOnly) {
  Search(QStringLiteral("K-2"));
  ASSERT_EQ(form->tsView->VisibleCount(), 1);
  form->FDialogRunner = [&](QDialog& dialog) {
    auto& items = dynamic_cast<TInvTetelForm&>(dialog);
    items.show();
    // The panel is shown when one invoice is edited and hidden here, where the item is meant for
    // several invoices.
    EXPECT_FALSE(items.Panel3->isVisible());
    items.lbItems->setCurrentIndex(Entry(items.lbItems, QStringLiteral("Kábel")));
    items.btnAddToListClick();
    items.btnCloseClick();
    return dialog.result();
  };
  form->tsView->miAddItemForSelectedInvoicesClick();
  // Lists the contracts of the invoices that got item 70. Had the hidden rows been included, the
  // text would name contracts 1 and 3 as well.
  EXPECT_EQ(Cell("SELECT GROUP_CONCAT(ic.location_id) FROM inv_cache_items ici JOIN inv_cache ic ON ic.id = "
                 "ici.inv_cache_id WHERE ici.extra_item_code = 70 AND ici.package_id = 0"),
            QStringLiteral("2"));
  EXPECT_EQ(Logged(QStringLiteral("added a new item to cached invoice (%1, 70)").arg(CacheId(2))), 1);
  EXPECT_EQ(form->tsView->InvoiceCount(), 3);  // the list reloaded, the search gone
  EXPECT_TRUE(Shown(2, kColServices).contains(QStringLiteral("Kábel")));

  // Nothing shown: a warning.
  Search(QStringLiteral("XYZ"));
  boxes.Clear();
  form->tsView->miAddItemForSelectedInvoicesClick();
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Nincs egy számla sem a listában!")});
}

// ------------------------------------------------------------ the CSV export

TEST_F(PreviewEditsTest, CsvExportWritesTheShownRowsInTheirOrder) {
  // A merged invoice: a line of another contract.
  db->Exec(QStringLiteral("UPDATE inv_cache_items SET ctrnr = 'K-9' WHERE inv_cache_id = %1").arg(CacheId(3)));
  db->Exec("UPDATE clients SET name = 'Szabó \"Kft\"' WHERE id = 3");
  form->LoadPreviewList();
  // Typed in capitals while the name holds "Kft", so the search has to ignore case to leave this
  // one row.
  Search(QStringLiteral("KFT"));
  ASSERT_EQ(form->tsView->VisibleCount(), 1);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("lista"));
  QString startedIn;
  // Stands in for the file dialog. It records the folder the export proposes and returns a name
  // without extension; the export adds ".csv" itself.
  form->tsView->FChooseCsvFile = [&](const QString& folder) {
    startedIn = folder;
    return file;
  };
  form->tsView->miExportCSVClick();
  QFile written(file + QStringLiteral(".csv"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // The file is written in code page 1250, so it is decoded before the comparison. Each line ends
  // in CR LF, hence the empty third part after the split.
  const QStringList lines = FromCp1250(written.readAll()).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 3);  // captions, the one row, the end of the last line
  // Fifteen separators make sixteen columns. The first caption written is number 1 of the list, so
  // column 0 is left out of the export.
  EXPECT_EQ(lines[0].count(u';'), 15);
  EXPECT_TRUE(lines[0].startsWith(u'"' + PreviewColumnCaptions()[1] + QStringLiteral("\";"))) << qPrintable(lines[0]);
  // Both contract numbers stand in one quoted cell, and the quotes inside the name are doubled:
  // Szabó "Kft" becomes "Szabó ""Kft""".
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\"K-3,K-9\";\"Szabó \"\"Kft\"\""))) << qPrintable(lines[1]);
  EXPECT_FALSE(lines[1].contains(u'\n'));
  EXPECT_EQ(lines[2], QString());
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Lista exportálása megtörtént a következő helyre:\r\n") +
                                       QDir::toNativeSeparators(file + QStringLiteral(".csv"))});
  // The second time: from the folder of the last one, and the file is there.
  boxes.Clear();
  // Declining the overwrite ends the export, so the question is the only box and no message about
  // a finished export follows.
  boxes.Script({false});
  form->tsView->miExportCSVClick();
  EXPECT_EQ(startedIn, dir.path());
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("A fájl már létezik, felülírja?")});
}

// The menu's entries in their order.
TEST_F(PreviewEditsTest, TheMenuOffersTheEditsInOrder) {
  QStringList captions;
  for (QAction* a : form->tsView->pmView->actions())
    if (!a->isSeparator()) captions << a->text();
  const QStringList edits = {"Fizetési mód/dátumok...", "Tételek...", "Megjegyzés szerkesztése (könyveléshez)...",
                             "Megjegyzés szerkesztése (számlakép)...", "Mindet jelöli", "Egyiket sem jelöli",
                             "Fordított jelölés", "Kijelöltek törlése", "Fókuszált elem törlése",
                             "Kijelöltek saját listába", "Lista exportálása CSV-be...",
                             "Kijelölt számlák másik felhasználóhoz...",
                             "Listában éppen látható számlákra egy tétel felhelyezése..."};
  // Entries of other pages may sit between them; these keep their order.
  int at = -1;
  for (const QString& e : edits) {
    // Searching starts behind the last entry found, so an entry that sits too early counts as
    // missing. When one is missing, next is -1 and at keeps its value, so the remaining entries
    // are still checked against the right place.
    const int next = captions.indexOf(e, at + 1);
    EXPECT_GT(next, at) << qPrintable(e);
    at = std::max(at, next);
  }
}

}  // namespace

// The sibling system's pages: only with their settings; the entries for the
// focused invoice's client.
TEST_F(PreviewEditsTest, TheSiblingPagesFollowTheirSettings) {
  TSystemSettings* previous = SharedSettings();
  // The shared settings are a global pointer, so the fixture's object is put in before the first
  // check and the previous one is put back on the last line.
  SetSharedSettings(settings.get());
  QStringList opened;
  form->tsView->FOpenUrl = [&](const QString& url) { opened << url; };
  EXPECT_FALSE(form->tsView->btnVOIP->isEnabled());
  EXPECT_FALSE(form->tsView->btnTV->isEnabled());
  form->tsView->miVOIPClick();
  EXPECT_EQ(opened, QStringList());
  settings->GetSetting(QStringLiteral("SzolgVoipInvoice")).SetValue(QStringLiteral("1"));
  settings->GetSetting(QStringLiteral("SzolgVoipInvoiceURL")).SetValue(QStringLiteral("http://voip.example/x"));
  // The buttons take their enabled state from the settings when the list loads, so the change
  // shows only after a reload.
  form->LoadPreviewList();
  EXPECT_TRUE(form->tsView->btnVOIP->isEnabled());
  EXPECT_FALSE(form->tsView->btnTV->isEnabled());
  ASSERT_TRUE(Focus(2));
  form->tsView->btnVOIP->click();
  form->tsView->miVOIPClick();
  form->tsView->miTVClick();
  // Three clicks, two pages: the button opens the configured address as it is, the menu entry adds
  // index.php with the client of the focused invoice, and the TV entry opens nothing because its
  // settings are not set.
  EXPECT_EQ(opened, (QStringList{"http://voip.example/x",
                                 QStringLiteral("http://voip.example/x/index.php?client_id=%1")
                                     .arg(form->tsView->FocusedInvoice()->GetClientId())}));
  SetSharedSettings(previous);
}
