// Incoming invoices on the real server: the sums and rows of a recorded
// invoice, its cash payment and K voucher, a failure half-way leaving
// nothing, the list with payments, approval and deletion, the suppliers, and
// the documents stored through the agent stand-in, or in local mode in the
// data folder.
#include "data/invoices/IncomingInvoice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/Constants.h"
#include "core/Files.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/CachedInvoice.h"
#include "data/MySQLHandler.h"
#include "data/payments/CashReceipts.h"
#include "platform/JpegFile.h"
#include "tests/support/AgentStandIn.h"
#include "tests/support/HostileRoundTrip.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RaceGate.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

// SetUp repeats these ids as plain numbers in its SQL (30, 100 and 101), so a change here has to
// be made there as well.
constexpr int kSupplier = 30;
constexpr int kProduct = 100;  // a product: its stock follows the invoices
constexpr int kService = 101;

// Brace lists fill the fields by position, so a new or moved field changes what kLines and the
// one-line invoice of the hostile text test mean.
struct TLine {
  int quantity;
  double price;
  int rate;
  QString name, comment, unit, code;
  int catalogueId;
};

// 1000 Ft net at 27 % three times and 10 Ft at 5 % once.
const std::vector<TLine> kLines = {{3, 1000, 27, "Router", "fehér", "db", "8517", kProduct},
                                   {1, 10, 5, "Kábel", "", "m", "", kService}};

// Builds an invoice in memory and saves nothing. The header values and their names are two lists
// matched by position, with the supplier's id under client_id, while the pay mode and the
// supplier's invoice number are set as members. The due date and the teljdatum are fixed; the date
// of issue can be chosen.
std::unique_ptr<TCachedInvoice> Incoming(int payMode, const QString& number, const std::vector<TLine>& lines = kLines,
                                         int supplier = kSupplier, const QString& issued = "2024-05-02") {
  auto invoice = std::make_unique<TCachedInvoice>(
      TInvoiceLayout::Short, QStringList{"0", issued, "2024-05-10", "2024-05-01", QString::number(supplier), "", ""},
      QStringList{"location_id", "keltdatum", "fizhatdatum", "teljdatum", "client_id", "start", "end"});
  invoice->IncomingPayMode = payMode;
  invoice->IncomingNumber = number;
  for (const TLine& l : lines) {
    auto item = std::make_unique<TInvItem>(0, l.quantity);
    item->FUnitPrice = l.price;
    item->FVatRate = l.rate;
    item->FName = l.name;
    item->FComment = l.comment;
    item->FUnit = l.unit;
    item->FCode = l.code;
    item->FExtraItemId = l.catalogueId;
    // The invoice takes over the item, so item is empty after this line.
    invoice->AddItem(std::move(item));
  }
  return invoice;
}

// The tests share one database and work over two connections. The handler runs on conn, whose
// LastError the tests read, while db prepares the rows and looks at the results from outside the
// program's session. SetUp puts the tables, the settings and the program values back to a known
// start before each test.
class IncomingInvoiceTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or a fatal failure in the base class returns only from the base's SetUp, so it has to
    // be asked for here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The triggers and the szallitok table are made inside single tests. Dropping them here keeps
    // a test that stopped half-way from disturbing the next one. The 'version' row of core_files
    // is kept, which is why later counts leave it out. The router starts with a stock of 5.
    for (const char* sql :
         {"DELETE FROM inv_main_header_bejovo", "DELETE FROM inv_header_items_bejovo",
          "DELETE FROM inv_main_extra_bejovo", "DELETE FROM inv_main_befizetes_bejovo", "DELETE FROM inv_files_bejovo",
          "DELETE FROM core_files WHERE file_sname <> 'version'", "DELETE FROM bejovo_torzsadatok",
          "DELETE FROM inv_main_header", "DELETE FROM inv_main_extra", "DELETE FROM clients", "DELETE FROM users",
          "DELETE FROM city_db", "DELETE FROM inv_cache_extra_items WHERE id IN (100, 101)",
          "DROP TRIGGER IF EXISTS fail_insert", "DROP TRIGGER IF EXISTS fail_extra", "DROP TABLE IF EXISTS szallitok",
          "INSERT INTO city_db (city_id, city_zip, city_name) VALUES (3, '9700', 'Szombathely')",
          "INSERT INTO clients (id, name, address, city_id, bank_account_number, tax_nr) VALUES "
          "(30, 'Szállító Kft.', 'Fa utca 1.', 3, '12345678-12345678', '12345678-2-18')",
          "INSERT INTO users (user_id, username, fullname) VALUES (5, 'kovacs', 'Kovács Éva')",
          "INSERT INTO inv_cache_extra_items (id, name, tipus, flag, darab) VALUES (100, 'Router', 0, 0, 5), "
          "(101, 'Kábel', 1, 0, 0)"})
      db->Exec(QString::fromUtf8(sql));
    // The voucher counter goes back to 0, so the first voucher of a test gets serial 1.
    for (const char* setting : {"invoice_kp_ki_id_gen", "SzolgAutoPayIn", "SzolgNoPB", "clients_table"})
      db->Exec(Sql("REPLACE INTO settings (param_name, param_value) VALUES (%1, %2)",
                   {SqlText(setting), SqlText(QByteArray(setting) == "clients_table" ? "" : "0")})
                   .text());
    conn.SetAuditEnabled(true);
    settings = std::make_unique<TSystemSettings>(&conn);
    // User 5 is the one inserted above; recordings store the id as created_by and user_id, and the
    // list shows the full name.
    settings->SetSessionValue("UserID", "5", true);
    settings->Load();
    // These values come back on the cash voucher as the issuer's address lines and tax number.
    settings->GetSetting("SzolgCount").SetValue("2");
    settings->GetSetting("SzolgCim1").SetValue("9700 Szombathely");
    settings->GetSetting("SzolgCim2").SetValue("Fő tér 1.");
    settings->GetSetting("SzolgAdoszam").SetValue("11111111-2-18");
    settings->SetCompanyValue("CompanyName", "Hálózat Kft.", true);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    ResetProgramValues();
    // Set after the reset, so that the fresh program values point at this test's own agent.
    Program().tunnelAgentPort = agent.Port();
  }
  void TearDown() override {
    // The handler was given plain pointers to conn and settings, so it is destroyed while both
    // still exist.
    handler.reset();
    ResetProgramValues();
  }
  QString Scalar(const QString& sql) const { return db->Scalar(sql); }
  // Through the program's Latin-2 session, as the program reads it back.
  QString Read(const QString& sql) {
    auto rows = conn.Select(TSql::Trusted(sql));
    return TextAt(FirstRow(rows), 0);
  }
  void Setting(const char* key, const QString& value) { settings->GetSetting(key).SetValue(value); }
  // Everything a recording may write, with the sums and the stock.
  QString State() const {
    // Joins counts, sums, both stocks and the voucher counter into one text, so that a single
    // comparison shows a partial write anywhere among them. IFNULL is needed because SUM over no
    // rows is NULL and CONCAT_WS skips NULL, which would shift the values that follow.
    return Scalar("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM inv_main_header_bejovo), "
                  "(SELECT COUNT(*) FROM inv_header_items_bejovo), (SELECT COUNT(*) FROM inv_main_extra_bejovo), "
                  "(SELECT IFNULL(SUM(payed_in), 0) FROM inv_main_extra_bejovo), "
                  "(SELECT COUNT(*) FROM inv_main_header), (SELECT IFNULL(SUM(sum), 0) FROM inv_main_header "
                  "WHERE inv_type = 2), (SELECT COUNT(*) FROM inv_main_extra), "
                  "(SELECT IFNULL(SUM(payed_in), 0) FROM inv_main_extra), "
                  "(SELECT darab FROM inv_cache_extra_items WHERE id = 100), "
                  "(SELECT darab FROM inv_cache_extra_items WHERE id = 101), "
                  "(SELECT param_value FROM settings WHERE param_name = 'invoice_kp_ki_id_gen'))");
  }
  int Save(int payMode, const QString& number, int* voucher = nullptr) {
    // Both start at -5, a value no save returns, so an output that was not written shows up. A
    // failed save is only noted here and the id is returned all the same; callers that build on
    // the id have to check it.
    int id = -5, v = -5;
    EXPECT_TRUE(handler->IncomingInvoice().SaveIncomingInvoice(*Incoming(payMode, number), id, v))
        << conn.LastError().toStdString();
    if (voucher) *voucher = v;
    return id;
  }

  test::AgentStandIn agent;
  std::unique_ptr<TSystemSettings> settings;
  // Declared after settings, so it is destroyed before the object it points to.
  std::unique_ptr<TMySQLHandler> handler;
};

