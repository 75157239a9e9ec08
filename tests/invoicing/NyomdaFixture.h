/*
 * Rows go in by plain SQL through the base fixture's db, while the handler and the grouping code
 * reach the data over conn. SetUp empties the tables and builds settings before the handler that
 * takes them. A test then calls Invoice() for each invoice it needs, or PairedGroup() for a ready
 * group, and checks the outcome with PrintCount() and Count(). Client number, location number and
 * contract text share one value, which ties the rows together.
 */
#pragma once
// A database at the program's version for the printing-house suites: no
// invoices, groups or log lines, three clients, and a handler logged in as
// user 5 whose invoices the run prints. Invoice() issues one ordinary
// invoice of a client with its extra row and items.
#include <gtest/gtest.h>

#include <memory>

#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/MySQLHandler.h"
#include "data/NyomdaData.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

namespace ledvik::test {

class NyomdaTest : public SharedDatabaseTest<CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or fatal failure inside the base SetUp only returns from that function, so without
    // this check the lines below would go on to use db.
    if (IsSkipped() || HasFatalFailure()) return;
    // Clearing inv_companies too means company 1 has a row only in tests that call
    // SecondCompany().
    for (const char* t : {"inv_main_header", "inv_main_extra", "inv_header_items", "tp_print", "tp_print_invs",
                          "nyomda_logs", "inv_companies", "multichq", "multichq_invs", "clients", "locations",
                          "client_logs"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    for (int c = 1; c <= 3; ++c) {
      db->Exec(Sql("INSERT INTO clients (id, name, pid) VALUES (%1, %2, %3)",
                   {c, SqlText(QStringLiteral("Ügyfél %1").arg(c)), 4700 + c}).text());
      // The location id equals the client id, and Invoice() relies on this: client 2 has location
      // 2 and contract SZ-2.
      db->Exec(Sql("INSERT INTO locations (location_id, client_id, ctr_nr, status) VALUES (%1, %1, %2, 'installed')",
                   {c, SqlText(QStringLiteral("SZ-%1").arg(c))}).text());
    }
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->Load();
    // The same user is the default in Invoice() and the one PairedGroup() pairs for.
    settings->SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    settings->GetSetting("tc51_enabled").SetBoolean(false);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    serial = 100;
  }
  void SecondCompany() const {
    db->Exec("INSERT INTO inv_companies (id, serv_name) VALUES (1, 'Második Kft.')");
  }
  // An unprinted ordinary invoice of user 5 with its items; its id.
  int Invoice(int client, int company = 0, int payMode = 0, int toSettle = 3100, int items = 1, int user = 5) {
    ++serial;
    // %2 fills both sum and pu_rendezendo, and %6 both befiz_azon and location_id. The first
    // invoice of a test has serial 101 and szamlaszam 2026/000101.
    db->Exec(Sql("INSERT INTO inv_main_header (inv_nr, keltdatum, sum, pu_rendezendo, paymode, company_id, user_id, "
                 "befiz_azon, location_id, szamlaszam, client_name, client_addr1, client_addr2, fizhatdatum, serv_name, "
                 "serv_addr1) VALUES (%1, '2026-03-05', %2, %2, %3, %4, %5, %6, %6, %7, %8, 'Budapest', 'Kossuth utca 1.', "
                 "'2026-03-13', %9, 'Budapest, Duna utca 2.')",
                 {serial, toSettle, payMode, company, user, client, SqlText(QStringLiteral("2026/%1").arg(serial, 6, 10, QChar(u'0'))),
                  SqlText(QStringLiteral("Ügyfél %1").arg(client)),
                  SqlText(company == 0 ? QStringLiteral("Dunapart Net Kft.") : QStringLiteral("Második Kft."))})
                 .text());
    const int id = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();
    db->Exec(Sql("INSERT INTO inv_main_extra (inv_main_id, payed_in, print_count) VALUES (%1, 0, 0)", {id}).text());
    // One item is 2440.94 net at 27%, so 3099.99 gross, which rounds to the default toSettle of
    // 3100. More items do not raise the header's sum; pass toSettle as well if they must agree.
    for (int i = 0; i < items; ++i)
      db->Exec(Sql("INSERT INTO inv_header_items (inv_id, nev, netto, afakulcs, ctrnr, package_id) VALUES "
                   "(%1, %2, 2440.94, 27, %3, 1)",
                   {id, SqlText(QStringLiteral("Internet %1").arg(i + 1)), SqlText(QStringLiteral("SZ-%1").arg(client))})
                   .text());
    return id;
  }
  // A print group of client 1's invoices of both companies; its id, 0 when none was made.
  int PairedGroup(int& main, int& second) {
    SecondCompany();
    main = Invoice(1);
    second = Invoice(1, 1);
    TDataContext context(&conn);
    TNyomdaData data(context);
    int groups = 0;
    // Exactly one group must come out; a failed pairing or any other number of groups also gives
    // 0. The two invoice ids are set in either case.
    return data.PairCompanies(5, groups) && groups == 1 ? Count("SELECT MAX(tp_print_id) FROM tp_print") : 0;
  }
  int PrintCount(int invoice) const {
    return db->Scalar(QStringLiteral("SELECT print_count FROM inv_main_extra WHERE inv_main_id = %1").arg(invoice)).toInt();
  }
  // toInt() gives 0 for text that is not a whole number, so a decimal result such as 3100.00 would
  // read as 0.
  int Count(const QString& sql) const { return db->Scalar(sql).toInt(); }

  // Declared before handler, which keeps a pointer to it: members are destroyed in reverse order,
  // so the handler goes first.
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
  int serial = 100;
};

}  // namespace ledvik::test
