// The account page's bookings offscreen on a real server: pay-in and pay-out
// through the payment dialog (the cash variant prints its receipt on the
// recording printer), a failed and a cancelled payment, the roll-back and
// its refusals, the overpayment payouts, spreading and edit, and the support
// user's repair tools. Every booking reads the payer's balance before and
// after, and counts the form update the other windows reload on.
#include "accounts/AccountPayments.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>

#include "accounts/BefizTulfizbeForm.h"
#include "accounts/FolyoSzamlakForm.h"
#include "accounts/FrmBefiz.h"
#include "accounts/SZLABEFForm.h"
#include "accounts/TulfizEditForm.h"
#include "accounts/TulfizKifizForm.h"
#include "core/InstallConfig.h"
#include "core/ReportTemplateStore.h"
#include "core/WaitWindows.h"
#include "data/payments/Payments.h"
#include "platform/print/RecordingPrintTarget.h"
#include "tests/accounts/AccountPageFixture.h"
#include "tests/data/PaymentFixture.h"
#include "tests/invoicing/PrintStubs.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/FormObserver.h"

using namespace ledvik;

namespace {

using test::UpdateCounter;
class AccountPaymentsTest : public test::AccountPageTest {};

// Cash pay-in and pay-out: the "P" receipt prints "NYUGTA", the "K" voucher
// "NYUGTA_KI", both on the recording printer; the balance moves by the amount.
TEST_F(AccountPaymentsTest, CashPayInAndPayOutPrintTheirDocument) {
  const int invoice = Invoice({.payer = 1, .serial = 123, .total = 10000, .issued = "2023-03-01", .due = "2023-03-15"});
  TFolyoSzamlakForm& w = Account(123);
  EXPECT_TRUE(w.AccountPage->btnPayIn->isEnabled());
  EXPECT_TRUE(w.AccountPage->btnKPPayIn->isEnabled());
  UpdateCounter updates;
  struct Case { int amount; const char* templateName; int kind; } const cases[] = {
      {4000, "NYUGTA", 1}, {-1500, "NYUGTA_KI", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    printer.entries.clear();
    const int before = Balance(1);
    test::ScriptedPrompt prompt([&](TPaymentDialogModel& m) {
      m.FAmountText = QString::number(c.amount);
      return true;
    });
    Select(123);
    w.FPaymentActions->btnKPPayInClick();
    EXPECT_EQ(Balance(1) - before, c.amount);
    EXPECT_TRUE(prompt.seen.FLockDate);  // the cash-desk dialog
    EXPECT_EQ(test::Jobs(printer), QStringList{QString::fromLatin1(c.templateName) + u':'});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = %1 AND befiz_id = %2")
                        .arg(c.kind)
                        .arg(LastPayment())),
              1);
    EXPECT_EQ(handler->Payments().FLastCashReceiptId, 0);
  }
  EXPECT_EQ(Paid(invoice), 2500);
  EXPECT_EQ(updates.count, 2);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty());
}

// The payment's self-closing result box is read first: the receipt's print
// error waits until it has closed, and says why the printer failed.
TEST_F(AccountPaymentsTest, AReceiptsPrintErrorFollowsThePaymentsResultWithItsReason) {
  Invoice({.payer = 1, .serial = 123, .total = 10000, .issued = "2023-03-01", .due = "2023-03-15"});
  TFolyoSzamlakForm& w = Account(123);
  struct ResultBox : WaitWindows {
    explicit ResultBox(const test::MessageBoxRecorder& b) : boxes(b) {}
    void ShowWaitMsgBox(const QString& message, int, bool, const QString&) override {
      texts << message;
      polls = 3;
    }
    bool WaitMsgBoxOpen() const override {
      if (polls > 0 && --polls == 0) boxesWhenClosed = int(boxes.Boxes().size());
      return polls > 0;
    }
    bool WaitMsgBoxTimedOut() const override { return true; }
    bool ShowWait(const QString&) override { return true; }
    const test::MessageBoxRecorder& boxes;
    QStringList texts;
    mutable int polls = 0;
    mutable int boxesWhenClosed = -1;
  } result(boxes);
  SetWaitWindows(&result);
  printer.statuses = {print::status::NotAvailable};
  test::ScriptedPrompt prompt([&](TPaymentDialogModel& m) {
    m.FAmountText = QStringLiteral("4000");
    return true;
  });
  Select(123);
  w.FPaymentActions->btnKPPayInClick();
  SetWaitWindows(nullptr);
  ASSERT_EQ(result.texts.size(), 1);
  EXPECT_EQ(result.boxesWhenClosed, 0);  // nothing covered the result
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra a "
                        "nyomtatást!\r\nOk: Nem elérhető"});
}

