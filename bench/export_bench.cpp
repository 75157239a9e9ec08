// The monthly accounting export of a month of N invoices and N payments
// (default 10,000): loading, rendering, encoding, saving and marking, in each
// of the three formats. Prints the time and the records per second of each.
//
// Run, with a throwaway server of scripts/testdb.sh started (ledvik_testdb_start):
//   build/bench/export_bench 10000
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "data/accounts/AccountingExportFile.h"
#include "data/MySQLHandler.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;

namespace {

// One client, invoice (three lines) and payment per number; ten payments per receipt.
void SeedMonth(const test::TestDatabase& db, int n) {
  // The seq_1_to_N tables come from MariaDB's sequence engine: each yields the numbers 1 to N as
  // rows, so one INSERT ... SELECT seeds a whole table without sending its rows from here.
  const QString N = QString::number(n);
  db.Exec("INSERT INTO clients (id, name, client_type, client_status, pid) "
          "SELECT seq, CONCAT('Árvíztűrő Ügyfél ', seq), 'person', 'active', seq FROM seq_1_to_" + N);
  // Every 50th invoice is a storno with a negative sum: number 50 gets -12700 and storno 1, number
  // 51 gets 12700 and 0. The payment insert below relies on that flag.
  db.Exec("INSERT INTO inv_main_header (inv_id, inv_nr, keltdatum, szolgdatum, fizhatdatum, sum, befiz_azon, "
          "client_name, client_addr1, client_addr2, paymode, storno) SELECT seq, seq, '2024-03-05', '2024-03-01', "
          "'2024-03-15', IF(seq % 50 = 0, -12700, 12700), seq, CONCAT('Árvíztűrő Ügyfél ', seq), '1111 Budapest', "
          "'Fő utca 1.', seq % 3, IF(seq % 50 = 0, 1, 0) FROM seq_1_to_" + N);
  // Reads the ids back from inv_main_header, so it has to follow that insert; the same holds for
  // the lines and payments below.
  db.Exec("INSERT INTO inv_main_extra (inv_main_id, payed_in, print_count, print_max) "
          "SELECT inv_id, 12700, 1, 1 FROM inv_main_header");
  // The join has no condition, so each invoice is paired with k.seq 1, 2 and 3, and every ELT
  // picks by the same number: row 2 is 'Kábel TV' with 2000 net, 27 percent, 540 tax and 2540
  // gross.
  db.Exec("INSERT INTO inv_header_items (inv_id, nev, mennyiseg, netto, afakulcs, afaosszeg, brutto, szj, package_id) "
          "SELECT h.inv_id, ELT(k.seq, 'Internet', 'Kábel TV', 'Router bérlet'), '1 db', ELT(k.seq, 7000, 2000, 1000), "
          "ELT(k.seq, 27, 27, 0), ELT(k.seq, 1890, 540, 0), ELT(k.seq, 8890, 2540, 1000), '', 1 "
          "FROM inv_main_header h JOIN seq_1_to_3 k");
  // Storno invoices get no payment. The integer division groups receipts: invoices 10 to 19 share
  // KIV-1, while 1 to 9 make up KIV-0.
  db.Exec("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, kp, paymode, client_id, "
          "bizonylatszam, unique_id, user_id) SELECT inv_nr, '2024-01-01', 12700, '2024-03-20', 0, 0, befiz_azon, "
          "CONCAT('KIV-', inv_id DIV 10), CONCAT('TX', inv_id), 5 FROM inv_main_header WHERE storno = 0");
  // Refreshes the index statistics after the bulk inserts, so that the optimizer plans the timed
  // reads on the real table sizes.
  db.Exec("ANALYZE TABLE inv_main_header, inv_main_extra, inv_header_items, inv_main_befizetes, clients");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!test::TestServer().available) {
    std::fprintf(stderr, "export_bench: no test server (source scripts/testdb.sh and start one)\n");
    return 1;
  }
  if (!ClientLibraryLoaded()) LoadClientLibrary();
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  test::TestDatabase db("exportbench");
  test::CreateProgramSchema(db);
  SeedMonth(db, n);
  // Declared after db and before settings and handler, which keep to its address: destruction runs
  // in reverse, so the connection outlives both and goes before db.
  TMySQLConnection conn;
  if (!test::ConnectTestDatabase(conn, db)) return 1;
  TSystemSettings settings(&conn);
  settings.RegisterNewValue(QStringLiteral("regram_export_kp"), QStringLiteral("1"), true);
  TMySQLHandler handler(&conn, &settings);
  // Removed with its contents when main returns, so the exported files do not stay behind.
  QTemporaryDir dir;
  // Mirrors the seeding, where n / 50 stornos have no payment: 10000 invoices give 9800 payments.
  std::printf("%d invoices and %d payments in the month\n", n, n - n / 50);
  // The month is seeded once, so each round works on the rows as the previous SaveAndMark left
  // them.
  for (const TExportKind kind : {TExportKind::Invoices, TExportKind::Payments})
    for (const TExportFormat format : {TExportFormat::CSV, TExportFormat::XML, TExportFormat::Regram}) {
      TAccountingExportFile file(handler.AccountingExport(), handler.IssuedInvoices());
      QElapsedTimer t;
      t.start();
      const qint64 statements = conn.StatementCount();
      QStringList lines;
      QString error;
      // The || chain fixes the order: Render fills lines only after a successful Load, and
      // ExportFileBytes encodes them only after a successful Render. The first failure skips the
      // rest.
      if (!file.Load(kind, QDate(2024, 3, 1)) || !file.Render(format, lines, &error) ||
          file.SaveAndMark(dir.filePath(ExportFileName(kind, format, QDate(2024, 3, 1))),
                           ExportFileBytes(format, lines), &error) != TAccountingExportFile::TSaved::Saved) {
        std::fprintf(stderr, "export failed: %s %s\n", qPrintable(error), qPrintable(conn.LastError()));
        return 1;
      }
      // At least 1, because the rate below divides by it.
      const qint64 ms = std::max<qint64>(1, t.elapsed());
      std::printf("  %-8s %-4s %6d records %6lld ms %8.0f records/s %4lld statements\n",
                  kind == TExportKind::Invoices ? "invoices" : "payments",
                  format == TExportFormat::CSV ? "CSV" : format == TExportFormat::XML ? "XML" : "SEQ", file.Count(),
                  static_cast<long long>(ms), file.Count() * 1000.0 / ms,
                  static_cast<long long>(conn.StatementCount() - statements));
    }
  return 0;
}
