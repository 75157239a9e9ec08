// The account page's transfers, storno, credit note and copy offscreen on a
// real server. A payment moved into the transfers list and dropped onto
// another client's invoice moves the money between the two balances once; a
// drop that is refused, that fails half-way or that another copy was first
// to leaves nothing. A storno keeps to the day limit and the rights, waits in
// the preview list with storno_cache, and prints its new invoice otherwise.
#include "accounts/AccountInvoiceActions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <atomic>
#include <barrier>
#include <thread>

#include "accounts/AccountPayments.h"
#include "accounts/AtvezetesFelvetelForm.h"
#include "accounts/AtvezetesekForm.h"
#include "data/payments/PaymentTransfers.h"
#include "platform/report/ReportPainter.h"
#include "tests/accounts/AccountPageFixture.h"
#include "tests/support/ClientThreads.h"
#include "tests/support/PdfText.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

using test::UpdateCounter;

const QString kFailed = QStringLiteral("Hiba történt a művelet során!");
const QString kRefused = QStringLiteral("Nem adott meg számlát, vagy a megadott számlára nem lehet elkönyvelni a "
                                        "befizetést!");

class AccountInvoiceActionsTest : public test::AccountPageTest {
 protected:
  void SetUp() override {
    AccountPageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"inv_header_items", "inv_cache_web", "inv_cache_items_web", "inv_cache", "inv_cache_items"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    for (const char* t : {"trans_fail", "storno_fail"})
      db->Exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(t)));
    db->Exec("UPDATE settings SET param_value = '100' WHERE param_name = 'invoice_id_gen'");
    Setting("storno_cache", "0");
    Setting("storno_days", "30");
    Setting("storno_invoice_exported", "0");
  }
  void TearDown() override {
    for (const char* t : {"trans_fail", "storno_fail"})
      db->Exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(t)));
    AccountPageTest::TearDown();
  }
  TAccountInvoiceActions& Actions() { return *form->FInvoiceActions; }
  // A waiting transfer of the amount from a payment of client 1 (on its
  // invoice 123 of 2023); its payload as the transfers window drags it.
  TAtvezetesDragObject WaitingTransfer(int amount) {
    const int source = Invoice({.payer = 1, .serial = 123, .total = 10000, .issued = "2023-03-01"});
    db->Exec(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, beerkezett, comment, "
                 "bizonylatszam, unique_id, paymode, client_id, inv_id_primary_key) VALUES (123, '2023-01-01', 0, "
                 "'2023-04-02', '2023-04-01', 'rossz számlára', 'B-7', 'REF-7', 0, 1, %1)",
                 {source})
                 .text());
    const int payment = LastPayment();
    db->Exec(Sql("INSERT INTO inv_main_trans (client_id, szla_id, befiz_id, trans_sum, trans_date, trans_id_out, "
                 "trans_user_id) VALUES (1, %1, %2, %3, '2023-04-03 10:00:00', 0, 5)",
                 {source, payment, amount})
                 .text());
    return {db->Scalar("SELECT MAX(trans_id) FROM inv_main_trans").toInt(), amount, payment, 1, source};
  }
  // The node whose invoice matches, selected; null when there is none.
  QModelIndex Node(const std::function<bool(const TInvoice&)>& match) {
    for (const QModelIndex& node : test::AllNodes(form->AccountPage->tvInvoices)) {
      form->AccountPage->tvInvoices->setCurrentIndex(node);
      if (const TInvoice* v = form->AccountPage->SelectedInvoice(); v && match(*v)) return node;
    }
    return {};
  }
  QString WaitingState(int transferId) {
    return db->Scalar(QStringLiteral("SELECT trans_id_out FROM inv_main_trans WHERE trans_id = %1").arg(transferId));
  }
};