// Local mode in a data folder of the test's own, until the test ends.
struct TLocalMode {
  TLocalMode() {
    SetDataFolder(data.path());
    Program().localMode = true;
  }
  // This runs before data is destroyed, so the program has let go of the folder when QTemporaryDir
  // removes it. The localMode switch is not put back here but by ResetProgramValues in TearDown.
  ~TLocalMode() { SetDataFolder(QString()); }
  QTemporaryDir data;
};

}  // namespace

// The routers give 3 x 1270 = 3810 and the cable 10.5, rounded to 11, which makes 3821. Pay modes
// 2 and 4 are cash, and there the sum becomes 3820. The same invoice is saved under six
// combinations of pay mode and settings, and the rows of earlier cases stay, so later checks look
// at growth or at one id.
TEST_F(IncomingInvoiceTest, LinesAreRoundedAndCashIsPaidAtOnceWithAVoucher) {
  // The last two cases show the settings at work on a cash invoice: SzolgAutoPayIn at 1 stops both
  // the payment and the voucher, while SzolgNoPB at 1 keeps the payment and stops only the
  // voucher.
  const struct {
    int payMode;
    const char* autoPayIn;
    const char* noPB;
    int sum, paidIn;
    bool voucher;
  } cases[] = {
      {0, "0", "0", 3821, 0, false},    {1, "0", "0", 3821, 0, false}, {2, "0", "0", 3820, 3820, true},
      {4, "0", "0", 3820, 3820, true},  {2, "1", "0", 3820, 0, false}, {2, "0", "1", 3820, 3820, false},
  };
  // Another supplier's invoice of the same number, recorded earlier: the
  // voucher must still name the payee of the invoice it pays.
  db->Exec("INSERT INTO inv_main_header_bejovo (szamlaszam, client_name, befiz_azon, paymode, sum) "
           "VALUES ('SZ-2024/77', 'Kert Bt.', 31, 2, 5)");
  // Running totals over the cases: each save adds three routers, so the stock goes 8, 11, 14 and
  // so on, while serial grows only with the two cases that print a voucher.
  int stock = 5, serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pay mode " << c.payMode << ", SzolgAutoPayIn " << c.autoPayIn
                                    << ", SzolgNoPB " << c.noPB);
    Setting("SzolgAutoPayIn", c.autoPayIn);
    Setting("SzolgNoPB", c.noPB);
    // Taken anew in each case, because the vouchers of earlier cases are still in the table.
    const int paidOutBefore = Scalar("SELECT IFNULL(SUM(sum), 0) FROM inv_main_header WHERE inv_type = 2").toInt();
    int voucher = -5;
    // All the cases save the same number for the same supplier, and each save succeeds: recording
    // does not refuse a repeated number. IncomingInvoiceExists is the separate check for that.
    const int id = Save(c.payMode, "SZ-2024/77", &voucher);
    ASSERT_GT(id, 0);
    const QString ofId = QString::number(id);
    // The supplier's name and address are copied into the invoice row, and the teljdatum of the
    // input is stored as szolgdatum. The last two values are the supplier's id and the user's.
    EXPECT_EQ(Read("SELECT CONCAT_WS('|', client_name, client_addr1, client_addr2, paymode, keltdatum, fizhatdatum, "
                   "szolgdatum, szamlaszam, sum, befiz_azon, created_by) FROM inv_main_header_bejovo WHERE inv_id = " + ofId),
              QStringLiteral("Szállító Kft.|Fa utca 1.|9700 Szombathely|%1|2024-05-02|2024-05-10|2024-05-01|SZ-2024/77|%2|30|5")
                  .arg(c.payMode)
                  .arg(c.sum));
    // The comment joins the name in brackets, and the quantity and the price are stored as texts
    // with their units. netto and brutto are for one unit: 1000.00 and 1270.00 although three
    // routers were bought. The cable's 10.5 is stored already rounded, as 11.00.
    EXPECT_EQ(Read("SELECT GROUP_CONCAT(CONCAT_WS(':', szj, nev, mennyiseg, egysegar, netto, afakulcs, brutto, tetel_id) "
                   "ORDER BY inv_item_id SEPARATOR '|') FROM inv_header_items_bejovo WHERE inv_id = " + ofId),
              "8517:Router (fehér):3 db:1000 Ft/db:1000.00:27:1270.00:100|:Kábel:1 m:10 Ft/m:10.00:5:11.00:101");
    EXPECT_EQ(Scalar("SELECT payed_in FROM inv_main_extra_bejovo WHERE inv_main_id = " + ofId).toInt(), c.paidIn);
    stock += 3;
    EXPECT_EQ(Scalar("SELECT darab FROM inv_cache_extra_items WHERE id = 100").toInt(), stock);
    EXPECT_EQ(Scalar("SELECT darab FROM inv_cache_extra_items WHERE id = 101"), "0");  // a service has no stock
    // The cash desk's pay-outs grow by exactly the voucher.
    EXPECT_EQ(Scalar("SELECT IFNULL(SUM(sum), 0) FROM inv_main_header WHERE inv_type = 2").toInt() - paidOutBefore,
              c.voucher ? c.sum : 0);
    // Without a voucher the output is set to 0, so a caller can tell this from a real id.
    if (!c.voucher) {
      EXPECT_EQ(voucher, 0);
      continue;
    }
    ++serial;
    ASSERT_GT(voucher, 0);
    const QString year = QString::number(QDate::currentDate().year()), today = QDate::currentDate().toString(Qt::ISODate);
    // The voucher carries today's date in all its date columns, not the invoice's dates, and names
    // the paid invoice in nyugta_szla_kod. Its number is K, the current year and the serial: the
    // long form pads serial 2 to 000002, the short form ends in a plain 2.
    EXPECT_EQ(Read("SELECT CONCAT_WS('|', client_name, keltdatum, szolgdatum, fizhatdatum, inv_nr, serv_name, serv_addr1, "
                   "serv_addr2, serv_taxnr, sum, sumtext, inv_type, nyugta_szla_kod, nyugta_bejovo, befiz_azon, paymode, "
                   "user_id, szamlaszam, szamlaszam_rovid, DATE(creation_time) = CURDATE()) FROM inv_main_header "
                   "WHERE inv_id = " + QString::number(voucher)),
              QStringList({"Szállító Kft.", today, today, today, QString::number(serial), "Hálózat Kft.",
                           "9700 Szombathely", "Fő tér 1.", "11111111-2-18", "3820", SzamToText(3820), "2",
                           "SZ-2024/77", "1", "30", QString::number(c.payMode), "5",
                           "K" + year + "/" + IntToStrPadLeft(serial, 6, u'0'), "K" + year + "/" + QString::number(serial),
                           "1"})
                  .join(u'|'));
    // The voucher is booked as settled in full: its payed_in equals its sum of 3820.
    EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', print_count, print_max, print_copy_count, payed_in, user_id) "
                     "FROM inv_main_extra WHERE inv_main_id = " + QString::number(voucher)),
              "0|2|0|3820|5");
  }
  // The counter holds the last serial given out, here 2 after two vouchers, and cases without a
  // voucher leave it alone.
  EXPECT_EQ(Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_kp_ki_id_gen'"), QString::number(serial));
}

