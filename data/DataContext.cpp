/*
 * Supplies data units with their connection and settings, and forwards their query helpers to that
 * connection. TDataUnit keeps no copy of either: each helper asks the context again, so all units
 * over one context run on the same session.
 */
#include "data/DataContext.h"

#include "core/AppLog.h"
#include "core/Log.h"
#include "core/SystemSettings.h"
#include "core/db/MySQLConnection.h"

namespace ledvik {

TDataContext::TDataContext(TMySQLConnection* connection, TSystemSettings* settings, TClock clock)
    : FConnection(connection), FSettings(settings), FClock(std::move(clock)) {}

// The choice is made on each call, not in the constructor, so a context may be built before the
// shared connection is needed.
TMySQLConnection& TDataContext::Connection() const { return FConnection ? *FConnection : *SharedConnection(); }
TSystemSettings& TDataContext::Settings() const { return FSettings ? *FSettings : *SharedSettings(); }

// The prefix of the handler's own lines, so a unit's lines read as before.
void TDataContext::Log(const QString& text) const { ledvik::Log(QStringLiteral("<MYSQL>: ") + text); }

bool TDataUnit::QueryInt(int& value, const TSql& statement) const { return Connection().SelectInt(value, statement); }
bool TDataUnit::QueryList(TRowList* list, const TSql& statement, const TRowClass& rowClass) const {
  return Connection().SelectObjects(list, statement, rowClass);
}
bool TDataUnit::Execute(const TSql& statement) const { return Connection().Execute(statement); }
bool TDataUnit::ExecuteLater(const TSql& statement) const { return Connection().ExecuteLater(statement); }
// The qualified name matters: a plain WriteAppLog would find this method, which hides the free
// function.
bool TDataUnit::WriteAppLog(const QString& text, const QString& kind) const {
  return ledvik::WriteAppLog(Connection(), Settings(), text, kind);
}
int TDataUnit::InsertGetId(const TSql& insert, const TSql& idQuery) const {
  return Connection().InsertGetId(insert, idQuery);
}

}  // namespace ledvik
