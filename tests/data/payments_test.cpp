// Recording payments on the real server: the balance moves by exactly the
// amount paid whatever the invoice, a roll-back restores it exactly, a failure
// half-way leaves nothing, and two copies paying one invoice both count.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "core/Files.h"
#include "core/TextUtils.h"
#include "core/db/ClientLibrary.h"
#include "core/db/DbGuards.h"
#include "data/payments/BankImport.h"
#include "data/payments/GroupSettlement.h"
#include "data/payments/Payments.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/HostileRoundTrip.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RowColumns.h"

using namespace ledvik;
using test::InvoiceSpec;

namespace {

// Adds nothing to its base, so a change in the shared fixture reaches each TEST_F below.
class PaymentsTest : public test::PaymentTest {};

// The notice mail's text: the skeleton's places filled in order, once.
TEST(PaymentNotice, TheBodyFillsTheSkeletonInOrder) {
  // The program's own resource is used, so an edit of the mail template that moves or drops a
  // place fails here.
  const QString skeleton = ResourceToString(QStringLiteral("BEFIZEMAILSKELETON"));
  struct Case {
    int amount;
    const char* amountText;
  } const cases[] = {{-1500, "1500 Ft kifizetést"}, {800, "800 Ft befizetést"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    // The client's name carries %s and %d itself. If the body were filled in repeated passes,
    // those would swallow the values meant for later places, such as the 300 of the debt; the name
    // must come out unchanged.
    const QString body = PaymentNoticeBody(skeleton, QStringLiteral("Kőműves %s és %d"), QStringLiteral("2024/000042"),
                                           QDate(2024, 4, 2), c.amount, 300, 700, -2500, QStringLiteral("Próba Kft."));
    EXPECT_TRUE(body.startsWith(QStringLiteral("<b>Tisztelt ") +
                                EncodeHtmlEntities(QStringLiteral("Kőműves %s és %d")) +
                                QStringLiteral("!</b><br><br>")))
        << body.toStdString();
    // The sign of the amount picks the word and is then dropped: -1500 reads "1500 Ft kifizetést",
    // 800 reads "800 Ft befizetést". The balance further down does keep its minus sign.
    EXPECT_TRUE(body.contains(QStringLiteral("<b>2024/000042</b> számlaszámú számlájára 2024.04.02-i napon <b>") +
                              QString::fromUtf8(c.amountText) + QStringLiteral("</b> rögzített")));
    EXPECT_TRUE(body.contains(QStringLiteral("tartozás: 300 Ft.<br>")));
    EXPECT_TRUE(body.contains(QStringLiteral("mértéke: 700 Ft.<br>")));
    EXPECT_TRUE(body.contains(QStringLiteral("egyenlege: -2500 Ft.<br><br>")));
    EXPECT_TRUE(body.contains(QStringLiteral("Üdvözlettel: ") + EncodeHtmlEntities(QStringLiteral("Próba Kft.")) +
                              QStringLiteral("<br/>")));
    // A leftover "%d Ft" would mean that a number's place was not filled.
    EXPECT_FALSE(body.contains(QStringLiteral("%d Ft")));
  }
}

// What a payment leaves: the invoice's paid amount and the payer's overpayment.
TEST_F(PaymentsTest, APaymentMovesTheBalanceByItsAmountAndItsRollBackRestoresIt) {
  // The amount of a case splits in two: what the invoice can take raises paidAfter, the rest
  // becomes an overpayment. 10001 on an open 10000 gives 10000 and 1.
  struct Case {
    const char* name;
    InvoiceSpec invoice;
    int amount;
    bool cash;
    int paidAfter;
    int overpaid;  // overpayment value the payment produced
  };
  // Builds an invoice from total and paid, then lets the tweak set one of the flags. The other
  // fields keep the defaults of InvoiceSpec.
  auto spec = [](int total, int paid, auto&& tweak) {
    InvoiceSpec s;
    s.total = total;
    s.paid = paid;
    tweak(s);
    return s;
  };
  auto plain = [](InvoiceSpec&) {};
  // The flags change the split. A stornoed invoice takes nothing, so all 3000 is overpaid and its
  // paid amount stands at the total. A corrected one takes its open part first. A correction has
  // no cap: 2500 on a total of 2000 is paid in full with no overpayment.
  const Case cases[] = {
      {"exact", spec(10000, 0, plain), 10000, false, 10000, 0},
      {"part", spec(10000, 0, plain), 4000, false, 4000, 0},
      {"one forint over", spec(10000, 0, plain), 10001, false, 10000, 1},
      {"on a paid invoice", spec(10000, 10000, plain), 500, false, 10000, 500},
      {"pay-out of a paid invoice", spec(10000, 10000, plain), -3000, false, 7000, 0},
      {"stornoed: all of it over", spec(10000, 0, [](InvoiceSpec& s) { s.stornoed = 1; }), 3000, false, 10000, 3000},
      {"corrected: the open part", spec(10000, 3000, [](InvoiceSpec& s) { s.corrected = 1; }), 7000, false, 10000, 0},
      {"corrected and settled: over", spec(10000, 10000, [](InvoiceSpec& s) { s.corrected = 1; }), 700, false,
       10000, 700},
      {"correction, paid out", spec(-3000, 0, [](InvoiceSpec& s) { s.correction = 1; }), -3000, false, -3000, 0},
      {"correction, uncapped", spec(2000, 0, [](InvoiceSpec& s) { s.correction = 1; }), 2500, false, 2500, 0},
      {"credit invoice, part paid out", spec(-1000, 0, plain), -300, false, -300, 0},
      {"credit invoice, the rest paid out", spec(-1000, -300, plain), -700, false, -1000, 0},
      {"cash with receipt", spec(5000, 0, plain), 5000, true, 5000, 0},
      {"cash, over", spec(5000, 0, plain), 6000, true, 5000, 1000},
      {"cash pay-out", spec(5000, 5000, plain), -2000, true, 3000, 0},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    Client(1);
    InvoiceSpec s = c.invoice;
    // A new serial per case lets the checks of the stored number tell the cases apart; the first
    // cash case, for instance, is the thirteenth and has the receipt name 2024/000013.
    s.serial = ++serial;
    const int invoice = Invoice(s);
    const int before = Balance(1);
    // Cleared first, so that a value above 0 after a cash payment must come from this payment and
    // not from an earlier case.
    handler->Payments().FLastCashReceiptId = 0;
    bool answered = false;
    const int payment = Pay(s.serial, 2024, c.amount, c.cash, 0, QDate(2024, 4, 2), &answered);
    ASSERT_TRUE(answered) << conn.LastError().toStdString();
    ASSERT_GT(payment, 0);
    // The central rule: however the money is divided between invoice and overpayment, the payer's
    // balance moves by the whole amount, and by a negative one for a pay-out.
    EXPECT_EQ(Balance(1) - before, c.amount);
    EXPECT_EQ(Paid(invoice), c.paidAfter);
    EXPECT_EQ(Count(QStringLiteral("SELECT IFNULL(SUM(tulfiz_value), 0) FROM inv_main_tulfizetes WHERE befiz_id = %1")
                        .arg(payment)),
              c.overpaid);
    // The payment row must name its invoice both by serial and issue date and by primary key. Cash
    // sets kp to 1 and fkkod to 381; otherwise kp is 0 and fkkod is empty.
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS('|', inv_id, datum, payed_in, payed_date, kp, fkkod, "
                                        "inv_id_primary_key, client_id, user_id) FROM inv_main_befizetes WHERE id = %1")
                             .arg(payment)),
              QStringLiteral("%1|2024-01-01|%2|2024-04-02|%3|%4|%5|1|5")
                  .arg(s.serial)
                  .arg(c.amount)
                  .arg(c.cash ? 1 : 0)
                  .arg(c.cash ? "381" : "")
                  .arg(invoice));
    if (c.cash) {
      ASSERT_GT(handler->Payments().FLastCashReceiptId, 0);
      // The receipt is a header row of its own, with inv_type 1 for money in and 2 for money out.
      // It points to the paid invoice by befiz_azon, here serial-independent, since the case
      // expects 1, and to the payment by befiz_id.
      EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS('|', inv_type, sum, befiz_azon, befiz_id, nyugta_szla_kod) "
                                          "FROM inv_main_header WHERE inv_id = %1")
                               .arg(handler->Payments().FLastCashReceiptId)),
                QStringLiteral("%1|%2|1|%3|2024/%4").arg(c.amount < 0 ? 2 : 1).arg(c.amount).arg(payment)
                    .arg(s.serial, 6, 10, QChar(u'0')));
    }
    // The roll-back has to undo the split as well: the invoice returns to the amount paid before,
    // not to 0, and the overpayment row disappears with the payment.
    ASSERT_TRUE(handler->Payments().RollBackPayment(payment)) << conn.LastError().toStdString();
    EXPECT_EQ(Balance(1), before);
    EXPECT_EQ(Paid(invoice), s.paid);
    // An invoice set up with a paid amount already has one payment row for it. That row belongs to
    // the starting state and must survive the roll-back.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_befizetes WHERE inv_id_primary_key = %1").arg(invoice)),
        s.paid != 0 ? 1 : 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_tulfizetes"), 0);
  }
}

