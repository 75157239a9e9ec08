// The accounts area's report windows offscreen on a real server: the
// cash-desk payments per administrator and their CSV, the VAT totals, the
// balance cross-check (its recomputation, the differences it lists and a
// failed read), and the direct-debit batch window (texts, colours, the
// hidden paid batches and the export's questions).
#include "accounts/AFAKigyujtesForm.h"
#include "accounts/DebugEgyenlegForm.h"
#include "accounts/PayedInAdminForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QFont>
#include <QFile>
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>

#include "accounts/CsopBeszForm.h"
#include "core/Codec.h"
#include "core/ProgramLocale.h"
#include "data/BalanceCrossCheck.h"
#include "data/payments/CollectionBatches.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/ModelCells.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

// Plants rows by SQL in a test database, builds each report form on the stack, calls its click
// handlers directly and reads the result back from the tree or grid model. The fixture adds
// emptied tables, two row helpers and a message-box recorder to the payments fixture. Order
// matters in each server test: rows go in before the form is shown or refreshed, and recorded
// boxes are cleared between steps so that a check sees just the latest ones. The texts and colours
// of batch rows are checked on plain objects, without a server.
class AccountReportsTest : public test::PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    // A return inside the base set-up leaves only that function, so a skip or fatal failure there
    // must be tested here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The tests count rows exactly, for example one visible batch and then two, so leftovers in
    // these tables would break them.
    for (const char* t : {"inv_header_items", "inv_csop_befiz_grp", "inv_csop_befiz_items", "locations_opts"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
  }
  // A cash-desk payment of this month on the invoice, by the user.
  int CashPayment(int invoiceSerial, int amount, int user) {
    // Two different keys go in: inv_id gets the printed invoice number, inv_id_primary_key the
    // header's own id, the highest one if the number occurs more than once. CURDATE() puts the
    // payment inside the current month, which is the form's default period. The client is fixed to
    // 1, so the invoice should be that client's.
    db->Exec(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, kp, user_id, client_id, "
                 "inv_id_primary_key) VALUES (%1, '2024-01-01', %2, CURDATE(), 1, %3, 1, "
                 "(SELECT MAX(inv_id) FROM inv_main_header WHERE inv_nr = %1))",
                 {invoiceSerial, amount, user})
                 .text());
    // Gives the row just inserted as long as ids grow and nothing else writes to the table
    // meanwhile.
    return db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
  }
  // Adds a row on each call, so one client can hold contracts of differing status, as client 2
  // does in the cross-check test.
  void Contract(int client, const char* status) {
    db->Exec(Sql("INSERT INTO locations (client_id, status) VALUES (%1, %2)", {client, SqlText(QLatin1String(status))})
                 .text());
  }
  // Answers the forms' message boxes and keeps their texts by kind. Script() sets the replies to
  // coming questions in advance.
  test::MessageBoxRecorder boxes;
};

// With LEDVIK_SCREENSHOT_DIR set, the window as shown into that folder.
void Shot(QWidget& window, const char* name) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QFont font("Tahoma");
  font.setPointSize(8);
  // This changes the window's own font, so checks that compare fonts have to run before the
  // picture is taken.
  window.setFont(font);
  window.grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

using test::CellColour;
using test::CellText;
using test::Node;
using test::RowCount;
using test::TopTexts;
using Tester = QAbstractItemModelTester;

// --- cash-desk payments

