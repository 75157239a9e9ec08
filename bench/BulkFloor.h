#pragma once
// The floor a run that writes rows is measured against: what the server
// spends writing the same rows in bulk. Before the run, copies of the tables
// it writes are made with the same definitions and indexes (CREATE TABLE
// LIKE) and the same rows; after it, the rows the run inserted, deleted and
// changed (found by primary key) are written into the copies in a few
// statements a table, in one transaction: multi-row inserts of literal
// values as a dump loads them, deletes by key lists, and changed rows as
// inserts that update on their key. The server's CPU for that load, its
// background work included, is the floor. A table outside the list that the
// run changed is named (its rows are then missing from the floor).
#include <QString>
#include <QStringList>

#include <mysql.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "tests/support/TestDatabase.h"

namespace ledvik::bench {

// The server's CPU seconds once it has gone quiet (a step's purge and
// flushing count to the step), -1 when not to be read. Waits at most 5 s.
inline double SettledServerCpuSeconds() {
  double last = ServerCpuSeconds();
  if (last < 0) return -1;
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double now = ServerCpuSeconds();
    if (now - last < 0.002) return now;
    last = now;
  }
  return last;
}

// The machine's load averages as uptime prints them.
inline std::string LoadAverages() {
  FILE* f = std::fopen("/proc/loadavg", "r");
  if (!f) return "?";
  char text[128] = {0};
  const bool read = std::fgets(text, sizeof text, f) != nullptr;
  std::fclose(f);
  if (!read) return "?";
  std::string s(text);
  // The first three fields.
  size_t end = 0;
  for (int field = 0; field < 3 && end != std::string::npos; ++field) end = s.find(' ', end + 1);
  return s.substr(0, end);
}

class TBulkFloor {
 public:
  struct TResult {
    double serverCpu = -1;
    long long inserted = 0, deleted = 0, updated = 0;
    int statements = 0;
    std::string perTable;  // "table +inserted -deleted ~updated" for each table that changed
    std::string unlisted;  // tables outside the list whose rows changed
  };

