/*
 * Tests the single-invoice window against a real database: a test chooses a partner and a
 * contract, adds items, presses print, and then checks the rows written to the cache tables. The
 * fixture replaces the clock, the modal dialogs and the invoice viewer with hooks, so nothing
 * waits for a user and what was opened can be read back. Later tests carry a cached invoice on to
 * finalisation, build missed invoices from the supplement grid, and prepare an invoice without a
 * window. The last test covers the item editor alone, without the database. A partner has to be
 * chosen before a contract, and the recorded boxes are cleared before the step whose messages are
 * checked.
 */
#include "invoicing/InvForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include "core/Numbers.h"
#include "data/CachedInvoice.h"
#include "data/LineAmount.h"
#include "data/PartnerDataObject.h"
#include "invoicing/InvoiceSupplementsForm.h"
#include "invoicing/TetelEditForm.h"
#include "ui/DragObjects.h"
#include "tests/invoicing/AutoInvFinalizeFixture.h"

using namespace ledvik;
using namespace ledvik::test;

namespace {

// The day the window takes for today; the one-off services in these tests are dated a few days
// before it.
const QDate kToday(2026, 3, 10);

// Adds the window and its hooks to the finalising fixture. The form is built on the handler of the
// base class, so it is created after the base SetUp and destroyed before the base TearDown.
class InvFormTest : public AutoInvFinalizeTest {
 protected:
  void SetUp() override {
    AutoInvFinalizeTest::SetUp();
    // The base SetUp can skip or fail, and gtest then still returns here; going on would use
    // objects that may not have been made.
    if (IsSkipped() || HasFatalFailure()) return;
    // A run that broke off inside the failure test would leave its trigger in the database and
    // make later inserts fail, so it is dropped before the test as well as after.
    db->Exec("DROP TRIGGER IF EXISTS invform_fail");
    for (const char* t : {"inv_services_once", "inv_cache_extra_items"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // The four items differ in what decides whether they are offered: 900 and 901 are plain ones,
    // 902 has flag 4, and 903 belongs to company 2. Tests refer to them by these ids.
    db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, tipus, nettobesz, "
             "company_id) VALUES (900, 'Router', 1000, 27, '77.11', 'db', 0, 0, 1500, 0), "
             "(901, 'Telepítés', 5000, 27, '', 'alk', 0, 1, 0, 0), (902, 'Egyszeri sor', 100, 27, '', 'db', 4, 0, 0, 0), "
             "(903, 'Tanácsadás', 2000, 27, '', 'óra', 0, 1, 0, 2)");
    settings->GetSetting(QStringLiteral("SzolgFizMod")).SetValue(QStringLiteral("0"));
    settings->GetSetting(QStringLiteral("SzolgTeljKalkulacio2016")).SetValue(QStringLiteral("1"));
    AddContract(1);
    form = std::make_unique<TInvForm>(*handler);
    form->FToday = [] { return kToday; };
    // Stands in for running a dialog modally. It notes the object name, types the prepared comment
    // if the dialog has a meComment field, and returns the next queued answer. An empty queue
    // means Accepted, so a test queues answers just where it needs another result or wants the
    // order spelled out.
    form->FDialogRunner = [this](QDialog& d) {
      shown << d.objectName();
      if (auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("meComment"))) memo->setPlainText(comment);
      return answers.isEmpty() ? int(QDialog::Accepted) : answers.takeFirst();
    };
    // Keeps the ids of the cached invoices the window asks to view, in place of opening them.
    form->FViewCachedInvoice = [this](int id) { viewed << id; };
    form->show();
  }
  void TearDown() override {
    form.reset();
    db->Exec("DROP TRIGGER IF EXISTS invform_fail");
    AutoInvFinalizeTest::TearDown();
  }
  // The contract of the list with that location.
  void ChooseContract(int location) const {
    // Selects the entries one after another, because the location can be read only from the chosen
    // contract. A match stays selected; without one the last entry stays selected and the test is
    // marked as failed, but it runs on.
    for (int i = 0; i < form->cbContract->count(); ++i) {
      form->cbContract->setCurrentIndex(i);
      if (form->ChosenContract() && form->ChosenContract()->LocationId == location) return;
    }
    ADD_FAILURE() << "no contract " << location;
  }
  QString Scalar(const QString& sql) const { return db->Scalar(sql); }

