// The overpayment and transfer dialogs offscreen (what their OK accepts and
// refuses, with the texts and the focus), and the transfers window on a real
// server: which rows it lists, its texts and order, and which rows may start
// a drag towards the current-accounts window.
#include "accounts/AtvezetesFelvetelForm.h"
#include "accounts/AtvezetesekForm.h"
#include "accounts/BefizTulfizbeForm.h"
#include "accounts/SZLABEFForm.h"
#include "accounts/TulfizEditForm.h"
#include "accounts/TulfizKifizForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "core/db/SqlBuilder.h"
#include "data/MySQLHandler.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

// Zero and negative whole numbers pass; empty text, a fraction or a trailing letter is refused
// with one message.
TEST(BefizTulfizbeForm, AcceptsWholeNumbersOnly) {
  struct Case { const char* text; bool accepted; } const cases[] = {
      {"-500", true}, {"0", true}, {"1200", true}, {"12a", false}, {"", false}, {"1.5", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new recorder for each case, so the texts compared below belong to that case alone.
    test::MessageBoxRecorder boxes;
    TBefizTulfizbeForm d;
    EXPECT_EQ(d.edTulfiz->text(), "0");
    d.show();
    d.edTulfiz->setText(QString::fromUtf8(c.text));
    // The focus is moved off the field first; otherwise the focus check after a refusal would pass
    // without the dialog doing anything.
    d.btnOk->setFocus();
    d.btnOk->click();
    // A dialog's result starts as Rejected, so a refused OK that leaves it open reads as not
    // accepted.
    EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(boxes.Texts(BoxKind::Error),
              c.accepted ? QStringList() : QStringList{"Adjon meg helyes összeget!"});
    if (!c.accepted) {
      EXPECT_EQ(d.focusWidget(), d.edTulfiz);
    }
  }
}

// With a maximum of 3000 the accepted range is 1 to 3000. 3001 is refused with the text naming the
// maximum, while 0, -10 and "abc" share the general one.
TEST(AtvezetesFelvetelForm, ShowsTheMaximumAndTakesOnlyAnAmountUpToIt) {
  const char* const wrong = "Hibás összeget adott meg!";
  const char* const tooMuch = "Az átvezetett összeg nem lehet nagyobb a befizetésből átvezethető összegnél (3000 Ft)!";
  struct Case { const char* text; bool accepted; const char* error; } const cases[] = {
      {"3000", true, ""}, {"1", true, ""}, {"3001", false, tooMuch}, {"4000", false, tooMuch},
      {"0", false, wrong}, {"abc", false, wrong}, {"-10", false, wrong}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::MessageBoxRecorder boxes;
    TAtvezetesFelvetelForm d;
    // A leftover comment, to show that Prepare clears it.
    d.meComment->setPlainText("régi");
    // The maximum must be set before Prepare, which writes it into both the label and the amount
    // field.
    d.FMaximum = 3000;
    d.Prepare();
    EXPECT_EQ(d.lMax->text(), "( Maximum: 3000 Ft)");
    EXPECT_EQ(d.edSum->text(), "3000");
    EXPECT_TRUE(d.meComment->toPlainText().isEmpty());
    d.show();
    d.edSum->setText(QString::fromUtf8(c.text));
    d.btnOK->setFocus();
    d.btnOK->click();
    EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(boxes.Texts(BoxKind::Error), c.accepted ? QStringList() : QStringList{QString::fromUtf8(c.error)});
    if (!c.accepted) {
      EXPECT_EQ(d.focusWidget(), d.edSum);
    }
  }
}

// A document number closes the dialog without a question. Without one the operator is asked once,
// and only Yes closes it.
TEST(TulfizKifizForm, AsksBeforeClosingWithoutADocumentNumber) {
  struct Case { const char* document; bool answer; bool accepted; int asked; } const cases[] = {
      {"B-12", false, true, 0}, {"", true, true, 1}, {"", false, false, 1}};
  for (const Case& c : cases) {
    // The answer false beside "B-12" is not used up: no question may come, and a No would stop the
    // dialog from closing.
    test::MessageBoxRecorder boxes({c.answer});
    TTulfizKifizForm d;
    // Old texts are put in before show() because showing the dialog is what empties both fields
    // and sets today's date. The case's document number is therefore typed only after it.
    d.edBizonylatszam->setText("régi");
    d.meComment->setPlainText("régi");
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.dtpKonyveles->date(), QDate::currentDate());
    EXPECT_TRUE(d.edBizonylatszam->text().isEmpty());
    EXPECT_TRUE(d.meComment->toPlainText().isEmpty());
    d.edBizonylatszam->setText(QString::fromUtf8(c.document));
    d.Button2->click();
    EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(boxes.Count(BoxKind::Question), c.asked);
    if (c.asked) {
      EXPECT_EQ(boxes.Texts(BoxKind::Question), QStringList{"Biztosan nem ad meg bizonylatszámot?"});
    }
  }
}