// The whole road: a payment booked on the wrong client's invoice is moved
// into the transfers list and dropped on the right one. Client 1 loses what
// client 2 gains, the booking carries the source payment's facts at pay mode
// 9, the -5000 row closes the waiting one, and the transfers window no longer
// offers it; dropped again, nothing more is booked. Another company's
// invoice of the same number, issued first, is not the one paid.
TEST_F(AccountInvoiceActionsTest, APaymentMovedByATransferOntoAnotherClientsInvoice) {
  const int wrong = Invoice({.payer = 1, .serial = 123, .total = 10000, .issued = "2023-03-01"});
  const int shared = Invoice({.payer = 1, .serial = 200, .total = 3000, .issued = "2023-04-01", .company = 3});
  const int right = Invoice({.payer = 2, .serial = 200, .total = 8000, .issued = "2023-05-01"});
  const int payment = Pay(123, 2023, 5000);
  ASSERT_GT(payment, 0);
  const int before1 = Balance(1), before2 = Balance(2);

  Account(123, 1);
  FocusPayment(payment);
  Actions().FExecDialog = [](QDialog& d) {
    auto& dialog = static_cast<TAtvezetesFelvetelForm&>(d);
    EXPECT_EQ(dialog.lMax->text(), "( Maximum: 5000 Ft)");
    dialog.meComment->setPlainText("másik ügyfélé");
    return true;
  };
  Actions().miAtvezetesClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information),
            QStringList{"A befizetés erről a számláról le lett vonva, és a LedVIK átvezetések listába bekerült!"});
  EXPECT_EQ(Balance(1) - before1, -5000);
  EXPECT_EQ(Paid(wrong), 0);
  const int transfer = db->Scalar("SELECT trans_id FROM inv_main_trans WHERE trans_sum > 0").toInt();
  ASSERT_GT(transfer, 0);

  TAtvezetesekForm transfers(*handler);
  transfers.setAttribute(Qt::WA_DeleteOnClose, false);
  transfers.LoadList();
  ASSERT_EQ(transfers.RowCount(), 1);

  Account(200, 2);
  UpdateCounter updates;
  boxes.Clear();
  boxes.Script({true});
  const TAtvezetesDragObject payload{transfer, 5000, payment, 1, wrong};
  ASSERT_TRUE(Actions().tvInvoicesDragDrop(&payload, form->AccountPage->tvInvoices->currentIndex()))
      << conn.LastError().toStdString();
  EXPECT_EQ(boxes.Texts(BoxKind::Question),
            QStringList{"Biztosan ide szeretné befizetni a(z) 5 000 Ft összeget a 2023/000200 számú számlára "
                        "átvezetésként?"});
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty());
  EXPECT_EQ(Balance(2) - before2, 5000);
  EXPECT_EQ(Balance(1) - before1, -5000);
  EXPECT_EQ(Paid(right), 5000);
  EXPECT_EQ(Paid(shared), 0);
  const int booked = db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
  EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS(':', payed_in, paymode, kp, inv_id_primary_key) FROM "
                                "inv_main_befizetes WHERE id = %1").arg(booked)),
            QStringLiteral("5000:9:0:%1").arg(right));
  const QString incoming = db->Scalar(QStringLiteral("SELECT trans_id FROM inv_main_trans WHERE befiz_id = %1").arg(booked));
  EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS(':', client_id, szla_id, trans_sum, trans_id_out, trans_user_id) "
                                "FROM inv_main_trans WHERE trans_id = %1").arg(incoming)),
            QStringLiteral("2:%1:-5000:0:5").arg(right));
  EXPECT_EQ(WaitingState(transfer), incoming);
  EXPECT_EQ(transfers.RowCount(), 0);  // reloaded by the drop
  EXPECT_GE(updates.count, 1);

  // The same payload again: refused after the question, nothing booked.
  boxes.Clear();
  boxes.Script({true});
  EXPECT_FALSE(Actions().tvInvoicesDragDrop(&payload, form->AccountPage->tvInvoices->currentIndex()));
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"Ezt az átvezetést időközben már felhasználták, a befizetés nem lett rögzítve!"});
  EXPECT_EQ(Paid(right), 5000);
  EXPECT_EQ(Balance(2) - before2, 5000);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes WHERE paymode = 9"), 1);
}

