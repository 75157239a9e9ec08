/*
 * Runs the account queries against a real MySQL database and compares their results with sums
 * worked out by hand or with a second query that must give the same answer. The suite shares one
 * schema, and before a test its account tables are emptied and a new connection is opened. The
 * helpers write rows directly through db, while the code under test reads through conn, so what a
 * test inserts is seen the way the program would see it. The tests go from single balances and
 * overdue debts through lists over many clients to the detailed statement, and end with the
 * lookups used for invoices.
 */
#include "data/Folyoszamla.h"

#include <gtest/gtest.h>

#include "core/db/SqlBuilder.h"
#include "data/DbInvoiceLookups.h"
#include "data/PartnerDataObject.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;
using ledvik::test::TestDatabase;
using ledvik::test::TestServer;

namespace {

// One database at the program's version for the whole suite; each test
// starts from empty account tables.
class AccountsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a server db stays null, which is why SetUp asks for the server before it touches db.
    if (!TestServer().available) return;
    db = new TestDatabase("folyo");
    test::CreateProgramSchema(*db);
  }
  static void TearDownTestSuite() {
    delete db;
    db = nullptr;
  }
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    // A table missing from this list carries its rows over into the next test, as the database
    // lives as long as the suite. A test that fills other tables has to empty them itself.
    for (const char* t : {"clients", "client_info", "inv_main_header", "inv_main_extra",
                          "inv_main_befizetes", "inv_main_tulfizetes", "tulfiz_jovairas",
                          "locations", "locations_opts", "inv_locations", "inv_clients", "city_db",
                          "view_params"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    // Only the two settings that tests insert are removed; the other rows of the table stay.
    db->Exec("DELETE FROM settings WHERE param_name IN ('notice_outdate_limit', 'isp_name_id')");
    // A fatal failure in SetUp keeps the test body from running, so no test works on a connection
    // that did not open.
    ASSERT_TRUE(test::ConnectTestDatabase(conn, *db));
  }

  // With info false the client gets no client_info row at all, which is a different case from an
  // opening of 0. The semicolon in the address is there for the client list, which shows it as a
  // blank. City 1 exists only if the test inserts it.
  void Client(int id, const QString& name, int opening = 0, bool info = true,
              const QString& status = "active") {
    db->Exec(Sql("INSERT INTO clients (id, name, client_status, city_id, address) "
                 "VALUES (%1, %2, %3, 1, 'Fo u.;2.')",
                 {id, SqlText(name), SqlText(status)})
                 .text());
    if (info)
      db->Exec(Sql("INSERT INTO client_info (client_id, client_brought) VALUES (%1, %2)", {id, opening}).text());
  }
  // An issued invoice of the payer; flags as "storno,stornozott,inv_type,omit,korrekcios".
  int Invoice(int payer, int serial, int sum, int paid, const QString& due = "2024-01-08",
              const QString& flags = "0,0,0,0,0", int payMode = 0,
              const QString& issued = "2024-01-01") {
    // The flags go in as raw SQL, so the single placeholder %7 fills the five columns from storno
    // to korrekcios. The text must hold exactly five values, separated by commas.
    db->Exec(Sql("INSERT INTO inv_main_header (inv_nr, keltdatum, fizhatdatum, sum, "
                 "befiz_azon, paymode, storno, stornozott, inv_type, omit, korrekcios) "
                 "VALUES (%1, %2, %3, %4, %5, %6, %7)",
                 {serial, SqlText(issued), SqlText(due), sum, payer, payMode, TSql::Trusted(flags)})
                 .text());
    // The highest id is the new row's, as the ids grow and nobody else writes to this database
    // during the test.
    const int id = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();
    // The paid sum is stored apart from the payment rows, so an invoice can be half paid here
    // without any Payment call. A test that needs both must keep them in step itself.
    db->Exec(Sql("INSERT INTO inv_main_extra (inv_main_id, payed_in) VALUES (%1, %2)", {id, paid}).text());
    return id;
  }
  // What is still free of an overpayment is value less used. A payment of 0 means that no payment
  // row made it.
  void Overpayment(int client, int value, int used = 0, int payment = 0) {
    db->Exec(Sql("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, "
                 "befiz_id, tulfiz_value, tulfiz_dec, datum) "
                 "VALUES (%1, 0, '2024-01-01', %2, %3, %4, '2024-01-02')",
                 {client, payment, value, used})
                 .text());
  }
  int Payment(int serial, int amount, const QString& date, const QString& comment = "",
              int correctionInvoice = 0) {
    // The column inv_id receives the invoice's serial number here, not the id that Invoice
    // returns. Only korrekcios_inv_id takes such an id.
    db->Exec(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, "
                 "comment, korrekcios_inv_id) VALUES (%1, '2024-01-01', %2, %3, %4, %5)",
                 {serial, amount, SqlText(date), SqlText(comment), correctionInvoice})
                 .text());
    return db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
  }

  // Only the database is shared. GoogleTest builds a new fixture object for each test, so conn and
  // settings start afresh and a changed setting does not reach the next test.
  static TestDatabase* db;
  TMySQLConnection conn;
  FolyoszamlaSettings settings;
};
TestDatabase* AccountsTest::db = nullptr;

}  // namespace

