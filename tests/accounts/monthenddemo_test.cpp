// A whole month-end on the demo database, offscreen, through the windows as
// an operator runs it, every print through Qt's print dialog (answered
// offscreen) and the CUPS scheduler into a PDF queue with trays:
//  - the month generated, previewed and finalised in the automatic-invoicing
//    window (the program's own restore points, local mode), its plain and
//    cheque steps printed;
//  - in the current-accounts window copies of an invoice printed, a cash
//    payment through the payment dialog (its receipt printed), a debt brought
//    from before entered as the opening amount, and the outstanding-balance
//    statements printed from the list;
//  - in the group-settlement window a statement of the open transfer
//    invoices but one imported and booked, and the bank's answer to the month's
//    direct-debit batch read, its processed list printed, and booked;
//  - the receivables window lists what is still open, and nothing paid;
//  - a restore point made in its window, and the state of the month's
//    finalisation brought back from the finalisation's own point.
// Every job's pages are read back from the queue's PDF. Balances are read
// before and after each booking.
//
// LEDVIK_SCREENSHOT_DIR=docs/screenshots keeps the first page of each printed
// kind there as "printed-<template>.png"; the screenshot test keeps each of
// the month-end's windows as the main window opens it (scripts/screenshot
// --tests docs/screenshots accounts_monthenddemo).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <QMdiArea>
#include <QTest>
#include <QTreeView>

#include "accounts/AccountOutputs.h"
#include "accounts/AccountsWindows.h"
#include "accounts/AccountPayments.h"
#include "accounts/CSVForm.h"
#include "accounts/CSVFormActions.h"
#include "accounts/FolyoSzamlakForm.h"
#include "accounts/FrmBefiz.h"
#include "accounts/KintlevosegekForm.h"
#include "accounts/PrintCopyPayModeForm.h"
#include "core/ProgramLocale.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/Folyoszamla.h"
#include "data/PaymentDialogModel.h"
#include "data/accounts/Receivables.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/InvoicingWindows.h"
#include "tests/invoicing/CupsDemoRun.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/DemoSession.h"
#include "tests/support/NextDialog.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"
#include "tests/support/PdfText.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/CoreWindows.h"
#include "ui/MainForm.h"
#include "ui/ProgramIcon.h"
#include "ui/RestorePointsForm.h"
#include "ui/CommentForm.h"
#include "ui/UserValues.h"

using namespace ledvik;

