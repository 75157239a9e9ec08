// End to end on the demo database, offscreen: last month invoiced through the
// automatic-invoicing window (its cash invoices paid as they are issued), two
// of its invoices paid by transfer, then the month exported through the
// export dialog in all three formats, invoices and payments. The files read back (the SEQ file by a reader of its own) give
// the invoices and sums of the receivables window's issued-invoice list and
// the payments booked.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QRegularExpression>

#include "accounts/FrmExport.h"
#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Constants.h"
#include "data/ExportLines.h"
#include "data/Invoice.h"
#include "data/accounts/Receivables.h"
#include "data/payments/Payments.h"
#include "invoicing/AutoInvForm.h"
#include "tests/accounts/DemoPrintRun.h"
#include "tests/invoicing/DemoMonth.h"

using namespace ledvik;

namespace {

struct Sums {
  int records = 0;
  qint64 gross = 0;  // fillér
  qint64 net = 0;
  qint64 netRounded = 0;  // the SEQ file's: multiplied, then rounded
};

// A SEQ file: "$V0801", then per invoice an "AS" line ending in the gross
// total and an "AE" line ending in the net total, or per payment group a
// receipt line and payment lines, each ending in an amount A(15) in fillér.
Sums ReadSeq(const QByteArray& bytes, bool invoices) {
  Sums s;
  QStringList lines = FromCp1250(bytes).split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines.value(0), "$V0801");
  EXPECT_EQ(lines.last(), "");
  lines.removeFirst();
  lines.removeLast();
  QString lastRecord;
  for (const QString& l : lines) {
    const QString record = l.left(6);
    const qint64 amount = l.right(15).trimmed().toLongLong();
    if (invoices) {
      if (l.mid(6, 2) == "AS") {
        ++s.records;
        s.gross += amount;
      } else {
        EXPECT_EQ(l.mid(6, 2), "AE");
        EXPECT_EQ(record, lastRecord);
        s.netRounded += amount;
      }
    } else if (l.at(l.size() - 16) == u'T') {
      // A receipt line (debit "T"): the group's sum, not a payment.
      EXPECT_NE(record, lastRecord);
    } else {
      EXPECT_EQ(l.at(l.size() - 16), u'K');
      EXPECT_EQ(record, lastRecord);
      ++s.records;
      s.gross += amount;
    }
    lastRecord = record;
  }
  return s;
}

// The semicolon file: the amount column (invoices: "összeg" 20, "nettó" 30;
// payments: "összeg" 2).
Sums ReadCsv(const QByteArray& bytes, bool invoices) {
  Sums s;
  QStringList lines = FromCp1250(bytes).split(QStringLiteral("\r\n"));
  lines.removeFirst();
  lines.removeLast();
  for (const QString& l : lines) {
    // The demo's names hold no ";" of their own: a plain split is enough here.
    const QStringList f = l.split(u';');
    ++s.records;
    s.gross += f.value(invoices ? 20 : 2).toLongLong() * 100;
    if (invoices) s.net += f.value(30).toLongLong() * 100;
  }
  return s;
}

Sums ReadXml(const QByteArray& bytes, bool invoices) {
  Sums s;
  const QString text = Decode(CodePage::Latin2, bytes);
  const QRegularExpression amount(QStringLiteral("<összeg>(-?\\d+)</összeg>"));
  for (auto m = amount.globalMatch(text); m.hasNext();) {
    ++s.records;
    s.gross += m.next().captured(1).toLongLong() * 100;
  }
  const QRegularExpression net(QStringLiteral("<nettó>(-?\\d+)</nettó>"));
  for (auto m = net.globalMatch(text); m.hasNext();) s.net += m.next().captured(1).toLongLong() * 100;
  EXPECT_TRUE(text.contains(QStringLiteral("<rekord_darabszám>") + QString::number(s.records) +
                            QStringLiteral("</rekord_darabszám>")));
  EXPECT_EQ(text.contains(QStringLiteral("<számlák>")), invoices);
  return s;
}

