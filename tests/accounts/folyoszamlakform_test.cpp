// The current-accounts window offscreen on a real server: the client list
// (its texts, notes, filters, the three-character rule with the statement
// counter), the entry points (never another client's account), the quick
// pay-in and barcode failures, and the account page (the invoice tree with
// its children and colours, the details of a storno invoice, the enabling of
// a negative-total invoice, the portal link, the VoIP months menu).
#include "accounts/FolyoSzamlakForm.h"
#include "accounts/AccountsWindows.h"
#include "ui/MainForm.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>

#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/accounts/Receivables.h"
#include "tests/ui/MemoryUserValues.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"

using namespace ledvik;

namespace {

TEST(FolyoSzamlakRules, PayInNumbersAndBarcodes) {
  struct Case { const char* text; int year, serial; } const payIns[] = {
      {"2023/123", 2023, 123}, {"2023000123", 2023, 123}, {" 2023 / 123 ", 2023, 123}, {"1234", 0, 0},
      {"2023/abc", 2023, 0},   {"abcd12", 0, 12}};
  for (const Case& c : payIns) {
    int year = -1, serial = -1;
    ParsePayInNumber(QString::fromLatin1(c.text), year, serial);
    EXPECT_EQ(year, c.year) << c.text;
    EXPECT_EQ(serial, c.serial) << c.text;
  }
  int year = -1, serial = -1;
  EXPECT_FALSE(ParseBarcode("202300012", year, serial));  // 9 characters
  EXPECT_TRUE(ParseBarcode("2023000123", year, serial));
  EXPECT_EQ(year, 2023);
  EXPECT_EQ(serial, 123);
  EXPECT_TRUE(ParseBarcode("20230000001234XYZ", year, serial));
  EXPECT_EQ(serial, 1234);
}

TEST(FolyoSzamlakRules, NoteTexts) {
  struct Case { const char* states; const char* omit; const char* einv; const char* note; } const cases[] = {
      {"disabled,suspend", "0,0", "0,0", "Kikapcsolt\r\nSzüneteltetés\r\n"},
      {"suspend,disabled,suspend", "", "", "Kikapcsolt\r\nSzüneteltetés\r\n"},
      {"installed", "1", "1", "Számlázás felfüggesztve.\r\nTávszámlás.\r\n"},
      {"installed", "1,0", "0", ""},  // a list over several contracts reads as no integer
      {"resigned", "0", "0", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClientNoteText(c.states, c.omit, c.einv), QString::fromUtf8(c.note)) << c.states;
}

TEST(FolyoSzamlakRules, PortalHashIsUpperCaseMd5OfTheMoment) {
  const QDateTime at(QDate(2024, 3, 1), QTime(10, 5, 7));
  const QString expected =
      QString::fromLatin1(QCryptographicHash::hash("2024-03-01 10:05:07-7-abcDEF2345", QCryptographicHash::Md5)
                              .toHex()
                              .toUpper());
  EXPECT_EQ(TFolyoSzamlakPage::PortalHash(at, 7, "abcDEF2345"), expected);
}

class FolyoSzamlakTest : public test::PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"inv_header_items", "cip_login_hashes", "locations_opts", "inv_locations", "city_db"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    for (const char* t : {"voip_cdr_2301", "voip_cdr_2302", "voip_cdr_2303", "voip_cdr_2304", "voip_cdr_2305",
                          "voip_cdr_2306", "voip_cdr_2307", "voip_cdr_2312"})
      db->Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QString::fromLatin1(t)));
    settings->SetSessionValue(QStringLiteral("userrights"), QStringLiteral("XQ"), true);
    SetSharedSettings(settings.get());
    Setting("notice_outdate_limit", "0");
    // Kiss Anna (1): opening -500, 1000 overdue; Nagy Béla (2): nothing;
    // Kovács Csaba (3): two contracts, disabled and suspended.
    Client(1, "Kiss Anna");
    Client(2, "Nagy Béla");
    Client(3, "Kovács Csaba");
    db->Exec("INSERT INTO client_info (client_id, client_brought) VALUES (1, -500)");
    Invoice({.payer = 1, .serial = 1, .total = 1000, .issued = "2024-01-05", .due = "2024-01-20"});
    db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, status) VALUES "
             "(31, 3, 'SZ-31', 'disabled'), (32, 3, 'SZ-32', 'suspend')");
  }
  void TearDown() override {
    SetSharedSettings(nullptr);
    PaymentTest::TearDown();
  }
  std::unique_ptr<TFolyoSzamlakForm> Window(bool loadAll) {
    WriteUserValue(QStringLiteral("FolyoSzamlak_LoadAllCheckbox"), loadAll ? "1" : "0");
    auto w = std::make_unique<TFolyoSzamlakForm>(*handler);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // The tests run the window's tick themselves: on a busy machine the timer
    // would otherwise write the status line while the window is still showing.
    w->ControlHandlerTimer->stop();
    w->show();
    QApplication::processEvents();
    w->tLoadStartTimer();
    return w;
  }
  // The list's cell of a client, by column caption.
  QString Cell(TFolyoSzamlakForm& w, int clientId, int column) {
    for (const auto& r : w.FRows)
      if (r->GetField(0)->AsInteger() == clientId) return w.CellText(r.get(), column);
    return QStringLiteral("<none>");
  }
  QStringList ListedIds(TFolyoSzamlakForm& w) {
    QStringList ids;
    for (const auto& r : w.FRows) ids << r->GetField(0)->AsString();
    return ids;
  }
  void Type(TFolyoSzamlakForm& w, const QString& text) {
    w.pSearch->show();
    w.edSearch->setText(text);
    w.ApplyFilter();
  }
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues userValues;
};

