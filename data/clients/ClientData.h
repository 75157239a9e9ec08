#pragma once
// The editable fields of a client, a contract and their billing rows as the
// partners window hands them to the data handler, and the words Nodrel stores
// for client kinds and states. Plain values: the handler puts every text in
// through the statement builder and writes dates with four-digit years.
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/db/SqlBuilder.h"
#include "data/DataContext.h"

namespace ledvik {

// Client kind 1 is "company", any other "person".
QString ClientTypeWord(int clientType);
// 0 "active", 1 "deleted", 3 "not_installable", any other "new".
QString ClientStatusWord(int clientStatus);

// The columns of a clients row (supplier rows use all but bankAccountExt and pid).
struct TClientFields {
  int clientType = 0;
  QString name;
  QString mname;
  QString birthplace;
  QDate birthdate;
  QString address;
  int cityId = 0;
  QString phone;
  QString comPhone;
  QString comEmail;
  QString comContact;
  QString taxNr;
  QString comment;
  int clientStatus = 2;
  QString icNo;
  QString maidenName;
  QString bankAccountNumber;
  QString bankAccountExt;
  int pid = 0;
};

// The client's billing row (inv_locations, one per client).
struct TClientBilling {
  int postAddr = 0;
  QString name;
  QString addr1;
  QString addr2;
  int paymode = -1;
  int mergeInv = 0;
  int payTerm = 0;
  int payRateMonth = 1;
  QString zipcode;
  int szolgIdo = 1;
  int voipDetailsLevel = 0;
  int fedlap = 0;
  QString extraComment;
};

// What the contract page may change of a locations row; the network columns
// are Nodrel's and stay out.
struct TLocationFields {
  QString address;
  int ctrDuration = 0;
  QString status;
  QDate locationDate;
  int packageId = 0;
  QString password;
  QString comment;
  QString locationNick;
  int commentOnInvoice = 0;
  int billingOmit = 0;
};

// The contract's billing row (inv_clients, one per contract).
struct TLocationBilling {
  int defrayerId = 0;
  int postInv = 0;
  int paymode = -1;
  int euPartner = 0;
  QString extraComment;
  int hideLocationInfo = 0;
};


// Columns of the rows LoadActiveClientNames, LoadClientLocations and
// LoadCities hand out.
namespace client_name_col {
enum : int { kId = 0, kName = 1 };
}
namespace client_location_col {
enum : int { kContractNumber = 0, kStatus = 1, kBillingOmit = 2, kLocationId = 3 };
}
namespace city_col {
enum : int { kId = 0, kZip = 1, kName = 2, kCreator = 3 };  // kCreator: the creator's fullname
}

// Clients, contracts and cities.
class TClientData : public TDataUnit {
 public:
  explicit TClientData(TDataContext& context) : TDataUnit(context) {}

  // Clients (rows of LoadClients are TPartnerDataObject). supplier: the table
  // named by clients_table, refused unless it is a table of this database
  // with the client columns.
  bool LoadClients(TRowList* list, bool all, bool withContracts, bool supplier, const QString& searchText,
                   bool search, int clientId = 0);
  bool LoadActiveClientNames(TRowList* list);  // client_name_col
  int NewClient();
  // Largest pid + 1 (at least 1); given a client, the pid is stored on it
  // under a table lock, so two operators never draw the same one.
  int NextClientPid(int clientId = 0);
  bool UpdateClient(int clientId, const struct TClientFields& fields);
  bool DeleteClient(int clientId);
  bool CanDeleteClient(int clientId);
  int NewSupplierClient();
  bool SaveSupplierClient(int clientId, const TClientFields& fields);
  bool SaveClientBilling(int clientId, const struct TClientBilling& billing);
  QString FClientTable = QStringLiteral("clients");  // the current client table
  // Contracts: a change of a locations row archives the old state into
  // locations2 and is announced to the agent as "locations " + id.
  bool LoadLocations(TRowList* list, int billingFilter, const QString& searchText, bool search);
  int NewLocation(int clientId);
  bool UpdateLocation(int locationId, const struct TLocationFields& fields);
  bool ArchiveLocation(int locationId);
  bool IsLocationChangedSince(int locationId, double moment);  // moment: day number
  bool SaveLocationBilling(int locationId, const struct TLocationBilling& billing);
  bool LoadClientLocations(TRowList* list, int clientId);  // client_location_col
  bool LoadClientLocationsForInvoice(TRowList* list, int clientId);
  bool DownloadContractPdf(int locationId, const QString& fileName);
  bool NotifyLocationChange(int locationId);
  // Any change notice ("package_type 12"), as the run mode allows.
  bool NotifyChange(const QString& notice);
  bool FNoCommit = false;  // the "/NOCOMMIT" run mode: no change notices
  // Cities.
  bool LoadCities(TRowList* list);  // city_col
  int NewCity();
  bool UpdateCity(const QString& zip, const QString& name, int cityId);
  bool DeleteCity(int cityId);
  bool CanDeleteCity(int cityId);
  bool CityExists(const QString& name, const QString& zip);

  // The client table as it may enter a statement: "clients", or a table of
  // this database with the client columns the statements read and write (a
  // supplier table named by setting clients_table). Any other name, or a
  // failed read of the table list, gives a refused statement (its error says
  // which) and a log line.
  TSql ClientTable(const QString& name);

 private:
  struct TBillingValue;
  bool UpsertBillingRow(const char* table, const char* keyColumn, int key, const std::vector<TBillingValue>& values);
};

// The columns of a locations row the contract page writes, as assignments.
TSql LocationAssignments(const TLocationFields& fields);

}  // namespace ledvik
