#pragma once
// Schema helpers for test suites: build a database's tables from nothing.
#include "tests/support/TestDatabase.h"

namespace ledvik::test {

// Creates the base tables of a Nodrel installation with their seed rows and
// ledvik_logs on the (empty) test database; throws like TestDatabase::Exec.
void CreateBaseSchema(const TestDatabase& db);

// A database at the program's version: the base schema, then every schema step,
// view, routine, default and special item that the program's start-up adds
// (as on a first start: no rollover question). Throws on failure.
void CreateProgramSchema(const TestDatabase& db);

}  // namespace ledvik::test
