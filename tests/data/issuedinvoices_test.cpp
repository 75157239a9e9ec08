// Issued invoices read back from a database at the program's version: the
// header's fallbacks, the storno reference, client lists by kind, the print
// count, and the look-ups by serial and year.
#include <gtest/gtest.h>

#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/Invoice.h"
#include "data/MySQLHandler.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/payments/Payments.h"
#include "tests/support/RowColumns.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

// Runs against a database that the tests share, so SetUp clears the invoice tables and lays down
// one client with one location. Invoice adds headers for that pair, and the handler under test
// reads them over the same connection.
class IssuedInvoiceTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone. Without this
    // check the lines below would go on to use a database that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    // Rows are deleted but the tables stay, so automatic ids may go on from earlier tests. That is
    // why the tests read each id back and do not expect fixed numbers.
    for (const char* t : {"inv_main_header", "inv_main_extra", "inv_header_items", "locations", "clients",
                          "inv_main_befizetes"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("INSERT INTO clients (id, name, pid) VALUES (10, 'Kovács Éva', 4711)");
    db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, status) VALUES (20, 10, 'SZ-20', 'installed')");
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->Load();
    // The default pay mode: an invoice stored with paymode -1 is expected to load as 1.
    settings->GetSetting("SzolgFizMod").SetValue("1");
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
  }
  // columns and values of inv_main_header beyond the payer; an inv_main_extra row unless paid < 0.
  int Invoice(const QString& columns, const QString& values, int paid = 0) {
    // The texts are put into the statement as they are, so columns and values must match in number
    // and order. The two-argument arg fills both places in one pass, so a %1 inside the values
    // would stay untouched.
    db->Exec(QStringLiteral("INSERT INTO inv_main_header (befiz_azon, location_id, %1) VALUES (10, 20, %2)")
                 .arg(columns, values));
    // Finds the new row only while each insert gets the highest id so far. The look-up test moves
    // an invoice to id 1 after its last call of this helper.
    const int id = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();
    if (paid >= 0)
      db->Exec(Sql("INSERT INTO inv_main_extra (inv_main_id, payed_in, print_count) VALUES (%1, %2, 0)", {id, paid})
                   .text());
    return id;
  }

  std::unique_ptr<TSystemSettings> settings;
  // Declared after settings, so it is destroyed first and its pointer to them stays valid to the
  // end.
  std::unique_ptr<TMySQLHandler> handler;
};

TEST_F(IssuedInvoiceTest, HeaderFallbacksAndTheCancelledInvoicesNumber) {
  const int original = Invoice("inv_nr, keltdatum, sum, szamlaszam, paymode",
                               "123, '2024-03-05', 5000, '2024/000123', -1");
  // With both columns NULL the loader has to fall back: the amount due becomes the sum, 5000, and
  // the storno date the issue date, 2024-03-05.
  db->Exec(QStringLiteral("UPDATE inv_main_header SET pu_rendezendo = NULL, storno_datum = NULL WHERE inv_id = %1")
               .arg(original));
  // The storno refers to the original by serial 123 and date, not by inv_id; loading it must turn
  // that pair into the number text 2024/000123.
  const int storno = Invoice("inv_nr, keltdatum, sum, storno, storno_code, storno_datum, paymode",
                             "124, '2024-03-20', -5000, 1, 123, '2024-03-05', 2");
  db->Exec("INSERT INTO inv_header_items (inv_id, nev, netto, afakulcs, ctrnr, package_id) VALUES "
           "(" + QString::number(original) + ", 'Net 100', 3937.01, 27, 'SZ-20', 50)");

  TInvoice inv;
  ASSERT_TRUE(handler->IssuedInvoices().LoadInvoice(inv, original));
  EXPECT_EQ(inv.FPayMode, 1);  // the default pay mode
  EXPECT_EQ(inv.FToSettle, 5000);
  EXPECT_EQ(inv.FStornoDate, QDate(2024, 3, 5));
  EXPECT_EQ(inv.FLocationStatus, "installed");
  // The payer's reference is the client's pid, 4711, and not the client id 10 stored in the
  // header.
  EXPECT_EQ(inv.FPayerReference, "4711");
  EXPECT_EQ(inv.FCreator, "n/a");
  ASSERT_TRUE(handler->IssuedInvoices().LoadInvoiceItems(inv));
  ASSERT_EQ(inv.ItemCount(), 1);
  EXPECT_DOUBLE_EQ(inv.GetItem(0)->FNet, 3937.01);

  TInvoice s;
  ASSERT_TRUE(handler->IssuedInvoices().LoadInvoice(s, storno));
  EXPECT_EQ(s.FPayMode, 2);
  EXPECT_EQ(s.FStornoedNumberText, "2024/000123");
  // The storno has no lines, and that gives false as well. The result alone does not tell an
  // invoice without lines from a failed read.
  EXPECT_FALSE(handler->IssuedInvoices().LoadInvoiceItems(s));

  TInvoice untouched;
  untouched.FSerial = 77;
  // The id lies above the highest one stored, so no row is found. The caller's object must then
  // keep what it held, here the serial 77.
  EXPECT_FALSE(handler->IssuedInvoices().LoadInvoice(untouched, storno + 100));
  EXPECT_EQ(untouched.FSerial, 77);
}