TEST(SmallDialogs, CarryTheirCaptionsAndFields) {
  TTulfizEditForm edit;
  EXPECT_EQ(edit.windowTitle(), "Túlfizetés szerkesztése");
  edit.edTulfizValue->setText("500");
  edit.Button1->click();
  EXPECT_EQ(edit.result(), QDialog::Accepted);
  TSZLABEFForm grid;
  // This window's caption is just its class name.
  EXPECT_EQ(grid.windowTitle(), "SZLABEFForm");
  EXPECT_EQ(grid.sgData->columnCount(), 3);
  grid.btnClose->click();
  // The close button accepts the dialog; code that runs it cannot read Rejected from this button.
  EXPECT_EQ(grid.result(), QDialog::Accepted);
}

// The five values all differ, so two fields swapped on the way in or out would show.
TEST(AtvezetesDragObject, TravelsInItsMimeData) {
  const TAtvezetesDragObject sent{7, 3000, 11, 5, 42};
  // ToMimeData hands over a new object that the caller has to delete.
  std::unique_ptr<QMimeData> data(sent.ToMimeData());
  const auto got = TAtvezetesDragObject::FromMimeData(data.get());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->FTransferId, 7);
  EXPECT_EQ(got->FAmount, 3000);
  EXPECT_EQ(got->FPaymentId, 11);
  EXPECT_EQ(got->FClientId, 5);
  EXPECT_EQ(got->FInvoiceId, 42);
  // Data that did not come from a transfer gives no object, even when its text looks like an id.
  QMimeData other;
  other.setText("7");
  EXPECT_FALSE(TAtvezetesDragObject::FromMimeData(&other).has_value());
}

// Three transfers of client 5: a waiting one (3000), one used by a booking
// row (-2000) onto invoice 2024/000002.
void BuildTransfers(const test::TestDatabase& db) {
  // A row's trans_id_out names the row that used it up, and 0 means none has. Row 2 points to
  // booking row 3, while row 3 itself also has 0 there, so a waiting transfer is one with 0 and a
  // positive amount: row 1 alone.
  test::CreateProgramSchema(db);
  db.Exec("INSERT INTO clients (id, name) VALUES (5, 'Kiss Anna'), (6, 'Nagy Béla')");
  db.Exec("INSERT INTO users (user_id, username, fullname) VALUES (3, 'kovacs', 'Kovács Éva')");
  db.Exec("INSERT INTO inv_main_header (inv_id, inv_nr, keltdatum, szamlaszam, befiz_azon) VALUES "
          "(1, 1, '2024-03-01', '2024/000001', 5), (2, 2, '2024-03-02', '2024/000002', 6)");
  db.Exec("INSERT INTO inv_main_trans (trans_id, client_id, szla_id, befiz_id, trans_sum, trans_date, trans_id_out, "
          "trans_user_id, comment) VALUES "
          "(1, 5, 1, 11, 3000, '2024-03-10 10:00:00', 0, 3, 'várakozik'), "
          "(2, 5, 1, 12, 2000, '2024-03-11 10:00:00', 3, 3, 'felhasználva'), "
          "(3, 6, 2, 13, -2000, '2024-03-12 10:00:00', 0, 3, '')");
}

