// End to end on the demo database, offscreen: this month invoiced through the
// automatic-invoicing window, a payment booked on the wrong client's invoice
// is moved into the transfers list from that client's account page and
// dropped on the right client's invoice; both balances and the transfers
// window show it. Then the wrong client's invoice is cancelled from the
// account page and its storno printed through Qt's print dialog into a
// CUPS queue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeView>

#include "accounts/AccountInvoiceActions.h"
#include "accounts/AtvezetesekForm.h"
#include "accounts/FolyoSzamlakForm.h"
#include "core/ReportTemplateStore.h"
#include "data/Folyoszamla.h"
#include "data/invoices/Finalisation.h"
#include "data/payments/Payments.h"
#include "invoicing/AutoInvForm.h"
#include "tests/accounts/AccountsDemo.h"
#include "tests/accounts/DemoPrintRun.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

// The serial is kept with its year because the booking below takes both to name the invoice.
struct TOpenInvoice {
  int client = 0, serial = 0, year = 0, total = 0;
};

// The clients' balances in the demo data are not known beforehand, so each is checked as a
// difference from its start. With a payment of 5000 the wrong client goes to +5000, then back to 0
// when it is moved; the right client gains 5000 at the drop, and the storno finally raises the
// wrong client by its invoice's total.
TEST(AccountActionsDemo, AWrongPaymentIsMovedByATransferAndAnInvoiceIsCancelled) {
  LEDVIK_REQUIRE_TEST_CUPS();
  LEDVIK_REQUIRE_TEST_SERVER();
  test::DemoSession session(QStringLiteral("ac1demo"));
  // Open answers the reason of a failure, and an empty text when the session is ready.
  if (const QString failed = session.Open(QStringLiteral("XYQ")); !failed.isEmpty()) FAIL() << failed.toStdString();
  TMySQLConnection& conn = session.conn;
  TMySQLHandler& handler = *session.handler;
  // Made before the invoicing, so that the month's own questions and prints already meet the
  // recorder and the test queue.
  test::DemoPrintRun run(session);
  test::MessageBoxRecorder& boxes = run.boxes;
  test::InvoiceMonth(handler, QDate::currentDate(), session.dir.path());
  // A fatal assertion inside InvoiceMonth returns only from that helper, so it has to be looked
  // for here.
  if (HasFatalFailure()) return;
  // The month's own jobs end here; the storno's job is later told apart by this count.
  const qsizetype printed = run.cups.queue.jobs.size();

  // Two clients with an open normal invoice each, neither needing a tax number.
  const auto open = conn.Select(TSql(
      "SELECT h.befiz_azon, h.inv_nr, YEAR(h.keltdatum), h.sum FROM inv_main_header h JOIN inv_main_extra x "
      "ON x.inv_main_id = h.inv_id WHERE h.inv_type = 0 AND h.storno = 0 AND h.sum > 0 AND IFNULL(x.payed_in, 0) = 0 "
      "ORDER BY h.befiz_azon, h.inv_id"));
  ASSERT_TRUE(open);
  std::vector<TOpenInvoice> picked;
  for (int i = 0; i < open->RowCount() && picked.size() < 2; ++i) {
    const TMySQLRow* r = open->GetRow(i);
    const TOpenInvoice v{IntAt(r, 0), IntAt(r, 1), IntAt(r, 2), IntAt(r, 3)};
    // Rows come ordered by client, so a client's further invoices are passed over once one is
    // picked: clients 3, 3, 5 give the first invoice of 3 and that of 5, if both pass the tax
    // number check.
    if ((picked.empty() || picked.front().client != v.client) && handler.Finalisation().CheckTaxNumber(v.client))
      picked.push_back(v);
  }
  ASSERT_EQ(picked.size(), 2u) << "no two clients with an open invoice";
  const TOpenInvoice wrong = picked[0], right = picked[1];
  // The smaller total keeps the payment from exceeding either invoice: totals of 8000 and 5000
  // give 5000.
  const int amount = std::min(wrong.total, right.total);
  const int wrongBefore = Folyoszamlak::GetBalance(conn, wrong.client);
  const int rightBefore = Folyoszamlak::GetBalance(conn, right.client);

  int payment = 0;
  // The call fills payment with the new row's id, by which the row is found in the payments list
  // further down.
  ASSERT_TRUE(handler.Payments().RecordPayment(wrong.serial, wrong.year, payment, amount, false, true,
                                               QStringLiteral("rossz"), QString(), QDate::currentDate(), QDate(),
                                               QString(), 0, 0, true))
      << conn.LastError().toStdString();
  ASSERT_EQ(Folyoszamlak::GetBalance(conn, wrong.client) - wrongBefore, amount);

  // Written before the window is built, so the value is there whenever the window reads it.
  WriteUserValue(QStringLiteral("FolyoSzamlak_LoadAllCheckbox"), "1");
  TFolyoSzamlakForm w(handler);
  // The window lives on the stack, so closing it must not delete it.
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  QApplication::processEvents();
  w.tLoadStartTimer();
  w.OpenClient(wrong.client);
  ASSERT_EQ(w.PageControl1->currentWidget(), w.tsData);
  // Only the year was kept of the issue date, so 1 January of that year is passed.
  w.AccountPage->SelectInvoice(wrong.serial, 0, QDate(wrong.year, 1, 1));
  w.AccountPage->InvoiceDrawTimer();
  const QAbstractItemModel* payments = w.AccountPage->vstBefizetes->model();
  for (int i = 0; i < payments->rowCount(); ++i)
    if (payments->index(i, 0).data(Qt::UserRole).toInt() == payment)
      w.AccountPage->vstBefizetes->setCurrentIndex(payments->index(i, 0));
  ASSERT_EQ(w.AccountPage->SelectedPaymentId(), payment);
  // The dialog comes prefilled with the highest amount that can be moved; accepting it untouched
  // moves all of it.
  w.FInvoiceActions->FExecDialog = [](QDialog&) { return true; };  // the whole payment
  w.FInvoiceActions->miAtvezetesClick();
  EXPECT_EQ(Folyoszamlak::GetBalance(conn, wrong.client), wrongBefore);

  TAtvezetesekForm transfers(handler);
  transfers.setAttribute(Qt::WA_DeleteOnClose, false);
  // The transfers window starts no drag when this answers null.
  transfers.FAccountsWindow = [&w]() -> QWidget* { return &w; };
  transfers.show();
  transfers.LoadList();
  ASSERT_EQ(transfers.RowCount(), 1);
  transfers.FocusRow(0);
  // The payload a mouse drag would carry is taken here and handed straight to the drop handler
  // below.
  const auto payload = transfers.vstListStartDrag();
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->FAmount, amount);

  // The same window changes to the other client. The drop goes to the tree's current node, so the
  // invoice must be selected before it.
  w.OpenClient(right.client);
  w.AccountPage->SelectInvoice(right.serial, 0, QDate(right.year, 1, 1));
  ASSERT_TRUE(w.FInvoiceActions->tvInvoicesDragDrop(payload.get(), w.AccountPage->tvInvoices->currentIndex()))
      << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(Folyoszamlak::GetBalance(conn, right.client) - rightBefore, amount);
  EXPECT_EQ(Folyoszamlak::GetBalance(conn, wrong.client), wrongBefore);
  // Nothing here reloads the list: the drop itself has to refresh the open transfers window.
  EXPECT_EQ(transfers.RowCount(), 0);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts(BoxKind::Error).join('|').toStdString();

  // The wrong client's invoice cancelled from its account page, its storno printed.
  w.OpenClient(wrong.client);
  w.AccountPage->SelectInvoice(wrong.serial, 0, QDate(wrong.year, 1, 1));
  w.AccountPage->InvoiceDrawTimer();
  // In no-rules mode an invoice over the day limit brings a question, which the recorder answers
  // Yes, where it would otherwise be refused.
  w.FInvoiceActions->FNoRules = [] { return true; };
  w.FInvoiceActions->FStornoDialogRunner = [](QDialog&) { return int(QDialog::Accepted); };
  w.FInvoiceActions->miStornoClick();
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts(BoxKind::Error).join('|').toStdString();
  EXPECT_TRUE(boxes.Texts(BoxKind::Warning).isEmpty()) << boxes.Texts(BoxKind::Warning).join('|').toStdString();
  EXPECT_EQ(run.cups.JobsSince(printed), QStringList{"NORMALSZAMLA:"});
  // The payment has left this invoice, so only the cancelled total remains as the difference: from
  // -10000 before, a total of 10000 ends at 0.
  EXPECT_EQ(Folyoszamlak::GetBalance(conn, wrong.client) - wrongBefore, wrong.total);
  // A storno's storno_code holds the serial of the invoice it cancels.
  EXPECT_EQ(session.db.Scalar(Sql("SELECT COUNT(*) FROM inv_main_header WHERE storno = 1 AND storno_code = %1 "
                                  "AND befiz_azon = %2",
                                  {wrong.serial, wrong.client})
                                  .text())
                .toInt(),
            1);
}

}  // namespace