// A payment that cannot be kept: the receipt's row is refused after the
// payment, the paid amount and the overpayment were written. Nothing of it
// stays, nothing prints, and the failure box names the invoice.
TEST_F(AccountPaymentsTest, FailedPaymentLeavesNothingAndPrintsNothing) {
  const int invoice = Invoice({.payer = 1, .serial = 123, .total = 10000, .issued = "2023-03-01", .due = "2099-03-15"});
  Invoice({.payer = 1, .serial = 124, .total = 3000, .issued = "2023-04-01", .due = "2099-04-15"});
  Setting("pbtulfiz", "1");  // a cash pay-in may bring more than is open
  TFolyoSzamlakForm& w = Account(123);
  db->Exec("CREATE TRIGGER invoice_fee_fail BEFORE INSERT ON inv_main_header FOR EACH ROW "
           "IF NEW.inv_type > 0 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no receipt'; END IF");
  UpdateCounter updates;
  const int before = Balance(1);
  test::ScriptedPrompt prompt([](TPaymentDialogModel& m) {
    m.FAmountText = QStringLiteral("12000");  // 2000 beyond: an overpayment credited to 124
    return true;
  });
  w.FPaymentActions->btnKPPayInClick();
  db->Exec("DROP TRIGGER invoice_fee_fail");
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(Paid(invoice), 0);
  EXPECT_EQ(Rows("inv_main_befizetes"), 0);
  EXPECT_EQ(Rows("inv_main_tulfizetes"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type > 0"), 0);
  EXPECT_EQ(Count("SELECT param_value FROM settings WHERE param_name = 'invoice_kp_id_gen'"), 0);
  EXPECT_TRUE(printer.entries.isEmpty());
  EXPECT_EQ(waitBoxes.texts.value(waitBoxes.texts.size() - 1), "HIBA: \r\nSikertelen a számla kifizetése! (2023/000123)");
  EXPECT_EQ(updates.count, 1);

  // The invoice is gone meanwhile (result -1): the same box, no print, no booking.
  Select(123);
  db->Exec(QStringLiteral("DELETE FROM inv_main_header WHERE inv_id = %1").arg(invoice));
  waitBoxes.texts.clear();
  w.FPaymentActions->btnPayInClick();
  EXPECT_EQ(prompt.asked, 1);
  EXPECT_EQ(waitBoxes.texts, QStringList{"HIBA: \r\nSikertelen a számla kifizetése! (2023/000123)"});
  EXPECT_TRUE(printer.entries.isEmpty());
  EXPECT_EQ(updates.count, 2);
}

// The operator cancels (result -3): the page is not refilled, the form
// update still goes out, nothing is booked.
TEST_F(AccountPaymentsTest, CancelledDialogKeepsThePageAndStillBroadcasts) {
  Invoice({.payer = 1, .serial = 5, .total = 4000, .issued = "2024-01-05", .due = "2099-01-20"});
  Invoice({.payer = 1, .serial = 6, .total = 6000, .issued = "2024-02-05", .due = "2099-02-20"});
  TFolyoSzamlakForm& w = Account(5);
  const QPersistentModelIndex selected = w.AccountPage->tvInvoices->currentIndex();
  ASSERT_NE(QModelIndex(selected), w.AccountPage->tvInvoices->model()->index(0, 0));  // a refill would select the first
  UpdateCounter updates;
  const int before = Balance(1);
  test::ScriptedPrompt cancel([](TPaymentDialogModel&) { return false; });
  w.FPaymentActions->btnPayInClick();
  EXPECT_EQ(cancel.asked, 1);
  EXPECT_EQ(w.AccountPage->tvInvoices->currentIndex(), QModelIndex(selected));
  EXPECT_EQ(updates.count, 1);
  EXPECT_EQ(Balance(1), before);
  EXPECT_TRUE(waitBoxes.texts.isEmpty());

  // A kept transfer payment refills the page.
  test::ScriptedPrompt pay([](TPaymentDialogModel& m) {
    m.FAmountText = QStringLiteral("4000");
    return true;
  });
  w.FPaymentActions->btnPayInClick();
  EXPECT_EQ(Balance(1) - before, 4000);
  EXPECT_EQ(w.AccountPage->tvInvoices->currentIndex(), w.AccountPage->tvInvoices->model()->index(0, 0));
  EXPECT_EQ(updates.count, 2);
  EXPECT_TRUE(printer.entries.isEmpty());  // no cash-desk document without the cash flag
}

// A booked payment, one made from an overpayment and a cash-document payment
// are refused and stay; a fresh one goes back with its balance.
TEST_F(AccountPaymentsTest, RollBackRefusesBookedOverpaymentAndCashPayments) {
  const int invoice = Invoice({.payer = 1, .serial = 7, .total = 9000, .issued = "2024-01-05", .due = "2099-01-20"});
  struct Case { const char* name; const char* change; } const refused[] = {
      {"handed to accounting", "konyvelesbe_feladva = NOW()"},
      {"made from an overpayment", "tulfiz_id = 99"},
      {"with a cash-desk document", "kp = 1"},
  };
  const QString refusal =
      "Könyvelésre átadott, túlfizetésből származó vagy pénztárbizonylatos befizetés nem vonható vissza!";
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const int payment = Pay(7, 2024, 1000);
    db->Exec(QStringLiteral("UPDATE inv_main_befizetes SET %1 WHERE id = %2").arg(QString::fromLatin1(c.change)).arg(payment));
    TFolyoSzamlakForm& w = Account(7);
    FocusPayment(payment);
    const int before = Balance(1);
    boxes.Clear();
    w.FPaymentActions->miBefizClick();
    EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{refusal});
    EXPECT_TRUE(boxes.Texts(BoxKind::Question).isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_befizetes WHERE id = %1").arg(payment)), 1);
    EXPECT_EQ(Balance(1), before);
    db->Exec(QStringLiteral("DELETE FROM inv_main_befizetes WHERE id = %1").arg(payment));
    db->Exec(QStringLiteral("UPDATE inv_main_extra SET payed_in = 0 WHERE inv_main_id = %1").arg(invoice));
  }
  const int before = Balance(1);
  const int payment = Pay(7, 2024, 3000);
  EXPECT_EQ(Balance(1) - before, 3000);
  TFolyoSzamlakForm& w = Account(7);
  FocusPayment(payment);
  UpdateCounter updates;
  // The paid amount's update refused after the payment row went: the row comes back.
  db->Exec("CREATE TRIGGER payment_fail BEFORE UPDATE ON inv_main_extra FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no roll-back'");
  boxes.Clear();
  boxes.Script({true});
  w.FPaymentActions->miBefizClick();
  db->Exec("DROP TRIGGER payment_fail");
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Hiba történt a befizetés visszavonása során!"});
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_befizetes WHERE id = %1").arg(payment)), 1);
  EXPECT_EQ(Paid(invoice), 3000);
  EXPECT_EQ(Balance(1) - before, 3000);
  Select(7);  // the page was refilled
  FocusPayment(payment);
  boxes.Clear();
  boxes.Script({true});
  w.FPaymentActions->miBefizClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Question), QStringList{QStringLiteral("Biztosan visszavonja a befizetést? (%1)")
                                                            .arg(payment, 8, 10, QChar(u'0'))});
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"Sikeresen megtörtént a befizetés visszavonása!"});
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(Paid(invoice), 0);
  EXPECT_EQ(updates.count, 2);
}

