#pragma once
// Editors of a database text column take no more characters than the column
// holds (data/ColumnWidths.h), so an operator sees the limit while typing
// rather than a refusal at saving. A width that cannot be read leaves the
// editor as it was; the save still refuses a text that is too long.
#include <QString>

class QLineEdit;

namespace ledvik {

class TMySQLConnection;
struct TField;

void LimitToColumn(QLineEdit* edit, TMySQLConnection& connection, const QString& table, const QString& column);
// A text field of the property tree: its editor opens with the limit.
void LimitToColumn(TField& field, TMySQLConnection& connection, const QString& table, const QString& column);

}  // namespace ledvik
