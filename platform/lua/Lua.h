#pragma once
// A Lua 5.1 script state over the system's liblua5.1: only the base library
// opened, host functions registered as globals (each a C++ callable that
// reads its arguments from the state and answers how many values it pushed),
// a script file run, the registrations removed. Loading and running report
// their failure with the interpreter's message; nothing here raises, and an
// exception thrown by a host function becomes a script error.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct lua_State;

namespace ledvik::lua {

using HostFunction = std::function<int(lua_State*)>;

// What running a script came to.
enum class RunResult { Ok, LoadError, RuntimeError };

class TLua {
 public:
  TLua();
  ~TLua();
  TLua(const TLua&) = delete;
  TLua& operator=(const TLua&) = delete;

  lua_State* State() const { return FState; }
  // Sets the global name to a function that calls the host function.
  void RegisterFunction(const QString& name, HostFunction function);
  // Sets every global registered here back to nil.
  void UnregisterAll();
  RunResult RunFile(const QString& path, QString* message = nullptr);
  RunResult RunString(const QString& code, QString* message = nullptr);

 private:
  static int Trampoline(lua_State* state);
  RunResult Run(int loadStatus, QString* message);

  lua_State* FState;
  std::vector<std::pair<QString, std::unique_ptr<HostFunction>>> FFunctions;
};

// Helpers for host functions.
int ArgCount(lua_State* state);
// The text of the value at a 1-based stack position as the interpreter
// converts it (a number to its usual text, a string as it is); any other
// value gives the empty text.
QString ArgText(lua_State* state, int position);
void ClearStack(lua_State* state);
// Makes room for count more values; false when the stack cannot grow so far.
bool GrowStack(lua_State* state, int count);
void PushInteger(lua_State* state, int value);
void PushString(lua_State* state, const QString& text);

}  // namespace ledvik::lua