// Paying an overpayment out: from the cash desk with a "K" voucher printed
// "NYUGTA_KI", by an outside document and by transfer as payout records;
// nothing for a used-up one. The balance goes down by the part paid out.
TEST_F(AccountPaymentsTest, OverpaymentPayoutsByVoucherDocumentAndTransfer) {
  Invoice({.payer = 1, .serial = 30, .total = 5000, .paid = 5000, .issued = "2023-06-01", .due = "2023-06-15"});
  const int cash = Overpayment(1, 900, 200, 30);
  const int used = Overpayment(1, 400, 400, 30);
  TFolyoSzamlakForm& w = Account();
  UpdateCounter updates;

  FocusOverpayment(used);
  w.FPaymentActions->miTulfizKifizetClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Warning),
            QStringList{"A túlfizetéshez már nem tartozik jóváírható összeg (mind jóváírásra került korábban)!"});
  EXPECT_EQ(updates.count, 0);

  int before = Balance(1);
  FocusOverpayment(cash);
  boxes.Clear();
  boxes.Script({true});
  w.FPaymentActions->miTulfizKifizetClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Question),
            QStringList{"Biztos benne, hogy a túlfizetés kapcsán 700 Ft összeget ki szeretne fizetni a pénztárból? "
                        "(pénztárbizonylattal)\r\nA kiadási pénztárbizonylat a(z) 2023/000030 sz. számlához lesz kiállítva."});
  EXPECT_EQ(Balance(1) - before, -700);
  EXPECT_EQ(test::Jobs(printer), QStringList{"NYUGTA_KI:"});
  EXPECT_EQ(Count(QStringLiteral("SELECT tulfiz_value - tulfiz_dec FROM inv_main_tulfizetes WHERE id = %1").arg(cash)), 0);
  EXPECT_EQ(updates.count, 1);

  struct Case { bool transfer; const char* kind; const char* way; } const cases[] = {
      {false, "bizonylat", "külső pénztári bizonylattal"}, {true, "atutalas", "átutalással"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const int o = Overpayment(1, 1200, 0, 30);
    w.AccountPage->tsDataShow();
    FocusOverpayment(o);
    w.FPaymentActions->FExecDialog = [](QDialog& d) {
      auto& k = static_cast<TTulfizKifizForm&>(d);
      k.dtpKonyveles->setDate(QDate(2024, 6, 3));
      k.edBizonylatszam->setText("KI-1'; --");
      k.meComment->setPlainText("visszautalva");
      return true;
    };
    before = Balance(1);
    boxes.Clear();
    boxes.Script({true});
    w.FPaymentActions->miTulfizKifizetAtutalasClick(c.transfer);
    EXPECT_EQ(boxes.Texts(BoxKind::Question),
              QStringList{QStringLiteral("Biztos benne, hogy a túlfizetés kapcsán 1200 Ft összeget ki szeretne fizetni %1?")
                              .arg(QString::fromUtf8(c.way))});
    EXPECT_EQ(boxes.Texts(BoxKind::Information),
              QStringList{"Az túlfizetések visszautalási listájába feljegyzésre kerültek az adatok!"});
    EXPECT_EQ(Balance(1) - before, -1200);
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS('|', value, kind, bizonylatszam, DATE(konyvelesi_idopont), comment) "
                                  "FROM tulfiz_jovairas WHERE tulfiz_id = %1")
                       .arg(o)),
              QStringLiteral("1200|%1|KI-1'; --|2024-06-03|visszautalva").arg(QString::fromLatin1(c.kind)));
  }
  EXPECT_EQ(updates.count, 3);
  EXPECT_EQ(printer.entries.size(), 1);
}