// The finalisation's credit invoices are omitted: money in on one settles it,
// what goes beyond its total becomes an overpayment.
// The paid invoice's statement gives the row class's columns, each holding
// what its name says.
TEST_F(PaymentsTest, ThePaidInvoicesStatementGivesTheColumnsItsEnumNames) {
  // Payer, serial, total and location get different values, so that two swapped columns cannot
  // pass unnoticed.
  InvoiceSpec s;
  s.payer = 7;
  s.serial = 42;
  s.total = 12700;
  s.issued = "2024-03-05";
  s.location = 11;
  s.numberText = "2024/000042";
  const int id = Invoice(s);
  // Written straight into the paid-amount row, without a payment: the statement is to report what
  // is stored there, and 2000 differs from the other numbers of the row.
  db->Exec(Sql("UPDATE inv_main_extra SET payed_in = 2000 WHERE inv_main_id = %1", {id}).text());
  namespace c = pay_in_col;
  // The invoice can be looked up by its id or by serial and year. Both statements feed the same
  // row class, so they must return the same columns in the same order.
  for (const TSql& statement : {InvoicePayInSQL(id), InvoicePayInSQL(42, 2024)}) {
    const TRowList rows = test::RowsOf(conn, statement);
    ASSERT_EQ(rows.size(), 1u);
    // The column count is checked as well as the values: a column added to the statement but not
    // to the enum, or the other way round, fails here.
    test::ExpectColumns(rows.front().get(), c::kCount,
                        {{c::kPaidIn, "2000"}, {c::kTotal, "12700"}, {c::kClientId, "7"}, {c::kClientName, "Kiss Anna"},
                         {c::kClientAddress1, "1111 Budapest"}, {c::kClientAddress2, "Fő u. 1."}, {c::kSerial, "42"},
                         {c::kYear, "2024"}, {c::kCorrection, "0"}, {c::kInvoiceId, QString::number(id)},
                         {c::kLocationId, "11"}, {c::kNumberText, "2024/000042"}});
  }
}

// With a total of -1000 and money coming in, the overpayment is the sum of both when that is
// positive: 1500 gives 500, 1000 gives 0, and 400 gives 0 as well. The paid amount ends at the
// total in each of the three cases.
TEST_F(PaymentsTest, ACreditInvoicesExcessIsTotalPlusPaid) {
  struct Case {
    int amount, paidAfter, overpaid;
  } const cases[] = {{1000, -1000, 0}, {1500, -1000, 500}, {400, -1000, 0}};
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    // A payer of its own per case keeps the overpayments and balances apart without clearing the
    // tables in between.
    Client(++serial);
    InvoiceSpec s;
    s.payer = serial;
    s.serial = serial;
    s.total = -1000;
    // An omitted invoice does not count in the payer's account, so the balance moves by the
    // overpayment alone and not by the amount paid, unlike for an ordinary invoice.
    s.omit = 1;
    const int invoice = Invoice(s);
    const int before = Balance(serial);
    ASSERT_GT(Pay(serial, 2024, c.amount), 0);
    EXPECT_EQ(Paid(invoice), c.paidAfter);
    EXPECT_EQ(Unused(serial), c.overpaid);
    EXPECT_EQ(Balance(serial) - before, c.overpaid);  // the invoice itself is not in the account
  }
}

// An overpayment pays the payer's open invoices in issue order; an invoice of
// another issuing company only with tulfiz_mas_vallalat; the rest stays unused.
TEST_F(PaymentsTest, AnOverpaymentIsCreditedInIssueOrder) {
  for (const bool otherCompany : {false, true}) {
    SCOPED_TRACE(otherCompany ? "tulfiz_mas_vallalat" : "own company only");
    ClearTables();
    Setting("tulfiz_mas_vallalat", otherCompany ? "1" : "0");
    Client(1);
    Client(2, "Nagy Béla");
    // Opens an unpaid invoice; the serials rise with each call, and the credits are expected in
    // that order.
    auto open = [&](int serial, int total, int company, int payer = 1) {
      InvoiceSpec s;
      s.serial = serial;
      s.total = total;
      s.company = company;
      s.payer = payer;
      return Invoice(s);
    };
    // The 11000 paid here covers these 1000 and leaves an overpayment of 10000. Within the own
    // company 3000 and 2000 are credited and 5000 stays unused; with the other company's 4000
    // included, 1000 stays.
    const int source = open(1, 1000, 0);
    const int b = open(2, 3000, 0);
    const int c = open(3, 4000, 2);
    const int d = open(4, 2000, 0);
    const int others = open(5, 5000, 0, 2);  // another payer's
    const int before = Balance(1);
    const int payment = Pay(1, 2024, 11000);
    ASSERT_GT(payment, 0);
    // Crediting moves money between the overpayment and the invoices of the same payer, so the
    // balance shows the 11000 once and is not raised again by the credits.
    EXPECT_EQ(Balance(1) - before, 11000);
    EXPECT_EQ(Paid(source), 1000);
    EXPECT_EQ(Paid(b), 3000);
    EXPECT_EQ(Paid(c), otherCompany ? 4000 : 0);
    EXPECT_EQ(Paid(d), 2000);
    EXPECT_EQ(Paid(others), 0);
    EXPECT_EQ(Unused(1), otherCompany ? 1000 : 5000);
    const QString overpayment = db->Scalar("SELECT id FROM inv_main_tulfizetes");
    // Each credit is a payment row of its own that carries the overpayment's id in tulfiz_id.
    // Ordered by id, the rows show the order in which the invoices were served.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(CONCAT(inv_id, ':', payed_in, ':', tulfiz_id, ':', comment) ORDER BY id) "
                         "FROM inv_main_befizetes WHERE tulfiz_id > 0"),
              otherCompany ? QStringLiteral("2:3000:%1:Túlfizetésből levonás,3:4000:%1:Túlfizetésből levonás,"
                                            "4:2000:%1:Túlfizetésből levonás").arg(overpayment)
                           : QStringLiteral("2:3000:%1:Túlfizetésből levonás,4:2000:%1:Túlfizetésből levonás")
                                 .arg(overpayment));
    // Rolling it back takes the credits back first.
    ASSERT_TRUE(handler->Payments().RollBackPayment(payment)) << conn.LastError().toStdString();
    EXPECT_EQ(Balance(1), before);
    // Taking back the one payment must free the invoices that its overpayment had paid too,
    // although the operator never paid them directly.
    for (int invoice : {source, b, c, d}) EXPECT_EQ(Paid(invoice), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_tulfizetes"), 0);
  }
}

// The overpayment's source is its payer's invoice: another payer's invoice of
// another company with the same number, issued first, does not decide which
// company's invoices the overpayment may pay.
TEST_F(PaymentsTest, AnOverpaymentKeepsToTheCompanyOfItsOwnInvoiceOfASharedNumber) {
  // With the setting at 0 the overpayment stays within the company of the invoice it came from, so
  // finding the wrong source invoice would change which invoices get money.
  Setting("tulfiz_mas_vallalat", "0");
  Client(1);
  // Made first and with the same number as the source invoice. A lookup by number alone that takes
  // the first hit would find this one.
  const int others = OtherCompanysInvoice(1);
  InvoiceSpec spec;
  spec.serial = 1;
  spec.total = 1000;
  const int source = Invoice(spec);
  spec.serial = 2;
  spec.total = 3000;
  const int own = Invoice(spec);
  spec.serial = 3;
  spec.total = 4000;
  // The third invoice belongs to another company than the source. Of the 5000, the source takes
  // 1000 and the second invoice 3000; the last 1000 must stay unused although this invoice is
  // open.
  spec.company = 3;
  const int foreign = Invoice(spec);
  const int before = Balance(1), otherBefore = Balance(2);
  int id = 0;
  // The payment names the invoice by id, because its number is shared and a payment by number
  // would be refused.
  ASSERT_TRUE(handler->Payments().RecordPaymentOf(source, id, 5000, false, true, QString(), QString(),
                                                  QDate(2024, 4, 2), QDate(), QString(), 0, 0, true))
      << conn.LastError().toStdString();
  EXPECT_EQ(Paid(source), 1000);
  EXPECT_EQ(Paid(own), 3000);
  EXPECT_EQ(Paid(foreign), 0);
  EXPECT_EQ(Paid(others), 0);
  EXPECT_EQ(Unused(1), 1000);
  EXPECT_EQ(Balance(1) - before, 5000);
  EXPECT_EQ(Balance(2), otherBefore);
}

// Serials start again each year, so serial 5 exists in 2023 and in 2024. Payments have to be tied
// to the invoice by its primary key, or by the issue date with the serial, and not by the serial
// alone.
TEST_F(PaymentsTest, InvoicesOfTheSameNumberInTwoYearsNeverShareAPayment) {
  Client(1);
  InvoiceSpec old;
  old.serial = 5;
  old.issued = "2023-06-01";
  // Gives the older invoice a payment of its own with the same serial. If the recomputation
  // matched by serial only, it would add the 4000 of 2024 to these 2000.
  old.paid = 2000;
  const int invoice2023 = Invoice(old);
  InvoiceSpec now;
  now.serial = 5;
  const int invoice2024 = Invoice(now);
  const int payment = Pay(5, 2024, 4000);
  ASSERT_GT(payment, 0);
  EXPECT_EQ(Paid(invoice2024), 4000);
  EXPECT_EQ(Paid(invoice2023), 2000);
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT(datum, ' ', inv_id_primary_key) FROM inv_main_befizetes "
                                      "WHERE id = %1").arg(payment)),
            QStringLiteral("2024-01-01 %1").arg(invoice2024));
  // The recomputation builds the paid amount from the payment rows, so running it on both invoices
  // shows which rows it counts for each. Neither amount may change.
  ASSERT_TRUE(handler->Payments().RecalcInvoicePaidAmount(invoice2023));
  EXPECT_EQ(Paid(invoice2023), 2000);  // its own payment only
  ASSERT_TRUE(handler->Payments().RecalcInvoicePaidAmount(invoice2024));
  EXPECT_EQ(Paid(invoice2024), 4000);
  ASSERT_TRUE(handler->Payments().RollBackPayment(payment));
  EXPECT_EQ(Paid(invoice2024), 0);
  EXPECT_EQ(Paid(invoice2023), 2000);
}

