// The payment dialog offscreen: what it shows of a prepared payment, its
// limits and checks with their texts and focus, the date lock of a cash-desk
// payment, and the entries it gives back to the data handler.
#include "accounts/FrmBefiz.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "accounts/AccountsWindows.h"
#include "core/SystemSettings.h"
#include "data/payments/Payments.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace ledvik;

namespace {

// Builds the invoice every dialog here starts from. The open debt is total minus paid, so 10000
// and 2500 leave 7500, the number the limit checks below are built around.
TInvoicePayIn InvoiceRow(int total, int paid, bool correction = false) {
  return test::InvoicePayInRow(total, paid, correction, "A-2024/000042");
}

// Each test makes its dialogs as locals, so they are destroyed before the settings member whose
// address they were given. Keep that order when a dialog is ever moved into the fixture.
class FrmBefizTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user's id must stand in the comma-separated list below for the pay mode list to get its
    // eighth entry, "Leírt". Both are set before the first dialog is built.
    settings.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    settings.RegisterNewValue(QStringLiteral("leirt_permissions"), QStringLiteral("3,5"), true);
  }
  // A dialog prepared as RecordPayment prepares it, shown.
  std::unique_ptr<TfrmBefiz> Shown(int total, int paid, bool cash, const QString& comment = QString(),
                                   bool correction = false) {
    TPaymentDialogModel model;
    PreparePaymentDialog(InvoiceRow(total, paid, correction), model, {0, cash, false, comment, {}, 0}, false,
                         QDate::currentDate());
    auto dialog = std::make_unique<TfrmBefiz>(&settings);
    dialog->LoadModel(model);
    // isVisible() is false for every child of a dialog that was never shown, so the visibility and
    // focus checks need a real show and its events processed.
    dialog->show();
    QApplication::processEvents();
    return dialog;
  }
  TSystemSettings settings;
};