  std::unique_ptr<TInvForm> form;
  QStringList shown;
  QList<int> answers;
  QList<int> viewed;
  QString comment;
};

}  // namespace

TEST_F(InvFormTest, PartnerContractsTotalsAndDates) {
  db->Exec("UPDATE clients SET address = 'Fő u. 1', mname = 'Kiss Anna', birthplace = 'Pécs' WHERE id = 1");
  // The billing row of contract 1. Its two values are read together: eupartner counts while
  // postinv is 1.
  db->Exec("INSERT INTO inv_clients (location_id, postinv, eupartner) VALUES (1, 1, 2)");
  AddContract(2);
  // Moves the second contract to partner 1 and stops its billing, so the list gets two entries and
  // the second one carries the suspended suffix.
  db->Exec("UPDATE locations SET client_id = 1, billing_omit = 1 WHERE location_id = 2");
  ASSERT_TRUE(form->ChoosePartner(1, false));
  EXPECT_TRUE(form->lClientLine1->text().startsWith(QStringLiteral("Ugyfel 1(")));
  EXPECT_TRUE(form->lClientLine2->text().startsWith(QStringLiteral("Anyja neve: Kiss Anna, Született: ")));
  ASSERT_EQ(form->cbContract->count(), 2);
  EXPECT_EQ(form->cbContract->itemText(0), QStringLiteral("Szerz. sz.: K-1, Csomag: Alap\n, 2025-01-15"));
  EXPECT_TRUE(form->cbContract->itemText(1).endsWith(QStringLiteral(" - számlázás felfüggesztve")));
  // Loading a partner with contracts selects none of them; the choice is left to the user.
  EXPECT_EQ(form->cbContract->currentIndex(), -1);

  // Items added before a partner choice are dropped by the next one.
  ASSERT_TRUE(form->AddCatalogueItem(900));
  EXPECT_FALSE(form->AddCatalogueItem(902));  // flag 4: not in the catalogue
  // Choosing the same partner again counts as a new choice too, so the item 900 added above must
  // be gone.
  ASSERT_TRUE(form->ChoosePartner(1, false));
  EXPECT_EQ(form->WorkingInvoice()->ItemCount(), 0);

  // A contract with a billing row of postinv 1 reads eupartner: 2 exempts the items only.
  ChooseContract(1);
  EXPECT_EQ(form->EuPartner(), 2);
  ASSERT_TRUE(form->AddCatalogueItem(900));
  EXPECT_EQ(form->WorkingInvoice()->GetItem(0)->FVatRate, 0);
  // Builds the expected label text. Net: contract part 3100 plus item 1000 gives 4100. Gross: 3100
  // * 1.27 = 3937 for the contract part, while the exempt item stays 1000, giving 4937.
  const auto sum = [](double part, double items) {
    return FormatMoney(part) + " + " + FormatMoney(items) + " = " + FormatMoney(part + items) + " Ft";
  };
  EXPECT_EQ(form->lSum->text(), "   Össz. nettó: " + sum(3100, 1000));
  EXPECT_EQ(form->lSumBrutto->text(), "   Össz. bruttó: " + sum(3937, 1000));
  // eupartner is still 2 in the row, but with postinv 0 it must read as 0. The partner and the
  // contract are chosen again so that the changed row is read.
  db->Exec("UPDATE inv_clients SET postinv = 0 WHERE location_id = 1");
  ASSERT_TRUE(form->ChoosePartner(1, false));
  ChooseContract(1);
  EXPECT_EQ(form->EuPartner(), 0);

  // Dates: the term of SzolgFizHat, performance by the 2016 rule; cash: all the issue date.
  EXPECT_EQ(form->dtpFizHat->date(), QDate(2026, 3, 18));
  EXPECT_EQ(form->dtpTeljesites->date(), kToday);
  // Index 2 is cash, which pulls the due date back to the issue date, 10 March. Returning to index
  // 0 must work out the term again: 8 days later, 18 March.
  form->cbFizMod->setCurrentIndex(2);
  EXPECT_EQ(form->dtpFizHat->date(), kToday);
  form->cbFizMod->setCurrentIndex(0);
  EXPECT_EQ(form->dtpFizHat->date(), QDate(2026, 3, 18));

  // Contract-free keeps the exact period aside and gives it back.
  form->dtpStart->setDate(QDate(2026, 2, 3));
  form->dtpFinish->setDate(QDate(2026, 4, 2));
  // setChecked does not emit clicked, so the click handler is called by hand here and below.
  form->chkNoContract->setChecked(true);
  form->chkNoContractClick();
  EXPECT_FALSE(form->cbContract->isEnabled());
  // 1899-12-30 is the zero date that stands for "no period"; the same value is stored with a
  // contract-free invoice.
  EXPECT_EQ(form->dtpStart->date(), QDate(1899, 12, 30));
  EXPECT_TRUE(form->chkFreeDates->isChecked());
  form->chkNoContract->setChecked(false);
  form->chkNoContractClick();
  EXPECT_EQ(form->dtpStart->date(), QDate(2026, 2, 3));
  EXPECT_EQ(form->dtpFinish->date(), QDate(2026, 4, 2));

  // The issue date follows the Ctrl key.
  Qt::KeyboardModifiers keys = Qt::NoModifier;
  // The lambda holds keys by reference, so changing the variable is enough for the next
  // EnablerTimer call to see another key state.
  form->FKeyState = [&keys] { return keys; };
  form->EnablerTimer();
  EXPECT_FALSE(form->dtpKeltDatum->isEnabled());
  keys = Qt::ControlModifier;
  form->EnablerTimer();
  EXPECT_TRUE(form->dtpKeltDatum->isEnabled());
}