TEST_F(AccountReportsTest, CashDeskPaymentsPerAdministratorAndTheirExport) {
  // The quotes inside the name are there for the CSV check, where each must come out doubled.
  db->Exec("INSERT INTO users (user_id, fullname, username) VALUES (5, 'Kovács \"Kovi\" Éva', 'kovacs')");
  Client(1);
  Invoice({.payer = 1, .serial = 123, .total = 10000, .issued = "2024-03-01"});
  const int paid = CashPayment(123, 4000, 5);
  // Money handed back counts against the administrator's total: 4000 - 1500 = 2500. The next
  // payment has user 0, who has no users row, and so lands under "ismeretlen".
  CashPayment(123, -1500, 5);
  CashPayment(123, 2000, 0);
  // A receipt header, tied through befiz_id to the first payment only. That row therefore shows
  // P2024/000001 while the others show "n/a".
  db->Exec(Sql("INSERT INTO inv_main_header (inv_nr, keltdatum, inv_type, befiz_id, sum, befiz_azon) "
               "VALUES (1, '2024-03-02', 1, %1, 4000, 1)",
               {paid})
               .text());
  TPayedInAdminForm w(*handler);
  // The form lives on the stack, so Qt must not delete it when it closes. The other forms here
  // need the same.
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  QList<int> located;
  // Stands in for opening the invoice and writes down number, kind and issue year, so a
  // double-click can be checked as three integers.
  w.FLocateInvoice = [&](int serial, int kind, const QDate& date) { located << serial << kind << date.year(); };
  // Checks the model's consistency whenever it signals a change, and aborts on a violation.
  // Declared after the form so that it is destroyed first, while the model still exists.
  Tester tester(w.vstList->model(), Tester::FailureReportingMode::Fatal);
  w.show();
  const QDate today = QDate::currentDate();
  EXPECT_EQ(w.dtpFrom->date(), QDate(today.year(), today.month(), 1));
  EXPECT_EQ(w.dtpTo->date(), QDate(today.year(), today.month(), today.daysInMonth()));
  // The period reads in the one date form of the rows beneath it.
  EXPECT_EQ(w.dtpFrom->text(), ShortDateText(w.dtpFrom->date()));
  EXPECT_EQ(w.dtpTo->text(), ShortDateText(w.dtpTo->date()));
  ASSERT_EQ(TopTexts(w.vstList), (QStringList{"Kovács \"Kovi\" Éva (kovacs)", "ismeretlen"}));
  EXPECT_EQ(TopTexts(w.vstList, 1), (QStringList{"2500 Ft", "2000 Ft"}));
  ASSERT_EQ(RowCount(w.vstList, {0}), 2);
  const QString day = today.toString("yyyy.MM.dd");
  EXPECT_EQ(CellText(w.vstList, {0, 0}), "2024/000123 (bizonylat: P2024/000001), 4000 Ft, " + day + " 00:00:00");
  EXPECT_EQ(CellText(w.vstList, {0, 1}), "2024/000123 (bizonylat: n/a), -1500 Ft, " + day + " 00:00:00");
  EXPECT_EQ(CellText(w.vstList, {0, 1}, 1), " ");
  // Only the negative amount gets this colour; the 4000 row above it must not have it.
  EXPECT_EQ(CellColour(w.vstList, {0, 1}), QColor(102, 102, 255));
  EXPECT_NE(CellColour(w.vstList, {0, 0}), QColor(102, 102, 255));

  w.vstListHeaderClick(1);  // by total, ascending
  EXPECT_EQ(TopTexts(w.vstList), (QStringList{"ismeretlen", "Kovács \"Kovi\" Éva (kovacs)"}));
  // A second click on the same column reverses the order, which brings 2500 back above 2000 and
  // makes {0, 0} the 4000 payment again for the double-click below.
  w.vstListHeaderClick(1);
  EXPECT_EQ(TopTexts(w.vstList, 1), (QStringList{"2500 Ft", "2000 Ft"}));
  w.vstListDblClick(Node(w.vstList, {0, 0}));
  EXPECT_EQ(located, (QList<int>{123, 0, 2024}));
  w.vstList->expandAll();
  Shot(w, "accounts-cash-desk-report.png");

  QTemporaryDir dir;
  const QString path = dir.filePath("penztar.csv");
  w.FChooseFile = [&] { return path; };
  w.btnExportClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"Az export befejeződött."});
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file is read as Windows-1250 with CRLF line ends. Since the last line is also terminated,
  // the split yields one more empty string, which is the final entry of the expected list.
  const QStringList lines = FromCp1250(file.readAll()).split("\r\n");
  const QString blank = "\"\";\"\";\"\";\"\"";
  const QStringList expected{
      "\"Kovács \"\"Kovi\"\" Éva (kovacs)\";\"\";\"\";\"\"",
      "\"\";\"2024/000123 (bizonylat: P2024/000001)\";\"4000 Ft\";\"" + day + " 00:00:00\"",
      "\"\";\"2024/000123 (bizonylat: n/a)\";\"-1500 Ft\";\"" + day + " 00:00:00\"",
      "\"Összesen:\";\"\";\"2500 Ft\";\"\"", blank, blank,
      "ismeretlen;\"\";\"\";\"\"",
      "\"\";\"2024/000123 (bizonylat: n/a)\";\"2000 Ft\";\"" + day + " 00:00:00\"",
      "\"Összesen:\";\"\";\"2000 Ft\";\"\"", blank, blank, ""};
  EXPECT_EQ(lines, expected);
  // An existing file is asked about, and kept on No.
  boxes.Clear();
  boxes.Script({false});
  // Cut to three bytes, so that any rewriting by the export would show in the file size.
  QFile::resize(path, 3);
  w.btnExportClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Question), QStringList{"Már létezik ilyen fájl. Felül szeretné írni?"});
  EXPECT_EQ(QFileInfo(path).size(), 3);
}