// The transfer dialog offers what earlier moves left of the payment; a
// payment moved in full is refused before the dialog, and a move above the
// rest (another copy moved some of it meanwhile) is refused with the rest.
TEST_F(AccountInvoiceActionsTest, TheTransferDialogOffersWhatIsLeftOfThePayment) {
  const int invoice = Invoice({.payer = 1, .serial = 123, .total = 10000, .issued = "2023-03-01"});
  const int payment = Pay(123, 2023, 5000);
  ASSERT_GT(payment, 0);
  const int before = Balance(1);
  ASSERT_EQ(handler->PaymentTransfers().TransferPayment(payment, 3000, "első"), kTransferDone);

  Account(123, 1);
  FocusPayment(payment);
  QString offered;
  Actions().FExecDialog = [&](QDialog& d) {
    auto& dialog = static_cast<TAtvezetesFelvetelForm&>(d);
    offered = dialog.lMax->text();
    // Meanwhile another copy moves 1000 of it.
    EXPECT_EQ(handler->PaymentTransfers().TransferPayment(payment, 1000, "másik gép"), kTransferDone);
    return true;
  };
  Actions().miAtvezetesClick();
  EXPECT_EQ(offered, "( Maximum: 2000 Ft)");
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"A befizetésből legfeljebb 1 000 Ft vezethető át, a megadott összeg ennél több!"});
  EXPECT_EQ(Balance(1) - before, -4000);
  EXPECT_EQ(Paid(invoice), 1000);

  form->AccountPage->tsDataShow();
  Select(123);
  FocusPayment(payment);
  boxes.Clear();
  Actions().FExecDialog = [](QDialog& d) {
    static_cast<TAtvezetesFelvetelForm&>(d).edSum->setText("1000");
    return true;
  };
  Actions().miAtvezetesClick();
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty());
  EXPECT_EQ(Balance(1) - before, -5000);

  form->AccountPage->tsDataShow();
  Select(123);
  FocusPayment(payment);
  boxes.Clear();
  bool asked = false;
  Actions().FExecDialog = [&](QDialog&) { return asked = true; };
  Actions().miAtvezetesClick();
  EXPECT_FALSE(asked);
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"A befizetés már teljes összegében át lett vezetve!"});
  EXPECT_EQ(Count("SELECT SUM(trans_sum) FROM inv_main_trans"), 5000);
  EXPECT_EQ(Balance(1) - before, -5000);
}

// What may not be moved or dropped onto writes nothing: no payment focused,
// a transfer booking (pay mode 9) or a withdrawal (8); a drop on a pay-in
// receipt, a storno, a correction invoice or beside every node.
TEST_F(AccountInvoiceActionsTest, RefusedMovesAndDropsWriteNothing) {
  const TAtvezetesDragObject payload = WaitingTransfer(5000);
  const int storno = Invoice({.payer = 1, .serial = 124, .total = -10000, .issued = "2023-03-10"});
  db->Exec(Sql("UPDATE inv_main_header SET storno = 1, storno_code = 123, storno_datum = '2023-03-01' WHERE inv_id = %1",
               {storno})
               .text());
  db->Exec("UPDATE inv_main_header SET stornozott = 1 WHERE inv_nr = 123");
  const int receipt = Invoice({.payer = 1, .serial = 7, .total = 3000, .issued = "2023-03-05"});
  db->Exec(Sql("UPDATE inv_main_header SET inv_type = 1, nyugta_szla_kod = '2023/123' WHERE inv_id = %1", {receipt}).text());
  Invoice({.payer = 1, .serial = 130, .total = -2000, .issued = "2023-06-01", .correction = 1});
  const int withdrawal = Pay(123, 2023, 1000, false, 8);
  const int booking = Pay(123, 2023, 1000, false, 9);
  const QString rowsBefore = Text("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM inv_main_befizetes), "
                                  "(SELECT COUNT(*) FROM inv_main_trans), (SELECT GROUP_CONCAT(payed_in) FROM "
                                  "inv_main_extra))");
  const int before = Balance(1);

  Account(123, 1);
  struct Move { const char* name; int payment; const char* error; } const moves[] = {
      {"no payment", 0, "Válasszon ki egy befizetést, amit át szeretne vezetni!"},
      {"a withdrawal", withdrawal, "A befizetést nem lehet átvezetni!"},
      {"a transfer booking", booking, "A befizetést nem lehet átvezetni!"},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    form->AccountPage->tsDataShow();
    Select(123);
    if (m.payment > 0) FocusPayment(m.payment);
    boxes.Clear();
    bool asked = false;
    Actions().FExecDialog = [&](QDialog&) { return asked = true; };
    Actions().miAtvezetesClick();
    EXPECT_FALSE(asked);
    EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{QString::fromUtf8(m.error)});
  }

  struct Drop { const char* name; std::function<bool(const TInvoice&)> node; } const drops[] = {
      {"a pay-in receipt", [](const TInvoice& v) { return v.FKind == kInvoicePayIn; }},
      {"a storno", [](const TInvoice& v) { return v.FStorno != 0; }},
      {"a correction", [](const TInvoice& v) { return v.FCorrection; }},
      {"no node", nullptr},
  };
  for (const Drop& d : drops) {
    SCOPED_TRACE(d.name);
    const QModelIndex node = d.node ? Node(d.node) : QModelIndex();
    if (d.node) {
      ASSERT_TRUE(node.isValid());
    }
    boxes.Clear();
    boxes.Script({true});
    EXPECT_FALSE(Actions().tvInvoicesDragDrop(&payload, node));
    EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{kRefused});
    EXPECT_EQ(boxes.Count(BoxKind::Question), 0);
  }
  EXPECT_EQ(Text("SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM inv_main_befizetes), (SELECT COUNT(*) FROM "
                 "inv_main_trans), (SELECT GROUP_CONCAT(payed_in) FROM inv_main_extra))"),
            rowsBefore);
  EXPECT_EQ(WaitingState(payload.FTransferId), "0");
  EXPECT_EQ(Balance(1), before);

  // A transfer whose payment is gone is refused before the question.
  db->Exec(Sql("DELETE FROM inv_main_befizetes WHERE id = %1", {payload.FPaymentId}).text());
  boxes.Clear();
  EXPECT_FALSE(Actions().tvInvoicesDragDrop(&payload, Node([](const TInvoice& v) { return v.FSerial == 123; })));
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Adatbázis hiba (1)!"});
  EXPECT_EQ(WaitingState(payload.FTransferId), "0");
}

