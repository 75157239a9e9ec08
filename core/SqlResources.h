#pragma once
// Texts compiled into the program: the SQL of resources/sql/ (the base schema
// for tests and demo databases, and the table definitions the schema steps
// share with it; each table's DDL lives in exactly one file) and the shared
// texts of resources/texts/.
#include <QString>

namespace ledvik {

// The text of resources/sql/<name> (UTF-8); an empty text for an unknown name.
QString SqlResource(const QString& name);
// A shared text compiled into the program (resources/texts/<name>, UTF-8).
QString TextResource(const QString& name);

}  // namespace ledvik