// The header and item statements' real rows have their enums' columns, each
// holding what its name says.
TEST_F(IssuedInvoiceTest, StatementsGiveTheColumnsTheirEnumsName) {
  using test::ExpectColumns;
  // The four dates all differ, so two swapped date columns would show up as wrong values.
  const int id = Invoice("inv_nr, keltdatum, szolgdatum, fizhatdatum, sum, szamlaszam, paymode, szolg_start",
                         "123, '2024-03-05', '2024-03-06', '2024-03-13', 5000, '2024/000123', -1, '2024-03-01'");
  db->Exec("INSERT INTO inv_header_items (inv_id, nev, netto, afakulcs, ctrnr, package_id) VALUES "
           "(" + QString::number(id) + ", 'Net 100', 3937.01, 27, 'SZ-20', 50)");
  const QString ID = QString::number(id);
  {
    namespace c = issued_header_col;
    // The header is stored with paymode -1 and its row reads 1, the value passed ahead of the id.
    // No pu_rendezendo was given either, and the amount due reads 5000 like the sum.
    const TRowList rows = test::RowsOf(conn, InvoiceHeaderSQL(1, id));
    ASSERT_EQ(rows.size(), 1u);
    ExpectColumns(rows.front().get(), c::kCount,
                  {{c::kInvoiceId, ID}, {c::kPayMode, "1"}, {c::kIssueDate, "2024-03-05"},
                   {c::kFulfilmentDate, "2024-03-06"}, {c::kDueDate, "2024-03-13"}, {c::kSerial, "123"},
                   {c::kTotal, "5000"}, {c::kPayerId, "10"}, {c::kPrintCount, "0"}, {c::kPeriodStart, "2024-03-01"},
                   {c::kToSettle, "5000"}, {c::kLocationId, "20"}, {c::kLocationStatus, "installed"},
                   {c::kClientPid, "4711"}, {c::kNumberText, "2024/000123"}});
  }
  namespace c = issued_item_col;
  // The alias c for the header's columns ended with its block; from here on c means the item
  // columns.
  const TRowList rows = test::RowsOf(conn, InvoiceItemsSQL(id));
  ASSERT_EQ(rows.size(), 1u);
  ExpectColumns(rows.front().get(), c::kCount,
                {{c::kInvoiceId, ID}, {c::kName, "Net 100"}, {c::kNet, "3937.01"}, {c::kVatRate, "27"},
                 {c::kContractNumber, "SZ-20"}, {c::kPackageId, "50"}});
}