TEST_F(FolyoSzamlakTest, ListShowsBalancesNotesAndFilters) {
  auto w = Window(true);
  ASSERT_EQ(ListedIds(*w), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(Cell(*w, 1, 5), "-1500");
  EXPECT_EQ(Cell(*w, 1, 6), "1500");  // 1000 overdue, opening -500
  EXPECT_EQ(Cell(*w, 2, 5), "0");     // no balance row counts
  EXPECT_EQ(Cell(*w, 2, 6), "0");
  EXPECT_EQ(Cell(*w, 3, 7), "Kikapcsolt\r\nSzüneteltetés\r\n");
  EXPECT_EQ(Cell(*w, 3, 7), "Kikapcsolt\r\nSzüneteltetés\r\n");  // cached after its row left the flags
  EXPECT_EQ(Cell(*w, 3, 11), "SZ-31,SZ-32");
  EXPECT_EQ(Cell(*w, 1, 9), "NK1");
  EXPECT_EQ(w->RowColour(w->FRows[0].get()), QColor(0xFF, 0, 0));  // overdue
  EXPECT_EQ(w->sbMain->currentMessage(), QString());
  w->ControlHandlerTick();
  EXPECT_EQ(w->sbMain->currentMessage(), "3 db ügyfél látható a listában.");

  // Overdue only: the client without a balance row goes.
  w->chkShowDeleted->setChecked(true);
  w->chkShowDeletedClick();
  EXPECT_EQ(ListedIds(*w), QStringList{"1"});
  w->chkShowDeleted->setChecked(false);
  // "Lejárt tartozás": 1 day for an empty field, by pay mode.
  w->chkLejart->setChecked(true);
  w->edLejartNap->setValue(0);
  w->chkShowDeletedClick();
  EXPECT_EQ(ListedIds(*w), QStringList{"1"});  // no pay-mode row: the default (0, "Átutalás")
  w->cbFizMod->setCurrentIndex(2);
  EXPECT_TRUE(w->tReload->isActive() || w->edLejartNap->value() == 0);
  w->chkShowDeletedClick();
  EXPECT_TRUE(ListedIds(*w).isEmpty());
  db->Exec("INSERT INTO inv_locations (original_client_id, paymode) VALUES (1, 3)");
  w->chkShowDeletedClick();
  EXPECT_EQ(ListedIds(*w), QStringList{"1"});  // "Csop. besz." is pay mode 3
  // Typing several digits reloads once, after the last one.
  w->edLejartNap->setValue(1);
  w->edLejartNap->setValue(12);
  EXPECT_TRUE(w->tReload->isActive());
}

TEST_F(FolyoSzamlakTest, ShortSearchRunsNoQueryAndTheThirdCharacterLoads) {
  auto w = Window(false);
  EXPECT_TRUE(w->FRows.empty());
  EXPECT_FALSE(w->pStartFilter->isHidden());
  const qint64 before = conn.StatementCount();
  Type(*w, "KI");
  EXPECT_EQ(conn.StatementCount(), before);
  EXPECT_TRUE(w->FRows.empty());
  EXPECT_FALSE(w->pStartFilter->isHidden());
  Type(*w, "KIS");
  EXPECT_GT(conn.StatementCount(), before);
  EXPECT_EQ(ListedIds(*w), QStringList{"1"});
  EXPECT_TRUE(w->pStartFilter->isHidden());
  // A typed "%" is a percent sign, not every client.
  Type(*w, "");
  EXPECT_TRUE(w->FRows.empty());
  boxes.Clear();
  Type(*w, "%%%");
  EXPECT_TRUE(w->FRows.empty());
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{"A keresés nem hozott eredményt!"});
}

