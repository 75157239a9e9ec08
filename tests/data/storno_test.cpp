// Storno and credit invoices on the real server. Money must balance: a storno
// raises the payer's balance by exactly the cancelled invoice's sum, whether it
// was unpaid, partly paid or paid (its payments become overpayments), and a
// failure half-way leaves nothing behind (no document, no serial used, no
// mark, no stock, fee or payment moved, the pending document kept).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/DataContext.h"
#include "data/invoices/Storno.h"
#include "data/payments/PayerLocks.h"
#include "data/payments/PaymentTransfers.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/RaceGate.h"

using namespace ledvik;

namespace {

constexpr int kPayer = 1;
constexpr int kCatalogue = 950;

// The operator at the two dialogs: each answer edits the model and says OK or not.
class ScriptedStornoPrompt : public TStornoPrompt {
 public:
  ScriptedStornoPrompt() { FPrevious = SetStornoPrompt(this); }
  ~ScriptedStornoPrompt() override { SetStornoPrompt(FPrevious); }
  bool AskDates(TStornoDates& d) override {
    ++datesAsked;
    seenDates = d;
    return dates ? dates(d) : false;
  }
  bool AskComment(TStornoComment& c) override {
    ++commentAsked;
    seenComment = c;
    return comment ? comment(c) : false;
  }
  std::function<bool(TStornoDates&)> dates;
  std::function<bool(TStornoComment&)> comment;
  int datesAsked = 0, commentAsked = 0;
  TStornoDates seenDates;
  TStornoComment seenComment;

 private:
  TStornoPrompt* FPrevious = nullptr;
};

class StornoTest : public test::PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Fresh();
  }
  // Empty account, issued and pending tables, the payer, a catalogue item of
  // 10 in stock and the invoice counter at 100.
  void Fresh() {
    ClearTables();
    for (const char* t : {"inv_header_items", "inv_cache_web", "inv_cache_items_web", "inv_services_once"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("DROP TRIGGER IF EXISTS storno_fail");
    db->Exec(Sql("DELETE FROM inv_cache_extra_items WHERE id = %1", {kCatalogue}).text());
    db->Exec(Sql("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, comment, "
                 "tipus, darab) VALUES (%1, 'Router', 0, 27, '77.11', 'db', 0, '', 0, 10)",
                 {kCatalogue})
                 .text());
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    Setting("SzolgCount", "2");
    Setting("SzolgFizHat", "8");
    Setting("storno_cache", "0");
    Setting("storno_invoice_exported", "0");
    Client(kPayer);
  }
  void TearDown() override {
    db->Exec("DROP TRIGGER IF EXISTS storno_fail");
    PaymentTest::TearDown();
  }
  // Invoice 40 of 2024 over total (paid as given) with a package line and a
  // line of three routers, a late fee and a one-off item it billed.
  int Issued(int total, int paid, const QString& sumText = QStringLiteral("tizenkétezer-háromszáz")) {
    test::InvoiceSpec spec;
    spec.payer = kPayer;
    spec.serial = 40;
    spec.total = total;
    spec.paid = paid;
    spec.numberText = QStringLiteral("2024/000040");
    const int id = Invoice(spec);
    EXPECT_TRUE(conn.Execute(Sql("UPDATE inv_main_header SET sumtext = %1, paymode = 0, szolgdatum = '2024-02-28', "
                                 "kerekites = 0.4, comment = 'eredeti' WHERE inv_id = %2",
                                 {SqlText(sumText), id})));
    const double routers = total > 0 ? 3000 : -3000;
    db->Exec(Sql("INSERT INTO inv_header_items (inv_id, szj, nev, mennyiseg, egysegar, kedvezmeny, netto, afakulcs, "
                 "afaosszeg, brutto, tetel_id, package_id) VALUES "
                 "(%1, '61.10', 'Net', '1 hó', '7 322,83 Ft/hó', '-', %2, 27, %3, %4, 0, 50), "
                 "(%1, '77.11', 'Router', '3 db', '1 000 Ft/db', '-', %5, 27, %6, %7, %8, 0)",
                 {id, SqlAmount((total - routers * 1.27) / 1.27), SqlAmount((total - routers * 1.27) / 1.27 * 0.27),
                  SqlAmount(total - routers * 1.27), SqlAmount(routers), SqlAmount(routers * 0.27),
                  SqlAmount(routers * 1.27), kCatalogue})
                 .text());
    db->Exec(Sql("INSERT INTO inv_kesedelmi_dijak (client_id, inv_nr, keltdatum, osszeg, flag, keso_inv_nr, "
                 "keso_keltdatum) VALUES (%1, 40, '2024-03-01', 150, 0, 12, '2024-01-05')",
                 {kPayer})
                 .text());
    db->Exec(Sql("INSERT INTO inv_services_once (location_id, tetel_id, cnt, inv_cache_id, inv_id) "
                 "VALUES (0, %1, 1, 9, %2)",
                 {kCatalogue, id})
                 .text());
    return id;
  }
  static QString ThisYear() { return QString::number(QDate::currentDate().year()); }
  int Counter() { return Count("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"); }
  int Stock() { return Count("SELECT darab FROM inv_cache_extra_items WHERE id = 950"); }
  QString New(const char* column) {
    return Text(QStringLiteral("SELECT %1 FROM inv_main_header WHERE inv_nr = 101").arg(QLatin1String(column)));
  }
  bool FeeReleased() {
    return Count("SELECT COUNT(*) FROM inv_kesedelmi_dijak WHERE IFNULL(inv_nr, 0) = 0 AND (keltdatum IS NULL OR "
                 "keltdatum = '0000-00-00') AND flag = 0 AND keso_inv_nr = 12") == 1;
  }
  bool OnceReleased() { return Count("SELECT COUNT(*) FROM inv_services_once WHERE inv_id = 0 AND inv_cache_id = 0") == 1; }
  int Storno(int& newId, bool credit = false, const QString& comment = QStringLiteral("hibás számla")) {
    return handler->Storno().StornoInvoice(40, 2024, newId, credit, comment);
  }
};

struct CanCase {
  int storno, stornozott, regram;
  const char* handedOver;
  bool exportedAllowed;
  bool can;
};

TEST_F(StornoTest, CanStornoOnlyALiveInvoiceNotYetExported) {
  const CanCase cases[] = {
      {0, 0, 0, "0000-00-00 00:00:00", false, true},  {1, 0, 0, "0000-00-00 00:00:00", false, false},
      {0, 1, 0, "0000-00-00 00:00:00", false, false}, {0, 0, 1, "0000-00-00 00:00:00", false, false},
      {0, 0, 0, "2024-03-10 10:00:00", false, false}, {0, 0, 1, "2024-03-10 10:00:00", true, true},
  };
  const int id = Issued(12300, 0);
  for (const CanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.storno << c.stornozott << c.regram << " " << c.handedOver);
    db->Exec(Sql("UPDATE inv_main_header SET storno = %1, stornozott = %2, regram_export = %3, "
                 "konyvelesbe_feladva = %4 WHERE inv_id = %5",
                 {c.storno, c.stornozott, c.regram, SqlText(c.handedOver), id})
                 .text());
    Setting("storno_invoice_exported", c.exportedAllowed ? "1" : "0");
    EXPECT_EQ(handler->Storno().CanStorno(id), c.can);
  }
  EXPECT_FALSE(handler->Storno().CanStorno(id + 1000));  // no such invoice
}

