// The receivables window offscreen on a real server: the ageing boundaries,
// the order of amount texts, the issued view's kind boxes, the columns and
// totals, the ageing panel, the reload on the current-accounts window's
// messages, the drag payload (normal invoices only) and the settlement's
// "prepared for dragging" entry through the main window's registration.
#include "accounts/KintlevosegekForm.h"
#include "accounts/AccountsWindows.h"
#include "accounts/NotificationsForm.h"
#include "ui/MainForm.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTest>

#include "data/accounts/Receivables.h"
#include "tests/data/ReceivablesFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

TEST(KintlevosegekRules, AgeingBoundaries) {
  const QDate today(2026, 12, 16);
  // Pairs on both sides of each limit: due today is still category 1, 30 days past is 2 and 31 is
  // 3, and so on up to 361, where the last category begins and has no upper end.
  const struct {
    int daysPast;
    int category;
  } cases[] = {{-5, 1}, {0, 1},   {1, 2},   {30, 2},  {31, 3},  {60, 3},  {61, 4},
               {90, 4}, {91, 5}, {180, 5}, {181, 6}, {360, 6}, {361, 7}, {2000, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(AgeingCategory(100, today.addDays(-c.daysPast), today), c.category) << c.daysPast;
    // The open amount is looked at before the date, so a paid or overpaid invoice has category 0
    // however old it is.
    EXPECT_EQ(AgeingCategory(0, today.addDays(-c.daysPast), today), 0) << "nothing open, no category";
    EXPECT_EQ(AgeingCategory(-50, today.addDays(-c.daysPast), today), 0);
  }
  EXPECT_EQ(AgeingColour(1), QColor(158, 232, 30));
  EXPECT_EQ(AgeingColour(7), QColor(255, 0, 68));
  // Category 0 has no colour of its own; the invalid QColor is how a caller can tell.
  EXPECT_FALSE(AgeingColour(0).isValid());
}

TEST(KintlevosegekRules, AmountTextsSortByAmount) {
  // Texts that hold an amount compare by value: as plain text "9 Ft" would come after "10 Ft", and
  // "999,99 Ft" after "1 000,00 Ft". Names such as Béla and Anna compare as words.
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"9 Ft", "10 Ft", -1},           {"10 Ft", "9 Ft", 1},          {"9,00 Ft", "10,00 Ft", -1},
               {"1 234,00 Ft", "1 500,00 Ft", -1}, {"999,99 Ft", "1 000,00 Ft", -1}, {"5,00 Ft", "5,00 Ft", 0},
               {"9", "10", -1},                 {"-3", "2", -1},               {"Béla", "Anna", 1}};
  for (const auto& c : cases) {
    const int got = CompareCellTexts(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    // Just the sign of the result has a meaning, so it is reduced to -1, 0 or 1 before the
    // comparison.
    EXPECT_EQ(got < 0 ? -1 : (got > 0 ? 1 : 0), c.order) << c.a << " / " << c.b;
  }
}