TEST_F(FolyoSzamlakTest, EntryPointsOpenOnlyTheClientAskedFor) {
  auto w = Window(false);
  Type(*w, "KIS");
  ASSERT_EQ(ListedIds(*w), QStringList{"1"});
  // Nagy Béla is not loaded: the list loads him, and his account opens.
  w->OpenClient(2);
  EXPECT_EQ(w->PageControl1->currentWidget(), w->tsData);
  EXPECT_EQ(w->FSelectedId, 2);
  EXPECT_TRUE(w->windowTitle().startsWith("Folyószámlák [Nagy Béla")) << w->windowTitle().toStdString();
  // A client that does not exist: a message, no account of anyone.
  boxes.Clear();
  w->OpenClient(999);
  EXPECT_EQ(w->PageControl1->currentWidget(), w->tsList);
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{"Az ügyfél nem található a listában!"});
  EXPECT_EQ(w->windowTitle(), "Folyószámlák");

  // A barcode of 9 characters: the error box; 10 of an unknown invoice: nothing.
  boxes.Clear();
  w->OpenByBarcode("202400001");
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"A beolvasott vonalkód nem megfelelő (202400001)!"});
  boxes.Clear();
  w->OpenByBarcode("2024000099");
  EXPECT_TRUE(boxes.Texts().isEmpty());
  EXPECT_EQ(w->PageControl1->currentWidget(), w->tsList);
  // A known one opens its payer's account, though he is not loaded.
  w->OpenByBarcode("2024000001");
  EXPECT_EQ(w->PageControl1->currentWidget(), w->tsData);
  EXPECT_EQ(w->FSelectedId, 1);

  // Located invoice: the account opens at it.
  w->btnCancelClick();
  w->LocateInvoice(1, 0, QDate(2024, 1, 5));
  w->ShowLocatedInvoice();
  EXPECT_EQ(w->PageControl1->currentWidget(), w->tsData);
  ASSERT_NE(w->AccountPage->SelectedInvoice(), nullptr);
  EXPECT_EQ(w->AccountPage->SelectedInvoice()->FSerial, 1);
}

TEST_F(FolyoSzamlakTest, MainWindowSearchAndScanOpenTheAccount) {
  TMainForm::ClearRegistrations();
  RegisterAccountsWindows();
  {
    TMainForm main;
    main.FHandler = std::move(handler);
    main.edSzamlaszam->setText("2024/000001");
    main.btnSzamlszamSearchClick();
    TFolyoSzamlakForm* w = FolyoSzamlakForm();
    ASSERT_NE(w, nullptr);
    w->tLoadStartTimer();  // a new window's first load opens the located invoice
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsData);
    EXPECT_EQ(w->FSelectedId, 1);
    ASSERT_NE(w->AccountPage->SelectedInvoice(), nullptr);
    EXPECT_EQ(w->AccountPage->SelectedInvoice()->FSerial, 1);
    // Found again while the window is open: straight to the account.
    w->btnCancelClick();
    main.btnSzamlszamSearchClick();
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsData);
    EXPECT_EQ(w->FSelectedId, 1);
    w->btnCancelClick();
    main.FOpenByBarcode("2024000001");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsData);
    EXPECT_EQ(w->FSelectedId, 1);
  }
  TMainForm::ClearRegistrations();
}

TEST_F(FolyoSzamlakTest, QuickPayInOfAShortNumberFails) {
  auto w = Window(true);
  w->edPayIn->setText("1234");
  w->edPayInKeyDown();
  EXPECT_EQ(waitBoxes.texts, QStringList{"HIBA: \r\nSikertelen a számla kifizetése! (1234)"});
  EXPECT_TRUE(w->edPayIn->text().isEmpty());
}

// The full list costs the same few statements whatever the number of
// clients: nothing is read once per row.
TEST_F(FolyoSzamlakTest, FullListTakesFewStatementsWhateverItsLength) {
  auto w = Window(true);
  const auto statements = [&] {
    const qint64 before = conn.StatementCount();
    w->tLoadStartTimer();
    return conn.StatementCount() - before;
  };
  const qint64 few = statements();
  for (int id = 10; id < 40; ++id) {
    Client(id, QStringLiteral("Ügyfél %1").arg(id));
    Invoice({.payer = id, .serial = id, .total = 1000, .issued = "2024-01-05", .due = "2024-01-20"});
    db->Exec(QStringLiteral("INSERT INTO locations (location_id, client_id, ctr_nr, status) VALUES (%1, %2, 'SZ-%1', "
                            "'suspend')").arg(id + 100).arg(id));
  }
  EXPECT_EQ(statements(), few);
  EXPECT_EQ(w->FRows.size(), 33u);
  EXPECT_LE(few, 10);
}

