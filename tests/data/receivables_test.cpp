// The receivables and account queries on the real server: the columns stand
// where the windows read them, the lists keep exactly the invoices their
// filters name, filter texts that are no integer lists never reach SQL, the
// open total and its VAT match a small fixture, and the cash-desk sums run to
// the month's end while the detail list stops on the day.
#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <tuple>

#include "core/Basics.h"
#include "core/SystemSettings.h"
#include "data/DataContext.h"
#include "data/accounts/Receivables.h"
#include "tests/data/ReceivablesFixture.h"
#include "tests/support/HostileRoundTrip.h"
#include "tests/support/RowColumns.h"

using namespace ledvik;

namespace {

using Doc = test::IssuedDoc;

// Each test stores a few invoices with Add and Item and payments with Payment, then compares what
// the receivables queries return with hand-worked rows. Open and Issued run the two list queries
// over March 2024 and reduce the result to serials, which suits tests about which documents a
// filter keeps. Tests that look at columns load the rows themselves and pick one with RowOf or
// RowOfId. The fixture's connection, database and handler are shared by the helpers and the test
// bodies, so a setting changed in a test applies to its later queries too.
class ReceivablesTest : public test::IssuedDocTest {
 protected:
  void SetUp() override {
    // The base must run first, since it provides the connection and tables used below. A skip or
    // fatal failure there only returns from the base function, so it has to be asked about here
    // before the database is touched.
    IssuedDocTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // These settings change which rows the queries return or which pay mode they show. Tests below
    // switch some of them on, so each test starts from 0 again instead of inheriting what an
    // earlier one left.
    db->Exec("REPLACE INTO settings (param_name, param_value) VALUES ('isp_name_id', '0')");
    Setting("SzolgFizMod", "0");
    Setting("payin_filter_old_invoices", "0");
    Setting("isp_client_filter", "0");
    Setting("cache_noload_debits", "0");
  }

  // A payment row of serial/year (the paid amount of the invoice is the
  // fixture's), linked to its invoice when an id is given.
  void Payment(int serial, int year, int amount, const QString& date, int kp = 0, int paymode = 0,
               const QString& comment = {}, const QString& document = {}, int user = 5, int overpayment = 0,
               int invoiceId = 0, int payer = 1) {
    // inv_id takes the invoice's serial, not its row id, and datum takes 1 January of the
    // invoice's year; the row id goes into inv_id_primary_key. Payments left with 0 there are
    // still expected on the invoice of that serial and year. Placeholders %10 and %11 stand
    // swapped in the VALUES list because client_id comes before tulfiz_id among the columns, while
    // the argument list has the overpayment before the payer. An empty document number is stored
    // as NULL, not as an empty text.
    EXPECT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, kp, paymode, comment, "
                 "bizonylatszam, user_id, client_id, tulfiz_id, inv_id_primary_key) "
                 "VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %11, %10, %12)",
                 {serial, SqlText(QString::number(year) + "-01-01"), amount, SqlText(date), kp, paymode,
                  SqlText(comment), document.isEmpty() ? SqlNull() : SqlText(document), user, overpayment, payer,
                  invoiceId})));
  }
  // The serials of a list's rows, column 9 of both layouts.
  static QSet<int> Serials(const TRowList& rows) {
    // A set drops order and repeats: two invoices that share a serial count once here. Use Ids
    // where that difference matters.
    QSet<int> s;
    for (const auto& r : rows) s << IntAt(r.get(), receivable_col::Serial);
    return s;
  }
  // The defaults narrow nothing: empty modes, -1 for e-invoice and group 9999 let invoices of any
  // pay mode, e-invoice flag and client group through. The period is fixed to March 2024, so a
  // document meant to fall outside needs a date in another month.
  QSet<int> Open(const QString& modes = {}, int kind = kByIssueDate, int einvoice = -1,
                 const QString& group = QStringLiteral("9999"), bool overdue = false) {
    TRowList rows;
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so do
    // not compile in a function returning a set. After a failed load the helper goes on and
    // returns the serials of whatever rows are there.
    EXPECT_TRUE(handler->Receivables().LoadReceivables(&rows, overdue, QDate(2024, 3, 1), QDate(2024, 3, 31), modes,
                                                       kind, einvoice, group))
        << conn.LastError().toStdString();
    return Serials(rows);
  }
  // The flags come in another order here than in LoadReceivablesFiltered, which takes storno
  // before the dates, then receipts, modes, normal and correction. Four of them are plain bools,
  // so a swap would compile without a warning; check both orders when changing either.
  QSet<int> Issued(bool normal = true, bool storno = true, bool receipts = true, bool correction = true,
                   const QString& modes = {}, int kind = kByIssueDate, bool omitted = false, int einvoice = -1,
                   const QString& group = QStringLiteral("9999")) {
    TRowList rows;
    EXPECT_TRUE(handler->Receivables().LoadReceivablesFiltered(&rows, storno, QDate(2024, 3, 1), QDate(2024, 3, 31),
                                                               receipts, modes, normal, correction, kind, omitted,
                                                               einvoice, group))
        << conn.LastError().toStdString();
    return Serials(rows);
  }
  // The result points into the list that owns the row, so it is valid only until that list is
  // cleared or loaded again. It is null when no row has the id.
  static const TMySQLRow* RowOfId(const TRowList& rows, int id) {
    for (const auto& r : rows)
      if (IntAt(r.get(), receivable_col::InvoiceId) == id) return r.get();
    return nullptr;
  }
  // Repeats are kept, unlike in Serials, so a join that returned an invoice twice would show as a
  // longer list. Sorting makes the comparison independent of the query's row order.
  static QList<int> Ids(const TRowList& rows) {
    QList<int> ids;
    for (const auto& r : rows) ids << IntAt(r.get(), receivable_col::InvoiceId);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Returns the first row with the serial, which is enough only while one invoice in the list
  // carries it; with two companies' invoices of one number use RowOfId.
  const TMySQLRow* RowOf(const TRowList& rows, int serial) {
    for (const auto& r : rows)
      if (IntAt(r.get(), receivable_col::Serial) == serial) return r.get();
    return nullptr;
  }
};

using test::ExpectColumns;

