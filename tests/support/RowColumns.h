#pragma once
// A statement's real row held against its column enum: the row has the
// enum's count of columns, and the named columns hold what their names say.
// A number compares as a number (the server writes sums as it likes),
// anything else as text.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/Basics.h"
#include "core/db/RowAccess.h"

namespace ledvik::test {

inline void ExpectColumns(const TMySQLRow* row, int count, const std::vector<std::pair<int, QString>>& expected) {
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->FieldCount(), count);
  for (const auto& [col, text] : expected) {
    double number = 0;
    if (!text.isEmpty() && TryStrToFloat(text, number)) {
      EXPECT_DOUBLE_EQ(MoneyAt(row, col), number) << "column " << col << ": " << TextAt(row, col).toStdString();
    } else {
      EXPECT_EQ(TextAt(row, col).toStdString(), text.toStdString()) << "column " << col;
    }
  }
}

// The rows of a statement on the test connection; a failed statement fails the test.
inline TRowList RowsOf(TMySQLConnection& conn, const TSql& statement) {
  TRowList rows;
  EXPECT_TRUE(conn.SelectRows(&rows, statement)) << conn.LastError().toStdString();
  return rows;
}

}  // namespace ledvik::test