// A sort makes each cell's key once: keys compare as the texts do, in the
// program's locale and in the C locale alike.
TEST(KintlevosegekRules, CellKeysOrderAsTheirTexts) {
  // The cells are chosen to be hard to order: a null string, control characters, accents in
  // composed and decomposed form, numbers, amounts and dates, and a character outside the basic
  // plane. Hungarian sorts "cs" as a letter after "c", so csak and cukor can change places between
  // the two locales.
  const QStringList cells = {QString(), QStringLiteral("\x01"), QStringLiteral("a\x01"), QStringLiteral("a"),
                             QStringLiteral("A"), QStringLiteral("Ágnes"), QStringLiteral("Béla"),
                             QStringLiteral("csak"), QStringLiteral("cukor"), QStringLiteral("ö"),
                             QStringLiteral("o\u0308"), QStringLiteral("2024/000123"), QStringLiteral("KE-2024/7"),
                             QStringLiteral("9"), QStringLiteral("-3"), QStringLiteral("10"),
                             QStringLiteral("9,00 Ft"), QStringLiteral("1 234,50 Ft"), QStringLiteral("2024.03.05"),
                             QString(QChar(0xE000)), QString(QChar(0xFFFD)), QString::fromUtf8("\xF0\x9F\x98\x80")};
  for (const QLocale& locale : {QLocale(QLocale::Hungarian, QLocale::Hungary), QLocale::c()}) {
    // The default has to be set before the collator is made, because a QCollator without arguments
    // takes the default locale at construction.
    QLocale::setDefault(locale);
    const QCollator collator;
    for (const QString& a : cells)
      for (const QString& b : cells) {
        // All 22 cells are compared with each other in both directions and with themselves, 484
        // pairs for each locale, so a key order that is not symmetric would show too.
        const int texts = CompareCellTexts(a, b);
        const int keys = CompareCellKeys(CellOrderKey(a, &collator), CellOrderKey(b, &collator));
        EXPECT_EQ(keys < 0 ? -1 : (keys > 0 ? 1 : 0), texts < 0 ? -1 : (texts > 0 ? 1 : 0))
            << locale.name().toStdString() << ": " << a.toStdString() << " / " << b.toStdString();
      }
  }
  // The default locale belongs to the whole process, so it is put back for the tests that follow.
  QLocale::setDefault(QLocale::c());
}

TEST(KintlevosegekRules, NumbersAndPaymentSums) {
  // The serial is padded to six digits after the year, with P for kind 1 and K for kind 2. A
  // stored number that is not empty is returned as it stands and the other values are ignored.
  EXPECT_EQ(InvoiceNumberText(0, QDate(2024, 3, 1), 123, {}), "2024/000123");
  EXPECT_EQ(InvoiceNumberText(1, QDate(2024, 3, 1), 7, {}), "P2024/000007");
  EXPECT_EQ(InvoiceNumberText(2, QDate(2024, 3, 1), 7, {}), "K2024/000007");
  EXPECT_EQ(InvoiceNumberText(0, QDate(2024, 3, 1), 7, "KE-2024/7"), "KE-2024/7");
  // Each line adds the amount before "Ft" in its brackets: 1000 + 250 = 1250. A line without a
  // readable number adds nothing, and both kinds of line end are accepted.
  EXPECT_EQ(SumPaymentsText("2024.03.01 (1000 Ft), Átutalás\n2024.03.05 (250 Ft), Készpénz"), 1250);
  EXPECT_EQ(SumPaymentsText("2024.03.01 (1000.00 Ft), Átutalás\r\nnincs szám (x Ft)"), 1000);
  EXPECT_EQ(SumPaymentsText(""), 0);
}