struct PaidCase {
  int paid;
  int overpayment;  // made from the payments
};

// Another company's counter also gave 2024/40, to another payer: by number
// nothing is made, by id the chosen invoice is cancelled and only its payer's
// balance moves.
TEST_F(StornoTest, TwoCompaniesSharingASerialAreStornoedByIdOnly) {
  ScriptedStornoPrompt prompt;
  const int own = Issued(12300, 0);
  Client(2, QStringLiteral("Nagy Béla"));
  test::InvoiceSpec spec;
  spec.payer = 2;
  spec.serial = 40;
  spec.total = 5000;
  spec.company = 2;
  const int other = Invoice(spec);
  // The other payer's late fee, billed on its invoice of the same number and day.
  db->Exec("INSERT INTO inv_kesedelmi_dijak (client_id, inv_nr, keltdatum, osszeg, flag, keso_inv_nr, keso_keltdatum) "
           "VALUES (2, 40, '2024-03-01', 90, 0, 13, '2024-01-05')");
  db->Exec(QStringLiteral("UPDATE inv_main_header SET konyvelesbe_feladva = '2024-03-10 10:00:00' WHERE inv_id = %1")
               .arg(other));
  EXPECT_TRUE(handler->Storno().CanStorno(own));
  EXPECT_FALSE(handler->Storno().CanStorno(other));  // handed to accounting
  const int before[] = {Balance(kPayer), Balance(2)};
  int newId = 0;
  EXPECT_FALSE(Storno(newId));
  EXPECT_EQ(Counter(), 100);
  EXPECT_EQ(Balance(kPayer), before[0]);
  EXPECT_EQ(Balance(2), before[1]);
  ASSERT_TRUE(handler->Storno().StornoInvoiceOf(own, newId, false, QStringLiteral("hibás számla")))
      << conn.LastError().toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT stornozott FROM inv_main_header WHERE inv_id = %1").arg(own)), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT stornozott FROM inv_main_header WHERE inv_id = %1").arg(other)), 0);
  EXPECT_EQ(Balance(kPayer), before[0] + 12300);
  EXPECT_EQ(Balance(2), before[1]);
  EXPECT_TRUE(FeeReleased());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_kesedelmi_dijak WHERE client_id = 2 AND inv_nr = 40 AND "
                  "keltdatum = '2024-03-01'"),
            1);
  EXPECT_FALSE(handler->Storno().CanStorno(own));
}