TEST_F(AccountsTest, BalanceOfTheWorkedCases) {
  db->Exec("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (1, '1111', 'Budapest')");
  // Opening 5000, a 3000 invoice half paid, 200 overpaid and unused.
  Client(1, "Kiss Anna", 5000);
  // Credit counts as positive and debt as negative: 5000 - (3000 - 1500) + 200 = 3700.
  Invoice(1, 1, 3000, 1500);
  Overpayment(1, 200);
  // Stornoed, storno, omitted invoices and a cash-desk receipt count for nothing.
  Client(2, "Nagy Béla");
  Invoice(2, 2, 1000, 0, "2024-01-08", "0,1,0,0,0");
  Invoice(2, 3, -1000, 0, "2024-01-08", "1,0,0,0,0");
  Invoice(2, 4, 700, 0, "2024-01-08", "0,0,0,1,0");
  Invoice(2, 5, 900, 0, "2024-01-08", "0,0,1,0,0");
  // An overpaid invoice raises the balance; two equal overpayments both count.
  Client(3, "Tóth Cili", -2000);
  Invoice(3, 6, 1000, 1400);
  Overpayment(3, 300);
  Overpayment(3, 300);
  // Only the unused 300 of the 500 counts, so this client's overpayments add 300 + 300 + 300 =
  // 900. Summing distinct rows would lose one of the two equal ones.
  Overpayment(3, 500, 200);
  // A correction invoice that a payment names is settled through it.
  Client(4, "Szabó Dani", 0, false);
  const int correction = Invoice(4, 7, -400, 0, "2024-01-08", "0,0,0,0,1");
  Payment(7, -400, "2024-01-05", "", correction);
  // With the correction settled, only this invoice is left, which gives -250. The client has no
  // client_info row, and the missing opening counts as 0.
  Invoice(4, 8, 250, 0);
  // Overpayments used up beyond their value give a negative sum: left out.
  Client(5, "Vég Elek");
  Overpayment(5, 100, 300);

  // Client 99 does not exist and has a balance of 0, just like a client who owes nothing. Client 5
  // would stand at -200 if the negative rest were counted.
  struct Case {
    int client, balance;
  } const cases[] = {{1, 3700}, {2, 0}, {3, -2000 + 400 + 900}, {4, -250}, {5, 0}, {99, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(Folyoszamlak::GetBalance(conn, c.client), c.balance) << c.client;

  DbInvoiceLookups lookups(conn);
  EXPECT_EQ(lookups.Balance(1), 3700);
}

TEST_F(AccountsTest, OverdueDebtThroughTheFilteredView) {
  Client(1, "Kiss Anna", -2000);
  // A negative opening is overdue debt by itself, before there is any invoice.
  EXPECT_EQ(Folyoszamlak::GetOverdueDebt(conn, 1), 2000);
  Invoice(1, 1, 1000, 400, "2020-01-08");
  Invoice(1, 2, 1000, 0, "2999-01-08");  // not due yet
  Client(2, "Nagy Béla");
  Invoice(2, 3, 5000, 0, "2020-01-08");
  // The opening gives 2000 and the first invoice 1000 - 400 = 600. The second falls due in 2999
  // and adds nothing.
  EXPECT_EQ(Folyoszamlak::GetOverdueDebt(conn, 1), 2600);
  EXPECT_EQ(Folyoszamlak::GetOverdueDebt(conn, 2), 5000);
  // The parameter row is this connection's own and is replaced, not added.
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM view_params"), "1");
  // On a connection that was never opened both reads answer 0, so a caller cannot tell a failed
  // read from a client without debt.
  TMySQLConnection offline;
  EXPECT_EQ(Folyoszamlak::GetOverdueDebt(offline, 2), 0);
  EXPECT_EQ(Folyoszamlak::GetBalance(offline, 2), 0);
}

// The filtered view reads the client of this connection's parameter row:
// when that row cannot be written, the earlier client's debt must not be
// answered for this one.
TEST_F(AccountsTest, OverdueDebtNeverReadsAnEarlierClientsParameterRow) {
  Client(2, "Nagy Béla");
  Invoice(2, 3, 5000, 0, "2020-01-08");
  Client(3, "Tóth Cili");
  // Leaves client 2 in the parameter row, so a stale read further down would answer 5000 and not
  // 0.
  ASSERT_EQ(Folyoszamlak::GetOverdueDebt(conn, 2), 5000);
  // Refuses only the row for client 3, so the failure hits just the step that switches the view to
  // the next client.
  db->Exec("CREATE TRIGGER fail_param BEFORE INSERT ON view_params FOR EACH ROW "
           "IF NEW.param_int1 = 3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF");
  const int debt = Folyoszamlak::GetOverdueDebt(conn, 3);
  // Dropped before the result is checked, as the trigger would otherwise stay in the database that
  // the later tests share.
  db->Exec("DROP TRIGGER fail_param");
  EXPECT_EQ(debt, 0);
}

// One pass gives what the single-client reads give, client by client.
TEST_F(AccountsTest, PayerFactsAgreeWithTheSingleReads) {
  // The limit is set above several of the debts below to show that these reads do not apply it.
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('notice_outdate_limit', '500')");
  Client(1, "Kiss Anna", 5000);
  Invoice(1, 1, 3000, 1500, "2020-01-08");
  Overpayment(1, 200);
  Client(2, "Nagy Béla");
  Invoice(2, 2, 1000, 0, "2020-02-08", "0,1,0,0,0");
  Invoice(2, 3, 400, 0, "2020-03-08");  // past due, but below the notice limit
  Invoice(2, 9, 900, 0, "2020-03-08", "0,0,1,0,0");
  Client(3, "Tóth Cili", -2000);
  Invoice(3, 4, 1000, 1400);
  // The unused 200 and the overpaid 400 raise this client's balance, but they do not lower the
  // overdue debt of 2000 that comes from the opening.
  Overpayment(3, 300, 100);
  Client(4, "Szabó Dani", 0, false);
  const int correction = Invoice(4, 5, -400, 0, "2024-01-08", "0,0,0,0,1");
  Payment(5, -400, "2024-01-05", "", correction);
  Invoice(4, 6, 250, 0, "2020-05-08");
  Invoice(4, 7, 300, 0, "2020-04-08");
  Client(5, "Üres Ede");
  Invoice(99, 8, 700, 0, "2020-01-08");  // a payer without a client row

  QHash<int, TPayerFacts> facts;
  ASSERT_TRUE(Folyoszamlak::ReadPayerFacts(conn, {1, 2, 3, 4, 5, 99}, facts));
  struct Case {
    int client;
    bool openInvoice;
  } const cases[] = {{1, true}, {2, true}, {3, false}, {4, true}, {5, false}};
  for (const Case& c : cases) {
    // Asserted first because operator[] on a QHash inserts a default entry for a missing key, and
    // its zeros could pass for real facts.
    ASSERT_TRUE(facts.contains(c.client)) << c.client;
    const TPayerFacts& f = facts[c.client];
    EXPECT_EQ(f.balance.Balance(), Folyoszamlak::GetBalance(conn, c.client)) << c.client;
    EXPECT_EQ(f.overdueDebt, Folyoszamlak::GetOverdueDebt(conn, c.client)) << c.client;
    EXPECT_EQ(f.openInvoice, c.openInvoice) << c.client;
  }
  EXPECT_EQ(facts[3].overdueDebt, 2000);
  // 250 + 300: neither invoice reaches the limit of 500, yet both count. The settled correction of
  // -400 takes nothing off.
  EXPECT_EQ(facts[4].overdueDebt, 550);
  // Client 99 was asked for and has an unpaid invoice, but without a row in clients it gets no
  // entry, so callers must check for the key.
  EXPECT_FALSE(facts.contains(99));
  TMySQLConnection offline;
  // The hash still holds the earlier clients here, so this also shows that a failed read empties
  // it instead of leaving old facts behind.
  EXPECT_FALSE(Folyoszamlak::ReadPayerFacts(offline, {1}, facts));
  EXPECT_TRUE(facts.isEmpty());
}

TEST_F(AccountsTest, LoadBalancesAgreesWithGetBalance) {
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('notice_outdate_limit', '500')");
  Client(1, "Kiss Anna", 5000);
  Invoice(1, 1, 3000, 1500, "2020-01-08");
  Overpayment(1, 200);
  Client(2, "Nagy Béla");
  Invoice(2, 2, 1000, 0, "2020-02-08", "0,1,0,0,0");
  Invoice(2, 3, 400, 0, "2020-03-08");  // past due, but below the notice limit
  Invoice(2, 9, 900, 0, "2020-03-08", "0,0,1,0,0");  // a cash-desk receipt is no debt
  Client(3, "Tóth Cili", -2000);
  Invoice(3, 4, 1000, 1400);
  Overpayment(3, 300);
  // An overpayment made by a payment counts the same as one without: -2000 + 400 + 300 + 300 =
  // -1000.
  Overpayment(3, 300, 0, 77);
  Client(4, "Szabó Dani", 0, false);
  const int correction = Invoice(4, 5, -400, 0, "2024-01-08", "0,0,0,0,1");
  Payment(5, -400, "2024-01-05", "", correction);
  Invoice(4, 6, 250, 0, "2020-05-08");
  Invoice(4, 7, 300, 0, "2020-04-08");
  Client(5, "Üres Ede");

  TBalanceList list;
  ASSERT_TRUE(Folyoszamlak::LoadBalances(conn, list, settings));
  // Client 5 has neither invoice nor overpayment and is listed all the same.
  ASSERT_EQ(list.size(), 5u);
  for (const auto& b : list)
    EXPECT_EQ(b->FBalance, Folyoszamlak::GetBalance(conn, b->FClientId)) << b->FClientId;

  // The entries found here are used only until the list is loaded again further down, which
  // replaces its contents.
  const TFolyoSzamlaEgyenleg* anna = Folyoszamlak::FindBalance(list, 1);
  ASSERT_TRUE(anna);
  EXPECT_EQ(anna->FOpening, 5000);
  EXPECT_TRUE(anna->FOverdue);
  // The open 3000 - 1500 is above the limit of 500, so the client is overdue with the whole 1500.
  EXPECT_EQ(anna->FOverdueSum, 1500);
  EXPECT_EQ(anna->FFirstDueDate, QDate(2020, 1, 8));
  const TFolyoSzamlaEgyenleg* bela = Folyoszamlak::FindBalance(list, 2);
  EXPECT_FALSE(bela->FOverdue);
  // The 400 past due is below the limit, so it is not reported at all, although it still lowers
  // the balance.
  EXPECT_EQ(bela->FOverdueSum, 0);
  const TFolyoSzamlaEgyenleg* dani = Folyoszamlak::FindBalance(list, 4);
  EXPECT_FALSE(dani->FOverdue);  // no single invoice reaches the limit...
  EXPECT_EQ(dani->FOverdueSum, 550);  // ...but together they exceed it
  // The earliest due date counts, not the first invoice entered: serial 7 is due in April, serial
  // 6 in May.
  EXPECT_EQ(dani->FFirstDueDate, QDate(2020, 4, 8));
  EXPECT_EQ(Folyoszamlak::FindBalance(list, 6), nullptr);

  // A client list restricts every pass.
  TRowList only;
  // A row with nothing but an id column is enough to name a client in the restriction.
  only.push_back(std::make_unique<TAncientDataObject>(QStringList{"3"}, QStringList{"id"}));
  ASSERT_TRUE(Folyoszamlak::LoadBalances(conn, list, settings, &only));
  // One entry and not six: loading replaces the list that was passed in.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->FBalance, -2000 + 400 + 600);
}

// A part of the balances that cannot be read fails the whole list: left
// out, it would show its clients owing nothing, or their credit unused.
TEST_F(AccountsTest, LoadBalancesFailsWholeWhenAPartIsUnread) {
  Client(1, "Kiss Anna", 100);
  Invoice(1, 1, 1000, 0, "2020-01-08");
  Overpayment(1, 200);
  // The settings table belongs here too: without it the notice limit cannot be read, and that also
  // has to fail the list.
  for (const char* table : {"client_info", "inv_main_tulfizetes", "inv_main_befizetes", "inv_main_extra", "settings"}) {
    TBalanceList list;
    // A good load comes first, so that the list has something to lose when the next one fails. It
    // also proves that the table renamed in the round before is back.
    ASSERT_TRUE(Folyoszamlak::LoadBalances(conn, list, settings)) << table;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->FBalance, 100 - 1000 + 200);
    db->Exec(QStringLiteral("RENAME TABLE %1 TO away").arg(QLatin1String(table)));
    const bool read = Folyoszamlak::LoadBalances(conn, list, settings);
    // The table gets its name back before anything is checked, as the next round and the later
    // tests need it.
    db->Exec(QStringLiteral("RENAME TABLE away TO %1").arg(QLatin1String(table)));
    EXPECT_FALSE(read) << table;
    EXPECT_TRUE(list.empty()) << table;
  }
}

TEST_F(AccountsTest, ProviderFilterKeepsPastDueSums) {
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('isp_name_id', '2')");
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, status) "
           "VALUES (1, 1, 'SAJAT-1', 'installed'), (2, 2, 'MAS-1', 'installed')");
  // Location 1 belongs to provider 2, the one set above, and location 2 to provider 3. The filter
  // reaches a client through its location and that location's options.
  db->Exec("INSERT INTO locations_opts (location_id, isp_name_id) VALUES (1, 2), (2, 3)");
  Client(1, "Kiss Anna", 100);
  Invoice(1, 1, 1000, 0, "2020-01-08");
  Client(2, "Nagy Béla");
  Invoice(2, 2, 1000, 0, "2020-01-08");
  settings.isp_client_filter = true;

  TBalanceList list;
  ASSERT_TRUE(Folyoszamlak::LoadBalances(conn, list, settings));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->FClientId, 1);
  EXPECT_EQ(list[0]->FBalance, 100 - 1000);
  EXPECT_TRUE(list[0]->FOverdue);
  // The opening credit of 100 raises the balance to -900 but is not set against the overdue sum,
  // which stays at the full 1000.
  EXPECT_EQ(list[0]->FOverdueSum, 1000);
  EXPECT_EQ(list[0]->FFirstDueDate, QDate(2020, 1, 8));

  // The client list still lists every client, with only the provider's contracts.
  TRowList rows;
  ASSERT_TRUE(Folyoszamlak::LoadClients(conn, rows, 0, 0, QString(), true, false, settings));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->GetField(folyo_client_col::kContracts)->AsString(), "SAJAT-1");
  // This client does have a contract, MAS-1, but with the other provider, so the row stays and
  // only the contract is left out.
  EXPECT_EQ(rows[1]->GetField(folyo_client_col::kContracts)->AsString(), "");
}

