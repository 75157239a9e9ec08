#pragma once
// The current-accounts figures the windows read, on the data context's
// connection: a client's balance and overdue debt, the balances of many
// clients, the client list of the current-accounts window and a printable
// statement. The computations are Folyoszamlak's (data/Folyoszamla.h), which
// the data code runs on the connection its unit works on; what they answer on
// failure is said there. A unit of the data handler (h.Folyoszamlak()).
#include <QString>

#include <memory>

#include "data/DataContext.h"
#include "data/Folyoszamla.h"

namespace ledvik {

class TFolyoszamlak : public TDataUnit {
 public:
  explicit TFolyoszamlak(TDataContext& context) : TDataUnit(context) {}

  bool ReadBalance(int clientId, int& balance);
  bool ReadOverdueDebt(int clientId, int& debt);
  bool LoadBalances(TBalanceList& out, const FolyoszamlaSettings& settings, const TRowList* clients = nullptr);
  bool LoadClients(TRowList& out, int clientId, int secondClientId, const QString& searchText, bool noSearch,
                   bool includeDeleted, const FolyoszamlaSettings& settings);
  bool LoadStatement(int clientId, TFolyoszamlaKivonat& statement, int period, bool openOnly,
                     const FolyoszamlaSettings& settings);
  // An empty statement whose figures are read on this unit's connection.
  std::unique_ptr<TFolyoszamlaKivonat> NewStatement();
};

}  // namespace ledvik