// One payer holds two companies' invoices 2024/40 of one day, each with the
// late fee it billed (the fee rows name the billing invoice by number, day
// and payer only): a storno releases the fees its own lines billed, no other.
TEST_F(StornoTest, AStornoReleasesOnlyTheLateFeesOfItsOwnLines) {
  ScriptedStornoPrompt prompt;
  test::InvoiceSpec spec;
  spec.payer = kPayer;
  spec.serial = 40;
  spec.total = 5000;
  spec.company = 2;
  db->Exec("REPLACE INTO inv_companies (id, serv_prefix, serv_inv_id_counter) VALUES (2, 'B', 500)");
  const int other = Invoice(spec);
  const int own = Issued(12300, 0);  // billed the fee for 2024/000012
  auto feeLine = [&](int invoice, const char* late, int amount) {
    EXPECT_TRUE(conn.Execute(Sql("INSERT INTO inv_header_items (inv_id, nev, mennyiseg, netto, afakulcs, afaosszeg, "
                                 "brutto, package_id) VALUES (%1, %2, '1 db', %3, 0, 0, %3, -7)",
                                 {invoice, SqlText(QStringLiteral("Késedelmi kamat \r\n(") + late + u')'), amount})));
  };
  feeLine(own, "2024/000012", 150);
  feeLine(other, "2024/000013", 90);
  db->Exec(Sql("INSERT INTO inv_kesedelmi_dijak (client_id, inv_nr, keltdatum, osszeg, flag, keso_inv_nr, "
               "keso_keltdatum) VALUES (%1, 40, '2024-03-01', 90, 0, 13, '2024-01-07')",
               {kPayer})
               .text());
  const QString otherFeeBilled = QStringLiteral(
      "SELECT COUNT(*) FROM inv_kesedelmi_dijak WHERE keso_inv_nr = 13 AND inv_nr = 40 AND keltdatum = '2024-03-01'");
  const int before = Balance(kPayer);
  int newId = 0;
  ASSERT_TRUE(handler->Storno().StornoInvoiceOf(own, newId, false, QStringLiteral("hibás számla")))
      << conn.LastError().toStdString();
  EXPECT_EQ(Balance(kPayer), before + 12300);
  EXPECT_TRUE(FeeReleased());
  EXPECT_EQ(Count(otherFeeBilled), 1);
  // The other one cancelled too: no live invoice of the number is left, its fee goes.
  ASSERT_TRUE(handler->Storno().StornoInvoiceOf(other, newId, false, QStringLiteral("hibás számla")))
      << conn.LastError().toStdString();
  EXPECT_EQ(Balance(kPayer), before + 12300 + 5000);
  EXPECT_EQ(Count(otherFeeBilled), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_kesedelmi_dijak WHERE inv_nr = 0 AND flag = 0"), 2);
}

TEST_F(StornoTest, StornoRaisesTheBalanceByTheSumAndUndoesTheInvoice) {
  const PaidCase cases[] = {{0, 0}, {5000, 5000}, {12300, 12300}};
  for (const PaidCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "paid " << c.paid);
    Fresh();
    ScriptedStornoPrompt prompt;
    const int cancelled = Issued(12300, c.paid);
    const int before = Balance(kPayer);
    int newId = 0;
    ASSERT_TRUE(Storno(newId)) << conn.LastError().toStdString();
    EXPECT_EQ(newId, Count("SELECT inv_id FROM inv_main_header WHERE inv_nr = 101"));
    EXPECT_EQ(Counter(), 101);
    EXPECT_EQ(New("sum").toInt(), -12300);
    EXPECT_EQ(New("sumtext"), QStringLiteral("minusz tizenkétezer-háromszáz"));
    EXPECT_EQ(New("CONCAT(storno, korrekcios, omit)"), "100");
    EXPECT_EQ(New("storno_code").toInt(), 40);
    EXPECT_EQ(New("storno_datum"), "2024-03-01");
    EXPECT_EQ(New("original_stornozott_inv_id").toInt(), cancelled);
    EXPECT_NEAR(New("kerekites").toDouble(), -0.4, 0.001);
    EXPECT_EQ(New("keltdatum"), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(New("szolgdatum"), "2024-02-28");  // a storno keeps the performance date
    EXPECT_EQ(New("fizhatdatum"), QDate::currentDate().addDays(8).toString(Qt::ISODate));
    EXPECT_EQ(New("comment"), QStringLiteral("hibás számla"));
    EXPECT_EQ(prompt.commentAsked + prompt.datesAsked, 0);  // a comment given, a storno: no dialog
    EXPECT_EQ(New("szamlaszam"), ThisYear() + QStringLiteral("/000101"));
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(egysegar, '|', ROUND(netto), '|', ROUND(afaosszeg), "
                                  "'|', ROUND(brutto)) ORDER BY inv_item_id SEPARATOR ';') FROM inv_header_items "
                                  "WHERE inv_id = %1")
                       .arg(newId)),
              QStringLiteral("-7 322,83 Ft/hó|-6685|-1805|-8490;-1 000 Ft/db|-3000|-810|-3810"));
    EXPECT_EQ(Stock(), 13);  // the three routers back in stock
    EXPECT_EQ(Count(QStringLiteral("SELECT stornozott FROM inv_main_header WHERE inv_id = %1").arg(cancelled)), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT CONCAT(print_count, print_max, payed_in) FROM inv_main_extra "
                                   "WHERE inv_main_id = %1")
                        .arg(newId)),
              20);
    EXPECT_TRUE(FeeReleased());
    EXPECT_TRUE(OnceReleased());
    EXPECT_EQ(Unused(kPayer), c.overpayment);
    EXPECT_EQ(Balance(kPayer), before + 12300);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(msg) FROM logs WHERE program = 'chng_invoice'"),
              QStringLiteral("Számla stornózva (") + ThisYear() + QStringLiteral(" / 000101, eredeti számla: 2024/000040)"));
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(data) FROM ledvik_logs WHERE data LIKE '%invoice created%'"),
              QStringLiteral("storno invoice created (") + ThisYear() + QStringLiteral("/000101)"));
    EXPECT_FALSE(handler->Storno().CanStorno(cancelled));
  }
}

