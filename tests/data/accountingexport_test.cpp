// The accounting export's queries on the real server: which invoices and
// payments a month exports and in which columns, the VAT sums per company and
// rate, cash rows only when the setting lets them in, cash receipts matched
// by sum, day and invoice number, and a marking that fails marks nothing.
#include <gtest/gtest.h>

#include <QSet>

#include "core/InstallConfig.h"
#include "core/Numbers.h"
#include "data/DataContext.h"
#include "data/accounts/AccountingExport.h"
#include "tests/data/ReceivablesFixture.h"

using namespace ledvik;

namespace {

using Doc = test::IssuedDoc;

// Runs the export's queries against March 2024 on top of the issued-document fixture. A test
// writes invoices through Add and payments straight into the table, so the program's own payment
// code takes no part; Export then loads the month and the test compares the rows. Cash rows are
// off and the second company has a label until a test changes that.
class AccountingExportTest : public test::IssuedDocTest {
 protected:
  void SetUp() override {
    IssuedDocTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Deleting rows leaves triggers in place and the database is shared by the suite, so a trigger
    // left by an aborted marking test would refuse later updates. ClearTables does not drop this
    // one.
    db->Exec("DROP TRIGGER IF EXISTS export_mark_fail");
    Setting("regram_export_kp", "0");
    Setting("SzolgFizMod", "0");
    config.SetValue("invoicing", "second_company_label", "Társcég Kft.");
    handler->DataContext().SetConfig(&config);
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when there may be no connection.
    if (db) db->Exec("DROP TRIGGER IF EXISTS export_mark_fail");
    // Resets the handler, which was given the address of config. It must happen here: members of
    // this class are destroyed before those of the base, so config would otherwise go first.
    IssuedDocTest::TearDown();
  }
  InstallConfig config;  // the handler's, through its data context
  // Hides the base Item: these tests need only amounts, and the VAT is still worked out there as
  // net × rate / 100.
  void Item(int invoice, double net, int rate) { IssuedDocTest::Item(invoice, QStringLiteral("Díj"), net, rate); }
  // The defaults describe a non-cash payment of 1000 to invoice 1, inside the exported month, so a
  // case states only what differs.
  struct Pay {
    // The invoice's number, not its inv_id; together with the fixed 2024 datum it names the
    // invoice.
    int serial = 1;
    int amount = 1000;
    QString paid = QStringLiteral("2024-03-05");
    QString arrived;  // empty: NULL
    int kp = 0;
    QString document;
    int overpayment = 0;
    QString comment;
  };
  // Answers the new row's id. Writes no inv_id_primary_key and leaves the invoice's payed_in as it
  // is, so a test that needs either sets it itself. The client is fixed at 1.
  int Payment(const Pay& p) {
    EXPECT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, beerkezett, kp, "
                 "bizonylatszam, tulfiz_id, comment, client_id) VALUES (%1, '2024-01-01', %2, %3, %4, %5, %6, %7, "
                 "%8, 1)",
                 {p.serial, p.amount, SqlText(p.paid), p.arrived.isEmpty() ? SqlNull() : SqlText(p.arrived), p.kp,
                  p.document.isEmpty() ? SqlNull() : SqlText(p.document), p.overpayment, SqlText(p.comment)})));
    return db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
  }
  // A failed load is reported without stopping the test and the rows are still returned, so
  // callers check the size before they index.
  TRegramBefizList Export() {
    TRegramBefizList rows;
    EXPECT_TRUE(handler->AccountingExport().LoadPaymentsForLedgerExport(rows, QDate(2024, 3, 1), QDate(2024, 3, 31)))
        << conn.LastError().toStdString();
    return rows;
  }
  static QList<int> Ids(const TRegramBefizList& rows) {
    QList<int> ids;
    for (const auto& r : rows) ids << r->RowId();
    return ids;
  }
};

