// The group-settlement window offscreen on a real server: the CSV and postal
// notice loads (a header-only CSV refused, the test cheque file read back as
// the unpaid invoices, a re-read that drops every booked record but counts
// it), the recording's report, a tab change that discards the rows, the
// drops of an invoice and of a client, and the ignore command; Qt's model
// tester watches the list's model through the loads.
#include "accounts/CSVForm.h"
#include "accounts/CSVFormActions.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeView>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include "accounts/FolyoSzamlakForm.h"
#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/Codec.h"
#include "core/Vocabulary.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/payments/PaymentFileImport.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

TEST(CSVFormRules, DirectDebitPrintValues) {
  TCSVRecord row("2024/000117", QString(), 12300);
  row.FIsCollectionRecord = true;
  row.FClientText = "Kőházi Éva";
  row.FInvoiceTotal = 11800;
  TDetstaPrintContext c;
  c.groupId = 42;
  c.collectedAmount = 1234567;
  c.collectedCount = 3;
  struct Case { const char* code; const char* comment; } const cases[] = {
      {"NO", "Nem érkezett visszajelzés"}, {"XX", "Ismeretlen előfizető"}, {"00", "Túlfizetés: -500 Ft"}};
  for (const Case& k : cases) {
    row.FAnswerCode = k.code;
    EXPECT_EQ(DetstaPrintValue("comment", &row, c), QString::fromUtf8(k.comment)) << k.code;
  }
  row.FAnswerCode = "02";
  EXPECT_EQ(DetstaPrintValue("comment", &row, c), DirectDebitReturnText("02"));
  row.FAnswerCode = "00";
  row.FInvoiceTotal = 12300;
  EXPECT_EQ(DetstaPrintValue("comment", &row, c), "-");
  EXPECT_EQ(DetstaPrintValue("sum", &row, c), "12 300 Ft");
  EXPECT_EQ(DetstaPrintValue("name", &row, c), "Kőházi Éva");
  EXPECT_EQ(DetstaPrintValue("fullsum", nullptr, c), "1 234 567");
  EXPECT_EQ(DetstaPrintValue("grp_id", nullptr, c), "42");
  EXPECT_EQ(DetstaPrintValue("name", nullptr, c), "N/A");
  EXPECT_EQ(DetstaPrintValue("valami", &row, c), "N/A");
}

class CSVFormTest : public test::PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DELETE FROM cib_ignore");
    SetSharedSettings(settings.get());
    Setting("disable_ledvik_notice", "1");
    Client(1, "Kiss Anna");
    Client(2, "Nagy Béla");
  }
  void TearDown() override {
    SetSharedSettings(nullptr);
    PaymentTest::TearDown();
  }
  std::unique_ptr<TCSVForm> Window(int tab) {
    auto w = std::make_unique<TCSVForm>(*handler);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1100, 700);
    w->show();
    w->PageControl1->setCurrentIndex(tab);
    QApplication::processEvents();
    return w;
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Open transfer invoices of this year, the day before yesterday.
  int Open(int payer, int serial, int total) {
    test::InvoiceSpec s;
    s.payer = payer;
    s.serial = serial;
    s.total = total;
    s.issued = QDate::currentDate().addDays(-2).toString(Qt::ISODate);
    s.due = QDate::currentDate().addDays(10).toString(Qt::ISODate);
    return Invoice(s);
  }
  QString Ref(int serial) {
    return QString::number(QDate::currentDate().addDays(-2).year()) + '/' + QString::number(serial).rightJustified(6, '0');
  }
  QStringList Column(TCSVForm& w, int column) {
    QStringList cells;
    for (int r = 0; r < w.ShownRowCount(); ++r) cells << w.CellText(r, column);
    return cells;
  }
  QTemporaryDir dir;
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues userValues;
};