// Two companies' counters gave the same serial and year. A payment by number
// is refused (never booked on the first of them), and so is the statement
// row naming that number; by the invoice's id each is paid as itself. A
// failure half-way through the payment by id leaves nothing.
TEST_F(PaymentsTest, TwoCompaniesSharingASerialArePaidByIdOnly) {
  Client(1);
  const int otherInvoice = OtherCompanysInvoice(7);  // issued first: the lower id
  InvoiceSpec own;
  own.serial = 7;
  const int ownInvoice = Invoice(own);
  const int before = Balance(1), otherBefore = Balance(2);
  int id = 0;
  // An ambiguous number is an error and not a choice: the call returns false, the id stays 0 and
  // the error text names the number, so that the operator can see which one is meant.
  EXPECT_FALSE(handler->Payments().RecordPayment(7, 2024, id, 4000, false, true, QString(), QString(),
                                                 QDate(2024, 4, 2), QDate(), QString(), 0, 0, true));
  EXPECT_TRUE(conn.LastError().contains(QStringLiteral("Több számla is ezzel a számmal: 2024/000007")))
      << conn.LastError().toStdString();
  EXPECT_EQ(id, 0);
  std::unique_ptr<TInvoicePayIn> found;
  EXPECT_FALSE(handler->Payments().LoadInvoicePayIn(7, 2024, found));
  EXPECT_FALSE(found);
  // The bank row carries the reference text alone. Resolving it must leave both the invoice id and
  // the number at 0, so that the row counts as unmatched and is not booked on either invoice.
  TCSVRecord row(QStringLiteral("2024/000007"), QString(), 4000);
  row.FIsBankRecord = true;
  handler->BankImport().ResolvePaymentReference(row);
  EXPECT_EQ(row.FInvoiceId, 0);
  EXPECT_EQ(row.FInvoiceNumber, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 0);
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(Balance(2), otherBefore);

  // Refuses the update of the paid amount, a step that belongs to the booking of a payment. The
  // payment row must then be gone as well, which shows that the steps share one transaction.
  db->Exec("CREATE TRIGGER payment_fail BEFORE UPDATE ON inv_main_extra FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'paid amount refused'");
  EXPECT_FALSE(handler->Payments().RecordPaymentOf(ownInvoice, id, 4000, false, true, QString(), QString(),
                                                   QDate(2024, 4, 2), QDate(), QString(), 0, 0, true));
  // Dropped before the checks, since the payment that follows has to update the same table.
  db->Exec("DROP TRIGGER payment_fail");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 0);
  EXPECT_EQ(Balance(1), before);

  ASSERT_TRUE(handler->Payments().RecordPaymentOf(ownInvoice, id, 4000, false, true, QString(), QString(),
                                                  QDate(2024, 4, 2), QDate(), QString(), 0, 0, true))
      << conn.LastError().toStdString();
  ASSERT_GT(id, 0);
  EXPECT_EQ(Paid(ownInvoice), 4000);
  EXPECT_EQ(Paid(otherInvoice), 0);
  EXPECT_EQ(Balance(1), before + 4000);
  EXPECT_EQ(Balance(2), otherBefore);
  // Matched by its id, a statement row pays the invoice it was matched to.
  auto matched = std::make_unique<TCSVRecord>(QStringLiteral("2024/000007"), QString(), 1000);
  matched->FIsBankRecord = true;
  // Sets by hand what matching would have found: the id of the other company's invoice next to the
  // shared serial and year. The booking must go by the id; by number it would be refused.
  matched->SetInvoiceData(QStringLiteral("Másik Cég"), otherInvoice, 7, 2024);
  matched->FInvoiceTotal = 10000;
  TCSVRecordList rows;
  // The list owns its rows, so the record is moved in and must not be used through matched
  // afterwards.
  rows.push_back(std::move(matched));
  const TGroupPayInResult booked = handler->GroupSettlement().RecordGroupPayIn(rows, {});
  EXPECT_EQ(booked.bookedRows, 1) << booked.Lines().join('\n').toStdString();
  EXPECT_EQ(Paid(otherInvoice), 1000);
  EXPECT_EQ(Balance(2), otherBefore + 1000);
  EXPECT_EQ(Balance(1), before + 4000);
}

// Two copies pay one invoice at the same moment, each on its own connection:
// both payments count, in the paid amount and in the overpayments.
TEST_F(PaymentsTest, TwoConnectionsPayingOneInvoiceBothCount) {
  // The MySQL client library keeps data per thread, so a thread calls mysql_thread_init before
  // using a connection and mysql_thread_end when done. The functions are looked up by name and
  // skipped if the library does not offer them.
  auto clientThread = [](const char* name) {
    if (auto* f = reinterpret_cast<int (*)()>(ResolveClientProc(name))) f();
  };
  // Four copies with twelve payments of 300 make 48 payments and 14400 in all, more than the
  // invoice's 10000. The race therefore crosses the point where payments turn into overpayments:
  // 10000 paid and 4400 unused.
  constexpr int kCopies = 4, kPayments = 12, kAmount = 300;
  // Captured by reference in race, so changing it between two runs switches the locking of the
  // connections made in the next run.
  TLockPolicy policy = TLockPolicy::Lock;
  auto race = [&]() {
    db->Exec("DELETE FROM inv_main_header");
    db->Exec("DELETE FROM inv_main_extra");
    db->Exec("DELETE FROM inv_main_befizetes");
    db->Exec("DELETE FROM inv_main_tulfizetes");
    InvoiceSpec s;
    s.total = 10000;
    const int invoice = Invoice(s);
    // The order of these three vectors matters: handlers are given pointers to the stores and
    // connections, and stores pointers to the connections. Destruction runs in reverse, so the
    // handlers go first and the connections last.
    std::vector<std::unique_ptr<TMySQLConnection>> connections;
    std::vector<std::unique_ptr<TSystemSettings>> stores;
    std::vector<std::unique_ptr<TMySQLHandler>> copies;
    for (int i = 0; i < kCopies; ++i) {
      connections.push_back(std::make_unique<TMySQLConnection>());
      // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
      // used in a lambda that returns one.
      EXPECT_TRUE(test::ConnectTestDatabase(*connections.back(), *db));
      connections.back()->SetLockPolicy(policy);
      stores.push_back(std::make_unique<TSystemSettings>(connections.back().get()));
      // SendMailMode 3 sends notices to nobody, which keeps mail rows out of the race.
      stores.back()->RegisterNewValue("SendMailMode", "3", true);
      stores.back()->RegisterNewValue("isp_name_id", "1", true);
      copies.push_back(std::make_unique<TMySQLHandler>(connections.back().get(), stores.back().get()));
    }
    // Holds the threads until the last one is ready. Without it the first could finish its
    // payments before the others have started, and there would be little to collide.
    std::barrier start(kCopies);
    std::vector<std::thread> threads;
    std::atomic<int> kept{0};
    for (int i = 0; i < kCopies; ++i)
      threads.emplace_back([&, i] {
        clientThread("mysql_thread_init");
        start.arrive_and_wait();
        for (int j = 0; j < kPayments; ++j) {
          int id = 0;
          // A payment counts as kept when the call succeeds and gives an id, so the number
          // compared with the money below is what the callers were told.
          if (copies[i]->Payments().RecordPayment(1, 2024, id, kAmount, false, true, QString(), QString(),
                                                  QDate(2024, 4, 2), QDate(), QString(), 0, 0, true) &&
              id > 0)
            ++kept;
        }
        clientThread("mysql_thread_end");
      });
    for (auto& t : threads) t.join();
    // Paid amount plus unused overpayment is the money that the books know of. Equal to 300 times
    // the kept payments, it shows that no payment was overwritten by another.
    return std::pair{kept.load(), Paid(invoice) + Unused(1)};
  };
  Client(1);
  const auto [kept, counted] = race();
  EXPECT_EQ(kept, kCopies * kPayments);
  EXPECT_EQ(counted, kCopies * kPayments * kAmount);
  EXPECT_EQ(Paid(db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt()), 10000);

  // The control: without the row lock the same race loses payments.
  policy = TLockPolicy::LeaveOut;
  const auto [keptUnlocked, countedUnlocked] = race();
  // The control passes when all 48 calls report success and the money still does not add up to
  // 14400. That is the silent loss which the lock prevents, and it proves that the race above is
  // hard enough to reveal one.
  EXPECT_TRUE(keptUnlocked == kCopies * kPayments && countedUnlocked != kCopies * kPayments * kAmount)
      << "the unlocked race went unnoticed: " << countedUnlocked;
}