TEST_F(AccountingExportTest, InvoicesOfTheMonthByServiceDate) {
  db->Exec("UPDATE clients SET client_type = 'company' WHERE id = 1");
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr) VALUES (11, 1, 'SZ-11')");
  // Each invoice starts from a fresh Doc, so one change does not carry over to the next.
  auto add = [&](int serial, auto&& change) {
    Doc d;
    d.serial = serial;
    change(d);
    return Add(d);
  };
  const int paid = add(1, [](Doc& d) { d.paid = 10000; d.paymode = -1; });
  // Stornoed invoices and storno documents stay in the export, while the correction (4) and the
  // inv_type 1 document (5) are left out.
  add(2, [](Doc& d) { d.stornoed = 1; });
  add(3, [](Doc& d) { d.storno = 1; d.total = -10000; });
  add(4, [](Doc& d) { d.correction = 1; });
  add(5, [](Doc& d) { d.type = 1; });
  add(6, [](Doc& d) { d.service = "2024-04-01"; });
  // Issued in April but served on the last day of March: the service date decides, and the end of
  // the range is included. Invoice 6 is the reverse, issued in March and served in April.
  add(7, [](Doc& d) { d.service = "2024-03-31"; d.issued = "2024-04-02"; });
  // regram_export = 1 marks the invoice as exported already; it must still come, with the mark in
  // its column.
  db->Exec(QStringLiteral("UPDATE inv_main_header SET location_id = 11, nyugta_szla_kod = 'NY', comment = 'mj', "
                          "storno_code = 4, storno_datum = '2024-03-20', regram_export = 1 WHERE inv_id = %1")
               .arg(paid));
  Item(paid, 7874.02, 27);
  // Two payments, 4000 on the 5th and 6000 on the 9th, so that the last payment date has to be the
  // later one, 2024-03-09.
  Pay p;
  p.amount = 4000;
  Payment(p);
  p.amount = 6000;
  p.paid = "2024-03-09";
  Payment(p);
  // Invoice 1 was stored with paymode -1; with this setting at 1 its PayMode column is expected to
  // read 1.
  Setting("SzolgFizMod", "1");

  TRowList rows;
  ASSERT_TRUE(handler->AccountingExport().LoadInvoicesForExport(&rows, QDate(2024, 3, 1), QDate(2024, 3, 31)));
  QList<int> serials;
  for (const auto& r : rows) serials << IntAt(r.get(), export_invoice_col::Serial);
  EXPECT_EQ(serials, QList<int>({1, 2, 3, 7}));
  ASSERT_FALSE(rows.empty());
  const TMySQLRow* row = rows.front().get();
  using namespace export_invoice_col;
  // Keeps the query and the column constants in step: a column added to only one of them would
  // shift the reading of the rest.
  EXPECT_EQ(row->FieldCount(), ColumnCount);
  const std::vector<std::pair<int, QString>> texts = {
      {InvoiceId, QString::number(paid)}, {OpenAmount, "0"}, {ClientName, "Kiss Anna"}, {DueDate, "2024-03-15"},
      {Serial, "1"}, {PayerId, "1"}, {Storno, "0"}, {PayMode, "1"}, {IssueDate, "2024-03-01"},
      {ServiceDate, "2024-03-01"}, {Total, "10000"}, {InvoiceType, "0"}, {ReceiptInvoiceCode, "NY"},
      {LastPaymentDate, "2024-03-09"}, {ContractNumber, "SZ-11"}, {Stornoed, "0"}, {StornoCode, "4"},
      {StornoDate, "2024-03-20"}, {ClientType, "company"}, {Correction, "0"}, {IncomingReceipt, "0"},
      {Comment, "mj"}, {Exported, "1"}};
  for (const auto& [col, text] : texts) EXPECT_EQ(TextAt(row, col), text) << "column " << col;
  // Doubles are compared with a tolerance: 27% of 7874.02 is 2125.9854, expected as 2125.99.
  EXPECT_NEAR(MoneyAt(row, Net), 7874.02, 0.005);
  EXPECT_NEAR(MoneyAt(row, Vat), 2125.99, 0.01);
  // The storno invoice carries its mark.
  EXPECT_EQ(IntAt(rows[2].get(), Storno), 1);
  // Invoice 2 has no payment, so its date reads as empty text.
  EXPECT_EQ(TextAt(rows[1].get(), LastPaymentDate), "");
}