TEST_F(CSVFormTest, CsvLoadRefusesAHeaderAloneAndMatchesItsRows) {
  Open(1, 123, 12300);
  auto w = Window(kSourceCsv);
  // Qt's model tester watches the list's model through every load and discard below.
  QAbstractItemModelTester tester(w->vsList->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  // At its opening size the last tab's caption is whole too, where the screen
  // is wide enough; on a narrower one the tabs scroll, never cut.
  const QTabBar* tabs = w->PageControl1->tabBar();
  EXPECT_EQ(tabs->elideMode(), Qt::ElideNone);
  EXPECT_TRUE(tabs->usesScrollButtons());
  if (w->screen()->availableGeometry().width() >= tabs->sizeHint().width() + 40) {
    EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), tabs->width()) << w->width();
  }
  w->edCSVFile->setText(Write("fejlec.csv", "azon,nev,irsz,varos,utca,osszeg\r\n"));
  w->btnOpenClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"A megadott fájlban nincsenek befizetésre vonatkozó adatok!"});
  EXPECT_EQ(w->ShownRowCount(), 0);

  boxes.Clear();
  const QString year = Ref(123).left(4);
  w->edCSVFile->setText(Write("be.csv", ToCp1250("azon,nev,irsz,varos,utca,osszeg\r\n" + year +
                                                 "000123,\"Kiss, Anna\",1111,Budapest,\"Fő u. 1.\",12300\r\n"
                                                 "77,Rövid\r\n")));
  w->btnOpenClick();
  EXPECT_TRUE(boxes.Boxes().empty());
  ASSERT_EQ(w->ShownRowCount(), 2);
  EXPECT_EQ(Column(*w, 0), (QStringList{Ref(123), "77"}));
  EXPECT_EQ(Column(*w, 1), (QStringList{"Kiss, Anna\n1111Budapest\nFő u. 1.", "Rövid\nismeretlenismeretlen\nismeretlen"}));
  EXPECT_EQ(Column(*w, 2), (QStringList{"Kiss Anna\n1111 Budapest\nFő u. 1.", "ismeretlen"}));
  EXPECT_EQ(Column(*w, 5), (QStringList{"12 300 Ft", "0 Ft"}));
  EXPECT_EQ(w->lblCount->text(), "Darabszám: 0 / 0      Összeg: 0 Ft / 0 Ft");

  // Another tab discards the loaded rows: nothing is left to record.
  w->PageControl1->setCurrentIndex(kSourcePek);
  EXPECT_EQ(w->ShownRowCount(), 0);
  EXPECT_TRUE(w->LoadedRows().empty());
}

// A file that cannot be read is said to be unreadable, not taken for one
// without payments.
TEST_F(CSVFormTest, AnUnreadableCsvFileIsNotTakenForAnEmptyOne) {
  auto w = Window(kSourceCsv);
  // A file by its name that answers every read with an error (even to root).
  const QString unreadable = QStringLiteral("/proc/self/mem");
  ASSERT_TRUE(QFileInfo(unreadable).isFile());
  w->edCSVFile->setText(unreadable);
  w->btnOpenClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"A fájl nem olvasható: " + unreadable});
  EXPECT_EQ(w->ShownRowCount(), 0);
  TCSVRecordList rows;
  EXPECT_EQ(ImportPaymentCsv(*handler, unreadable, {}, rows), TPaymentFileRead::Unreadable);
  EXPECT_EQ(ImportPaymentCsv(*handler, dir.filePath("nincs.csv"), {}, rows), TPaymentFileRead::Unreadable);
  EXPECT_EQ(ImportPaymentCsv(*handler, dir.path(), {}, rows), TPaymentFileRead::Unreadable);
  EXPECT_EQ(ImportPaymentCsv(*handler, Write("ures.csv", "azon,nev\r\n"), {}, rows), TPaymentFileRead::NoData);
  EXPECT_TRUE(rows.empty());
}