// --- VAT totals

TEST_F(AccountReportsTest, VatTotalsPerCompanyAndRate) {
  Client(1);
  const int id = Invoice({.payer = 1, .serial = 40, .total = 12700, .issued = "2024-03-01"});
  // The service date is set apart from the issue date, but both fall in March, inside the last
  // period queried.
  db->Exec(Sql("UPDATE inv_main_header SET szolgdatum = '2024-03-05' WHERE inv_id = %1", {id}).text());
  db->Exec(Sql("INSERT INTO inv_header_items (inv_id, nev, netto, afakulcs, afaosszeg, brutto) VALUES "
               "(%1, 'Net', 10000, 27, 2700, 12700)",
               {id})
               .text());
  TAFAKigyujtesForm w(*handler);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  Tester tester(w.sgResults->model(), Tester::FailureReportingMode::Fatal);
  w.show();
  // Row 0 of the grid holds the captions, so a count of 1 means no results, and one company and
  // rate makes 2.
  ASSERT_EQ(RowCount(w.sgResults), 1);
  EXPECT_EQ(CellText(w.sgResults, {0}, 4), "Bruttó");
  // A reversed range is refused and the grid stays.
  w.dtpFrom->setDateTime(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
  w.dtpTo->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
  w.btnStartClick();
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
  EXPECT_EQ(RowCount(w.sgResults), 1);
  // A period without invoices.
  boxes.Clear();
  w.dtpFrom->setDateTime(QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
  // The end carries a time of day, so the last second is given to take in the whole day.
  w.dtpTo->setDateTime(QDateTime(QDate(2023, 1, 31), QTime(23, 59, 59)));
  w.btnStartClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"Az adott időszakra nincs találat!"});
  EXPECT_EQ(RowCount(w.sgResults), 1);
  // March.
  w.dtpFrom->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
  w.dtpTo->setDateTime(QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)));
  w.btnStartClick();
  ASSERT_EQ(RowCount(w.sgResults), 2);
  EXPECT_EQ(CellText(w.sgResults, {1}, 0), "Saját");
  EXPECT_EQ(CellText(w.sgResults, {1}, 1), "27%");
  // Only the decimals and the leading digits are compared, which leaves the thousands separator
  // open.
  EXPECT_TRUE(CellText(w.sgResults, {1}, 2).endsWith(",00 Ft"));  // as every amount shows
  EXPECT_TRUE(CellText(w.sgResults, {1}, 4).startsWith("12"));
}

// --- balance cross-check