class AtvezetesekFormTest : public test::SharedDatabaseTest<BuildTransfers> {};

// Follows one window from the filtered list through dragging, the full list and sorting to its
// closing. The steps build on each other: sorting by amount, for instance, needs all three rows
// that the filter click brings in.
TEST_F(AtvezetesekFormTest, ListsWaitingTransfersAndDragsOnlyThose) {
  QWidget accounts;
  bool accountsOpen = true;
  TMySQLHandler handler(&conn);
  // Made with new and not deleted by the test: closing the window ends its life, so the pointer
  // must not be used after close().
  auto* form = new TAtvezetesekForm(handler);
  // The flag is captured by reference, so changing it later opens or closes the accounts window as
  // the form sees it.
  form->FAccountsWindow = [&]() -> QWidget* { return accountsOpen ? &accounts : nullptr; };
  EXPECT_EQ(AtvezetesekForm(), form);
  form->show();
  ASSERT_EQ(form->RowCount(), 1);
  // The sixth cell is for the invoice a transfer was booked on, so it is empty while the transfer
  // waits.
  const QStringList expected{"Kiss Anna", "2024/000001", "3 000 Ft", "2024.03.10 10:00:00", "Kovács Éva (kovacs)", "",
                             "várakozik"};
  for (int c = 0; c < expected.size(); ++c) EXPECT_EQ(form->CellText(0, c), expected[c]) << c;
  form->FocusRow(0);
  auto payload = form->vstListStartDrag();
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->FTransferId, 1);
  EXPECT_EQ(payload->FAmount, 3000);
  EXPECT_EQ(payload->FPaymentId, 11);
  EXPECT_EQ(payload->FClientId, 5);
  EXPECT_EQ(payload->FInvoiceId, 1);
  // Starting a drag also starts this timer. Its handler is called directly below and must stop it,
  // or it would fire again.
  EXPECT_TRUE(form->tFolyoszamlakShow->isActive());
  form->tFolyoszamlakShowTimer();
  EXPECT_FALSE(form->tFolyoszamlakShow->isActive());
  // No accounts window: no drag.
  accountsOpen = false;
  // The same row is still focused, so the missing accounts window alone accounts for the refusal.
  EXPECT_EQ(form->vstListStartDrag(), nullptr);
  accountsOpen = true;

  // All rows: the used one shows the invoice its booking went to; neither it
  // nor the booking row drags.
  form->chkFilter->click();
  ASSERT_EQ(form->RowCount(), 3);
  for (int r = 0; r < 3; ++r) {
    form->FocusRow(r);
    const QString amount = form->CellText(r, 2);
    SCOPED_TRACE(amount.toStdString());
    // Rows are told apart by their amount, so the loop does not depend on their order.
    EXPECT_EQ(form->vstListStartDrag() != nullptr, amount == "3 000 Ft");
    if (amount == "2 000 Ft") {
      // Found through the booking row: transfer 2 has trans_id_out 3, and row 3 stands on invoice
      // 2, numbered 2024/000002.
      EXPECT_EQ(form->CellText(r, 5), "2024/000002");
    }
  }
  // By amount, then back; a column that does not sort leaves the order.
  form->vstListHeaderClick(2);
  // The first click sorts upwards by value: -2000, 2000, 3000. The second turns it round, which
  // puts 3000 on top.
  EXPECT_EQ(form->CellText(0, 2), "-2 000 Ft");
  form->vstListHeaderClick(2);
  EXPECT_EQ(form->CellText(0, 2), "3 000 Ft");
  // Column 6 holds the comment. Sorted by it, the empty comment of the booking row could come to
  // the top; the order by amount must stay.
  form->vstListHeaderClick(6);
  EXPECT_EQ(form->CellText(0, 2), "3 000 Ft");
  form->close();
  QApplication::processEvents();
  // The accessor must give null once the window is gone, so that no caller gets a dead pointer.
  EXPECT_EQ(AtvezetesekForm(), nullptr);
}

}  // namespace
