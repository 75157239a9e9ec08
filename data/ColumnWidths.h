#pragma once
// How many characters each text column of the program's database holds, read
// from INFORMATION_SCHEMA.COLUMNS, so a window can stop the operator at the
// column's width instead of having the save refused. One query per table, kept
// for the life of the process (a table's widths change only by a schema step,
// which runs before any window opens). A table that could not be read is not
// kept, and reads as "no limit": the session still refuses a text that is too
// long, with the column's name, so a failed read only loses the typing limit.
// Called from the windows' thread.
#include <QString>

namespace ledvik {

class TMySQLConnection;

// Characters the column holds; 0 for a column that is no text column, is not
// in the table, or could not be read (the last two logged). Names match in any
// letter case, as the server matches them.
int ColumnCharWidth(TMySQLConnection& connection, const QString& table, const QString& column);

// Drops every kept width (tests; after a schema change).
void ForgetColumnWidths();

}  // namespace ledvik
