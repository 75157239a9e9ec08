// End to end on the demo database, offscreen, every print through Qt's print
// dialog (answered offscreen) and the CUPS scheduler into the test scripts'
// PDF queue: this month invoiced, then in the receivables window an open
// invoice paid in cash through the payment dialog with its receipt printed,
// its genuine copy 2 printed and the monthly PDF files of the client's
// invoices written. Before and after, the list's open amounts of the client
// agree with the client's balance.
//
// LEDVIK_SCREENSHOT_DIR=docs/screenshots keeps the list's menu as
// "receivables-menu.png" and the printed receipt's page as
// "receivables-receipt.png".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include <utility>

#include "accounts/FrmBefiz.h"
#include "accounts/KintlevosegekActions.h"
#include "accounts/KintlevosegekForm.h"
#include "core/ProgramLocale.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/Folyoszamla.h"
#include "data/PaymentDialogModel.h"
#include "data/accounts/Receivables.h"
#include "tests/accounts/AccountsDemo.h"
#include "tests/invoicing/CupsDemoRun.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PdfText.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

// The payment dialog, as the program installs it, for the object's lifetime.
struct PaymentDialog : TBefizPrompt {
  PaymentDialog() : previous(SetPaymentPrompt(this)) {}
  ~PaymentDialog() override { SetPaymentPrompt(previous); }
  TPaymentPrompt* previous;
};

// The next payment dialog answered with that amount.
void PayInNextDialog(int amount) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, amount] {
    auto* dialog = qobject_cast<TfrmBefiz*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    dialog->edPayIn->setText(QString::number(amount));
    dialog->btnOK->click();
  });
  poll->start();
}

// The sum of the listed open amounts of the client's rows.
int ListedOpen(TKintlevosegekForm& w, int client) {
  qint64 sum = 0;
  for (const auto& r : w.FRows)
    if (IntAt(r.get(), receivable_col::PayerId) == client) sum += qRound64(MoneyAt(r.get(), receivable_col::OpenAmount));
  return int(sum);
}

