// The current-accounts window on a large client list, offscreen: seeds N
// clients (default 10,000) with two invoices each, a payment on every third,
// contracts in various states, an opening amount on every tenth and an
// overpayment on every twentieth; then opens the window with "TELJES LISTA"
// and measures the full load (rows, balances and the four side lists, sorted
// and shown), the statements it took, the server's time of each read, and
// filter steps of the type-ahead search (three characters, then a fourth,
// then cleared).
//
// Run (starts and stops its own throwaway server), as one line:
//   scripts/build && bash -c '. scripts/testdb.sh && ledvik_testdb_start &&
//     QT_QPA_PLATFORM=offscreen build/bench/accounts_bench 10000; s=$?; ledvik_testdb_stop; exit $s'
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "accounts/FolyoSzamlakForm.h"
#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/MySQLHandler.h"
#include "data/accounts/Receivables.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

const char* const kNames[] = {"Kiss", "Nagy", "Kovács", "Szabó", "Tóth", "Horváth", "Varga", "Molnár", "Németh", "Farkas"};
const char* const kFirst[] = {"Anna", "Béla", "Csaba", "Dóra", "Éva", "Ferenc", "Gábor", "Hajnal", "István", "Judit"};
const char* const kStates[] = {"installed", "installed", "installed", "disabled", "suspend", "notice", "resigned"};

