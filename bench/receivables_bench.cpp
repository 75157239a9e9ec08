// The receivables window's and the accounting export's list queries over a
// month of N invoices (default 10,000) in a database that also holds four
// older months: three lines and up to two payments per invoice, a client and
// a contract each. Prints the time and the rows of each query, then the
// window's own load of the month in its two views (the list, its sort and
// its totals) and eight sorts by a caption's click in each, with the peak
// resident size.
//
// LEDVIK_BENCH_DIGEST: also a checksum of each list's rows (in any order) and
// of the window's rows in the order it shows them, to compare two builds.
//
// Run, with a throwaway server of scripts/testdb.sh started (ledvik_testdb_start):
//   QT_QPA_PLATFORM=offscreen build/bench/receivables_bench 10000
#include <QApplication>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bench/BenchSupport.h"
#include "core/ProgramLocale.h"
#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "accounts/KintlevosegekForm.h"
#include "data/MySQLHandler.h"
#include "data/accounts/AccountingExport.h"
#include "data/accounts/Receivables.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;
using ledvik::bench::Time;

namespace {

// Months 0 (the measured one, March 2024) to 4 (four months before), n invoices each.
void Seed(const test::TestDatabase& db, int n) {
  const QString N = QString::number(n);
  db.Exec("INSERT INTO clients (id, name, client_type, client_status, pid, client_group_id) "
          "SELECT seq, CONCAT('Ügyfél ', seq), 'person', 'active', seq, seq % 5 FROM seq_1_to_" + N);
  db.Exec("INSERT INTO locations (location_id, client_id, ctr_nr, status) "
          "SELECT seq, seq, CONCAT('SZ-', seq), IF(seq % 20 = 0, 'suspend', 'active') FROM seq_1_to_" + N);
  db.Exec("INSERT INTO inv_locations (original_client_id, paymode) SELECT seq, seq % 3 FROM seq_1_to_" + N);
  db.Exec("INSERT INTO inv_main_header (inv_id, inv_nr, keltdatum, szolgdatum, fizhatdatum, sum, befiz_azon, "
          "location_id, client_name, client_addr1, client_addr2, paymode, einvoice, szamlaszam) "
          "SELECT m.seq * " + N + " + c.seq, m.seq * " + N + " + c.seq, "
          "DATE_SUB('2024-03-05', INTERVAL m.seq MONTH), DATE_SUB('2024-03-01', INTERVAL m.seq MONTH), "
          "DATE_SUB('2024-03-15', INTERVAL m.seq MONTH), 12700, c.seq, c.seq, CONCAT('Ügyfél ', c.seq), "
          "'1111 Budapest', 'Fő utca 1.', c.seq % 3, c.seq % 2, CONCAT('2024/', LPAD(m.seq * " + N +
          " + c.seq, 6, '0')) FROM seq_0_to_4 m JOIN seq_1_to_" + N + " c");
  db.Exec("INSERT INTO inv_main_extra (inv_main_id, payed_in, print_count, print_max) "
          "SELECT inv_id, IF(inv_id % 3 = 0, 0, IF(inv_id % 3 = 1, 12700, 5000)), 1, 1 FROM inv_main_header");
  db.Exec("INSERT INTO inv_header_items (inv_id, nev, mennyiseg, netto, afakulcs, afaosszeg, brutto, szj, package_id) "
          "SELECT h.inv_id, ELT(k.seq, 'Internet', 'Kábel TV', 'Router bérlet'), '1 db', ELT(k.seq, 7000, 2000, 1000), "
          "ELT(k.seq, 27, 5, 27), ELT(k.seq, 1890, 100, 270), ELT(k.seq, 8890, 2100, 1270), ELT(k.seq, '64.20', "
          "'64.20', ''), IF(k.seq = 3, 0, 1) FROM inv_main_header h JOIN seq_1_to_3 k");
  db.Exec("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, kp, paymode, client_id, "
          "bizonylatszam, user_id) SELECT h.inv_nr, CONCAT(YEAR(h.keltdatum), '-01-01'), "
          "IF(x.payed_in = 12700, 7700, 5000), DATE_ADD(h.keltdatum, INTERVAL 5 DAY), h.inv_id % 2, h.inv_id % 2 * 2, "
          "h.befiz_azon, CONCAT('OC-', h.inv_id), 5 FROM inv_main_header h JOIN inv_main_extra x ON "
          "x.inv_main_id = h.inv_id WHERE x.payed_in > 0");
  db.Exec("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, kp, paymode, client_id, user_id) "
          "SELECT h.inv_nr, CONCAT(YEAR(h.keltdatum), '-01-01'), 5000, DATE_ADD(h.keltdatum, INTERVAL 9 DAY), 0, 0, "
          "h.befiz_azon, 5 FROM inv_main_header h JOIN inv_main_extra x ON x.inv_main_id = h.inv_id "
          "WHERE x.payed_in = 12700");
  db.Exec("ANALYZE TABLE inv_main_header, inv_main_extra, inv_header_items, inv_main_befizetes");
}

const bool kDigest = qEnvironmentVariableIsSet("LEDVIK_BENCH_DIGEST");

// The rows' fields as texts, whatever order the server gave them in.
void PrintRowsDigest(const char* what, const TRowList& rows) {
  if (!kDigest) return;
  QStringList lines;
  for (const auto& row : rows) {
    QStringList fields;
    for (int i = 0; i < row->FieldCount(); ++i) fields << TextAt(row.get(), i);
    lines << fields.join(u'\t');
  }
  lines.sort();
  std::printf("  digest %-29s %s\n", what,
              QCryptographicHash::hash(lines.join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex().constData());
}

// Every shown cell of the list, in the order shown.
void PrintViewDigest(const char* what, const QTreeView& view) {
  if (!kDigest) return;
  const QAbstractItemModel* shown = view.model();
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (int i = 0; i < shown->rowCount(); ++i)
    for (int j = 0; j < shown->columnCount(); ++j) hash.addData(shown->index(i, j).data().toString().toUtf8() + '\t');
  std::printf("  digest %-29s %s\n", what, hash.result().toHex().constData());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallProgramLocale(app);  // the list sorts its texts in the program's locale
  if (!test::TestServer().available) {
    std::fprintf(stderr, "receivables_bench: no test server (source scripts/testdb.sh and start one)\n");
    return 1;
  }
  if (!ClientLibraryLoaded()) LoadClientLibrary();
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  test::TestDatabase db("recvbench");
  test::CreateProgramSchema(db);
  Seed(db, n);
  TMySQLConnection conn;
  if (!test::ConnectTestDatabase(conn, db)) return 1;
  TSystemSettings settings(&conn);
  settings.RegisterNewValue(QStringLiteral("regram_export_kp"), QStringLiteral("1"), true);
  TMySQLHandler handler(&conn, &settings);
  const QDate from(2024, 3, 1), to(2024, 3, 31);
  std::printf("%d invoices in the month, %d in the database\n", n, 5 * n);
  TRowList open;
  Time("LoadReceivables, by issue date", conn, [&] {
    if (!handler.Receivables().LoadReceivables(&open, false, from, to, {}, kByIssueDate, -1, QStringLiteral("9999")))
      return size_t(0);
    return open.size();
  });
  PrintRowsDigest("open, by issue date", open);
  Time("LoadReceivables, by payment", conn, [&] {
    TRowList rows;
    (void)handler.Receivables().LoadReceivables(&rows, false, from, to, QStringLiteral("0,1,2"), kByPayment, -1,
                                  QStringLiteral("9999"));  // timed only
    PrintRowsDigest("open, by payment", rows);
    return rows.size();
  });
  Time("LoadReceivablesFiltered, all kinds", conn, [&] {
    TRowList rows;
    (void)handler.Receivables().LoadReceivablesFiltered(&rows, true, from, to, true, {}, true, true, kByIssueDate,
                                                        false, -1,
                                                        QStringLiteral("9999"));  // timed only
    PrintRowsDigest("issued, all kinds", rows);
    return rows.size();
  });
  Time("LoadItemSummary on the open list", conn, [&] {
    (void)handler.Receivables().LoadItemSummary(open, kByIssueDate, from, to);  // timed only
    return open.size();
  });
  Time("SumReceivables", conn, [&] {
    int gross = 0;
    double net = 0, vat = 0;
    (void)handler.Receivables().SumReceivables(gross, net, vat, from, to, kByIssueDate);  // timed only
    return size_t(1);
  });
  Time("LoadInvoicesForExport", conn, [&] {
    TRowList rows;
    (void)handler.AccountingExport().LoadInvoicesForExport(&rows, from, to);  // timed only
    return rows.size();
  });
  Time("LoadVatSummary", conn, [&] {
    TRowList rows;
    (void)handler.AccountingExport().LoadVatSummary(&rows, from, to);  // timed only
    return rows.size();
  });
  TRegramBefizList payments;
  Time("LoadPaymentsForLedgerExport", conn, [&] {
    (void)handler.AccountingExport().LoadPaymentsForLedgerExport(payments, from, to);  // timed only
    return payments.size();
  });
  Time("MarkPaymentsExported", conn, [&] {
    (void)handler.AccountingExport().MarkPaymentsExported(payments);  // timed only
    return payments.size();
  });

  SetSharedSettings(&settings);
  {
    TKintlevosegekForm form(handler, true);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    QApplication::processEvents();
    form.tLoadStartTimer();
    for (const bool receivables : {true, false}) {
      (receivables ? form.rbKintlevosegek : form.rbSzamlak)->setChecked(true);
      form.dtpFrom->setDate(from);
      form.dtpTo->setDate(to);
      Time(receivables ? "window: receivables of the month" : "window: issued in the month", conn, [&] {
        form.ReloadNow();
        return form.FRows.size();
      });
      PrintViewDigest(receivables ? "window: receivables, shown" : "window: issued, shown", *form.vsList);
      // The operator's clicks on the captions: the list sorted by the number,
      // the payer, the amount and the due date, each both ways, then back.
      QHeaderView* header = form.vsList->header();
      const int column = header->sortIndicatorSection();
      const Qt::SortOrder order = header->sortIndicatorOrder();
      Time(receivables ? "window: 8 sorts, receivables" : "window: 8 sorts, issued", conn, [&] {
        for (const int by : {2, 3, 4, 1})
          for (const Qt::SortOrder way : {Qt::AscendingOrder, Qt::DescendingOrder}) form.vsList->sortByColumn(by, way);
        return form.FRows.size();
      });
      form.vsList->sortByColumn(column, order);
    }
  }
  SetSharedSettings(nullptr);
  std::printf("  peak resident size %.0f MB\n", bench::PeakResidentMb());
  return 0;
}