// A payout that cannot be kept (the voucher's row refused after the negative
// payment was written; the overpayment's update refused after the payout
// record): nothing is kept, nothing prints, the balance stays, and the
// operator is told so instead of "recorded".
TEST_F(AccountPaymentsTest, FailedPayoutsLeaveTheOverpaymentOpen) {
  Invoice({.payer = 1, .serial = 30, .total = 5000, .paid = 5000, .issued = "2023-06-01", .due = "2023-06-15"});
  const int o = Overpayment(1, 800, 0, 30);
  struct Case { const char* name; const char* trigger; bool cash; } const cases[] = {
      {"voucher refused", "BEFORE INSERT ON inv_main_header FOR EACH ROW IF NEW.inv_type > 0 THEN "
                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no voucher'; END IF", true},
      {"overpayment not closed", "AFTER UPDATE ON inv_main_tulfizetes FOR EACH ROW "
                                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no payout'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFolyoSzamlakForm& w = Account();
    FocusOverpayment(o);
    db->Exec(QStringLiteral("CREATE TRIGGER payout_fail ") + QString::fromLatin1(c.trigger));
    w.FPaymentActions->FExecDialog = [](QDialog&) { return true; };
    const int before = Balance(1);
    const int payments = Rows("inv_main_befizetes");
    boxes.Clear();
    boxes.Script({true});
    if (c.cash)
      w.FPaymentActions->miTulfizKifizetClick();
    else
      w.FPaymentActions->miTulfizKifizetAtutalasClick(true);
    db->Exec("DROP TRIGGER payout_fail");
    EXPECT_EQ(Balance(1), before);
    EXPECT_EQ(Rows("tulfiz_jovairas"), 0);
    EXPECT_EQ(Rows("inv_main_befizetes"), payments);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type > 0"), 0);
    EXPECT_EQ(Unused(1), 800);
    EXPECT_TRUE(printer.entries.isEmpty());
    EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Hiba lépet fel a túlfizetés kifizetésének rögzítése közben!"});
    EXPECT_TRUE(boxes.Texts(BoxKind::Information).isEmpty());
  }
}

// Spreading pays the open invoices from the overpayment (the balance stays:
// the money was the client's already); a client with nothing open is told so.
TEST_F(AccountPaymentsTest, SpreadingPaysOpenInvoicesOrSaysThereAreNone) {
  const int o = Overpayment(1, 3000);
  TFolyoSzamlakForm& w = Account();
  FocusOverpayment(o);
  UpdateCounter updates;
  boxes.Script({true});
  w.FPaymentActions->miSzetosztogatasClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{"Az ügyfélnek már nincs kiegyenlítetlen számlája!"});
  EXPECT_EQ(Unused(1), 3000);

  const int a = Invoice({.payer = 1, .serial = 40, .total = 1000, .issued = "2024-01-05", .due = "2099-01-20"});
  const int b = Invoice({.payer = 1, .serial = 41, .total = 5000, .issued = "2024-02-05", .due = "2099-02-20"});
  w.AccountPage->tsDataShow();
  FocusOverpayment(o);
  const int before = Balance(1);
  // The second invoice's credit refused: the first one's is not kept either.
  db->Exec("CREATE TRIGGER payment_fail BEFORE INSERT ON inv_main_befizetes FOR EACH ROW "
           "IF NEW.inv_id = 41 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no credit'; END IF");
  boxes.Clear();
  boxes.Script({true});
  w.FPaymentActions->miSzetosztogatasClick();
  db->Exec("DROP TRIGGER payment_fail");
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Hiba történt a művelet közben!"});
  EXPECT_EQ(Paid(a), 0);
  EXPECT_EQ(Rows("inv_main_befizetes"), 0);
  EXPECT_EQ(Unused(1), 3000);
  EXPECT_EQ(Balance(1), before);
  FocusOverpayment(o);
  boxes.Clear();
  boxes.Script({true});
  w.FPaymentActions->miSzetosztogatasClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information),
            QStringList{"A következő számlákra történt befizetés: \r\n2024/000040 számlára 1000 Ft befizetés történt.,"
                        "2024/000041 számlára 2000 Ft befizetés történt."});
  EXPECT_EQ(Paid(a), 1000);
  EXPECT_EQ(Paid(b), 2000);
  EXPECT_EQ(Unused(1), 0);
  EXPECT_EQ(Balance(1), before);
  EXPECT_EQ(updates.count, 3);
}