  TBulkFloor(const QString& database, const QStringList& tables) : FTables(tables) {
    const auto& f = test::TestServer();
    FHandle = mysql_init(nullptr);
    const unsigned int protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(FHandle, MYSQL_OPT_PROTOCOL, &protocol);
    // The bytes as stored: the tables hold Latin-2 texts in latin1 columns.
    mysql_options(FHandle, MYSQL_SET_CHARSET_NAME, "latin1");
    if (!mysql_real_connect(FHandle, f.host.toUtf8().constData(), f.user.toUtf8().constData(),
                            f.password.toUtf8().constData(), database.toUtf8().constData(),
                            static_cast<unsigned int>(f.port), nullptr, CLIENT_MULTI_STATEMENTS))
      throw std::runtime_error(std::string("floor: no connection: ") + mysql_error(FHandle));
    for (const auto& row : Rows("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                "AND TABLE_TYPE = 'BASE TABLE'"))
      if (!FTables.contains(QString::fromStdString(row.values[0]))) FOthers << QString::fromStdString(row.values[0]);
    FOtherSums = Checksums(FOthers);
    for (const QString& t : FTables)
      Exec("DROP TABLE IF EXISTS " + Copy(t) + "; CREATE TABLE " + Copy(t) + " LIKE `" + t.toStdString() +
           "`; INSERT INTO " + Copy(t) + " SELECT * FROM `" + t.toStdString() + "`");
  }
  ~TBulkFloor() {
    try {
      for (const QString& t : FTables) Exec("DROP TABLE IF EXISTS " + Copy(t));
    } catch (const std::exception&) {
    }
    mysql_close(FHandle);
  }
  TBulkFloor(const TBulkFloor&) = delete;
  TBulkFloor& operator=(const TBulkFloor&) = delete;

  // The server's CPU seconds once every page written so far is on disk and
  // it has gone quiet: the flushing of what a step wrote counts to the step,
  // the run's and the floor's alike.
  double QuietServerCpuSeconds() {
    const auto pct = Rows("SELECT @@innodb_max_dirty_pages_pct");
    const std::string kept = pct.empty() ? "90" : pct[0].values[0];
    Exec("SET GLOBAL innodb_max_dirty_pages_pct = 0");
    for (int i = 0; i < 200; ++i) {
      const auto dirty = Rows("SHOW GLOBAL STATUS LIKE 'Innodb_buffer_pool_pages_dirty'");
      if (dirty.empty() || std::stoll(dirty[0].values[1]) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Exec("SET GLOBAL innodb_max_dirty_pages_pct = " + kept);
    return SettledServerCpuSeconds();
  }

  // After the run: the rows it left, written into the copies in bulk.
  TResult Load() {
    TResult out;
    const auto after = Checksums(FOthers);
    for (const auto& [table, sum] : FOtherSums)
      if (after.at(table) != sum) out.unlisted += (out.unlisted.empty() ? "" : " ") + table;
    std::vector<std::string> statements;
    for (const QString& t : FTables) Delta(t.toStdString(), statements, out);
    const double before = QuietServerCpuSeconds();
    Exec("START TRANSACTION");
    for (const std::string& s : statements) Exec(s);
    Exec("COMMIT");
    const double cpu = QuietServerCpuSeconds();
    out.serverCpu = before < 0 || cpu < 0 ? -1 : cpu - before;
    out.statements = int(statements.size()) + 2;
    return out;
  }

 private:
  struct TRow {
    std::vector<std::string> values;
    std::vector<bool> nulls;
  };
  struct TResultRows : std::vector<TRow> {
    std::vector<bool> numeric;  // per column: written without quotes
  };

  static std::string Copy(const QString& table) { return "`floor_" + table.toStdString() + "`"; }

  void Exec(const std::string& sql) {
    if (mysql_real_query(FHandle, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
      throw std::runtime_error("floor: " + std::string(mysql_error(FHandle)) + " in: " + sql.substr(0, 200));
    do {
      if (MYSQL_RES* r = mysql_store_result(FHandle)) mysql_free_result(r);
    } while (mysql_next_result(FHandle) == 0);
    if (mysql_errno(FHandle) != 0)
      throw std::runtime_error("floor: " + std::string(mysql_error(FHandle)) + " in: " + sql.substr(0, 200));
  }

  TResultRows Rows(const std::string& sql) {
    if (mysql_real_query(FHandle, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
      throw std::runtime_error("floor: " + std::string(mysql_error(FHandle)) + " in: " + sql.substr(0, 200));
    MYSQL_RES* r = mysql_store_result(FHandle);
    TResultRows rows;
    if (!r) return rows;
    const unsigned int n = mysql_num_fields(r);
    const MYSQL_FIELD* fields = mysql_fetch_fields(r);
    for (unsigned int i = 0; i < n; ++i) rows.numeric.push_back(IS_NUM(fields[i].type) && fields[i].type != MYSQL_TYPE_TIMESTAMP);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
      const unsigned long* lengths = mysql_fetch_lengths(r);
      TRow out;
      for (unsigned int i = 0; i < n; ++i) {
        out.nulls.push_back(row[i] == nullptr);
        out.values.emplace_back(row[i] ? std::string(row[i], lengths[i]) : std::string());
      }
      rows.push_back(std::move(out));
    }
    mysql_free_result(r);
    return rows;
  }

  std::map<std::string, std::string> Checksums(const QStringList& tables) {
    std::map<std::string, std::string> sums;
    if (tables.isEmpty()) return sums;
    std::string sql = "CHECKSUM TABLE ";
    for (qsizetype i = 0; i < tables.size(); ++i) sql += (i ? ", `" : "`") + tables[i].toStdString() + "`";
    for (const auto& row : Rows(sql)) {
      std::string name = row.values[0];
      name = name.substr(name.find('.') + 1);
      sums[name] = row.nulls[1] ? "NULL" : row.values[1];
    }
    return sums;
  }

  std::string Literal(const TResultRows& rows, const TRow& row, size_t i) {
    if (row.nulls[i]) return "NULL";
    if (rows.numeric[i]) return row.values[i];
    std::string escaped(row.values[i].size() * 2 + 1, '\0');
    escaped.resize(mysql_real_escape_string(FHandle, escaped.data(), row.values[i].data(),
                                            static_cast<unsigned long>(row.values[i].size())));
    return "'" + escaped + "'";
  }

  std::string Tuple(const TResultRows& rows, const TRow& row) {
    std::string t = "(";
    for (size_t i = 0; i < row.values.size(); ++i) t += (i ? ", " : "") + Literal(rows, row, i);
    return t + ")";
  }

  // The statements that bring the table's copy to the table's rows.
  void Delta(const std::string& table, std::vector<std::string>& statements, TResult& out) {
    std::vector<std::string> key, columns;
    for (const auto& r : Rows("SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                              "AND TABLE_NAME = '" + table + "' AND INDEX_NAME = 'PRIMARY' ORDER BY SEQ_IN_INDEX"))
      key.push_back("`" + r.values[0] + "`");
    for (const auto& r : Rows("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                              "AND TABLE_NAME = '" + table + "' ORDER BY ORDINAL_POSITION"))
      columns.push_back("`" + r.values[0] + "`");
    if (key.empty()) throw std::runtime_error("floor: table without a primary key: " + table);
    std::string join, keyList, columnList, same, update;
    for (size_t i = 0; i < key.size(); ++i) {
      join += (i ? " AND t." : "t.") + key[i] + " = f." + key[i];
      keyList += (i ? ", f." : "f.") + key[i];
    }
    for (size_t i = 0; i < columns.size(); ++i) {
      columnList += (i ? ", " : "") + columns[i];
      same += (i ? " AND t." : "t.") + columns[i] + " <=> f." + columns[i];
      update += (i ? ", " : "") + columns[i] + " = VALUES(" + columns[i] + ")";
    }
    const std::string copy = "`floor_" + table + "`", live = "`" + table + "`";
    const auto inserted = Rows("SELECT t.* FROM " + live + " t LEFT JOIN " + copy + " f ON " + join + " WHERE f." +
                               key[0] + " IS NULL");
    const auto deleted = Rows("SELECT " + keyList + " FROM " + copy + " f LEFT JOIN " + live + " t ON " + join +
                              " WHERE t." + key[0] + " IS NULL");
    const auto changed = Rows("SELECT t.* FROM " + live + " t JOIN " + copy + " f ON " + join + " WHERE NOT (" + same + ")");
    // About a megabyte a statement, well below the server's packet limit.
    constexpr size_t kChunk = 1 << 20;
    const auto batched = [&](const TResultRows& rows, const std::string& head, const std::string& tail) {
      std::string s;
      for (const TRow& row : rows) {
        s += (s.empty() ? head : ", ") + Tuple(rows, row);
        if (s.size() > kChunk) {
          statements.push_back(s + tail);
          s.clear();
        }
      }
      if (!s.empty()) statements.push_back(s + tail);
    };
    std::string keys = key.size() == 1 ? key[0] : "(";
    if (key.size() > 1) {
      for (size_t i = 0; i < key.size(); ++i) keys += (i ? ", " : "") + key[i];
      keys += ")";
    }
    batched(deleted, "DELETE FROM " + copy + " WHERE " + keys + " IN (", ")");
    batched(inserted, "INSERT INTO " + copy + " (" + columnList + ") VALUES ", "");
    batched(changed, "INSERT INTO " + copy + " (" + columnList + ") VALUES ", " ON DUPLICATE KEY UPDATE " + update);
    out.inserted += static_cast<long long>(inserted.size());
    out.deleted += static_cast<long long>(deleted.size());
    out.updated += static_cast<long long>(changed.size());
    if (!inserted.empty() || !deleted.empty() || !changed.empty())
      out.perTable += (out.perTable.empty() ? "" : ", ") + table + " +" + std::to_string(inserted.size()) + " -" +
                      std::to_string(deleted.size()) + " ~" + std::to_string(changed.size());
  }

  MYSQL* FHandle = nullptr;
  QStringList FTables, FOthers;
  std::map<std::string, std::string> FOtherSums;
};

}  // namespace ledvik::bench