TEST_F(InvFormTest, PartnerFromThePickAndADropReplacesOnlyAfterItLoaded) {
  ASSERT_TRUE(form->ChoosePartner(1, false));
  boxes.Clear();
  // A row that is no partner is ignored; a partner that does not load keeps the old one.
  TAncientDataObject other(QStringList{"1"}, QStringList{"id"});
  // The object has an id field with the value 1 but is not a partner row, so the pick must change
  // nothing.
  form->PartnerPicked(&other);
  EXPECT_EQ(form->Client()->ClientId, 1);
  // No client has the id 77. The load fails with one error box, and both the partner and its label
  // stay as they were.
  EXPECT_FALSE(form->ChoosePartner(77, false));
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Hiba történt az előfizető adatainak betöltésekor!"});
  EXPECT_EQ(form->Client()->ClientId, 1);
  EXPECT_TRUE(form->lClientLine1->text().startsWith(QStringLiteral("Ugyfel 1(")));

  AddContract(2);
  TClientDragObject dragged;
  dragged.FClientId = 2;
  // ToMimeData hands over a raw pointer, which the unique_ptr deletes at the end of the test;
  // DropClient just reads from it.
  std::unique_ptr<QMimeData> mime(dragged.ToMimeData());
  EXPECT_TRUE(form->DropClient(mime.get()));
  EXPECT_EQ(form->Client()->ClientId, 2);
}

TEST_F(InvFormTest, CorrectableInvoicesAndASimilarInvoice) {
  // Only 11 and 12 can be corrected. 13 has storno set, 14 is itself a correction, 15 has inv_type
  // 1, and 16 belongs to partner 2.
  db->Exec("INSERT INTO inv_main_header (inv_id, inv_nr, befiz_azon, keltdatum, location_id, paymode, szamlaszam, inv_type, "
           "storno, korrekcios, stornozott) VALUES "
           "(11, 5, 1, '2025-05-01', 1, 2, '', 0, 0, 0, 0), (12, 7, 1, '2026-01-05', 99, 2, 'EGY/1', 0, 0, 0, 0), "
           "(13, 8, 1, '2026-01-06', 1, 0, '', 0, 1, 0, 0), (14, 9, 1, '2026-01-07', 1, 0, '', 0, 0, 1, 0), "
           "(15, 10, 1, '2026-01-08', 1, 0, '', 1, 0, 0, 0), (16, 11, 2, '2026-01-09', 1, 0, '', 0, 0, 0, 0)");
  db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, tipus, company_id) "
           "VALUES (904, 'Fizetési mód díja', 0, 0, '', 'hó', 11, 0, 0)");
  db->Exec("INSERT INTO inv_header_items (inv_id, nev, tetel_id, package_id) VALUES (12, 'Router', 900, 0), "
           "(12, 'Egyszeri sor', 902, 0), (12, 'Alap', 0, 1), (12, 'Fizetési mód díja', 904, 0)");
  ASSERT_TRUE(form->ChoosePartner(1, false));
  QStringList entries;
  for (int i = 0; i < form->cbKorrekciosSzamla->count(); ++i) entries << form->cbKorrekciosSzamla->itemText(i);
  // The later invoice comes first. An invoice with its own number text shows that, as EGY/1;
  // number 5 of 2025 has none and is shown as the year and six digits, 2025/000005.
  EXPECT_EQ(entries, (QStringList{"EGY/1", "2025/000005"}));

  // Invoice 12 named contract 99, which the partner no longer has: none is chosen.
  form->LoadFromInvoice(12);
  EXPECT_EQ(form->Client()->ClientId, 1);
  // The pay mode comes from the stored invoice, whose paymode is 2.
  EXPECT_EQ(form->cbFizMod->currentIndex(), 2);
  EXPECT_EQ(form->ChosenContract(), nullptr);
  // Neither the flag-4 line nor the pay-mode fee, which the billing rules add at its price.
  ASSERT_EQ(form->WorkingInvoice()->ItemCount(), 1);
  // Of the four stored lines only the plain catalogue item comes over. The package line, with
  // tetel_id 0, is not taken as an item either.
  EXPECT_EQ(form->WorkingInvoice()->GetItem(0)->FExtraItemId, 900);
}