// A list whose balances could not be read would show every client owing
// nothing: it stays empty and says so, whichever part failed.
TEST_F(FolyoSzamlakTest, UnreadableBalancesLeaveTheListEmptyAndSaySo) {
  db->Exec("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, "
           "datum) VALUES (2, 0, '2024-01-01', 0, 700, 0, '2024-01-01')");
  for (const char* table : {"inv_main_tulfizetes", "inv_main_befizetes", "inv_main_extra"}) {
    auto w = Window(true);
    ASSERT_EQ(ListedIds(*w), (QStringList{"1", "2", "3"})) << table;
    ASSERT_EQ(Cell(*w, 2, 5), "700");
    db->Exec(QStringLiteral("RENAME TABLE %1 TO away").arg(QLatin1String(table)));
    boxes.Clear();
    w->tLoadStartTimer();
    db->Exec(QStringLiteral("RENAME TABLE away TO %1").arg(QLatin1String(table)));
    EXPECT_TRUE(w->FRows.empty()) << table;
    EXPECT_EQ(w->VisibleRowCount(), 0) << table;
    const QStringList errors = boxes.Texts(BoxKind::Error);
    ASSERT_EQ(errors.size(), 1) << table;
    EXPECT_TRUE(errors[0].startsWith("Az ügyfelek egyenlege nem olvasható, a lista nem tölthető be:")) << table;
    EXPECT_TRUE(boxes.Texts(BoxKind::Warning).isEmpty()) << table;
    // Readable again: the next load lists them with their balances.
    w->tLoadStartTimer();
    EXPECT_EQ(ListedIds(*w), (QStringList{"1", "2", "3"})) << table;
    EXPECT_EQ(Cell(*w, 2, 5), "700") << table;
  }
}

// The orange "partly paid" mark comes with the balances: the same clients as
// the receivables' list of clients with an open balance.
TEST_F(FolyoSzamlakTest, PartlyPaidMarksAreThoseOfTheOpenBalanceList) {
  struct Case { int client, total, paid, correction, stornoed, omit, type, storno; bool marked; } const cases[] = {
      {10, 1000, 400, 0, 0, 0, 0, 0, true},      // partly paid
      {11, 1000, 1000, 0, 0, 0, 0, 0, false},    // paid
      {12, 1000, 0, 0, 0, 0, 0, 0, false},       // unpaid
      {13, -400, -100, 1, 0, 0, 0, 0, true},     // a correction partly paid back
      {14, -400, -400, 1, 0, 0, 0, 0, false},    // ...wholly paid back
      {15, 1000, 400, 0, 1, 0, 0, 0, true},      // stornoed, still partly paid
      {16, 1000, 400, 0, 0, 1, 0, 0, false},     // omitted
      {17, 1000, 400, 0, 0, 0, 1, 0, false},     // a cash-desk document
      {18, -1000, -400, 0, 0, 0, 0, 1, false},   // a storno
  };
  QSet<int> expected;
  for (const Case& c : cases) {
    Client(c.client, QStringLiteral("Ügyfél %1").arg(c.client));
    const int id = Invoice({.payer = c.client, .serial = c.client, .total = c.total, .paid = c.paid,
                            .due = "2099-03-15", .stornoed = c.stornoed, .correction = c.correction,
                            .omit = c.omit});
    db->Exec(Sql("UPDATE inv_main_header SET inv_type = %1, storno = %2 WHERE inv_id = %3", {c.type, c.storno, id})
                 .text());
    if (c.marked) expected.insert(c.client);
  }
  auto w = Window(true);
  TRowList open;
  ASSERT_TRUE(handler->Receivables().LoadClientsWithOpenBalance(&open));
  QSet<int> listed;
  for (const auto& r : open) listed.insert(r->GetField(0)->AsInteger());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(w->FOpenBalanceClients, expected);
  for (const auto& r : w->FRows) {
    const int id = r->GetField(0)->AsInteger();
    if (id == 10) {
      EXPECT_EQ(w->RowColour(r.get()), QColor(0xCC, 0x77, 0x00));
    }
  }
}

// The text a typed search is looked for in is every searched cell's text as
// the list shows it, upper-cased as the typed text is, accents and all.
TEST_F(FolyoSzamlakTest, SearchTextIsTheShownCellsUpperCased) {
  db->Exec("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (7, '6720', 'Szeged')");
  db->Exec("UPDATE clients SET city_id = 7, address = 'Fé u.;1.', phone = '06-1-234', com_contact = 'Öz Ödön', "
           "com_phone = '06-30-1', com_email = 'oz@pelda.hu', ic_no = 'ÜÉ-12', pid = 42, bank_account_ext = 'ß-9' "
           "WHERE id = 3");
  db->Exec("UPDATE clients SET name = 'straße ábécé' WHERE id = 2");
  db->Exec("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, "
           "datum) VALUES (2, 0, '2024-01-01', 0, 700, 0, '2024-01-01')");
  auto w = Window(true);
  ASSERT_EQ(w->FRows.size(), 3u);
  // The texts cut after each line break, in any order (the searched text
  // holds the row's own cells first).
  const auto pieces = [](const QString& text) {
    QStringList cut;
    for (qsizetype from = 0, at = 0; (at = text.indexOf(u'\n', from)) >= 0; from = at + 1)
      cut << text.mid(from, at - from + 1);
    std::sort(cut.begin(), cut.end());
    return cut;
  };
  for (const auto& r : w->FRows) {
    QString shown;
    for (int c = TFolyoSzamlakForm::cName; c <= TFolyoSzamlakForm::cContracts; ++c)
      shown += w->CellText(r.get(), c) + u'\n';
    EXPECT_EQ(pieces(w->SearchTextOf(r.get())), pieces(shown.toUpper())) << r->GetField(0)->AsInteger();
  }
  struct Case { const char* typed; int visible; } const cases[] = {
      {"kiss", 1}, {"KOVÁCS", 1}, {"kovács", 1}, {"öz ö", 1}, {"STRASSE", 1}, {"straße", 1}, {"ÁBÉCÉ", 1},
      {"-1500", 1}, {"700", 1}, {"nk3", 1}, {"pk42", 1}, {"6720 szeged", 1}, {"fé u. 1.", 1}, {"üé-12", 1}, {"ß-9", 1},
      {"kikapcsolt", 1}, {"sz-32", 1}, {"telefon: 06-1-234", 1}, {"email: oz@", 1},
      {"telefon", 3}, {"xyz", 0},
  };
  for (const Case& c : cases) {
    Type(*w, QString::fromUtf8(c.typed));
    EXPECT_EQ(w->VisibleRowCount(), c.visible) << c.typed;
  }
}

