#pragma once
// Reading result rows by index without tripping the row model's error log:
// a missing row or column reads as 0, the empty text or the zero date.
#include <QDate>
#include <QString>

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
inline int IntAt(const TMySQLRow* row, int column) {
  const TMySQLField* f = FieldAt(row, column);
  return f ? f->AsInteger() : 0;
}
inline QString TextAt(const TMySQLRow* row, int column) {
  const TMySQLField* f = FieldAt(row, column);
  return f ? f->AsString() : QString();
}
inline double FloatAt(const TMySQLRow* row, int column) {
  const TMySQLField* f = FieldAt(row, column);
  return f ? f->AsFloat() : 0;
}
inline double MoneyAt(const TMySQLRow* row, int column) {
  const TMySQLField* f = FieldAt(row, column);
  return f ? f->AsMoney() : 0;
}
inline QDate DateAt(const TMySQLRow* row, int column) {
  const TMySQLField* f = FieldAt(row, column);
  return f ? DayNumberToDate(f->AsDateTime()) : DateZero();
}

}  // namespace ledvik