TEST_F(FrmBefizTest, ShowsThePreparedPayment) {
  auto d = Shown(10000, 2500, false, "előkészített");
  EXPECT_EQ(d->windowTitle(), "Be-/kifizetés");
  EXPECT_EQ(d->lCaption->text(), "Be-/kifizetés");
  EXPECT_EQ(d->btnOK->text(), "Be-/kifizetés!");
  EXPECT_EQ(d->lClientName->text(), "Kiss Anna");
  EXPECT_EQ(d->lClientAddr1->text(), "1111 Budapest");
  EXPECT_EQ(d->lClientAddr2->text(), "Fő u. 1.");
  EXPECT_EQ(d->lSzamlaszam->text(), "A-2024/000042");
  EXPECT_EQ(d->lSum->text(), "10 000,00 Ft");
  EXPECT_EQ(d->lPayedIn->text(), "2 500,00 Ft");
  EXPECT_FALSE(d->lBefizMax->isVisible());  // no pay-in limit
  EXPECT_FALSE(d->lBefizMaxCaption->isVisible());
  // The pay-out limit is the paid amount negated: 2500 paid gives -2 500,00 Ft.
  EXPECT_EQ(d->lKifizMax->text(), "-2 500,00 Ft");
  // The prepared amount is the open debt, 10000 - 2500 = 7500, written without grouping or
  // currency. It is selected so that typing replaces it.
  EXPECT_EQ(d->edPayIn->text(), "7500");
  EXPECT_EQ(d->edPayIn->selectedText(), "7500");
  EXPECT_EQ(d->focusWidget(), d->edPayIn);
  EXPECT_EQ(d->dtpDate->date(), QDate::currentDate());
  EXPECT_TRUE(d->meComment->toPlainText().isEmpty());  // an ordinary invoice's comment is cleared
  EXPECT_TRUE(d->cbPayMode->isVisible());
  EXPECT_EQ(d->cbPayMode->currentIndex(), 0);
  ASSERT_EQ(d->cbPayMode->count(), 8);  // user 5 may write off
  EXPECT_EQ(d->cbPayMode->itemText(7), "Leírt");
  EXPECT_TRUE(d->dtpDate->isEnabled());
  EXPECT_FALSE(d->Label71->isVisible());

  // The pay mode names the document number; "Leírt" needs none.
  struct Case { int index; const char* caption; bool shown; } const cases[] = {
      {0, "Bizonylatszám:", true}, {4, "Számla száma:", true}, {5, "Számla száma:", true},
      {6, "Tranzakció azonosító:", true}, {7, "Bizonylatszám:", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    d->cbPayMode->setCurrentIndex(c.index);
    EXPECT_EQ(d->lParam->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(d->edParam->isVisible(), c.shown);
    EXPECT_EQ(d->lParam->isVisible(), c.shown);
  }
  // A correction invoice keeps its prepared comment; nobody listed is offered no "Leírt".
  settings.RegisterNewValue(QStringLiteral("leirt_permissions"), QString(), true);
  // With a total of -3000 and nothing paid, the caller's text "hívó" gives way to "kifizetés", and
  // the pay-in limit is shown as zero. The emptied permission list takes the eighth pay mode away.
  auto k = Shown(-3000, 0, false, "hívó", true);
  EXPECT_EQ(k->meComment->toPlainText(), "kifizetés");
  EXPECT_EQ(k->cbPayMode->count(), 7);
  EXPECT_TRUE(k->lBefizMax->isVisible());
  EXPECT_EQ(k->lBefizMax->text(), "0 Ft");
}

TEST_F(FrmBefizTest, RefusesWhatTheChecksRefuseAndFocusesTheField) {
  // Set before the dialogs are made; the last case, a card payment with an empty document field,
  // is refused because of it.
  settings.RegisterNewValue(QStringLiteral("transaction_id_required"), QStringLiteral("1"), true);
  struct Case {
    const char* name;
    const char* amount;
    int index;
    const char* document;
    const char* message;
    bool onDocument;
  } const cases[] = {
      {"no number", "12a", 0, "", "Nem, vagy nem jól adta meg az összeget!", false},
      {"zero", "0", 0, "", "Adja meg, mennyit szeretne be- vagy kifizetni!", false},
      {"pay-out beyond the paid amount", "-2501", 0, "", "Nem fizethet ki ennyit!", false},
      {"cash without document", "100", 3, "",
       "Készpénzes befizetéskor kötelező megadni azt a bizonylatszámot, amihez a befizetés kapcsolódik a "
       "Bizonylatszám mezőben!",
       true},
      {"write-off beyond the debt", "7501", 7, "", "Nem egyenlíthet ki többet, mint a számlán levő tartozás!", false},
      {"card paid out", "-1", 6, "T-1", "Bankkártyás opciónál nem adhat meg negatív összeget!", false},
      {"card without transaction id", "100", 6, "", "A tranzakcióazonosító kötelezően kitöltendő!", true},
  };
  // A new recorder and a new dialog for each case keep messages, amounts and focus from carrying
  // over. The amounts sit one past a limit: -2501 against 2500 paid, 7501 against a debt of 7500.
  // The paid-out card case has a transaction id, so only its sign is wrong.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MessageBoxRecorder boxes;
    auto d = Shown(10000, 2500, false);
    d->edPayIn->setText(c.amount);
    d->cbPayMode->setCurrentIndex(c.index);
    d->edParam->setText(c.document);
    // Focus is parked on a field no check points to, so finding it on the amount or document field
    // afterwards proves that the refusal moved it.
    d->meComment->setFocus();
    d->btnOK->click();
    ASSERT_EQ(boxes.Texts(BoxKind::Error), QStringList{QString::fromUtf8(c.message)});
    EXPECT_TRUE(d->isVisible());
    // 0 is also the value of QDialog::Rejected, so the visibility check above is what tells a
    // dialog still open from a cancelled one.
    EXPECT_EQ(d->result(), 0);
    EXPECT_EQ(d->focusWidget(), c.onDocument ? static_cast<QWidget*>(d->edParam) : d->edPayIn);
  }
  // A cash-desk payment beyond the open amount (no pbtulfiz).
  test::MessageBoxRecorder boxes;
  auto cash = Shown(10000, 2500, true);
  EXPECT_FALSE(cash->cbPayMode->isVisible());
  EXPECT_FALSE(cash->edParam->isVisible());
  EXPECT_EQ(cash->lBefizMax->text(), "7 500,00 Ft");
  // One more than the 7500 still open, which a cash-desk payment may not exceed.
  cash->edPayIn->setText("7501");
  cash->btnOK->click();
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Nem fizethet be ennyit!"});
}

TEST_F(FrmBefizTest, GivesTheEntriesBackOnOk) {
  auto d = Shown(10000, 2500, false);
  // Taking the limit over gives the plain number -2500, not the label's formatted text, so the
  // amount field can be read back.
  d->lKifizMaxClick();
  EXPECT_EQ(d->edPayIn->text(), "-2500");
  QTest::mouseClick(d->lKifizMax, Qt::LeftButton);
  EXPECT_EQ(d->edPayIn->text(), "-2500");
  d->edPayIn->setText("3000");
  d->dtpDate->setDate(QDate(2024, 4, 3));
  d->cbPayMode->setCurrentIndex(4);
  d->edParam->setText("2024/000007");
  // The comment is cut to 200 characters, here from 250.
  d->meComment->setPlainText(QString(250, u'x'));
  EXPECT_EQ(d->meComment->toPlainText().size(), 200);
  d->meComment->setPlainText("összevezetve");
  test::MessageBoxRecorder boxes;
  d->btnOK->click();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(d->result(), int(QDialog::Accepted));
  // A fresh model, so what is checked below can only come from the dialog's fields.
  TPaymentDialogModel m;
  d->SaveModel(m);
  EXPECT_EQ(m.Amount(), 3000);
  EXPECT_EQ(m.FDate, QDate(2024, 4, 3));
  // The list position is not the pay mode itself: entry 4 stands for pay mode 6.
  EXPECT_EQ(PayModeOfListIndex(m.FPayModeIndex, 0), 6);
  EXPECT_EQ(m.FDocumentNumber, "2024/000007");
  EXPECT_EQ(m.FComment, "összevezetve");

  // Cancel and Esc close it with Cancel.
  auto cancelled = Shown(10000, 0, false);
  cancelled->btnCancel->click();
  EXPECT_EQ(cancelled->result(), int(QDialog::Rejected));
  auto escaped = Shown(10000, 0, false);
  QTest::keyClick(escaped.get(), Qt::Key_Escape);
  EXPECT_EQ(escaped->result(), int(QDialog::Rejected));
  // Rejected equals the result of an open dialog, so this shows that Esc really closed it.
  EXPECT_FALSE(escaped->isVisible());
}

TEST_F(FrmBefizTest, ACashDeskPaymentsDateChangesOnlyWhileCtrlIsHeld) {
  auto d = Shown(10000, 0, true);
  bool ctrl = false;
  // Replaces the keyboard query. The variable is captured by reference, so each later change is
  // seen at the next tick.
  d->FCtrlHeld = [&] { return ctrl; };
  // Called directly to apply the released key at once, without waiting for a tick.
  d->tEnablerTimer();
  EXPECT_FALSE(d->dtpDate->isEnabled());
  ctrl = true;
  // qWait runs the event loop, without which the timer could not fire.
  QTest::qWait(40);  // the timer's own ticks
  EXPECT_TRUE(d->dtpDate->isEnabled());
  ctrl = false;
  QTest::qWait(40);
  EXPECT_FALSE(d->dtpDate->isEnabled());
  EXPECT_EQ(d->windowTitle(), "Péztárbizonylatos be-/kifizetés");
}

// The data handler reaches the dialog through the prompt the accounts folder installs.
TEST_F(FrmBefizTest, ThePromptShowsTheDialogModallyAndReadsItBack) {
  RegisterAccountsWindows();
  TPaymentPrompt* prompt = CurrentPaymentPrompt();
  ASSERT_NE(prompt, nullptr);
  SetSharedSettings(&settings);
  TPaymentDialogModel model;
  PreparePaymentDialog(InvoiceRow(10000, 0), model, {}, false, QDate::currentDate());
  for (const bool ok : {true, false}) {
    // Ask blocks in the dialog's modal loop, so the answer is queued first and runs from inside
    // that loop.
    QTimer::singleShot(50, [ok] {
      auto* d = qobject_cast<TfrmBefiz*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->edPayIn->setText("1234");
      (ok ? d->btnOK : d->btnCancel)->click();
    });
    // A copy for each round, so the second starts from 10000 again and not from the 1234 accepted
    // in the first.
    TPaymentDialogModel asked = model;
    EXPECT_EQ(prompt->Ask(asked), ok);
    // Cancel leaves the model as it was although 1234 had been typed.
    EXPECT_EQ(asked.FAmountText, ok ? "1234" : "10000");
  }
  // Both are global and would outlast this test, while the settings object ends with the fixture.
  SetSharedSettings(nullptr);
  SetPaymentPrompt(nullptr);
}

// docs/screenshots: scripts/screenshot --tests docs/screenshots accounts_frmbefiz
TEST_F(FrmBefizTest, DISABLED_Screenshot) {
  // GoogleTest skips tests whose name begins with DISABLED_ unless told to run them, so the folder
  // is needed only then.
  const QString folder = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(folder.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  auto d = Shown(12700, 2500, false);
  d->edParam->setText("B-1201");
  QTest::qWait(100);
  EXPECT_TRUE(d->grab().save(QDir(folder).filePath("payment-dialog.png")));
  auto cash = Shown(12700, 2500, true);
  QTest::qWait(100);
  EXPECT_TRUE(cash->grab().save(QDir(folder).filePath("payment-dialog-cash.png")));
}

}  // namespace