// Each press of print breaks one rule, and the whole list of boxes is compared, so a further
// message from a later check would fail the test.
TEST_F(InvFormTest, TheChecksStopTheIssueInTheirOrder) {
  ASSERT_TRUE(form->ChoosePartner(1, false));
  ChooseContract(1);
  boxes.Clear();
  form->dtpKeltDatum->setDate(kToday.addDays(-1));
  // Answers the coming question with no, which has to stop the issue at this point.
  boxes.Script({false});
  form->btnPrintClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"A számla keltezése nem a mai napra esik. Biztosan ezt szeretné?\r\n"
                                       "(Később módosíthatja az előnézeti listában a dátumokat)"});
  form->dtpKeltDatum->setDate(kToday);
  boxes.Clear();
  // With the date set right again, the next refusal is for a correction with pay mode 1; just
  // transfer and cash are allowed.
  form->chkKorrekcio->setChecked(true);
  form->cbFizMod->setCurrentIndex(1);
  form->btnPrintClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"Korrekciós számla fizetési módja csak átutalás vagy készpénz lehet!"});
  // Covers both presses: neither stored an invoice nor got as far as opening a dialog.
  EXPECT_EQ(CachedInvoices(), 0);
  EXPECT_TRUE(shown.isEmpty());
}

TEST_F(InvFormTest, AContractFreeInvoiceIsWrittenThenTheWindowIsEmpty) {
  ASSERT_TRUE(form->ChoosePartner(1, false));
  form->chkNoContract->setChecked(true);
  form->chkNoContractClick();
  ASSERT_TRUE(form->AddCatalogueItem(900));
  ASSERT_TRUE(form->AddCatalogueItem(901));
  EXPECT_FALSE(form->AddCatalogueItem(903));  // another company's item is not offered
  boxes.Clear();
  answers = {int(QDialog::Rejected)};  // the done dialog's "view"
  form->btnPrintClick();
  // Compares with an empty list instead of checking a count, and prints the texts, so a failure
  // shows which box stopped the issue.
  EXPECT_EQ(boxes.Texts(), QStringList{}) << boxes.Texts().join('|').toStdString();
  ASSERT_EQ(CachedInvoices(), 1);
  const QString id = Scalar("SELECT id FROM inv_cache");
  // The rejected done dialog means "view", so the window must pass on the id of the row it has
  // just written.
  EXPECT_EQ(viewed, QList<int>{id.toInt()});
  EXPECT_EQ(shown, QStringList{"EgyediSzamlaOKForm"});
  // Without a contract the location is stored as -1, while the partner is kept. The company is 0,
  // as both items belong to it.
  EXPECT_EQ(Scalar("SELECT CONCAT(location_id, ' ', client_id, ' ', company_id) FROM inv_cache"), "-1 1 0");
  EXPECT_EQ(Scalar("SELECT CONCAT(inv_szolg_start, ' ', inv_szolg_finish) FROM inv_cache"), "1899-12-30 1899-12-30");
  // Ordering inside GROUP_CONCAT makes the text independent of the order in which the lines were
  // inserted.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(extra_item_code ORDER BY extra_item_code) FROM inv_cache_items "
                   "WHERE package_id = 0"),
            "900,901");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_cache_comments WHERE comment LIKE '%nem szerz%'"), "1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE data = 'egyedi szamla kiallitva (" + id + ")'"), "1");
  // A successful issue clears the partner, so a second press cannot issue the same entries again.
  EXPECT_EQ(form->lClientLine1->text(), QStringLiteral("nincs ügyfél kiválasztva"));
  EXPECT_EQ(form->Client(), nullptr);
}