// The amounts are chosen to be checked by hand. Items of 8000 at 27 %, 2000 at 5 % and 400 at 0 %
// give net 10400 and VAT 2160 + 100 + 0 = 2260, together the total of 12660. The payments of 3000,
// 1000 and 500 make up the 4500 paid, which leaves 8160 open.
TEST_F(ReceivablesTest, ColumnsStandWhereTheWindowsReadThem) {
  db->Exec("UPDATE clients SET client_type = 'company', pid = 501 WHERE id = 1");
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr) VALUES (11, 1, 'SZ-11')");
  db->Exec("INSERT INTO users (user_id, username, fullname) VALUES (5, 'kovacs', 'Kovács Béla')");
  Doc d;
  d.serial = 42;
  d.total = 12660;
  d.paid = 4500;
  d.service = QStringLiteral("2024-02-29");
  d.paymode = 1;
  d.einvoice = 1;
  d.location = 11;
  const int id = Add(d);
  // Fills header columns that the test sets on no Doc field, each with a value of its own, so that
  // a column read from the wrong place shows up as a wrong text and not as a lucky match.
  db->Exec(Sql("UPDATE inv_main_header SET user_id = 5, szamlaszam = '2024/000042', comment = %1, "
               "nyugta_szla_kod = 'NY-1', storno_code = 3, storno_datum = '2024-04-01', omit_date = '2024-05-05' "
               "WHERE inv_id = %2",
               {SqlText("megjegyzés"), id})
               .text());
  Item(id, "Internet", 8000, 27);
  Item(id, "Kábel TV", 2000, 5);
  Item(id, "Szerelés", 400, 0);
  Payment(42, 2024, 3000, "2024-03-10", 0, 0, {}, "B-1");
  Payment(42, 2024, 1000, "2024-03-11", 1, 2, {}, "B-2");
  // The comment marks this 500 as taken from an overpayment. The open list is expected to leave it
  // out of the payment lines although the open amount counts it; the issued list shows it as a
  // third line. It has no document number, so the number column stays at B-1 and B-2.
  Payment(42, 2024, 500, "2024-03-12", 0, 0, "Túlfizetésből levonás");

  const QString ID = QString::number(id);
  TRowList open;
  ASSERT_TRUE(handler->Receivables().LoadReceivables(&open, false, QDate(2024, 3, 1), QDate(2024, 3, 31), {},
                                                     kByIssueDate, -1, "9999"));
  using namespace receivable_col;
  // CashPayments is 1 because one of the three payments has kp set. The lines give the date with
  // dots, the amount and the pay mode's name, parted by line breaks.
  ExpectColumns(RowOf(open, 42), ColumnCount,
                {{InvoiceId, ID}, {OpenAmount, "8160"}, {ClientName, "Kiss Anna"}, {ClientAddr1, "1111 Budapest"},
                 {ClientAddr2, "Fő u. 1."}, {PostName, "Kiss A."}, {PostAddr1, "1112 Budapest"},
                 {PostAddr2, "Posta u. 2."}, {DueDate, "2024-03-15"}, {Serial, "42"}, {PayerId, "1"}, {Zero, "0"},
                 {PayMode, "1"}, {Net, "10400"}, {IssueDate, "2024-03-01"}, {ServiceDate, "2024-02-29"},
                 {Total, "12660"}, {ReceiptInvoiceCode, "NY-1"}, {ContractNumber, "SZ-11"}, {Empty19, ""},
                 {Empty20, ""}, {Stornoed, "0"}, {Empty22, ""}, {Empty23, ""}, {Vat, "2260"},
                 {ClientType, "company"}, {Correction, "0"}, {IncomingReceipt, "0"}, {Comment, "megjegyzés"},
                 {ClientPid, "501"}, {EInvoice, "1"}, {CashPayments, "1"},
                 {PaymentLines, "2024.03.10 (3000 Ft), átutalás\n2024.03.11 (1000 Ft), készpénz"},
                 {PrintCount, "1 / 2"}, {Vat34, "2260"}, {DocumentNumbers, "B-1\nB-2"}, {Corrected, "0"},
                 {NumberText, "2024/000042"}, {IssuedBy, "Kovács Béla (kovacs)"}, {Vat27, "2160"},
                 {Net27, "8000"}, {Vat18, "0"}, {Net18, "0"}, {Vat0, "0"}, {Net0, "400"}, {Vat5, "100"},
                 {Net5, "2000"}});

  // The issued-invoice list: every payment listed, and the columns that differ.
  db->Exec("UPDATE inv_main_header SET paymode = -1 WHERE inv_nr = 42");
  // The invoice now stores pay mode -1, which stands for the system default. With the default set
  // to 3 the issued list has to show 3, not the stored -1.
  Setting("SzolgFizMod", "3");
  TRowList issued;
  ASSERT_TRUE(handler->Receivables().LoadReceivablesFiltered(&issued, true, QDate(2024, 3, 1), QDate(2024, 3, 31), true,
                                                             {}, true, true, kByIssueDate, false, -1, "9999"));
  namespace f = filtered_col;
  // LastPaymentDate is expected empty although three payments exist, because 8160 is still open;
  // the date is shown for an invoice that is paid up.
  ExpectColumns(RowOf(issued, 42), f::ColumnCount,
                {{f::InvoiceId, ID}, {f::OpenAmount, "8160"}, {f::Serial, "42"}, {f::Storno, "0"}, {f::PayMode, "3"},
                 {f::Net, "10400"}, {f::Total, "12660"}, {f::InvoiceType, "0"}, {f::ReceiptInvoiceCode, "NY-1"},
                 {f::LastPaymentDate, ""}, {f::ContractNumber, "SZ-11"}, {f::Stornoed, "0"}, {f::StornoCode, "3"},
                 {f::StornoDate, "2024-04-01"}, {f::Vat, "2260"}, {f::ClientType, "company"}, {f::Comment, "megjegyzés"},
                 {f::ClientPid, "501"}, {f::EInvoice, "1"}, {f::CashPayments, "1"},
                 {f::PaymentLines,
                  "2024.03.10 (3000 Ft), átutalás\n2024.03.11 (1000 Ft), készpénz\n2024.03.12 (500 Ft), átutalás"},
                 {f::PrintCount, "1 / 2"}, {f::Vat34, "2260"}, {f::Omit, "0"}, {f::OmitDate, "2024-05-05 00:00:00"},
                 {f::DocumentNumbers, "B-1\nB-2"}, {f::Corrected, "0"}, {f::NumberText, "2024/000042"},
                 {f::IssuedBy, "Kovács Béla (kovacs)"}, {f::Vat27, "2160"}, {f::Net27, "8000"}, {f::Vat18, "0"},
                 {f::Net18, "0"}, {f::Vat0, "0"}, {f::Net0, "400"}, {f::Vat5, "100"}, {f::Net5, "2000"}});
}