TEST(ExportDemo, TheMonthsFilesAgreeWithTheReceivablesAndThePayments) {
  LEDVIK_REQUIRE_TEST_CUPS();
  LEDVIK_REQUIRE_TEST_SERVER();
  test::DemoSession session(QStringLiteral("x1demo"));
  if (const QString failed = session.Open(QStringLiteral("XYQ")); !failed.isEmpty()) FAIL() << failed.toStdString();
  TMySQLConnection& conn = session.conn;
  TMySQLHandler& handler = *session.handler;
  test::DemoPrintRun run(session);
  test::MessageBoxRecorder& boxes = run.boxes;

  const QDate month = QDate::currentDate().addMonths(-1);
  {
    TAutoInvForm form(handler);
    form.tsPrint->FCollectionChooser = [&session](const QString& suggested, const QString&) {
      return QDir(session.dir.path()).filePath(QFileInfo(suggested).fileName());
    };
    test::GenerateMonth(form, month);
    ASSERT_GT(form.tsView->InvoiceCount(), 0);
    form.ShowPreviewPage();
    form.tsView->pmPrintAllClick();
    form.tsView->btnNext2Click();
    form.tsPrint->btnStartPrintPreprareClick();
    ASSERT_TRUE(form.tsPrint->LastFinalisation().failures.isEmpty());
  }
  // The month the invoices were served in, and the receivables list of it.
  const auto served = conn.Select(TSql("SELECT MIN(szolgdatum) FROM inv_main_header WHERE inv_type = 0"));
  ASSERT_NE(FirstRow(served), nullptr);
  const QDate serviceDay = DateAt(FirstRow(served), 0);
  const QDate first(serviceDay.year(), serviceDay.month(), 1), last = first.addMonths(1).addDays(-1);
  TRowList open;
  ASSERT_TRUE(
      handler.Receivables().LoadReceivables(&open, false, first, last, {}, kByServiceDate, -1, QStringLiteral("9999")));
  ASSERT_FALSE(open.empty());
  // The issued-invoice list of the same window: normal and storno invoices
  // served in the month, paid or not; no receipts, no corrections.
  TRowList issued;
  ASSERT_TRUE(handler.Receivables().LoadReceivablesFiltered(&issued, true, first, last, false, {}, true, false,
                                                            kByServiceDate, false, -1, QStringLiteral("9999")));
  Sums expected;
  // The cash invoices were paid in cash as they were issued: the demo's
  // accounting takes the cash payments too (regram_export_kp).
  int cashPayments = 0;
  qint64 cashPaid = 0;
  for (const auto& r : issued) {
    if (IntAt(r.get(), filtered_col::PayMode) == kPayModeCash) {
      ++cashPayments;
      cashPaid += qint64(IntAt(r.get(), filtered_col::Total)) * 100;
    }
    ++expected.records;
    expected.gross += qint64(IntAt(r.get(), filtered_col::Total)) * 100;
    expected.net += TruncatedAmount(MoneyAt(r.get(), filtered_col::Net)) * 100;
    expected.netRounded += RoundHalfAway(MoneyAt(r.get(), filtered_col::Net) * 100);
  }

  // Two invoices paid by transfer within the month.
  qint64 paid = 0;
  for (int k = 0; k < 2 && k < int(open.size()); ++k) {
    const TMySQLRow* r = open[k].get();
    int paymentId = 0;
    const int amount = IntAt(r, receivable_col::Total);
    ASSERT_TRUE(handler.Payments().RecordPayment(
        IntAt(r, receivable_col::Serial), DateAt(r, receivable_col::IssueDate).year(), paymentId, amount, false, true,
        QString(), QStringLiteral("TX-%1").arg(k), first.addDays(10), QDate(), QStringLiteral("KIV-1"), 0, 0, true))
        << conn.LastError().toStdString();
    paid += qint64(amount) * 100;
  }

  TfrmExport dialog(handler);
  dialog.FToday = [&first] { return first.addMonths(1).addDays(3); };
  const QString folder = session.dir.filePath("export");
  QDir().mkpath(folder);
  dialog.FChooseFile = [&folder](const QString&, const QString&, const QString& path) {
    return QDir(folder).filePath(QFileInfo(path).fileName());
  };
  dialog.FormShow();
  ASSERT_EQ(dialog.cbYear->currentText(), QString::number(first.year()));
  ASSERT_EQ(dialog.cbMonth->currentIndex(), first.month() - 1);
  for (const bool invoices : {true, false})
    for (const TExportFormat format : {TExportFormat::CSV, TExportFormat::XML, TExportFormat::Regram}) {
      SCOPED_TRACE(testing::Message() << (invoices ? "invoices " : "payments ") << int(format));
      (invoices ? dialog.rbSzamla : dialog.rbBefizetes)->setChecked(true);
      (format == TExportFormat::CSV ? dialog.rbCSV : format == TExportFormat::XML ? dialog.rbXML : dialog.rbRegram)
          ->setChecked(true);
      boxes.Clear();
      dialog.btnExportClick();  // every question answered Yes: exported again, marked again
      ASSERT_EQ(boxes.Texts(BoxKind::Information), QStringList({QStringLiteral("Az exportálás befejeződött.")}))
          << boxes.Texts().join("|").toStdString();
      QFile file(QDir(folder).filePath(ExportFileName(dialog.Kind(), format, first)));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
      const QByteArray bytes = file.readAll();
      const Sums got = format == TExportFormat::CSV ? ReadCsv(bytes, invoices)
                       : format == TExportFormat::XML ? ReadXml(bytes, invoices)
                                                      : ReadSeq(bytes, invoices);
      if (invoices) {
        EXPECT_EQ(got.records, expected.records);
        EXPECT_EQ(got.gross, expected.gross);
        if (format == TExportFormat::Regram) {
          EXPECT_EQ(got.netRounded, expected.netRounded);
        } else {
          EXPECT_EQ(got.net, expected.net);
        }
      } else {
        EXPECT_EQ(got.records, 2 + cashPayments);
        EXPECT_EQ(got.gross, paid + cashPaid);
      }
    }
  EXPECT_GT(cashPayments, 0);
  EXPECT_EQ(IntAt(FirstRow(conn.Select(TSql("SELECT COUNT(*) FROM inv_main_befizetes WHERE regram_export = 1"))), 0),
            2 + cashPayments);
}

}  // namespace
