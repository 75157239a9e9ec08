/*
 * Turns the width of a database column into a typing limit, either directly on a line edit or
 * stored in a property tree field.
 */
#include "ui/ColumnLimits.h"

#include <QLineEdit>

#include "data/ColumnWidths.h"
#include "ui/PropertyTree.h"

namespace ledvik {

namespace {

// QLineEdit's own ceiling, which is also its default.
constexpr int kEditorMaxLength = 32767;

// Answers 0 when there is no usable width, which both callers take as "set nothing"; a width of 50
// gives 50, and 65535 gives 32767.
int EditorLimit(TMySQLConnection& connection, const QString& table, const QString& column) {
  const int width = ColumnCharWidth(connection, table, column);
  return width > 0 ? qMin(width, kEditorMaxLength) : 0;
}

}  // namespace

void LimitToColumn(QLineEdit* edit, TMySQLConnection& connection, const QString& table, const QString& column) {
  if (!edit) return;
  // setMaxLength also cuts a longer text that is already in the editor.
  if (const int limit = EditorLimit(connection, table, column)) edit->setMaxLength(limit);
}

void LimitToColumn(TField& field, TMySQLConnection& connection, const QString& table, const QString& column) {
  if (const int limit = EditorLimit(connection, table, column)) field.MaxLength = limit;
}

}  // namespace ledvik