// A copy whose transaction read the payer's invoices before another copy
// paid them books its own payment on what is committed now: the excess stays
// an overpayment of its own, it is credited neither to the invoice it came
// from nor to an invoice the other copy has paid (read in the old snapshot,
// both still look open), and the booking ends.
TEST_F(PaymentsTest, APaymentAfterAnotherCopyPaidTheSameInvoicesEndsAsAnOverpayment) {
  Client(1);
  InvoiceSpec x;
  x.total = 1000;
  const int first = Invoice(x);
  InvoiceSpec y;
  y.serial = 2;
  y.total = 1000;
  const int second = Invoice(y);
  const int before = Balance(1);
  // A second copy with its own connection, because the test's connection is about to hold a
  // transaction open. The settings give it what a payment reads without sending notices.
  TMySQLConnection other;
  ASSERT_TRUE(test::ConnectTestDatabase(other, *db));
  TSystemSettings otherSettings(&other);
  otherSettings.RegisterNewValue("SendMailMode", "3", true);
  otherSettings.RegisterNewValue("isp_name_id", "1", true);
  TMySQLHandler copy(&other, &otherSettings);
  TMySQLConnection reader;  // outside the transaction below
  ASSERT_TRUE(test::ConnectTestDatabase(reader, *db));

  // The outer transaction stays open across the other copy's payments, so the payment made inside
  // it runs with a snapshot older than those payments.
  TTransaction transaction(conn);
  ASSERT_TRUE(transaction.Ok());
  int seen = 0;  // this transaction's snapshot: both invoices open
  // In InnoDB's repeatable read the snapshot is taken by the first consistent read and not by the
  // start of the transaction. Without this select the later payment would see the committed state
  // and the test would show nothing.
  ASSERT_TRUE(conn.SelectInt(seen, TSql("SELECT COUNT(*) FROM inv_main_extra WHERE payed_in = 0")));
  ASSERT_EQ(seen, 2);
  // The other copy pays both invoices in full and commits. From here on plain reads in the open
  // transaction still show 0 paid for both, while locking reads show 1000.
  for (int serial : {1, 2}) {
    int id = 0;
    ASSERT_TRUE(copy.Payments().RecordPayment(serial, 2024, id, 1000, false, true, QString(), QString(),
                                              QDate(2024, 4, 2), QDate(), QString(), 0, 0, true));
  }
  // Asked on the third connection, which is not bound to the old snapshot, to confirm that both
  // payments are really committed.
  EXPECT_EQ(Folyoszamlak::GetBalance(reader, 1), before + 2000);
  // The result is not checked here; the counts after the commit show that this payment was kept
  // and where its money went.
  Pay(1, 2024, 1000);
  ASSERT_TRUE(transaction.Commit()) << conn.LastError().toStdString();
  EXPECT_EQ(Paid(first), 1000);
  EXPECT_EQ(Paid(second), 1000);
  // Two payments by the other copy and one by this transaction. A fourth row would be a credit,
  // meaning that the overpayment was booked on an invoice that is already paid.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_tulfizetes"), 1);
  EXPECT_EQ(Unused(1), 1000);
  EXPECT_EQ(Balance(1), before + 3000);
}

// The receipt of a cash payment: its serial from the P or K counter, 999999
// followed by 1, its number texts and its own paid-amount row.
TEST_F(PaymentsTest, ACashPaymentGetsTheNextReceiptSerial) {
  // stored is the counter before the payment and storedAfter what must be written back. The two
  // number texts show the same serial, padded to six digits and unpadded.
  struct Case {
    const char* name;
    const char* counter;
    const char* stored;
    int paid, amount;
    const char* number;
    const char* shortNumber;
    const char* storedAfter;
  } const cases[] = {
      {"first pay-in", "invoice_kp_id_gen", "0", 0, 5000, "P2024/000001", "P2024/1", "1"},
      {"pay-in after 41", "invoice_kp_id_gen", "41", 0, 5000, "P2024/000042", "P2024/42", "42"},
      {"pay-in after 999999", "invoice_kp_id_gen", "999999", 0, 5000, "P2024/000001", "P2024/1", "1"},
      {"pay-out", "invoice_kp_ki_id_gen", "7", 5000, -2000, "K2024/000008", "K2024/8", "8"},
  };
  // Expected back as print_max on the receipt's paid-amount row, which is the last 2 of the text
  // compared below.
  Setting("SzolgCount", "2");
  Setting("SzolgCim1", "1111 Budapest");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    Client(1);
    // The counter lives in the settings table as text and holds the last serial used: 41 gives
    // receipt 42 and stores 42, while 999999 starts again at 1.
    db->Exec(QStringLiteral("UPDATE settings SET param_value = '%1' WHERE param_name = '%2'").arg(c.stored, c.counter));
    InvoiceSpec s;
    s.total = 5000;
    s.paid = c.paid;
    Invoice(s);
    ASSERT_GT(Pay(1, 2024, c.amount, true), 0);
    const int receipt = handler->Payments().FLastCashReceiptId;
    // The receipt is dated with the payment date and not with today. Its total and its own paid
    // amount are the same figure, as the placeholder %3 is used for both, so a receipt counts as
    // settled from the start.
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS('|', h.szamlaszam, h.szamlaszam_rovid, h.keltdatum, h.sum, "
                                  "h.client_name, h.serv_name, h.serv_addr1, x.payed_in, x.print_max) "
                                  "FROM inv_main_header h JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
                                  "WHERE h.inv_id = %1").arg(receipt)),
              QStringLiteral("%1|%2|2024-04-02|%3|Kiss Anna|Próba Kft.|1111 Budapest|%3|2")
                  .arg(c.number, c.shortNumber).arg(c.amount));
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT param_value FROM settings WHERE param_name = '%1'").arg(c.counter)),
              c.storedAfter);
  }
  // Receipts switched off: the payment is kept without one.
  ClearTables();
  Client(1);
  Invoice({});
  Setting("SzolgNoPB", "1");
  // A leftover value from an earlier receipt. The payment must set it to 0, or a caller would take
  // receipt 9 for the one of this payment.
  handler->Payments().FLastCashReceiptId = 9;
  ASSERT_GT(Pay(1, 2024, 1000, true), 0);
  EXPECT_EQ(handler->Payments().FLastCashReceiptId, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type <> 0"), 0);
}