// Another company's counter also gave 2024/42, to another payer, issued first
// and paid in cash: each list shows each invoice's own payments (the invoice
// each payment belongs to), never the other's of the same number, and its open
// amounts are the payers' balances.
TEST_F(ReceivablesTest, AnotherCompanysInvoiceOfTheSameNumberKeepsItsOwnPayments) {
  // Payer 2's invoice is paid in full, 8000 of 8000, and payer 1's is open by 12660 - 4000 = 8660.
  // The amounts, dates and document numbers differ between the two, so a payment that strays to
  // the other invoice changes an expected value.
  Client(2, QStringLiteral("Nagy Béla"));
  Doc o;
  o.serial = 42;
  o.total = 8000;
  o.paid = 8000;
  o.payer = 2;
  o.company = 2;
  const int other = Add(o);
  Doc d;
  d.serial = 42;
  d.total = 12660;
  d.paid = 4000;
  const int own = Add(d);
  // These payments carry the invoice's row id and the payer, because serial 42 and year 2024 fit
  // both invoices and cannot tell them apart.
  Payment(42, 2024, 8000, "2024-03-05", 1, 2, {}, "M-1", 5, 0, other, 2);
  Payment(42, 2024, 3000, "2024-03-10", 0, 0, {}, "B-1", 5, 0, own);
  Payment(42, 2024, 1000, "2024-03-11", 1, 2, {}, "B-2", 5, 0, own);
  EXPECT_EQ(Balance(1), -8660);
  EXPECT_EQ(Balance(2), 0);
  const QString ownLines = QStringLiteral("2024.03.10 (3000 Ft), átutalás\n2024.03.11 (1000 Ft), készpénz");
  using namespace receivable_col;
  TRowList open;
  ASSERT_TRUE(handler->Receivables().LoadReceivables(&open, false, QDate(2024, 3, 1), QDate(2024, 3, 31), {},
                                                     kByIssueDate, -1, "9999"))
      << conn.LastError().toStdString();
  // Compared by id, since both invoices have serial 42 and a set of serials could not say which
  // one was listed.
  EXPECT_EQ(Ids(open), QList<int>({own}));
  ExpectColumns(RowOfId(open, own), ColumnCount,
                {{OpenAmount, "8660"}, {CashPayments, "1"}, {PaymentLines, ownLines}, {DocumentNumbers, "B-1\nB-2"}});
  // A debt is a negative balance, so the open amount of a payer's one invoice is the balance with
  // its sign turned: 8660 against -8660.
  EXPECT_EQ(-MoneyAt(RowOfId(open, own), OpenAmount), Balance(1));

  namespace f = filtered_col;
  TRowList issued;
  ASSERT_TRUE(handler->Receivables().LoadReceivablesFiltered(&issued, true, QDate(2024, 3, 1), QDate(2024, 3, 31), true,
                                                             {}, true, true, kByIssueDate, false, -1, "9999"))
      << conn.LastError().toStdString();
  EXPECT_EQ(Ids(issued), QList<int>({other, own}));
  ExpectColumns(RowOfId(issued, own), f::ColumnCount,
                {{f::OpenAmount, "8660"}, {f::LastPaymentDate, ""}, {f::CashPayments, "1"}, {f::PaymentLines, ownLines},
                 {f::DocumentNumbers, "B-1\nB-2"}});
  ExpectColumns(RowOfId(issued, other), f::ColumnCount,
                {{f::OpenAmount, "0"}, {f::LastPaymentDate, "2024-03-05"}, {f::CashPayments, "1"},
                 {f::PaymentLines, "2024.03.05 (8000 Ft), készpénz"}, {f::DocumentNumbers, "M-1"}});
  EXPECT_EQ(-MoneyAt(RowOfId(issued, own), f::OpenAmount), Balance(1));
  EXPECT_EQ(-MoneyAt(RowOfId(issued, other), f::OpenAmount), Balance(2));

  // By payment date: the other payer's payment day finds only its own invoice.
  const QDate day(2024, 3, 5);
  // On 5 March only payer 2 paid. That invoice is settled and so not open, while payer 1 paid on
  // the 10th and 11th, so the open list is empty. Matching payments by number and year would
  // wrongly bring payer 1's invoice in.
  ASSERT_TRUE(handler->Receivables().LoadReceivables(&open, false, day, day, {}, kByPayment, -1, "9999"));
  EXPECT_TRUE(open.empty());
  ASSERT_TRUE(handler->Receivables().LoadReceivablesFiltered(&issued, true, day, day, true, {}, true, true, kByPayment,
                                                             false, -1, "9999"));
  EXPECT_EQ(Ids(issued), QList<int>({other}));
  // The cash desk counts each cash payment once.
  TRowList cash;
  ASSERT_TRUE(handler->Receivables().LoadCashPaymentDetails(&cash, QDate(2024, 3, 1), QDate(2024, 3, 31)));
  // The two are M-1 and B-2; B-1 is a transfer. A join by serial and year would pair each cash
  // payment with both invoices and return four rows.
  EXPECT_EQ(cash.size(), 2u);
  EXPECT_EQ(Balance(1), -8660);
  EXPECT_EQ(Balance(2), 0);
}

