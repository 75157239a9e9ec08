/*
 * Bundles the handler's connection, settings, notices and clock, so units can work without the
 * handler's type.
 */
#include "data/clients/ClientsContext.h"

#include "core/SystemSettings.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/clients/ClientData.h"

namespace ledvik {

bool TClientsContext::NodrelOwned() const {
  return settings.GetSetting(QStringLiteral("isp_name_id")).AsInteger() > 0;
}

QString TClientsContext::UserName() const { return settings.UserName(); }

TClientsContext ClientsContextOf(TMySQLHandler& handler) {
  // Both lambdas and the two references point into the handler, so it must outlive the context.
  return TClientsContext{handler.Connection(), handler.Settings(),
                         [&handler](const QString& notice) { return handler.ClientData().NotifyChange(notice); },
                         [&handler] { return handler.DataContext().Now(); }};
}

}  // namespace ledvik