TEST_F(AccountingExportTest, VatSumsOnePerCompanyAndRate) {
  auto add = [&](int serial, int company, const char* service = "2024-03-01", int type = 0) {
    Doc d;
    d.serial = serial;
    d.company = company;
    d.service = service;
    d.type = type;
    return Add(d);
  };
  // Companies 0 and -1 both count as the own company, and company 2 has two invoices to be summed
  // together. The late invoice and the inv_type 1 receipt must add nothing.
  const int a = add(1, 0), b = add(2, -1), c = add(3, 2), e = add(4, 2), late = add(5, 0, "2024-04-01"),
            receipt = add(6, 0, "2024-03-01", 1);
  Item(a, 1000, 27);
  Item(a, 200, 5);
  Item(b, 3000, 27);
  Item(c, 500, 27);
  Item(e, 700, 27);
  Item(e, 100, 0);
  // Large odd amounts, so that a leak into a sum would stand out.
  Item(late, 9999, 27);
  Item(receipt, 8888, 27);
  TRowList rows;
  ASSERT_TRUE(handler->AccountingExport().LoadVatSummary(&rows, QDate(2024, 3, 1), QDate(2024, 3, 31)));
  QStringList lines;
  for (const auto& r : rows)
    lines << QStringLiteral("%1|%2|%3|%4|%5")
                 .arg(TextAt(r.get(), 0), TextAt(r.get(), 1), FloatToSQLText(MoneyAt(r.get(), 2)),
                      FloatToSQLText(MoneyAt(r.get(), 3)), FloatToSQLText(MoneyAt(r.get(), 4)));
  // The own company's 27% line adds 1000 and 3000: net 4000, VAT 1080, gross 5080. Company 2's
  // adds 500 and 700: 1200, 324, 1524. A rate of 0 gets its own line, and rates rise within a
  // company.
  EXPECT_EQ(lines, QStringList({"Saját|5|200|10|210", "Saját|27|4000|1080|5080", "Társcég Kft.|0|100|0|100",
                                "Társcég Kft.|27|1200|324|1524"}));
}

TEST_F(AccountingExportTest, PaymentRowsOfTheMonth) {
  Doc d;
  Add(d);  // serial 1, transfer
  d.serial = 2;
  d.stornoed = 1;
  Add(d);
  d.serial = 3;
  // The same Doc is reused, so the storno mark has to be cleared or invoice 3 would be left out
  // for the wrong reason.
  d.stornoed = 0;
  d.paymode = 2;  // a cash invoice
  Add(d);
  struct Case {
    const char* what;
    Pay pay;
    bool exported;
  };
  auto pay = [](auto&& change) {
    Pay p;
    change(p);
    return p;
  };
  // Paid in February with no arrival date, so it is not exported itself; it only lends its receipt
  // number to the credits drawn from overpayment 77.
  const int source = Payment(pay([](Pay& p) { p.paid = "2024-02-20"; p.document = "OC-9"; }));
  db->Exec(QStringLiteral("INSERT INTO inv_main_tulfizetes (id, client_id, befiz_id, tulfiz_value) "
                          "VALUES (77, 1, %1, 1000)")
               .arg(source));
  // An ordinary payment gets in by its paid date or its arrival date. A credit from an
  // overpayment, known by its tulfiz_id or its comment, gets in by the paid date alone.
  const std::vector<Case> cases = {
      {"paid in the month", pay([](Pay& p) { p.document = "OC-2"; }), true},
      {"arrived in the month", pay([](Pay& p) { p.paid = "2024-02-28"; p.arrived = "2024-03-02"; p.document = "OC-1"; }),
       true},
      {"credit arrived in the month",
       pay([](Pay& p) { p.paid = "2024-02-28"; p.arrived = "2024-03-02"; p.overpayment = 77; }), false},
      {"credit commented, arrived in the month",
       pay([](Pay& p) { p.paid = "2024-02-28"; p.arrived = "2024-03-02"; p.comment = "Túlfizetésből levonás"; }),
       false},
      {"credit paid in the month", pay([](Pay& p) { p.overpayment = 77; p.document = "SAJAT"; }), true},
      {"to a stornoed invoice", pay([](Pay& p) { p.serial = 2; }), false},
      {"paid next month", pay([](Pay& p) { p.paid = "2024-04-01"; }), false},
      {"at the cash desk", pay([](Pay& p) { p.kp = 1; }), false},
      {"to a cash invoice", pay([](Pay& p) { p.serial = 3; }), false},
  };
  QList<int> expected;
  QHash<int, QString> names;
  for (const Case& c : cases) {
    const int id = Payment(c.pay);
    names[id] = QString::fromUtf8(c.what);
    if (c.exported) expected << id;
  }
  const TRegramBefizList rows = Export();
  // Ordered by receipt number: the credit's source "OC-9" last, no receipt first.
  const QList<int> ids = Ids(rows);
  ASSERT_EQ(ids.size(), 3) << conn.LastError().toStdString();
  EXPECT_EQ(names.value(ids[0]), "arrived in the month");
  EXPECT_EQ(names.value(ids[1]), "paid in the month");
  EXPECT_EQ(names.value(ids[2]), "credit paid in the month");
  // Checks the rows against the exported flags of the cases too, so a case added later cannot be
  // missed by the named checks above.
  EXPECT_EQ(QSet<int>(ids.begin(), ids.end()), QSet<int>(expected.begin(), expected.end()));
  const TRegramBefiz& credit = *rows[2];
  EXPECT_EQ(credit.PostalReceiptNumber(), "OC-9");  // its source's, not its own
  EXPECT_EQ(credit.InvoiceNumber(), 1);
  EXPECT_EQ(credit.InvoiceYear(), 2024);
  EXPECT_EQ(credit.ClientName(), "Kiss Anna");
  EXPECT_EQ(credit.PayerName(), "Kiss Anna");
  EXPECT_EQ(credit.Amount(), 1000);
  EXPECT_EQ(credit.ClientId(), 1);
  EXPECT_EQ(credit.InvoiceTotal(), 10000);
  EXPECT_FALSE(credit.IsCash());
  EXPECT_EQ(rows[0]->ArrivalDate().date(), QDate(2024, 3, 2));

  // With cash rows let in, both kinds of cash payment come.
  Setting("regram_export_kp", "1");
  // The three from before, plus the payment at the cash desk and the one to the cash invoice.
  EXPECT_EQ(Export().size(), 5u);
}