TEST_F(FolyoSzamlakTest, CtrlAltDTogglesThePaymentRollBack) {
  auto w = Window(true);
  EXPECT_TRUE(PayInRollBackEnabled());
  w->FormShortCutCtrlAltD();
  EXPECT_FALSE(PayInRollBackEnabled());
  w->FormShortCutCtrlAltD();
  EXPECT_TRUE(PayInRollBackEnabled());
  EXPECT_EQ(boxes.Texts(BoxKind::Information),
            (QStringList{"Be/kifizetés visszavonása funkció letiltva!", "Be/kifizetés visszavonása funkció engedélyezve!"}));
}

// Kiss Anna's account: 2023/000010 with its storno and its pay-in receipt,
// a paid invoice, a payment and an overpayment carried over.
class AccountPageTest : public FolyoSzamlakTest {
 protected:
  void SetUp() override {
    FolyoSzamlakTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    invoice = Invoice({.payer = 1, .serial = 10, .total = 5000, .issued = "2023-02-01", .due = "2023-02-15",
                       .stornoed = 1});
    storno = Invoice({.payer = 1, .serial = 11, .total = -5000, .issued = "2023-02-10", .due = "2023-02-10"});
    db->Exec(Sql("UPDATE inv_main_header SET storno = 1, storno_code = 10, storno_datum = '2023-02-01' "
                 "WHERE inv_id = %1", {storno}).text());
    receipt = Invoice({.payer = 1, .serial = 10, .total = 5000, .issued = "2023-02-01", .due = "2023-02-01"});
    db->Exec(Sql("UPDATE inv_main_header SET inv_type = 1, nyugta_szla_kod = '2023/000010' WHERE inv_id = %1",
                 {receipt}).text());
    paid = Invoice({.payer = 1, .serial = 12, .total = 2000, .paid = 2000, .issued = "2023-03-01", .due = "2023-03-15"});
    db->Exec("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, "
             "datum) VALUES (1, 0, '2022-12-01', 0, 700, 0, '2022-12-01')");
  }
  std::unique_ptr<TFolyoSzamlakForm> Account() {
    auto w = Window(true);
    w->OpenClient(1);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->tsData);
    return w;
  }
  // Kept valid by the tree through its sorts.
  QPersistentModelIndex Node(TFolyoSzamlakForm& w, const QString& text) {
    return test::FindNode(w.AccountPage->tvInvoices, text);
  }
  int invoice = 0, storno = 0, receipt = 0, paid = 0;
};

