#pragma once
// One database at the program's version for the automatic-invoicing suites:
// each test starts from no clients, contracts, cached or issued invoices and
// adds the contracts it bills (package 1 "Alap" at 3100 Ft), then runs March
// 2026 with the clock at 2026-03-10 09:00 on a handler logged in as user 5.
#include <gtest/gtest.h>

#include <memory>

#include "core/Basics.h"
#include "core/SystemSettings.h"
#include "core/db/MySQLConnection.h"
#include "data/MySQLHandler.h"
#include "invoicing/AutoInvRun.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

namespace ledvik::test {

class AutoInvTest : public SharedDatabaseTest<CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn.Execute(TSql("SET timestamp = UNIX_TIMESTAMP('2026-03-10 09:00:00')")));
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    Reset();
  }
  // Nothing billed, nothing cached; the settings read again.
  void Reset() const {
    for (const char* t : {"clients", "locations", "locations2", "locations_opts", "inv_clients", "inv_locations",
                          "inv_cache", "inv_cache_items", "inv_cache_comments", "inv_main_header", "inv_header_items",
                          "package_type", "inv_location_discounts", "inv_kesedelmi_dijak", "inv_services_once",
                          "inv_services", "inv_location_start_dates", "users", "groups", "inv_prepared_temp"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    db->Exec("INSERT INTO package_type (package_id, package_name, price, install_price, discount, discount_rate) "
             "VALUES (1, 'Alap', 3100, 0, 0, 0)");
    settings->Load();
    settings->GetSetting(QStringLiteral("SzolgFizHat")).SetValue(QStringLiteral("8"));
  }

  // Contract n of client n ("K-n", login "usern", password "pwn") with its
  // client's pay mode and months per invoice.
  void AddContract(int n, int payMode = 0, int months = 1, const QString& clientName = QString()) const {
    const QString id = QString::number(n);
    db->Exec(QStringLiteral("INSERT INTO clients (id, name, client_status, client_type) VALUES (%1, '%2', 'active', 'person')")
                 .arg(id, clientName.isEmpty() ? QStringLiteral("Ugyfel ") + id : clientName));
    db->Exec(QStringLiteral("INSERT INTO locations (location_id, client_id, ctr_nr, location_date, ctr_duration, status, "
                            "last_date, package_id, username, password) VALUES (%1, %1, 'K-%1', '2025-01-15', 24, "
                            "'installed', '2025-01-15', 1, 'user%1', 'pw%1')")
                 .arg(id));
    db->Exec(QStringLiteral("INSERT INTO inv_locations (original_client_id, paymode, payterm, pay_rate_month, mergeinv) "
                            "VALUES (%1, %2, 0, %3, 0)")
                 .arg(id, QString::number(payMode), QString::number(months)));
  }
  // An issued invoice of contract n covering one month.
  void Invoiced(int n, const QString& first, const QString& last) const {
    db->Exec(QStringLiteral("INSERT INTO inv_main_header (inv_nr, location_id, keltdatum, szolg_start, szolg_finish) "
                            "VALUES (%1, %2, '2026-01-05', '%3', '%4')")
                 .arg(QString::number(100 + n), QString::number(n), first, last));
  }

  static double Clock() { return DateTimeToDayNumber(QDateTime(QDate(2026, 3, 10), QTime(9, 0))); }
  static TAutoInvOptions March() {
    TAutoInvOptions o;
    o.month = QDate(2026, 3, 1);
    o.clientGroup = 9999;
    o.clock = &Clock;
    return o;
  }

  int Count(const QString& sql) const { return db->Scalar(sql).toInt(); }
  int CachedInvoices() const { return Count("SELECT COUNT(*) FROM inv_cache"); }

  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

}  // namespace ledvik::test