// Selects the rows of those invoice ids.
void Select(TKintlevosegekForm& w, const QList<int>& ids) {
  QAbstractItemModel* shown = w.vsList->model();
  QItemSelectionModel* selection = w.vsList->selectionModel();
  selection->clear();
  bool first = true;
  for (int i = 0; i < shown->rowCount(); ++i)
    if (ids.contains(IntAt(w.RowOfNode(shown->index(i, 0)), 0))) {
      if (std::exchange(first, false)) selection->setCurrentIndex(shown->index(i, 0), QItemSelectionModel::NoUpdate);
      selection->select(shown->index(i, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

TEST(ReceivablesDemo, AnInvoicePaidInWithItsReceiptItsSecondCopyAndTheMonthlyFiles) {
  LEDVIK_REQUIRE_TEST_CUPS();
  LEDVIK_REQUIRE_TEST_SERVER();
  InstallProgramLocale(*qApp);
  test::DemoSession session(QStringLiteral("ac2demo"));
  const QString failed = session.Open(QStringLiteral("XYQ"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  TMySQLConnection& conn = session.conn;
  TMySQLHandler& handler = *session.handler;
  test::CupsDemoRun run(session);
  const test::CupsQueue& queue = run.queue;
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes({}, true);
  PaymentDialog paymentDialog;
  test::InvoiceMonth(handler, QDate::currentDate(), session.dir.path());
  if (HasFatalFailure()) return;

  // A client whose account holds only its open invoices: its balance is what the list shows it owes.
  const auto open = conn.Select(TSql(
      "SELECT h.befiz_azon, h.inv_id, h.inv_nr, h.sum - IFNULL(x.payed_in, 0) FROM inv_main_header h "
      "JOIN inv_main_extra x ON x.inv_main_id = h.inv_id WHERE h.inv_type = 0 AND h.storno = 0 AND h.sum > 0 "
      "AND h.korrekcios = 0 AND h.sum > IFNULL(x.payed_in, 0) AND h.keltdatum >= CURDATE() - INTERVAL 1 DAY "
      "ORDER BY h.befiz_azon, h.inv_id"));
  ASSERT_TRUE(open);
  TKintlevosegekForm w(handler, true);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.resize(1280, 640);
  w.show();
  QApplication::processEvents();
  w.tLoadStartTimer();
  w.FActions->FDocumentsFolder = [&session] { return session.dir.filePath("Dokumentumok"); };
  w.rbKintlevosegek->setChecked(true);
  w.rbKintlevosegekClick();
  ASSERT_EQ(w.FLoadedMode, TKintlevosegekForm::kReceivables);
  int client = 0, invoice = 0, serial = 0, due = 0;
  for (int i = 0; i < open->RowCount() && client == 0; ++i) {
    const TMySQLRow* r = open->GetRow(i);
    const int payer = IntAt(r, 0);
    if (Folyoszamlak::GetBalance(conn, payer) != -ListedOpen(w, payer) || ListedOpen(w, payer) == 0) continue;
    client = payer;
    invoice = IntAt(r, 1);
    serial = IntAt(r, 2);
    due = IntAt(r, 3);
  }
  ASSERT_GT(client, 0) << "no client whose balance is its open invoices";
  const int before = Folyoszamlak::GetBalance(conn, client);
  const int part = due > 1000 ? due / 2 : due;

  // 1. Paid in at the cash desk through the payment dialog; the receipt prints at once.
  Select(w, {invoice});
  qsizetype first = queue.jobs.size();
  PayInNextDialog(part);
  w.miPayInKP->trigger();
  EXPECT_EQ(Folyoszamlak::GetBalance(conn, client) - before, part) << boxes.Texts().join('|').toStdString();
  ASSERT_EQ(run.PrintedSince(first), QStringList{"NYUGTA"}) << boxes.Texts().join('|').toStdString();
  const QString receiptPdf = queue.jobs[first].pdf;
  const QString receiptText = test::PdfText(queue.jobs[first].sent);
  const QString year = QString::number(QDate::currentDate().year());
  EXPECT_TRUE(receiptText.contains("P" + year + "/")) << receiptText.toStdString();
  EXPECT_EQ(receiptText.count("példány"), 3) << receiptText.toStdString();
  EXPECT_EQ(test::CupsQueue::PageCount(receiptPdf), 1);
  // The list was loaded anew and still agrees with the account.
  EXPECT_EQ(ListedOpen(w, client), -Folyoszamlak::GetBalance(conn, client));
  EXPECT_EQ(Folyoszamlak::GetBalance(conn, client), before + part);

  // 2. Its genuine copy 2 on paper.
  Select(w, {invoice});
  first = queue.jobs.size();
  w.FActions->miPrintSecondClick(TInvoicePrintJob::kPrint);
  ASSERT_EQ(run.PrintedSince(first).size(), 1) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(test::PdfText(queue.jobs[first].sent).contains(year + "/" + QStringLiteral("%1").arg(serial, 6, 10, QChar(u'0'))));
  EXPECT_EQ(IntAt(FirstRow(conn.Select(Sql("SELECT print_count FROM inv_main_extra WHERE inv_main_id = %1", {invoice}))), 0),
            2);
  EXPECT_TRUE(w.FActions->FLastJob.Failures.isEmpty()) << w.FActions->FLastJob.Failures.join('|').toStdString();

  // 3. The client's invoices as the month's PDF files, without a question.
  QList<int> ids;
  for (const auto& r : w.FRows)
    if (IntAt(r.get(), receivable_col::PayerId) == client) ids << IntAt(r.get(), receivable_col::InvoiceId);
  Select(w, ids);
  first = queue.jobs.size();
  w.FActions->miSpecExportClick();
  EXPECT_EQ(queue.jobs.size(), first);  // nothing printed
  const QDir month(session.dir.filePath("Dokumentumok/ledvik_fastprint/" + QDate::currentDate().toString("yyyyMM")));
  const QString file = month.filePath(year + "_" + QStringLiteral("%1").arg(serial, 6, 10, QChar(u'0')) + ".pdf");
  EXPECT_TRUE(test::PdfText(file).contains(year + "/" + QStringLiteral("%1").arg(serial, 6, 10, QChar(u'0'))))
      << file.toStdString();
  EXPECT_EQ(w.FActions->FLastJob.DoneCount(), ids.size());
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts(BoxKind::Error).join('|').toStdString();

  const QString shots = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    Select(w, {invoice});
    for (QMenu* menu : {w.miPrint1, w.miPrint2}) menu->menuAction()->setVisible(true);
    w.pmList->popup(w.vsList->viewport()->mapToGlobal(QPoint(300, 60)));
    QApplication::processEvents();
    EXPECT_TRUE(w.pmList->grab().save(QDir(shots).filePath("receivables-menu.png")));
    w.pmList->hide();
    QProcess::execute("pdftoppm", {"-png", "-r", "70", "-f", "1", "-l", "1", "-singlefile", receiptPdf,
                                   QDir(shots).filePath("receivables-receipt")});
  }
}

}  // namespace
