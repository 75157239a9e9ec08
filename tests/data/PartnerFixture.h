#pragma once
// One database at the program's version per suite for the master-data tests:
// each test starts from empty client, contract and network tables, a handler
// logged in as user 5 "kovacs", and the agent stand-in taking change notices.
#include <gtest/gtest.h>

#include "core/Constants.h"
#include "data/MySQLHandler.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/AgentStandIn.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

namespace ledvik::test {

class PartnerTest : public SharedDatabaseTest<CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"clients", "locations", "locations2", "inv_locations", "inv_clients", "city_db",
                          "locations_opts", "locations_outdate_helper", "logs", "email", "aliases", "users",
                          "groups", "user_pref", "nas", "devices", "dev_radio", "inv_location_discounts",
                          "inv_main_header", "inv_main_extra", "voip_locations", "tv_locations"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    db->Exec("DELETE FROM settings WHERE param_name IN ('isp_name_id', 'isp_client_filter', 'notice_outdate_limit')");
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->SetSessionValue(QStringLiteral("UserName"), QStringLiteral("kovacs"), true);
    settings->SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    ResetProgramValues();
    Program().tunnelAgentPort = agent.Port();
  }
  void TearDown() override {
    handler.reset();
    ResetProgramValues();
  }

  // A setting both in the store and in the table (the views read the table).
  void Setting(const QString& key, const QString& value) {
    settings->RegisterNewValue(key, value, true);
    db->Exec(Sql("INSERT INTO settings (param_name, param_value) VALUES (%1, %2)", {SqlText(key), SqlText(value)}).text());
  }
  int Client(const QString& name, const QString& status = "active", int cityId = 0) {
    db->Exec(Sql("INSERT INTO clients (name, client_status, city_id) VALUES (%1, %2, %3)",
                 {SqlText(name), SqlText(status), cityId})
                 .text());
    return db->Scalar("SELECT MAX(id) FROM clients").toInt();
  }
  int Location(int clientId, const QString& ctrNr, const QString& status = "installed") {
    db->Exec(Sql("INSERT INTO locations (client_id, ctr_nr, status, username, ip_address) "
                 "VALUES (%1, %2, %3, %4, '10.0.0.1')",
                 {clientId, SqlText(ctrNr), SqlText(status), SqlText("user" + ctrNr)})
                 .text());
    return db->Scalar("SELECT MAX(location_id) FROM locations").toInt();
  }
  // Read through the program's connection, which decodes Latin-2.
  QString Scalar(const QString& sql) { return TextAt(FirstRow(conn.Select(TSql::Trusted(sql))), 0); }

  AgentStandIn agent;
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

}  // namespace ledvik::test