TEST_F(CSVFormTest, TestChequeFileReadsBackAsTheUnpaidInvoicesAndBooksOnce) {
  Open(1, 11, 4000);
  Open(2, 12, 2500);
  auto w = Window(kSourcePek);
  QAbstractItemModelTester tester(w->vsList->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  const QString path = dir.filePath("teszt.chq");
  w->edOC31->setText(path);
  w->FActions->btnTestCHQClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A teszt állomány mentve lett."});
  boxes.Clear();
  w->LoadPekFiles();
  ASSERT_EQ(w->ShownRowCount(), 2);
  EXPECT_EQ(Column(*w, 0), (QStringList{Ref(11), Ref(12)}));
  EXPECT_EQ(Column(*w, 5), (QStringList{"4 000 Ft", "2 500 Ft"}));
  EXPECT_EQ(Column(*w, 6).first(), "Befizetve: " + QDate::currentDate().toString("yyyy.MM.dd"));
  EXPECT_EQ(w->lblCount->text(), "Darabszám: 2 / 2      Összeg: 6 500 Ft / 6 500 Ft");

  const int before1 = Balance(1), before2 = Balance(2);
  boxes.Script({true});
  w->btnPayInClick();
  EXPECT_EQ(Balance(1), before1 + 4000);
  EXPECT_EQ(Balance(2), before2 + 2500);
  ASSERT_EQ(boxes.Texts(BoxKind::Information).size(), 1);
  EXPECT_EQ(boxes.Texts(BoxKind::Information)[0],
            "A tételek befizetésre kerültek!\r\nRögzített befizetések: 2 tétel, 6500 Ft.");
  EXPECT_EQ(w->ShownRowCount(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ledvik_logs WHERE kind = 'operation' AND data LIKE 'group payin: Rögzített befizetések: 2 tétel%'"),
            1);

  // Read again: every record was booked, so none is shown, yet all are counted.
  boxes.Clear();
  w->LoadPekFiles();
  EXPECT_EQ(w->ShownRowCount(), 0);
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"A megadott fájl(ok)ban nincsenek befizetésre vonatkozó adatok!"});
  EXPECT_EQ(w->FReadCount, 2);
  EXPECT_EQ(w->FReadTotal, 6500);
  EXPECT_EQ(w->FMatchedCount, 0);
}

// The account page open on a client shows what the settlement booked onto
// it, as soon as it is booked.
TEST_F(CSVFormTest, AnOpenAccountPageShowsWhatTheSettlementBooked) {
  Open(1, 11, 4000);
  userValues.values[QStringLiteral("FolyoSzamlak_LoadAllCheckbox")] = QStringLiteral("1");
  TFolyoSzamlakForm account(*handler);
  account.setAttribute(Qt::WA_DeleteOnClose, false);
  account.show();
  QApplication::processEvents();
  account.tLoadStartTimer();
  account.OpenClient(1);
  ASSERT_EQ(account.PageControl1->currentWidget(), account.tsData);
  const QString before = account.AccountPage->lEgyenleg->text();
  EXPECT_EQ(before, FormatThousands(Balance(1)) + " Ft");

  auto w = Window(kSourcePek);
  w->edOC31->setText(dir.filePath("teszt.chq"));
  w->FActions->btnTestCHQClick();
  w->LoadPekFiles();
  ASSERT_EQ(w->ShownRowCount(), 1);
  boxes.Script({true});
  w->btnPayInClick();
  EXPECT_EQ(account.AccountPage->lEgyenleg->text(), FormatThousands(Balance(1)) + " Ft");
  EXPECT_NE(account.AccountPage->lEgyenleg->text(), before);
}

// A folder of postal notices holding one record a file: each file gives one
// row without a unique id, remarked with its date; an impossible date reads
// as date 0. Choosing the source clears the arrival date when it must be
// entered, and the recording then waits for it.
TEST_F(CSVFormTest, PekFolderGivesOneRecordAFileAndAsksForTheArrivalDate) {
  Open(1, 21, 3000);
  Open(2, 22, 1500);
  Setting("need_chq_extra_info", "1");
  const QDateTime now(QDate(2024, 5, 10), QTime(9, 0));
  auto line = [&](int serial, int amount) {
    const QByteArray file = TestChequeFile({{QDate::currentDate().addDays(-2).year(), serial, amount, false}}, now);
    return file.left(file.indexOf("\r\n"));
  };
  QByteArray impossible = line(22, 1500);
  impossible.replace(119, 8, "20241399");
  ASSERT_TRUE(QDir(dir.path()).mkdir("pek"));
  Write("pek/a.txt", line(21, 3000) + "\r\n");
  Write("pek/b.txt", impossible + "\r\n");
  Write("pek/c.chq", line(21, 3000) + "\r\n");  // not a notice of this folder
  auto w = Window(kSourcePek);
  w->edBizonylatszam->setText("B-1");
  w->ChoosePekSource(dir.filePath("pek"));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(w->dtpBeerkezett->date(), DateZero());
  EXPECT_EQ(w->edBizonylatszam->text(), "");
  ASSERT_EQ(w->ShownRowCount(), 2);
  QStringList read;
  for (const auto& row : w->LoadedRows())
    read << row->FReference + '|' + row->FUniqueId + '|' + row->FRemark + '|' + row->FDetails;
  read.sort();
  EXPECT_EQ(read, (QStringList{Ref(21) + "||Befizetve: 2024.05.10|", Ref(22) + "||Befizetve: 1899.12.30|"}));
  EXPECT_EQ(w->FReadCount, 2);
  EXPECT_EQ(w->FMatchedCount, 2);

  const int before = Balance(1);
  w->btnPayInClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"A befizetések feldolgozásához kötelező megadni a számlára beérkezés idejét!"});
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(w->ShownRowCount(), 2);

  // Without the setting the arrival date is today.
  Setting("need_chq_extra_info", "0");
  w->ChoosePekSource(dir.filePath("pek/a.txt"));
  EXPECT_EQ(w->dtpBeerkezett->date(), QDate::currentDate());
  EXPECT_EQ(w->ShownRowCount(), 1);
}

