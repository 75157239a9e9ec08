#pragma once
// A database of its own made by the first-run job with the demo data, and
// the program's connection, settings and data handler on it, logged in as
// the demo operator with the rights given. No agent answers: restore points
// fail at once and a run goes on. Header only: the test that uses it links
// the tools library (the first-run job).
#include <QTemporaryDir>

#include <memory>

#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/MySQLHandler.h"
#include "data/admin/AdminData.h"
#include "tests/support/TestConnection.h"
#include "tools/DemoSetup.h"

namespace ledvik::test {

class DemoSession {
 public:
  explicit DemoSession(const QString& prefix) : db(prefix) {}

  // Empty when the session stands, else what failed.
  QString Open(const QString& rights) {
    TDemoSetupOptions options;
    options.host = TestServer().host;
    options.port = TestServer().port;
    options.database = db.name();
    options.user = TestServer().user;
    options.password = TestServer().password;
    options.configPath = dir.filePath("config/ledvik.conf");
    options.iniPath = dir.filePath("Nodrel.ini");
    demo = RunDemoSetup(options);
    if (!demo.ok) return demo.error;
    if (!ConnectTestDatabase(conn, db)) return QStringLiteral("no connection to the demo database");
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->Load();
    const auto user = conn.Select(Sql("SELECT user_id FROM users WHERE username = %1", {SqlText(demo.demoUser)}));
    if (!FirstRow(user)) return QStringLiteral("no demo user");
    settings->SetSessionValue(QStringLiteral("UserID"), TextAt(FirstRow(user), 0), true);
    settings->SetSessionValue(QStringLiteral("UserName"), demo.demoUser, true);
    settings->SetSessionValue(QStringLiteral("userrights"), rights, true);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    handler->AdminData().FRestorePointWaitMs = 200;
    return QString();
  }

  TestDatabase db;
  QTemporaryDir dir;
  TDemoSetupResult demo;
  TMySQLConnection conn;
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

}  // namespace ledvik::test
