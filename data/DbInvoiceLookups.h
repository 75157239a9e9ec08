#pragma once
// The invoice model's lookups answered from the database over one connection
// (a data context's, or the one a data unit runs on); balances come from
// Folyoszamlak. A statement that fails or finds no row
// answers "nothing", as the interface says; the connection logs the failure,
// and Failed() tells a caller for whom a failed read is not "nothing there".
// A balance that cannot be read answers nullopt.
#include <memory>

#include "data/InvoiceLookups.h"

namespace ledvik {

class TDataContext;
class TMySQLConnection;
class TSql;
class TMySQLDataSet;

class DbInvoiceLookups : public InvoiceLookups {
 public:
  // A window's lookups run on its handler's data context; data code hands
  // in the connection its unit runs on.
  explicit DbInvoiceLookups(TDataContext& context);
  explicit DbInvoiceLookups(TMySQLConnection& connection) : FConnection(connection) {}

  std::optional<int> PackageVat(int packageId) override;
  std::optional<StoredLine> StoredCachedLine(int itemId) override;
  std::optional<int> LocationEuPartner(int locationId) override;
  std::optional<Login> LocationLogin(int locationId) override;
  QString CompanyPrefix(int companyId) override;
  std::optional<int> Balance(int clientId) override;
  std::optional<int> OverdueDebt(int clientId) override;

  // A statement of a VAT, stored-line, EU-flag or login lookup failed.
  bool Failed() const { return FFailed; }

 private:
  std::optional<int> Int(const TSql& sql);
  std::unique_ptr<TMySQLDataSet> Select(const TSql& sql);

  TMySQLConnection& FConnection;
  bool FFailed = false;
};

}  // namespace ledvik
