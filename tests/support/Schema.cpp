/*
 * Builds a test database in two stages: the base and log tables from SQL resources over the test's
 * admin connection, then the updates over the program's own connection.
 */
#include "tests/support/Schema.h"

#include <stdexcept>

#include "core/DBUpdates.h"
#include "core/SqlResources.h"
#include "core/db/MySQLConnection.h"
#include "tests/support/TestConnection.h"

namespace ledvik::test {

void CreateBaseSchema(const TestDatabase& db) {
  const QString base = SqlResource(QStringLiteral("base_schema.sql"));
  const QString logs = SqlResource(QStringLiteral("ledvik_logs.sql"));
  if (base.isEmpty() || logs.isEmpty()) throw std::runtime_error("schema resources missing");
  QString text = base.trimmed();
  // Both scripts go out as one text, so the first must close its last statement before the second
  // begins.
  if (!text.endsWith(u';')) text += u';';
  db.Exec(text + u'\n' + logs);
}

void CreateProgramSchema(const TestDatabase& db) {
  CreateBaseSchema(db);
  TMySQLConnection connection;
  if (!ConnectTestDatabase(connection, db)) throw std::runtime_error("cannot connect to the test database");
  TDBUpdates updates(connection);
  if (!updates.ApplyAll()) throw std::runtime_error("schema update ended the program");
}

}  // namespace ledvik::test
