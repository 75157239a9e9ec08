#include "tests/support/Schema.h"

#include <stdexcept>

#include "core/SqlResources.h"

namespace ledvik::test {

void CreateBaseSchema(const TestDatabase& db) {
  const QString base = SqlResource(QStringLiteral("base_schema.sql"));
  const QString logs = SqlResource(QStringLiteral("ledvik_logs.sql"));
  if (base.isEmpty() || logs.isEmpty()) throw std::runtime_error("schema resources missing");
  QString text = base.trimmed();
  if (!text.endsWith(u';')) text += u';';
  db.Exec(text + u'\n' + logs);
}

}  // namespace ledvik::test