TEST_F(AccountsTest, ClientListColumnsAndFilters) {
  db->Exec("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (1, '2000', 'Szentendre')");
  Client(1, "Kiss Anna", -300);
  Client(2, "Nagy 50% Béla");
  Client(3, "Törölt Tamás", 0, true, "deleted");
  Client(4, "Láthatatlan", 0, true, "invisible");
  // Both numbers are filled in, so the check of the tax column shows which of them a company gets.
  db->Exec("UPDATE clients SET client_type = 'company', tax_nr = '12345678-2-13', ic_no = 'X', "
           "comment = 'megjegyzés', bank_account_number = '11111111-22222222', "
           "bank_account_ext = '33333333' WHERE id = 1");
  // The suspended contract is still listed and the resigned one is not, which gives "SZ-1,SZ-3".
  db->Exec("INSERT INTO locations (client_id, ctr_nr, status) VALUES (1, 'SZ-1', 'installed'), "
           "(1, 'SZ-2', 'resigned'), (1, 'SZ-3', 'suspend')");
  db->Exec("INSERT INTO inv_locations (original_client_id, post_addr, zipcode, name, addr1, addr2) "
           "VALUES (1, 1, '1111', 'Posta Név', 'Budapest', 'Posta u. 1.')");

  TRowList rows;
  ASSERT_TRUE(Folyoszamlak::LoadClients(conn, rows, 0, 0, QString(), true, false, settings));
  // The deleted and the invisible client are left out by default.
  ASSERT_EQ(rows.size(), 2u);
  namespace col = folyo_client_col;
  const TMySQLRow* anna = rows[0].get();
  ASSERT_TRUE(dynamic_cast<const TPartnerDataObject*>(anna));
  EXPECT_EQ(anna->GetField(col::kAddress)->AsString(), "Fo u. 2.");
  EXPECT_EQ(anna->GetField(col::kZip)->AsString(), "2000");
  EXPECT_EQ(anna->GetField(col::kCity)->AsString(), "Szentendre");
  EXPECT_EQ(anna->GetField(col::kComment)->AsString(), "");  // only for one client
  EXPECT_EQ(anna->GetField(col::kTaxOrIdNumber)->AsString(), "12345678-2-13");
  EXPECT_EQ(anna->GetField(col::kOpening)->AsInteger(), -300);
  EXPECT_EQ(anna->GetField(col::kPostName)->AsString(), "Posta Név");
  EXPECT_EQ(anna->GetField(col::kBankAccount)->AsString(), "11111111-22222222,33333333");
  EXPECT_EQ(anna->GetField(col::kContracts)->AsString(), "SZ-1,SZ-3");

  // Asking for one client by id also fills the comment, which stayed empty in the full list.
  ASSERT_TRUE(Folyoszamlak::LoadClients(conn, rows, 1, 0, QString(), true, false, settings));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->GetField(col::kComment)->AsString(), "megjegyzés");

  // The search ignores case and also looks at the city, which both visible clients share. The
  // characters %, _ and ' stand for themselves: as wildcards, % and _ would each find both clients
  // instead of one and none. The deleted flag brings back Tamás, but never the invisible client.
  struct Case {
    QString search;
    bool deleted;
    int count;
  } const cases[] = {{"anna", false, 1}, {"szentendre", false, 2}, {"50%", false, 1},
                     {"%", false, 1},    {"_", false, 0},    {"'", false, 0},          {"Tamás", false, 0},
                     {"Tamás", true, 1}, {"Láthatatlan", true, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Folyoszamlak::LoadClients(conn, rows, 0, 0, c.search, false, c.deleted, settings))
        << qPrintable(c.search);
    EXPECT_EQ(static_cast<int>(rows.size()), c.count) << qPrintable(c.search);
  }
  // The search alone finds clients 1 and 2; the 2 in the fourth place narrows it to client 2.
  ASSERT_TRUE(Folyoszamlak::LoadClients(conn, rows, 0, 2, "szentendre", false, false, settings));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->GetField(col::kId)->AsInteger(), 2);
}