// Client 1 is in credit by 1500 both ways (no line); client 2's statement
// shows 1500 while the raw sums give 1000 (a line); client 3 differs too but
// has only resigned contracts, so it is never recomputed.
TEST_F(AccountReportsTest, TheCrossCheckListsOnlyRealDifferences) {
  for (int c : {1, 2, 3}) Client(c, QStringLiteral("Ügyfél %1").arg(c));
  Contract(1, "installed");
  Contract(2, "installed");
  Contract(2, "resigned");
  Contract(3, "resigned");
  Invoice({.payer = 1, .serial = 1, .total = 10000});
  ASSERT_GT(Pay(1, 2024, 11500), 0);  // 1500 over
  const int second = Invoice({.payer = 2, .serial = 2, .total = 10000, .paid = 10000});
  // Money on the invoice the paid amount never took in, and an overpayment of no payment.
  db->Exec(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, inv_id_primary_key, client_id) "
               "VALUES (2, '2024-01-01', 1000, '2024-03-06', %1, 2)",
               {second})
               .text());
  db->Exec("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec) "
           "VALUES (2, 2, '2024-03-01', 0, 1500, 0)");
  const int third = Invoice({.payer = 3, .serial = 3, .total = 5000});
  (void)third;
  ASSERT_EQ(Balance(1), 1500);
  ASSERT_EQ(Balance(2), 1500);

  TBalanceCrossCheck& check = handler->BalanceCrossCheck();
  std::vector<TEgyenleg> balances;
  ASSERT_TRUE(check.Recompute(balances));
  ASSERT_EQ(balances.size(), 2u);
  EXPECT_EQ(balances[0].ClientId, 1);
  // The recomputed balance has the opposite sign to Balance(): a credit of 1500 is -1500 here. For
  // client 2 it is 10000 - 11000 = -1000.
  EXPECT_EQ(balances[0].Balance, -1500);
  EXPECT_EQ(balances[0].OpenOverpayments, 1500);
  EXPECT_EQ(balances[1].Balance, -1000);
  EXPECT_EQ(balances[1].InvoicesPaid, 10000);
  EXPECT_EQ(balances[1].InvoiceId, second);

  TDebugEgyenlegForm w(*handler);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  QList<int> located;
  w.FLocateInvoice = [&](int serial, int kind, const QDate& date) { located << serial << kind << date.year(); };
  Tester tester(w.lvDiffs->model(), Tester::FailureReportingMode::Fatal);
  w.show();
  w.btnRefreshClick();
  ASSERT_EQ(RowCount(w.lvDiffs), 1);
  QStringList cells;
  for (int c = 0; c < 7; ++c) cells << CellText(w.lvDiffs, {0}, c);
  // The list turns the recomputed figure back to the statement's sign, so 1500 stands beside 1000.
  // The 11000 is the 10000 paid plus the 1000 added by hand.
  EXPECT_EQ(cells, (QStringList{"Kiss Anna", "1500", "1000", "10000", "10000", "11000", "0"}));
  // The short captions say what they count.
  for (int c = 1; c < 7; ++c)
    EXPECT_FALSE(w.lvDiffs->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty()) << c;
  EXPECT_EQ(w.lInfo->text(), "1 db találat");
  w.lvDiffsDblClick(Node(w.lvDiffs, {0}));
  EXPECT_EQ(located, (QList<int>{2, 0, 2024}));
  Shot(w, "accounts-balance-cross-check.png");

  // An opening amount is part of both: a client owing exactly it, and one
  // in credit by exactly it with its invoice paid, are no differences.
  db->Exec("INSERT INTO client_info (client_id, client_brought) VALUES (1, 2500), (2, -700)");
  w.btnRefreshClick();
  ASSERT_EQ(RowCount(w.lvDiffs), 1);
  // Client 2 moves by -700 on both sides, 1500 to 800 and 1000 to 300, so the gap of 500 remains.
  // Client 1 moves by 2500 on both sides and stays unlisted.
  EXPECT_EQ(CellText(w.lvDiffs, {0}, 1), "800");
  EXPECT_EQ(CellText(w.lvDiffs, {0}, 2), "300");
  db->Exec("DELETE FROM client_info");

  // Mended: no line, "0 db találat".
  db->Exec("DELETE FROM inv_main_tulfizetes WHERE client_id = 2");
  // With 1000 in place of 1500 the statement equals the raw sums, and the line disappears.
  db->Exec("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec) "
           "VALUES (2, 2, '2024-03-01', 0, 1000, 0)");
  w.btnRefreshClick();
  EXPECT_EQ(RowCount(w.lvDiffs), 0);
  EXPECT_EQ(w.lInfo->text(), "0 db találat");

  // A sum that cannot be read is a failure, not an empty list.
  db->Exec("RENAME TABLE tulfiz_jovairas TO tulfiz_jovairas_away");
  w.btnRefreshClick();
  // Put back before the checks, because the table is needed by whatever runs next on this
  // database.
  db->Exec("RENAME TABLE tulfiz_jovairas_away TO tulfiz_jovairas");
  EXPECT_EQ(RowCount(w.lvDiffs), 0);
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"Az egyenlegek nem olvashatók be, az eltérések listája nem készült el!"});
  EXPECT_NE(w.lInfo->text(), "0 db találat");
}

// --- direct-debit batches