TEST_F(AccountPageTest, TreeHoldsStornosAndReceiptsUnderTheirInvoice) {
  auto w = Account();
  QAbstractItemModel* tree = w->AccountPage->tvInvoices->model();
  QAbstractItemModelTester tester(tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const auto colour = [](const QModelIndex& node) { return node.data(Qt::ForegroundRole).value<QBrush>().color(); };
  const QPersistentModelIndex top = Node(*w, "2023/000010");
  ASSERT_TRUE(top.isValid());
  EXPECT_FALSE(top.parent().isValid());
  ASSERT_EQ(tree->rowCount(top), 2);
  const QPersistentModelIndex stornoNode = Node(*w, "2023/000011 [stornó]");
  const QPersistentModelIndex receiptNode = Node(*w, "P2023/000010 [nyugta]");
  ASSERT_TRUE(stornoNode.isValid());
  ASSERT_TRUE(receiptNode.isValid());
  EXPECT_TRUE(stornoNode.parent() == top);
  EXPECT_TRUE(receiptNode.parent() == top);
  EXPECT_EQ(colour(top), QColor(0x80, 0x80, 0x80));          // stornoed
  EXPECT_EQ(colour(stornoNode), QColor(0x80, 0x80, 0x80));   // storno
  EXPECT_EQ(colour(receiptNode), QColor(0, 0, 0xFF));        // cash document
  EXPECT_EQ(colour(Node(*w, "2023/000012")), QColor(0, 0x80, 0));  // paid
  // Top level by number, newest first; children keep list order.
  ASSERT_EQ(tree->rowCount(), 3);
  EXPECT_EQ(test::CellText(w->AccountPage->tvInvoices, {0}), "2024/000001");
  EXPECT_EQ(test::CellText(w->AccountPage->tvInvoices, {1}), "2023/000012");
  EXPECT_EQ(test::CellText(w->AccountPage->tvInvoices, {2}), "2023/000010");
  w->AccountPage->cbOrder->setCurrentIndex(1);
  w->AccountPage->cbOrderChange();
  EXPECT_EQ(test::CellText(w->AccountPage->tvInvoices, {0}), "2024/000001");
  EXPECT_EQ(test::CellText(w->AccountPage->tvInvoices, {2}), "2023/000010");
  EXPECT_EQ(tree->rowCount(top), 2);  // children stay with their invoice
  EXPECT_TRUE(w->AccountPage->lTulfizAlarm->isVisibleTo(w.get()));
  ASSERT_EQ(test::RowCount(w->AccountPage->vsTulfiz), 1);
  EXPECT_EQ(test::CellText(w->AccountPage->vsTulfiz, {0}, 0), "Előző rendszerből áthozott túlfizetés");
  EXPECT_EQ(test::CellText(w->AccountPage->vsTulfiz, {0}, 2), "700 Ft");

  // The storno invoice: its remark, and its buttons decided for it.
  w->AccountPage->tvInvoices->setCurrentIndex(Node(*w, "2023/000012"));
  w->AccountPage->InvoiceDrawTimer();
  EXPECT_TRUE(w->AccountPage->FActionState.storno);
  EXPECT_EQ(test::RowCount(w->AccountPage->vstBefizetes), 1);
  EXPECT_EQ(w->AccountPage->lblPayed->text(), "IGEN");
  w->AccountPage->tvInvoices->setCurrentIndex(stornoNode);
  w->AccountPage->InvoiceDrawTimer();
  EXPECT_EQ(w->AccountPage->lblSumRemark->text(), " (stornó számla!)");
  EXPECT_EQ(w->AccountPage->lblSumRemark->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
  EXPECT_FALSE(w->AccountPage->FActionState.storno);  // not the paid invoice's state left over
  EXPECT_FALSE(w->AccountPage->FActionState.credit);
  EXPECT_TRUE(w->AccountPage->FActionState.payIn);
  // The stornoed invoice.
  w->AccountPage->tvInvoices->setCurrentIndex(top);
  w->AccountPage->InvoiceDrawTimer();
  EXPECT_EQ(w->AccountPage->lblSumRemark->text(), " (stornózott vagy korrekciózott)");
  EXPECT_EQ(w->AccountPage->lblPayed->text(), "Stornózott");
  EXPECT_FALSE(w->AccountPage->FActionState.storno);
  EXPECT_FALSE(w->AccountPage->FActionState.coverSheet);
}

// Who may change a client's opening balance: the field follows the right
// letter "q" (either case), the "Rögzít!" button the full invoicing right
// ("X"). Only both together change the stored amount to a new one.
TEST_F(AccountPageTest, OpeningBalanceFollowsTheRightsOfTheUser) {
  const struct {
    const char* rights;
    bool field, button;
  } cases[] = {{"XQ", true, true}, {"Xq", true, true}, {"xQ", true, false}, {"X", false, true}, {"", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rights);
    settings->SetSessionValue(QStringLiteral("userrights"), QString::fromLatin1(c.rights), true);
    auto w = Account();
    EXPECT_EQ(w->AccountPage->edBrought->value(), -500);
    EXPECT_EQ(w->AccountPage->edBrought->isEnabled(), c.field);
    EXPECT_EQ(w->AccountPage->btnSaveBrought->isEnabled(), c.button);
    if (c.field) {
      w->AccountPage->edBrought->setValue(-800);
      EXPECT_TRUE(w->AccountPage->btnSaveBrought->isEnabled());  // a change offers the save
      boxes.Script({false});
      w->AccountPage->btnSaveBrought->click();
      EXPECT_EQ(boxes.Texts(BoxKind::Question), QStringList{"Biztos benne, hogy felrögzíti a nyitóegyenleget?"});
      boxes.Clear();
    }
    EXPECT_EQ(db->Scalar("SELECT client_brought FROM client_info WHERE client_id = 1"), "-500");
  }
  settings->SetSessionValue(QStringLiteral("userrights"), QStringLiteral("XQ"), true);
  auto w = Account();
  w->AccountPage->edBrought->setValue(-800);
  boxes.Script({true});
  w->AccountPage->btnSaveBrought->click();
  EXPECT_EQ(db->Scalar("SELECT client_brought FROM client_info WHERE client_id = 1"), "-800");
  EXPECT_EQ(w->AccountPage->edBrought->value(), -800);
}

TEST_F(AccountPageTest, OmitTakesTheInvoiceOutOfTheAccount) {
  auto w = Account();
  w->AccountPage->FAskComment = [](QString& text) {
    text = "kivezetve";
    return true;
  };
  w->AccountPage->tvInvoices->setCurrentIndex(Node(*w, "2024/000001"));
  w->AccountPage->InvoiceDrawTimer();
  const int before = Balance(1);
  boxes.Script({true});
  w->AccountPage->btnSaveOmitClick(true);
  EXPECT_EQ(boxes.Texts(BoxKind::Question),
            QStringList{"Biztos benne, hogy a 2024/000001 számú számlát kiveszi a folyószámla követésből?"});
  EXPECT_EQ(Count("SELECT omit FROM inv_main_header WHERE inv_nr = 1 AND YEAR(keltdatum) = 2024"), 1);
  EXPECT_EQ(Text("SELECT comment FROM inv_main_header WHERE inv_nr = 1 AND YEAR(keltdatum) = 2024"), "kivezetve");
  EXPECT_EQ(Balance(1) - before, 1000);  // the open 1000 no longer counts
}

TEST_F(AccountPageTest, PortalLinkIsRecordedAndOpened) {
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, status) VALUES (11, 1, 'SZ-11', 'installed')");
  Setting("cip_hostname", "portal.example");
  auto w = Account();
  QStringList opened;
  w->AccountPage->FOpenUrl = [&](const QString& url) { opened << url; };
  const QDateTime at(QDate(2024, 3, 1), QTime(10, 5, 7));
  w->AccountPage->FNow = [&] { return at; };
  ASSERT_EQ(test::RowCount(w->AccountPage->vsContracts), 1);
  EXPECT_EQ(test::CellText(w->AccountPage->vsContracts, {0}, 3), "MEGNYITÁS");
  boxes.Script({true, true});
  w->AccountPage->vsContractsPortal(0);
  w->AccountPage->vsContractsPortal(0);
  EXPECT_EQ(boxes.Texts(BoxKind::Question).value(0),
            "Biztosan be akar lépni az ügyfélkapuba a(z) SZ-11 szerződés adataival?");
  ASSERT_EQ(opened.size(), 2);
  const QRegularExpression url("^.*portal\\.example/index\\.php\\?enter2=1&loginhash=([0-9A-F]{32})$");
  const auto first = url.match(opened[0]), second = url.match(opened[1]);
  ASSERT_TRUE(first.hasMatch()) << opened[0].toStdString();
  ASSERT_TRUE(second.hasMatch());
  EXPECT_NE(first.captured(1), second.captured(1));  // the random part differs
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM cip_login_hashes WHERE location_id = 11 AND start_time = "
                                 "'2024-03-01 10:05:07' AND hash = '%1'")
                      .arg(first.captured(1))),
            1);
}