TEST_F(AccountsTest, StatementOfAClient) {
  Client(1, "Kiss Anna", -1000);
  Overpayment(1, 300);
  Overpayment(1, 300);
  Overpayment(1, 150, 150);
  Overpayment(1, 999, 0, 55);  // made by a payment: not part of the opening
  Invoice(1, 1, 3000, 2000, "2024-01-08", "0,0,0,0,0", 0, "2024-01-01");
  // Pay mode 2 is cash. Nothing is recorded as paid, yet the statement adds a payment line over
  // the full 1200 and shows nothing open.
  Invoice(1, 2, 1200, 0, "2024-02-08", "0,0,0,0,0", 2, "2024-02-01");  // unpaid cash
  Invoice(1, 3, 800, 800, "2024-03-08", "0,0,0,0,0", 0, "2024-03-01");
  const int first = Payment(1, 1500, "2024-01-05", "Átutalás");
  const int second = Payment(1, 500, "2024-01-06");
  Payment(9, 700, "2024-01-07");  // another invoice of nobody here

  TFolyoszamlaKivonat st(&conn);
  ASSERT_TRUE(Folyoszamlak::LoadStatement(conn, 1, st, 0, false, settings));
  EXPECT_EQ(st.FClientName, "Kiss Anna");
  // Overpayments without a payment enter with their full value, so the 150 counts although it is
  // used up. The opening becomes -250.
  EXPECT_EQ(st.FOpening, -1000 + 300 + 300 + 150);
  ASSERT_EQ(st.InvoiceCount(), 3);
  EXPECT_EQ(st.GetInvoiceLine(0)->FSerial, 1);
  ASSERT_EQ(st.GetInvoiceLine(0)->FPayments.size(), 2u);
  EXPECT_EQ(st.GetPaymentLine(0, 0)->FPaymentId, first);
  EXPECT_EQ(st.GetPaymentLine(0, 1)->FPaymentId, second);
  // 3000 less the 2000 paid in, which the two payments of 1500 and 500 make up.
  EXPECT_EQ(st.GetOpenAmount(0), 1000);
  // The payment's id closes the line, filled with zeros to six digits, so id 7 would read #000007.
  EXPECT_EQ(st.GetLineText(0, 0, settings),
            QStringLiteral("    Befizetés (2024.01.05) Átutalás #%1")
                .arg(first, 6, 10, QLatin1Char('0')));
  ASSERT_EQ(st.GetInvoiceLine(1)->FPayments.size(), 1u);
  EXPECT_EQ(st.GetPaymentLine(1, 0)->FComment, "Készpénzzel/túlfizetésből rendezve");
  EXPECT_EQ(st.GetPaymentLine(1, 0)->FAmount, 1200);
  EXPECT_EQ(st.GetOpenAmount(1), 0);

  // Open invoices only, and no cash line when cash is paid in at issue.
  settings.SzolgAutoPayIn = true;
  ASSERT_TRUE(Folyoszamlak::LoadStatement(conn, 1, st, 0, true, settings));
  // The third invoice is paid and drops out. The cash invoice now counts as open, because no
  // payment line is made up for it any more.
  ASSERT_EQ(st.InvoiceCount(), 2);
  EXPECT_TRUE(st.GetInvoiceLine(1)->FPayments.empty());
  // Leaving out settled invoices must not change the balance, which is still that of the whole
  // account.
  EXPECT_EQ(st.GetBalance(), Folyoszamlak::GetBalance(conn, 1));

  // A client who is not found gives false, but the statement already carries the new id and an
  // empty name, so nothing of Kiss Anna is left in the reused object.
  EXPECT_FALSE(Folyoszamlak::LoadStatement(conn, 42, st, 0, false, settings));
  EXPECT_EQ(st.FClientId, 42);
  EXPECT_TRUE(st.FClientName.isEmpty());
}