TEST_F(IncomingInvoiceTest, VoucherSerialAfter999999IsOne) {
  // The serial is printed in six digits, so 999999 is the last that fits and the count starts over
  // at 1.
  db->Exec("UPDATE settings SET param_value = '999999' WHERE param_name = 'invoice_kp_ki_id_gen'");
  int voucher = 0;
  ASSERT_GT(Save(2, "SZ-1", &voucher), 0);
  EXPECT_EQ(Scalar("SELECT inv_nr FROM inv_main_header WHERE inv_id = " + QString::number(voucher)), "1");
  EXPECT_EQ(Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_kp_ki_id_gen'"), "1");
  // This reports the serial after the stored one: the counter is at 1, so the answer is 2.
  EXPECT_EQ(handler->CashReceipts().NextCashOutReceiptNumber(), 2);
}

TEST_F(IncomingInvoiceTest, AFailureHalfWayLeavesNothingBehind) {
  ASSERT_GT(Save(2, "SZ-ELSO"), 0);  // something there already, whose sums must stay
  // Each case breaks the save at another depth: at the voucher's counter, at the voucher's print
  // row, or at the invoice's second line when the first is already written. The undo statements
  // put the counter back to 1, the value the save of SZ-ELSO left, because State compares it too.
  const struct {
    const char* name;
    const char* fixture;
    const char* undo;
  } cases[] = {
      {"counter missing", "DELETE FROM settings WHERE param_name = 'invoice_kp_ki_id_gen'",
       "INSERT INTO settings (param_name, param_value) VALUES ('invoice_kp_ki_id_gen', '1')"},
      {"counter no number", "UPDATE settings SET param_value = 'x' WHERE param_name = 'invoice_kp_ki_id_gen'",
       "UPDATE settings SET param_value = '1' WHERE param_name = 'invoice_kp_ki_id_gen'"},
      {"voucher's print row", "CREATE TRIGGER fail_extra BEFORE INSERT ON inv_main_extra FOR EACH ROW "
                              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'",
       "DROP TRIGGER fail_extra"},
      {"second line", "CREATE TRIGGER fail_insert BEFORE INSERT ON inv_header_items_bejovo FOR EACH ROW "
                      "BEGIN IF NEW.tetel_id = 101 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF; END",
       "DROP TRIGGER fail_insert"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the fixture and compared after its undo, so the fixture's own change does not
    // count as a leftover.
    const QString before = State();
    db->Exec(c.fixture);
    int id = -5, voucher = -5;
    // Pay mode 2 is needed here: only a cash invoice reaches the counter and the voucher that
    // three of the cases break.
    EXPECT_FALSE(handler->IncomingInvoice().SaveIncomingInvoice(*Incoming(2, "SZ-MASODIK"), id, voucher));
    EXPECT_FALSE(conn.LastError().isEmpty());
    db->Exec(c.undo);
    // A failed save sets both outputs to 0, over the -5 they came in with.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(voucher, 0);
    EXPECT_EQ(State(), before);
  }
  // Without a supplier nothing is written either.
  const QString before = State();
  int id = -5, voucher = -5;
  // SetUp inserts supplier 30 alone, so 999 is found nowhere.
  EXPECT_FALSE(handler->IncomingInvoice().SaveIncomingInvoice(*Incoming(2, "SZ-HARMADIK", kLines, 999), id, voucher));
  EXPECT_EQ(State(), before);
  EXPECT_EQ(id, 0);
}

TEST_F(IncomingInvoiceTest, SupplierComesFromTheTableTheSettingNames) {
  // Supplier 31 exists only in the new table, so the name and address expected below cannot come
  // from clients.
  db->Exec("CREATE TABLE szallitok LIKE clients");
  db->Exec("INSERT INTO szallitok (id, name, address) VALUES (31, 'Kert Bt.', 'Kert u. 2.')");
  Setting("clients_table", "szallitok");
  int id = 0, voucher = 0;
  ASSERT_TRUE(handler->IncomingInvoice().SaveIncomingInvoice(*Incoming(0, "K-1", kLines, 31), id, voucher));
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', client_name, client_addr1, befiz_azon) FROM inv_main_header_bejovo"),
            "Kert Bt.|Kert u. 2.|31");
  TRowList rows;
  ASSERT_TRUE(
      handler->IncomingInvoice().LoadIncomingInvoices(&rows, 0, QDate(2024, 1, 1), QDate(2024, 12, 31), true, 0));
  ASSERT_EQ(rows.size(), 1u);
  Setting("clients_table", "nincs_ilyen` x");  // never enters a statement
  // With a table name that cannot be used, both saving and listing fail. Neither falls back on
  // clients.
  EXPECT_FALSE(handler->IncomingInvoice().SaveIncomingInvoice(*Incoming(0, "K-2", kLines, 31), id, voucher));
  EXPECT_FALSE(
      handler->IncomingInvoice().LoadIncomingInvoices(&rows, 0, QDate(2024, 1, 1), QDate(2024, 12, 31), true, 0));
}

TEST_F(IncomingInvoiceTest, HostileTextsComeBackOrAreRefusedWithNothingStored) {
  // The lambdas below share these three texts by reference: a field's setter changes one, save
  // builds the invoice from them and reset puts them back. They have to stay alive until the round
  // trip ends.
  QString number = "SZ-1", name = "Router", code = "8517";
  test::HostileSave save;
  save.reset = [&] { number = "SZ-1", name = "Router", code = "8517"; };
  save.save = [&] {
    int id = 0, voucher = 0;
    // The line's comment is empty on purpose: with one, nev would be stored as name and comment
    // together and could not equal the text that was sent. Pay mode 2 sends the number through the
    // voucher as well.
    return handler->IncomingInvoice().SaveIncomingInvoice(
        *Incoming(2, number, {{1, 100, 27, name, "", "db", code, kProduct}}), id, voucher);
  };
  save.state = [&] { return State(); };
  save.lastError = [&] { return conn.LastError(); };
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  // Reads the newest row by its key, over the program's own session, so that the text passes the
  // same character conversion as in the program.
  const auto last = [&](const char* column, const char* table, const char* key) {
    return Read(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 DESC LIMIT 1").arg(column, table, key));
  };
  test::ExpectHostileRoundTrip(
      save, {test::ColumnField("number", scalar, "inv_main_header_bejovo", "szamlaszam",
                               [&](const QString& t) { number = t; },
                               [&] { return last("szamlaszam", "inv_main_header_bejovo", "inv_id"); }),
             test::ColumnField("name", scalar, "inv_header_items_bejovo", "nev", [&](const QString& t) { name = t; },
                               [&] { return last("nev", "inv_header_items_bejovo", "inv_item_id"); }),
             test::ColumnField("code", scalar, "inv_header_items_bejovo", "szj", [&](const QString& t) { code = t; },
                               [&] { return last("szj", "inv_header_items_bejovo", "inv_item_id"); })});
}

TEST_F(IncomingInvoiceTest, ListPaymentsApprovalAndDeletion) {
  // The paid invoice is saved first but has the later number, so a list ordered by id would give
  // the opposite of what is expected below.
  const int paid = Save(2, "B-2");
  const int open = Save(0, "A-1");
  // The open invoice now has the earlier date of issue and the later due date, so filtering by one
  // field or the other gives different lists.
  db->Exec(QStringLiteral("UPDATE inv_main_header_bejovo SET keltdatum = '2024-04-20', fizhatdatum = '2024-06-01' "
                          "WHERE inv_id = %1").arg(open));
  // The first argument chooses the date that is filtered, 0 for the date of issue and 1 for the
  // due date. With all at false only unpaid invoices come back. For approval, 0 takes both kinds,
  // 1 the approved and 2 those not approved. Column 0 of a row is the invoice id.
  const auto ids = [&](int dateField, bool all, int approval, const QDate& from = QDate(2024, 1, 1),
                       const QDate& to = QDate(2024, 12, 31)) {
    TRowList rows;
    EXPECT_TRUE(handler->IncomingInvoice().LoadIncomingInvoices(&rows, dateField, from, to, all, approval));
    QList<int> out;
    for (const auto& r : rows) out << IntAt(r.get(), 0);
    return out;
  };
  EXPECT_EQ(ids(0, true, 0), (QList<int>{open, paid}));  // by the supplier's number
  EXPECT_EQ(ids(0, false, 0), QList<int>{open});
  // The open invoice was issued on 20 April and falls out; by due date, on the next line, the paid
  // one falls out with its 10 May.
  EXPECT_EQ(ids(0, true, 0, QDate(2024, 5, 1)), QList<int>{paid});
  EXPECT_EQ(ids(1, true, 0, QDate(2024, 5, 15)), QList<int>{open});
  // The cash invoice was paid when it was recorded, so the open one alone sets the date.
  EXPECT_EQ(handler->IncomingInvoice().GetOldestUnpaidIncomingInvoiceDate(), QDate(2024, 4, 20));

  ASSERT_TRUE(handler->IncomingInvoice().ApproveIncomingInvoice(open, 1));
  EXPECT_EQ(ids(0, true, 1), QList<int>{open});
  EXPECT_EQ(ids(0, true, 2), QList<int>{paid});

  // A payment takes two calls: one writes the payment row, the other raises the invoice's
  // payed_in. 3000 and 821 add up to the full 3821.
  ASSERT_TRUE(handler->IncomingInvoice().AddIncomingInvoicePayment(open, 3000, QDate(2024, 5, 3), "első részlet"));
  ASSERT_TRUE(handler->IncomingInvoice().IncreaseIncomingInvoicePaid(open, 3000));
  ASSERT_TRUE(handler->IncomingInvoice().AddIncomingInvoicePayment(open, 821, QDate(2024, 5, 9), "maradék"));
  ASSERT_TRUE(handler->IncomingInvoice().IncreaseIncomingInvoicePaid(open, 821));
  TRowList rows;
  ASSERT_TRUE(
      handler->IncomingInvoice().LoadIncomingInvoices(&rows, 0, QDate(2024, 1, 1), QDate(2024, 12, 31), true, 1));
  ASSERT_EQ(rows.size(), 1u);
  // The incoming_col constants address columns by position, so a column added to the query without
  // its constant fails here.
  ASSERT_EQ(rows[0]->FieldCount(), incoming_col::kColumnCount);
  QStringList columns;
  for (int i = 0; i < rows[0]->FieldCount(); ++i) columns << TextAt(rows[0].get(), i);
  // The time of day cannot be known in advance, so the column is cut to its ten characters of
  // date.
  columns[incoming_col::kCreatedAt] = columns[incoming_col::kCreatedAt].left(10);  // now
  // The sum and the paid amount are both 3821 by now, and the payment date shown is that of the
  // later instalment, 9 May.
  EXPECT_EQ(columns.join(u'|'),
            QStringLiteral("%1|Szállító Kft.|Fa utca 1.|9700 Szombathely|0|2024-04-20|2024-05-01|2024-06-01|3821|A-1|"
                           "3821|30|0|2024-05-09|12345678-12345678|12345678-2-18|1|Kovács Éva|Kovács Éva|")
                    .arg(open) +
                QDate::currentDate().toString(Qt::ISODate));
  EXPECT_TRUE(ids(0, false, 0).isEmpty());
  // With nothing left unpaid the answer is the first day of the current month.
  EXPECT_EQ(handler->IncomingInvoice().GetOldestUnpaidIncomingInvoiceDate(),
            QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));

  rows.clear();
  ASSERT_TRUE(handler->IncomingInvoice().LoadIncomingInvoicePayments(&rows, open));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(TextAt(rows[0].get(), 3), "első részlet");
  const int payment = IntAt(rows[0].get(), 0);
  // The wrong invoice changes nothing; the right one takes back exactly its amount.
  ASSERT_TRUE(handler->IncomingInvoice().DeleteIncomingInvoicePayment(paid, payment));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT payed_in FROM inv_main_extra_bejovo WHERE inv_main_id = %1").arg(open)), "3821");
  ASSERT_TRUE(handler->IncomingInvoice().DeleteIncomingInvoicePayment(open, payment));
  // 3821 less the deleted 3000 leaves 821: the amount taken back comes from the payment's row,
  // since the caller passes none.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT payed_in FROM inv_main_extra_bejovo WHERE inv_main_id = %1").arg(open)), "821");
  // The one row left is the instalment of 821. The cash invoice has none: paying at recording sets
  // payed_in without writing a payment row.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_main_befizetes_bejovo"), "1");

  TCachedInvoice lines(TInvoiceLayout::Short, QStringList{}, QStringList{});
  ASSERT_TRUE(handler->IncomingInvoice().LoadIncomingInvoiceItems(lines, open));
  ASSERT_EQ(lines.ItemCount(), 2);
  const TInvItem* router = lines.GetItem(0);
  EXPECT_EQ(router->FPackageId, 0);
  // The quantity was stored as the text "3 db" and comes back as the number 3, in FDays.
  EXPECT_EQ(router->FDays, 3);
  // Loading does not split the name again: the comment stays in its brackets.
  EXPECT_EQ(router->FName, "Router (fehér)");
  EXPECT_EQ(router->FCode, "8517");
  EXPECT_DOUBLE_EQ(router->FUnitPrice, 1000);
  EXPECT_DOUBLE_EQ(router->FExtraPrice, 1000);
  EXPECT_EQ(router->FVatRate, 27);
  EXPECT_EQ(lines.GetItem(1)->FDays, 1);

  // Number and supplier have to match together, and the number as a whole: "A-" does not find
  // "A-1".
  EXPECT_TRUE(handler->IncomingInvoice().IncomingInvoiceExists("A-1", kSupplier));
  EXPECT_FALSE(handler->IncomingInvoice().IncomingInvoiceExists("A-1", 31));
  EXPECT_FALSE(handler->IncomingInvoice().IncomingInvoiceExists("A-", kSupplier));
  // a failed read counts as there
  EXPECT_TRUE(handler->IncomingInvoice().IncomingInvoiceExists(QStringLiteral("€ 日本"), kSupplier));

  // The other invoice needs a row in every table checked below, otherwise the test could not show
  // that deleting leaves it alone. The payment added next serves the same purpose.
  db->Exec(QStringLiteral("INSERT INTO inv_files_bejovo (file_id, inv_id) VALUES (7, %1), (8, %2)").arg(open).arg(paid));
  ASSERT_TRUE(handler->IncomingInvoice().AddIncomingInvoicePayment(paid, 10, QDate(2024, 5, 4), ""));
  ASSERT_TRUE(handler->IncomingInvoice().DeleteIncomingInvoice(open));
  for (const char* table : {"inv_main_header_bejovo WHERE inv_id", "inv_header_items_bejovo WHERE inv_id",
                            "inv_main_befizetes_bejovo WHERE inv_id", "inv_files_bejovo WHERE inv_id",
                            "inv_main_extra_bejovo WHERE inv_main_id"}) {
    // Each entry of the list ends in the key column's name, so that the %1 = %2 pattern completes
    // the condition.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 = %2").arg(QLatin1String(table)).arg(open)), "0") << table;
    EXPECT_NE(Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 = %2").arg(QLatin1String(table)).arg(paid)), "0") << table;
  }
}

TEST_F(IncomingInvoiceTest, SuppliersAreMarkedDeletedOneAtATime) {
  // Two suppliers share the name Forrás and differ in their bank account, by which the checks
  // below tell them apart.
  ASSERT_TRUE(
      handler->IncomingInvoice().AddSupplier("Forrás", "11111111-22222222", "HU42 1111", "OTPVHUHB", "Fő tér 1."));
  ASSERT_TRUE(handler->IncomingInvoice().AddSupplier("Forrás", "33333333-44444444", "", "", ""));
  ASSERT_TRUE(handler->IncomingInvoice().AddSupplier("Másik", "5", "", "", ""));
  TRowList rows;
  ASSERT_TRUE(handler->IncomingInvoice().LoadSupplierByName(&rows, "Forrás"));
  ASSERT_EQ(rows.size(), 2u);
  QStringList first;
  // Starts at 1 to leave out the row's id, whose value depends on earlier inserts.
  for (int i = 1; i < rows[0]->FieldCount(); ++i) first << TextAt(rows[0].get(), i);
  EXPECT_EQ(first.join(u'|'), "Forrás|11111111-22222222|HU42 1111|OTPVHUHB|Fő tér 1.");
  // One call marks one row, the one added first, though two carry the name. The other still
  // answers to it.
  ASSERT_TRUE(handler->IncomingInvoice().DeleteSupplier("Forrás"));
  ASSERT_TRUE(handler->IncomingInvoice().LoadSupplierByName(&rows, "Forrás"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(TextAt(rows[0].get(), 2), "33333333-44444444");
  ASSERT_TRUE(handler->IncomingInvoice().LoadSuppliers(&rows));
  // Three were added and one is marked, so the list has the remaining Forrás and Másik.
  EXPECT_EQ(rows.size(), 2u);

  ASSERT_TRUE(handler->IncomingInvoice().SetExtraItemPurchasePrice(kProduct, 812));
  EXPECT_EQ(Scalar("SELECT nettobesz FROM inv_cache_extra_items WHERE id = 100"), "812.00");
}

TEST(DocumentExtension, OnlyLettersAndDigitsUpToEight) {
  // An accepted suffix comes back with a dot in front and its case unchanged, and a file without a
  // suffix is accepted too. The limit is seen at its edge: eight characters pass and nine do not.
  // Letters mean ASCII letters, so "ő" is refused.
  const struct {
    const char* suffix;
    bool ok;
    const char* extension;
  } cases[] = {{"pdf", true, ".pdf"},      {"JPG", true, ".JPG"},     {"", true, ""},
               {"12345678", true, ".12345678"}, {"123456789", false, ""}, {"pdf;rm", false, ""},
               {"../x", false, ""},        {"p df", false, ""},       {"ő", false, ""},
               {"a/b", false, ""},         {"pdf\n", false, ""},      {"%1", false, ""}};
  for (const auto& c : cases) {
    // Filled beforehand, so that the test sees a refusal clear the output and not just leave it
    // alone.
    QString extension = "előző";
    EXPECT_EQ(DocumentExtension(QString::fromUtf8(c.suffix), extension), c.ok) << c.suffix;
    EXPECT_EQ(extension, QString::fromUtf8(c.extension)) << c.suffix;
  }
}

TEST_F(IncomingInvoiceTest, DocumentsAreStoredThroughTheAgentAndKeepTheirFileId) {
  const int invoice = Save(0, "D-1");
  QTemporaryDir dir;
  // The file is closed when f goes out of scope, so its bytes are on disk before the upload opens
  // it by the returned path.
  const auto localFile = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  TFileObj doc;
  doc.FInvoiceId = invoice;
  doc.FCaption = "dokumentum1";
  qint64 progressDone = 0;
  // Keeps the last value reported, which has to end at the file's full size: "%PDF-1 elso" is 11
  // bytes.
  const auto progress = [&](qint64, qint64 done) { progressDone = done; };
  ASSERT_TRUE(handler->IncomingInvoice().UploadIncomingInvoiceFile(doc, localFile("szamla.pdf", "%PDF-1 elso"),
                                                                   progress, nullptr))
      << conn.LastError().toStdString();
  // The upload ends when its bytes are sent; the agent stores them after.
  agent.WaitIdle();
  ASSERT_GT(doc.FFileId, 0);
  EXPECT_EQ(progressDone, 11);
  const QString id = QString::number(doc.FFileId);
  // The stored name is made of the month, the file id and the extension. Nothing of the user's own
  // file name but its extension reaches the server.
  const QString path = "/ftp/ledvik_files/" + QDate::currentDate().toString("yyyyMM") + "/" + id + ".pdf";
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', file_sname, file_path) FROM core_files WHERE file_id = " + id), id + "|" + path);
  EXPECT_EQ(agent.ReadFile(id), "%PDF-1 elso");
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', id, file_id, comment, inv_id, status) FROM inv_files_bejovo"),
            QStringList({QString::number(doc.FLinkId), id, "dokumentum1", QString::number(invoice), "0"}).join(u'|'));

  // Again, from a file of another name: the same file id and path, a new link.
  const int firstLink = doc.FLinkId;
  doc.FCaption = "átnevezve";
  // doc still has its file id from the first upload, and that makes this a replacement. The path
  // keeps ".pdf" although the new source is a .txt file.
  ASSERT_TRUE(
      handler->IncomingInvoice().UploadIncomingInvoiceFile(doc, localFile("masik.txt", "%PDF-2 masodik"), {}, nullptr));
  agent.WaitIdle();
  EXPECT_EQ(QString::number(doc.FFileId), id);
  EXPECT_NE(doc.FLinkId, firstLink);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM core_files WHERE file_sname <> 'version'"), "1");
  EXPECT_EQ(Scalar("SELECT file_path FROM core_files WHERE file_id = " + id), path);
  // The earlier link's row is gone and not just marked, unlike after DeleteIncomingInvoiceFile.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(id) FROM inv_files_bejovo"), QString::number(doc.FLinkId));
  QByteArray content;
  ASSERT_TRUE(handler->IncomingInvoice().DownloadStoredFile(doc.FFileId, nullptr, {}, content));
  EXPECT_EQ(content, "%PDF-2 masodik");
  QString stored;
  ASSERT_TRUE(handler->IncomingInvoice().GetStoredFilePath(doc.FFileId, stored));
  EXPECT_EQ(stored, path);
  EXPECT_TRUE(handler->IncomingInvoice().DownloadStoredScanAsJpeg(doc.FFileId, nullptr, {}).isNull());  // no JPEG

  TRowList files;
  ASSERT_TRUE(handler->IncomingInvoice().LoadIncomingInvoiceFiles(&files, invoice));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Read(QStringLiteral("SELECT comment FROM inv_files_bejovo WHERE id = %1").arg(doc.FLinkId)), "átnevezve");
  EXPECT_EQ(TextAt(files[0].get(), 3), "D-1");

  // A scan: JPEG bytes under ".jpg", read back as a picture of its size.
  QImage page(64, 48, QImage::Format_RGB32);
  page.fill(QColor(200, 30, 30));
  TPicObj scan;
  scan.FCaption = "dokumentum2";
  ASSERT_TRUE(handler->IncomingInvoice().UploadIncomingInvoiceScan(scan, page, {}, nullptr));
  agent.WaitIdle();
  EXPECT_TRUE(Scalar("SELECT file_path FROM core_files WHERE file_id = " + QString::number(scan.FFileId))
                  .endsWith(QString::number(scan.FFileId) + ".jpg"));
  // A JPEG file begins with the bytes FF D8.
  EXPECT_TRUE(agent.ReadFile(QString::number(scan.FFileId)).startsWith("\xFF\xD8"));
  QImage shown;
  ASSERT_TRUE(handler->IncomingInvoice().DownloadStoredScanToPicture(scan.FFileId, nullptr, {}, shown));
  EXPECT_EQ(shown.size(), page.size());
  // JPEG loses some precision, so the colour is compared within 8 steps.
  EXPECT_NEAR(qRed(shown.pixel(10, 10)), 200, 8);
  // The scan was uploaded before it had an invoice. Giving it the id and linking it afterwards
  // brings it into the invoice's list.
  scan.FInvoiceId = invoice;
  ASSERT_TRUE(handler->IncomingInvoice().LinkFileToIncomingInvoice(scan));
  ASSERT_TRUE(handler->IncomingInvoice().LoadIncomingInvoiceFiles(&files, invoice));
  EXPECT_EQ(files.size(), 2u);

  // Deleting only marks the link: the stored file and its row stay.
  ASSERT_TRUE(handler->IncomingInvoice().DeleteIncomingInvoiceFile(doc));
  ASSERT_TRUE(handler->IncomingInvoice().LoadIncomingInvoiceFiles(&files, invoice));
  ASSERT_EQ(files.size(), 1u);
  // Column 1 holds the file id, and the scan's is the one left.
  EXPECT_EQ(IntAt(files[0].get(), 1), scan.FFileId);
  EXPECT_EQ(Scalar("SELECT status FROM inv_files_bejovo WHERE id = " + QString::number(doc.FLinkId)), "1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM core_files WHERE file_id = " + id), "1");
  EXPECT_EQ(agent.ReadFile(id), "%PDF-2 masodik");
}

TEST_F(IncomingInvoiceTest, AnUnsafeExtensionOrAFailedTransferLinksNothing) {
  QTemporaryDir dir;
  // Compared after the loop: a refused name must not send the agent a single command.
  const int commands = agent.Commands().size();
  // The extensions break the rule in different ways: a semicolon, eleven letters, a space and a
  // percent sign. Each file exists and can be read, so the refusal is due to its name.
  for (const char* name : {"x.pdf;rm", "x.verylongext", "x.p df", "x.pdf%1"}) {
    QFile f(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("tartalom");
    f.close();
    TFileObj doc;
    EXPECT_FALSE(handler->IncomingInvoice().UploadIncomingInvoiceFile(doc, f.fileName(), {}, nullptr)) << name;
    EXPECT_TRUE(conn.LastError().contains("kiterjesztése")) << conn.LastError().toStdString();
    EXPECT_EQ(doc.FFileId, 0);
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM core_files WHERE file_sname <> 'version'"), "0");
  EXPECT_EQ(agent.Commands().size(), commands);

  // A document stored while the agent listened.
  QImage page(8, 8, QImage::Format_RGB32);
  page.fill(Qt::white);
  // No invoice is set, yet the upload writes a link row for the file, which the check after the
  // failed uploads relies on.
  TPicObj stored;
  ASSERT_TRUE(handler->IncomingInvoice().UploadIncomingInvoiceScan(stored, page, {}, nullptr))
      << conn.LastError().toStdString();
  agent.WaitIdle();
  const QString rows = Scalar("SELECT GROUP_CONCAT(file_id) FROM core_files WHERE file_sname <> 'version'");

  // Nobody listens: each try leaves no row and no link, and says why and what to do.
  QTcpServer closed;
  // Listening and closing again yields a port on which nobody answers, so a connection is refused
  // at once. The port has to be read before the close, as a closed server reports 0.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  Program().tunnelAgentPort = closed.serverPort();
  closed.close();
  // The second round shows that a failed try leaves nothing behind that would change the next.
  for (int attempt = 0; attempt < 2; ++attempt) {
    TPicObj scan;
    EXPECT_FALSE(handler->IncomingInvoice().UploadIncomingInvoiceScan(scan, page, {}, nullptr));
    EXPECT_EQ(scan.FFileId, 0);
    EXPECT_EQ(scan.FLinkId, 0);
    EXPECT_TRUE(conn.LastError().startsWith("a dokumentum nem tölthető fel a szerverre: a szerver ügynöke nem fogad "
                                            "kapcsolatot"))
        << conn.LastError().toStdString();
    EXPECT_TRUE(conn.LastError().endsWith("Ellenőrizze a kapcsolatot a szerverrel, majd próbálja újra!"));
  }
  // The document stored before keeps its row when a new upload of it fails.
  const int link = stored.FLinkId;
  EXPECT_FALSE(handler->IncomingInvoice().UploadIncomingInvoiceScan(stored, page, {}, nullptr));
  EXPECT_EQ(stored.FLinkId, link);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(file_id) FROM core_files WHERE file_sname <> 'version'"), rows);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(file_id) FROM inv_files_bejovo"), QString::number(stored.FFileId));
  // A small picture of its own size shows that a failed download does not touch the caller's
  // image.
  QImage untouched(2, 2, QImage::Format_RGB32);
  EXPECT_FALSE(handler->IncomingInvoice().DownloadStoredScanToPicture(stored.FFileId, nullptr, {}, untouched));
  EXPECT_EQ(untouched.size(), QSize(2, 2));
}

// In local mode no agent runs: the program keeps the documents in the data
// folder, under the server's month folders and names, for its owner only, and
// reads them back from there; a path in the shared database that is none of
// the program's is not followed.
TEST_F(IncomingInvoiceTest, InLocalModeTheDocumentsAreKeptInTheDataFolderForItsOwnerOnly) {
  TLocalMode localMode;
  const QTemporaryDir& data = localMode.data;
  // Compared near the end, to show that none of the local work went through the agent.
  const int commands = agent.Commands().size();
  const int invoice = Save(0, "L-1");
  QImage page(64, 48, QImage::Format_RGB32);
  page.fill(QColor(30, 200, 30));
  TPicObj scan;
  scan.FInvoiceId = invoice;
  scan.FCaption = "lap1";
  ASSERT_TRUE(handler->IncomingInvoice().UploadIncomingInvoiceScan(scan, page, {}, nullptr))
      << conn.LastError().toStdString();
  QFile pdf(data.filePath("szamla.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.write("%PDF-1 helyi");
  pdf.close();
  TFileObj doc;
  doc.FInvoiceId = invoice;
  doc.FCaption = "pdf";
  qint64 progressDone = 0;
  ASSERT_TRUE(handler->IncomingInvoice().UploadIncomingInvoiceFile(
      doc, pdf.fileName(), [&](qint64, qint64 d) { progressDone = d; }, nullptr))
      << conn.LastError().toStdString();
  // "%PDF-1 helyi" is 12 bytes, so progress is reported in local mode as well.
  EXPECT_EQ(progressDone, 12);

  const QString folder = data.filePath("ledvik_files");
  const QString month = QDir(folder).filePath(QDate::currentDate().toString("yyyyMM"));
  const QString local = QDir(month).filePath(QString::number(doc.FFileId) + ".pdf");
  QString stored;
  ASSERT_TRUE(handler->IncomingInvoice().GetStoredFilePath(doc.FFileId, stored));
  // The database keeps the server's form of the path even in local mode. The program finds the
  // file by the part from ledvik_files on, taken below the data folder.
  EXPECT_EQ(stored, "/ftp/ledvik_files/" + QDate::currentDate().toString("yyyyMM") + "/" +
                        QString::number(doc.FFileId) + ".pdf");
  EXPECT_TRUE(IsOwnerOnlyFile(local)) << local.toStdString();
  EXPECT_TRUE(IsOwnerOnlyFile(QDir(month).filePath(QString::number(scan.FFileId) + ".jpg")));
  // QFileInfo also reports the current user's rights in the User bits. They are masked out, and
  // what is left has to be the owner's three rights with no bit for group or others.
  for (const QString& f : {folder, month})
    EXPECT_EQ(QFileInfo(f).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        << f.toStdString();

  QByteArray content;
  ASSERT_TRUE(handler->IncomingInvoice().DownloadStoredFile(doc.FFileId, nullptr, {}, content))
      << conn.LastError().toStdString();
  EXPECT_EQ(content, "%PDF-1 helyi");
  QImage shown;
  ASSERT_TRUE(handler->IncomingInvoice().DownloadStoredScanToPicture(scan.FFileId, nullptr, {}, shown));
  EXPECT_EQ(shown.size(), page.size());
  EXPECT_NEAR(qGreen(shown.pixel(5, 5)), 200, 8);
  TRowList files;
  ASSERT_TRUE(handler->IncomingInvoice().LoadIncomingInvoiceFiles(&files, invoice));
  EXPECT_EQ(files.size(), 2u);

  // Stored again: the same file and row, the new content.
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly | QIODevice::Truncate));
  pdf.write("%PDF-2 csere");
  pdf.close();
  const int id = doc.FFileId;
  ASSERT_TRUE(handler->IncomingInvoice().UploadIncomingInvoiceFile(doc, pdf.fileName(), {}, nullptr))
      << conn.LastError().toStdString();
  EXPECT_EQ(doc.FFileId, id);
  ASSERT_TRUE(handler->IncomingInvoice().DownloadStoredFile(id, nullptr, {}, content));
  EXPECT_EQ(content, "%PDF-2 csere");
  // Replacing the content must not widen the rights of the file.
  EXPECT_TRUE(IsOwnerOnlyFile(local));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM core_files WHERE file_sname <> 'version'"), "2");
  EXPECT_EQ(agent.Commands().size(), commands);

  // A path written into the shared table by someone else is not followed out of the folder.
  QFile outside(data.filePath("titok.txt"));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("titok");
  outside.close();
  // Two steps up from the month folder is the data folder, where titok.txt really is. The download
  // would find it if it followed the path, so the failure comes from the check and not from a
  // missing file.
  db->Exec(QStringLiteral("UPDATE core_files SET file_path = '/ftp/ledvik_files/%1/../../titok.txt' WHERE file_id = %2")
               .arg(QDate::currentDate().toString("yyyyMM"))
               .arg(id));
  content.clear();
  EXPECT_FALSE(handler->IncomingInvoice().DownloadStoredFile(id, nullptr, {}, content));
  EXPECT_TRUE(content.isEmpty());
  EXPECT_TRUE(conn.LastError().contains("érvénytelen")) << conn.LastError().toStdString();
}

// What a folder holds, each entry with its mode and bytes: a test's proof
// that nothing in it was written, narrowed or removed.
QStringList TreeState(const QString& root) {
  QStringList state;
  // The System flag makes the iterator list broken links and FIFOs too. Links are not followed
  // into their folders.
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    QFile file(info.filePath());
    // Only regular files are opened: opening a FIFO could wait without end. For other entries the
    // path and the mode have to do.
    const QByteArray bytes = info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    state << info.filePath() + u'|' + QString::number(int(info.permissions()), 16) + u'|' + QString::fromLatin1(bytes);
  }
  // The iterator promises no order, so two listings can be compared only when sorted.
  state.sort();
  return state;
}

// In local mode no link below the data folder is followed: a documents
// folder, a month folder or a file linked elsewhere is neither written,
// narrowed nor read, and a stored path serves only the row whose file id it
// names.
TEST_F(IncomingInvoiceTest, InLocalModeNoLinkLeadsOutOfTheDataFolderAndAPathServesOnlyItsRow) {
  TLocalMode localMode;
  const QString month = QDate::currentDate().toString("yyyyMM");
  QImage page(8, 8, QImage::Format_RGB32);
  page.fill(Qt::white);
  const auto upload = [&](TPicObj& scan) {
    return handler->IncomingInvoice().UploadIncomingInvoiceScan(scan, page, {}, nullptr);
  };
  const auto download = [&](int fileId, QByteArray& content) {
    // Filled first, so that the checks see a failed download empty the caller's buffer.
    content = "előző";
    return handler->IncomingInvoice().DownloadStoredFile(fileId, nullptr, {}, content);
  };
  // Makes the folders on the way. ASSERT_TRUE works here because the lambda returns nothing, but a
  // failure leaves only the lambda and not the test.
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };

  // A folder of the documents' path linked to a folder outside, which holds
  // a file under the name a stored row gives.
  const struct {
    const char* name;
    const char* linked;  // below the data folder
  } folders[] = {{"the documents folder", "ledvik_files"}, {"a month folder", "ledvik_files/%1"}};
  for (const auto& c : folders) {
    SCOPED_TRACE(c.name);
    QTemporaryDir data, outside;
    // Each case has a data folder of its own in place of the one TLocalMode made.
    SetDataFolder(data.path());
    const QString linked = data.filePath(QString::fromLatin1(c.linked).replace("%1", month));
    const QString target = outside.filePath("kint");
    // When the documents folder is the link, its target still needs a month folder below it; when
    // the month folder is the link, the target stands for it. Either way the stored path leads to
    // a file that exists, so a refusal cannot come from a missing one.
    write(target + (linked.endsWith(month) ? "" : "/" + month) + "/9001.jpg", "kinti titok");
    QDir().mkpath(QFileInfo(linked).path());
    // In Qt's flags 0x7755 gives the owner all rights and group and others reading and entering.
    // With a mode this wide, a folder narrowed to its owner would show up in TreeState.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::Permissions(0x7755)));
    ASSERT_TRUE(QFile::link(target, linked));
    const QStringList before = TreeState(outside.path());
    const QString rows = Scalar("SELECT COUNT(*) FROM core_files");

    TPicObj scan;
    EXPECT_FALSE(upload(scan));
    EXPECT_TRUE(conn.LastError().contains("hivatkozás (link)")) << conn.LastError().toStdString();
    EXPECT_EQ(scan.FFileId, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM core_files"), rows);
    // The file name matches the row's id, so the path itself is in order and the link is the one
    // thing left to refuse.
    db->Exec(QStringLiteral("INSERT INTO core_files (file_id, file_sname, file_path) VALUES "
                            "(9001, '9001', '/ftp/ledvik_files/%1/9001.jpg')")
                 .arg(month));
    QByteArray content;
    EXPECT_FALSE(download(9001, content));
    EXPECT_TRUE(content.isEmpty());
    EXPECT_TRUE(conn.LastError().contains("hivatkozás (link)")) << conn.LastError().toStdString();
    EXPECT_EQ(TreeState(outside.path()), before);
    // The next case inserts the same id again.
    db->Exec("DELETE FROM core_files WHERE file_id = 9001");
  }

  QTemporaryDir data, outside;
  // The folders of the last case are gone with the loop, so the data folder has to be set before
  // the next upload.
  SetDataFolder(data.path());
  TPicObj first, second;
  ASSERT_TRUE(upload(first)) << conn.LastError().toStdString();
  ASSERT_TRUE(upload(second)) << conn.LastError().toStdString();
  const QString local = data.filePath("ledvik_files/" + month + "/" + QString::number(first.FFileId) + ".jpg");
  QByteArray stored, content;
  ASSERT_TRUE(download(first.FFileId, stored));

  // The file itself linked outside: not read, and a new upload replaces the
  // link, leaving its target as it was.
  write(outside.filePath("titok.txt"), "kinti titok");
  const QStringList before = TreeState(outside.path());
  ASSERT_TRUE(QFile::remove(local));
  // The link takes the exact name of the stored file, so the row's path leads straight to it.
  ASSERT_TRUE(QFile::link(outside.filePath("titok.txt"), local));
  EXPECT_FALSE(download(first.FFileId, content));
  EXPECT_TRUE(content.isEmpty());
  EXPECT_TRUE(conn.LastError().contains("hivatkozás (link)")) << conn.LastError().toStdString();
  ASSERT_TRUE(upload(first)) << conn.LastError().toStdString();
  EXPECT_FALSE(QFileInfo(local).isSymLink());
  EXPECT_TRUE(IsOwnerOnlyFile(local));
  EXPECT_EQ(TreeState(outside.path()), before);
  ASSERT_TRUE(download(first.FFileId, content));
  // The same page gives the same JPEG bytes, so the new file can be compared with the first
  // download.
  EXPECT_EQ(content, stored);

  // Another row's path: the second file's row pointing at the first's file.
  const QString firstPath = Scalar("SELECT file_path FROM core_files WHERE file_id = " + QString::number(first.FFileId));
  // The first file's path is well formed and its file exists. It is refused for this row because
  // the name holds another row's id.
  db->Exec("UPDATE core_files SET file_path = '" + firstPath + "' WHERE file_id = " + QString::number(second.FFileId));
  EXPECT_FALSE(download(second.FFileId, content));
  EXPECT_TRUE(content.isEmpty());
  EXPECT_TRUE(conn.LastError().contains("érvénytelen")) << conn.LastError().toStdString();
  ASSERT_TRUE(download(first.FFileId, content));
  EXPECT_EQ(content, stored);

  // A FIFO in a file's place is refused at once, not waited on.
  const QString fifo = data.filePath("ledvik_files/" + month + "/" + QString::number(second.FFileId) + ".jpg");
  ASSERT_TRUE(QFile::remove(fifo));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Gives the row its own path back, otherwise the download would fail on the path before it
  // reached the FIFO.
  db->Exec("UPDATE core_files SET file_path = '/ftp/ledvik_files/" + month + "/" + QString::number(second.FFileId) +
           ".jpg' WHERE file_id = " + QString::number(second.FFileId));
  // Nobody writes to the FIFO, so an ordinary open for reading would hang the test here.
  EXPECT_FALSE(download(second.FFileId, content));
  EXPECT_TRUE(conn.LastError().contains("nem közönséges fájl")) << conn.LastError().toStdString();
}

// A document's link that loses a deadlock goes again once. A second loss,
// or another refusal, leaves no file row, no file and no link of a new
// document, and a stored one as it was; the operator is told why.
TEST_F(IncomingInvoiceTest, ALinkThatLosesADeadlockGoesAgainOnceElseNothingStays) {
  TLocalMode localMode;
  const QTemporaryDir& data = localMode.data;
  const QString month = data.filePath("ledvik_files/" + QDate::currentDate().toString("yyyyMM"));
  db->Exec("DROP TRIGGER IF EXISTS link_refused");
  // Error 1213 with state 40001 is what the server reports to the loser of a deadlock. The trigger
  // raises it as often as the counter says and lowers the counter each time. User variables are
  // not restored by a rollback, so a retry meets the lowered count.
  db->Exec("CREATE TRIGGER link_refused BEFORE INSERT ON inv_files_bejovo FOR EACH ROW "
           "IF @link_deadlocks > 0 THEN SET @link_deadlocks = @link_deadlocks - 1; "
           "SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, "
           "MESSAGE_TEXT = 'Deadlock found when trying to get lock; try restarting transaction'; "
           "ELSEIF @link_refused = 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no link'; END IF");
  const auto failures = [&](int deadlocks, bool refused) {
    // User variables belong to one connection, so they are set through conn, on which the program
    // writes its links. Set through db they would have no effect on the upload.
    ASSERT_TRUE(conn.Execute(Sql("SET @link_deadlocks = %1, @link_refused = %2", {deadlocks, refused ? 1 : 0})));
  };
  QImage page(8, 8, QImage::Format_RGB32);
  page.fill(Qt::white);
  const int invoice = Save(0, "H-1");
  // With one deadlock the first insert fails and the retry goes through; with two the retry fails
  // as well. The refusal with state 45000 is no deadlock.
  const struct {
    const char* name;
    bool stored;  // uploaded once before, as a document of the invoice
    int deadlocks;
    bool refused;
    const char* reason;  // empty: linked
  } cases[] = {
      {"one deadlock", false, 1, false, ""},
      {"one deadlock, uploaded again", true, 1, false, ""},
      {"two deadlocks", false, 2, false, "egy másik munkahely ugyanekkor kapcsolt dokumentumot"},
      {"two deadlocks, uploaded again", true, 2, false, "egy másik munkahely ugyanekkor kapcsolt dokumentumot"},
      {"another refusal", false, 0, true, "no link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db->Exec("DELETE FROM inv_files_bejovo");
    db->Exec("DELETE FROM core_files WHERE file_sname <> 'version'");
    QDir(data.filePath("ledvik_files")).removeRecursively();
    TPicObj scan;
    scan.FInvoiceId = invoice;
    // The trigger has to let the preparing upload through.
    failures(0, false);
    if (c.stored) {
      ASSERT_TRUE(handler->IncomingInvoice().UploadIncomingInvoiceScan(scan, page, {}, nullptr));
    }
    // Holds the file ids and the link ids together, so that a stored document's old link is also
    // seen to survive a failed new upload.
    const QString before = Scalar("SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(file_id) FROM core_files WHERE "
                                  "file_sname <> 'version'), (SELECT GROUP_CONCAT(id) FROM inv_files_bejovo))");
    const QStringList files = QDir(month).entryList(QDir::Files | QDir::Hidden);
    failures(c.deadlocks, c.refused);
    const bool linked = handler->IncomingInvoice().UploadIncomingInvoiceScan(scan, page, {}, nullptr);
    // Taken before failures runs its own statement on the same connection, which could replace the
    // message.
    const QString error = conn.LastError();
    failures(0, false);
    if (!*c.reason) {
      ASSERT_TRUE(linked) << error.toStdString();
      // One row with the ids the caller received: the retry neither doubled the link nor left the
      // caller with the id of the lost attempt.
      EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', COUNT(*), MAX(id), MAX(file_id)) FROM inv_files_bejovo"),
                "1|" + QString::number(scan.FLinkId) + "|" + QString::number(scan.FFileId));
      EXPECT_EQ(QDir(month).entryList(QDir::Files | QDir::Hidden), QStringList{QString::number(scan.FFileId) + ".jpg"});
      continue;
    }
    EXPECT_FALSE(linked);
    EXPECT_TRUE(error.startsWith("a dokumentum nem kapcsolható a bejövő számlához: ")) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
    EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(file_id) FROM core_files WHERE "
                     "file_sname <> 'version'), (SELECT GROUP_CONCAT(id) FROM inv_files_bejovo))"),
              before);
    EXPECT_EQ(QDir(month).entryList(QDir::Files | QDir::Hidden), files);
    // A new document that failed is given back without a file id, so a later upload of it starts
    // as new.
    if (!c.stored) {
      EXPECT_EQ(scan.FFileId, 0);
    }
  }
  // SetUp does not drop this trigger, so the test removes it itself. The drop at its start covers
  // a run that stopped before this line.
  db->Exec("DROP TRIGGER IF EXISTS link_refused");
}