TEST_F(AccountPageTest, VoipMenuSkipsTheFileTableAndStopsAtSix) {
  Setting("SzolgVoipInvoice", "1");
  db->Exec("CREATE TABLE IF NOT EXISTS voip_cdr_files (id INT)");
  for (const char* t : {"voip_cdr_2301", "voip_cdr_2302", "voip_cdr_2303", "voip_cdr_2304", "voip_cdr_2305",
                        "voip_cdr_2306", "voip_cdr_2307", "voip_cdr_2312"})
    db->Exec(QStringLiteral("CREATE TABLE %1 (id INT)").arg(QString::fromLatin1(t)));
  auto w = Account();
  QStringList entries;
  for (QAction* a : w->AccountPage->pmVOIPDetails->actions()) entries << a->text();
  EXPECT_EQ(entries, (QStringList{"2023 December", "2023 Július", "2023 Június", "2023 Május", "2023 Április",
                                  "2023 Március"}));
  EXPECT_EQ(w->AccountPage->pmVOIPDetails->actions().first()->data().toInt(), 2312);
}

}  // namespace

namespace {

// scripts/screenshot --tests: the client list and Kiss Anna's account
// page (invoices with a storno and a receipt, a payment, an overpayment).
// A click on a list's header as the operator makes it: the header moves its
// own indicator before it reports the click.
void ClickHeader(QTreeView* list, int column) {
  QHeaderView* header = list->header();
  const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at, 300);
}

QStringList Column(QTreeView* list, int column) { return test::TopTexts(list, column); }