TEST_F(AccountsTest, StatementPayoutsDeductionsAndPeriods) {
  Client(1, "Kiss Anna");
  const QDate today = QDate::currentDate();
  const auto day = [](const QDate& d) { return d.toString(Qt::ISODate); };
  // Three years back: older than every period.
  const QString y = QString::number(today.year() - 3);
  Invoice(1, 10, 3000, 3900, y + "-01-08", "0,0,0,0,0", 0, y + "-01-01");  // overpaid
  Invoice(1, 11, 1000, 400, y + "-02-08", "0,0,0,0,0", 0, y + "-02-01");  // partly paid
  Invoice(1, 12, 1000, 0, y + "-03-08", "0,1,0,0,0", 0, y + "-03-01");  // stornoed
  // Two months old, and the next one eight, both fully paid: whether they are listed depends on
  // the period alone.
  Invoice(1, 13, 500, 500, day(today), "0,0,0,0,0", 0, day(today.addMonths(-2)));
  Invoice(1, 14, 600, 600, day(today), "0,0,0,0,0", 0, day(today.addMonths(-8)));
  // The last argument is the id of the overpayment that the money was taken from, or 0 for an
  // ordinary payment.
  const auto pay = [&](int serial, int amount, const QString& date, const QString& comment,
                       int overpayment) {
    // Through the program's connection: the comment carries Latin-2 letters.
    EXPECT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, "
                                 "comment, tulfiz_id) VALUES (%1, %6, %2, %3, %4, %5)",
                                 {serial, amount, SqlText(date), SqlText(comment), overpayment,
                                  SqlText(y + "-01-01")})))
        << conn.LastError().toStdString();
    return db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
  };
  // The first payment leaves 900 over; 500 of it is paid out in cash and 400
  // settles the next invoice. Transfers between accounts and credits not
  // completed yet add no line.
  const int first = pay(10, 3900, y + "-01-05", "", 0);
  // Marked as used in full, since the 500 paid out and the 400 deducted below add up to 900.
  Overpayment(1, 900, 900, first);
  const int over = db->Scalar("SELECT MAX(id) FROM inv_main_tulfizetes").toInt();
  db->Exec(Sql("INSERT INTO tulfiz_jovairas (tulfiz_id, value, status, last_date, kind, "
               "bizonylatszam) VALUES (%1, 500, 'done', %2, 'bizonylat', 'K-7'), "
               "(%1, 100, 'done', %3, 'atvezetes', 'A-1'), "
               "(%1, 50, 'marked', %4, 'atutalas', 'B-1')",
               {over, SqlText(y + "-02-01"), SqlText(y + "-02-02"), SqlText(y + "-02-03")})
               .text());
  pay(11, 400, y + "-02-10", "Túlfizetésből levonás", over);
  // An overpayment paid onto the stornoed invoice.
  db->Exec(QStringLiteral("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, "
                          "tulfiz_value, tulfiz_dec, datum) VALUES (1, 12, '%1-03-01', -2, 250, 0, "
                          "'%1-03-02')")
               .arg(y));

  TFolyoszamlaKivonat st(&conn);
  ASSERT_TRUE(Folyoszamlak::LoadStatement(conn, 1, st, 0, false, settings));
  ASSERT_EQ(st.InvoiceCount(), 5);
  const TFolyoszamlaKivonat_Szamla* overpaid = st.GetInvoiceLine(0);
  ASSERT_EQ(overpaid->FPayments.size(), 2u);
  EXPECT_EQ(overpaid->FPayments[0].FOverpayment, 900);
  // A payout is a payment line with a negative amount. It carries the id of the payment that made
  // the overpayment, as the number at the end of its text shows.
  EXPECT_EQ(overpaid->FPayments[1].FAmount, -500);
  EXPECT_EQ(overpaid->FPayments[1].FPaymentId, first);
  EXPECT_EQ(st.GetLineText(0, 1, settings),
            QStringLiteral("    Kifizetés (%1.02.01) kifizetés, K-7 #%2")
                .arg(y, QString::number(first).rightJustified(6, u'0')));
  const TFolyoszamlaKivonat_Szamla* partly = st.GetInvoiceLine(1);
  ASSERT_EQ(partly->FPayments.size(), 1u);
  EXPECT_EQ(partly->FPayments[0].FOverpayment, -400);  // a deduction from the overpayment
  EXPECT_EQ(partly->FPayments[0].FPaymentId, first);   // made by the first payment
  const TFolyoszamlaKivonat_Szamla* stornoed = st.GetInvoiceLine(2);
  ASSERT_EQ(stornoed->FPayments.size(), 1u);
  // The money settles nothing on a stornoed invoice, so the amount is 0 and the 250 appears only
  // as an overpayment.
  EXPECT_EQ(stornoed->FPayments[0].FAmount, 0);
  EXPECT_EQ(stornoed->FPayments[0].FOverpayment, 250);
  EXPECT_EQ(stornoed->FPayments[0].FComment, "stornózott számlára befizetés");

  // Recent invoices by the period, older ones only while something is open.
  struct Case {
    int period;
    bool openOnly;
    std::vector<int> serials;
  } const cases[] = {{0, false, {10, 11, 12, 14, 13}}, {1, false, {11, 12, 13}},
                     {2, false, {11, 12, 14, 13}},     {3, false, {11, 12, 14, 13}},
                     {0, true, {11}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Folyoszamlak::LoadStatement(conn, 1, st, c.period, c.openOnly, settings));
    std::vector<int> serials;
    for (const auto& line : st.FInvoices) serials.push_back(line.FSerial);
    EXPECT_EQ(serials, c.serials) << c.period << " open only " << c.openOnly;
  }
}