// A drop that fails after the payment was written (the incoming row refused,
// or the waiting row not closed) leaves nothing: no payment, the same
// balance and paid amount, and the transfer still waiting.
TEST_F(AccountInvoiceActionsTest, ADropFailingHalfWayLeavesNothing) {
  const TAtvezetesDragObject payload = WaitingTransfer(5000);
  const int target = Invoice({.payer = 2, .serial = 200, .total = 8000, .issued = "2023-05-01"});
  const char* const triggers[] = {
      "BEFORE INSERT ON inv_main_trans FOR EACH ROW IF NEW.trans_sum < 0 THEN SIGNAL SQLSTATE '45000' "
      "SET MESSAGE_TEXT = 'no incoming row'; END IF",
      "BEFORE UPDATE ON inv_main_trans FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'not closed'",
  };
  Account(200, 2);
  for (const char* trigger : triggers) {
    SCOPED_TRACE(trigger);
    db->Exec(QStringLiteral("CREATE TRIGGER trans_fail ") + QString::fromLatin1(trigger));
    const int before = Balance(2);
    const int payments = Rows("inv_main_befizetes");
    boxes.Clear();
    boxes.Script({true});
    Select(200);
    EXPECT_FALSE(Actions().tvInvoicesDragDrop(&payload, form->AccountPage->tvInvoices->currentIndex()));
    db->Exec("DROP TRIGGER trans_fail");
    EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{kFailed});
    EXPECT_EQ(Balance(2), before);
    EXPECT_EQ(Paid(target), 0);
    EXPECT_EQ(Rows("inv_main_befizetes"), payments);
    EXPECT_EQ(Rows("inv_main_trans"), 1);
    EXPECT_EQ(WaitingState(payload.FTransferId), "0");
  }
}