// The storno is dated by the data context's clock, not the machine's: a run
// with a fixed clock gets that day's issue and due dates, that year's number
// and, for the payments it turns into an overpayment, that day's overpayment.
TEST_F(StornoTest, TheStornoIsDatedByTheContextsClock) {
  ScriptedStornoPrompt prompt;
  handler->DataContext().SetClock([] { return QDateTime(QDate(2025, 1, 3), QTime(9, 30)); });
  Issued(12300, 5000);
  int newId = 0;
  ASSERT_TRUE(Storno(newId)) << conn.LastError().toStdString();
  EXPECT_EQ(New("CONCAT(keltdatum, '|', fizhatdatum, '|', szamlaszam, '|', inv_year_nr)"),
            "2025-01-03|2025-01-11|2025/000101|2025");
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(datum) FROM inv_main_tulfizetes"), "2025-01-03");
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(msg) FROM logs WHERE program = 'chng_invoice'"),
            QStringLiteral("Számla stornózva (2025 / 000101, eredeti számla: 2024/000040)"));
}

TEST_F(StornoTest, APaymentPartlyAnOverpaymentAddsOnlyTheRest) {
  const int cancelled = Issued(10000, 10000);
  db->Exec("UPDATE inv_main_befizetes SET payed_in = 12000");
  const int payment = Count("SELECT MAX(id) FROM inv_main_befizetes");
  db->Exec(Sql("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, "
               "datum) VALUES (%1, 40, '2024-03-01', %2, 2000, 0, '2024-03-05')",
               {kPayer, payment})
               .text());
  const int before = Balance(kPayer);
  int newId = 0;
  ASSERT_TRUE(Storno(newId)) << conn.LastError().toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_tulfizetes WHERE befiz_id = %1 AND tulfiz_value = "
                                 "10000 AND inv_nr = 40 AND keltdatum = '2024-03-01'")
                      .arg(payment)),
            1);
  EXPECT_EQ(Unused(kPayer), 12000);
  EXPECT_EQ(Balance(kPayer), before + 10000);
  EXPECT_EQ(Count(QStringLiteral("SELECT stornozott FROM inv_main_header WHERE inv_id = %1").arg(cancelled)), 1);
}