// The support user's edit stores the used part as value minus creditable;
// the other users do not see the maintainers' entries.
TEST_F(AccountPaymentsTest, OverpaymentEditStoresTheUsedPart) {
  const int o = Overpayment(1, 500, 100);
  TFolyoSzamlakForm& w = Account();
  EXPECT_FALSE(w.FPaymentActions->miTulfizEdit->isVisible());
  EXPECT_FALSE(w.FPaymentActions->miForceRollBackPayIn->isVisible());
  EXPECT_FALSE(w.AccountPage->btnKorrekcioJavitas->isVisibleTo(&w));
  form.reset();
  SupportUser();
  TFolyoSzamlakForm& s = Account();
  EXPECT_TRUE(s.FPaymentActions->miTulfizEdit->isVisible());
  EXPECT_TRUE(s.FPaymentActions->miForceRollBackPayIn->isEnabled());
  EXPECT_TRUE(s.AccountPage->btnKorrekcioJavitas->isEnabled());
  FocusOverpayment(o);
  QStringList shown;
  s.FPaymentActions->FExecDialog = [&](QDialog& d) {
    auto& e = static_cast<TTulfizEditForm&>(d);
    shown << e.edTulfizValue->text() << e.edTulfizDec->text() << e.edBefizID->text();
    e.edTulfizValue->setText("10000");
    e.edTulfizDec->setText("4000");
    e.edBefizID->setText("x");  // not a number: the old value stays
    return true;
  };
  s.FPaymentActions->miTulfizEditClick();
  EXPECT_EQ(shown, (QStringList{"500", "400", "0"}));
  EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS('|', tulfiz_value, tulfiz_dec, befiz_id) FROM inv_main_tulfizetes "
                                "WHERE id = %1")
                     .arg(o)),
            "10000|6000|0");
}

