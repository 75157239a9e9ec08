/*
 * Runs a Lua script with host functions registered as globals and reduces its comparisons to one
 * pass or fail. TLuaTestCase makes a new Lua state and a new TLuaTestFuncs for each run, so a
 * failure does not carry over to the next script. The host functions with a body here load their
 * arguments into FParams, reset the stack and the result count, then push results and return the
 * count. The load must come first, because the reset clears the arguments off the stack.
 */
#include "core/LuaTests.h"

#include <QDir>
#include <QThread>
#include <exception>

#include "core/Basics.h"
#include "core/db/MySQLConnection.h"
#include "platform/lua/Lua.h"

namespace ledvik {

// The Lua type plays no part, since values are read as text first: the string "42" becomes the
// integer 42. Lua counts positions from 1, so position 1 lands at Arg(0).
void TLuaParam::Load(lua_State* state) {
  FValues.clear();
  const int count = lua::ArgCount(state);
  for (int i = 1; i <= count; ++i) {
    const QString text = ArgText(state, i);
    int value = 0;
    if (text != QLatin1String("2147483647") && TryStrToInt(text, value))
      FValues.emplace_back(value);
    else
      FValues.emplace_back(text);
  }
}

QString TLuaParam::ArgText(lua_State* state, int position) { return lua::ArgText(state, position); }

// Callers can read an argument without checking the count; log() called with none writes "0".
QVariant TLuaParam::Arg(int index) const {
  return index >= 0 && index < Count() ? FValues[static_cast<size_t>(index)] : QVariant(0);
}

void TLuaResult::Reset(lua_State* state) {
  lua::ClearStack(state);
  FCount = 0;
}

// The returned count tells Lua how many values on top of the stack are results, so a push that
// bypasses TLuaResult would make the two disagree.
void TLuaResult::PushInteger(lua_State* state, int value) {
  lua::PushInteger(state, value);
  ++FCount;
}

void TLuaResult::PushString(lua_State* state, const QString& text) {
  lua::PushString(state, text);
  ++FCount;
}

TLuaTestFuncs::TLuaTestFuncs(TMySQLConnection* connection) : FConnection(connection) {
  // A negative pause is raised to 0, because the cast to unsigned would turn it into an enormous
  // one.
  FSleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(qMax(0, ms))); };
}

void TLuaTestFuncs::Log(const QString& text) const {
  if (FOnLog) FOnLog(text);
}

int TLuaTestFuncs::log(lua_State* state) {
  FParams.Load(state);
  FResults.Reset(state);
  Log(FParams.Arg(0).toString());
  return FResults.FCount;
}

// The argument is in seconds and may have a fraction: "0.25" pauses 250 ms. Text that is not a
// number gives no pause and no error.
int TLuaTestFuncs::host_sleep(lua_State* state) {
  FParams.Load(state);
  FResults.Reset(state);
  bool ok = false;
  const double seconds = FParams.Arg(0).toString().toDouble(&ok);
  if (ok && FSleep) FSleep(static_cast<int>(seconds * 1000));
  return FResults.FCount;
}

namespace {
bool IsInteger(const QVariant& v) { return v.typeId() == QMetaType::Int; }
}  // namespace

// The arguments are failure text, pass text, actual and expected value. test_result("total", "ok",
// 3, 4) logs "total (3 <> 4)" and sets FFailed, which later matches do not clear.
int TLuaTestFuncs::test_result(lua_State* state) {
  FParams.Load(state);
  FResults.Reset(state);
  const QVariant actual = FParams.Arg(2), expected = FParams.Arg(3);
  // Two integers compare as numbers; anything else by its text, letter case counting.
  const bool equal = IsInteger(actual) && IsInteger(expected) ? actual.toInt() == expected.toInt()
                                                              : actual.toString() == expected.toString();
  if (equal) {
    // A pass text given as a number is written as its decimal; a missing one is none.
    if (FParams.Count() > 1 && !FParams.Arg(1).toString().isEmpty()) Log(FParams.Arg(1).toString());
  } else {
    FFailed = 1;
    Log(FParams.Arg(0).toString() + QStringLiteral(" (") + actual.toString() + QStringLiteral(" <> ") +
        expected.toString() + QLatin1Char(')'));
  }
  return FResults.FCount;
}