// A credit asks for its dates and comment, corrects the invoice instead of
// cancelling it and books the correction onto it; a negative original is
// always cancelled by a credit of the other sign.
TEST_F(StornoTest, CreditsBookTheCorrectionAndNegativeOriginalsBecomeCredits) {
  struct Case {
    int total;
    bool credit;
    const char* sumText;
    const char* newSumText;
    int balanceChange;
  };
  const Case cases[] = {
      {12300, true, "tizenkétezer-háromszáz", "minusz tizenkétezer-háromszáz", 12300},
      {-12300, false, "minusz tizenkétezer-háromszáz", "tizenkétezer-háromszáz", -12300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    Fresh();
    ScriptedStornoPrompt prompt;
    prompt.dates = [](TStornoDates& d) {
      d.fulfilment = QDate(2024, 3, 20);
      d.due = QDate(2024, 3, 30);
      return true;
    };
    prompt.comment = [](TStornoComment& t) {
      t.text += QStringLiteral(" - javítva");
      return true;
    };
    const int cancelled = Issued(c.total, 0, QString::fromUtf8(c.sumText));
    if (c.total < 0) db->Exec(Sql("UPDATE inv_main_header SET omit = 1 WHERE inv_id = %1", {cancelled}).text());
    const int before = Balance(kPayer);
    int newId = 0;
    ASSERT_TRUE(Storno(newId, c.credit, QString())) << conn.LastError().toStdString();
    EXPECT_EQ(New("sum").toInt(), -c.total);
    EXPECT_EQ(New("sumtext"), QString::fromUtf8(c.newSumText));
    EXPECT_EQ(New("CONCAT(storno, korrekcios, omit)"), "010");
    EXPECT_EQ(New("szolgdatum"), "2024-03-20");
    EXPECT_EQ(New("fizhatdatum"), "2024-03-30");
    EXPECT_EQ(New("comment"), QStringLiteral("eredeti - javítva"));
    EXPECT_EQ(prompt.seenComment.caption, QStringLiteral("Megjegyzés a jóváíró számlához"));
    EXPECT_EQ(prompt.seenDates.issueLabel, "2024.03.01");
    EXPECT_EQ(prompt.seenDates.dueLabel, QStringLiteral("(eredeti számlán: 2024.03.15)"));
    EXPECT_EQ(prompt.seenDates.fulfilment, QDate::currentDate());
    EXPECT_EQ(Count(QStringLiteral("SELECT CONCAT(stornozott, korrekciozott) FROM inv_main_header WHERE inv_id = %1")
                        .arg(cancelled)),
              1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_befizetes WHERE paymode = 10 AND "
                                   "inv_id_primary_key = %1 AND korrekcios_inv_id = %2")
                        .arg(cancelled)
                        .arg(newId)),
              c.total > 0 ? 1 : 0);
    EXPECT_EQ(Balance(kPayer), before + c.balanceChange);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(data) FROM ledvik_logs WHERE data LIKE '%invoice created%'"),
              QStringLiteral("jovairo invoice created (") + ThisYear() + QStringLiteral("/000101)"));
  }
}

// With storno_cache the document waits with serial 0 and changes nothing;
// finalising it draws the serial and does everything the direct way does.
TEST_F(StornoTest, PendingStornoChangesNothingUntilFinalised) {
  Setting("storno_cache", "1");
  ScriptedStornoPrompt prompt;
  prompt.comment = [](TStornoComment&) { return true; };
  const int cancelled = Issued(12300, 12300);
  const int before = Balance(kPayer);
  int webId = 0;
  ASSERT_TRUE(Storno(webId)) << conn.LastError().toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_web WHERE inv_id = %1 AND inv_nr = 0 AND "
                                 "sum = -12300 AND storno = 1")
                        .arg(webId)),
            1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_cache_items_web WHERE inv_id = %1").arg(webId)), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header"), 1);
  EXPECT_EQ(Counter(), 100);
  EXPECT_EQ(Stock(), 10);
  EXPECT_EQ(Count("SELECT stornozott FROM inv_main_header"), 0);
  EXPECT_FALSE(FeeReleased());
  EXPECT_EQ(Balance(kPayer), before);

  std::vector<std::unique_ptr<TInvoice>> pending;
  ASSERT_TRUE(handler->Storno().LoadPendingStornoInvoices(pending, 0));
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]->ItemCount(), 2);
  const int id = handler->Storno().FinalizeStornoFromCache(*pending[0]);
  ASSERT_GT(id, 0) << conn.LastError().toStdString();
  EXPECT_EQ(prompt.commentAsked, 1);
  EXPECT_EQ(prompt.seenComment.text, QStringLiteral("hibás számla"));
  EXPECT_EQ(New("inv_id").toInt(), id);
  EXPECT_EQ(New("sum").toInt(), -12300);
  EXPECT_EQ(New("storno_datum"), "2024-03-01");
  EXPECT_EQ(Counter(), 101);
  EXPECT_EQ(Stock(), 13);
  EXPECT_EQ(Count(QStringLiteral("SELECT stornozott FROM inv_main_header WHERE inv_id = %1").arg(cancelled)), 1);
  EXPECT_TRUE(FeeReleased());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_web") + Count("SELECT COUNT(*) FROM inv_cache_items_web"), 0);
  EXPECT_EQ(Unused(kPayer), 12300);
  EXPECT_EQ(Balance(kPayer), before + 12300);
  // The same pending document issued again cancels nothing twice.
  EXPECT_LT(handler->Storno().FinalizeStornoFromCache(*pending[0]), 0);
  EXPECT_EQ(Counter(), 101);
}