// The support user's payment tools: the forced deletion removes a payment
// and recomputes nothing; a part of a payment moved into an overpayment pays
// the other open invoice; the recomputation mends a paid amount; a correction
// is booked onto the invoice it corrects. The balance says what each did.
TEST_F(AccountPaymentsTest, SupportToolsDeleteMoveRecomputeAndCorrect) {
  SupportUser();
  const int forced = Invoice({.payer = 1, .serial = 70, .total = 4000, .paid = 4000, .issued = "2024-01-05", .due = "2099-01-20"});
  const int forcedPayment = LastPayment();
  const int moved = Invoice({.payer = 1, .serial = 71, .total = 10000, .paid = 10000, .issued = "2024-01-06", .due = "2099-01-20"});
  const int movedPayment = LastPayment();
  const int open = Invoice({.payer = 1, .serial = 72, .total = 2000, .issued = "2024-01-07", .due = "2099-01-20"});
  const int corrected =
      Invoice({.payer = 1, .serial = 73, .total = 10000, .issued = "2024-01-08", .due = "2099-01-20", .corrected = 1});
  const int correction =
      Invoice({.payer = 1, .serial = 74, .total = -3000, .issued = "2024-02-08", .due = "2099-02-20", .correction = 1});
  db->Exec(QStringLiteral("UPDATE inv_main_header SET storno_code = 73, storno_datum = '2024-01-08' WHERE inv_id = %1")
               .arg(correction));
  TFolyoSzamlakForm& w = Account(70);
  UpdateCounter updates;

  int before = Balance(1);
  FocusPayment(forcedPayment);
  boxes.Script({true});
  w.FPaymentActions->miForceRollBackPayInClick();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_befizetes WHERE id = %1").arg(forcedPayment)), 0);
  EXPECT_EQ(Paid(forced), 4000);  // nothing recomputed
  EXPECT_EQ(Balance(1), before);

  Select(71);
  FocusPayment(movedPayment);
  w.FPaymentActions->FExecDialog = [](QDialog& d) {
    static_cast<TBefizTulfizbeForm&>(d).edTulfiz->setText("3000");
    return true;
  };
  before = Balance(1);
  boxes.Clear();
  w.FPaymentActions->miTulfizbeClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information).value(1), "A művelet sikeres!");
  EXPECT_EQ(Paid(moved), 7000);
  EXPECT_EQ(Paid(open), 2000);
  EXPECT_EQ(Paid(corrected), 1000);  // the rest pays the next open invoice
  EXPECT_EQ(Unused(1), 0);
  EXPECT_EQ(Balance(1), before);

  db->Exec(QStringLiteral("UPDATE inv_main_extra SET payed_in = 0 WHERE inv_main_id = %1").arg(forced));
  before = Balance(1);
  Select(70);
  boxes.Script({true});
  w.FPaymentActions->miUjraszamitasClick();
  EXPECT_EQ(Paid(forced), 0);  // its payment was deleted by force
  Select(71);
  boxes.Script({true});
  w.FPaymentActions->miUjraszamitasClick();
  EXPECT_EQ(Paid(moved), 7000);
  EXPECT_EQ(Balance(1), before);

  const QAbstractItemModel* tree = w.AccountPage->tvInvoices->model();
  const auto found = tree->match(tree->index(0, 0), Qt::DisplayRole, QStringLiteral("2024/000074[korrekció]"), -1,
                                 Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  w.AccountPage->tvInvoices->setCurrentIndex(found.first());
  before = Balance(1);
  boxes.Clear();
  boxes.Script({true});
  w.FPaymentActions->btnKorrekciozasJavitasClick();
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty());
  EXPECT_EQ(Paid(corrected), 4000);
  EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS(':', payed_in, paymode, comment) FROM inv_main_befizetes "
                                "WHERE korrekcios_inv_id = %1").arg(correction)),
            "3000:10:Korrekció");
  EXPECT_EQ(Balance(1), before);
  // An ordinary invoice is no correction.
  Select(72);
  boxes.Clear();
  w.FPaymentActions->btnKorrekciozasJavitasClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Korrekciós számlát kell kijelölni!"});
  EXPECT_EQ(updates.count, 5);
}