class KintlevosegekTest : public test::IssuedDocTest {
 protected:
  void SetUp() override {
    IssuedDocTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The shared settings are a plain pointer to an object that this fixture owns, so TearDown
    // clears it before the base fixture releases the settings.
    SetSharedSettings(settings.get());
    today = QDate::currentDate();
  }
  void TearDown() override {
    // Must come before the base TearDown, or the shared pointer would outlive the settings.
    SetSharedSettings(nullptr);
    IssuedDocTest::TearDown();
  }
  // The caller owns the window, so it is gone when the test body ends and before TearDown. Add the
  // documents first, because the list is loaded here.
  std::unique_ptr<TKintlevosegekForm> Window() {
    auto w = std::make_unique<TKintlevosegekForm>(*handler, true);
    // Closing must not delete the window, since the unique_ptr will do so.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QApplication::processEvents();
    w->tLoadStartTimer();
    return w;
  }
  // This just fills the structure; the test may still set flags such as storno or type and then
  // inserts it with Add. A negative dueDaysPast gives a due date in the future.
  test::IssuedDoc Doc(int serial, int total, int paid, int dueDaysPast) {
    test::IssuedDoc d;
    d.serial = serial;
    d.total = total;
    d.paid = paid;
    d.issued = d.service = today.toString(Qt::ISODate);
    d.due = today.addDays(-dueDaysPast).toString(Qt::ISODate);
    return d;
  }
  // The serials listed, in the list's order.
  QStringList Listed(TKintlevosegekForm& w) {
    // Read through the view's model, so the result follows the sort order, unlike FRows.
    QStringList serials;
    for (int i = 0; i < w.vsList->model()->rowCount(); ++i) serials << QString::number(SerialAt(w, i));
    return serials;
  }
  int SerialAt(TKintlevosegekForm& w, int line) {
    return IntAt(w.RowOfNode(w.vsList->model()->index(line, 0)), receivable_col::Serial);
  }
  TMySQLRow* RowOfSerial(TKintlevosegekForm& w, int serial) {
    // The pointer belongs to FRows, so tests fetch it again after each reload; null means that the
    // document was not loaded.
    for (const auto& r : w.FRows)
      if (IntAt(r.get(), receivable_col::Serial) == serial) return r.get();
    return nullptr;
  }
  void Focus(TKintlevosegekForm& w, int serial) {
    // If the serial is not listed the current row stays as it was.
    for (int i = 0; i < w.vsList->model()->rowCount(); ++i)
      if (SerialAt(w, i) == serial) w.vsList->setCurrentIndex(w.vsList->model()->index(i, 0));
  }
  void Receivables(TKintlevosegekForm& w) {
    // Checking the button in code emits no click, so the handler is called directly to switch the
    // view and load it.
    w.rbKintlevosegek->setChecked(true);
    w.rbKintlevosegekClick();
  }
  // The ageing box is the window's tick's to enable: a tick that came while
  // the issued view was shown left it disabled until the next one.
  bool AgeingBoxEnabled(TKintlevosegekForm& w) {
    // Waits up to two seconds with the event loop running, so that the window's timer can enable
    // the box. It matters because click() on a disabled box does nothing.
    return QTest::qWaitFor([&w] { return w.chkKorositas->isEnabled(); }, 2000);
  }
  QDate today;
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues userValues;
};

TEST_F(KintlevosegekTest, IssuedViewKindBoxes) {
  // One document of each kind, so the row count of a case tells which kinds were let through: 4
  // with every box ticked, 1 with a single one, 0 with none.
  Add(Doc(1, 1000, 0, 0));
  test::IssuedDoc storno = Doc(2, -1000, 0, 0);
  storno.storno = 1;
  Add(storno);
  test::IssuedDoc receipt = Doc(3, 500, 500, 0);
  receipt.type = 1;
  Add(receipt);
  test::IssuedDoc correction = Doc(4, -200, 0, 0);
  correction.correction = 1;
  Add(correction);
  auto w = Window();
  EXPECT_EQ(w->FMode, TKintlevosegekForm::kIssued);
  EXPECT_EQ(Listed(*w), QStringList{"1"});  // "No" alone at first
  const struct {
    bool normal, storno, receipts, corrections;
    int rows;
  } cases[] = {{false, false, false, false, 0}, {true, true, true, true, 4}, {false, true, false, false, 1},
               {false, false, true, false, 1}, {false, false, false, true, 1}};
  for (const auto& c : cases) {
    // setChecked changes the boxes without loading; the list is first read again at the clicks
    // below, when all four states are in place.
    w->chkNormal->setChecked(c.normal);
    w->chkStorno->setChecked(c.storno);
    w->chkNyugta->setChecked(c.receipts);
    w->chkKorrekcios->setChecked(c.corrections);
    w->chkNormal->click();
    w->chkNormal->click();  // a box's click reloads; two keep its state
    EXPECT_EQ(int(w->FRows.size()), c.rows) << c.normal << c.storno << c.receipts << c.corrections;
  }
}