TCsoportosBefizItem* Item(TCsoportosBefizGRP& batch, int status, int debt, bool stornoed) {
  auto* item = new TCsoportosBefizItem;
  item->FStatus = status;
  item->FOpenDebt = debt;
  item->FStornoed = stornoed;
  item->FAmount = 1000;
  // Count() is read before the item is added, so the items of a batch are numbered 1, 2, 3 in the
  // order of the calls.
  item->FInvoiceNumber = batch.Count() + 1;
  item->FIssueDate = QDate(2024, 5, 2);
  batch.AddItem(item);
  return item;
}

TEST(CsopBeszRows, TextsAndColoursOfBatchesAndItems) {
  TCsoportosBefizGRP batch;
  batch.FDate = QDate(2024, 5, 3);
  batch.FNumber = 7;
  TCsoportosBefizItem* waiting = Item(batch, 0, 1000, false);
  waiting->FAccount = "11773016-01234567";
  waiting->FName = "Kiss Anna";
  waiting->FClientId = 12;
  TCsoportosBefizItem* again = Item(batch, 2, 1000, false);
  again->FCollectionName = "Kiss és Tsa.";
  again->FPartnerCode = "SZ-1";
  TCsoportosBefizItem* cancelled = Item(batch, 0, 1000, true);
  // The cancelled item still counts in both figures: 3 items of 1000 make 3000.
  EXPECT_EQ(BatchRowText(batch), "2024.05.03 - 7 (3 db, 3000 Ft)");
  EXPECT_EQ(BatchItemText(*waiting), "2024/000001 (várakozás, 1000 Ft), 11773016-01234567          (Kiss Anna, 12)");
  EXPECT_EQ(BatchItemText(*again).left(32), "2024/000002 (újrafeladott, 1000 ");
  EXPECT_TRUE(BatchItemText(*again).endsWith(" (Kiss és Tsa., SZ-1)"));
  EXPECT_TRUE(BatchItemText(*cancelled).contains("(várakozás, 1000 Ft) - STORNÓZOTT, "));
  // With no open debt the item reads as paid although its status is still 0, so the debt outweighs
  // the status. It is restored below for the style checks.
  waiting->FOpenDebt = 0;
  EXPECT_TRUE(BatchItemText(*waiting).startsWith("2024/000001 (teljesítve, 1000 Ft), "));
  waiting->FOpenDebt = 1000;

  EXPECT_EQ(BatchItemStyle(*waiting).colour, 1);
  EXPECT_TRUE(BatchItemStyle(*waiting).bold);
  EXPECT_EQ(BatchItemStyle(*again).colour, 2);
  EXPECT_EQ(BatchItemStyle(*cancelled).colour, 3);
  EXPECT_FALSE(BatchItemStyle(*cancelled).bold);

  // Each triple is status, open debt and cancelled. Re-submitted outranks waiting, and cancelled
  // or paid items add no colour. An item is paid either by status 1, even with 1000 open, or by a
  // debt of 0.
  struct Case { const char* name; std::vector<std::array<int, 3>> items; int colour; } const cases[] = {
      {"re-submitted and waiting", {{2, 1000, 0}, {0, 1000, 0}}, 2},
      {"waiting only (and a cancelled one)", {{0, 1000, 0}, {1, 0, 1}}, 1},
      {"all cancelled", {{2, 1000, 1}, {0, 1000, 1}}, 0},
      {"all paid", {{1, 1000, 0}, {0, 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCsoportosBefizGRP b;
    for (const auto& i : c.items) Item(b, i[0], i[1], i[2] != 0);
    EXPECT_EQ(BatchRowStyle(b).colour, c.colour);
    EXPECT_TRUE(BatchRowStyle(b).bold);
  }
}

// Two batches on the server: one fully paid, hidden until asked for; the
// export of re-submitted items finds none, and two selected batches ask for
// two file names, each proposed from its own batch.
TEST_F(AccountReportsTest, TheBatchWindowHidesPaidBatchesAndAsksPerBatch) {
  for (int c : {1, 2}) Client(c);
  const int a = Invoice({.payer = 1, .serial = 45, .total = 3000, .issued = "2024-04-30"});
  const int b = Invoice({.payer = 2, .serial = 46, .total = 4000, .paid = 4000, .issued = "2024-05-01"});
  db->Exec(Sql("UPDATE inv_main_header SET pu_rendezendo = sum, paymode = 3 WHERE inv_id IN (%1, %2)", {a, b}).text());
  const int open = handler->CollectionBatches().CreateCollectionBatch({a});
  const int paid = handler->CollectionBatches().CreateCollectionBatch({b});
  ASSERT_GT(open, 0);
  ASSERT_GT(paid, 0);
  // Together with the invoice's full payment this makes the second batch a paid one, hidden at
  // first.
  db->Exec(QStringLiteral("UPDATE inv_csop_befiz_items SET status = 1 WHERE grp_id = %1").arg(paid));

  TCsopBeszForm w(*handler);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  QStringList proposed;
  // Records the proposed name and returns an empty path, as a dismissed file dialog would.
  w.FChooseFile = [&](const QString& path, int) {
    proposed << QFileInfo(path).fileName();
    return QString();
  };
  QList<int> located;
  w.FLocateInvoice = [&](int serial, int kind, const QDate&) { located << serial << kind; };
  Tester tester(w.vstList->model(), Tester::FailureReportingMode::Fatal);
  w.show();
  // The rows in the fixed font, the header in the window's own.
  EXPECT_EQ(w.vstList->font().family(), QStringLiteral("Courier New"));
  EXPECT_EQ(w.vstList->header()->font().family(), w.font().family());
  EXPECT_EQ(w.vstList->header()->font().pointSizeF(), w.font().pointSizeF());
  ASSERT_EQ(RowCount(w.vstList), 1);
  EXPECT_TRUE(w.btnExportAll->isEnabled());
  w.chkShowKiegyenlitett->setChecked(true);
  // setChecked() emits toggled but not clicked, so the click handler is called by hand.
  w.chkShowKiegyenlitettClick();
  ASSERT_EQ(RowCount(w.vstList), 2);
  // The order of the two batches is not assumed; the open one's row is found by its id.
  const int openRow = w.BatchOf(Node(w.vstList, {0}))->FId == open ? 0 : 1;
  EXPECT_EQ(CellColour(w.vstList, {openRow}), QColor(0, 128, 0));

  // No selection; then nothing re-submitted.
  w.btnExportAllClick(true);
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"Jelöljön ki egy vagy több feladási csoportot, amelyeket exportálni szeretne!"});
  boxes.Clear();
  test::SelectRow(w.vstList, Node(w.vstList, {openRow}));
  // SelectRow adds to the selection, so a batch and one of its items are now selected, yet the
  // warning below names the batch once.
  test::SelectRow(w.vstList, Node(w.vstList, {openRow, 0}));  // an item row does not count
  w.btnExportAllClick(true);
  EXPECT_EQ(boxes.Texts(BoxKind::Warning),
            QStringList{QStringLiteral("A(z) %1 számú csoportból nincs mit exportálni!").arg(open)});
  EXPECT_TRUE(proposed.isEmpty());

  // Every unpaid item of both selected batches: asked first, then one file name per batch.
  boxes.Clear();
  boxes.Script({true});
  for (int i = 0; i < 2; ++i) test::SelectRow(w.vstList, Node(w.vstList, {i}));
  // Undoes both signs of payment, the invoice's paid amount and the item status, so that the
  // second batch has something to export too.
  db->Exec(QStringLiteral("UPDATE inv_main_extra SET payed_in = 0 WHERE inv_main_id = %1").arg(b));
  db->Exec(QStringLiteral("UPDATE inv_csop_befiz_items SET status = 0 WHERE grp_id = %1").arg(paid));
  w.LoadBatches();
  // Selected again after the reload, so that the export works from rows carrying the changed data.
  for (int i = 0; i < 2; ++i) test::SelectRow(w.vstList, Node(w.vstList, {i}));
  w.btnExportAllClick(false);
  EXPECT_EQ(boxes.Count(BoxKind::Question), 1);
  EXPECT_EQ(proposed.size(), 2);
  EXPECT_NE(proposed.value(0), proposed.value(1));
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"Az exportálás véget ért."});
  w.vstList->expandAll();
  Shot(w, "accounts-direct-debit-batches.png");

  // An item row opens its invoice's account.
  w.vstListDblClick(Node(w.vstList, {0, 0}));
  EXPECT_EQ(located.size(), 2);
  EXPECT_EQ(located.value(1), 0);
}

}  // namespace