// The raw fields take integers only: a text that is not one names its field
// and changes nothing; good ones are stored together.
TEST_F(AccountPaymentsTest, RawInvoiceFieldsTakeIntegersOnly) {
  SupportUser();
  const int invoice = Invoice({.payer = 1, .serial = 50, .total = 2000, .issued = "2024-01-05", .due = "2099-01-20"});
  TFolyoSzamlakForm& w = Account(50);
  w.AccountPage->RefreshInvoiceDetails();
  struct Case { QLineEdit* field; const char* text; const char* error; } const cases[] = {
      {w.AccountPage->edInvExtraPayedIn, "12a", "Nem jó szám van megadva a PAYED_IN mezőben!"},
      {w.AccountPage->edPURendezendo, "0 WHERE 1=1", "Nem jó szám van megadva a PU_RENDEZENDO mezőben!"},
      {w.AccountPage->edPrintCount, "1; DELETE FROM inv_main_extra", "Nem jó szám van a PRINT_COUNT mezőben!"},
      {w.AccountPage->edPayMode, "%1", "Nem jó szám van a PAYMODE mezőben!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (QLineEdit* e : {w.AccountPage->edInvExtraPayedIn, w.AccountPage->edPURendezendo, w.AccountPage->edPrintCount,
                         w.AccountPage->edPayMode})
      e->setText("7");
    c.field->setText(QString::fromUtf8(c.text));
    boxes.Clear();
    w.FPaymentActions->btnSaveInvExtraPayedInClick();
    EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{QString::fromUtf8(c.error)});
    EXPECT_EQ(Paid(invoice), 0);
  }
  w.AccountPage->edInvExtraPayedIn->setText("1500");
  w.AccountPage->edPURendezendo->setText(" 2000 ");
  w.AccountPage->edPrintCount->setText("2");
  w.AccountPage->edPayMode->setText("1");
  boxes.Clear();
  boxes.Script({true});
  w.FPaymentActions->btnSaveInvExtraPayedInClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Question), QStringList{"Biztos, hogy a 2024/000050 számú számla adatait módosítja?"});
  EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS('|', x.payed_in, h.pu_rendezendo, x.print_count, h.paymode) "
                                "FROM inv_main_header h JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
                                "WHERE h.inv_id = %1")
                     .arg(invoice)),
            "1500|2000|2|1");
}

