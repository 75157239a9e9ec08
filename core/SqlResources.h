#pragma once
// The SQL texts compiled into the program from resources/sql/: the base
// schema (for tests and demo databases) and the table definitions that the
// schema steps share with it. Each table's DDL lives in exactly one file.
#include <QString>

namespace ledvik {

// The text of resources/sql/<name> (UTF-8); an empty text for an unknown name.
QString SqlResource(const QString& name);

}  // namespace ledvik
