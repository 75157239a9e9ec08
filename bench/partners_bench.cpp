// The partners window's list over N partners (default 10,000) with 1.2 N
// contracts: the window opened on the full list ("TELJES LISTA": partners,
// contracts, the merge pass and the search texts, shown), loaded again, and
// filter steps over the loaded rows, with the statements each costs and the
// peak resident size after opening. LEDVIK_BENCH_PARTS=1 also times the
// load's parts on their own (their rows come on top of the window's, so
// /usr/bin/time -v then reads more than the window needs).
//
// Run (starts and stops its own throwaway server):
//   scripts/build partners_bench && bash -c '. scripts/testdb.sh && ledvik_testdb_start &&
//     QT_QPA_PLATFORM=offscreen build/bench/partners_bench 10000; s=$?; ledvik_testdb_stop; exit $s'
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bench/BenchSupport.h"
#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "customers/PartnersForm.h"
#include "data/clients/ClientData.h"
#include "data/clients/PartnerList.h"
#include "data/MySQLHandler.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;
using ledvik::bench::Time;

namespace {

void Seed(const test::TestDatabase& db, int n) {
  const QString N = QString::number(n);
  db.Exec("INSERT INTO city_db (city_id, city_zip, city_name) SELECT seq, 1000 + seq, CONCAT('Város ', seq) "
          "FROM seq_1_to_100");
  db.Exec("INSERT INTO clients (id, name, address, city_id, client_type, client_status, pid, phone) "
          "SELECT seq, CONCAT('Ügyfél ', seq), CONCAT('Fő utca ', seq), 1 + seq % 100, 'person', 'active', seq, "
          "'+3612345' FROM seq_1_to_" + N);
  db.Exec("INSERT INTO inv_locations (original_client_id, paymode, pay_rate_month) SELECT seq, seq % 3, 1 "
          "FROM seq_1_to_" + N);
  db.Exec("INSERT INTO locations (client_id, ctr_nr, address, status, location_date) "
          "SELECT seq, CONCAT('SZ-', seq), CONCAT('Fő utca ', seq), IF(seq % 20 = 0, 'suspend', 'installed'), "
          "'2023-05-01' FROM seq_1_to_" + N);
  db.Exec("INSERT INTO locations (client_id, ctr_nr, address, status, location_date) "
          "SELECT seq * 5, CONCAT('SZB-', seq), 'Kert utca 2', 'installed', '2024-01-01' FROM seq_1_to_" +
          QString::number(n / 5));
  db.Exec("ANALYZE TABLE clients, locations, inv_locations, city_db");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!test::TestServer().available) {
    std::fprintf(stderr, "partners_bench: no test server (source scripts/testdb.sh and start one)\n");
    return 1;
  }
  if (!ClientLibraryLoaded()) LoadClientLibrary();
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  test::TestDatabase db("partnersbench");
  test::CreateProgramSchema(db);
  Seed(db, n);
  TMySQLConnection conn;
  if (!test::ConnectTestDatabase(conn, db)) return 1;
  TSystemSettings settings(&conn);
  SetSharedSettings(&settings);
  TMySQLHandler handler(&conn, &settings);
  std::printf("%d partners, %d contracts\n", n, n + n / 5);
  TPartnersForm form(handler, true);
  form.chkLoadAll->setChecked(true);
  Time("open: first load, shown", conn, [&] {
    form.show();
    form.tLoadStartTimer();  // the first load, which the window's timer starts
    QApplication::processEvents();
    return form.FRows.size();
  });
  std::printf("  peak resident size after opening %.0f MB\n", bench::PeakResidentMb());
  Time("LoadList again", conn, [&] {
    form.LoadList();
    return form.FRows.size();
  });
  if (qEnvironmentVariableIntValue("LEDVIK_BENCH_PARTS") == 1) {
    TRowList partners, contracts;
    Time("LoadClients", conn, [&] {
      (void)handler.ClientData().LoadClients(&partners, false, false, false, QString(), false);  // timed only
      return partners.size();
    });
    Time("LoadLocations", conn, [&] {
      (void)handler.ClientData().LoadLocations(&contracts, 0, QString(), false);  // timed only
      return contracts.size();
    });
    Time("MergePartnerList", conn, [&] {
      MergePartnerList(partners, contracts);
      return partners.size();
    });
  }
  form.pSearch->show();
  for (const char* text : {"SZ-4711", "Ügyfél 99", "szüneteltetés"}) {
    form.edSearch->setText(QString::fromUtf8(text));
    Time(text, conn, [&] {
      form.ApplyFilter();
      return size_t(form.VisibleRowCount());
    });
  }
  SetSharedSettings(nullptr);
  return 0;
}