TEST_F(InvFormTest, AFailureHalfWayWritesNothingAndKeepsTheEntries) {
  // The one-off item bills another company's item: the invoice takes that company.
  db->Exec("INSERT INTO inv_services_once (id, location_id, inv_cache_id, tetel_id, cnt, idopont) "
           "VALUES (41, 1, 0, 903, 1, '2026-03-05')");
  // Refuses only the line of item 900. The other inserts of the issue are let through, so the
  // empty tables below show that they were undone together and not merely left out.
  db->Exec("CREATE TRIGGER invform_fail BEFORE INSERT ON inv_cache_items FOR EACH ROW "
           "BEGIN IF NEW.extra_item_code = 900 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
  ASSERT_TRUE(form->ChoosePartner(1, false));
  ChooseContract(1);
  ASSERT_TRUE(form->AddCatalogueItem(900));
  boxes.Clear();
  form->btnPrintClick();
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
  EXPECT_EQ(CachedInvoices(), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_cache_items"), "0");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_cache_comments"), "0");
  // The one-off service must stay unmarked, or the next attempt would leave it off the invoice.
  EXPECT_EQ(Scalar("SELECT inv_cache_id FROM inv_services_once WHERE id = 41"), "0");  // no mark taken
  EXPECT_TRUE(shown.isEmpty());
  ASSERT_NE(form->Client(), nullptr);
  // The partner, the item and the contract are all still in the window, which lets the user press
  // print again without entering them anew.
  EXPECT_EQ(form->WorkingInvoice()->ItemCount(), 1);
  EXPECT_NE(form->ChosenContract(), nullptr);

  // The same invoice goes in once the fault is gone, with its one-off line and mark.
  db->Exec("DROP TRIGGER invform_fail");
  boxes.Clear();
  // Nothing is entered again between the two presses; the only change is the dropped trigger.
  form->btnPrintClick();
  EXPECT_EQ(boxes.Count(BoxKind::Error), 0) << boxes.Texts().join('|').toStdString();
  ASSERT_EQ(CachedInvoices(), 1);
  const QString id = Scalar("SELECT id FROM inv_cache");
  EXPECT_EQ(Scalar("SELECT inv_cache_id FROM inv_services_once WHERE id = 41"), "1");  // taken
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_cache_items WHERE package_id = 1"), "1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_cache_items WHERE extra_item_code = 903"), "1");
  // The one-off item 903 belongs to company 2 and decides the company of the whole invoice,
  // although item 900 on it is of company 0.
  EXPECT_EQ(Scalar("SELECT company_id FROM inv_cache"), "2");
}

