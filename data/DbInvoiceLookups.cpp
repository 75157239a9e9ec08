/*
 * Turns the invoice model's questions into single-row queries and hands back the first row's
 * values, or nullopt when there is none. Most go through Select, which remembers a failed
 * statement for Failed(); the company prefix and the two balance reads bypass it and leave that
 * flag alone.
 */
#include "data/DbInvoiceLookups.h"

#include "core/Basics.h"
#include "core/db/MySQLConnection.h"
#include "data/DataContext.h"
#include "data/Folyoszamla.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {

// The context is asked once, here: a connection it would give later is not picked up.
DbInvoiceLookups::DbInvoiceLookups(TDataContext& context) : FConnection(context.Connection()) {}

// The flag is never reset, so one failure marks this object for the rest of its life.
std::unique_ptr<TMySQLDataSet> DbInvoiceLookups::Select(const TSql& sql) {
  auto set = FConnection.Select(sql);
  if (!set) FFailed = true;
  return set;
}

// Without a connection the answer is nullopt, yet Failed() stays false, because no statement was
// run.
std::optional<int> DbInvoiceLookups::Int(const TSql& sql) {
  if (!FConnection.Connected()) return std::nullopt;
  auto set = Select(sql);
  const TMySQLField* f = FieldAt(FirstRow(set), kOnlyColumn);
  if (!f) return std::nullopt;
  return f->AsInteger();
}

std::optional<int> DbInvoiceLookups::PackageVat(int packageId) {
  return Int(Sql("SELECT afa FROM package_type WHERE package_id = %1", {packageId}));
}

// The LEFT JOIN keeps a line whose location has no client record; its EU flag then reads 0. The
// enum below must follow the order of the SELECT list.
std::optional<InvoiceLookups::StoredLine> DbInvoiceLookups::StoredCachedLine(int itemId) {
  if (!FConnection.Connected()) return std::nullopt;
  auto set = Select(
      Sql("SELECT ici.item_start, ic.inv_keltez, IFNULL(icl.eupartner, 0) "
          "FROM inv_cache_items ici JOIN inv_cache ic ON ic.id = ici.inv_cache_id "
          "LEFT JOIN inv_clients icl ON icl.location_id = ic.location_id "
          "WHERE ici.id = %1 LIMIT 1",
          {itemId}));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return std::nullopt;
  enum : int { kStart = 0, kIssueDate, kEuPartner, kCount };
  return StoredLine{DateAt(row, kStart), DateAt(row, kIssueDate), IntAt(row, kEuPartner)};
}

// Several clients may share a location; the one with the lowest id decides.
std::optional<int> DbInvoiceLookups::LocationEuPartner(int locationId) {
  return Int(Sql("SELECT eupartner FROM inv_clients WHERE location_id = %1 ORDER BY id LIMIT 1", {locationId}));
}

std::optional<InvoiceLookups::Login> DbInvoiceLookups::LocationLogin(int locationId) {
  if (!FConnection.Connected()) return std::nullopt;
  auto set = Select(
      Sql("SELECT username, password FROM locations WHERE location_id = %1", {locationId}));
  const TMySQLRow* row = FirstRow(set);
  if (!row) return std::nullopt;
  enum : int { kUserName = 0, kPassword, kCount };
  return Login{TextAt(row, kUserName), TextAt(row, kPassword)};
}

// An id of 0 or less means no company and costs no query.
QString DbInvoiceLookups::CompanyPrefix(int companyId) {
  if (!FConnection.Connected() || companyId <= 0) return {};
  auto set = FConnection.Select(
      Sql("SELECT serv_prefix FROM inv_companies WHERE id = %1", {companyId}));
  return TextAt(FirstRow(set), kOnlyColumn);
}

// The separate success result keeps a balance of 0 apart from one that could not be read.
std::optional<int> DbInvoiceLookups::Balance(int clientId) {
  int balance = 0;
  if (!Folyoszamlak::ReadBalance(FConnection, clientId, balance)) return std::nullopt;
  return balance;
}

std::optional<int> DbInvoiceLookups::OverdueDebt(int clientId) {
  int debt = 0;
  if (!Folyoszamlak::ReadOverdueDebt(FConnection, clientId, debt)) return std::nullopt;
  return debt;
}

}  // namespace ledvik
