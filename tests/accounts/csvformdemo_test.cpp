// End to end on the demo database, offscreen: transfer invoices issued to
// three demo customers and a paid one to a fourth, the window's test
// statement made for them with a record of an unknown payer added, loaded,
// matched, recorded; every matched invoice is paid and each payer's balance
// moved by what it paid, the other two rows are reported and stay unbooked,
// and loading the same file again books nothing. With LEDVIK_SCREENSHOT_DIR set the loaded list is saved there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include "accounts/CSVForm.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/Folyoszamla.h"
#include "data/MySQLHandler.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestConnection.h"
#include "tests/ui/MemoryUserValues.h"
#include "tools/DemoSetup.h"

using namespace ledvik;

namespace {

TEST(CSVFormDemo, AStatementForTheOpenInvoicesIsMatchedRecordedAndNeverBookedTwice) {
  LEDVIK_REQUIRE_TEST_SERVER();
  test::TestDatabase db(QStringLiteral("w5csvdemo"));
  QTemporaryDir dir;
  TDemoSetupOptions options;
  options.host = test::TestServer().host;
  options.port = test::TestServer().port;
  options.database = db.name();
  options.user = test::TestServer().user;
  options.password = test::TestServer().password;
  options.configPath = dir.filePath("config/ledvik.conf");
  options.iniPath = dir.filePath("Nodrel.ini");
  const TDemoSetupResult demo = RunDemoSetup(options);
  ASSERT_TRUE(demo.ok) << demo.error.toStdString();

  TMySQLConnection conn;
  ASSERT_TRUE(test::ConnectTestDatabase(conn, db));
  TSystemSettings settings(&conn);
  settings.Load();
  const auto user = conn.Select(Sql("SELECT user_id FROM users WHERE username = %1", {SqlText(demo.demoUser)}));
  ASSERT_NE(FirstRow(user), nullptr);
  settings.SetSessionValue(QStringLiteral("UserID"), TextAt(FirstRow(user), 0), true);
  settings.SetSessionValue(QStringLiteral("UserName"), demo.demoUser, true);
  SetSharedSettings(&settings);
  TMySQLHandler handler(&conn, &settings);
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes({}, true);

  // Transfer invoices of three payers with bank accounts; Kovács és Társa has paid 1000 already.
  struct Issued { int client, serial, total, paid; } const issued[] = {{2, 501, 7620, 0}, {7, 502, 25400, 0},
                                                                      {8, 503, 12700, 1000}};
  const QDate day = QDate::currentDate().addDays(-3);
  auto issue = [&](const Issued& i) {
    const auto name = conn.Select(Sql("SELECT name, address FROM clients WHERE id = %1", {i.client}));
    ASSERT_NE(FirstRow(name), nullptr);
    ASSERT_TRUE(conn.Execute(Sql(
        "INSERT INTO inv_main_header (inv_nr, keltdatum, fizhatdatum, sum, befiz_azon, client_name, client_addr1, "
        "client_addr2, inv_type, storno, stornozott, korrekcios, korrekciozott, paymode, szamlaszam) "
        "VALUES (%1, %2, %3, %4, %5, %6, '2000 Szentendre', %7, 0, 0, 0, 0, 0, 0, %8)",
        {i.serial, SqlDate(day), SqlDate(day.addDays(15)), i.total, i.client, SqlText(TextAt(FirstRow(name), 0)),
         SqlText(TextAt(FirstRow(name), 1)), SqlText(QString::number(day.year()) + "/000" + QString::number(i.serial))})));
    ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_extra (inv_main_id, payed_in) SELECT inv_id, %2 FROM "
                                 "inv_main_header WHERE inv_nr = %1",
                                 {i.serial, i.paid})));
    if (i.paid > 0) {
      ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, "
                                   "inv_id_primary_key, client_id) SELECT inv_nr, %2, %3, %4, inv_id, befiz_azon "
                                   "FROM inv_main_header WHERE inv_nr = %1",
                                   {i.serial, SqlDate(QDate(day.year(), 1, 1)), i.paid, SqlDate(day)})));
    }
  };
  QHash<int, int> before;
  for (const Issued& i : issued) {
    issue(i);
    before[i.client] = Folyoszamlak::GetBalance(conn, i.client);
  }
  // Zöldliget Panzió paid its invoice already: its record is a known payer's with no invoice to pay.
  const int panzio = 9;
  issue({panzio, 504, 5000, 5000});
  const int panzioBefore = Folyoszamlak::GetBalance(conn, panzio);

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
  w.btnTestSTMClick();
  ASSERT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A teszt állomány mentve lett. (4 db rekord)"});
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
  ASSERT_EQ(w.ShownRowCount(), 5) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(w.FReadCount, 5);
  EXPECT_EQ(w.FMatchedCount, 3);
  QStringList colours;
  for (int r = 0; r < w.ShownRowCount(); ++r) {
    const TRgb c = w.ShownRow(r)->GetRowColor();
    colours << w.CellText(r, 0) + '=' + QString::number(c.r) + ',' + QString::number(c.g) + ',' + QString::number(c.b);
  }
  colours.sort();
  const QString y = QString::number(day.year());
  EXPECT_EQ(colours, (QStringList{y + "/000501=0,0,0", y + "/000502=0,0,0", y + "/000503=0,0,255",
                                  "ismeretlen=204,119,0", "ismeretlen=255,0,0"}));
  if (const QByteArray shots = qgetenv("LEDVIK_SCREENSHOT_DIR"); !shots.isEmpty()) {
    w.FocusRow(1);
    QApplication::processEvents();
    w.grab().save(QString::fromLocal8Bit(shots) + "/group-settlement-list.png");
  }

  boxes.Clear();
  boxes.Script({true});
  w.btnPayInClick();
  for (const Issued& i : issued) {
    EXPECT_EQ(Folyoszamlak::GetBalance(conn, i.client), before[i.client] + i.total) << i.client;
    EXPECT_EQ(TextAt(FirstRow(conn.Select(Sql("SELECT x.payed_in FROM inv_main_extra x JOIN inv_main_header h ON "
                                              "h.inv_id = x.inv_main_id WHERE h.inv_nr = %1",
                                              {i.serial}))),
                     0),
              QString::number(i.total))
        << i.serial;
  }
  EXPECT_EQ(Folyoszamlak::GetBalance(conn, panzio), panzioBefore);
  ASSERT_EQ(boxes.Texts(BoxKind::Warning).size(), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Warning)[0].contains("Rögzített befizetések: 3 tétel, 45720 Ft."))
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
  for (const Issued& i : issued) EXPECT_EQ(Folyoszamlak::GetBalance(conn, i.client), before[i.client] + i.total);
  w.close();
  SetSharedSettings(nullptr);
}

}  // namespace
