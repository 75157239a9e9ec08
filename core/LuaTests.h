#pragma once
// The release-test scripts' bridge to the program: the seven host functions a
// script sees as globals (log, host_sleep, test_result, select, query_nores,
// invoice_payin, invoice_generate) and the run of one script file. A script
// runs any SQL through the connection: that is the feature, offered only in
// test mode behind the main window's rights. A script passes when every
// comparison matched and it loaded and ran to its end; a host function's
// exception is logged as "Exception: " and fails it.
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

struct lua_State;

namespace ledvik {

class TMySQLConnection;

using TLogCallback = std::function<void(const QString&)>;

class TLuaParam {
 public:
  // Every stack value from the first: a text that reads as a 32-bit integer
  // is that integer, except "2147483647", which stays a text.
  void Load(lua_State* state);
  static QString ArgText(lua_State* state, int position);
  // The value at a 0-based index; the integer 0 past the end.
  QVariant Arg(int index) const;
  int Count() const { return static_cast<int>(FValues.size()); }

  std::vector<QVariant> FValues;
};

class TLuaResult {
 public:
  void Reset(lua_State* state);
  void PushInteger(lua_State* state, int value);
  void PushString(lua_State* state, const QString& text);
  int FCount = 0;
};

class TLuaTestFuncs {
 public:
  explicit TLuaTestFuncs(TMySQLConnection* connection);

  void Log(const QString& text) const;
  int log(lua_State* state);
  int host_sleep(lua_State* state);
  int test_result(lua_State* state);
  int select(lua_State* state);
  int query_nores(lua_State* state);
  int invoice_payin(lua_State*) { return 0; }
  int invoice_generate(lua_State*) { return 0; }

  TLogCallback FOnLog;
  TLuaParam FParams;
  TLuaResult FResults;
  int FFailed = 0;
  // How host_sleep pauses (tests replace it).
  std::function<void(int ms)> FSleep;

 private:
  TMySQLConnection* FConnection;
};

class TLuaTestCase {
 public:
  explicit TLuaTestCase(TMySQLConnection* connection, const QString& folder = QString());
  void Log(const QString& text) const;
  // Runs folder + "/" + file name; true when it passed.
  bool RunLuaTestCase(const QString& fileName);

  TLogCallback FOnLog;
  QString FFolder;  // empty: "lua_tests" under the working folder

 private:
  TMySQLConnection* FConnection;
};

// The scripts of the folder: "*.lua" without ".lualib" in the name, sorted
// with letter case ignored; none when the folder is missing.
QStringList LuaTestScripts(const QString& folder);

}  // namespace ledvik