// Which documents the open list, its sums and the issued list hold.
TEST_F(ReceivablesTest, OnlyLiveUnpaidInvoicesAreOpenAndSummed) {
  // This test gives location 7 a row in locations2 only, so the contract number expected for
  // invoice 3 further down has to come from that table.
  db->Exec("INSERT INTO locations2 (location_no, client_id, ctr_nr) VALUES (7, 1, 'REGI-7')");
  struct Case {
    Doc doc;
    bool open;
  };
  // The change runs last, so a case can override what the three common arguments have set.
  auto doc = [](int serial, int total, int paid, auto&& change) {
    Doc d;
    d.serial = serial;
    d.total = total;
    d.paid = paid;
    change(d);
    return d;
  };
  // Each refused document differs from an open one in one respect, so a wrong set of serials
  // points at the condition that failed. Number 5 is negative as well as a storno.
  const std::vector<Case> cases = {
      {doc(1, 10000, 0, [](Doc&) {}), true},
      {doc(2, 8000, 3000, [](Doc& d) { d.due = "2099-01-01"; }), true},  // partly paid, not yet due
      {doc(3, 5000, 5000, [](Doc& d) { d.location = 7; }), false},       // paid to the forint
      {doc(4, 6000, 0, [](Doc& d) { d.stornoed = 1; }), false},
      {doc(5, -6000, 0, [](Doc& d) { d.storno = 1; }), false},
      {doc(6, 7000, 0, [](Doc& d) { d.omit = 1; }), false},
      {doc(7, 900, 0, [](Doc& d) { d.type = 1; }), false},  // a cash receipt
      {doc(8, 4000, 0, [](Doc& d) { d.issued = "2024-04-02"; }), false},  // out of the period
  };
  QSet<int> expected;
  for (const Case& c : cases) {
    const int id = Add(c.doc);
    // The net is worked back from the gross, 10000 / 1.27 = 7874.02, so that the item at 27 % adds
    // up to the invoice's total again.
    Item(id, "Díj", c.doc.total / 1.27, 27);
    if (c.open) expected << c.doc.serial;
  }
  // These two rows supply the payment dates only; the 5000 that settles invoice 3 is the paid
  // amount stored with the document. The later date is the one expected as its last payment.
  Payment(3, 2024, 2000, "2024-03-05");
  Payment(3, 2024, 3000, "2024-03-20");
  EXPECT_EQ(Open(), expected);
  // With the overdue flag on, invoice 2 falls out because it is due in 2099, and invoice 1 with
  // the fixture's due date in March 2024 stays.
  EXPECT_EQ(Open({}, kByIssueDate, -1, "9999", true), QSet<int>({1}));

  // The start value -1 is one no correct sum here can have, so a call that returned true without
  // writing its results would fail the checks.
  int gross = -1;
  double net = -1, vat = -1;
  ASSERT_TRUE(
      handler->Receivables().SumReceivables(gross, net, vat, QDate(2024, 3, 1), QDate(2024, 3, 31), kByIssueDate));
  // Gross counts the open part: all 10000 of invoice 1 and 8000 - 3000 = 5000 of invoice 2.
  EXPECT_EQ(gross, 10000 + 5000);
  // The whole VAT of both open invoices, not only of their open part.
  EXPECT_NEAR(vat, RoundToCents(10000 / 1.27 * 0.27) + RoundToCents(8000 / 1.27 * 0.27), 0.001);
  // Net is what remains of the open gross after the whole VAT: 2125.98 + 1700.79 = 3826.77, and
  // 15000 - 3826.77 = 11173.23. It is therefore not the sum of the items' net prices.
  EXPECT_NEAR(net, gross - vat, 0.001);
  int grossAlone = -1;
  ASSERT_TRUE(handler->Receivables().SumOpenGross(grossAlone, QDate(2024, 3, 1), QDate(2024, 3, 31), kByIssueDate));
  EXPECT_EQ(grossAlone, gross);
  TRowList open;
  ASSERT_TRUE(handler->Receivables().LoadReceivables(&open, false, QDate(2024, 3, 1), QDate(2024, 3, 31), {},
                                                     kByIssueDate, -1, "9999"));
  // The gross of loaded rows equals the period's total only if no filter has narrowed the list.
  // ListsEveryOpenInvoice tells when that holds, and the next check proves that both ways then
  // give the same 15000.
  EXPECT_TRUE(TReceivables::ListsEveryOpenInvoice(false, {}, -1, "9999"));
  EXPECT_EQ(TReceivables::OpenGrossOfRows(open), gross);
  // Each tuple switches on a single filter, so each has to be enough by itself to make the answer
  // false.
  for (const auto& [overdue, modes, einvoice, group] : {std::tuple{true, "", -1, "9999"}, std::tuple{false, "0", -1, "9999"},
                                                          std::tuple{false, "", 1, "9999"}, std::tuple{false, "", -1, "2"}})
    EXPECT_FALSE(TReceivables::ListsEveryOpenInvoice(overdue, modes, einvoice, group)) << modes << group;
  // The variables still hold the sums of March 2024, so reading 0 shows that an empty period
  // overwrites them and succeeds instead of failing or leaving old values.
  ASSERT_TRUE(
      handler->Receivables().SumReceivables(gross, net, vat, QDate(2025, 1, 1), QDate(2025, 1, 31), kByIssueDate));
  EXPECT_EQ(gross, 0);
  EXPECT_EQ(vat, 0);

  // The issued list shows the paid one with its last payment date and its old contract number.
  TRowList issued;
  ASSERT_TRUE(handler->Receivables().LoadReceivablesFiltered(&issued, true, QDate(2024, 3, 1), QDate(2024, 3, 31), true,
                                                             {}, true, true, kByIssueDate, false, -1, "9999"));
  // Storno, stornoed, omitted and paid invoices and the receipt are all here; only number 8,
  // issued on 2 April, is missing. Omitted invoices appear although the omitted flag is false.
  EXPECT_EQ(Serials(issued), QSet<int>({1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(TextAt(RowOf(issued, 3), filtered_col::LastPaymentDate), "2024-03-20");
  EXPECT_EQ(TextAt(RowOf(issued, 3), filtered_col::ContractNumber), "REGI-7");
  EXPECT_EQ(TextAt(RowOf(issued, 1), filtered_col::LastPaymentDate), "");
}

// The three kinds are told apart by giving each invoice one date inside March 2024 at most.
// Invoices 3 and 4 are paid on the last and the first day of the month, which proves that both
// ends of the period count, and invoice 5 on the day before it.
TEST_F(ReceivablesTest, DateKindsPickIssueServiceOrPaymentDates) {
  auto add = [&](int serial, const char* issued, const char* service) {
    Doc d;
    d.serial = serial;
    d.issued = issued;
    d.service = service;
    return Add(d);
  };
  add(1, "2024-03-10", "2024-02-10");  // issued in the period
  add(2, "2024-02-10", "2024-03-10");  // served in the period
  add(3, "2024-02-10", "2024-02-10");  // paid in the period
  add(4, "2012-12-20", "2012-12-20");  // an old invoice paid in the period
  add(5, "2024-02-11", "2024-02-11");  // paid before the period
  add(6, "2024-02-12", "2024-02-12");  // paid in the period, then paid back
  Payment(3, 2024, 1000, "2024-03-31");
  // The year has to be that of the invoice, 2012, and not of the payment, because the row is tied
  // to its invoice by serial and year.
  Payment(4, 2012, 1000, "2024-03-01");
  Payment(5, 2024, 1000, "2024-02-29");
  Payment(6, 2024, 1000, "2024-03-05");
  // The payments in the period now add up to 0, so invoice 6 must not count as paid in it although
  // it has payment rows there.
  Payment(6, 2024, -1000, "2024-03-06");
  struct Case {
    int kind;
    const char* oldInvoices;
    QSet<int> serials;
  };
  const std::vector<Case> cases = {
      {kByIssueDate, "0", {1}},
      {kByServiceDate, "0", {2}},
      {kByPayment, "0", {3}},
      {kByPayment, "1", {3, 4}},
  };
  for (const Case& c : cases) {
    // The setting is read anew by each query, so the last two cases differ by it alone: with 1 the
    // invoice of 2012 joins the list by payment date.
    Setting("payin_filter_old_invoices", c.oldInvoices);
    EXPECT_EQ(Open({}, c.kind), c.serials) << "kind " << c.kind << " old " << c.oldInvoices;
    EXPECT_EQ(Issued(true, true, true, true, {}, c.kind), c.serials) << "kind " << c.kind;
  }
  TRowList rows;
  // 3 is not an accepted date kind. The load has to fail and leave a message, not fall back to one
  // of the other dates.
  EXPECT_FALSE(
      handler->Receivables().LoadReceivables(&rows, false, QDate(2024, 3, 1), QDate(2024, 3, 31), {}, 3, -1, "9999"));
  EXPECT_FALSE(conn.LastError().isEmpty());
}

// The four flags add up: a document is listed when at least one flag that is on covers it, and
// with none on the list is empty. Number 7 is covered by two, as it counts both as a normal
// invoice and, being corrected, among the corrections. The correction invoice itself, number 6, is
// not a normal one.
TEST_F(ReceivablesTest, IssuedListNarrowsByDocumentKind) {
  auto add = [&](int serial, auto&& change) {
    Doc d;
    d.serial = serial;
    change(d);
    Add(d);
  };
  add(1, [](Doc&) {});                                  // normal
  add(2, [](Doc& d) { d.stornoed = 1; });               // stornoed
  add(3, [](Doc& d) { d.storno = 1; d.total = -10000; });  // storno invoice
  add(4, [](Doc& d) { d.type = 1; });                   // pay-in receipt
  add(5, [](Doc& d) { d.type = 2; d.total = -500; });   // pay-out receipt
  add(6, [](Doc& d) { d.correction = 1; });             // correction invoice
  add(7, [](Doc& d) { d.corrected = 1; d.omit = 1; });  // corrected, omitted
  struct Case {
    bool normal, storno, receipts, correction;
    QSet<int> serials;
  };
  const std::vector<Case> cases = {
      {true, false, false, false, {1, 7}},
      {false, true, false, false, {2, 3}},
      {false, false, true, false, {4, 5}},
      {false, false, false, true, {6, 7}},
      {true, false, true, false, {1, 4, 5, 7}},
      {false, false, false, false, {}},
      {true, true, true, true, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Issued(c.normal, c.storno, c.receipts, c.correction), c.serials)
        << c.normal << c.storno << c.receipts << c.correction;
  // With the flag on the list keeps the omitted documents alone; with it off it does not drop
  // them, as 7 in the cases above shows.
  EXPECT_EQ(Issued(true, true, true, true, {}, kByIssueDate, true), QSet<int>({7}));
}

// Invoice 4 stores pay mode -1, and here the two lists differ. The issued list puts the system
// default in its place, 0 from SetUp, and so finds it for mode 0. The open list compares the
// stored value and does not. The last case shows the same with the filters combined: group 3 and
// e-invoice leave invoice 4, which only the issued list matches to mode 0.
TEST_F(ReceivablesTest, PayModeGroupAndEInvoiceFilters) {
  db->Exec("INSERT INTO clients (id, name, client_group_id) VALUES (2, 'Nagy Béla', 3)");
  auto add = [&](int serial, int payer, int paymode, int einvoice) {
    Doc d;
    d.serial = serial;
    d.payer = payer;
    d.paymode = paymode;
    d.einvoice = einvoice;
    Add(d);
  };
  add(1, 1, 0, 0);
  add(2, 1, 1, 1);
  add(3, 2, 2, 0);
  add(4, 2, -1, 1);  // the system default pay mode
  struct Case {
    const char* modes;
    const char* group;
    int einvoice;
    QSet<int> open, issued;
  };
  const std::vector<Case> cases = {
      {"", "9999", -1, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"0", "9999", -1, {1}, {1, 4}},
      {" 1, 2 ", "9999", -1, {2, 3}, {2, 3}},
      {"", "3", -1, {3, 4}, {3, 4}},
      {"", " 9999", -1, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"", "9999", 1, {2, 4}, {2, 4}},
      {"", "9999", 0, {1, 3}, {1, 3}},
      {"0,2", "3", 1, {}, {4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.modes, kByIssueDate, c.einvoice, c.group), c.open) << c.modes << "|" << c.group << c.einvoice;
    EXPECT_EQ(Issued(true, true, true, true, c.modes, kByIssueDate, false, c.einvoice, c.group), c.issued)
        << c.modes << "|" << c.group << c.einvoice;
  }
  // Moving the default to 2 moves invoice 4 along with it: it joins invoice 3 under mode 2 and
  // leaves mode 0, without any change to the invoice.
  Setting("SzolgFizMod", "2");
  EXPECT_EQ(Issued(true, true, true, true, "2"), QSet<int>({3, 4}));
  EXPECT_EQ(Issued(true, true, true, true, "0"), QSet<int>({1}));
}

// Typed filter texts that are no integer lists never reach the server.
TEST_F(ReceivablesTest, FilterTextsThatAreNoIntegerListsAreRefused) {
  Add(Doc());
  struct Case {
    const char* modes;
    const char* group;
    const char* named;  // the refused text, as the message names it
  };
  const std::vector<Case> cases = {
      {"1,2;DROP", "9999", "1,2;DROP"}, {"0) OR (1=1", "9999", "0) OR (1=1"}, {"1,,2", "9999", "1,,2"},
      {"x", "9999", "x"}, {"", "3; DELETE FROM clients", "3; DELETE FROM clients"}, {"", "3 OR 1=1", "3 OR 1=1"},
      {"", "", "csoport"}, {"0", "9999'", "9999'"},
  };
  for (const Case& c : cases) {
    TRowList open, issued;
    // The list starts with a row in it, so finding it empty afterwards proves that a refused load
    // clears it and leaves no rows of an earlier search on the screen.
    open.push_back(std::make_unique<TMySQLRow>());
    // The count is taken before both loads and compared after them, so a single statement sent by
    // either one fails the case.
    const qint64 sent = conn.StatementCount();
    EXPECT_FALSE(handler->Receivables().LoadReceivables(&open, false, QDate(2024, 3, 1), QDate(2024, 3, 31), c.modes,
                                          kByIssueDate, -1, c.group))
        << c.modes << "|" << c.group;
    EXPECT_FALSE(handler->Receivables().LoadReceivablesFiltered(&issued, true, QDate(2024, 3, 1), QDate(2024, 3, 31),
                                                                true, c.modes, true, true, kByIssueDate, false, -1,
                                                                c.group));
    EXPECT_EQ(conn.StatementCount(), sent) << c.modes << "|" << c.group;
    EXPECT_TRUE(open.empty());
    // The message is the one left by the second load. An empty group has no text to quote, so
    // there the word for group is looked for instead. Empty modes are no error but mean no filter,
    // while an empty group is refused.
    EXPECT_TRUE(conn.LastError().contains(QString::fromUtf8(c.named))) << conn.LastError().toStdString();
  }
  QList<int> values;
  // Blanks around the numbers and a minus sign are accepted. A blank text is a valid empty list
  // and has to clear the values left by the call before.
  EXPECT_TRUE(ParseIntegerList(" 4, -1 ,0", values));
  EXPECT_EQ(values, QList<int>({4, -1, 0}));
  EXPECT_TRUE(ParseIntegerList("  ", values));
  EXPECT_TRUE(values.isEmpty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM clients"), 1);
}

// Invoice a has five items, one more than the summary lists. The two with a package number come
// first, 9 before 8, and the others follow by name, so Telepítés is the one that drops off.
// Amounts are gross and rounded to the forint, as in 3000 * 1.05 = 3150; the quantity of 2 for the
// router does not multiply its 2000 * 1.27 = 2540.
TEST_F(ReceivablesTest, ItemSummaryListsFourItemsPackageItemsFirst) {
  Doc d;
  const int a = Add(d);
  d.serial = 2;
  const int b = Add(d);
  d.serial = 3;
  const int none = Add(d);
  Item(a, "Telepítés", 1000, 27, "71.20", 0);
  Item(a, "Router", 2000, 27, "", 0, "2 db");
  Item(a, "Internet 100", 4000, 27, "64.20", 8);
  Item(a, "Kábel TV", 3000, 5, "64.20", 9);
  Item(a, "Kiszállás", 500, 27, "50.10", 0);
  Item(b, "Hívások", 100, 27);
  TRowList rows;
  ASSERT_TRUE(handler->Receivables().LoadReceivables(&rows, false, QDate(2024, 3, 1), QDate(2024, 3, 31), {},
                                                     kByIssueDate, -1, "9999"));
  ASSERT_EQ(rows.size(), 3u);
  // The summary is added to rows that are already loaded, so the list has to be loaded first, and
  // with the same date kind and period.
  ASSERT_TRUE(handler->Receivables().LoadItemSummary(rows, kByIssueDate, QDate(2024, 3, 1), QDate(2024, 3, 31)));
  // Three outcomes are kept apart: no row with the id, a row without the field, and a field with
  // an empty text. The checks on the szj field below rely on the second.
  auto field = [&](int id, const char* name) {
    for (const auto& r : rows)
      if (IntAt(r.get(), 0) == id) {
        const TMySQLField* f = r->FieldByName(QString::fromLatin1(name));
        return f ? f->AsString() : QStringLiteral("(none)");
      }
    return QStringLiteral("(no row)");
  };
  EXPECT_EQ(field(a, "tetelek"),
            "Kábel TV (1 db, 3150 Ft)\nInternet 100 (1 db, 5080 Ft)\nKiszállás (1 db, 635 Ft)\nRouter (2 db, 2540 Ft)");
  // The codes are distinct and sorted, with 64.20 once for two items. They cover items beyond the
  // four listed: 71.20 belongs to Telepítés. The router's empty code adds nothing.
  EXPECT_EQ(field(a, "szj"), "50.10,64.20,71.20");
  EXPECT_EQ(field(b, "tetelek"), "Hívások (1 db, 127 Ft)");
  EXPECT_EQ(field(b, "szj"), "(none)");
  EXPECT_EQ(field(none, "tetelek"), "");
  EXPECT_EQ(field(none, "szj"), "(none)");
}

TEST_F(ReceivablesTest, ClientListsOfTheAccountsWindow) {
  for (int id : {2, 3, 4}) db->Exec(QStringLiteral("INSERT INTO clients (id, name) VALUES (%1, 'Ügyfél')").arg(id));
  auto add = [&](int serial, int payer, int total, int paid, int correction = 0, int omit = 0) {
    Doc d;
    d.serial = serial;
    d.payer = payer;
    d.total = total;
    d.paid = paid;
    d.correction = correction;
    d.omit = omit;
    Add(d);
  };
  // The open-balance list is after partly settled invoices, so client 2, who has paid nothing, is
  // not in it. A correction of -3000 with -1000 paid back counts as partly settled too, and the
  // omitted invoice of client 4 does not count.
  add(1, 1, 10000, 4000);       // partly paid
  add(2, 2, 10000, 0);          // unpaid only
  add(3, 3, -3000, -1000, 1);   // correction partly paid back
  add(4, 4, 10000, 5000, 0, 1);  // omitted
  auto ids = [](const TRowList& rows, int column = 0) {
    QList<int> out;
    for (const auto& r : rows) out << IntAt(r.get(), column);
    return out;
  };
  TRowList rows;
  ASSERT_TRUE(handler->Receivables().LoadClientsWithOpenBalance(&rows));
  EXPECT_EQ(ids(rows), QList<int>({1, 3}));
  TRowList only;
  // A second row list restricts the result to the clients named in its id field. A hand-made row
  // with that one field is enough.
  only.push_back(std::make_unique<TMySQLRow>(QStringList{"3"}, QStringList{"id"}));
  ASSERT_TRUE(handler->Receivables().LoadClientsWithOpenBalance(&rows, &only));
  EXPECT_EQ(ids(rows), QList<int>({3}));
  ASSERT_TRUE(handler->Receivables().LoadPayerIds(&rows));
  EXPECT_EQ(ids(rows), QList<int>({1, 2, 3, 4}));

  db->Exec("INSERT INTO inv_locations (original_client_id, paymode) VALUES (3, 2), (1, 1), (2, 0)");
  ASSERT_TRUE(handler->Receivables().LoadClientPaymodes(&rows, &only));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(IntAt(rows[0].get(), 1), 2);

  // The provider's clients only, with the ISP filter on.
  db->Exec("INSERT INTO locations (location_id, client_id, status, billing_omit) VALUES "
           "(21, 1, 'active', 0), (22, 2, 'suspend', 0), (23, 3, 'active', 1), (24, 3, 'notice2', 0), "
           "(25, 4, 'active', 0)");
  // Provider 3 has a location of client 1 and one of client 3. Client 2 belongs to provider 4, and
  // locations 24 and 25 have no options row, so with the filter on client 4 drops out of the payer
  // list, while client 3 stays through location 23.
  db->Exec("INSERT INTO locations_opts (location_id, isp_name_id, einvoice) VALUES (21, 3, 1), (22, 4, 0), (23, 3, 0)");
  db->Exec("REPLACE INTO settings (param_name, param_value) VALUES ('isp_name_id', '3')");
  Setting("isp_client_filter", "1");
  ASSERT_TRUE(handler->Receivables().LoadPayerIds(&rows));
  EXPECT_EQ(ids(rows), QList<int>({1, 3}));
  ASSERT_TRUE(handler->Receivables().LoadClientsWithOpenBalance(&rows));
  EXPECT_EQ(ids(rows), QList<int>({1, 3}));
  ASSERT_TRUE(handler->Receivables().LoadClientPaymodes(&rows));
  EXPECT_EQ(ids(rows), QList<int>({1, 3}));

  ASSERT_TRUE(handler->Receivables().LoadClientStatusFlags(&rows));
  QStringList flags;
  for (const auto& r : rows)
    flags << QStringList{TextAt(r.get(), 0), TextAt(r.get(), 1), TextAt(r.get(), 2), TextAt(r.get(), 3)}.join('|');
  // One line per client, with the values of its locations joined by commas in step: client 3 has
  // location 23 as active, 1, 0 and location 24 as notice2, 0, 0. A missing options row reads as 0
  // for e-invoice. Client 2 is here although LoadPayerIds left it out.
  EXPECT_EQ(flags, QStringList({"1|active|0|1", "2|suspend|0|0", "3|active,notice2|1,0|0,0"}));

  // The overdue debtors are the view's; none at all when the cache loads no debts.
  TRowList debtors;
  ASSERT_TRUE(handler->Receivables().LoadClientsWithOverdueDebt(&debtors));
  // Comparing with the view alone would also pass at 0 against 0, so the next check makes sure
  // that there are debtors to list.
  EXPECT_EQ(ids(debtors).size(), Count("SELECT COUNT(DISTINCT client_id) FROM location_tartozas_lejart_client"));
  EXPECT_FALSE(debtors.empty());
  // The call still succeeds, but has to empty the list that the load before has filled.
  Setting("cache_noload_debits", "1");
  ASSERT_TRUE(handler->Receivables().LoadClientsWithOverdueDebt(&debtors));
  EXPECT_TRUE(debtors.empty());
}

TEST_F(ReceivablesTest, LookUps) {
  // With no invoices stored there is no date to give, and both look-ups answer with DateZero.
  EXPECT_EQ(handler->Receivables().GetOldestUnpaidInvoiceDate(), DateZero());
  EXPECT_EQ(handler->Receivables().GetNewestUnpaidInvoiceDate(), DateZero());
  // The payer is ten times the serial unless the change, which runs last, sets another. Serial 2
  // therefore gives payer 20 for both companies, while serial 1 has payer 10 in one and 70 in the
  // other.
  auto add = [&](int serial, const char* issued, int paid, auto&& change) {
    Doc d;
    d.serial = serial;
    d.issued = issued;
    d.paid = paid;
    d.payer = serial * 10;
    change(d);
    return Add(d);
  };
  // Another company's counter gave 1/2023 and 2/2023 too, issued first: 1/2023
  // to another payer (1000 Ft open), 2/2023 to the same payer (paid).
  const int otherOne = add(1, "2023-08-01", 9000, [](Doc& d) {
    d.payer = 70;
    d.company = 2;
  });
  const int otherTwo = add(2, "2023-09-01", 10000, [](Doc& d) { d.company = 2; });
  const int paid = add(1, "2023-05-06", 10000, [](Doc&) {});  // paid
  const int open = add(2, "2023-07-08", 2500, [](Doc&) {});
  const int stornoed = add(3, "2024-01-02", 0, [](Doc& d) { d.stornoed = 1; });
  const int correction = add(4, "2024-02-03", 0, [](Doc& d) { d.correction = 1; });
  add(5, "2022-01-01", 0, [](Doc& d) { d.type = 1; });  // a receipt
  const int storno = add(6, "2024-09-01", 0, [](Doc& d) {
    d.storno = 1;
    d.total = -4000;
  });
  // The paid invoice of May 2023 and the receipt of 2022 are older but do not count as unpaid
  // invoices, and neither does the storno of September 2024 at the other end. The newest date
  // comes from the correction, which does count.
  EXPECT_EQ(handler->Receivables().GetOldestUnpaidInvoiceDate(), QDate(2023, 7, 8));
  EXPECT_EQ(handler->Receivables().GetNewestUnpaidInvoiceDate(), QDate(2024, 2, 3));
  // The open amount is the invoice's of that id, whatever shares its number;
  // a pay-in refuses the storno, stornoed and correction rows before it reads.
  struct Case {
    int id, open;
  };
  // The open amount is the fixture's total of 10000 less what is paid: 7500 after 2500, 1000 after
  // 9000. Stornoed, correction and storno invoices return their full amount, the storno with its
  // negative sign.
  for (const Case& c : std::vector<Case>{{open, 7500}, {otherTwo, 0}, {paid, 0}, {otherOne, 1000},
                                         {stornoed, 10000}, {correction, 10000}, {storno, -4000}}) {
    int amount = -1;
    EXPECT_TRUE(handler->Receivables().GetInvoiceOpenAmountOf(c.id, amount)) << c.id;
    EXPECT_EQ(amount, c.open) << c.id;
  }
  int none = -1;
  EXPECT_FALSE(handler->Receivables().GetInvoiceOpenAmountOf(storno + 1000, none));
  // The payer of a number: one payer's two invoices name it, two payers' none.
  EXPECT_EQ(handler->Receivables().FindPayerByInvoice(2023, 2, 0), 20);
  // 0 means that the number exists but belongs to more than one payer; -1, below, means that no
  // document of that year, number and type exists. A caller has to treat both as no payer found.
  EXPECT_EQ(handler->Receivables().FindPayerByInvoice(2023, 1, 0), 0);
  EXPECT_EQ(handler->Receivables().FindPayerByInvoice(2022, 5, 1), 50);
  EXPECT_EQ(handler->Receivables().FindPayerByInvoice(2022, 5, 0), -1);
  EXPECT_EQ(handler->Receivables().FindPayerByInvoice(2024, 2, 0), -1);

  QString comment;
  // The lambdas share the variable comment by reference: one puts a plain value back, another
  // saves it to the invoice, and the column's setter replaces it with a test text. The text is
  // read back from the table, so what is compared is what was really stored.
  test::ExpectHostileRoundTrip(
      {[&] { comment = QStringLiteral("megjegyzés"); },
       [&] { return handler->Receivables().SetInvoiceComment(open, comment); },
       [&] { return Text(QStringLiteral("SELECT comment FROM inv_main_header WHERE inv_id = %1").arg(open)); },
       [&] { return conn.LastError(); }},
      {test::ColumnField(
          "comment", [&](const QString& q) { return db->Scalar(q); }, "inv_main_header", "comment",
          [&](const QString& t) { comment = t; },
          [&] { return Text(QStringLiteral("SELECT comment FROM inv_main_header WHERE inv_id = %1").arg(open)); })});
}

// A period ending on the 10th: the per-user sums run to the month's end, the details stop on the 10th.
TEST_F(ReceivablesTest, CashDeskSumsRunToMonthEndDetailsToTheDay) {
  db->Exec("INSERT INTO users (user_id, username, fullname) VALUES (5, 'kovacs', 'Kovács Béla'), "
           "(6, 'nagy', 'Nagy Éva')");
  Doc d;
  d.serial = 42;
  Add(d);
  d.serial = 43;
  d.stornoed = 1;
  Add(d);
  // User 5 gets 1000 + 4000 + 900 = 5900: the payment of the 25th is in, because the sum runs to
  // 31 March. The April payment, the transfer, the credit, the overpayment and the payment without
  // an invoice stay out. User 6 has the one payment of 2000.
  Payment(42, 2024, 1000, "2024-03-02", 1, 2, {}, {}, 5);
  Payment(42, 2024, 2000, "2024-03-10", 1, 2, {}, {}, 6);
  Payment(42, 2024, 4000, "2024-03-25", 1, 2, {}, {}, 5);                 // after the 10th
  Payment(42, 2024, 8000, "2024-04-01", 1, 2, {}, {}, 5);                 // next month
  Payment(42, 2024, 300, "2024-03-03", 0, 0, {}, {}, 5);                  // a transfer
  Payment(42, 2024, 500, "2024-03-04", 1, 2, "Tulfizetesbol levonas", {}, 5);  // a credit, written without accents
  Payment(42, 2024, 600, "2024-03-05", 1, 2, {}, {}, 5, 9);               // from an overpayment
  Payment(42, 2023, 700, "2024-03-06", 1, 2, {}, {}, 5);                  // an invoice that is not there
  Payment(43, 2024, 900, "2024-03-07", 1, 2, {}, {}, 5);                  // a stornoed invoice is still normal
  // The first payment inserted above has the lowest id. The receipt stored next names it in
  // befiz_id, so only that payment has a receipt number in the details.
  const int firstId = db->Scalar("SELECT MIN(id) FROM inv_main_befizetes").toInt();
  db->Exec(QStringLiteral("INSERT INTO inv_main_header (inv_nr, keltdatum, inv_type, befiz_id, sum) VALUES "
                          "(3, '2024-03-02', 1, %1, 1000)")
               .arg(firstId));

  TRowList byUser;
  ASSERT_TRUE(handler->Receivables().LoadCashPaymentsByUser(&byUser, QDate(2024, 3, 1), QDate(2024, 3, 10)));
  QStringList sums;
  for (const auto& r : byUser)
    sums << QStringList{TextAt(r.get(), 0), TextAt(r.get(), 1), TextAt(r.get(), 2), TextAt(r.get(), 3)}.join('|');
  EXPECT_EQ(sums, QStringList({"5|Kovács Béla|5900|kovacs", "6|Nagy Éva|2000|nagy"}));

  TRowList details;
  ASSERT_TRUE(handler->Receivables().LoadCashPaymentDetails(&details, QDate(2024, 3, 1), QDate(2024, 3, 10)));
  QStringList lines;
  for (const auto& r : details) {
    QStringList fields;
    for (int i = 0; i < 7; ++i) fields << TextAt(r.get(), i);
    lines << fields.join('|');
  }
  // The 4000 of the 25th is missing here, unlike in the sums. Rows go by user and then by date.
  // P2024/000003 is made of the receipt's year and its serial padded to six digits; a payment
  // without a receipt shows n/a.
  EXPECT_EQ(lines, QStringList({"5|2024-03-02|42|2024-01-01|1000|1|P2024/000003",
                                "5|2024-03-07|43|2024-01-01|900|1|n/a", "6|2024-03-10|42|2024-01-01|2000|1|n/a"}));
}

// The unit built on its own, outside the handler, over the test connection
// and a settings store of its own: it reads the settings it is handed (here
// the old invoices paid in the period, which the handler's store leaves out),
// and a refused filter is noted on the connection it is handed.
TEST_F(ReceivablesTest, TheUnitBuiltOnItsOwnReadsTheSettingsItIsHanded) {
  Doc paid;
  paid.serial = 3;
  // Issue and service date both lie outside March, so only the payment can bring the invoice into
  // the list.
  paid.issued = paid.service = QStringLiteral("2024-02-10");
  Add(paid);
  Doc old;
  old.serial = 4;
  old.issued = old.service = QStringLiteral("2012-12-20");
  Add(old);
  Payment(3, 2024, 1000, "2024-03-31");
  Payment(4, 2012, 1000, "2024-03-01");

  // The store, the context and the unit are declared in order of dependence. They are destroyed in
  // reverse, so the context never outlives the store whose address it was given.
  TSystemSettings own(&conn);
  for (const char* key : {"isp_name_id", "SzolgFizMod", "isp_client_filter", "cache_noload_debits"})
    own.RegisterNewValue(QString::fromLatin1(key), QStringLiteral("0"), true);
  own.RegisterNewValue(QStringLiteral("payin_filter_old_invoices"), QStringLiteral("1"), true);
  TDataContext context(&conn, &own);
  TReceivables unit(context);

  TRowList rows;
  ASSERT_TRUE(unit.LoadReceivables(&rows, false, QDate(2024, 3, 1), QDate(2024, 3, 31), {}, kByPayment, -1, "9999"))
      << conn.LastError().toStdString();
  EXPECT_EQ(Serials(rows), QSet<int>({3, 4}));
  // The same search through the handler still leaves out the invoice of 2012, which shows that the
  // values registered in the separate store did not reach the handler's settings.
  EXPECT_EQ(Open({}, kByPayment), QSet<int>({3}));  // the handler's own store

  EXPECT_FALSE(unit.LoadReceivables(&rows, false, QDate(2024, 3, 1), QDate(2024, 3, 31), "1,2;DROP", kByIssueDate,
                                    -1, "9999"));
  // The list held two rows from the load above, so this shows again that a refusal clears it.
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(conn.LastError().startsWith(QStringLiteral("Hibás fizetési mód lista: ")))
      << conn.LastError().toStdString();
}

}  // namespace