// Two companies' counters gave the same number: to this payer's two
// invoices and to another payer's. Each payment shows under its own invoice,
// the other payer's nowhere here, and an overpayment paid onto a stornoed
// invoice under the stornoed one.
TEST_F(AccountsTest, StatementPaymentsFollowTheirOwnInvoiceOfASharedNumber) {
  Client(1, "Kiss Anna");
  Client(2, "Nagy Béla");
  const int own = Invoice(1, 5, 3000, 0);
  const int second = Invoice(1, 5, 2000, 800, "2024-01-08", "0,1,0,0,0");
  const int others = Invoice(2, 5, 1000, 400);
  // The first invoice keeps its default company; the other two move to company 3, so the number 5
  // no longer tells the invoices apart.
  db->Exec(QStringLiteral("UPDATE inv_main_header SET company_id = 3 WHERE inv_id IN (%1, %2)").arg(second).arg(others));
  const int paid = Payment(5, 800, "2024-01-05");
  const int othersPayment = Payment(5, 400, "2024-01-06");
  // The payment row holds only the shared number until this column names the exact invoice by its
  // id.
  db->Exec(QStringLiteral("UPDATE inv_main_befizetes SET inv_id_primary_key = %1 WHERE id = %2").arg(second).arg(paid));
  db->Exec(QStringLiteral("UPDATE inv_main_befizetes SET inv_id_primary_key = %1 WHERE id = %2")
               .arg(others)
               .arg(othersPayment));
  // This row has no invoice id, only the number 5. The -2 has to lead it to the stornoed one of
  // the payer's two invoices.
  db->Exec("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, datum) "
           "VALUES (1, 5, '2024-01-01', -2, 300, 0, '2024-01-07')");

  TFolyoszamlaKivonat st(&conn);
  ASSERT_TRUE(Folyoszamlak::LoadStatement(conn, 1, st, 0, false, settings));
  ASSERT_EQ(st.InvoiceCount(), 2);
  ASSERT_TRUE(st.FindInvoiceLineOf(own));
  // The payer's valid invoice has the same number, so matching by number alone would put the 800
  // here.
  EXPECT_TRUE(st.FindInvoiceLineOf(own)->FPayments.empty());
  EXPECT_EQ(st.FindInvoiceLineOf(others), nullptr);
  TFolyoszamlaKivonat_Szamla* line = st.FindInvoiceLineOf(second);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->FPayments.size(), 2u);
  EXPECT_EQ(line->FPayments[0].FPaymentId, paid);
  EXPECT_EQ(line->FPayments[0].FAmount, 800);
  EXPECT_EQ(line->FPayments[1].FOverpayment, 300);
  // Number and year fit both invoices: by default the valid one is found, and with the third
  // argument true the stornoed one.
  EXPECT_EQ(st.FindInvoiceLine(5, 2024), st.FindInvoiceLineOf(own));
  EXPECT_EQ(st.FindInvoiceLine(5, 2024, true), line);
  EXPECT_EQ(st.GetBalance(), Folyoszamlak::GetBalance(conn, 1));
}

