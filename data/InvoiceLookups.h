#pragma once
// What the invoice model has to look up outside the invoice itself: package
// VAT codes, a stored cached line, a contract's EU flag and login, a company's
// number prefix and a client's balance. The model asks through this interface
// so it can be used on its own; DbInvoiceLookups answers from the database.
// A VAT, stored-line, EU-flag or login lookup answers "nothing" (nullopt,
// empty) when the value cannot be read; a balance that cannot be read is
// nullopt, never 0.
#include <QDate>
#include <QString>

#include <optional>

#include "data/InvoiceSettings.h"

namespace ledvik {

class InvoiceLookups {
 public:
  virtual ~InvoiceLookups() = default;

  // package_type.afa of a package.
  virtual std::optional<int> PackageVat(int packageId) = 0;

  // A stored cached line (inv_cache_items by id) with its invoice's issue
  // date and its contract's EU flag.
  struct StoredLine {
    QDate start;
    QDate issueDate;
    int euPartner = 0;
  };
  virtual std::optional<StoredLine> StoredCachedLine(int itemId) = 0;

  // The EU-partner flag of a contract's billing data.
  virtual std::optional<int> LocationEuPartner(int locationId) = 0;

  // A contract's user name and password.
  struct Login {
    QString userName;
    QString password;
  };
  virtual std::optional<Login> LocationLogin(int locationId) = 0;

  // inv_companies.serv_prefix; empty when there is none.
  virtual QString CompanyPrefix(int companyId) = 0;

  // The client's balance and overdue debt in forints, computed on demand;
  // nullopt when they could not be read.
  virtual std::optional<int> Balance(int clientId) = 0;
  virtual std::optional<int> OverdueDebt(int clientId) = 0;
};

// The settings and the lookups an invoice computation runs with.
struct InvoiceContext {
  InvoiceSettings settings;
  InvoiceLookups* lookups = nullptr;  // null: nothing can be looked up
};

}  // namespace ledvik