// An invoice finalised at once as the done dialog's "view" does, then a
// correction of it: each moves the balance by its sum.
TEST_F(InvFormTest, AnInvoiceAndItsCorrectionAreFinalisedAtOnce) {
  auto autoInv = std::make_unique<TAutoInvForm>(*handler);
  autoInv->FClock = &Clock;
  // Takes the finished report and does nothing with it, so no preview window opens during the
  // test.
  autoInv->tsPrint->FPreviewShower = [](const report::PreparedReport&) {};
  autoInv->show();
  // Finalises one cached invoice and returns its sum. The preview page is opened and its list
  // loaded first, as the invoice was cached after this form was created. The balance has to fall
  // by the sum, so a negative sum raises it, and the cache has to be empty afterwards.
  const auto finalise = [&](int cacheId) {
    const int before = Balance(1);
    const int issuedBefore = Issued();
    autoInv->ShowPreviewPage();
    autoInv->LoadPreviewList();
    autoInv->FinalizeCachedInvoiceNow(cacheId, true, false);
    EXPECT_EQ(Issued(), issuedBefore + 1) << boxes.Texts().join('|').toStdString();
    // The highest inv_id is the invoice just finalised, since the count above grew by exactly one.
    const int sum = Scalar("SELECT sum FROM inv_main_header ORDER BY inv_id DESC LIMIT 1").toInt();
    EXPECT_EQ(Balance(1), before - sum);
    EXPECT_EQ(CachedInvoices(), 0);
    return sum;
  };
  // Runs inside btnPrintClick when the done dialog answers "view", so the first invoice is already
  // final when that call returns.
  form->FViewCachedInvoice = [&](int cacheId) { finalise(cacheId); };
  db->Exec("INSERT INTO inv_services_once (id, location_id, inv_cache_id, tetel_id, cnt, idopont) "
           "VALUES (41, 1, 0, 901, 1, '2026-03-05')");
  ASSERT_TRUE(form->ChoosePartner(1, false));
  ChooseContract(1);
  answers = {int(QDialog::Rejected)};  // "view"
  form->btnPrintClick();
  EXPECT_EQ(shown, QStringList{"EgyediSzamlaOKForm"});
  // The id of the first final invoice, needed below to check what the correction points to.
  const QString base = Scalar("SELECT MAX(inv_id) FROM inv_main_header");
  EXPECT_GT(Scalar("SELECT sum FROM inv_main_header WHERE inv_id = " + base).toInt(), 0);

  // The correction: marked against the base invoice, its built lines negated.
  db->Exec("INSERT INTO inv_services_once (id, location_id, inv_cache_id, tetel_id, cnt, idopont) "
           "VALUES (42, 1, 0, 901, 1, '2026-03-06')");
  ASSERT_TRUE(form->ChoosePartner(1, false));
  ChooseContract(1);
  form->chkKorrekcio->setChecked(true);
  // The timer step is run by hand after the box is ticked and before the invoice to correct is
  // picked.
  form->ControlHandlerTimer();
  form->cbKorrekciosSzamla->setCurrentIndex(0);
  comment = QStringLiteral("javítás");
  answers = {int(QDialog::Accepted), int(QDialog::Accepted)};  // the comment, then "OK"
  shown.clear();
  boxes.Clear();
  form->btnPrintClick();
  EXPECT_EQ(shown, (QStringList{"InvCommentForm", "EgyediSzamlaOKForm"}));
  ASSERT_EQ(CachedInvoices(), 1) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(Scalar("SELECT CONCAT(korrekcios, ' ', korrekciozott_inv_id) FROM inv_cache"), "1 " + base);
  // Item 901 costs 5000, so its line on the correction is stored as -5000.
  EXPECT_DOUBLE_EQ(Scalar("SELECT item_extra_price FROM inv_cache_items WHERE extra_item_code = 901").toDouble(), -5000);
  // The done dialog was accepted this time, so the window did not call the viewer and the
  // correction is finalised here.
  finalise(Scalar("SELECT id FROM inv_cache").toInt());
  EXPECT_EQ(Scalar("SELECT korrekcios FROM inv_main_header ORDER BY inv_id DESC LIMIT 1"), "1");
}

