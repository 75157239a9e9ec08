// The printing-house run over many issued invoices: the preparation, which
// loads every waiting invoice with its items and prepares its report once to
// count its pages, and the print phase of the largest page-count list into
// the recording printer (each invoice loaded again, printed per tray, its
// print count raised and logged). Half the invoices are cheque invoices, a
// fifth of them long enough for several pages. Invoices and pages per second.
//
//   build/bench/nyomda_bench [prepared invoices [printed invoices]]   (default 10000, 1000)
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

#include "bench/BenchSupport.h"
#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/MySQLHandler.h"
#include "invoicing/NyomdaForm.h"
#include "platform/print/RecordingPrintTarget.h"
#include "tests/invoicing/PrintStubs.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"

using namespace ledvik;

namespace {

// Expects the five tables it fills to be empty, since it writes fixed ids. One sequence number
// serves as client, location and invoice id, so row 7 of each table belongs together and the joins
// need no lookup. With 10000 invoices the last insert makes 1000 * 40 + 9000 * 2 = 58000 item
// rows.
void Seed(const test::TestDatabase& db, int invoices) {
  db.Exec(Sql("INSERT INTO clients (id, name, pid) SELECT seq, CONCAT('Ügyfél ', seq), 4000 + seq FROM seq_1_to_%1",
              {invoices})
              .text());
  db.Exec(Sql("INSERT INTO locations (location_id, client_id, ctr_nr, status) "
              "SELECT seq, seq, CONCAT('SZ-', seq), 'installed' FROM seq_1_to_%1",
              {invoices})
              .text());
  // paymode alternates with seq % 2, so it splits the invoices evenly. Every tenth invoice, the
  // one given forty lines, has an even number and therefore paymode 0: the long invoices all fall
  // in that half.
  db.Exec(Sql("INSERT INTO inv_main_header (inv_id, inv_nr, keltdatum, sum, pu_rendezendo, paymode, company_id, "
              "user_id, befiz_azon, location_id, szamlaszam, client_name, client_addr1, client_addr2) "
              "SELECT seq, seq, '2026-03-05', 3100, 3100, seq % 2, 0, 5, seq, seq, "
              "CONCAT('2026/', LPAD(seq, 6, '0')), CONCAT('Ügyfél ', seq), 'Budapest', 'Fő utca 1.' FROM seq_1_to_%1",
              {invoices})
              .text());
  db.Exec(Sql("INSERT INTO inv_main_extra (inv_main_id, payed_in, print_count) SELECT seq, 0, 0 FROM seq_1_to_%1",
              {invoices})
              .text());
  // Two lines each, forty for every tenth invoice.
  db.Exec(Sql("INSERT INTO inv_header_items (inv_id, nev, netto, afakulcs, ctrnr, package_id) "
              "SELECT h.seq, CONCAT('Internet ', l.seq), 1220.47, 27, CONCAT('SZ-', h.seq), 1 "
              "FROM seq_1_to_%1 h JOIN seq_1_to_40 l ON l.seq <= IF(h.seq % 10 = 0, 40, 2)",
              {invoices})
              .text());
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, which picks its platform plugin while being constructed. A
  // platform the caller has set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!test::TestServer().available) {
    std::fprintf(stderr, "nyomda_bench: no test server (source scripts/testdb.sh and start one)\n");
    return 1;
  }
  if (!ClientLibraryLoaded()) LoadClientLibrary();
  const int prepared = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int printed = argc > 2 ? std::atoi(argv[2]) : 1000;
  test::TestDatabase db("nyombench");
  test::CreateProgramSchema(db);
  // Seed numbers its rows from 1, so a row already in these tables could clash with an id or add
  // to the invoices counted.
  for (const char* t : {"inv_main_header", "inv_main_extra", "inv_header_items", "clients", "locations"})
    db.Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
  Seed(db, prepared);

  TMySQLConnection conn;
  conn.SetDatabaseName(db.name());
  conn.SetDirectPort(test::TestServer().port);
  const auto& f = test::TestServer();
  if (!conn.Connect(f.host, f.user, f.password, f.port, false)) {
    std::fprintf(stderr, "nyomda_bench: no connection: %s\n", qPrintable(conn.LastError()));
    return 1;
  }
  TSystemSettings settings(&conn);
  settings.Load();
  settings.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
  settings.GetSetting("tc51_enabled").SetBoolean(false);
  TMySQLHandler handler(&conn, &settings);
  ReportTemplates().LoadAll();
  // The printer, the stubs and the message box recorder are declared before the form, so they are
  // destroyed after it and are still there for whatever the form does until its end.
  print::RecordingPrintTarget printer;
  test::PrintStubs stubs(printer, handler, settings);
  test::MessageBoxRecorder boxes({}, true);

  TNyomdaForm form(handler);
  form.show();
  // Started after show(), so opening the window is not part of the preparation time.
  QElapsedTimer clock;
  clock.start();
  form.btnPrepareClick();
  form.RunToIdle(prepared + 10);
  const double prepareS = clock.nsecsElapsed() / 1e9;
  // Each combo entry carries a page count as its data, and its list holds the invoices of that
  // length. Lists of 9000 one-page and 1000 three-page invoices would give 9000 + 3000 = 12000
  // pages and largest = 1. On a tie the first entry stays.
  int pages = 0, largest = 0, largestCount = 0;
  for (int i = 0; i < form.cbInvoices->count(); ++i) {
    const int pc = form.cbInvoices->itemData(i).toInt();
    const int n = form.FindPrintList(pc)->Count();
    pages += pc * n;
    if (n > largestCount) {
      largest = pc;
      largestCount = n;
    }
  }
  std::printf("preparation: %d invoices, %d pages in %.2f s: %.0f invoices/s, %.0f pages/s\n", prepared, pages,
              prepareS, prepared / prepareS, pages / prepareS);

  TPrintList* list = form.FindPrintList(largest);
  if (!list) return 1;
  // Shortens the form's own list through the pointer, so the print phase works on at most the
  // first printed ids; a shorter list stays whole.
  list->Ids = list->Ids.mid(0, printed);
  form.cbInvoices->setCurrentIndex(form.cbInvoices->findData(largest));
  clock.restart();
  form.btnPrintNormal1Click();
  form.RunToIdle(printed + 10);
  const double printS = clock.nsecsElapsed() / 1e9;
  // Pages are summed over the recorded jobs. An invoice is printed per tray, so jobs and invoices
  // are counted apart.
  int sent = 0;
  for (const auto& e : printer.entries) sent += int(e.pages.size());
  const int done = int(printer.entries.size());
  // Invoices done are those asked for less those still in the list: 1000 asked and 20 left prints
  // 980.
  std::printf("print phase: %d invoices (%d jobs), %d pages in %.2f s: %.0f invoices/s, %.0f pages/s\n",
              int(list->Ids.isEmpty() ? printed : printed - list->Count()), done, sent, printS,
              printed / printS, sent / printS);
  return 0;
}