TEST_F(KintlevosegekTest, ColumnsTextsAndTotals) {
  // 12700 gross with 2700 paid leaves 10 000 open, and the item's 10 000 net at 27 percent makes
  // up the same 12700. The due date three days ago is used later for the ageing text.
  const int id = Add(Doc(12, 12700, 2700, 3));
  Item(id, "Internet", 10000, 27, "61.10");
  test::IssuedDoc receipt = Doc(13, 500, 500, 0);
  receipt.type = 1;
  receipt.payer = 1;
  Add(receipt);
  auto w = Window();
  ASSERT_EQ(w->ColumnCount(), 35);
  EXPECT_EQ(w->vsList->model()->headerData(4, Qt::Horizontal).toString(), "Kintlévőség");
  EXPECT_EQ(w->vsList->model()->headerData(34, Qt::Horizontal).toString(), "ÁFA tartalom 5%");
  // Column 0 holds the row's id for the program's use and is not shown to the operator.
  EXPECT_TRUE(w->vsList->isColumnHidden(0));
  TMySQLRow* row = RowOfSerial(*w, 12);
  ASSERT_NE(row, nullptr);
  const QString year = QString::number(today.year());
  EXPECT_EQ(w->CellText(row, 1), today.addDays(-3).toString("yyyy.MM.dd"));  // a date, without a time
  EXPECT_EQ(w->CellText(row, 2), year + "/000012");
  EXPECT_EQ(w->CellText(row, 3), "Kiss Anna\r\n1111 Budapest\r\nFő u. 1.");
  EXPECT_EQ(w->CellText(row, 4), "10 000,00 Ft");
  EXPECT_EQ(w->CellText(row, 7), "12 700,00 Ft");
  EXPECT_EQ(w->CellText(row, 11), "2 700,00 Ft");
  EXPECT_EQ(w->CellText(row, 12), "n/a");
  EXPECT_EQ(w->CellText(row, 25), "nincs");
  EXPECT_EQ(w->CellText(row, 27), "10 000,00 Ft");
  EXPECT_EQ(w->CellText(row, 28), "2 700,00 Ft");
  EXPECT_EQ(w->CellText(row, 16), "");  // items not asked for
  // Issued totals over the kind-0 rows: net, gross, rounding.
  EXPECT_EQ(w->Label10->text(), "10 000,00");
  EXPECT_EQ(w->Label11->text(), "(br.: 12 700,00 Ft)");
  EXPECT_EQ(w->Label1->text(), "(Kerekítés: 0 Ft)");

  w->chkNyugta->click();
  w->chkLoadInvItems->click();
  // Both clicks loaded the list anew, so the row found earlier must not be used any more and is
  // looked up again.
  row = RowOfSerial(*w, 12);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(w->CellText(row, 16), "61.10");
  TMySQLRow* doc = RowOfSerial(*w, 13);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(w->CellText(doc, 2), "P" + year + "/000013");
  EXPECT_EQ(w->CellText(doc, 6), "Nyugta");
  // A receipt has no text in column 11; its 500 appears in column 22, and its row is written in
  // blue.
  EXPECT_EQ(w->CellText(doc, 11), "");
  EXPECT_EQ(w->CellText(doc, 22), "500,00 Ft");
  EXPECT_EQ(w->RowTextColour(doc), QColor(0, 0, 255));

  // Receivables: the gross open sum of the period, the other totals hidden.
  Receivables(*w);
  EXPECT_EQ(w->FMode, TKintlevosegekForm::kReceivables);
  EXPECT_EQ(w->Label10->text(), "br. 10 000,00");
  EXPECT_TRUE(w->Label11->isHidden());
  // A filter narrows the list, never the total.
  w->chkPayMode4->setChecked(true);
  // Nothing matches this pay mode, so the list is empty while the label keeps the open sum of the
  // whole period.
  w->ReloadNow();
  EXPECT_EQ(w->FRows.size(), 0u);
  EXPECT_EQ(w->Label10->text(), "br. 10 000,00");
  w->chkPayMode4->setChecked(false);
  w->ReloadNow();
  row = RowOfSerial(*w, 12);
  ASSERT_NE(row, nullptr);
  // In the issued view this column said n/a; here three days past due falls into category 2, up to
  // 30 days.
  EXPECT_EQ(w->CellText(row, 12), "Lejárt (30 napon belüli)");
  // The periodic tick is called directly because it writes the status bar and enables or disables
  // the boxes for the current view.
  w->ControlTick();
  EXPECT_EQ(w->sbMain->currentMessage(), "1 db számla/bizonylat látható a listában.");
  EXPECT_FALSE(w->chkStorno->isEnabled());
  EXPECT_TRUE(w->chkKorositas->isEnabled());
}