// Everything a payment writes is kept together or not at all: a receipt
// counter that cannot be drawn, or any statement refused half-way, leaves no
// payment, paid amount, overpayment, credit, receipt, fee, log row or
// receipt serial behind.
TEST_F(PaymentsTest, AFailureHalfWayLeavesNothing) {
  // Each case breaks one step with a statement and names the amount that reaches it. With 6000
  // open, 12000 leaves 6000 over, which is needed to arrive at the overpayment and its credit on
  // the second invoice; 4000 stops short of both.
  struct Case {
    const char* name;
    const char* damage;  // a statement that breaks one step
    int amount;
    bool cash;
    // Tells which error the operator should see: true when the box must speak of the cash receipt,
    // false when it must not.
    bool receiptRefused;
    // Held back, the refused write reaches the server with the payment's
    // commit: the box then tells of the payment, not of the receipt.
    bool eitherBox = false;
  } const cases[] = {
      {"pay-in counter holds no number",
       "UPDATE settings SET param_value = 'x' WHERE param_name = 'invoice_kp_id_gen'", 4000, true, true},
      {"pay-in counter row missing", "DELETE FROM settings WHERE param_name = 'invoice_kp_id_gen'", 4000, true, true},
      {"pay-out counter negative",
       "UPDATE settings SET param_value = '-5' WHERE param_name = 'invoice_kp_ki_id_gen'", -1000, true, true},
      {"late fee refused, after the receipt",
       "CREATE TRIGGER invoice_fee_fail BEFORE INSERT ON inv_kesedelmi_dijak FOR EACH ROW "
       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no fee'",
       8000, true, false},
      {"credit of the overpayment refused",
       "CREATE TRIGGER payment_fail BEFORE INSERT ON inv_main_befizetes FOR EACH ROW "
       "IF NEW.tulfiz_id > 0 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no credit'; END IF",
       12000, false, false},
      {"overpayment refused",
       "CREATE TRIGGER overpayment_fail BEFORE INSERT ON inv_main_tulfizetes FOR EACH ROW "
       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no overpayment'",
       12000, true, false},
      {"paid amount refused",
       "CREATE TRIGGER payment_fail BEFORE UPDATE ON inv_main_extra FOR EACH ROW "
       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no paid amount'",
       4000, false, false},
      {"paid-amount row of the receipt refused",
       "CREATE TRIGGER payment_fail BEFORE INSERT ON inv_main_extra FOR EACH ROW "
       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no receipt row'",
       4000, true, true, true},
  };
  // A formula without the amount gives a fee above 0 for any late payment, 180 for the 18 days
  // here. With a fee of 0 no row would be inserted and the late-fee trigger could not fire.
  Setting("SzolgKamatKeplet", "N*10");
  // With write-behind on, a refused write that was held back fails the
  // statement it goes with, or the commit.
  for (const bool writeBehind : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(writeBehind ? "write-behind" : "each write at once");
    // The cases run in both modes because the refusal arrives at different points: at once with
    // the statement, or with a later statement or the commit when writes are held back. The
    // outcome must be the same.
    ASSERT_TRUE(conn.SetWriteBehind(writeBehind));
    ClearTables();
    // One case deletes this row, so it is put back for the cases after it. IGNORE leaves a row
    // that is already there as it is.
    db->Exec("INSERT IGNORE INTO settings (param_name, param_value) VALUES ('invoice_kp_id_gen', '0')");
    Client(1);
    InvoiceSpec late;  // late by 18 days, paid 2000 of 8000
    late.total = 8000;
    late.paid = 2000;
    const int invoice = Invoice(late);
    InvoiceSpec other;
    other.serial = 2;
    other.total = 3000;
    Invoice(other);
    // The damage comes after the set-up, since a trigger on the payment tables would otherwise
    // refuse the invoices made above.
    db->Exec(c.damage);
    // Folds the tables a payment writes, with the receipt counters, into one string. Comparing it
    // before and after catches a leftover in any of them and shows which one differs.
    const auto state = [&] {
      return Text("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM inv_main_befizetes), "
                  "(SELECT GROUP_CONCAT(payed_in ORDER BY inv_main_id) FROM inv_main_extra), "
                  "(SELECT COUNT(*) FROM inv_main_tulfizetes), (SELECT COUNT(*) FROM inv_main_header), "
                  "(SELECT COUNT(*) FROM inv_kesedelmi_dijak), (SELECT COUNT(*) FROM ledvik_logs), "
                  "(SELECT GROUP_CONCAT(param_value ORDER BY param_name) FROM settings "
                  "WHERE param_name LIKE 'invoice_kp%'))");
    };
    const QString before = state();
    const int balance = Balance(1);
    // A marker value: the failed payment must not replace the last receipt with one that was
    // rolled back. The id below starts at -9 for the opposite reason, as it must be set to 0.
    handler->Payments().FLastCashReceiptId = 77;
    int id = -9;
    {
      // As the operator pays it at the dialog: told, and the dialog's payment is not kept.
      test::MessageBoxRecorder boxes;
      // Plays the operator who changes the amount and date and presses OK, so the failure happens
      // after the dialog, in the booking.
      test::ScriptedPrompt prompt([&](TPaymentDialogModel& m) {
        m.FAmountText = QString::number(c.amount);
        m.FDate = QDate(2024, 4, 2);
        return true;
      });
      EXPECT_FALSE(handler->Payments().RecordPayment(1, 2024, id, 0, c.cash, false, QString(), QString(), QDate(),
                                                     QDate(), QString(), 0, 0, true));
      ASSERT_EQ(boxes.Texts(BoxKind::Error).size(), 1u);
      // With held-back writes one case may report the payment or the receipt, so the wording is
      // not checked for it; that exactly one error box appears still is.
      if (!(writeBehind && c.eitherBox)) {
        EXPECT_EQ(boxes.Texts(BoxKind::Error).front().contains(QStringLiteral("pénztárbizonylat")), c.receiptRefused);
      }
    }
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(conn.LastError().isEmpty());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(Balance(1), balance);
    EXPECT_EQ(Paid(invoice), 2000);
    EXPECT_EQ(handler->Payments().FLastCashReceiptId, 77);
    // The box that tells of a recorded payment must not appear, since the operator would otherwise
    // believe that the money was booked.
    EXPECT_TRUE(waitBoxes.texts.isEmpty()) << waitBoxes.texts.join(" / ").toStdString();
    // The triggers of all cases are dropped by name after each case, so a case need not say which
    // one it made.
    for (const char* t : {"invoice_fee_fail", "payment_fail", "overpayment_fail"})
      db->Exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QString::fromLatin1(t)));
  }
  // Back to immediate writes, so that the last payment and its receipt are checked in the ordinary
  // mode.
  ASSERT_TRUE(conn.SetWriteBehind(false));
  // A payment after a rolled-back one gets the serial the rolled-back one had drawn.
  ClearTables();
  Client(1);
  Invoice({});
  ASSERT_GT(Pay(1, 2024, 1000, true), 0);
  EXPECT_EQ(
      Text(QStringLiteral("SELECT szamlaszam FROM inv_main_header WHERE inv_id = %1").arg(handler->Payments().FLastCashReceiptId)),
      "P2024/000001");
}

// A late fee is recorded when the payment settles the invoice after its due
// date, by the settings' interest formula, rounded halves to even.
TEST_F(PaymentsTest, ALateFeeOnlyWhenTheOpenAmountReachesZeroAfterTheDueDate) {
  // An invoice of 36500 due on 2024-03-15 is paid on the given date. grace is the number of late
  // days without a fee, and from the date after which the due date must lie for a fee to be
  // charged.
  struct Case {
    const char* name;
    int paid, amount;
    QDate date;
    int grace;
    const char* formula;
    const char* from;
    int fee;  // 0: no fee row
  } const cases[] = {
      {"ten days late", 0, 36500, {2024, 3, 25}, 0, "S*X*N/365", "", 100},
      {"within the grace days", 0, 36500, {2024, 3, 20}, 5, "S*X*N/365", "", 0},
      {"a day beyond the grace days", 0, 36500, {2024, 3, 21}, 5, "S*X*N/365", "", 60},
      {"on the due date", 0, 36500, {2024, 3, 15}, 0, "S*X*N/365", "", 0},
      {"not settled", 0, 30000, {2024, 3, 25}, 0, "S*X*N/365", "", 0},
      {"settled by the rest", 6500, 30000, {2024, 3, 25}, 0, "S*X*N/365", "", 100},
      {"nothing was open", 36500, 100, {2024, 3, 25}, 0, "S*X*N/365", "", 0},
      {"due before the start date", 0, 36500, {2024, 3, 25}, 0, "S*X*N/365", "2024-03-15", 0},
      {"due after the start date", 0, 36500, {2024, 3, 25}, 0, "S*X*N/365", "2024-03-14", 100},
      {"half to even down", 0, 36500, {2024, 3, 25}, 0, "N*1.25", "", 12},
      {"half to even up", 0, 36500, {2024, 3, 29}, 0, "N*1.25", "", 18},
      {"a broken formula", 0, 36500, {2024, 3, 25}, 0, "S*(", "", 0},
  };
  Setting("SzolgKesedelmiKamat", "10");
  Setting("SzolgKamatSzorzo", "10");
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A client and serial of its own per case, so the fee rows of earlier cases can stay; they are
    // needed after the loop.
    Client(++serial);
    Setting("SzolgKesedelmiNap", QString::number(c.grace));
    Setting("SzolgKamatKeplet", c.formula);
    Setting("KesedelmiKamatDatum", c.from);
    InvoiceSpec s;
    s.payer = serial;
    s.serial = serial;
    s.total = 36500;
    s.paid = c.paid;
    Invoice(s);
    const int payment = Pay(serial, 2024, c.amount, false, 0, c.date);
    ASSERT_GT(payment, 0);
    // The fee row names the late invoice by serial and issue date. Its own invoice number is 0 and
    // its date empty, which marks a fee that is not billed yet. Without a fee there is no row and
    // the text is empty.
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS('|', client_id, ROUND(osszeg), keso_inv_nr, keso_keltdatum, "
                                  "IFNULL(inv_nr, 'NULL'), keltdatum) FROM inv_kesedelmi_dijak WHERE befiz_id = %1")
                       .arg(payment)),
              c.fee ? QStringLiteral("%1|%2|%1|2024-03-01|0|0000-00-00").arg(serial).arg(c.fee) : QString());
  }
  // A roll-back takes the fees not billed yet (inv_nr 0 or NULL) and keeps a billed one.
  const int payment = db->Scalar("SELECT befiz_id FROM inv_kesedelmi_dijak ORDER BY id LIMIT 1").toInt();
  db->Exec(QStringLiteral("INSERT INTO inv_kesedelmi_dijak (client_id, inv_nr, keltdatum, osszeg, befiz_id) VALUES "
                          "(1, NULL, '0000-00-00', 5, %1), (1, 88, '2024-04-30', 7, %1)")
               .arg(payment));
  ASSERT_TRUE(handler->Payments().RollBackPayment(payment));
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT GROUP_CONCAT(inv_nr) FROM inv_kesedelmi_dijak WHERE befiz_id = %1")
                           .arg(payment)),
            "88");
}