TEST_F(IssuedInvoiceTest, ClientInvoicesByKind) {
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  const QString old = QDate::currentDate().addMonths(-8).toString("yyyy-MM-dd");
  // The three invoices differ in age and payment: new with 400 of 1000 paid, old and fully paid,
  // and old without a payment row. The dates count from today so that their age stays the same
  // whenever the test runs.
  const int openNew = Invoice("inv_nr, keltdatum, sum, pu_rendezendo", "1, '" + today + "', 1000, 1000", 400);
  const int paidOld = Invoice("inv_nr, keltdatum, sum, pu_rendezendo", "2, '" + old + "', 2000, 2000", 2000);
  Invoice("inv_nr, keltdatum, sum, pu_rendezendo", "3, '" + old + "', 3000, 3000", -1);  // no extra row
  // %1 stands twice and takes the same id both times: two lines for serial 1, one for serial 2 and
  // none for serial 3.
  db->Exec(Sql("INSERT INTO inv_header_items (inv_id, nev) VALUES (%1, 'a'), (%1, 'b'), (%2, 'c')", {openNew, paidOld})
               .text());
  struct Case {
    int kind;
    QList<int> serials;  // in descending id order
  };
  // Kinds 1 and 2 give just the new, partly paid invoice. The old one without an extra row is
  // missing from both, though nothing is recorded as paid, while 0 and 3 return it.
  const Case cases[] = {{0, {3, 2, 1}}, {1, {1}}, {2, {1}}, {3, {3, 2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<std::unique_ptr<TInvoice>> list;
    ASSERT_TRUE(handler->IssuedInvoices().LoadClientInvoices(list, 10, c.kind));
    QList<int> serials;
    for (const auto& i : list) serials << i->FSerial;
    EXPECT_EQ(serials, c.serials);
  }
  std::vector<std::unique_ptr<TInvoice>> all;
  handler->IssuedInvoices().LoadClientInvoices(all, 10, 0);
  // The list runs by descending id, so index 2 is serial 1 with its two lines. Serial 3 has no
  // lines, and the list still loads.
  EXPECT_EQ(all[2]->ItemCount(), 2);
  EXPECT_EQ(all[1]->ItemCount(), 1);
}

// A client's invoice list whose headers or lines cannot be read is no list
// of all the client's invoices: false, and nothing in it.
TEST_F(IssuedInvoiceTest, ClientInvoicesWithAFailedReadAreNotAList) {
  const int id = Invoice("inv_nr, keltdatum, sum", "7, '2024-03-05', 100");
  db->Exec(Sql("INSERT INTO inv_header_items (inv_id, nev) VALUES (%1, 'a')", {id}).text());
  // The header statement reads users, the lines' statement inv_header_items;
  // the id query reads neither.
  for (const char* table : {"users", "inv_header_items"}) {
    SCOPED_TRACE(table);
    db->Exec(QStringLiteral("RENAME TABLE %1 TO away").arg(QLatin1String(table)));
    std::vector<std::unique_ptr<TInvoice>> list;
    const bool loaded = handler->IssuedInvoices().LoadClientInvoices(list, 10, 0);
    TInvoice invoice;
    // The id is enough for reading the lines, so no header has to be loaded first.
    invoice.FInvoiceId = id;
    const bool linesLoaded = handler->IssuedInvoices().LoadInvoiceItems(invoice);
    // The table gets its name back before anything is checked. The results wait in variables,
    // because a fatal check between the two renames would leave the shared database without the
    // table.
    db->Exec(QStringLiteral("RENAME TABLE away TO %1").arg(QLatin1String(table)));
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(list.empty());
    // The lines' statement does not read users, so it succeeds in that round and fails only when
    // its own table is away.
    EXPECT_EQ(linesLoaded, QLatin1String(table) == QLatin1String("users"));
  }
  std::vector<std::unique_ptr<TInvoice>> list;
  // The same call works once both tables are back, so the empty lists above came from the failed
  // reads.
  ASSERT_TRUE(handler->IssuedInvoices().LoadClientInvoices(list, 10, 0));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->ItemCount(), 1);
}

TEST_F(IssuedInvoiceTest, PrintCountIsWrittenAndReadBack) {
  const int id = Invoice("inv_nr, keltdatum, sum", "5, '2024-03-05', 100");
  TInvoice inv;
  ASSERT_TRUE(handler->IssuedInvoices().LoadInvoice(inv, id));
  // The count goes from 0 to 1 in the table and also in inv, which CheckPrintCount confirms.
  EXPECT_TRUE(handler->IssuedInvoices().IncrementInvoicePrintCount(inv));
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT print_count FROM inv_main_extra WHERE inv_main_id = %1").arg(id)), "1");
  EXPECT_TRUE(handler->IssuedInvoices().CheckPrintCount(inv, 1));
  // Another desk printed it meanwhile: the stored count is not what this copy wrote.
  TInvoice stale;
  ASSERT_TRUE(handler->IssuedInvoices().LoadInvoice(stale, id));
  // The trigger replaces whatever count the update writes with 9. The update itself succeeds, so
  // the false can come only from reading the count back and finding another number.
  db->Exec("CREATE TRIGGER other_desk BEFORE UPDATE ON inv_main_extra FOR EACH ROW SET NEW.print_count = 9");
  EXPECT_FALSE(handler->IssuedInvoices().IncrementInvoicePrintCount(stale));
  // Dropped before the cover sheet flag is written, since that update goes to the same table and
  // would set the trigger off again.
  db->Exec("DROP TRIGGER other_desk");
  EXPECT_TRUE(handler->IssuedInvoices().SetCoverSheetPrinted(inv));
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT fedlap FROM inv_main_extra WHERE inv_main_id = %1").arg(id)), "1");
}

TEST_F(IssuedInvoiceTest, LookupsBySerialAndYear) {
  const QDate today = QDate::currentDate();
  const int id = Invoice("inv_nr, keltdatum, szolgdatum, korrekciozott",
                         "123, '2024-03-05', '" + today.addDays(-1).toString("yyyy-MM-dd") + "', 1");
  Invoice("inv_nr, keltdatum, szolgdatum", "123, '2023-03-05', '" + today.addDays(1).toString("yyyy-MM-dd") + "'");
  Invoice("inv_nr, keltdatum, inv_type, nyugta_szla_kod", "7, '2024-04-01', 1, '2024/000123'");
  const int receipt = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();
  Invoice("inv_nr, keltdatum, inv_type, nyugta_szla_kod", "8, '2024-04-01', 1, ''");
  const int blank = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();

  using Find = TIssuedInvoices::TInvoiceFind;
  // Starts at a value that is neither an id nor -1, so each call has to set it itself; a search
  // without a single match leaves -1.
  int found = 0;
  EXPECT_EQ(handler->IssuedInvoices().FindInvoiceId(123, 2024, -1, found), Find::Found);
  EXPECT_EQ(found, id);
  EXPECT_EQ(handler->IssuedInvoices().FindInvoiceId(123, 2022, -1, found), Find::None);
  EXPECT_EQ(found, -1);
  // A second company's counter gave the same serial and year: by company
  // each is found, by number alone neither.
  Invoice("inv_nr, keltdatum, company_id", "123, '2024-06-01', 2");
  const int other = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();
  // The other company's invoice is moved to id 1 further down, which would collide if this invoice
  // already had that id.
  ASSERT_GT(id, 1);
  // With -1 for the company, two invoices match serial 123 of 2024, and none is picked. Company 0
  // finds the one stored without a company_id.
  EXPECT_EQ(handler->IssuedInvoices().FindInvoiceId(123, 2024, -1, found), Find::Ambiguous);
  EXPECT_EQ(found, -1);
  EXPECT_EQ(handler->IssuedInvoices().FindInvoiceId(123, 2024, 0, found), Find::Found);
  EXPECT_EQ(found, id);
  EXPECT_EQ(handler->IssuedInvoices().FindInvoiceId(123, 2024, 2, found), Find::Found);
  EXPECT_EQ(found, other);
  // The checks take the invoice's id: the other company's invoice of the
  // same number answers for itself.
  const int nextYear = db->Scalar("SELECT MIN(inv_id) FROM inv_main_header WHERE YEAR(keltdatum) = 2023").toInt();
  // Gives the other invoice a different service date and the storno mark, so a check that went by
  // serial and year would return the wrong answer for one of the two.
  db->Exec(QStringLiteral("UPDATE inv_main_header SET szolgdatum = '%1', stornozott = 1 WHERE inv_id = %2")
               .arg(today.addDays(-10).toString("yyyy-MM-dd"))
               .arg(other));
  EXPECT_TRUE(handler->IssuedInvoices().IsInvoiceCorrected(id));
  EXPECT_FALSE(handler->IssuedInvoices().IsInvoiceCorrected(other));
  EXPECT_FALSE(handler->IssuedInvoices().IsInvoiceCorrected(nextYear));
  EXPECT_FALSE(handler->Payments().IsInvoiceStornoed(id));
  EXPECT_TRUE(handler->Payments().IsInvoiceStornoed(other));
  // A service date of yesterday counts as 2 days, and one ten days ago as 11: the first day is
  // included.
  EXPECT_EQ(handler->IssuedInvoices().GetDaysSinceServiceDate(id), 2);
  EXPECT_EQ(handler->IssuedInvoices().GetDaysSinceServiceDate(other), 11);
  // This is the 2023 invoice, whose service date is tomorrow. The result stays below zero, so the
  // count is not simply the difference plus one.
  EXPECT_LT(*handler->IssuedInvoices().GetDaysSinceServiceDate(nextYear), 0);
  // An unknown id still gives a value, 0; having no value is kept for a database that cannot be
  // read, as the closed connection at the end shows.
  EXPECT_EQ(handler->IssuedInvoices().GetDaysSinceServiceDate(999999), 0);
  // The receipt's invoice code names the payer's invoice, never another
  // payer's of the same number issued before it.
  db->Exec("INSERT INTO clients (id, name) VALUES (11, 'Másik Cég')");
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, status) VALUES (21, 11, 'SZ-21', 'installed')");
  // Id 1 puts the other payer's invoice before the first payer's, so a search by number that took
  // the first match would land on it. From here on the variable other no longer names a row.
  db->Exec("UPDATE inv_main_header SET befiz_azon = 11, location_id = 21, inv_id = 1 WHERE inv_id = " +
           QString::number(other));
  const int otherFirst = 1;
  QString text;
  // The code 2024/000123 fits invoices of both payers; the receipt belongs to client 10, so the
  // contract must be that of location 20.
  EXPECT_TRUE(handler->IssuedInvoices().GetReceiptContractNumber(receipt, text));
  EXPECT_EQ(text, "SZ-20");
  // A receipt with an empty invoice code gives "-" as its contract number.
  handler->IssuedInvoices().GetReceiptContractNumber(blank, text);
  EXPECT_EQ(text, "-");
  // A receipt of a payment: the payment's invoice, whatever its code reads.
  db->Exec("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, inv_id_primary_key) VALUES (123, '2024-01-01', "
           "100, " + QString::number(otherFirst) + ")");
  // The link now runs from the receipt's befiz_id to the payment and from there by
  // inv_id_primary_key to the invoice with id 1, whose location 21 has the contract SZ-21.
  db->Exec("UPDATE inv_main_header SET befiz_id = (SELECT MAX(id) FROM inv_main_befizetes), befiz_azon = 11 "
           "WHERE inv_id = " + QString::number(receipt));
  EXPECT_TRUE(handler->IssuedInvoices().GetReceiptContractNumber(receipt, text));
  EXPECT_EQ(text, "SZ-21");
  TMySQLConnection closed;
  // This handler sits on a connection that was never opened, so its query fails, and the result
  // must be empty and not 0.
  TMySQLHandler offline(&closed, settings.get());
  EXPECT_FALSE(offline.IssuedInvoices().GetDaysSinceServiceDate(id).has_value());
}

}  // namespace
