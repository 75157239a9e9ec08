// End to end on the demo database, offscreen: the month invoiced and
// finalised in the automatic-invoicing window, one transfer invoice paid in
// part and one in whole through the program's payment, the window's test
// statement made for the month's transfer invoices with a record of an
// unknown payer added, loaded, matched, recorded; every matched invoice is
// paid and each payer's balance moved by what it paid, the other two rows are
// reported and stay unbooked, and loading the same file again books nothing. With LEDVIK_SCREENSHOT_DIR set the loaded list is saved there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include "accounts/CSVForm.h"
#include "accounts/CSVFormActions.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/Folyoszamla.h"
#include "data/MySQLHandler.h"
#include "data/payments/BankImport.h"
#include "data/payments/Payments.h"
#include "tests/accounts/AccountsDemo.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestConnection.h"
#include "tests/ui/MemoryUserValues.h"
#include "tools/DemoSetup.h"

using namespace ledvik;

namespace {

TEST(CSVFormDemo, AStatementForTheOpenInvoicesIsMatchedRecordedAndNeverBookedTwice) {
  LEDVIK_REQUIRE_TEST_SERVER();
  test::DemoSession session(QStringLiteral("w5csvdemo"));
  const QString failed = session.Open(QStringLiteral("XYQ"));
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  TMySQLConnection& conn = session.conn;
  TMySQLHandler& handler = *session.handler;
  QTemporaryDir& dir = session.dir;
  SetSharedSettings(session.settings.get());
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes({}, true);

  // The month invoiced and finalised through the automatic-invoicing window,
  // as an operator makes the invoices the statement pays.
  const QDate day = QDate::currentDate();
  test::InvoiceMonth(handler, day, dir.path());
  if (::testing::Test::HasFatalFailure()) return;
  std::vector<TOpenTransferInvoice> open;
  ASSERT_TRUE(handler.BankImport().LoadOpenTransferInvoices(open));
  // A payer with one transfer invoice of the month is a case of its own.
  QHash<QString, int> invoicesOf;
  for (const TOpenTransferInvoice& i : open) ++invoicesOf[i.clientName];
  std::vector<const TOpenTransferInvoice*> single;
  for (const TOpenTransferInvoice& i : open)
    if (invoicesOf[i.clientName] == 1 && !i.bankAccount.isEmpty()) single.push_back(&i);
  ASSERT_GE(single.size(), 3u) << open.size();
  auto clientOf = [&](const TOpenTransferInvoice& i) {
    return IntAt(FirstRow(conn.Select(Sql("SELECT befiz_azon FROM inv_main_header WHERE inv_nr = %1 AND "
                                          "YEAR(keltdatum) = %2 AND inv_type = 0",
                                          {i.number, i.year}))),
                 0);
  };
  auto pay = [&](const TOpenTransferInvoice& i, int amount) {
    int id = 0;
    ASSERT_TRUE(handler.Payments().RecordPayment(i.number, i.year, id, amount, false, true, QStringLiteral("Átutalás"),
                                                 QString(), QDate::currentDate(), QDate::currentDate(), QString(), 0, 0,
                                                 false));
  };
  // One payer has paid 1000 Ft of its invoice already, another the whole of it:
  // the statement's record of the latter is a known payer's with no invoice to pay.
  const TOpenTransferInvoice& partly = *single[0];
  const TOpenTransferInvoice& paid = *single[1];
  pay(partly, 1000);
  pay(paid, paid.total);
  const int panzio = clientOf(paid);
  ASSERT_GT(panzio, 0);
  const int panzioBefore = Folyoszamlak::GetBalance(conn, panzio);
  struct Issued { int client, serial, total, paid; };
  std::vector<Issued> issued;
  QHash<int, int> before;
  for (const TOpenTransferInvoice& i : open) {
    if (&i == &paid) continue;
    const int client = clientOf(i);
    ASSERT_GT(client, 0) << i.ReferenceText().toStdString();
    issued.push_back({client, i.number, i.total, &i == &partly ? 1000 : 0});
    before[client] = Folyoszamlak::GetBalance(conn, client);
  }
  // What the statement books: each record its invoice's total.
  QHash<int, int> booked;
  int bookedTotal = 0;
  for (const Issued& i : issued) {
    booked[i.client] += i.total;
    bookedTotal += i.total;
  }

  // The columns as an operator leaves them (a first showing makes each as wide as its caption).
  values.values["CSVForm_ListHeader"] =
      "0,ascending,0=0,1=1,2=2,3=3,4=4,5=5,6=6,1,1,1,1,1,1,1,110,150,190,80,80,110,420";
  TCSVForm w(handler);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.FDebugMode = true;
  w.resize(1280, 640);
  w.show();
  w.PageControl1->setCurrentIndex(kSourceStatement);
  QApplication::processEvents();
  const QString path = dir.filePath("kivonat.stm");
  w.edElektraSTM->setText(path);
  boxes.Clear();  // the finalisation's own boxes
  w.FActions->btnTestSTMClick();
  ASSERT_EQ(boxes.Texts(BoxKind::Information),
            QStringList{"A teszt állomány mentve lett. (" + QString::number(open.size()) + " db rekord)"});
  // A record of an unknown payer in the same layout, before the footer lines.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = f.readAll().split('\n');
  f.close();
  const QByteArray unknown =
      TestStmFile({{999999, 1999, "Ismeretlen", "99999999-99999999-99999999", 777, 0, day, ""}}).split('\n')[1];
  lines.insert(lines.size() - 3, unknown);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(lines.join('\n'));
  f.close();

  boxes.Clear();
  w.btnOpenElektraSTMClick();
  const int records = static_cast<int>(open.size()) + 1;
  ASSERT_EQ(w.ShownRowCount(), records) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(w.FReadCount, records);
  EXPECT_EQ(w.FMatchedCount, static_cast<int>(issued.size()));
  QStringList colours;
  for (int r = 0; r < w.ShownRowCount(); ++r) {
    const TRgb c = w.ShownRow(r)->GetRowColor();
    colours << w.CellText(r, 0) + '=' + QString::number(c.r) + ',' + QString::number(c.g) + ',' + QString::number(c.b);
  }
  colours.sort();
  // Each open invoice's record matched (blue where it pays more than is
  // left), the paid invoice's payer known with nothing to pay, the stranger unknown.
  QStringList expected{"ismeretlen=204,119,0", "ismeretlen=255,0,0"};
  for (const TOpenTransferInvoice& i : open)
    if (&i != &paid) expected << i.ReferenceText() + (&i == &partly ? "=0,0,255" : "=0,0,0");
  expected.sort();
  EXPECT_EQ(colours, expected);
  if (const QByteArray shots = qgetenv("LEDVIK_SCREENSHOT_DIR"); !shots.isEmpty()) {
    w.FocusRow(1);
    QApplication::processEvents();
    w.grab().save(QString::fromLocal8Bit(shots) + "/group-settlement-list.png");
  }

  boxes.Clear();
  boxes.Script({true});
  w.btnPayInClick();
  for (const Issued& i : issued) {
    EXPECT_EQ(Folyoszamlak::GetBalance(conn, i.client), before[i.client] + booked[i.client]) << i.client;
    EXPECT_EQ(TextAt(FirstRow(conn.Select(Sql("SELECT x.payed_in FROM inv_main_extra x JOIN inv_main_header h ON "
                                              "h.inv_id = x.inv_main_id WHERE h.inv_nr = %1 AND h.inv_type = 0",
                                              {i.serial}))),
                     0),
              QString::number(i.total))
        << i.serial;
  }
  EXPECT_EQ(Folyoszamlak::GetBalance(conn, panzio), panzioBefore);
  ASSERT_EQ(boxes.Texts(BoxKind::Warning).size(), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Warning)[0].contains(QStringLiteral("Rögzített befizetések: %1 tétel, %2 Ft.")
                                                            .arg(issued.size())
                                                            .arg(bookedTotal)))
      << boxes.Texts(BoxKind::Warning)[0].toStdString();
  EXPECT_TRUE(boxes.Texts(BoxKind::Warning)[0].contains(": nincs hozzárendelt számla"));
  const int payments = TextAt(FirstRow(conn.Select(TSql("SELECT COUNT(*) FROM inv_main_befizetes"))), 0).toInt();

  // The same file again: only the two unbooked records come back, and they book nothing.
  boxes.Clear();
  w.btnOpenElektraSTMClick();
  EXPECT_EQ(w.ShownRowCount(), 2);
  boxes.Script({true});
  w.btnPayInClick();
  EXPECT_EQ(TextAt(FirstRow(conn.Select(TSql("SELECT COUNT(*) FROM inv_main_befizetes"))), 0).toInt(), payments);
  for (const Issued& i : issued)
    EXPECT_EQ(Folyoszamlak::GetBalance(conn, i.client), before[i.client] + booked[i.client]);
  w.close();
  SetSharedSettings(nullptr);
}

}  // namespace