// Rows in batches of 500 per statement.
void Seed(const test::TestDatabase& db, int n) {
  const auto batches = [&](const QString& head, const std::function<QString(int)>& row, int count) {
    QStringList values;
    for (int i = 1; i <= count; ++i) {
      values << row(i);
      if (values.size() == 500 || i == count) {
        db.Exec(head + values.join(u','));
        values.clear();
      }
    }
  };
  db.Exec("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (1, '1111', 'Budapest'), (2, '6720', 'Szeged')");
  batches("INSERT INTO clients (id, name, address, city_id, phone, com_contact, com_phone, com_email, client_status, "
          "client_type, ic_no, pid, bank_account_number) VALUES ",
          [](int i) {
            return QStringLiteral("(%1, '%2 %3 %1', 'Fő utca %4.', %5, '06-1-%1', 'Kapcsolat %1', '06-30-%1', "
                                  "'c%1@example.hu', '%6', 'person', 'IG%1', %1, '11773016-%7')")
                .arg(QString::number(i), QString::fromUtf8(kNames[i % 10]), QString::fromUtf8(kFirst[i / 10 % 10]),
                     QString::number(i % 90 + 1), QString::number(i % 2 + 1),
                     i % 50 == 0 ? QStringLiteral("deleted") : QStringLiteral("active"),
                     QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
          },
          n);
  batches("INSERT INTO client_info (client_id, client_brought) VALUES ",
          [](int i) { return QStringLiteral("(%1, %2)").arg(i * 10).arg(i % 2 ? -500 : 300); }, n / 10);
  batches("INSERT INTO locations (location_id, client_id, ctr_nr, status, billing_omit) VALUES ",
          [](int i) {
            return QStringLiteral("(%1, %2, 'SZ-%1', '%3', %4)")
                .arg(i)
                .arg((i + 1) / 2)
                .arg(QString::fromLatin1(kStates[i % 7]))
                .arg(i % 97 == 0 ? 1 : 0);
          },
          2 * n);
  batches("INSERT INTO inv_locations (original_client_id, paymode) VALUES ",
          [](int i) { return QStringLiteral("(%1, %2)").arg(i).arg(i % 4); }, n);
  // Two invoices per client: one of January (due long ago), one of March.
  batches("INSERT INTO inv_main_header (inv_id, inv_nr, keltdatum, fizhatdatum, sum, befiz_azon, client_name, "
          "inv_type, storno, stornozott, korrekcios, omit) VALUES ",
          [](int i) {
            const int client = (i + 1) / 2;
            return QStringLiteral("(%1, %1, '%2', '%3', %4, %5, 'Ügyfél', 0, 0, 0, 0, 0)")
                .arg(i)
                .arg(i % 2 ? QStringLiteral("2024-01-05") : QStringLiteral("2024-03-05"))
                .arg(i % 2 ? QStringLiteral("2024-01-20") : QStringLiteral("2099-03-20"))
                .arg(4000 + i % 5 * 500)
                .arg(client);
          },
          2 * n);
  batches("INSERT INTO inv_main_extra (inv_main_id, payed_in) VALUES ",
          [](int i) { return QStringLiteral("(%1, %2)").arg(i).arg(i % 3 == 0 ? 2000 : 0); }, 2 * n);
  batches("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, inv_id_primary_key, client_id) VALUES ",
          [](int i) {
            const int inv = i * 3;
            return QStringLiteral("(%1, '2024-01-01', 2000, '2024-02-01', %1, %2)").arg(inv).arg((inv + 1) / 2);
          },
          2 * n / 3);
  batches("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, tulfiz_dec, datum) "
          "VALUES ",
          [](int i) { return QStringLiteral("(%1, 0, '2023-01-01', 0, 1500, 0, '2023-01-01')").arg(i * 20); }, n / 20);
}

double ProcessCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void Type(TFolyoSzamlakForm& w, const QString& text) {
  w.pSearch->setVisible(!text.isEmpty());
  w.edSearch->setText(text);
  w.ApplyFilter();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!test::TestServer().available) {
    std::fprintf(stderr, "accounts_bench: no test server (source scripts/testdb.sh and start one)\n");
    return 1;
  }
  if (!ClientLibraryLoaded()) LoadClientLibrary();
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  test::TestDatabase db("accbench");
  test::CreateProgramSchema(db);
  Seed(db, n);

  TMySQLConnection conn;
  if (!test::ConnectTestDatabase(conn, db)) return 1;
  TSystemSettings settings(&conn);
  settings.SetSessionValue(QStringLiteral("userrights"), QStringLiteral("XQ"), true);
  settings.RegisterNewValue(QStringLiteral("notice_outdate_limit"), QStringLiteral("0"), true);
  SetSharedSettings(&settings);
  TMySQLHandler handler(&conn, &settings);
  test::MemoryUserValues values;
  WriteUserValue(QStringLiteral("FolyoSzamlak_LoadAllCheckbox"), QStringLiteral("1"));

  TFolyoSzamlakForm w(handler);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.resize(1200, 800);
  w.show();
  QApplication::processEvents();

  // Five rounds; on a shared machine the fastest is the one least disturbed.
  // The process time beside the wall time is this side's own work.
  qint64 fastest = -1;
  for (int round = 0; round < 5; ++round) {
    const qint64 before = conn.StatementCount();
    const double cpuBefore = ProcessCpuMs();
    QElapsedTimer t;
    t.start();
    w.tLoadStartTimer();  // load, sort, focus: what the window's first tick does
    QApplication::processEvents();
    const qint64 loadMs = t.elapsed();
    const qint64 statements = conn.StatementCount() - before;
    fastest = fastest < 0 ? loadMs : std::min(fastest, loadMs);
    std::printf("full list: %d clients listed, %lld ms (%.0f ms of it in this process), %lld statements\n",
                int(w.FRows.size()), static_cast<long long>(loadMs), ProcessCpuMs() - cpuBefore,
                static_cast<long long>(statements));
  }
  std::printf("full list, fastest round: %lld ms\n", static_cast<long long>(fastest));
  // Where a full load's time goes: each read on its own.
  const FolyoszamlaSettings fs = FolyoszamlaSettingsFrom(settings);
  const auto part = [&](const char* name, const std::function<void()>& read) {
    QElapsedTimer t;
    t.start();
    read();
    std::printf("  %-26s %lld ms\n", name, static_cast<long long>(t.elapsed()));
  };
  TRowList rows;
  TBalanceList balances;
  // The server's own time of each statement (its profiling), to tell it
  // from this side's decoding and row building.
  (void)conn.Execute(TSql("SET profiling = 1"));
  part("LoadClients", [&] { (void)Folyoszamlak::LoadClients(conn, rows, 0, 0, QString(), true, false, fs); });
  part("LoadBalances", [&] { (void)Folyoszamlak::LoadBalances(conn, balances, fs); });
  part("LoadClientPaymodes", [&] { TRowList r; (void)handler.Receivables().LoadClientPaymodes(&r); });
  part("LoadClientStatusFlags", [&] { TRowList r; (void)handler.Receivables().LoadClientStatusFlags(&r); });
  part("LoadPayerIds", [&] { TRowList r; (void)handler.Receivables().LoadPayerIds(&r); });
  if (auto set = conn.Select(TSql("SHOW PROFILES")))
    for (const auto& r : set->Rows())
      std::printf("    server %8.1f ms  %s\n", FloatAt(r.get(), 1) * 1000, qPrintable(TextAt(r.get(), 2).left(90)));
  (void)conn.Execute(TSql("SET profiling = 0"));
  QElapsedTimer statements;
  statements.start();
  int made = 0;
  for (const auto& r : w.FRows) {
    TFolyoszamlaKivonat statement(&conn);
    made += Folyoszamlak::LoadStatement(conn, IntAt(r.get(), 0), statement, 0, false, fs) ? 1 : 0;
    if (made == 200) break;
  }
  std::printf("statements: %d clients' account statements, %.1f ms each\n", made,
              made ? double(statements.elapsed()) / made : 0.0);
  for (const QString& search : {QStringLiteral("KIS"), QStringLiteral("KISS"), QStringLiteral("SZEGED"),
                                QStringLiteral("SZ-1"), QString()}) {
    const qint64 before = conn.StatementCount();
    QElapsedTimer t;
    t.start();
    Type(w, search);
    QApplication::processEvents();
    std::printf("filter step \"%s\": %d rows visible, %lld ms, %lld statements\n", qPrintable(search),
                w.VisibleRowCount(), static_cast<long long>(t.elapsed()),
                static_cast<long long>(conn.StatementCount() - before));
  }
  SetSharedSettings(nullptr);
  return 0;
}