TEST_F(KintlevosegekTest, AgeingPanelSumsTheSevenCategories) {
  // The days lie on both sides of each limit and the amount is 1000 + days, so every sum shows
  // which documents went into it: category 2 is 1001 + 1030 = 2031 and category 6 is 1181 + 1360 =
  // 2541.
  const int days[] = {0, 1, 30, 31, 60, 61, 90, 91, 180, 181, 360, 361};
  int serial = 100;
  for (int d : days) Add(Doc(++serial, 1000 + d, 0, d));
  Add(Doc(++serial, 5000, 5000, 400));  // paid: not listed
  auto w = Window();
  Receivables(*w);
  ASSERT_EQ(w->FRows.size(), 12u);
  w->vsList->header()->setSortIndicator(2, Qt::AscendingOrder);
  // Asserted because the click on the next line would have no effect while the box is disabled.
  ASSERT_TRUE(AgeingBoxEnabled(*w));
  w->chkKorositas->click();
  EXPECT_TRUE(w->pnlKorositas->isVisible());
  const char* sums[] = {"1 000 Ft", "2 031 Ft", "2 091 Ft", "2 151 Ft", "2 271 Ft", "2 541 Ft", "1 361 Ft"};
  // The labels count from 0 and the categories from 1, hence k + 1 in the message.
  for (int k = 0; k < 7; ++k) EXPECT_EQ(w->lKorositas[k]->text(), sums[k]) << k + 1;
  // The total is the sum of the seven labels above; the paid document adds nothing to it.
  EXPECT_EQ(w->lKorositasOsszes->text(), "13 446 Ft");
  // Sorted by category, not due first; the rows take their category's colour.
  const QStringList order = Listed(*w);
  EXPECT_EQ(order.first(), "101");
  EXPECT_EQ(order.last(), "112");
  TMySQLRow* oldest = RowOfSerial(*w, 112);
  EXPECT_EQ(w->RowBackground(oldest, false), QColor(255, 0, 68));
  // With the second argument true the category colour is darkened by bit masks: red 255 & 166 =
  // 166 and blue 68 & 240 = 64.
  EXPECT_EQ(w->RowBackground(oldest, true), QColor(255 & 166, 0, 68 & 240));
  // The issued view has no ageing: the tick hides the panel.
  w->rbSzamlak->click();
  // The tick is what clears the box and hides the panel after the view has changed, so it is
  // called by hand instead of waiting for the timer.
  w->ControlTick();
  EXPECT_FALSE(w->chkKorositas->isChecked());
  EXPECT_FALSE(w->pnlKorositas->isVisible());
}

TEST_F(KintlevosegekTest, ObserverMessagesReload) {
  auto w = Window();
  // Status 0 is needed for any reload. Kind 0 reloads both views, kind 2 just the receivables, and
  // kind 1 does not reload the issued view.
  const struct {
    bool receivablesView;
    quint8 kind, status;
    bool reloads;
  } cases[] = {{false, 0, 0, true}, {false, 0, 1, false}, {false, 2, 0, false}, {false, 1, 0, false},
               {true, 2, 0, true},  {true, 0, 0, true},   {true, 2, 2, false}};
  for (const auto& c : cases) {
    // The view is switched only when it differs, and the counter is read afterwards, because
    // switching loads the list by itself.
    if (c.receivablesView != w->rbKintlevosegek->isChecked()) {
      if (c.receivablesView) Receivables(*w);
      else w->rbSzamlak->click();
    }
    const int loads = w->FLoads;
    TFormObserver::Obtain()->Notify(TFormUpdateMessage(c.kind, c.status));
    EXPECT_EQ(w->FLoads, loads + (c.reloads ? 1 : 0)) << int(c.kind) << "/" << int(c.status) << c.receivablesView;
  }
  // A payment announced by the accounts window shows in the list.
  Add(Doc(7, 3000, 0, 0));
  // The document was written straight to the database, so it can be found only if the message made
  // the window read the list again.
  TFormObserver::Obtain()->Notify(TFormUpdateMessage(0, 0));
  EXPECT_NE(RowOfSerial(*w, 7), nullptr);
}