// Eight copies attaching a document each at the same moment, all stopped
// together just before their link is written (where two copies' links once
// deadlocked): every copy's file row, file and link, none without the others.
TEST_F(IncomingInvoiceTest, EightCopiesAttachingDocumentsAtOnceEachLinkTheirOwn) {
  const int invoice = Save(0, "P-1");
  constexpr int kCopies = 8;
  std::vector<std::unique_ptr<test::RaceCopy>> copies;
  for (int i = 0; i < kCopies; ++i) {
    // The copies are held by pointer, so this reference and the connection inside stay valid when
    // the vector grows.
    test::RaceCopy& copy = *copies.emplace_back(std::make_unique<test::RaceCopy>());
    ASSERT_TRUE(test::ConnectTestDatabase(copy.connection, *db));
    ASSERT_TRUE(copy.connection.SelectInt(copy.session, TSql("SELECT CONNECTION_ID()")));
  }
  // The race's own connections go, as the copies' did, to the test server.
  Program().localModeDatabasePort = test::TestServer().port;
  TLocalMode localMode;
  const QTemporaryDir& data = localMode.data;
  QImage page(8, 8, QImage::Format_RGB32);
  page.fill(Qt::white);
  // Both vectors get their full size before the race, so each copy writes to its own element and
  // nothing is moved while they run.
  std::vector<TPicObj> scans(kCopies);
  std::vector<QString> errors(kCopies);
  // The gate is named by the trigger position where the copies wait for each other. The result is
  // compared with kCopies as the number of copies whose upload succeeded.
  const int linked = test::RaceAt(*db, "BEFORE INSERT ON inv_files_bejovo", copies, [&](test::RaceCopy& copy, int i) {
    scans[size_t(i)].FInvoiceId = invoice;
    const bool ok = copy.handler.IncomingInvoice().UploadIncomingInvoiceScan(scans[size_t(i)], page, {}, nullptr);
    if (!ok) errors[size_t(i)] = copy.connection.LastError();
    return ok;
  });
  QStringList failed;
  for (const QString& e : errors)
    if (!e.isEmpty()) failed << e;
  EXPECT_EQ(linked, kCopies) << failed.join('\n').toStdString();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM core_files WHERE file_sname <> 'version'"), QString::number(kCopies));
  // Counts the files that have a link to this invoice. With the eight file rows above and the
  // eight links below, it leaves room for no file without a link and no second link.
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT f.file_id) FROM core_files f JOIN inv_files_bejovo l ON l.file_id = f.file_id "
                   "AND l.inv_id = " + QString::number(invoice)),
            QString::number(kCopies));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_files_bejovo"), QString::number(kCopies));
  EXPECT_EQ(QDir(data.filePath("ledvik_files/" + QDate::currentDate().toString("yyyyMM"))).entryList(QDir::Files).size(),
            kCopies);
}

TEST_F(IncomingInvoiceTest, NewRowsOfTheirOwn) {
  // This inserts a row at once and returns its id, so a row exists before any invoice data does.
  // It already carries the user and the day.
  const int header = handler->IncomingInvoice().NewIncomingInvoiceId();
  ASSERT_GT(header, 0);
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', created_by, DATE(created_at) = CURDATE()) FROM inv_main_header_bejovo"), "5|1");
  // The item row is made in the same way and is not given an invoice here.
  EXPECT_GT(handler->IncomingInvoice().NewIncomingInvoiceItemId(), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_header_items_bejovo"), "1");
}
