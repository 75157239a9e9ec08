/*
 * Keeps the shared handler pointer and builds the handler's units on the same connection and
 * settings as its core.
 */
#include "data/MySQLHandler.h"

#include "data/HandlerUnits.h"

namespace ledvik {

namespace {
TMySQLHandler* g_dataHandler = nullptr;
}  // namespace

TMySQLHandler* SharedHandler() { return g_dataHandler; }
void SetSharedHandler(TMySQLHandler* handler) {
  g_dataHandler = handler;
  SetSharedHandlerCore(handler);
}

TMySQLHandler::TMySQLHandler(TMySQLConnection* connection, TSystemSettings* settings)
    : TMySQLHandlerCore(connection, settings), FUnits(std::make_unique<TUnits>(connection, settings)) {
  FUnits->context.ShareWebPort(FWebPort);
}

TMySQLHandler::~TMySQLHandler() {
  // Destroying a handler that is not the registered one leaves the pointer alone.
  if (g_dataHandler == this) g_dataHandler = nullptr;
}

}  // namespace ledvik