TEST_F(KintlevosegekTest, OnlyNormalInvoicesAreDragged) {
  Add(Doc(1, 4000, 1000, 0));
  test::IssuedDoc storno = Doc(2, -4000, 0, 0);
  storno.storno = 1;
  Add(storno);
  test::IssuedDoc stornoed = Doc(3, 4000, 0, 0);
  // This flag marks an invoice that has been cancelled, as opposed to the storno document itself;
  // neither may be dragged.
  stornoed.stornoed = 1;
  Add(stornoed);
  test::IssuedDoc receipt = Doc(4, 500, 500, 0);
  receipt.type = 1;
  Add(receipt);
  QWidget settlement;
  int asked = 0;
  // The source is shared by all windows and returns a reference that can be assigned. The lambda
  // refers to local variables, so it has to be removed at the end of the test.
  TKintlevosegekForm::SettlementWindowSource() = [&] {
    ++asked;
    return &settlement;
  };
  auto w = Window();
  for (QCheckBox* b : {w->chkStorno, w->chkNyugta}) b->click();
  ASSERT_EQ(w->FRows.size(), 4u);
  for (int serial : {2, 3, 4}) {
    Focus(*w, serial);
    // A refused drag gives no payload and does not start the timer that would bring up the
    // settlement window.
    EXPECT_FALSE(w->vsListStartDrag().has_value()) << serial;
    EXPECT_FALSE(w->tActivateCSVForm->isActive());
  }
  Focus(*w, 1);
  const auto payload = w->vsListStartDrag();
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(payload->FInvoiceNumber, 1);
  EXPECT_EQ(payload->FIssueDate, today);
  // The payload carries what is still open, 4000 - 1000 = 3000, not the invoice total.
  EXPECT_EQ(payload->FOpenAmount, 3000);
  // ToMimeData hands the object over to the caller. Reading it back shows that the amount survives
  // the conversion in both directions.
  std::unique_ptr<QMimeData> mime(payload->ToMimeData());
  EXPECT_EQ(TSzamlaDragObject::FromMimeData(mime.get())->FOpenAmount, 3000);
  EXPECT_TRUE(w->tActivateCSVForm->isActive());
  // A started drag arms a 200 ms timer. Its handler is called directly below, and it asks the
  // source once and shows the window it gets.
  EXPECT_EQ(w->tActivateCSVForm->interval(), 200);
  w->tActivateCSVFormTimer();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(settlement.isVisible());
  // Cleared because the settlement widget and the counter end with this test.
  TKintlevosegekForm::SettlementWindowSource() = nullptr;
}

