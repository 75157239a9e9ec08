// The small invoicing dialogs: the two list routines' answers for every
// list and button, the comment dialog, and the administrator choice with
// its warning, on the real server.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/CommentForm.h"
#include "invoicing/JovairoDatumForm.h"
#include "invoicing/NemVeglegesitettSzamlaListaForm.h"
#include "invoicing/NemjoKeltSzamlaLista.h"
#include "invoicing/SelectNewAdminForm.h"
#include "invoicing/StornoDialogs.h"
#include "tests/invoicing/AutoInvFixture.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace ledvik;

namespace {

// Answers a dialog by pressing one of its buttons; counts the dialogs shown.
struct Answer {
  // Names the button's object, not its caption.
  const char* button;  // nullptr: Escape
  // The tests pass this object through std::ref, so the count and the lines gathered here stay
  // readable after the call; a copy would keep them to itself.
  int shown = 0;
  QStringList lines{};
  int operator()(QDialog& dialog) {
    ++shown;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lbList"));
    // list is null for a dialog without an lbList, and the loop condition then skips the reading.
    for (int i = 0; list && i < list->count(); ++i) lines << list->item(i)->text();
    // Shown without exec(), so no nested event loop waits for a user and the press below is
    // handled at once.
    dialog.show();
    if (button)
      dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    else
      dialog.reject();
    // The dialog's own verdict, which need not follow the button's name: btnOk on the wrong-date
    // list ends as Rejected.
    return dialog.result();
  }
};

// With no lines there is nothing to warn about, so the answer is yes and no dialog appears.
// Otherwise the answer is the user's, and Escape counts as no.
TEST(InvoicingDialogs, NotSelectedInvoicesTruthTable) {
  struct Case {
    QStringList lines;
    const char* button;
    bool answer;
    int shown;
  } cases[] = {
      {{}, "btnOk", true, 0},
      {{"K-1 Kovács Éva"}, "btnOk", true, 1},
      {{"K-1 Kovács Éva", "K-2"}, "btnCancel", false, 1},
      {{"K-1"}, nullptr, false, 1},
  };
  for (const Case& c : cases) {
    Answer a{c.button};
    EXPECT_EQ(ConfirmNotSelectedInvoices(c.lines, nullptr, std::ref(a)), c.answer) << c.lines.join(',').toStdString();
    EXPECT_EQ(a.shown, c.shown);
    // The lines are gathered by the dialog's answerer, so they can be compared only when a dialog
    // was shown.
    if (c.shown) {
      EXPECT_EQ(a.lines, c.lines);
    }
  }
  TNemVeglegesitettSzamlaListaForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Számlák véglegesítése"));
  EXPECT_EQ(form.btnOk->text(), QStringLiteral("Igen"));
  // Enter therefore answers yes.
  EXPECT_TRUE(form.btnOk->isDefault());
  EXPECT_EQ(form.btnCancel->text(), QStringLiteral("Nem"));
  EXPECT_EQ(form.findChild<QGroupBox*>()->title(), QStringLiteral("   Az alábbi számlák NEM lesznek véglegesítve   "));
}

// The wrong-date list can never be confirmed: it only goes back to the preview.
TEST(InvoicingDialogs, WrongIssueDatesTruthTable) {
  // Both ways out of a shown dialog give false, the OK button included; true is possible only for
  // an empty list.
  struct Case {
    QStringList lines;
    const char* button;
    bool answer;
    int shown;
  } cases[] = {
      {{}, "btnOk", true, 0},
      {{"K-1 2026.03.01."}, "btnOk", false, 1},
      {{"K-1 2026.03.01."}, nullptr, false, 1},
  };
  for (const Case& c : cases) {
    Answer a{c.button};
    EXPECT_EQ(CheckWrongIssueDates(c.lines, nullptr, std::ref(a)), c.answer);
    EXPECT_EQ(a.shown, c.shown);
  }
  TNemjoKeltSzamlaLista form;
  EXPECT_EQ(form.btnOk->text(), QStringLiteral("Vissza az előnézeti listához"));
  // It has to be visible first, since the checks below are about whether it stays open.
  form.show();
  form.btnOk->setEnabled(false);
  EXPECT_FALSE(form.close());  // closes only while its button can be pressed
  // Escape ends in reject() and not in close(), so both ways out have to be held while the button
  // is disabled.
  form.reject();
  EXPECT_TRUE(form.isVisible());
  form.btnOk->setEnabled(true);
  form.btnOk->click();
  // The button leaves through the same refusal as Escape, which is how the caller gets false.
  EXPECT_EQ(form.result(), int(QDialog::Rejected));
  EXPECT_FALSE(form.isVisible());
}

TEST(InvoicingDialogs, CommentDialogKeepsTheTextAndFocusesTheMemo) {
  TCommentForm form(TCommentUse::Invoice);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Számla megjegyzés"));
  EXPECT_EQ(form.gbMain->title(), QStringLiteral("Megjegyzés"));
  // The caller may replace the default title, as the storno comment does.
  form.gbMain->setTitle(QStringLiteral("Megjegyzés a stornó számlához"));
  // %2 is a place marker for QString::arg, so this text would be damaged if it were ever used as a
  // format; it has to come back letter for letter.
  form.meComment->setPlainText(QStringLiteral("50%2 kedvezmény"));
  form.show();
  EXPECT_EQ(form.focusWidget(), form.meComment);
  form.btnOk->click();
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
  EXPECT_EQ(form.meComment->toPlainText(), QStringLiteral("50%2 kedvezmény"));
  TCommentForm cancelled(TCommentUse::Invoice);
  cancelled.show();
  cancelled.btnCancel->click();
  EXPECT_EQ(cancelled.result(), int(QDialog::Rejected));
}

// Without a handler the user list stays empty. OK must then warn and leave the window open, with
// the id set beforehand unchanged.
TEST(InvoicingDialogs, NoUserListAsksForAChoice) {
  test::MessageBoxRecorder boxes;
  TSelectNewAdminForm form(nullptr);
  form.FSelectedUserId = 7;
  form.show();
  EXPECT_EQ(form.cbUsers->count(), 0);
  form.btnOk->click();
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{QStringLiteral("Válasszon ki egy adminisztrátort!")});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.FSelectedUserId, 7);
  form.btnCancel->click();
  EXPECT_EQ(form.result(), int(QDialog::Rejected));
}