// The recording's question warns when every loaded payment would overpay
// its invoice, and only then; answered No, nothing is booked.
TEST_F(CSVFormTest, PayInQuestionWarnsWhenEveryRowOverpays) {
  Open(1, 31, 3000);
  Open(2, 32, 1500);
  const QString warning = "FIGYELEM! A betöltött listában minden befizetés túlfizetést fog eredményezni!";
  const QString year = Ref(31).left(4);
  const struct {
    const char* what;
    int first, second;
    bool warned;
  } cases[] = {{"every row overpays", 3500, 1501, true}, {"one row pays exactly", 3500, 1500, false},
               {"no row overpays", 3000, 100, false}};
  auto w = Window(kSourceCsv);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    const QString lines = "azon,nev,irsz,varos,utca,osszeg\r\n" + year + "000031,\"Kiss Anna\",1111,Budapest,\"Fő u. 1.\"," +
                          QString::number(c.first) + "\r\n" + year + "000032,\"Nagy Béla\",1111,Budapest,\"Fő u. 2.\"," +
                          QString::number(c.second) + "\r\n";
    w->edCSVFile->setText(Write("tobb.csv", ToCp1250(lines)));
    w->btnOpenClick();
    ASSERT_EQ(w->ShownRowCount(), 2);
    const int before1 = Balance(1), before2 = Balance(2);
    boxes.Script({false});
    w->btnPayInClick();
    const QStringList questions = boxes.Texts(BoxKind::Question);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("Biztosan be szeretné fizetni a listában található tételeket?"));
    EXPECT_EQ(questions[0].contains(warning), c.warned) << questions[0].toStdString();
    EXPECT_EQ(Balance(1), before1);
    EXPECT_EQ(Balance(2), before2);
  }
}