// What another copy of the program needs of the settings for a storno.
const QStringList kCopiedSettings{"SendMailMode", "isp_name_id", "SzolgCount", "SzolgFizHat", "storno_cache"};

// One invoice gets one storno or credit, and one pending document: a second
// pending one, the same pending one issued twice, and a storno or credit of
// an invoice cancelled or credited already are refused with their reason,
// before any dialog, changing nothing.
TEST_F(StornoTest, AnInvoiceIsCancelledOrCreditedOnce) {
  for (const bool credit : {false, true}) {
    SCOPED_TRACE(credit ? "credit" : "storno");
    Fresh();
    Setting("storno_cache", "1");
    ScriptedStornoPrompt prompt;
    prompt.comment = [](TStornoComment&) { return true; };
    Issued(12300, 0);
    const int before = Balance(kPayer);
    int webId = 0;
    ASSERT_TRUE(Storno(webId, credit)) << conn.LastError().toStdString();
    const int asked = prompt.commentAsked + prompt.datesAsked;
    for (const bool secondCredit : {false, true}) {
      int second = 0;
      EXPECT_FALSE(Storno(second, secondCredit));
      EXPECT_EQ(second, kStornoRefused);
      EXPECT_EQ(conn.LastError(), kStornoPendingWaits);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_web"), 1);

    // The document as the pane holds it, and again as another pane loaded it.
    std::vector<std::unique_ptr<TInvoice>> pending;
    ASSERT_TRUE(handler->Storno().LoadPendingStornoInvoices(pending, 0));
    ASSERT_TRUE(handler->Storno().LoadPendingStornoInvoices(pending, 0));
    ASSERT_EQ(pending.size(), 2u);
    ASSERT_GT(handler->Storno().FinalizeStornoFromCache(*pending[0]), 0) << conn.LastError().toStdString();
    EXPECT_EQ(Balance(kPayer), before + 12300);
    const int afterIssue = prompt.commentAsked + prompt.datesAsked;
    EXPECT_EQ(handler->Storno().FinalizeStornoFromCache(*pending[0]), kStornoRefused);
    EXPECT_EQ(conn.LastError(), kStornoPendingGone);
    EXPECT_EQ(handler->Storno().FinalizeStornoFromCache(*pending[1]), kStornoRefused);
    EXPECT_EQ(conn.LastError(), kStornoPendingGone);

    for (const char* cache : {"1", "0"})
      for (const bool secondCredit : {false, true}) {
        SCOPED_TRACE(testing::Message() << "storno_cache " << cache << (secondCredit ? " credit" : " storno"));
        Setting("storno_cache", cache);
        int second = 0;
        EXPECT_FALSE(Storno(second, secondCredit));
        EXPECT_EQ(second, kStornoRefused);
        EXPECT_EQ(conn.LastError(), kStornoTwice);
      }
    EXPECT_EQ(prompt.commentAsked + prompt.datesAsked, afterIssue);
    EXPECT_GT(afterIssue, asked);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_web"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE original_stornozott_inv_id > 0"), 1);
    EXPECT_EQ(Counter(), 101);
    EXPECT_EQ(Balance(kPayer), before + 12300);
  }
}

