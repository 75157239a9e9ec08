#pragma once
// Saving a partner and saving a contract, each as one unit: a partner's
// client row and billing row are written in one transaction; a contract's
// archive copy, update, billing row and options are written in one
// transaction under the contract row's lock, after checking that nobody
// changed the contract since it was loaded. Its change notice goes out only
// after the commit. A failed step writes nothing; the connection's error text
// stays in LastError() for the message. A unit of the data handler
// (h.PartnerStore()); its change notices go through the client data's.
#include <QDate>
#include <QString>

#include "data/DataContext.h"
#include "data/clients/ClientData.h"

namespace ledvik {

class TRestrictionData;

// What the partner page saves.
struct TPartnerSave {
  int clientId = 0;      // 0: a new partner
  bool supplier = false;  // into the supplier table, without billing data
  TClientFields fields;   // pid 0 on a new client: the next free one is drawn
  TClientBilling billing;
};

// What the contract page saves.
struct TContractSave {
  int locationId = 0;  // 0: a new contract of clientId
  int clientId = 0;
  QString ctrNr;     // written with a new contract only
  QString lastDate;  // the contract's last_date as loaded
  TLocationFields fields;
  TLocationBilling billing;
  int einvoice = 0;       // invoice kind 0 normal, 1 remote, 2 electronic
  QString userEditText;   // the user name shown on the technical tab, for the change log
  QString csopBeszKod, csopBeszNev, csopBeszComment;
  bool noPaymodeDisc = false, noInvmodeDisc = false, noInvtermDisc = false;
  QDate firstInv;
};

enum class TContractSaveResult { Saved, ChangedMeanwhile, Failed };

// The months per invoice the page offers: 3, 6, 12 by item 1 to 3, any
// other 1 (item 0).
int PayRateIndex(int months);
int PayRateMonths(int index);

class TPartnerStore : public TDataUnit {
 public:
  TPartnerStore(TDataContext& context, TClientData& clients, TRestrictionData& options)
      : TDataUnit(context), FClients(clients), FOptions(options) {}

  // The partner's id (new or given), -1 when nothing was written.
  int SavePartner(const TPartnerSave& save);
  // On Saved, locationId holds the contract's id (the new one for a new contract).
  TContractSaveResult SaveContract(const TContractSave& save, int& locationId);

  QString LastError() const;

 private:
  bool WriteBilling(int clientId, const TClientBilling& billing);
  bool WriteOptions(int locationId, const TContractSave& save);

  TClientData& FClients;
  TRestrictionData& FOptions;
};

}  // namespace ledvik