TEST_F(AccountPageTest, OverpaymentAndContractListsSortByHeaderClicks) {
  db->Exec("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, "
           "datum) VALUES (1, 11, '2023-02-10', -2, 1500, 0, '2023-02-10')");
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, status, billing_omit) VALUES "
           "(41, 1, 'SZ-3', 'installed', 0), (42, 1, 'SZ-1', 'suspend', 1), (43, 1, 'SZ-2', 'disabled', 0)");
  auto w = Account();
  for (QTreeView* list : {w->AccountPage->vsTulfiz, w->AccountPage->vsContracts})
    new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal, w.get());
  w->AccountPage->pcClient->setCurrentIndex(1);
  QApplication::processEvents();
  // By name first.
  EXPECT_EQ(Column(w->AccountPage->vsTulfiz, 2), (QStringList{"700 Ft", FormatThousands(1500) + " Ft"}));
  const QStringList ascending{"700 Ft", FormatThousands(1500) + " Ft"};  // as texts 1 500 would come first
  ClickHeader(w->AccountPage->vsTulfiz, 1);
  EXPECT_EQ(Column(w->AccountPage->vsTulfiz, 1), ascending);
  ClickHeader(w->AccountPage->vsTulfiz, 1);  // the sorted column flips
  const QStringList descending{ascending[1], ascending[0]};
  EXPECT_EQ(Column(w->AccountPage->vsTulfiz, 1), descending);
  ClickHeader(w->AccountPage->vsTulfiz, 3);  // a column that does not sort
  EXPECT_EQ(Column(w->AccountPage->vsTulfiz, 1), descending);
  EXPECT_EQ(w->AccountPage->vsTulfiz->header()->sortIndicatorSection(), 1);
  ClickHeader(w->AccountPage->vsTulfiz, 0);  // another column: ascending
  EXPECT_EQ(Column(w->AccountPage->vsTulfiz, 0).value(0), "Előző rendszerből áthozott túlfizetés");

  w->AccountPage->pcClient->setCurrentIndex(0);
  QApplication::processEvents();
  QTreeView* contracts = w->AccountPage->vsContracts;
  EXPECT_EQ(Column(contracts, 0), (QStringList{"SZ-1", "SZ-2", "SZ-3"}));
  ClickHeader(contracts, 0);
  EXPECT_EQ(Column(contracts, 0), (QStringList{"SZ-3", "SZ-2", "SZ-1"}));
  ClickHeader(contracts, 2);  // billing by the flag: the omitted one last
  EXPECT_EQ(Column(contracts, 0).value(2), "SZ-1");
  ClickHeader(contracts, 1);  // status by its name
  QStringList names = Column(contracts, 1);
  QStringList sorted = names;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
  EXPECT_EQ(names, sorted);
  // The images: installed and billed share the first, suspended has the
  // second, disabled and an omitted billing the third.
  const auto image = [&](const char* number, int column) {
    const QAbstractItemModel* shown = contracts->model();
    const auto found = shown->match(shown->index(0, 0), Qt::DisplayRole, QString(number), 1, Qt::MatchExactly);
    return found.isEmpty() ? QImage()
                           : found.first().siblingAtColumn(column).data(Qt::DecorationRole).value<QIcon>()
                                 .pixmap(12, 12).toImage();
  };
  EXPECT_FALSE(image("SZ-3", 1).isNull());
  EXPECT_EQ(image("SZ-3", 1), image("SZ-3", 2));
  EXPECT_EQ(image("SZ-2", 1), image("SZ-1", 2));
  EXPECT_NE(image("SZ-1", 1), image("SZ-3", 1));
  EXPECT_NE(image("SZ-1", 1), image("SZ-2", 1));
  EXPECT_NE(image("SZ-3", 1), image("SZ-2", 1));
}

TEST_F(AccountPageTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(dir.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  Client(4, "Szabó Dóra");
  Client(5, "Tóth Ferenc");
  db->Exec("INSERT INTO client_info (client_id, client_brought) VALUES (5, 2500)");
  // Through the program's connection, which writes Latin-2.
  ASSERT_TRUE(conn.Execute(TSql("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (1, '1111', 'Budapest'), "
                                "(2, '6720', 'Szeged')")));
  ASSERT_TRUE(conn.Execute(
      TSql("UPDATE clients SET address = CONCAT('Fő utca ', id, '.'), city_id = 1 + id % 2, phone = CONCAT('06-1-555-010', id), "
           "com_contact = name, com_phone = CONCAT('06-30-555-010', id), com_email = CONCAT('ugyfel', id, '@example.hu'), "
           "ic_no = CONCAT('12345', id, 'AB'), pid = 100 + id")));
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, status) VALUES (11, 1, 'SZ-11', 'installed'), "
           "(41, 4, 'SZ-41', 'notice')");
  Invoice({.payer = 4, .serial = 20, .total = 8000, .paid = 3000, .issued = "2024-02-01", .due = "2099-02-15"});
  auto w = Window(true);
  w->resize(1150, 640);
  w->tLoadStartTimer();
  // Widened as an operator leaves them (a first showing makes each as wide as its caption).
  const int widths[] = {80, 110, 170, 140, 190, 70, 95, 190, 75, 75, 200, 120};
  for (int c = 0; c < 12; ++c) w->vsList->header()->resizeSection(c, widths[c]);
  w->ControlHandlerTick();
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QDir(dir).filePath("accounts-client-list.png")));
  w->OpenClient(1);
  w->AccountPage->tvInvoices->setCurrentIndex(Node(*w, "2023/000012"));
  w->AccountPage->InvoiceDrawTimer();
  w->AccountPage->vstBefizetes->setCurrentIndex(test::Node(w->AccountPage->vstBefizetes, {0}));
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QDir(dir).filePath("accounts-account-page.png")));
  w->AccountPage->pcClient->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QDir(dir).filePath("accounts-account-page-overpayments.png")));
}

}  // namespace