TEST_F(CSVFormTest, DropsOfAnInvoiceAndOfAClient) {
  const int open = Open(1, 21, 5000);
  (void)open;
  Open(1, 22, 3000);
  auto w = Window(kSourceStatement);
  const QString path = dir.filePath("kivonat.stm");
  w->edElektraSTM->setText(path);
  w->FActions->btnTestSTMClick();
  boxes.Clear();
  w->btnOpenElektraSTMClick();
  ASSERT_EQ(w->ShownRowCount(), 2) << boxes.Texts().join("|").toStdString();
  int row5000 = w->CellText(0, 5) == "5 000 Ft" ? 0 : 1;
  const QString matched = w->CellText(row5000, 0);
  EXPECT_EQ(matched, Ref(21));

  // An invoice whose open amount is below the payment, dropped on the row, changes nothing.
  std::unique_ptr<QMimeData> mime(TSzamlaDragObject{22, QDate::currentDate().addDays(-2), 3000}.ToMimeData());
  w->vsList->scrollTo(w->vsList->model()->index(row5000, 0));
  QApplication::processEvents();
  const QRect cell = w->vsList->visualRect(w->vsList->model()->index(row5000, 0));
  ASSERT_TRUE(w->vsList->viewport()->rect().contains(cell.center()));
  QDragEnterEvent enter(cell.center(), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->vsList->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(cell.center()), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(QApplication::sendEvent(w->vsList->viewport(), &drop));
  EXPECT_EQ(boxes.Texts(BoxKind::Warning),
            QStringList{"A számla összege kisebb, mint a befizetett összeg. Ezt a befizetést kérjük intézze "
                        "manuálisan, a Folyószámlák ablakon."});
  EXPECT_EQ(w->CellText(row5000, 0), matched);

  // The account is another client's already: refused with that client's name.
  const QString account = w->ShownRow(row5000)->FAccount;
  ASSERT_FALSE(account.isEmpty());
  db->Exec(Sql("UPDATE clients SET bank_account_ext = %1 WHERE id = 2", {SqlText(account)}).text());
  boxes.Clear();
  boxes.Script({true});  // the account is on both rows: assigned anyway
  EXPECT_FALSE(w->FActions->DropClient(row5000, TClientDragObject{1, "Kiss Anna"}));
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"A bankszámlaszámot korábban hozzárndelte ügyfélhez!\r\n(Nagy Béla)"});

  // The owners cannot be read: refused, not taken as a free account.
  db->Exec("UPDATE clients SET bank_account_ext = NULL");
  db->Exec("RENAME TABLE clients TO clients_away");
  boxes.Clear();
  boxes.Script({true});
  const bool dropped = w->FActions->DropClient(row5000, TClientDragObject{1, "Kiss Anna"});
  db->Exec("RENAME TABLE clients_away TO clients");
  EXPECT_FALSE(dropped);
  ASSERT_EQ(boxes.Texts(BoxKind::Error).size(), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).first().startsWith("Az ügyfelek bankszámlaszámai nem olvashatók"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM clients WHERE IFNULL(bank_account_ext, '') <> ''"), 0);

  // Free again: assigned after the question, every row of the account says so.
  db->Exec("UPDATE clients SET bank_account_ext = NULL");
  boxes.Clear();
  boxes.Script({true, true});  // the account is on both rows; then the assignment
  EXPECT_TRUE(w->FActions->DropClient(row5000, TClientDragObject{1, "Kiss Anna"}));
  EXPECT_EQ(Text("SELECT bank_account_ext FROM clients WHERE id = 1"), account);
  EXPECT_TRUE(w->CellText(row5000, 6).startsWith("Ügyfél bankszámlaszáma frissítve.\r\nKiss Anna, " + account));

  // Ignored for good: gone from the list and from what a recording books.
  w->FocusRow(row5000);
  boxes.Clear();
  boxes.Script({true});
  w->FActions->miIgnoreClick();
  EXPECT_EQ(w->ShownRowCount(), 1);
  EXPECT_EQ(w->LoadedRows().size(), 1u);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM cib_ignore"), 1);
}

TEST_F(CSVFormTest, OnlyALowerCaseHisIsReadAsAnErsteHistory) {
  QByteArray line(900, ' ');
  auto put = [&](int pos, const QByteArray& v) { line.replace(pos - 1, v.size(), v); };
  put(1, "12");
  put(9, "TX00001");
  put(24, "0000000000500000");
  put(323, "1177301601234567");
  put(868, QDate::currentDate().addDays(-1).toString("yyyyMMdd").toLatin1());
  auto w = Window(kSourceStatement);
  for (const char* ext : {"his", "HIS"}) {
    SCOPED_TRACE(ext);
    w->edElektraSTM->setText(Write(QStringLiteral("kivonat.") + ext, line + "\r\n"));
    w->btnOpenElektraSTMClick();
    ASSERT_EQ(w->LoadedRows().size(), 1u);
    EXPECT_EQ(w->LoadedRows()[0]->FUniqueId, QByteArray(ext) == "his" ? RawMD5(line) : QStringLiteral("TX00001"));
  }
  // Not a direct-debit list: nothing to send again.
  auto answers = Window(kSourceCollection);
  boxes.Clear();
  answers->FActions->miElektraUjrafeladasClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{"Nincs sikertelen befizetés betöltve a listába!"});
}

// Answering No books nothing and still offers the restricted clients who owe nothing.
TEST_F(CSVFormTest, RestrictedClientsWithoutDebtAreOfferedAfterEitherAnswer) {
  Setting("disable_ledvik_notice", "0");
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, status) VALUES (41, 1, 'SZ-41', 'notice')");
  auto w = Window(kSourcePek);
  int shown = 0;
  w->FShowNotifications = [&shown] { ++shown; };
  boxes.Script({false, true});
  w->btnPayInClick();
  ASSERT_EQ(boxes.Texts(BoxKind::Question).size(), 2);
  EXPECT_EQ(boxes.Texts(BoxKind::Question)[0], "Biztosan be szeretné fizetni a listában található tételeket?");
  EXPECT_TRUE(boxes.Texts(BoxKind::Question)[1].startsWith(
      "Vannak olyan ügyfelek, akik korlátozva vannak, ugyanakkor már nem áll fenn tartozásuk."));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE 'group payin%'"), 0);
}

}  // namespace