namespace {

using test::AnswerNextDialog;

// The payment dialog, as the program installs it, for the object's lifetime.
struct PaymentDialog : TBefizPrompt {
  PaymentDialog() : previous(SetPaymentPrompt(this)) {}
  ~PaymentDialog() override { SetPaymentPrompt(previous); }
  TPaymentPrompt* previous;
};

class MonthEnd {
 public:
  explicit MonthEnd(test::DemoSession& s) : session(s), conn(s.conn), handler(*s.handler) {}
  int Balance(int client) { return Folyoszamlak::GetBalance(conn, client); }
  int Scalar(const TSql& sql) { return IntAt(FirstRow(conn.Select(sql)), 0); }
  int Payments() { return Scalar(TSql("SELECT COUNT(*) FROM inv_main_befizetes")); }
  test::DemoSession& session;
  TMySQLConnection& conn;
  TMySQLHandler& handler;
};

TEST(MonthEndDemo, AWholeMonthEndThroughTheWindowsPrintsEveryKindIntoTheCupsQueue) {
  LEDVIK_REQUIRE_TEST_CUPS();
  LEDVIK_REQUIRE_TEST_SERVER();
  InstallProgramLocale(*qApp);
  test::DemoSession session(QStringLiteral("w6monthend"));
  const QString failed = session.Open(QStringLiteral("XYQ"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  MonthEnd m(session);
  TMySQLHandler& handler = m.handler;
  // Local mode: the restore points are the program's own. A queue with trays,
  // as a provider's invoice printer has them.
  test::CupsDemoRun run(session, test::CupsQueue::Kind::Trays);
  const test::CupsQueue& queue = run.queue;
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes({}, true);
  PaymentDialog paymentDialog;
  const auto printedSince = [&run](qsizetype first) { return run.PrintedSince(first); };

  // 1. Generation, preview, finalisation and the print steps.
  {
    TAutoInvForm form(handler);
    test::IssueAndPrintMonth(form, session.dir.path(), [&boxes] { return boxes.Texts().join('|'); });
    if (HasFatalFailure()) return;
  }
  ASSERT_FALSE(queue.jobs.isEmpty());
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts(BoxKind::Error).join('|').toStdString();
  // The finalisation's own point: the state the restore below brings back.
  const int finalised = m.Scalar(TSql("SELECT IFNULL(MAX(id), 0) FROM inv_restore_points WHERE work_flag = 'noop'"));
  ASSERT_GT(finalised, 0);
  const int paymentsAtFinalisation = m.Payments();

  // 2. The current-accounts window: a client with an open normal invoice of this month.
  const auto open = m.conn.Select(TSql(
      "SELECT h.befiz_azon, h.inv_nr, h.sum - IFNULL(x.payed_in, 0) FROM inv_main_header h "
      "JOIN inv_main_extra x ON x.inv_main_id = h.inv_id WHERE h.inv_type = 0 AND h.storno = 0 AND h.sum > 0 "
      "AND h.einvoice = 0 AND h.sum > IFNULL(x.payed_in, 0) AND h.keltdatum >= CURDATE() - INTERVAL 1 DAY "
      "ORDER BY h.befiz_azon, h.inv_id LIMIT 1"));
  ASSERT_NE(FirstRow(open), nullptr) << "no open invoice";
  const int client = IntAt(FirstRow(open), 0);
  const int serial = IntAt(FirstRow(open), 1);
  const int due = IntAt(FirstRow(open), 2);
  const int balanceAtFinalisation = m.Balance(client);
  WriteUserValue(QStringLiteral("FolyoSzamlak_LoadAllCheckbox"), "1");
  {
    TFolyoSzamlakForm w(handler);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    w.tLoadStartTimer();
    w.OpenClient(client);
    ASSERT_EQ(w.PageControl1->currentWidget(), w.tsData);
    const auto select = [&w](int number) {
      for (const QModelIndex& node : test::AllNodes(w.AccountPage->tvInvoices))
        if (node.data().toString().endsWith(QStringLiteral("/%1").arg(number, 6, 10, QChar(u'0')))) {
          w.AccountPage->tvInvoices->setCurrentIndex(node);
          w.AccountPage->InvoiceDrawTimer();
          return true;
        }
      return false;
    };

    // Copies of the invoice, in its own pay mode and as a transfer invoice.
    qsizetype first = queue.jobs.size();
    for (auto button : {&TPrintCopyPayModeForm::btnDefault, &TPrintCopyPayModeForm::btnAtutalas}) {
      ASSERT_TRUE(select(serial));
      AnswerNextDialog<TPrintCopyPayModeForm>([button](TPrintCopyPayModeForm& d) { (d.*button)->click(); });
      w.FOutputs->miSzamlaMasolatEmailClick(kOutputPrint, true);
    }
    const QStringList copies = printedSince(first);
    ASSERT_EQ(copies.size(), 2) << boxes.Texts().join('|').toStdString();
    for (const QString& copy : copies)
      EXPECT_TRUE(copy.startsWith(QStringLiteral("MASOLAT")) || copy.endsWith(QStringLiteral("_M"))) << copy.toStdString();
    const QString number = QStringLiteral("%1/%2").arg(QDate::currentDate().year()).arg(serial, 6, 10, QChar(u'0'));
    for (qsizetype i = first; i < queue.jobs.size(); ++i)
      EXPECT_TRUE(test::PdfText(queue.jobs[i].sent).contains(number)) << number.toStdString();

    // The whole open amount paid in cash through the payment dialog; its receipt prints.
    const int before = m.Balance(client);
    const int payments = m.Payments();
    first = queue.jobs.size();
    AnswerNextDialog<TfrmBefiz>([due](TfrmBefiz& d) {
      d.edPayIn->setText(QString::number(due));
      d.btnOK->click();
    });
    ASSERT_TRUE(select(serial));
    w.FPaymentActions->btnKPPayInClick();
    EXPECT_EQ(m.Balance(client) - before, due) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(m.Payments(), payments + 1);
    EXPECT_EQ(printedSince(first), QStringList{"NYUGTA"});

    // A debt brought from the previous system, overdue from the start, entered as the opening amount.
    const int beforeOpening = m.Balance(client);
    w.AccountPage->edBrought->setValue(w.AccountPage->edBrought->value() - 3000);
    w.AccountPage->btnSaveBroughtClick();
    EXPECT_EQ(m.Balance(client) - beforeOpening, -3000) << boxes.Texts().join('|').toStdString();

    // The outstanding-balance statements of the clients the list shows overdue.
    w.PageControl1->setCurrentWidget(w.tsList);
    w.LoadList();
    first = queue.jobs.size();
    w.FOutputs->miPrintKintlevosegClick();
    const QStringList statements = printedSince(first);
    EXPECT_EQ(statements.count(QStringLiteral("FOLYOSZAMLA")), statements.size()) << statements.join(',').toStdString();
    w.close();
  }

  // 3. The group settlement: a statement of the open transfer invoices imported, booked and its list printed.
  {
    TCSVForm w(handler);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    w.PageControl1->setCurrentIndex(kSourceStatement);
    const QString path = session.dir.filePath("kivonat.stm");
    w.edElektraSTM->setText(path);
    boxes.Clear();
    w.FActions->btnTestSTMClick();
    ASSERT_EQ(boxes.Texts(BoxKind::Information).size(), 1) << boxes.Texts().join('|').toStdString();
    {
      // One transfer customer has not paid yet: the bank's statement lists the others.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      QList<QByteArray> lines = file.readAll().split('\n');
      file.close();
      qsizetype last = lines.size() - 1;
      while (last >= 0 && !lines[last].startsWith("12")) --last;
      ASSERT_GT(last, 1) << "fewer than two payments in the statement";
      lines.removeAt(last);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(lines.join('\n'));
    }
    boxes.Clear();
    w.btnOpenElektraSTMClick();
    const int matched = w.FMatchedCount;
    ASSERT_GT(matched, 0) << boxes.Texts().join('|').toStdString();
    QHash<int, int> paidBy;  // payer: what its rows bring
    QHash<int, int> before;
    for (int r = 0; r < w.ShownRowCount(); ++r) {
      const TCSVRecord* row = w.ShownRow(r);
      if (row->FInvoiceId <= 0) continue;
      const int payer = m.Scalar(Sql("SELECT befiz_azon FROM inv_main_header WHERE inv_id = %1", {row->FInvoiceId}));
      paidBy[payer] += row->FAmount;
      if (!before.contains(payer)) before.insert(payer, m.Balance(payer));
    }
    ASSERT_FALSE(paidBy.isEmpty());
    const int payments = m.Payments();
    boxes.Script({true});
    w.btnPayInClick();
    for (auto it = paidBy.cbegin(); it != paidBy.cend(); ++it) {
      EXPECT_EQ(m.Balance(it.key()), before[it.key()] + it.value()) << it.key();
    }
    EXPECT_EQ(m.Payments(), payments + matched);
    // Read again, nothing of it books twice.
    w.btnOpenElektraSTMClick();
    boxes.Script({true});
    w.btnPayInClick();
    EXPECT_EQ(m.Payments(), payments + matched);

    // The bank's answer to the month's direct-debit batch read and booked; its processed list printed.
    w.PageControl1->setCurrentIndex(kSourceCollection);
    w.edElektra->setText(session.dir.filePath("detsta.dat"));
    boxes.Clear();
    w.FActions->btnTestElektraClick();
    ASSERT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A teszt állomány mentve lett."})
        << boxes.Texts().join('|').toStdString();
    w.btnOpenElektraClick();
    ASSERT_GT(w.ShownRowCount(), 0) << boxes.Texts().join('|').toStdString();
    const qsizetype first = queue.jobs.size();
    w.FActions->btnExportDETSTAClick();
    EXPECT_EQ(printedSince(first), QStringList{"DETSTAEXPORT"}) << boxes.Texts().join('|').toStdString();
    const int collected = m.Payments();
    boxes.Script({true});
    w.btnPayInClick();
    EXPECT_GT(m.Payments(), collected) << boxes.Texts().join('|').toStdString();
    w.close();
  }

  // 4. Receivables: every invoice still open is listed, none that was paid.
  {
    TKintlevosegekForm w(handler, true);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QApplication::processEvents();
    w.tLoadStartTimer();
    w.rbKintlevosegek->setChecked(true);
    w.rbKintlevosegekClick();
    QSet<int> listed;
    for (const auto& r : w.FRows) listed.insert(IntAt(r.get(), receivable_col::Serial));
    EXPECT_FALSE(listed.contains(serial));
    TRowList stillOpen;
    ASSERT_TRUE(handler.QueryList(&stillOpen, TSql("SELECT h.inv_nr FROM inv_main_header h JOIN inv_main_extra x "
                                                   "ON x.inv_main_id = h.inv_id WHERE h.inv_type = 0 AND h.storno = 0 "
                                                   "AND h.sum > IFNULL(x.payed_in, 0)")));
    int found = 0;
    for (const auto& r : stillOpen) found += listed.contains(IntAt(r.get(), 0)) ? 1 : 0;
    EXPECT_GT(found, 0);
    w.close();
  }

  // 5. A restore point made in its window, then the finalisation's point brought back.
  {
    TRestorePointsForm w(handler);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    const int listed = w.lbRestorePoints->count();
    QTimer::singleShot(0, w.FCommentForm, [c = w.FCommentForm] {
      c->meComment->setPlainText(QStringLiteral("Hónapzárás után"));
      c->btnOk->click();
    });
    w.btnAddRestorePointClick();
    ASSERT_EQ(w.lbRestorePoints->count(), listed + 1);
    int line = -1;
    for (int i = 0; i < w.lbRestorePoints->count(); ++i)
      if (const TRestorePoint* p = w.PointOfLine(i); p && p->FId == finalised) line = i;
    ASSERT_GE(line, 0);
    w.lbRestorePoints->setCurrentRow(line);
    w.lbRestorePoints->item(line)->setSelected(true);
    boxes.Clear();
    boxes.Script({true});
    w.btnRestoreClick();
    EXPECT_EQ(boxes.Texts(BoxKind::Question).size(), 1) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(m.Payments(), paymentsAtFinalisation);
    EXPECT_EQ(m.Balance(client), balanceAtFinalisation);
    EXPECT_EQ(w.lbRestorePoints->count(), listed + 1);  // the list survives the restore
    w.close();
  }
  EXPECT_GT(run.dialogs, 0);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts(BoxKind::Error).join('|').toStdString();

  // Every job reached the queue's device as PDF pages; the kinds printed.
  const QHash<QString, QString> firstOfKind = run.CheckedKinds();
  for (const char* kind : {"NORMALSZAMLA", "NYUGTA", "FOLYOSZAMLA", "DETSTAEXPORT"})
    EXPECT_TRUE(firstOfKind.contains(QLatin1String(kind))) << kind << ": " << firstOfKind.keys().join(',').toStdString();
}

// The month-end's windows as the main window opens them, at their opening
// size inside its work area, each kept as "opening-<window>.png".
TEST(MonthEndDemo, DISABLED_ScreenshotWindowsAtTheirOpeningSize) {
  LEDVIK_REQUIRE_TEST_SERVER();
  const QString shots = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP() << "no LEDVIK_SCREENSHOT_DIR";
  InstallProgramLocale(*qApp);
  test::DemoSession session(QStringLiteral("w6shots"));
  const QString failed = session.Open(QStringLiteral("XYQ"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  SetSharedSettings(session.settings.get());
  SetSharedHandler(session.handler.get());
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes({}, true);
  InstallProgramIcon();
  RegisterCoreWindows();
  RegisterInvoicingWindows();
  RegisterAccountsWindows();
  {
    TMainForm main;
    main.FHandler = std::make_unique<TMySQLHandler>(&session.conn, session.settings.get());
    main.show();
    QTest::qWait(300);
    main.setGeometry(main.screen()->availableGeometry());  // the program's maximised start
    QTest::qWait(300);
    ASSERT_GE(main.width(), 1024) << main.screen()->availableGeometry().width();
    const struct {
      const char* entry;
      const char* name;
    } windows[] = {{"miGeneralas", "autoinv"},
                   {"miFolyoszamlak", "accounts"},
                   {"miCsoportosKiegyenlites", "group-settlement"},
                   {"miKintlevosegek", "receivables"},
                   {"miVisszaallitasiPontok", "restore-points"}};
    for (const auto& w : windows) {
      ASSERT_NE(main.ShowWorkWindow(QLatin1String(w.entry)), nullptr) << w.entry;
      QTest::qWait(1500);  // its first load
      main.grab().save(QDir(shots).filePath(QStringLiteral("opening-%1.png").arg(QLatin1String(w.name))));
      main.mdiArea->closeAllSubWindows();
      QTest::qWait(100);
    }
  }
  TMainForm::ClearRegistrations();
  SetSharedHandler(nullptr);
  SetSharedSettings(nullptr);
}

}  // namespace
