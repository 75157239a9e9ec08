#pragma once
// The invoice model's lookups answered from the database over one connection;
// balances come from Folyoszamlak. A statement that fails or finds no row
// answers "nothing", as the interface says; the connection logs the failure.
#include "data/InvoiceLookups.h"

namespace ledvik {

class TMySQLConnection;
class TSql;

class DbInvoiceLookups : public InvoiceLookups {
 public:
  explicit DbInvoiceLookups(TMySQLConnection& connection) : FConnection(connection) {}

  std::optional<int> PackageVat(int packageId) override;
  std::optional<StoredLine> StoredCachedLine(int itemId) override;
  std::optional<int> LocationEuPartner(int locationId) override;
  std::optional<Login> LocationLogin(int locationId) override;
  QString CompanyPrefix(int companyId) override;
  int Balance(int clientId) override;
  int OverdueDebt(int clientId) override;

 private:
  std::optional<int> Int(const TSql& sql);

  TMySQLConnection& FConnection;
};

}  // namespace ledvik
