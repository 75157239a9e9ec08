#pragma once
// Reading result rows by index without tripping the row model's error log:
// a missing row or column reads as 0, the empty text or the zero date.
// FieldAt hands out the field object itself, which unpacks the row.
#include <QDate>
#include <QString>

#include <optional>

#include "core/Basics.h"
#include "core/db/MySQLConnection.h"

namespace ledvik {

// The column of a statement that selects one value.
constexpr int kOnlyColumn = 0;

inline const TMySQLRow* FirstRow(const std::unique_ptr<TMySQLDataSet>& set) {
  return set && set->RowCount() > 0 ? set->GetRow(0) : nullptr;
}
inline const TMySQLField* FieldAt(const TMySQLRow* row, int column) {
  return row && column >= 0 && column < row->FieldCount() ? row->GetField(column) : nullptr;
}
// A column's value as a field of its own, none for a column the row lacks:
// read without unpacking the row, for a list's cells.
inline std::optional<TMySQLField> ValueAt(const TMySQLRow* row, int column) {
  if (!row || column < 0 || column >= row->FieldCount()) return std::nullopt;
  return TMySQLField(row->Text(column));
}
// The readers below never unpack a row (TMySQLRow keeps its values packed).
inline int IntAt(const TMySQLRow* row, int column) { return row ? row->Int(column) : 0; }
inline QString TextAt(const TMySQLRow* row, int column) { return row ? row->Text(column) : QString(); }
inline double FloatAt(const TMySQLRow* row, int column) { return TMySQLField(TextAt(row, column)).AsFloat(); }
inline double MoneyAt(const TMySQLRow* row, int column) { return TMySQLField(TextAt(row, column)).AsMoney(); }
inline QDate DateAt(const TMySQLRow* row, int column) {
  return row && column >= 0 && column < row->FieldCount() ? DayNumberToDate(TMySQLField(row->Text(column)).AsDateTime())
                                                           : DateZero();
}

}  // namespace ledvik