// Two copies issue pending documents of one invoice at the same moment, each
// on its own connection, stopped together before the new header: the same
// document, or two documents of the invoice (one left from before). Either
// way one is issued and the other refused, and the payer's balance moves
// once. The control run, without the locks, issues both documents.
TEST_F(StornoTest, TwoCopiesIssueAnInvoicesPendingDocumentsOnce) {
  for (const bool credit : {false, true}) {
    SCOPED_TRACE(credit ? "credit" : "storno");
    const auto race = [&](bool sameDocument, TLockPolicy policy, int& before) {
      Fresh();
      Setting("storno_cache", "1");
      Issued(12300, 0);
      int webId = 0;
      EXPECT_TRUE(Storno(webId, credit)) << conn.LastError().toStdString();
      if (!sameDocument) {
        // A second document of the invoice, as one made before the refusal was there.
        for (const QString& sql :
             {QStringLiteral("CREATE TABLE web_copy AS SELECT * FROM inv_cache_web WHERE inv_id = %1").arg(webId),
              QStringLiteral("UPDATE web_copy SET inv_id = 0"),
              QStringLiteral("INSERT INTO inv_cache_web SELECT * FROM web_copy"), QStringLiteral("DROP TABLE web_copy"),
              QStringLiteral("CREATE TABLE web_copy AS SELECT * FROM inv_cache_items_web WHERE inv_id = %1").arg(webId),
              QStringLiteral("UPDATE web_copy SET inv_item_id = 0, inv_id = (SELECT MAX(inv_id) FROM inv_cache_web)"),
              QStringLiteral("INSERT INTO inv_cache_items_web SELECT * FROM web_copy"),
              QStringLiteral("DROP TABLE web_copy")})
          db->Exec(sql);
      }
      before = Balance(kPayer);
      std::vector<std::unique_ptr<TInvoice>> documents;
      for (int i = 0; i < (sameDocument ? 2 : 1); ++i)
        EXPECT_TRUE(handler->Storno().LoadPendingStornoInvoices(documents, sameDocument ? webId : 0));
      EXPECT_EQ(documents.size(), 2u);
      if (documents.size() != 2) return -1;
      auto copies = test::RaceCopies(*db, policy, *settings, kCopiedSettings);
      return test::RaceAt(*db, "BEFORE INSERT ON inv_main_header", copies, [&](test::RaceCopy& copy, int i) {
        return copy.handler.Storno().FinalizeStornoFromCache(*documents[size_t(i)]) > 0;
      });
    };
    for (const bool sameDocument : {true, false}) {
      SCOPED_TRACE(sameDocument ? "the same document" : "two documents");
      int before = 0;
      EXPECT_EQ(race(sameDocument, TLockPolicy::Lock, before), 1);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE original_stornozott_inv_id > 0"), 1);
      EXPECT_EQ(Counter(), 101);
      EXPECT_EQ(Balance(kPayer), before + 12300);
    }
    int before = 0;
    EXPECT_EQ(race(false, TLockPolicy::LeaveOut, before), 2) << "the unlocked race went unnoticed";
  }
}