// Two companies' counters gave two payers the invoice 5 of 2024: a payment
// linked to the later one is exported with its own invoice and payer.
TEST_F(AccountingExportTest, APaymentOfASharedNumberIsExportedWithItsOwnInvoice) {
  Client(2, QStringLiteral("Nagy Béla"));
  Doc d;
  d.serial = 5;
  Add(d);
  d.payer = 2;
  d.total = 7000;
  d.company = 3;
  const int second = Add(d);
  Pay p;
  p.serial = 5;
  const int payment = Payment(p);
  // Payment fills in client 1 and no invoice key, so the link to the second invoice is made here.
  db->Exec(QStringLiteral("UPDATE inv_main_befizetes SET inv_id_primary_key = %1, client_id = 2 WHERE id = %2")
               .arg(second)
               .arg(payment));
  const TRegramBefizList rows = Export();
  // Exactly one row: a match by number and year alone would find both invoices and export the
  // payment twice.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->RowId(), payment);
  EXPECT_EQ(rows[0]->ClientName(), "Nagy Béla");
  EXPECT_EQ(rows[0]->ClientId(), 2);
  EXPECT_EQ(rows[0]->InvoiceTotal(), 7000);
}

TEST_F(AccountingExportTest, CashReceiptsMatchedBySumDayAndInvoiceNumber) {
  // Without this the cash payments would not be loaded at all and there would be nothing to match.
  Setting("regram_export_kp", "1");
  Doc d;
  d.serial = 42;
  Add(d);
  // A receipt is an inv_type 1 header whose nyugta_szla_kod names the invoice it belongs to, as
  // year/serial padded to six digits: invoice 42 of 2024 is 2024/000042.
  auto receipt = [&](int serial, int sum, const char* day, const char* code, int stornoed = 0) {
    db->Exec(Sql("INSERT INTO inv_main_header (inv_nr, keltdatum, sum, inv_type, nyugta_szla_kod, stornozott) "
                 "VALUES (%1, %2, %3, 1, %4, %5)",
                 {serial, SqlText(QString::fromLatin1(day)), sum, SqlText(QString::fromLatin1(code)), stornoed})
                 .text());
  };
  receipt(7, 3000, "2024-03-05", "2024/000042", 1);  // stornoed
  receipt(8, 3000, "2024-03-05", "2024/000042");
  receipt(9, 3000, "2024-03-05", "2024/000042");  // a second match: the first wins
  receipt(10, 2000, "2024-03-06", "2024/000042");
  receipt(11, 1500, "2024-03-07", "2024/000043");
  struct Case {
    int amount;
    const char* day;
    int kp;
    QString number;
  };
  // The number is P, the receipt's year and its serial in six digits: receipt 8 gives
  // P2024/000008. Receipt 7 fits as well but is stornoed, so it is passed over.
  const std::vector<Case> cases = {
      {3000, "2024-03-05", 1, "P2024/000008"},
      {2000, "2024-03-05", 1, ""},  // its receipt was issued the next day
      {2500, "2024-03-06", 1, ""},  // another amount
      {1500, "2024-03-07", 1, ""},  // a receipt of another invoice
      {3000, "2024-03-05", 0, ""},  // not a cash payment
  };
  QHash<int, QString> expected;
  for (const Case& c : cases) {
    Pay p;
    p.serial = 42;
    p.amount = c.amount;
    p.paid = c.day;
    p.kp = c.kp;
    expected[Payment(p)] = c.number;
  }
  const TRegramBefizList rows = Export();
  // A payment without a matching receipt is still exported, only with an empty receipt number.
  ASSERT_EQ(rows.size(), cases.size());
  for (const auto& r : rows) EXPECT_EQ(r->FCashReceiptNumber, expected.value(r->RowId())) << r->RowId();

  // The look-up alone, on rows made by hand.
  TRowList receipts;
  receipts.push_back(std::make_unique<TMySQLRow>(QStringList{"5", "2023", "700", "2023-12-30", "2023/000001"},
                                                 QStringList{"a", "b", "c", "d", "e"}));
  // Invoice 1 of 2023 with 700 paid on 2023-12-30 agrees with the receipt above in sum, day and
  // code. The column names are placeholders, as both rows are read by position.
  TRegramBefiz row(QStringList{"1", "1", "2023", "2023-12-30", "N", "700", "1", "", "1"},
                   QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i"});
  SetCashReceiptNumber(row, receipts);
  EXPECT_EQ(row.FCashReceiptNumber, "P2023/000005");
}

TEST_F(AccountingExportTest, MarkingMarksEveryExportedRowOrNone) {
  for (int serial : {1, 2, 3}) {
    Doc d;
    d.serial = serial;
    Add(d);
  }
  for (int i = 0; i < 5; ++i) Payment(Pay());
  // A sixth payment outside the month; the marked count runs over the whole table, so it would
  // show if this one were marked too.
  Payment([] {
    Pay p;
    p.paid = "2024-04-02";
    return p;
  }());
  const TRegramBefizList rows = Export();
  ASSERT_EQ(rows.size(), 5u);
  auto marked = [&] { return Count("SELECT COUNT(*) FROM inv_main_befizetes WHERE regram_export = 1"); };

  // A refused statement in the third chunk: the two before it stay unmarked.
  handler->AccountingExport().FMarkChunk = 2;
  db->Exec(QStringLiteral("CREATE TRIGGER export_mark_fail BEFORE UPDATE ON inv_main_befizetes FOR EACH ROW "
                          "IF NEW.id = %1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no mark'; END IF")
               .arg(rows.back()->RowId()));
  EXPECT_FALSE(handler->AccountingExport().MarkPaymentsExported(rows));
  // The trigger's message must outlive the rollback, and the depth of 0 below shows that no
  // transaction is left open.
  EXPECT_TRUE(conn.LastError().contains("no mark")) << conn.LastError().toStdString();
  EXPECT_EQ(marked(), 0);
  EXPECT_EQ(conn.TransactionDepth(), 0);

  db->Exec("DROP TRIGGER export_mark_fail");
  ASSERT_TRUE(handler->AccountingExport().MarkPaymentsExported(rows));
  EXPECT_EQ(marked(), 5);
  // Marked payments are loaded again on a repeated export, now carrying their mark.
  for (const auto& r : Export()) EXPECT_TRUE(r->IsExported());
  // An empty list is a success, not an error.
  EXPECT_TRUE(handler->AccountingExport().MarkPaymentsExported(TRegramBefizList()));

  TRowList invoices;
  ASSERT_TRUE(handler->AccountingExport().LoadInvoicesForExport(&invoices, QDate(2024, 3, 1), QDate(2024, 3, 31)));
  // Leaves invoice 1 out of the list, so that marking is seen to touch only the rows it was given:
  // 1:0 against 2:1 and 3:1.
  invoices.erase(invoices.begin());
  ASSERT_TRUE(handler->AccountingExport().MarkInvoicesExported(invoices));
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(inv_nr, ':', regram_export ORDER BY inv_nr) FROM inv_main_header"),
            "1:0,2:1,3:1");
}

TEST_F(AccountingExportTest, ActiveClientsWithAPid) {
  db->Exec("UPDATE clients SET pid = 501 WHERE id = 1");
  // Client 2 has no pid and client 3 is deleted, so of these only client 4 joins the fixture's
  // active client 1.
  db->Exec("INSERT INTO clients (id, name, client_status, pid) VALUES (2, 'B', 'active', 0), (3, 'C', 'deleted', 7), "
           "(4, 'D', 'active', 9)");
  TRowList rows;
  ASSERT_TRUE(handler->AccountingExport().LoadActiveClientPids(&rows));
  QStringList pairs;
  for (const auto& r : rows) pairs << TextAt(r.get(), 0) + u':' + TextAt(r.get(), 1);
  EXPECT_EQ(pairs, QStringList({"1:501", "4:9"}));
}

}  // namespace