TEST_F(KintlevosegekTest, MainWindowOpensItAndTheSettlementPreparesItForDragging) {
  Add(Doc(1, 4000, 0, 45));
  // Registrations are static, so those left by other tests are removed first, and the ones made
  // here at the end.
  TMainForm::ClearRegistrations();
  RegisterAccountsWindows();
  {
    TMainForm main;
    // The main window takes over the handler, so from here on the fixture's own is empty and
    // Window() must not be called.
    main.FHandler = std::move(handler);
    main.show();  // a work window shows (and sets itself up) inside a shown main window
    ASSERT_NE(main.ShowWorkWindow("miKintlevosegek"), nullptr);
    TKintlevosegekForm* w = KintlevosegekForm();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->vsList->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(w->rbSzamlak->isChecked());
    // The open window is reused and changed: one row at a time can be selected, which is what a
    // drag carries, and the view changes to the receivables.
    EXPECT_EQ(ShowReceivablesForDrag(main), w);  // the same window, prepared
    EXPECT_EQ(w->vsList->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(w->FMode, TKintlevosegekForm::kReceivables);
    // The period starts on the first day of the previous month; on 15 March that is 1 February.
    // Going to the first of the month before subtracting avoids trouble with months of different
    // length.
    EXPECT_EQ(w->dtpFrom->date(), QDate(today.year(), today.month(), 1).addMonths(-1));
    // FMode alone says which view was chosen; this shows that its rows were really loaded.
    EXPECT_EQ(w->FLoadedMode, TKintlevosegekForm::kReceivables);
    // The toolbar's "Értesítések" opens the notifications.
    main.ApplyMenuRights();
    auto* toolbarButton = main.findChild<QToolButton*>("btnErtesitesek");
    ASSERT_NE(toolbarButton, nullptr);
    toolbarButton->click();
    EXPECT_NE(NotificationsForm(), nullptr);
    EXPECT_EQ(main.WorkWindow("miErtesitesek"), NotificationsForm());
  }
  // Done after the block, when the main window and its work windows are already destroyed.
  TMainForm::ClearRegistrations();
}

// docs/screenshots: scripts/screenshot --tests docs/screenshots accounts_kintlevosegekform
TEST_F(KintlevosegekTest, DISABLED_Screenshot) {
  // The DISABLED_ prefix keeps this out of normal runs; when it is asked for, the folder for the
  // picture comes from the environment, and without it the test stops before it writes anything.
  const QString folder = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(folder.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  // The days give one document for each of the seven categories, from not yet due to 400 days
  // past. The last one is fully paid, so it does not appear among the receivables.
  const struct {
    const char* name;
    int total, paid, days;
  } docs[] = {{"Kiss Anna", 12700, 0, -5},     {"Nagy Béla", 8890, 2000, 12},  {"Kovács Csaba", 25400, 0, 45},
              {"Szabó Dóra", 6350, 0, 75},     {"Tóth Elemér", 19050, 5000, 120}, {"Horváth Ferenc", 4445, 0, 200},
              {"Varga Gizella", 31750, 0, 400}, {"Molnár Huba", 12700, 12700, 30}};
  int serial = 200;
  for (const auto& d : docs) {
    const int id = Add(Doc(++serial, d.total, d.paid, d.days));
    // The name goes in through SqlText, so accented letters and quotes are put into the statement
    // correctly.
    db->Exec(Sql("UPDATE inv_main_header SET client_name = %1 WHERE inv_id = %2", {SqlText(d.name), id}).text());
    Item(id, "Internet szolgáltatás", d.total / 1.27, 27, "61.10");
  }
  auto w = Window();
  w->resize(1280, 620);
  Receivables(*w);
  ASSERT_TRUE(AgeingBoxEnabled(*w));
  w->chkKorositas->click();
  w->chkLoadInvItems->click();
  w->vsList->header()->setSortIndicator(2, Qt::AscendingOrder);
  // Called directly to apply the ageing again after the item load and the new sort order; another
  // click() would take the tick off.
  w->chkKorositasClick();
  // The columns as an operator widens them (a first showing fits the captions).
  for (int c : {5, 6, 8, 9, 10, 11, 13, 14}) w->vsList->setColumnHidden(c, true);
  const std::pair<int, int> widths[] = {{1, 140}, {2, 95}, {3, 150}, {4, 95}, {7, 115}, {12, 170}, {15, 260}};
  for (const auto& [column, width] : widths) w->vsList->header()->resizeSection(column, width);
  // Gives the event loop time to lay out and paint the new column widths before the window is
  // grabbed.
  QTest::qWait(100);
  EXPECT_TRUE(w->grab().save(QDir(folder).filePath("receivables-ageing.png")));
}

}  // namespace