// At the dialog: what it is prepared with, what the operator's entries
// record, and what the operator is told.
TEST_F(PaymentsTest, AnInteractivePaymentRecordsTheDialogsEntries) {
  Client(1);
  InvoiceSpec s;
  s.total = 10000;
  s.paid = 2000;
  s.numberText = "A-2024/000001";
  Invoice(s);
  int id = 0;
  // An amount of 0 and automatic off send the payment through the dialog. returnId changes what
  // comes back in id when nothing is recorded: with it the id is 0, without it a negative code, -3
  // for a cancelled dialog and -1 for an invoice that is not found.
  auto pay = [&](bool returnId, bool cash = false) {
    return handler->Payments().RecordPayment(1, 2024, id, 0, cash, false, "a hívó megjegyzése", "UID-1", QDate(),
                                             QDate(), "HIVO-1", 0, 0, returnId);
  };
  // No dialog in this run, or the operator cancels: nothing is recorded.
  EXPECT_TRUE(pay(false));
  EXPECT_EQ(id, -3);
  {
    test::ScriptedPrompt cancel([](TPaymentDialogModel&) { return false; });
    EXPECT_TRUE(pay(false));
    EXPECT_EQ(id, -3);
    EXPECT_TRUE(pay(true));
    EXPECT_EQ(id, 0);
    // The prompt keeps the model as it was handed to it, so the preparation can be checked even
    // though the operator cancelled.
    const TPaymentDialogModel& m = cancel.seen;
    EXPECT_EQ(m.FTitle, "Be-/kifizetés");
    EXPECT_EQ(m.FOkCaption, "Be-/kifizetés!");
    EXPECT_EQ(m.FAmountText, "8000");
    EXPECT_EQ(m.FMaxPayIn, kNoPayInLimit);
    EXPECT_EQ(m.FMaxPayOut, -2000);
    EXPECT_EQ(m.FSumText, "10 000,00 Ft");
    EXPECT_EQ(m.FPaidText, "2 000,00 Ft");
    EXPECT_EQ(m.FInvoiceNumberText, "A-2024/000001");
    EXPECT_EQ(m.FClientAddr2, "Fő u. 1.");
    EXPECT_EQ(m.FDocumentNumberTag, 1);
    EXPECT_EQ(m.FComment, "a hívó megjegyzése");  // the dialog clears it when it shows
  }
  // The one row is the payment of 2000 that the invoice was set up with.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 1);
  // The operator pays 2500 in cash against a voucher.
  test::ScriptedPrompt operatorAtDesk([](TPaymentDialogModel& m) {
    m.FAmountText = "2500";
    m.FDate = QDate(2024, 4, 3);
    m.FComment = "pénztárban";
    m.FPayModeIndex = kListCash;
    m.FDocumentNumber = "B-12";
    return true;
  });
  ASSERT_TRUE(pay(true));
  ASSERT_GT(id, 0);
  // Cash chosen from the dialog's list is pay mode 2 with fkkod 381, but kp stays 0: that flag
  // marks a payment made through the cash desk, which the cash argument of the call asks for.
  EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS('|', payed_in, payed_date, comment, paymode, kp, fkkod, "
                                "bizonylatszam, unique_id) FROM inv_main_befizetes WHERE id = %1").arg(id)),
            "2500|2024-04-03|pénztárban|2|0|381|B-12|UID-1");
  // Of the 8000 that were open, 2500 are paid now, which leaves the 5500 named in the box.
  EXPECT_EQ(waitBoxes.texts, QStringList{"Be lett fizetve a számlához 2500 Ft, a számlával kapcsolatos fennmaradt "
                                         "tartozás: 5500 Ft!"});
  // Beyond the open amount: the overpayment and the invoices it paid.
  InvoiceSpec next;
  // Gives the coming overpayment somewhere to go. Of the 7000, 5500 settle the first invoice and
  // 1500 are over; this invoice takes 1000 of them and is listed in the message.
  next.serial = 2;
  next.total = 1000;
  next.numberText = "A-2024/000002";
  Invoice(next);
  test::ScriptedPrompt over([](TPaymentDialogModel& m) {
    m.FAmountText = "7000";
    return true;
  });
  ASSERT_TRUE(pay(false));
  EXPECT_EQ(waitBoxes.texts.last(), "A számlához befizetés történt 5500 Ft, valamint 1500 Ft túlfizetés került "
                                    "rögzítésre.\r\n\r\nA túlfizetés a következő számlákhoz lett jóváírva: \r\n"
                                    "A-2024/000002");
  // An invoice that is not there.
  EXPECT_TRUE(
      handler->Payments().RecordPayment(99, 2024, id, 100, false, false, "", "", QDate(), QDate(), "", 0, 0, false));
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(
      handler->Payments().RecordPayment(99, 2024, id, 100, false, false, "", "", QDate(), QDate(), "", 0, 0, true));
  EXPECT_EQ(id, 0);
}

// A cash-desk dialog and a correction invoice's: limits, title and comment.
TEST_F(PaymentsTest, TheDialogOfACashPaymentAndOfACorrection) {
  Client(1);
  InvoiceSpec s;
  s.total = -3000;
  s.correction = 1;
  Invoice(s);
  int id = 0;
  // Leaves the date as prepared, so the payment falls on the current day. That is why the year in
  // the receipt number below is taken from the clock and not fixed.
  test::ScriptedPrompt prompt([](TPaymentDialogModel& m) {
    m.FAmountText = "-3000";
    return true;
  });
  ASSERT_TRUE(handler->Payments().RecordPayment(1, 2024, id, 0, true, false, "", "", QDate(), QDate(), "", 0, 0, true));
  EXPECT_EQ(prompt.seen.FTitle, "Péztárbizonylatos be-/kifizetés");
  EXPECT_EQ(prompt.seen.FBackColour, kPayOutColour);
  EXPECT_EQ(prompt.seen.FDocumentNumberTag, 0);
  // Nothing has been paid out yet, so nothing can come back in: the pay-in limit is 0 and the
  // pay-out limit the full -3000.
  EXPECT_EQ(prompt.seen.FMaxPayIn, 0);
  EXPECT_EQ(prompt.seen.FMaxPayOut, -3000);
  EXPECT_EQ(prompt.seen.FComment, "kifizetés");
  EXPECT_TRUE(prompt.seen.FKeepComment);
  EXPECT_TRUE(prompt.seen.FLockDate);
  // For a pay-out the message has its own wording and shows the amounts without a sign.
  EXPECT_EQ(waitBoxes.texts,
            QStringList{"Kifizetésre került 3000 Ft, a számlával kapcsolatban kifizetésre vár: 0 Ft!"});
  EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS('|', comment, kp) FROM inv_main_befizetes WHERE id = %1").arg(id)),
            "kifizetés|1");
  EXPECT_EQ(
      Text(QStringLiteral("SELECT szamlaszam FROM inv_main_header WHERE inv_id = %1").arg(handler->Payments().FLastCashReceiptId)),
      QStringLiteral("K%1/000001").arg(QDate::currentDate().year()));
}

// An automatic payment without a date is paid today, with the comment of its pay mode.
TEST_F(PaymentsTest, AnAutomaticPaymentWithoutADateIsPaidToday) {
  // The comment depends on the pay mode alone; a mode without a text, such as 12, leaves it empty
  // and does not stop the payment.
  struct Case { int payMode; QString comment; } const cases[] = {
      {0, "Csoportos számlakiegyenlítés (átutalás)"}, {1, "Csoportos számlakiegyenlítés (OC31)"},
      {3, "Csoportos beszedés"}, {12, ""}};
  Client(1);
  Invoice({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payMode);
    // Four payments of 100 go to the same invoice, each read back by its own id, so no clearing is
    // needed between them.
    const int id = Pay(1, 2024, 100, false, c.payMode, QDate());
    ASSERT_GT(id, 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS('|', payed_date, comment, paymode, beerkezett) "
                                  "FROM inv_main_befizetes WHERE id = %1").arg(id)),
              DateToSQL(QDate::currentDate()) + u'|' + c.comment + u'|' + QString::number(c.payMode) +
                  QStringLiteral("|1899-12-30"));
  }
}

// A contract restricted for a debt that is now settled: the operator is asked.
TEST_F(PaymentsTest, ASettledDebtorsRestrictionIsOfferedForLifting) {
  Setting("isp_name_id", "0");
  Client(1);
  // The contract is under notice and belongs to the payer of the invoice below, which makes it a
  // candidate for lifting once the debt is gone.
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, status) VALUES (7, 1, 'SZ-7', 'notice')");
  InvoiceSpec s;
  s.location = 7;
  Invoice(s);
  // The operator answers no. The question must be asked, and the refusal must leave the contract's
  // status untouched.
  test::MessageBoxRecorder boxes({false});
  // Accepts the dialog as prepared. The amount offered is the whole open debt, so this payment
  // settles it and brings up the question.
  test::ScriptedPrompt prompt([](TPaymentDialogModel&) { return true; });
  int id = 0;
  ASSERT_TRUE(
      handler->Payments().RecordPayment(1, 2024, id, 0, false, false, "", "", QDate(), QDate(), "", 0, 0, false));
  EXPECT_EQ(boxes.Texts(BoxKind::Question),
            QStringList{"Az ügyfél korlátozva/fizetési felszólításban van, azonban tartozását már kiegyenlítette. "
                        "Kívánja megszűntetni a korlátozást/fizetési felszólítást?"});
  EXPECT_EQ(db->Scalar("SELECT status FROM locations WHERE location_id = 7"), "notice");
}