// Answers 1 followed by the fields of all rows laid end to end, so the script has to know the
// column count: two rows of three fields give 7 values. No rows give just 1, and a failed query or
// a null connection gives just 0.
int TLuaTestFuncs::select(lua_State* state) {
  FParams.Load(state);
  FResults.Reset(state);
  TRowList rows;
  const bool ok = FConnection && FConnection->SelectRows(&rows, TSql::Trusted(FParams.Arg(0).toString()));
  int fields = 0;
  for (const auto& row : rows) fields += row->FieldCount();
  // Rows of any size: the stack grows first, and one that cannot answers failure.
  if (!ok || !lua::GrowStack(state, fields + 1)) {
    FResults.PushInteger(state, 0);
    return FResults.FCount;
  }
  FResults.PushInteger(state, 1);
  for (const auto& row : rows)
    for (int i = 0; i < row->FieldCount(); ++i) FResults.PushString(state, row->GetField(i)->AsString());
  return FResults.FCount;
}

int TLuaTestFuncs::query_nores(lua_State* state) {
  FParams.Load(state);
  FResults.Reset(state);
  const bool ok = FConnection && FConnection->ExecuteScript(TSql::Trusted(FParams.Arg(0).toString()));
  FResults.PushInteger(state, ok ? 1 : 0);
  return FResults.FCount;
}

TLuaTestCase::TLuaTestCase(TMySQLConnection* connection, const QString& folder)
    : FFolder(folder), FConnection(connection) {}

void TLuaTestCase::Log(const QString& text) const {
  if (FOnLog) FOnLog(text);
}

bool TLuaTestCase::RunLuaTestCase(const QString& fileName) {
  try {
    lua::TLua script;
    TLuaTestFuncs funcs(FConnection);
    funcs.FOnLog = FOnLog;
    QString exception;
    // A host function's exception is remembered here, so that it is told apart
    // from the script's own errors.
    auto guarded = [&exception](auto call) {
      // The call is copied into the wrapper because the parameter ends when guarded returns; the
      // exception text is shared by reference so that it can be read after the run.
      return [call, &exception](lua_State* state) -> int {
        try {
          return call(state);
        } catch (const std::exception& e) {
          exception = QString::fromUtf8(e.what());
          throw;
        }
      };
    };
    script.RegisterFunction(QStringLiteral("log"), guarded([&](lua_State* s) { return funcs.log(s); }));
    script.RegisterFunction(QStringLiteral("host_sleep"), guarded([&](lua_State* s) { return funcs.host_sleep(s); }));
    script.RegisterFunction(QStringLiteral("test_result"), guarded([&](lua_State* s) { return funcs.test_result(s); }));
    script.RegisterFunction(QStringLiteral("select"), guarded([&](lua_State* s) { return funcs.select(s); }));
    script.RegisterFunction(QStringLiteral("query_nores"), guarded([&](lua_State* s) { return funcs.query_nores(s); }));
    script.RegisterFunction(QStringLiteral("invoice_payin"), guarded([&](lua_State* s) { return funcs.invoice_payin(s); }));
    script.RegisterFunction(QStringLiteral("invoice_generate"),
                            guarded([&](lua_State* s) { return funcs.invoice_generate(s); }));
    const QString folder = FFolder.isEmpty() ? QDir::current().filePath(QStringLiteral("lua_tests")) : FFolder;
    QString message;
    const lua::RunResult result = script.RunFile(QDir(folder).filePath(fileName), &message);
    // The wrappers refer to funcs and exception in this frame, so they are unregistered while both
    // still exist.
    script.UnregisterAll();
    // Tested before the run result, so a host exception is not reported as a script error, and it
    // fails the run even if the script caught it and went on.
    if (!exception.isEmpty()) {
      Log(QStringLiteral("Exception: ") + exception);
      return false;
    }
    // A script that does not load, or stops on an error, has not made all its comparisons.
    if (result == lua::RunResult::LoadError) {
      Log(QStringLiteral("Script load error: ") + message);
      return false;
    }
    if (result == lua::RunResult::RuntimeError) {
      Log(QStringLiteral("Script error: ") + message);
      return false;
    }
    return funcs.FFailed == 0;
  } catch (const std::exception& e) {
    Log(QStringLiteral("Exception: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

QStringList LuaTestScripts(const QString& folder) {
  QStringList names;
  // The pattern already leaves out "x.lualib"; the name test is for files such as "x.lualib.lua".
  for (const QString& name : QDir(folder).entryList({QStringLiteral("*.lua")}, QDir::Files | QDir::Hidden | QDir::System))
    if (!name.contains(QLatin1String(".lualib"))) names << name;
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

}  // namespace ledvik