TEST_F(InvFormTest, TheSupplementGridMarksIssuedMonthsAndBuildsAMissedOne) {
  const QDate today = QDate::currentDate();
  // Gives the first day of the month that lies the given number of months back. Starting from the
  // first avoids the shortened dates that addMonths gives for days such as the 31st.
  const auto month = [&](int back) { return QDate(today.year(), today.month(), 1).addMonths(-back); };
  const auto issued = [&](int id, const QDate& start, const QDate& end) {
    db->Exec(QStringLiteral("INSERT INTO inv_main_header (inv_id, inv_nr, befiz_azon, location_id, keltdatum, szolg_start, "
                            "szolg_finish, inv_type) VALUES (%1, %1, 1, 1, '%2', '%2', '%3', 0)")
                 .arg(QString::number(id), start.toString("yyyy-MM-dd"), end.toString("yyyy-MM-dd")));
  };
  // The columns run to 12 for the current month, so thirteen months back is just outside the grid
  // and must leave no mark.
  issued(31, month(13), month(13).addDays(9));  // thirteen months ago
  issued(32, month(2), month(2).addDays(9));
  issued(33, month(2).addDays(10), month(2).addDays(14));  // the same month again
  db->Exec("CREATE OR REPLACE VIEW inv_view_location_isp AS SELECT location_id FROM locations");
  // A cached invoice counts for nothing.
  db->Exec("INSERT INTO inv_cache (location_id, client_id, inv_szolg_start, inv_szolg_finish) VALUES (1, 1, '" +
           month(1).toString("yyyy-MM-dd") + "', '" + month(1).toString("yyyy-MM-dd") + "')");
  TfrmInvoiceSupplements grid(*handler);
  grid.FDialogRunner = [](QDialog&) { return int(QDialog::Accepted); };
  grid.FToday = [today] { return today; };
  ASSERT_TRUE(grid.LoadList());
  ASSERT_EQ(grid.Rows().size(), 1u);
  TMonthSlots expected{};
  expected[2] = 10;
  // Index 2, two months back, is the only slot filled. The second invoice of that month does not
  // change it, and the cached one of last month leaves index 1 at 0.
  EXPECT_EQ(grid.Rows()[0].months, expected);
  EXPECT_EQ(grid.vsList->horizontalHeaderItem(12)->text(), today.toString("yy.MM"));

  boxes.Clear();
  // Slots count backwards while columns run forwards, so slot 2 is column 12 - 2 = 10. The month
  // already has an invoice, and the double click asks nothing.
  grid.CellDoubleClicked(0, 10);  // two months ago: green
  EXPECT_TRUE(boxes.Texts().isEmpty());
  const int cachedBefore = CachedInvoices();
  // Answers yes to the question, which is asked before a missing invoice is built.
  boxes.Script({true});
  grid.CellDoubleClicked(0, 12);  // this month
  EXPECT_EQ(boxes.Texts(BoxKind::Question), QStringList{"Biztosan pótolni szeretné a számlát?"});
  EXPECT_EQ(CachedInvoices(), cachedBefore + 1) << boxes.Texts().join('|').toStdString();
  EXPECT_GT(grid.LastSupplementId(), 0);

  // A build whose reads fail says so and stores nothing.
  db->Exec("RENAME TABLE package_type TO package_type_gone");
  boxes.Clear();
  boxes.Script({true});
  // Column 11 is last month: it has a cached invoice but no issued one, so it still counts as
  // missing and the build is started.
  grid.CellDoubleClicked(0, 11);
  // The table gets its name back before the results are checked, because the tests after this one
  // need it.
  db->Exec("RENAME TABLE package_type_gone TO package_type");
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
  EXPECT_EQ(CachedInvoices(), cachedBefore + 1);
}

// A suspended contract's invoice carries the suspension fee of its kind and
// the place text; a contract-free one the zero period and its remark.
TEST_F(InvFormTest, ThePreparedInvoiceOfASuspendedContract) {
  // The fee is a percentage here: with SzolgSuspendKind 3, suspend_price 20 of the price 5000
  // gives 5000 * 20 / 100 = 1000, the amount checked below.
  db->Exec("UPDATE package_type SET price = 5000, suspend_price = 20 WHERE package_id = 1");
  // The semicolon in the address must come out as a space in the place text of the line.
  db->Exec("UPDATE locations SET status = 'suspend', address = 'Kert u. 1;A' WHERE location_id = 1");
  settings->GetSetting(QStringLiteral("SzolgSuspendKind")).SetValue(QStringLiteral("3"));
  settings->GetSetting(QStringLiteral("InstallPlaceOnInvoice")).SetValue(QStringLiteral("1"));
  // Works on the data layer directly, with no window: load the contracts, fill in a request,
  // prepare the invoice.
  TSingleInvoices data(*handler);
  std::vector<TPackageObj> contracts;
  ASSERT_TRUE(data.LoadContracts(1, contracts));
  ASSERT_EQ(contracts.size(), 1u);
  EXPECT_EQ(contracts[0].Suspended, 1);
  TSingleInvoiceRequest request;
  request.clientId = 1;
  request.contract = contracts[0];
  request.issue = request.due = request.performance = kToday;
  request.periodStart = QDate(2026, 3, 1);
  request.periodEnd = QDate(2026, 3, 31);
  QString error;
  auto invoice = data.Prepare(request, error);
  ASSERT_TRUE(invoice) << error.toStdString();
  ASSERT_EQ(invoice->ItemCount(), 1);  // no package line without PackageOnSuspend
  const TInvItem* fee = invoice->GetItem(0);
  EXPECT_EQ(fee->FPackageId, kPackageSuspended);
  EXPECT_EQ(fee->FDays, 1);
  EXPECT_EQ(fee->FItemType, 1);
  EXPECT_DOUBLE_EQ(fee->FExtraPrice, 1000);
  EXPECT_EQ(fee->FSpecialText, QStringLiteral(" (Kert u. 1 A) "));

  // Everything else in the request stays, the contract included. The flag alone must give location
  // -1, the zero period and no lines.
  request.contractFree = true;
  // The assignment destroys the first invoice and the line that fee points to, so the checks on
  // fee have to come before it.
  invoice = data.Prepare(request, error);
  ASSERT_TRUE(invoice);
  EXPECT_EQ(invoice->TextAt(short_col::kLocationId), "-1");
  EXPECT_EQ(invoice->TextAt(short_col::kPeriodStart), "1899-12-30");
  EXPECT_EQ(invoice->ItemCount(), 0);
  EXPECT_EQ(invoice->GetComment(0), QStringLiteral("A számla nem szerződés alapján készült"));
}