// The recomputed paid amount: each overpayment once, a cash payout of an
// overpayment left out, an overpayment transferred away not subtracted.
TEST_F(PaymentsTest, RecalcInvoicePaidAmount) {
  // Each case starts from one payment of 12000 and adds rows. A paid value of -1 means that there
  // is no paid-amount row left to compare.
  struct Case {
    const char* name;
    int total;
    const char* rows;  // rows added for payment @p of invoice @i; @t the last overpayment
    bool answer;
    int paid;
  } const cases[] = {
      {"two overpayments of one payment", 12000,
       "INSERT INTO inv_main_tulfizetes (client_id, befiz_id, tulfiz_value, tulfiz_dec) VALUES (1, @p, 1000, 0), "
       "(1, @p, 1000, 1000)",
       true, 10000},
      {"a cash payout of the overpayment", 1000,
       "INSERT INTO inv_main_tulfizetes (client_id, befiz_id, tulfiz_value, tulfiz_dec) VALUES (1, @p, 11000, 11000); "
       "INSERT INTO inv_main_befizetes (inv_id, payed_in, kp, tulfiz_id, inv_id_primary_key) "
       "VALUES (1, -11000, 1, @t, @i)",
       true, 1000},
      {"an overpayment transferred away", 12000,
       "INSERT INTO inv_main_tulfizetes (client_id, befiz_id, tulfiz_value, tulfiz_dec) VALUES (1, @p, 2000, 2000); "
       "INSERT INTO tulfiz_jovairas (tulfiz_id, value, status, kind) VALUES (@t, 2000, 'done', 'atvezetes'); "
       "INSERT INTO inv_main_befizetes (inv_id, payed_in, paymode, inv_id_primary_key) VALUES (1, -3000, 8, @i)",
       true, 9000},
      {"capped at the total", 5000, "", true, 5000},
      {"never below 0", 20000,
       "INSERT INTO inv_main_befizetes (inv_id, payed_in, inv_id_primary_key) VALUES (1, -13000, @i)", true, 0},
      {"a negative total is left alone", -5000, "", false, 12000},
      {"no paid amount row", 12000, "DELETE FROM inv_main_extra", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    Client(1);
    InvoiceSpec s;
    s.total = c.total;
    s.paid = 12000;  // and its payment
    const int invoice = Invoice(s);
    const QString payment = db->Scalar("SELECT MAX(id) FROM inv_main_befizetes");
    // The statements are run one by one, and the latest overpayment is looked up anew before each.
    // That way @t in a second statement means the row which the first one has just inserted.
    for (QString sql : QString::fromUtf8(c.rows).split(u';', Qt::SkipEmptyParts)) {
      const QString overpayment = db->Scalar("SELECT IFNULL(MAX(id), 0) FROM inv_main_tulfizetes");
      db->Exec(sql.replace("@p", payment).replace("@i", QString::number(invoice)).replace("@t", overpayment));
    }
    EXPECT_EQ(handler->Payments().RecalcInvoicePaidAmount(invoice), c.answer);
    if (c.paid >= 0) {
      EXPECT_EQ(Paid(invoice), c.paid);
    }
  }
}

TEST_F(PaymentsTest, CanRollBackPaymentAndTheForcedDeletion) {
  // Each change makes the payment fail one condition for a roll-back. Where two rows share the
  // same change, the exportedAllowed setting is what turns the answer.
  struct Case {
    const char* name;
    const char* change;  // on payment @p
    bool exportedAllowed;
    bool answer;
  } const cases[] = {
      {"fresh money", "", false, true},
      {"from an overpayment", "UPDATE inv_main_befizetes SET tulfiz_id = 3 WHERE id = @p", false, false},
      {"through the cash desk", "UPDATE inv_main_befizetes SET kp = 1 WHERE id = @p", false, false},
      {"exported", "UPDATE inv_main_befizetes SET regram_export = 1 WHERE id = @p", false, false},
      {"exported, allowed", "UPDATE inv_main_befizetes SET regram_export = 1 WHERE id = @p", true, true},
      {"handed to accounting", "UPDATE inv_main_befizetes SET konyvelesbe_feladva = NOW() WHERE id = @p", false, false},
      {"transferred since",
       "INSERT INTO inv_main_befizetes (payed_in, paymode, original_trans_befiz_id) VALUES (-5, 8, @p)", false, false},
      {"its overpayment paid out",
       "INSERT INTO inv_main_tulfizetes (client_id, befiz_id, tulfiz_value, tulfiz_dec) VALUES (1, @p, 5, 5); "
       "INSERT INTO tulfiz_jovairas (tulfiz_id, value, status, kind) VALUES (@t, 5, 'done', 'bizonylat')",
       false, false},
      {"no such payment", "DELETE FROM inv_main_befizetes WHERE id = @p", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    Client(1);
    InvoiceSpec s;
    s.paid = 4000;
    const int invoice = Invoice(s);
    const int payment = db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
    Setting("rollback_payments_exported", c.exportedAllowed ? "1" : "0");
    // Split and run one at a time, so that @t can name an overpayment inserted by the statement
    // before it.
    for (QString sql : QString::fromUtf8(c.change).split(u';', Qt::SkipEmptyParts)) {
      const QString overpayment = db->Scalar("SELECT IFNULL(MAX(id), 0) FROM inv_main_tulfizetes");
      db->Exec(sql.replace("@p", QString::number(payment)).replace("@t", overpayment));
    }
    EXPECT_EQ(handler->Payments().CanRollBackPayment(payment), c.answer);
    // A payment that may be rolled back needs no further check here; the rest is about those that
    // may not.
    if (c.answer) continue;
    // What may not be rolled back is not rolled back by RollBackPayment either
    // when its money moved on; the forced deletion only deletes.
    db->Exec(QStringLiteral("INSERT INTO inv_kesedelmi_dijak (client_id, inv_nr, keltdatum, osszeg, befiz_id) "
                            "VALUES (1, 0, '0000-00-00', 5, %1), (1, 9, '2024-05-01', 5, %1)").arg(payment));
    // In these two cases the money has already gone elsewhere, by a transfer or by a payout.
    // RollBackPayment must refuse them itself and not rely on its caller having asked
    // CanRollBackPayment.
    if (QString::fromUtf8(c.name).contains(u"since") || QString::fromUtf8(c.name).contains(u"paid out")) {
      EXPECT_FALSE(handler->Payments().RollBackPayment(payment));
      EXPECT_EQ(Paid(invoice), 4000);
    }
    // The forced deletion succeeds in each refused case, even for the payment that no longer
    // exists, where just its unbilled fee is left to remove.
    EXPECT_EQ(handler->Payments().ForceRollBackPayment(payment), true);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_befizetes WHERE id = %1").arg(payment)), 0);
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT GROUP_CONCAT(inv_nr) FROM inv_kesedelmi_dijak WHERE befiz_id = %1")
                             .arg(payment)),
              "9");
    // The paid amount stays at 4000 although the payment row is gone: the forced deletion does not
    // recompute it, so a caller who needs it corrected has to see to that.
    EXPECT_EQ(Paid(invoice), 4000);
  }
}

TEST_F(PaymentsTest, RepairPaymentLinksFillsTheLinksOfOldRows) {
  Client(1);
  InvoiceSpec s;
  s.location = 4;
  const int invoice = Invoice(s);
  // Two rows as they were written without links: serial and issue date alone. The first fits the
  // invoice and gets its client, key and location; the second has the right serial but the date of
  // another year, so its links stay 0.
  db->Exec("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in) VALUES (1, '2024-01-01', 10), "
           "(1, '2023-01-01', 20)");
  ASSERT_TRUE(handler->Payments().RepairPaymentLinks());
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(CONCAT_WS(':', payed_in, client_id, inv_id_primary_key, location_id) "
                       "ORDER BY id) FROM inv_main_befizetes"),
            QStringLiteral("10:1:%1:4,20:0:0:0").arg(invoice));
  // Without a connection the repair must report failure and not pass as having found nothing to
  // do.
  TMySQLConnection offline;
  TMySQLHandler unconnected(&offline, settings.get());
  EXPECT_FALSE(unconnected.Payments().RepairPaymentLinks());
}

// The texts of a payment reach the database as they stand, or are refused
// with the column named and nothing recorded.
TEST_F(PaymentsTest, HostileTextsOfAPayment) {
  Client(1);
  const int invoice = Invoice({});
  // Shared by reference between the field setters and the save below: a setter changes one text
  // and the save then sends all three, the other two at their harmless values.
  QString comment, unique, document;
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  // Returns a reader for one column of the newest payment. The column name is captured by value,
  // as the reader is called after this lambda has returned.
  const auto stored = [&](const char* column) {
    return [this, column] {
      return Text(QStringLiteral("SELECT %1 FROM inv_main_befizetes ORDER BY id DESC LIMIT 1").arg(column));
    };
  };
  // Four steps by position: reset the texts, save, describe the state, give the last error. The
  // state joins the number of payments and the paid amount, so a refused text that still left a
  // trace in either is noticed.
  test::HostileSave save{
      [&] { comment = "megjegyzés", unique = "K-1", document = "B-1"; },
      [&] {
        // Each save is a new payment of 10 on the same invoice; the newest row is the one to read
        // back.
        int id = 0;
        return handler->Payments().RecordPayment(1, 2024, id, 10, false, true, comment, unique, QDate(2024, 4, 2),
                                                 QDate(), document, 0, 0, true);
      },
      [&] { return QStringLiteral("%1 %2").arg(Count("SELECT COUNT(*) FROM inv_main_befizetes")).arg(Paid(invoice)); },
      [&] { return conn.LastError(); }};
  test::ExpectHostileRoundTrip(
      save, {test::ColumnField("comment", scalar, "inv_main_befizetes", "comment",
                               [&](const QString& t) { comment = t; }, stored("comment")),
             test::ColumnField("unique id", scalar, "inv_main_befizetes", "unique_id",
                               [&](const QString& t) { unique = t; }, stored("unique_id")),
             test::ColumnField("document number", scalar, "inv_main_befizetes", "bizonylatszam",
                               [&](const QString& t) { document = t; }, stored("bizonylatszam"))});
}

// A handler paying an invoice its own transaction has just written, as the
// finalisation does: on the facts it wrote, its row not read back.
class TFreshPayments : public TMySQLHandler {
 public:
  TFreshPayments(TMySQLConnection* c, TSystemSettings* s) : TMySQLHandler(c, s) {}
  using TFreshInvoice = TPayments::TFreshInvoice;
  // The facts must be known before the row can be asked for, and are forgotten afterwards on
  // success and failure alike, so that a later payment does not work from them. Without a row
  // nothing is recorded and the result is false.
  bool PayFresh(const TFreshInvoice& invoice, int amount, bool cash) {
    TPayments& payments = Payments();
    payments.KnowFreshInvoice(invoice);
    const auto row = payments.FreshInvoicePayIn(invoice.invoiceId);
    int id = 0;
    const bool ok = row && payments.RecordPaymentOn(*row, id, amount, cash, true, QString(), QString(),
                                                    QDate(2024, 4, 2), QDate(), QString(), 0, 0, true) &&
                    id > 0;
    payments.ForgetFreshInvoice();
    return ok;
  }
};