// Two operators drop the same transfer at once, each on their own
// connection: it is booked once. The control run drops two transfers at
// once, and both are booked, so the refusal above is the guard's.
TEST_F(AccountInvoiceActionsTest, TwoCopiesDroppingOneTransferBookItOnce) {
  const TAtvezetesDragObject first = WaitingTransfer(5000);
  db->Exec(Sql("INSERT INTO inv_main_trans (client_id, szla_id, befiz_id, trans_sum, trans_date, trans_id_out, "
               "trans_user_id) VALUES (1, %1, %2, 5000, '2023-04-03 10:00:00', 0, 5)",
               {first.FInvoiceId, first.FPaymentId})
               .text());
  const int second = db->Scalar("SELECT MAX(trans_id) FROM inv_main_trans").toInt();
  const int target = Invoice({.payer = 2, .serial = 200, .total = 20000, .issued = "2023-05-01"});
  auto race = [&](int transferA, int transferB) {
    // Another operator's program: its own connection, settings and data handler.
    struct TOperator {
      TMySQLConnection connection;
      TSystemSettings store{&connection};
      TMySQLHandler handler{&connection, &store};
    };
    std::vector<std::unique_ptr<TOperator>> copies;
    for (int i = 0; i < 2; ++i) {
      auto& copy = *copies.emplace_back(std::make_unique<TOperator>());
      EXPECT_TRUE(test::ConnectTestDatabase(copy.connection, *db));
      copy.store.RegisterNewValue("SendMailMode", "3", true);
      copy.store.RegisterNewValue("isp_name_id", "1", true);
    }
    std::barrier start(2);
    std::atomic<int> booked{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
      threads.emplace_back([&, i] {
        test::ClientThreadCall("mysql_thread_init");
        start.arrive_and_wait();
        int payment = 0;
        if (copies[size_t(i)]->handler.PaymentTransfers().BookWaitingTransfer(i == 0 ? transferA : transferB, target,
                                                                              payment) &&
            payment > 0)
          ++booked;
        test::ClientThreadCall("mysql_thread_end");
      });
    for (auto& t : threads) t.join();
    return booked.load();
  };
  const int before = Balance(2);
  EXPECT_EQ(race(first.FTransferId, first.FTransferId), 1);
  EXPECT_EQ(Paid(target), 5000);
  EXPECT_EQ(Balance(2) - before, 5000);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_trans WHERE trans_sum < 0"), 1);

  // The control: a second waiting transfer and a third one, raced the same way.
  db->Exec(Sql("INSERT INTO inv_main_trans (client_id, szla_id, befiz_id, trans_sum, trans_date, trans_id_out, "
               "trans_user_id) VALUES (1, %1, %2, 5000, '2023-04-03 10:00:00', 0, 5)",
               {first.FInvoiceId, first.FPaymentId})
               .text());
  const int third = db->Scalar("SELECT MAX(trans_id) FROM inv_main_trans").toInt();
  EXPECT_EQ(race(second, third), 2);
  EXPECT_EQ(Paid(target), 15000);
  EXPECT_EQ(Balance(2) - before, 15000);
}

// --- storno, credit note and copy

class AccountStornoTest : public AccountInvoiceActionsTest {
 protected:
  // Invoice 40 of 2024 of client 1 over 10 000 Ft with one line, served
  // daysAgo days before today (31 days counted for 30).
  int Issued(int daysAgo) {
    const int id = Invoice({.payer = 1, .serial = 40, .total = 10000, .issued = "2024-03-01",
                            .numberText = "2024/000040"});
    db->Exec(Sql("UPDATE inv_main_header SET sumtext = 'tízezer', paymode = 0, "
                 "szolgdatum = CURDATE() - INTERVAL %1 DAY WHERE inv_id = %2",
                 {daysAgo, id})
                 .text());
    db->Exec(Sql("INSERT INTO inv_header_items (inv_id, szj, nev, mennyiseg, egysegar, kedvezmeny, netto, afakulcs, "
                 "afaosszeg, brutto, tetel_id, package_id) VALUES (%1, '61.10', 'Net', '1 hó', '7 874 Ft/hó', '-', "
                 "7874.02, 27, 2125.98, 10000, 0, 50)",
                 {id})
                 .text());
    return id;
  }
  void Rights(const char* rights) {
    settings->SetSessionValue(QStringLiteral("userrights"), QString::fromLatin1(rights), true);
  }
  int Issuedcount() { return Count("SELECT COUNT(*) FROM inv_main_header"); }
  // Every storno dialog ends with OK; their names in order.
  void AnswerDialogs() {
    Actions().FStornoDialogRunner = [this](QDialog& d) {
      dialogs << d.objectName();
      return int(QDialog::Accepted);
    };
  }
  QStringList dialogs;
};

TEST_F(AccountStornoTest, TheDayLimitTheRightsAndTheCacheDecideTheStorno) {
  Issued(30);
  struct Case {
    const char* name;
    const char* rights;
    int days;
    bool noRules, cache;
    std::initializer_list<bool> answers;
    const char* warning;
    const char* question;
    int cached;
  } const cases[] = {
      {"over the limit", "XY", 30, false, false, {}, "A számla már 30 napnál régebbi teljesítésű, így nem stornózható!",
       "", 0},
      {"over the limit in no-rules mode, answered no", "XY", 30, true, false, {false}, "",
       "A számla régebbi 30 napnál. Biztosan stornózni szeretné?\r\n", 0},
      {"no issuing right", "X", 60, false, false, {}, "Önnek nincs jogosultsága számla stornózáshoz!", "", 0},
      {"cached without the issuing right", "X", 60, false, true, {true}, "",
       "Biztos, hogy stornózni kívánja ezt a számlát?", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db->Exec("DELETE FROM inv_cache_web");
    Rights(c.rights);
    Setting("storno_days", QString::number(c.days));
    Setting("storno_cache", c.cache ? "1" : "0");
    Account(40, 1);
    Actions().FNoRules = [&] { return c.noRules; };
    AnswerDialogs();
    const int before = Balance(1), headers = Issuedcount();
    printer.entries.clear();
    boxes.Clear();
    boxes.Script(c.answers);
    Actions().miStornoClick();
    EXPECT_EQ(boxes.Texts(BoxKind::Warning),
              *c.warning ? QStringList{QString::fromUtf8(c.warning)} : QStringList());
    EXPECT_EQ(boxes.Texts(BoxKind::Question),
              *c.question ? QStringList{QString::fromUtf8(c.question)} : QStringList());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_web"), c.cached);
    EXPECT_EQ(boxes.Texts(BoxKind::Information),
              c.cached ? QStringList{"A stornó számla bekerült az Előnézeti listába!"} : QStringList());
    EXPECT_EQ(Issuedcount(), headers);
    EXPECT_EQ(Balance(1), before);
    EXPECT_TRUE(printer.entries.isEmpty());
    EXPECT_EQ(form->AccountPage->miStorno->data().toInt(), 0);
    EXPECT_TRUE(form->AccountPage->tvInvoices->isEnabled());
  }
}

// Another company's counter gave another payer's invoice the same number,
// issued first, served long ago and handed to accounting: the checks read the
// selected invoice, which is cancelled; the other payer's balance stays.
TEST_F(AccountStornoTest, TheChecksReadTheSelectedInvoiceNotAnotherCompanysOfItsNumber) {
  const int other = Invoice({.payer = 2, .serial = 40, .total = 5000, .issued = "2024-03-01", .company = 3});
  db->Exec(Sql("UPDATE inv_main_header SET szolgdatum = CURDATE() - INTERVAL 90 DAY, "
               "konyvelesbe_feladva = '2024-03-10 10:00:00' WHERE inv_id = %1",
               {other})
               .text());
  const int own = Issued(5);
  Rights("XY");
  Account(40, 1);
  AnswerDialogs();
  const int before = Balance(1), otherBefore = Balance(2);
  boxes.Script({true});
  Actions().miStornoClick();
  EXPECT_TRUE(boxes.Texts(BoxKind::Warning).isEmpty()) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(boxes.Texts(BoxKind::Question), QStringList{"Biztos, hogy stornózni kívánja ezt a számlát?"});
  EXPECT_EQ(Balance(1) - before, 10000);
  EXPECT_EQ(Balance(2), otherBefore);
  EXPECT_EQ(Count(QStringLiteral("SELECT stornozott FROM inv_main_header WHERE inv_id = %1").arg(own)), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT stornozott FROM inv_main_header WHERE inv_id = %1").arg(other)), 0);
}

// Issued at once with the full right: the payer's balance rises by the
// cancelled sum, the new storno prints as "NORMALSZAMLA" and counts its print.
TEST_F(AccountStornoTest, AStornoIsIssuedAndPrinted) {
  Issued(31);
  Rights("XY");
  Account(40, 1);
  Actions().FNoRules = [] { return true; };  // over 30 days: asked, and answered yes
  AnswerDialogs();
  UpdateCounter updates;
  const int before = Balance(1);
  boxes.Script({true});
  Actions().miStornoClick();
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(Balance(1) - before, 10000);
  const int storno = db->Scalar("SELECT inv_id FROM inv_main_header WHERE storno = 1").toInt();
  ASSERT_GT(storno, 0);
  EXPECT_EQ(test::Jobs(printer), QStringList{"NORMALSZAMLA:"});
  EXPECT_EQ(Count(QStringLiteral("SELECT print_count FROM inv_main_extra WHERE inv_main_id = %1").arg(storno)), 1);
  EXPECT_EQ(dialogs, QStringList{"InvCommentForm"});
  EXPECT_GE(updates.count, 1);
  EXPECT_EQ(form->AccountPage->miStorno->data().toInt(), 0);
}

// A storno that cannot be written leaves nothing and says so.
TEST_F(AccountStornoTest, AStornoFailingHalfWayLeavesNothing) {
  Issued(3);
  Rights("XY");
  Account(40, 1);
  AnswerDialogs();
  db->Exec("CREATE TRIGGER storno_fail BEFORE INSERT ON inv_header_items FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no line'");
  const int before = Balance(1), headers = Issuedcount();
  const QString counter = db->Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'");
  boxes.Script({true});
  Actions().miStornoClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"A stornó számla nem készült el!"});
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(Issuedcount(), headers);
  EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'invoice_id_gen'"), counter);
  EXPECT_EQ(Count("SELECT stornozott FROM inv_main_header WHERE inv_nr = 40"), 0);
  EXPECT_TRUE(printer.entries.isEmpty());
}

// The credit note asks, shows the dates dialog around its issue, and prints;
// without a right and without storno_cache it is refused.
TEST_F(AccountStornoTest, ACreditNoteAsksItsDatesAndPrints) {
  Issued(90);  // no day limit for a credit
  Rights("X");
  Account(40, 1);
  boxes.Script({true});
  Actions().miJovairoClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{"Önnek nincs jogosultsága számla jóváíró készítéséhez!"});
  EXPECT_EQ(boxes.Count(BoxKind::Question), 0);

  Rights("XY");
  AnswerDialogs();
  boxes.Clear();
  const int before = Balance(1);
  Actions().miJovairoClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Question),
            QStringList{"Biztos benne, hogy jóváíró számlát szeretne a kiválasztott számla alapján kiállítani? "
                        "(2024/000040)"});
  EXPECT_TRUE(dialogs.contains("JovairoDatumForm")) << dialogs.join(',').toStdString();
  const int credit = db->Scalar("SELECT inv_id FROM inv_main_header WHERE korrekcios = 1").toInt();
  ASSERT_GT(credit, 0);
  EXPECT_EQ(Balance(1) - before, 10000);
  EXPECT_EQ(test::Jobs(printer), QStringList{"NORMALSZAMLA:"});
}

