/*
 * Forwards each read, arguments and result unchanged, to the Folyoszamlak function of the same
 * name, adding only this unit's connection, so balance rules and failure handling belong there.
 */
#include "data/accounts/Folyoszamlak.h"

namespace ledvik {

bool TFolyoszamlak::ReadBalance(int clientId, int& balance) {
  return Folyoszamlak::ReadBalance(Connection(), clientId, balance);
}

bool TFolyoszamlak::ReadOverdueDebt(int clientId, int& debt) {
  return Folyoszamlak::ReadOverdueDebt(Connection(), clientId, debt);
}

// A null clients pointer is passed on as it is, not replaced by an empty list.
bool TFolyoszamlak::LoadBalances(TBalanceList& out, const FolyoszamlaSettings& settings, const TRowList* clients) {
  return Folyoszamlak::LoadBalances(Connection(), out, settings, clients);
}

bool TFolyoszamlak::LoadClients(TRowList& out, int clientId, int secondClientId, const QString& searchText,
                                bool noSearch, bool includeDeleted, const FolyoszamlaSettings& settings) {
  // Adjacent ids and adjacent flags share a type, so a swapped pair would still compile.
  return Folyoszamlak::LoadClients(Connection(), out, clientId, secondClientId, searchText, noSearch, includeDeleted,
                                   settings);
}

bool TFolyoszamlak::LoadStatement(int clientId, TFolyoszamlaKivonat& statement, int period, bool openOnly,
                                  const FolyoszamlaSettings& settings) {
  return Folyoszamlak::LoadStatement(Connection(), clientId, statement, period, openOnly, settings);
}

std::unique_ptr<TFolyoszamlaKivonat> TFolyoszamlak::NewStatement() {
  // The statement receives the connection's address, not ownership of it; the caller owns only the
  // statement.
  return std::make_unique<TFolyoszamlaKivonat>(&Connection());
}

}  // namespace ledvik