// A cash payment on an invoice paid as it was written keeps the receipt and
// the notice the read path gives: the receipt names the invoice's client,
// payer and number, the notice goes to its contract's addresses and the
// payer's (one equal to an earlier one once). With a second company's invoice
// of the same serial and year issued first, they are still the paid
// invoice's own.
TEST_F(PaymentsTest, AnInvoicePaidAsWrittenGetsTheReceiptAndNoticeOfItsOwnRow) {
  // The first case sets the standard through the ordinary read path; the other two must give the
  // same receipt, addresses and log text from the facts handed over.
  struct Case {
    const char* name;
    bool fresh, shared;
  } const cases[] = {
      {"read back", false, false}, {"as written", true, false}, {"as written, serial shared", true, true}};
  Setting("SendMailMode", "1");
  // Lives across the cases, so facts left behind by one payment would show up in the next.
  TFreshPayments payer(&conn, settings.get());  // on the test's connection, which its end closes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    Client(1);
    Client(2, QStringLiteral("Nagy Béla"));
    db->Exec("UPDATE clients SET com_email = IF(id = 1, 'anna@pelda.hu', 'bela@pelda.hu')");
    db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, username) VALUES (7, 1, 'SZ-7', 'anna7'), "
             "(8, 2, 'SZ-8', 'bela8')");
    db->Exec("INSERT INTO email (location_id, email_address) VALUES (7, 'a@pelda.hu, b@pelda.hu'), "
             "(7, 'ANNA@pelda.hu'), (7, 'a@pelda.hu, b@pelda.hu'), (8, 'c@pelda.hu')");
    if (c.shared) {
      InvoiceSpec other;
      other.payer = 2;
      other.company = 2;
      other.location = 8;
      other.numberText = "B-2024/000001";
      Invoice(other);
      // Runs before the own invoice is made, so it renames the client on the other company's
      // header alone.
      db->Exec("UPDATE inv_main_header SET client_name = 'Nagy Béla'");
    }
    InvoiceSpec s;
    s.total = 4000;
    s.company = 1;
    s.location = 7;
    s.numberText = "A-2024/000001";
    const int invoice = Invoice(s);
    if (c.fresh) {
      // These facts are given by position and have to agree with the invoice made above, since the
      // row is not read back to correct them.
      ASSERT_TRUE(payer.PayFresh({invoice, 0, 4000, 1, 1, 7, false, QDate(2024, 3, 1), QDate(2024, 3, 15),
                                  "Kiss Anna", "1111 Budapest", "Fő u. 1.", "A-2024/000001"},
                                 4000, true))
          << conn.LastError().toStdString();
    } else {
      ASSERT_GT(Pay(1, 2024, 4000, true), 0);
    }
    // Both serials are 1 in the shared case, so the number text and the client's name are what
    // show whether the receipt followed the right invoice.
    EXPECT_EQ(Text("SELECT CONCAT_WS('|', client_name, befiz_azon, nyugta_szla_kod, sum) FROM inv_main_header "
                   "WHERE inv_type = 1"),
              "Kiss Anna|1|A-2024/000001|4000");
    EXPECT_EQ(Paid(invoice), 4000);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(email_to) FROM email_outbox"),
              "a@pelda.hu,b@pelda.hu,ANNA@pelda.hu");
    EXPECT_TRUE(Text("SELECT text FROM email_outbox").contains("<b>A-2024/000001</b> számlaszámú"));
    EXPECT_EQ(Text("SELECT CONCAT_WS('|', level, location_id, msg) FROM logs"),
              "notice|7| anna7 ügyfél A-2024/000001 számú számlájához befizetés lett rögzítve (4000 Ft, szerz. szám: "
              "SZ-7), rögzítette: kovacs");
  }
}

// A notice known only by its invoice's number (a payout's): the contract and
// addresses are the payer's own, never another payer's invoice of the same
// number that another company issued first.
TEST_F(PaymentsTest, ANoticeByNumberNamesThePayersOwnContract) {
  Setting("SendMailMode", "1");
  Client(1);
  Client(2, QStringLiteral("Nagy Béla"));
  db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, username) VALUES (7, 1, 'SZ-7', 'anna7'), "
           "(8, 2, 'SZ-8', 'bela8')");
  db->Exec("INSERT INTO email (location_id, email_address) VALUES (7, 'a@pelda.hu'), (8, 'c@pelda.hu')");
  // Made first, with the same serial and year as the payer's own invoice below, so a search by
  // number that ignores the payer would reach contract 8 and its address.
  InvoiceSpec other;
  other.payer = 2;
  other.company = 2;
  other.location = 8;
  Invoice(other);
  InvoiceSpec own;
  own.location = 7;
  Invoice(own);
  const int before = Balance(1), otherBefore = Balance(2);
  // The notice is sent on its own, with the payer, serial and year as its only hold on the
  // invoice. The unchanged balances below show that telling of a payout books nothing.
  handler->Payments().SendPaymentNotice(1, 1, 2024, -400, 0, 0, QStringLiteral("Kiss Anna"), QDate(2024, 4, 2));
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(email_to) FROM email_outbox"), "a@pelda.hu");
  EXPECT_EQ(Text("SELECT CONCAT_WS('|', level, location_id) FROM logs"), "notice|7");
  EXPECT_TRUE(Text("SELECT msg FROM logs").contains("szerz. szám: SZ-7")) << Text("SELECT msg FROM logs").toStdString();
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(Balance(2), otherBefore);
}

// The notice of a kept payment, by SendMailMode: 0 the client and the
// administrators, 1 the client, 2 the administrators, anything else nobody;
// a payment that is not kept sends none.
TEST_F(PaymentsTest, APaymentNoticeGoesToWhomSendMailModeNames) {
  struct Case { const char* mode; const char* to; } const cases[] = {
      {"0", "anna@pelda.hu,admin@pelda.hu"}, {"1", "anna@pelda.hu"}, {"2", "admin@pelda.hu"}, {"3", ""}, {"-1", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ClearTables();
    Setting("SendMailMode", c.mode);
    Client(1);
    db->Exec("UPDATE clients SET com_email = 'anna@pelda.hu' WHERE id = 1");
    // The group and the active user in it are what give the administrators' modes an address; the
    // client's address comes from the update above.
    db->Exec("INSERT INTO groups (group_id, group_rights) VALUES (1, 'abX')");
    db->Exec("INSERT INTO users (user_id, username, email, group_id, status) VALUES (5, 'kovacs', 'admin@pelda.hu', 1, "
             "'active')");
    db->Exec("INSERT INTO locations (location_id, client_id, ctr_nr, username) VALUES (7, 1, 'SZ-7', 'anna7')");
    InvoiceSpec s;
    s.total = 4000;
    s.location = 7;
    s.numberText = "A-2024/000001";
    Invoice(s);
    ASSERT_GT(Pay(1, 2024, 2500), 0);
    // Read in the order of the outbox, so mode 0 also fixes that the client comes before the
    // administrator. For an unknown mode the list is empty.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(email_to) FROM email_outbox"), c.to);
    // A payment without recipients leaves no log row either, so there is nothing more to compare
    // for these modes.
    if (!*c.to) {
      EXPECT_EQ(Count("SELECT COUNT(*) FROM logs"), 0);
      continue;
    }
    // As stored (a read through the program decodes the reference).
    EXPECT_EQ(db->Scalar("SELECT CONCAT_WS('|', subject, type, status) FROM email_outbox"),
              "Értesítés befizetésr&#337;l|payin|send");
    // 2500 of 4000 leaves a debt of 1500, and with no other invoice the balance is -1500. A
    // balance read before the payment was booked would say -4000.
    const QString body = Text("SELECT text FROM email_outbox");
    EXPECT_TRUE(
        body.contains("<b>A-2024/000001</b> számlaszámú számlájára 2024.04.02-i napon <b>2500 Ft befizetést</b>"))
        << body.toStdString();
    EXPECT_TRUE(body.contains("tartozás: 1500 Ft.")) << body.toStdString();
    EXPECT_TRUE(body.contains("egyenlege: -1500 Ft.")) << body.toStdString();  // the balance after the payment
    EXPECT_EQ(Text("SELECT CONCAT_WS('|', level, location_id, msg) FROM logs"),
              "notice|7| anna7 ügyfél A-2024/000001 számú számlájához befizetés lett rögzítve (2500 Ft, szerz. szám: "
              "SZ-7), rögzítette: kovacs");
  }
  // Not kept, so not told.
  db->Exec("DELETE FROM email_outbox");
  db->Exec("DELETE FROM logs");
  Setting("SendMailMode", "0");
  // The last case left 1500 open, so 9000 must produce an overpayment and run into this trigger.
  // Mode 0 would send to both recipients, hence an empty outbox and log show that the notice went
  // with the failed payment.
  db->Exec("CREATE TRIGGER overpayment_fail BEFORE INSERT ON inv_main_tulfizetes FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no overpayment'");
  int id = 0;
  EXPECT_FALSE(handler->Payments().RecordPayment(1, 2024, id, 9000, false, true, "", "", QDate(2024, 4, 2), QDate(), "",
                                                 0, 0, true));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM email_outbox"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM logs"), 0);
  db->Exec("DROP TRIGGER overpayment_fail");
}

}  // namespace
