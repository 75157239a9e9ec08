// The month-end on the demo database as an operator prints it: this month
// generated, previewed and finalised through the automatic-invoicing window,
// every issued invoice printed through Qt's print dialog (answered offscreen)
// and the CUPS scheduler into the test scripts' PDF queue, plain and cheque
// steps both, with the cash receipts and cover sheets between them. Each
// printable invoice's number is on the pages the queue received; the
// finalisation's restore points are made by the program itself (local mode).
//
// LEDVIK_SCREENSHOT_DIR=docs/screenshots keeps the first page of each printed
// kind there as "printed-<template>.png".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QFileInfo>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTimer>

#include "core/Constants.h"
#include "core/PrintStatus.h"
#include "core/ProgramLocale.h"
#include "core/ReportTemplateStore.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "invoicing/AutoInvForm.h"
#include "tests/invoicing/CupsDemoRun.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PdfText.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/PrintDialog.h"
#include "ui/ReportPrinting.h"

using namespace ledvik;

namespace {

QString Squeezed(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

TEST(MonthEndPrint, EveryIssuedInvoicePrintsThroughTheDialogAndCupsIntoThePdfQueue) {
  LEDVIK_REQUIRE_TEST_CUPS();
  LEDVIK_REQUIRE_TEST_SERVER();
  InstallProgramLocale(*qApp);
  test::DemoSession session(QStringLiteral("w3print"));
  const QString failed = session.Open(QStringLiteral("XY"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  TMySQLHandler& handler = *session.handler;
  test::CupsDemoRun run(session);  // local mode: the restore points are the program's own
  const test::CupsQueue& queue = run.queue;
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes({}, true);

  {
    TAutoInvForm form(handler);
    test::IssueAndPrintMonth(form, session.dir.path(), [&boxes] { return boxes.Texts().join('|'); });
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(run.dialogs, 0);
  EXPECT_EQ(session.db.Scalar("SELECT COUNT(*) FROM inv_restore_points WHERE work_flag = 'noop'").toInt() > 0, true);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts(BoxKind::Error).join('|').toStdString();

  // Every job reached the queue's device as PDF pages.
  ASSERT_FALSE(queue.jobs.isEmpty());
  QString printed;
  for (const auto& job : queue.jobs) printed += Squeezed(test::PdfText(job.sent));
  const QHash<QString, QString> firstOfKind = run.CheckedKinds();
  TRowList issued;
  ASSERT_TRUE(handler.QueryList(&issued, TSql("SELECT inv_nr, YEAR(keltdatum), einvoice FROM inv_main_header "
                                              "WHERE inv_type = 0")));
  int printable = 0;
  for (const auto& r : issued) {
    if (IntAt(r.get(), 2) != 0) continue;  // e-invoices are not printed
    ++printable;
    const QString number = TextAt(r.get(), 1) + u'/' + QStringLiteral("%1").arg(IntAt(r.get(), 0), 6, 10, QChar(u'0'));
    EXPECT_TRUE(printed.contains(number)) << number.toStdString();
  }
  EXPECT_GT(printable, 0);
  EXPECT_TRUE(firstOfKind.contains(QStringLiteral("NORMALSZAMLA"))) << firstOfKind.keys().join(',').toStdString();
}

}  // namespace
