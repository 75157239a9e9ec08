/*
 * Runs Lua scripts that can call C++ functions. RegisterFunction keeps the callable in FFunctions
 * and gives Lua a closure holding its address; when a script calls the global, Trampoline takes
 * the address from the closure and calls through it. RunFile and RunString compile a chunk and
 * pass the load status to Run, which executes it and takes any error message off the stack again.
 */
#include "platform/lua/Lua.h"

#include <QFile>
#include <exception>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace ledvik::lua {

TLua::TLua() : FState(luaL_newstate()) {
  // The base library only: scripts reach the program through the host functions.
  lua_pushcfunction(FState, luaopen_base);
  // The library opener is called with one name argument, and its results are dropped so that the
  // stack starts empty.
  lua_pushstring(FState, "");
  lua_call(FState, 1, 0);
}

TLua::~TLua() { lua_close(FState); }

int TLua::Trampoline(lua_State* state) {
  // Upvalue 1 is the pointer that RegisterFunction put into the closure.
  auto* function = static_cast<HostFunction*>(lua_touserdata(state, lua_upvalueindex(1)));
  int result = 0;
  bool failed = false;
  {
    QString error;
    try {
      result = (*function)(state);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
      failed = true;
    } catch (...) {
      error = QStringLiteral("unknown exception");
      failed = true;
    }
    // Lua copies the bytes, so both C++ strings can go at the end of this block while the message
    // waits on the stack for lua_error.
    if (failed) {
      const QByteArray text = error.toUtf8();
      lua_pushlstring(state, text.constData(), static_cast<size_t>(text.size()));
    }
  }
  // lua_error jumps out: every C++ object of this call is gone by then.
  if (failed) return lua_error(state);
  return result;
}

void TLua::RegisterFunction(const QString& name, HostFunction function) {
  // The callable lives on the heap so that its address, which Lua keeps, does not move when
  // FFunctions grows.
  auto holder = std::make_unique<HostFunction>(std::move(function));
  lua_pushlightuserdata(FState, holder.get());
  lua_pushcclosure(FState, &TLua::Trampoline, 1);
  lua_setglobal(FState, name.toUtf8().constData());
  FFunctions.emplace_back(name, std::move(holder));
}

void TLua::UnregisterAll() {
  for (const auto& f : FFunctions) {
    lua_pushnil(FState);
    lua_setglobal(FState, f.first.toUtf8().constData());
  }
  FFunctions.clear();
}

// Expects the result of luaL_loadbuffer with the compiled chunk, or the error message, on top of
// the stack. An error value that is not text, as from error({}), gives an empty message.
RunResult TLua::Run(int loadStatus, QString* message) {
  if (loadStatus != 0) {
    if (message) *message = QString::fromUtf8(lua_tostring(FState, -1));
    lua_pop(FState, 1);
    return RunResult::LoadError;
  }
  if (lua_pcall(FState, 0, 0, 0) != 0) {
    if (message) *message = QString::fromUtf8(lua_tostring(FState, -1));
    lua_pop(FState, 1);
    return RunResult::RuntimeError;
  }
  return RunResult::Ok;
}

RunResult TLua::RunFile(const QString& path, QString* message) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (message) *message = QStringLiteral("cannot open ") + path;
    return RunResult::LoadError;
  }
  const QByteArray code = file.readAll();
  // The @ marks the chunk name as a file name, so Lua's messages start with the path and line.
  const QByteArray chunk = QByteArray("@") + path.toUtf8();
  return Run(luaL_loadbuffer(FState, code.constData(), static_cast<size_t>(code.size()), chunk.constData()), message);
}

RunResult TLua::RunString(const QString& code, QString* message) {
  const QByteArray bytes = code.toUtf8();
  return Run(luaL_loadbuffer(FState, bytes.constData(), static_cast<size_t>(bytes.size()), "=script"), message);
}

int ArgCount(lua_State* state) { return lua_gettop(state); }

QString ArgText(lua_State* state, int position) {
  const int type = lua_type(state, position);
  if (type != LUA_TNUMBER && type != LUA_TSTRING) return QString();
  // lua_tolstring would turn a number on the stack into a string in place: copy it first.
  lua_pushvalue(state, position);
  size_t length = 0;
  const char* text = lua_tolstring(state, -1, &length);
  // Using the length keeps text after an embedded zero byte.
  const QString value = QString::fromUtf8(text, static_cast<qsizetype>(length));
  lua_pop(state, 1);
  return value;
}

// This drops the arguments too, so a host function has to read them first.
void ClearStack(lua_State* state) { lua_settop(state, 0); }

bool GrowStack(lua_State* state, int count) { return lua_checkstack(state, count) != 0; }

void PushInteger(lua_State* state, int value) { lua_pushinteger(state, value); }

void PushString(lua_State* state, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  lua_pushlstring(state, bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace ledvik::lua