TEST_F(AccountsTest, InvoiceLookupsFromTheDatabase) {
  // SetUp does not empty these four tables, so rows from the schema or an earlier run of this test
  // could clash with the ids below.
  db->Exec("DELETE FROM package_type");
  db->Exec("DELETE FROM inv_companies");
  db->Exec("DELETE FROM inv_cache");
  db->Exec("DELETE FROM inv_cache_items");
  db->Exec("INSERT INTO package_type (package_id, package_name, afa) VALUES (12, 'Net', 5)");
  db->Exec("INSERT INTO locations (location_id, client_id, username, password) "
           "VALUES (5, 1, 'kiss.anna', 'titok')");
  db->Exec("INSERT INTO inv_clients (location_id, eupartner) VALUES (5, 1)");
  db->Exec("INSERT INTO inv_companies (id, serv_prefix) VALUES (3, 'SZ')");
  db->Exec("INSERT INTO inv_cache (id, location_id, inv_keltez) VALUES (8, 5, '2024-03-31')");
  db->Exec("INSERT INTO inv_cache_items (id, inv_cache_id, item_start) VALUES (81, 8, '2024-03-01')");
  DbInvoiceLookups look(conn);
  EXPECT_EQ(look.PackageVat(12), 5);
  // A missing package gives no value at all, so it cannot be mistaken for a VAT rate of 0. A
  // missing company further down gives an empty prefix instead.
  EXPECT_EQ(look.PackageVat(13), std::nullopt);
  EXPECT_EQ(look.LocationEuPartner(5), 1);
  EXPECT_EQ(look.LocationEuPartner(6), std::nullopt);
  ASSERT_TRUE(look.LocationLogin(5));
  EXPECT_EQ(look.LocationLogin(5)->password, "titok");
  EXPECT_EQ(look.CompanyPrefix(3), "SZ");
  EXPECT_EQ(look.CompanyPrefix(4), "");
  // The item has only its own start date. The issue date comes from its parent, cache row 8, and
  // the partner flag from location 5, which that row names.
  const auto line = look.StoredCachedLine(81);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->start, QDate(2024, 3, 1));
  EXPECT_EQ(line->issueDate, QDate(2024, 3, 31));
  EXPECT_EQ(line->euPartner, 1);
  EXPECT_FALSE(look.StoredCachedLine(82));
}