TEST(TetelEditFormTest, PriceGrossVatRulesPeekAndChecks) {
  MessageBoxRecorder boxes;
  TInvItem item(0, 2);
  item.FUnitPrice = 1000;
  item.FVatRate = 27;
  item.FComment = QStringLiteral("régi");
  // The phone lookup of the test: client 5 has numbers in two lists, and other ids give an empty
  // text.
  TTetelEditForm form([](int id) { return id == 5 ? PhoneNumbersText("1;2", "3") : QString(); });
  form.LoadItem(item, 0);
  EXPECT_EQ(form.lBrutto->text(), QStringLiteral("(bruttó: 1270 Ft)"));
  // Entering the gross amount works back to the net price: 1270 / 1.27 = 1000.
  form.edBrutto->setValue(1270);
  EXPECT_DOUBLE_EQ(AmountTextToFloat(form.edPrice->text()), 1000);
  // A new VAT rate keeps the gross amount and changes the net price: 1270 / 1.05 = 1209.52,
  // written with a decimal comma.
  form.edAFA->setValue(5);
  EXPECT_EQ(form.edPrice->text(), QStringLiteral("1209,52"));

  // Below the purchase price the field turns orange.
  form.LoadItem(item, 1500);
  form.edPrice->setText(QStringLiteral("1200"));
  EXPECT_TRUE(form.PriceIsMarked());
  // A price equal to the purchase price is not below it, so the mark goes away at 1500.
  form.edPrice->setText(QStringLiteral("1500"));
  EXPECT_FALSE(form.PriceIsMarked());

  // A Shift-press shows the purchase price until the release; a plain click keeps a typed price.
  form.edPrice->setText(QStringLiteral("1300"));
  const QPointF at(5, 5);
  // The mouse events are built and sent directly to the field, so the test needs neither a real
  // pointer nor a visible window.
  QMouseEvent shiftPress(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(form.edPrice, &shiftPress);
  EXPECT_EQ(form.edPrice->text(), QStringLiteral("1500"));
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(form.edPrice, &release);
  EXPECT_EQ(form.edPrice->text(), QStringLiteral("1300"));
  // The typed price now differs from the 1300 kept during the peek. If a plain press or release
  // put the kept price back, 1300 would show instead of 1400.
  form.edPrice->setText(QStringLiteral("1400"));
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.edPrice, &press);
  QApplication::sendEvent(form.edPrice, &release);
  EXPECT_EQ(form.edPrice->text(), QStringLiteral("1400"));

  // The phone numbers replace the comment; none leave it.
  form.btnClientPhoneNumbersClick();
  EXPECT_EQ(form.meComment->toPlainText(), QStringLiteral("régi"));
  // Client 6 has no numbers, so the lookup returns an empty text and the old comment must survive.
  form.FClientId = 6;
  form.btnClientPhoneNumbersClick();
  EXPECT_EQ(form.meComment->toPlainText(), QStringLiteral("régi"));
  form.FClientId = 5;
  form.btnClientPhoneNumbersClick();
  // The semicolons of the first list and the break between the two lists both become a comma and a
  // space.
  EXPECT_EQ(form.meComment->toPlainText(), QStringLiteral("1, 2, 3"));

  // The OK checks in their order.
  form.edPrice->setText(QStringLiteral("x"));
  form.btnOkClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"Az árat nem jól adta meg!"});
  // The result is still 0 because the refused OK did not accept the dialog.
  EXPECT_EQ(form.result(), 0);
  // A decimal comma is valid input, so this price passes the check that stopped "x".
  form.edPrice->setText(QStringLiteral("12,5"));
  form.edDB->setValue(0);  // quantity 0 passes: the window drops the line
  form.btnOkClick();
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
}