// The storno operations' dialogs: a credit's dates are the pickers' however
// the dialog closes; the comment only on OK; the prompt before comes back.
TEST(InvoicingDialogs, StornoDialogsAnswerThroughTheirPickersAndMemo) {
  // The dates are taken in both rounds, so only the comment needs an expected answer that differs.
  struct Case {
    bool pressOk;
    bool commentTaken;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressOk);
    QStringList seen;
    // Takes out whatever prompt is installed and keeps it, so that the dialogs below start from
    // none and the old one can be put back.
    TStornoPrompt* before = SetStornoPrompt(nullptr);
    {
      // This function stands in for showing the dialog: it notes what the dialog was filled with,
      // enters new values as a user would, and answers with the round's button.
      TStornoDialogs dialogs(nullptr, [&](QDialog& d) {
        seen << d.objectName();
        if (auto* form = qobject_cast<TJovairoDatumForm*>(&d)) {
          // Read before the pickers change, so seen holds the texts handed over in TStornoDates.
          seen << form->lKeltezes->text() << form->lTeljesites->text() << form->lFizhat->text();
          form->dtpTeljesites->setDate(QDate(2024, 5, 2));
          form->dtpFizhat->setDate(QDate(2024, 5, 20));
        }
        if (auto* form = qobject_cast<TCommentForm*>(&d)) {
          seen << form->gbMain->title() << form->meComment->toPlainText();
          form->meComment->setPlainText(QStringLiteral("javított"));
        }
        return int(c.pressOk ? QDialog::Accepted : QDialog::Rejected);
      });
      // SetStornoPrompt answers with the prompt it replaces, so this shows that constructing
      // dialogs had already installed it.
      EXPECT_EQ(SetStornoPrompt(&dialogs), &dialogs);
      TStornoDates dates{"2024.03.01", "(eredeti számlán: 2024.02.29)", "(eredeti számlán: 2024.03.15)",
                         QDate(2024, 5, 1), QDate(2024, 5, 1)};
      // True even when the dialog was rejected, and the picked dates of 2 and 20 May replace the 1
      // May given.
      EXPECT_TRUE(dialogs.AskDates(dates));
      EXPECT_EQ(dates.fulfilment, QDate(2024, 5, 2));
      EXPECT_EQ(dates.due, QDate(2024, 5, 20));
      TStornoComment comment{QStringLiteral("Megjegyzés a jóváíró számlához"), QStringLiteral("eredeti")};
      EXPECT_EQ(dialogs.AskComment(comment), c.commentTaken);
      // A rejected comment leaves the caller's text as it was, although the memo had been changed.
      EXPECT_EQ(comment.text, c.commentTaken ? QStringLiteral("javított") : QStringLiteral("eredeti"));
    }
    // Leaving the block destroyed dialogs, which put back the null that was there before it; the
    // call then restores the prompt saved at the start.
    EXPECT_EQ(SetStornoPrompt(before), nullptr);
    EXPECT_EQ(seen, (QStringList{"JovairoDatumForm", "2024.03.01", "(eredeti számlán: 2024.02.29)",
                                 "(eredeti számlán: 2024.03.15)", "InvCommentForm", "Megjegyzés a jóváíró számlához",
                                 "eredeti"}));
  }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SelectNewAdminTest : public test::AutoInvTest {};

TEST_F(SelectNewAdminTest, ListsActiveUsersByUserNameAndAnswersTheChosenOne) {
  // zoli is inserted before anna, so finding anna first proves the list is sorted. The deleted
  // bela must not appear, which leaves two entries.
  db->Exec("INSERT INTO users (user_id, username, fullname, status) VALUES (7, 'zoli', 'Zöld Zoltán', 'active'), "
           "(8, 'anna', 'Nagy Anna', 'active'), (9, 'bela', 'Kis Béla', 'deleted')");
  test::MessageBoxRecorder boxes;
  struct Case {
    int preselected;
    // Row of the preselected user: anna (8) is 0 and zoli (7) is 1. The deleted user 9 and the id
    // 0 match no row, so nothing is selected.
    int expectedIndex;
  } cases[] = {{7, 1}, {8, 0}, {9, -1}, {0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preselected);
    TSelectNewAdminForm form(handler.get());
    // Set before show(), and the matching row is expected once the window is up.
    form.FSelectedUserId = c.preselected;
    form.show();
    ASSERT_EQ(form.cbUsers->count(), 2);
    EXPECT_EQ(form.cbUsers->itemText(0), QStringLiteral("Nagy Anna (anna)"));
    EXPECT_EQ(form.cbUsers->itemText(1), QStringLiteral("Zöld Zoltán (zoli)"));
    EXPECT_EQ(form.cbUsers->currentIndex(), c.expectedIndex);
    // Row 1 is chosen in each round, so the answer must be 7 whatever was preselected, including
    // nothing.
    form.cbUsers->setCurrentIndex(1);
    form.btnOk->click();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(form.FSelectedUserId, 7);
  }
  // A choice was made before each OK, so the warning about a missing administrator never appears.
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