// Two copies put a storno or credit of one invoice into the preview list at
// the same moment: one pending document is made, the other copy is refused.
// The control run, without the lock of the invoice's header, makes two.
TEST_F(StornoTest, TwoCopiesMakeOnePendingDocumentOfAnInvoice) {
  const auto race = [&](TLockPolicy policy) {
    Fresh();
    Setting("storno_cache", "1");
    const int invoice = Issued(12300, 0);
    auto copies = test::RaceCopies(*db, policy, *settings, kCopiedSettings);
    return test::RaceAt(*db, "BEFORE INSERT ON inv_cache_web", copies, [&](test::RaceCopy& copy, int i) {
      int webId = 0;
      return copy.handler.Storno().StornoInvoiceOf(invoice, webId, i == 1, QStringLiteral("hibás")) && webId > 0;
    });
  };
  EXPECT_EQ(race(TLockPolicy::Lock), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_web"), 1);
  EXPECT_EQ(race(TLockPolicy::LeaveOut), 2) << "the unlocked race went unnoticed";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_web"), 2);
}

struct FaultCase {
  bool pending;
  const char* trigger;  // the statement refused half-way
};

// Money a transfer took off the invoice is parked elsewhere: a storno after it
// turns into credit what is still paid on the invoice, and the balance rises
// by the invoice's sum, as after any storno.
TEST_F(StornoTest, AStornoAfterATransferCreditsOnlyWhatIsStillPaid) {
  const struct {
    const char* name;
    int moved;      // of the 9100 paid, moved away by a transfer
    int paidAgain;  // paid on the invoice after the transfer
  } cases[] = {
      {"part of the payment moved away", 6718, 0},
      {"all of it moved away, paid again", 9100, 9100},
      {"all of it moved away, paid again in part", 9100, 4000},
      {"part of it moved away, paid again beyond the rest", 2000, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ScriptedStornoPrompt prompt;
    const int cancelled = Issued(9100, 0);
    const int payment = Pay(40, 2024, 9100);
    ASSERT_EQ(handler->PaymentTransfers().TransferPayment(payment, c.moved, QStringLiteral("másik ügyfélre")),
              kTransferDone)
        << conn.LastError().toStdString();
    if (c.paidAgain > 0) Pay(40, 2024, c.paidAgain);
    const int stillPaid = Paid(cancelled), unused = Unused(kPayer), before = Balance(kPayer);
    ASSERT_EQ(stillPaid, std::min(9100, 9100 - c.moved + c.paidAgain));
    int newId = 0;
    ASSERT_TRUE(Storno(newId)) << conn.LastError().toStdString();
    EXPECT_EQ(Balance(kPayer), before + 9100);
    EXPECT_EQ(Unused(kPayer) - unused, stillPaid);
    EXPECT_EQ(Count("SELECT SUM(trans_sum) FROM inv_main_trans"), c.moved);
  }
}

// A storno books the payer's money, so it takes the payer's lock first: while
// another copy holds it the storno waits, and when the wait runs out it is
// refused as a lock wait and leaves nothing behind; afterwards it goes through.
TEST_F(StornoTest, AStornoWaitsForTheLockOfItsPayer) {
  ScriptedStornoPrompt prompt;
  const int cancelled = Issued(12300, 5000);
  TMySQLConnection other;
  ASSERT_TRUE(test::ConnectTestDatabase(other, *db));
  TSystemSettings otherStore(&other);
  TMySQLHandler otherHandler(&other, &otherStore);
  ASSERT_TRUE(conn.Execute(TSql("SET SESSION innodb_lock_wait_timeout = 1")));
  const int before = Balance(kPayer);
  {
    TTransaction holding(other);
    ASSERT_TRUE(otherHandler.PayerLocks().LockPayer(kPayer)) << other.LastError().toStdString();
    int newId = 0;
    EXPECT_FALSE(Storno(newId));
    EXPECT_TRUE(TPayerLocks::IsLockRefusal(conn.LastError())) << conn.LastError().toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header"), 1);
    EXPECT_EQ(Counter(), 100);
    EXPECT_EQ(Count(QStringLiteral("SELECT stornozott FROM inv_main_header WHERE inv_id = %1").arg(cancelled)), 0);
    EXPECT_EQ(Unused(kPayer), 0);
    EXPECT_EQ(Balance(kPayer), before);
    holding.Rollback();
  }
  int newId = 0;
  ASSERT_TRUE(Storno(newId)) << conn.LastError().toStdString();
  EXPECT_EQ(Balance(kPayer), before + 12300);
  EXPECT_EQ(Unused(kPayer), 5000);
}

TEST_F(StornoTest, FailureHalfWayLeavesNothing) {
  const FaultCase cases[] = {
      {false, "BEFORE INSERT ON inv_header_items"}, {false, "BEFORE INSERT ON inv_main_tulfizetes"},
      {false, "BEFORE INSERT ON inv_main_extra"},             {true, "BEFORE INSERT ON inv_main_tulfizetes"},
      {true, "BEFORE UPDATE ON inv_cache_extra_items"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.trigger);
    Fresh();
    Setting("storno_cache", c.pending ? "1" : "0");
    const int cancelled = Issued(12300, 5000);
    std::vector<std::unique_ptr<TInvoice>> pending;
    if (c.pending) {
      int webId = 0;
      ASSERT_TRUE(Storno(webId));
      ASSERT_TRUE(handler->Storno().LoadPendingStornoInvoices(pending, webId));
      ASSERT_EQ(pending.size(), 1u);
    }
    const int before = Balance(kPayer);
    const int payments = Count("SELECT COUNT(*) FROM inv_main_befizetes");
    db->Exec(QStringLiteral("CREATE TRIGGER storno_fail %1 FOR EACH ROW SIGNAL SQLSTATE '45000' "
                            "SET MESSAGE_TEXT = 'refused'")
                 .arg(QLatin1String(c.trigger)));
    if (c.pending) {
      EXPECT_LT(handler->Storno().FinalizeStornoFromCache(*pending[0]), 0);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_web"), 1);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_items_web"), 2);
    } else {
      int newId = 0;
      EXPECT_FALSE(Storno(newId));
      EXPECT_LE(newId, 0);
    }
    EXPECT_FALSE(conn.LastError().isEmpty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra"), 1);
    EXPECT_EQ(Counter(), 100);
    EXPECT_EQ(Stock(), 10);
    EXPECT_EQ(Count(QStringLiteral("SELECT stornozott FROM inv_main_header WHERE inv_id = %1").arg(cancelled)), 0);
    EXPECT_FALSE(FeeReleased());
    EXPECT_FALSE(OnceReleased());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), payments);
    EXPECT_EQ(Unused(kPayer), 0);
    EXPECT_EQ(Balance(kPayer), before);
    db->Exec("DROP TRIGGER storno_fail");
  }
}

TEST(StornoTexts, QuantityAndPriceTexts) {
  const std::pair<const char*, int> quantities[] = {{"3 db", 3}, {"1 hó", 1}, {"10 nap", 10}, {"-", 0}, {"", 0},
                                                    {"12", 12}};
  for (const auto& [text, n] : quantities) EXPECT_EQ(LeadingQuantity(QString::fromUtf8(text)), n) << text;
  const std::pair<const char*, const char*> prices[] = {
      {"1 000 Ft/db", "-1 000 Ft/db"}, {"-300 Ft", "300 Ft"}, {"--5", "-5"}, {"", "-"}};
  for (const auto& [text, negated] : prices)
    EXPECT_EQ(NegatedPriceText(QString::fromUtf8(text)), QString::fromUtf8(negated)) << text;
}

}  // namespace
