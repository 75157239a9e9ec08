// The payment dialog's model without a window: how RecordPayment prepares it,
// what showing does, the OK button's checks with their texts, and the list
// index to pay-mode reading.
#include "data/PaymentDialogModel.h"

#include <gtest/gtest.h>

#include "core/Basics.h"
#include "data/payments/Payments.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace ledvik;

namespace {

// The cases vary just the total, the paid amount and the correction flag. The client name, address
// and invoice number asserted further down come from the shared fixture row, so a change there
// shows up here.
TInvoicePayIn InvoiceRow(int total, int paid, bool correction = false) {
  return test::InvoicePayInRow(total, paid, correction, "");
}

// Each case prepares a fresh model from an invoice row and a call, then compares it field by
// field. The limits follow from total and paid: with 10000 and 2000, paying out stops at -2000,
// the money already in, and the offered amount is the open 8000. Paying in is unlimited at the
// dialog but capped at the open 8000 for cash, unless pbtulfiz is on.
TEST(PaymentDialogModel, PreparedFromTheInvoiceAndTheCall) {
  // The call is initialised by position: amount, cash, automatic, comment, date, pay mode.
  // Reordering the fields of TPaymentCall would silently change what these rows mean wherever the
  // types still convert.
  struct Case {
    const char* name;
    int total, paid;
    bool correction;
    TPaymentCall call;
    bool pbtulfiz;
    const char* title;
    int maxIn, maxOut;
    // 0 for a cash call and 1 otherwise; the pay-mode list is expected to be shown exactly when it
    // is 1.
    int tag;
    const char* amount;
    QDate date;
    const char* comment;
  };
  const QDate today(2024, 5, 10);
  // For a credit invoice the signs turn round. Total -3000 with -1000 already paid out leaves
  // -2000 to pay out, and at most the 1000 paid out so far may come back in. A caller's comment is
  // kept as given, except on a correction invoice, where "kifizetés" replaces it.
  const Case cases[] = {
      {"interactive", 10000, 2000, false, {0, false, false, "", {}, 0}, false, "Be-/kifizetés", kNoPayInLimit, -2000,
       1, "8000", today, ""},
      {"interactive, caller's comment", 10000, 2000, false, {0, false, false, "hívó", {}, 0}, false, "Be-/kifizetés",
       kNoPayInLimit, -2000, 1, "8000", today, "hívó"},
      {"cash", 10000, 2000, false, {0, true, false, "", {}, 0}, false, "Péztárbizonylatos be-/kifizetés", 8000, -2000,
       0, "8000", today, ""},
      {"cash with pbtulfiz", 10000, 2000, false, {0, true, false, "", {}, 0}, true, "Péztárbizonylatos be-/kifizetés",
       kNoPayInLimit, -2000, 0, "8000", today, ""},
      {"credit invoice", -3000, -1000, false, {0, false, false, "", {}, 0}, false, "Be-/kifizetés", 1000, -2000, 1,
       "-2000", today, ""},
      {"cash credit invoice", -3000, 0, false, {0, true, false, "", {}, 0}, false, "Péztárbizonylatos be-/kifizetés", 0,
       -3000, 0, "-3000", today, ""},
      {"automatic transfer, no date", 10000, 0, false, {1500, false, true, "", {}, 0}, false, "Be-/kifizetés",
       kNoPayInLimit, 0, 1, "1500", today, "Csoportos számlakiegyenlítés (átutalás)"},
      {"automatic cheque, dated", 10000, 0, false, {1500, false, true, "", {2024, 4, 1}, 1}, false, "Be-/kifizetés",
       kNoPayInLimit, 0, 1, "1500", {2024, 4, 1}, "Csoportos számlakiegyenlítés (OC31)"},
      {"automatic direct debit", 10000, 0, false, {1500, false, true, "", DateZero(), 3}, false, "Be-/kifizetés",
       kNoPayInLimit, 0, 1, "1500", today, "Csoportos beszedés"},
      {"automatic, other mode", 10000, 0, false, {1500, false, true, "", {}, 9}, false, "Be-/kifizetés", kNoPayInLimit,
       0, 1, "1500", today, ""},
      {"correction invoice paid out", -3000, 0, true, {0, false, false, "hívó", {}, 0}, false, "Be-/kifizetés", 0,
       -3000, 1, "-3000", today, "kifizetés"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPaymentDialogModel m;
    PreparePaymentDialog(InvoiceRow(c.total, c.paid, c.correction), m, c.call, c.pbtulfiz, today);
    EXPECT_EQ(m.FTitle, c.title);
    EXPECT_EQ(m.FCaption, c.title);
    EXPECT_EQ(m.FOkCaption, "Be-/kifizetés!");
    EXPECT_EQ(m.FBackColour, c.call.cash ? kPayOutColour : kWindowFaceColour);
    EXPECT_EQ(m.FMaxPayIn, c.maxIn);
    EXPECT_EQ(m.FPayInLimitShown, c.maxIn != kNoPayInLimit);
    EXPECT_EQ(m.FMaxPayOut, c.maxOut);
    EXPECT_EQ(m.FDocumentNumberTag, c.tag);
    EXPECT_EQ(m.FPayModeShown, c.tag == 1);
    EXPECT_EQ(m.FAmountText, c.amount);
    EXPECT_EQ(m.FDefaultAmount, QString::fromLatin1(c.amount).toInt());
    // The open debt ignores the amount of the call: the automatic cases offer 1500, yet the debt
    // stays 10000.
    EXPECT_EQ(m.FOpenDebt, c.total - c.paid);
    EXPECT_EQ(m.FDate, c.date);
    EXPECT_EQ(m.FComment, QString::fromUtf8(c.comment));
    EXPECT_EQ(m.FKeepComment, c.correction);
    EXPECT_EQ(m.FLockDate, c.call.cash);
  }
  TPaymentDialogModel m;
  // A plain invoice of 10000 with 2500 paid checks the formatted texts: thousands are parted by a
  // blank, two decimals are added, and the pay-out limit is the paid amount with a minus sign.
  PreparePaymentDialog(InvoiceRow(10000, 2500), m, {}, false, today);
  EXPECT_EQ(m.FSumText, "10 000,00 Ft");
  EXPECT_EQ(m.FPaidText, "2 500,00 Ft");
  EXPECT_EQ(m.FPayOutLimitText, "-2 500,00 Ft");
  EXPECT_EQ(m.FClientName, "Kiss Anna");
  EXPECT_EQ(m.FClientAddr2, "Fő u. 1.");
  EXPECT_EQ(m.FInvoiceNumberText, "2024/000042");
}

TEST(PaymentDialogModel, ShowingSetsTheDateClearsTheCommentAndOffersWriteOff) {
  // The permissions are a comma-separated list of user ids matched as whole entries: "3, 5,7"
  // contains 5 despite the blank, while "15,55" does not. An empty user id matches nothing.
  struct Case { const char* permissions; const char* user; bool keep; bool offered; } const cases[] = {
      {"", "5", false, false}, {"5", "5", true, true}, {"3, 5,7", "5", false, true}, {"15,55", "5", false, false},
      {"5", "", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.permissions) + " / " + c.user);
    TPaymentDialogModel m;
    m.FComment = "előkészítve";
    m.FKeepComment = c.keep;
    m.PrepareShow(QDate(2024, 5, 10), c.permissions, c.user);
    // PrepareShow must be repeatable. If the second call appended "Leírt" again, the list would
    // hold nine entries and not the eight expected below.
    m.PrepareShow(QDate(2024, 5, 10), c.permissions, c.user);  // offered once however often shown
    EXPECT_EQ(m.FDate, QDate(2024, 5, 10));
    EXPECT_EQ(m.FComment, c.keep ? "előkészítve" : "");
    EXPECT_EQ(m.FWriteOffAllowed, c.offered);
    EXPECT_EQ(m.FPayModes.size(), c.offered ? 8 : 7);
    if (c.offered) {
      EXPECT_EQ(m.FPayModes.last(), "Leírt");
    }
  }
}

TEST(PaymentDialogModel, PayModesOfTheListAndTheirDocumentNumberCaption) {
  EXPECT_EQ(PayModeListTexts(), QStringList({"Átutalás", "Csekk", "Csop. besz.", "Készpénz", "Kompenzáció",
                                             "Összevezetés", "Bankkártyás fizetés"}));
  // List position and pay mode are different numberings, for example position 2 is mode 3 and
  // position 3 is mode 2. A position outside the list, here 8 and -1, gives back the fallback
  // passed as second argument, 4.
  struct Case { int index, payMode; const char* caption; } const cases[] = {
      {0, 0, "Bizonylatszám:"}, {1, 1, "Bizonylatszám:"}, {2, 3, "Bizonylatszám:"}, {3, 2, "Bizonylatszám:"},
      {4, 6, "Számla száma:"},  {5, 7, "Számla száma:"},  {6, 12, "Tranzakció azonosító:"},
      {7, 11, "Bizonylatszám:"}, {8, 4, "Bizonylatszám:"}, {-1, 4, "Bizonylatszám:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(PayModeOfListIndex(c.index, 4), c.payMode);
    EXPECT_EQ(DocumentNumberCaption(c.index), QString::fromUtf8(c.caption));
  }
  // Two conditions decide whether the document number is shown: write-off hides it whatever else
  // is set, and ShowPayMode(false) hides it even for the card mode that showed it a step earlier.
  TPaymentDialogModel m;
  m.FWriteOffAllowed = true;
  m.FPayModeIndex = kListWriteOff;
  EXPECT_FALSE(m.DocumentNumberShown());  // "Leírt" needs no document number
  m.FPayModeIndex = kListCard;
  EXPECT_TRUE(m.DocumentNumberShown());
  m.ShowPayMode(false);
  EXPECT_FALSE(m.DocumentNumberShown());
}

TEST(PaymentDialogModel, TheLimitsAndTheirLabels) {
  TPaymentDialogModel m;
  // Without a pay-in limit there is nothing to copy, so TakePayInLimit falls back to this default
  // amount. Once a limit of 15000 is set, the same call takes the limit instead.
  m.FDefaultAmount = 4200;
  m.SetMaxPayIn(kNoPayInLimit);
  EXPECT_FALSE(m.FPayInLimitShown);
  m.TakePayInLimit();
  EXPECT_EQ(m.FAmountText, "4200");
  m.SetMaxPayIn(15000);
  EXPECT_TRUE(m.FPayInLimitShown);
  EXPECT_EQ(m.FPayInLimitText, "15 000,00 Ft");
  m.TakePayInLimit();
  EXPECT_EQ(m.FAmountText, "15000");
  m.SetMaxPayOut(-2500);
  EXPECT_EQ(m.FPayOutLimitText, "-2 500,00 Ft");
  m.TakePayOutLimit();
  EXPECT_EQ(m.FAmountText, "-2500");
}

// The OK button's checks in their order, with the dialog's texts.
TEST(PaymentDialogModel, TheChecksOfTheOkButton) {
  const QString overDebt = "Nem egyenlíthet ki többet, mint a számlán levő tartozás!";
  // Besides the verdict and its text, a case states which field the refusal points at and how many
  // questions the check may ask. Declining the voucher question refuses without a message or a
  // field, since the operator has just answered.
  struct Case {
    const char* name;
    const char* amount;
    int index;
    const char* document;
    bool autoVoucher, transactionIdRequired;
    std::initializer_list<bool> answers;
    bool accepted;
    QString message;
    TBefizField field;
    int questions;
  };
  // The limits set in the loop are 9000 in, -2000 out and a debt of 6000, and each is tested at
  // its edge: 9000 and -2000 pass, 9001 and -2001 do not. For write-off and card the debt is the
  // tighter bound, so 6001 is refused although it is below 9000.
  const Case cases[] = {
      {"no number", "12a", 0, "", false, false, {}, false, "Nem, vagy nem jól adta meg az összeget!",
       TBefizField::Amount, 0},
      {"empty", "", 0, "", false, false, {}, false, "Nem, vagy nem jól adta meg az összeget!", TBefizField::Amount, 0},
      {"zero", "0", 0, "", false, false, {}, false, "Adja meg, mennyit szeretne be- vagy kifizetni!",
       TBefizField::Amount, 0},
      {"pay-out beyond", "-2001", 0, "", false, false, {}, false, "Nem fizethet ki ennyit!", TBefizField::Amount, 0},
      {"pay-out at the limit", "-2000", 0, "", false, false, {}, true, "", TBefizField::None, 0},
      {"pay-in beyond", "9001", 0, "", false, false, {}, false, "Nem fizethet be ennyit!", TBefizField::Amount, 0},
      {"pay-in at the limit", "9000", 0, "", false, false, {}, true, "", TBefizField::None, 0},
      {"cash without document", "100", kListCash, "", false, false, {}, false,
       "Készpénzes befizetéskor kötelező megadni azt a bizonylatszámot, amihez a befizetés kapcsolódik a "
       "Bizonylatszám mezőben!",
       TBefizField::DocumentNumber, 0},
      {"cash with document", "100", kListCash, "B-1", false, false, {}, true, "", TBefizField::None, 0},
      {"cash, automatic voucher, no", "100", kListCash, "", true, false, {false}, false, "", TBefizField::None, 1},
      {"cash, automatic voucher, yes", "100", kListCash, "", true, false, {true}, true, "", TBefizField::None, 1},
      {"write-off negative", "-5", kListWriteOff, "", false, false, {}, false,
       "Leírt opciónál nem adhat meg negatív összeget!", TBefizField::Amount, 0},
      {"write-off beyond the debt", "6001", kListWriteOff, "", false, false, {}, false, overDebt,
       TBefizField::Amount, 0},
      {"write-off of the debt", "6000", kListWriteOff, "", false, false, {}, true, "", TBefizField::None, 0},
      {"card negative", "-5", kListCard, "T-1", false, false, {}, false,
       "Bankkártyás opciónál nem adhat meg negatív összeget!", TBefizField::Amount, 0},
      {"card beyond the debt", "6001", kListCard, "T-1", false, false, {}, false, overDebt, TBefizField::Amount, 0},
      {"card without transaction id", "100", kListCard, "", false, true, {}, false,
       "A tranzakcióazonosító kötelezően kitöltendő!", TBefizField::DocumentNumber, 0},
      {"card without transaction id, not required", "100", kListCard, "", false, false, {}, true, "",
       TBefizField::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scripts the answers to the question box, so the check runs without a window. The cases that
    // expect no question pass no answers.
    test::MessageBoxRecorder boxes(c.answers);
    TPaymentDialogModel m;
    // The pay-in limit lies above the debt on purpose of the cases: an amount between 6000 and
    // 9000 tells the debt check of write-off and card apart from the general limit.
    m.SetMaxPayIn(9000);
    m.SetMaxPayOut(-2000);
    m.FOpenDebt = 6000;
    m.FAmountText = c.amount;
    m.FPayModeIndex = c.index;
    m.FDocumentNumber = c.document;
    m.FAutoCashVoucher = c.autoVoucher;
    const TBefizCheck check = m.Check(c.transactionIdRequired);
    EXPECT_EQ(check.accepted, c.accepted);
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.field, c.field);
    EXPECT_EQ(boxes.Count(BoxKind::Question), c.questions);
    if (c.questions) {
      EXPECT_EQ(boxes.Texts(BoxKind::Question).front(),
                "Készpénzes fizetési mód esetén ha nem ad meg bizonylatszámot, a rendszer automatikusan készít egy "
                "kifizetési pénztárbizonylatot.\r\nBiztosan ezt szeretné?\r\n");
    }
  }
}

}  // namespace