// What reaches the paper: the storno prints its heading line and the comment
// typed for it, the credit note prints its correction line and its comment.
TEST_F(AccountStornoTest, TheStornoAndTheCreditNotePrintTheirCommentOnPaper) {
  struct Case {
    bool credit;
    const char* comment;
    const char* line;  // the storno or correction line
    bool heading;      // "Számlával egy tekintet alá eső okirat"
  } const cases[] = {
      {false, "Téves címre kiállítva", "A számla a 2024/000040 számú számla stornója.", true},
      {true, "Díjcsökkentés márciustól", "A számla a 2024/000040 számú számla korrekciója.", false},
  };
  Rights("XY");
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    for (const char* t : {"inv_main_header", "inv_main_extra", "inv_header_items"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    Issued(3);
    Account(40, 1);
    Actions().FStornoDialogRunner = [&](QDialog& d) {
      if (auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("meComment")))
        memo->setPlainText(QString::fromUtf8(c.comment));
      return int(QDialog::Accepted);
    };
    printer.entries.clear();
    boxes.Clear();
    boxes.Script({true});
    c.credit ? Actions().miJovairoClick() : Actions().miStornoClick();
    ASSERT_EQ(printer.entries.size(), 1) << boxes.Texts().join('|').toStdString();
    const QString pdf = dir.filePath(c.credit ? "credit.pdf" : "storno.pdf");
    ASSERT_TRUE(report::writePdfFile(printer.entries.front().report, pdf));
    const QString text = test::PdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.line))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Megjegyzés: ") + QString::fromUtf8(c.comment))) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("Számlával egy tekintet alá eső okirat")), c.heading) << text.toStdString();
  }
}

TEST_F(AccountStornoTest, TheCopyGoesIntoThePreviewList) {
  Issued(3);
  Account(40, 1);
  boxes.Script({false, true});
  Actions().miCloneClick();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 0);
  Actions().miCloneClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A számla bekerült az előnézeti listába!"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache"), 1);
  EXPECT_EQ(form->AccountPage->miKlonozas->text(), "Klónozás (előnézeti listába)...");
}

}  // namespace
