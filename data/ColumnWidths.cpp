/*
 * Answers how many characters a column holds from a process-wide cache, nested by database, table
 * and column. The first lookup in a table reads all its columns with one query; later ones, even
 * for a column that turns out to be missing, are served from memory.
 */
#include "data/ColumnWidths.h"

#include <QHash>

#include <limits>

#include "core/Log.h"
#include "core/db/MySQLConnection.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

namespace {

// database name -> table -> column -> width; names in lower case.
using TTableWidths = QHash<QString, qint64>;
// Built on first use and not locked, so callers must stay on one thread.
QHash<QString, QHash<QString, TTableWidths>>& Cache() {
  static QHash<QString, QHash<QString, TTableWidths>> cache;
  return cache;
}

void LogWidths(const QString& text) { Log(QStringLiteral("<ColumnWidths>: ") + text); }

}  // namespace

int ColumnCharWidth(TMySQLConnection& connection, const QString& table, const QString& column) {
  const QString database = connection.DatabaseName();
  const QString tableKey = table.toLower();
  QHash<QString, TTableWidths>& tables = Cache()[database];
  auto at = tables.constFind(tableKey);
  if (at == tables.constEnd()) {
    TRowList rows;
    if (!connection.SelectRows(&rows, Sql("SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS "
                                          "WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2",
                                          {SqlText(database), SqlText(table)}))) {
      LogWidths(QStringLiteral("column widths of ") + table + QStringLiteral(" not read: ") + connection.LastError());
      return 0;
    }
    // Widths stay 64-bit until the return: a LONGTEXT column reports 4294967295, which the cap
    // there turns into 2147483647 instead of letting it overflow.
    TTableWidths widths;
    // A column that is no text column reads 0 (its width is NULL).
    enum : int { kColumnName = 0, kWidth, kCount };
    for (const auto& row : rows)
      widths.insert(TextAt(row.get(), kColumnName).toLower(), TextAt(row.get(), kWidth).toLongLong());
    // Takes the new entry's iterator, since the one from the failed search still marks the end.
    at = tables.insert(tableKey, widths);
  }
  const auto width = at->constFind(column.toLower());
  if (width == at->constEnd()) {
    LogWidths(QStringLiteral("no column ") + table + u'.' + column);
    return 0;
  }
  // LONGTEXT holds more than an int counts: as good as no limit.
  return int(qMin<qint64>(*width, std::numeric_limits<int>::max()));
}

void ForgetColumnWidths() { Cache().clear(); }

}  // namespace ledvik
