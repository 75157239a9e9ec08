#pragma once
// What a composed data unit is built from: the connection its statements run
// on, the session's settings store and the run it works for (its clock). A
// unit keeps a reference to the context and to the few units it calls, and
// nothing else of the handler, so a test builds one unit over a test
// connection with stand-ins for its neighbours. Null arguments mean the
// program's shared connection and settings store, looked up when used, as
// the handler's core does; the clock is the machine's unless one is handed in.
// The program's values (local mode, the agent's port, the HTML skeletons) and
// the installation configuration a unit reads come from here too: the
// program's own, read when used, unless a test hands in values of its own.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

#include "core/Constants.h"
#include "core/Dates.h"
#include "core/InstallConfig.h"
#include "core/db/MySQLConnection.h"

namespace ledvik {

class TSystemSettings;

class TDataContext {
 public:
  using TClock = std::function<QDateTime()>;

  explicit TDataContext(TMySQLConnection* connection = nullptr, TSystemSettings* settings = nullptr,
                        TClock clock = {});
  TDataContext(const TDataContext&) = delete;
  TDataContext& operator=(const TDataContext&) = delete;

  TMySQLConnection& Connection() const;
  TSystemSettings& Settings() const;

  // The run's clock.
  QDateTime Now() const { return FClock ? FClock() : MachineNow(); }
  QDate Today() const { return Now().date(); }
  void SetClock(TClock clock) { FClock = std::move(clock); }

  // The server agent's web port (the contract and export downloads): the
  // handler's own (TMySQLHandlerCore::FWebPort) once it shares it, else 80.
  int WebPort() const { return FWebPort ? *FWebPort : 80; }
  void ShareWebPort(const int& port) { FWebPort = &port; }

  // The program's values and the installation configuration; null puts back
  // the program's own. Values handed in must outlive the context's reads.
  const ProgramValues& Program() const { return FProgram ? *FProgram : ledvik::Program(); }
  const InstallConfig& Config() const { return FConfig ? *FConfig : InstallConfig::Current(); }
  void SetProgram(const ProgramValues* values) { FProgram = values; }
  void SetConfig(const InstallConfig* config) { FConfig = config; }

  // A line of the data handler's log.
  void Log(const QString& text) const;

 private:
  TMySQLConnection* FConnection;
  TSystemSettings* FSettings;
  TClock FClock;
  const int* FWebPort = nullptr;
  const ProgramValues* FProgram = nullptr;
  const InstallConfig* FConfig = nullptr;
};

// What a composed unit builds on: the context it is handed, reached through
// the query primitives the handler's core gives its inherited units, so a
// unit's statements read the same in either form. Not a unit of its own and
// never a virtual base; a unit keeps nothing else here.
class TDataUnit {
 protected:
  explicit TDataUnit(TDataContext& context) : FContext(context) {}

  TMySQLConnection& Connection() const { return FContext.Connection(); }
  TSystemSettings& Settings() const { return FContext.Settings(); }
  void Log(const QString& text) const { FContext.Log(text); }
  [[nodiscard]] bool QueryInt(int& value, const TSql& statement) const;
  [[nodiscard]] bool QueryList(TRowList* list, const TSql& statement,
                               const TRowClass& rowClass = RowClass<TAncientDataObject>()) const;
  [[nodiscard]] bool Execute(const TSql& statement) const;
  // A write held back under write-behind (TMySQLConnection::ExecuteLater).
  [[nodiscard]] bool ExecuteLater(const TSql& statement) const;
  [[nodiscard]] int InsertGetId(const TSql& insert, const TSql& idQuery) const;
  // A row of the program's own log (core/AppLog.h).
  bool WriteAppLog(const QString& text, const QString& kind) const;

  TDataContext& FContext;
};

}  // namespace ledvik