// The cross-check grid lists the invoices that count with the money paid on
// them, and their sums.
TEST_F(AccountPaymentsTest, CrossCheckGridSumsInvoicesAndPayments) {
  SupportUser();
  Invoice({.payer = 1, .serial = 60, .total = 3000, .paid = 1000, .issued = "2024-01-05", .due = "2099-01-20"});
  Invoice({.payer = 1, .serial = 61, .total = 2000, .issued = "2024-02-05", .due = "2099-02-20", .omit = 1});
  TFolyoSzamlakForm& w = Account();
  QStringList rows;
  w.FPaymentActions->FExecDialog = [&](QDialog& d) {
    QTableWidget* g = static_cast<TSZLABEFForm&>(d).sgData;
    for (int r = 0; r < g->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < 3; ++c) cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
      rows << cells.join(u'|');
    }
    return true;
  };
  w.FPaymentActions->btnSZLABEFClick();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows.first(), "Számlaszám|Követelés|Befizetés");
  EXPECT_TRUE(rows.contains("2024/000060|3 000|1 000")) << rows.join(" / ").toStdString();
  EXPECT_TRUE(rows.contains("||"));  // the omitted invoice's row stays empty
  EXPECT_EQ(rows.last(), "Összesen|3 000|1 000");
}

// scripts/screenshot --tests: the payment dialog as "Be-/kifizetés..."
// opens it from the account page.
TEST_F(AccountPaymentsTest, DISABLED_Screenshot) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(dir.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  Invoice({.payer = 1, .serial = 123, .total = 12700, .paid = 2500, .issued = "2023-03-01", .due = "2099-03-15"});
  TFolyoSzamlakForm& w = Account(123);
  TBefizPrompt dialog;
  TPaymentPrompt* previous = SetPaymentPrompt(&dialog);
  bool saved = false;
  QTimer::singleShot(200, [&] {
    auto* d = qobject_cast<TfrmBefiz*>(QApplication::activeModalWidget());
    if (!d) return;
    d->edParam->setText("B-1201");
    QApplication::processEvents();
    saved = d->grab().save(QDir(dir).filePath("accounts-payment-dialog.png"));
    d->btnCancel->click();
  });
  w.AccountPage->btnPayIn->click();
  SetPaymentPrompt(previous);
  EXPECT_TRUE(saved);
}

}  // namespace
