#pragma once
// Plain routines of the finalisation control (the unit itself is
// TFinalisation below).
#include <QList>
#include <QString>

#include "core/db/MySQLConnection.h"
#include "data/DataContext.h"

namespace ledvik {

class TBillableLocations;
class TBillingContext;
class TClientData;

// Selection rows (cached invoice id, client name, issue date) by client
// name, in the locale's case-sensitive order: <0, 0 or >0.
int ComparePreparedRows(const TMySQLRow& a, const TMySQLRow& b);


// The columns of the pre-run lists' rows (LoadBillingOmitLocations,
// LoadCompaniesWithoutTaxNumber).
namespace pre_run_col {
enum : int { kClientName = 0, kContractNumber = 1, kUsername = 2 };
}
// The columns of the print queue's rows (LoadPrintQueue).
namespace print_queue_col {
enum : int { kInvoiceId = 0, kPrintsLeft, kPrintMax, kClientName, kYear, kSerial, kCity, kAddress, kCount };
}

// Reads the latest issue date through the billable locations (in the billing
// context's run) and the clients through the client data.
class TFinalisation : public TDataUnit {
 public:
  TFinalisation(TDataContext& context, TBillingContext& billing, TBillableLocations& locations,
                TClientData& clientData)
      : TDataUnit(context), FBilling(billing), FLocations(locations), FClientData(clientData) {}

  // Finalisation control. The semaphore is the settings
  // row semafor_finalyzeIsActive (999 switches it off); serials are drawn
  // under table locks (core/db/LockedCounter.h), -1 when none could be drawn.
  int CheckTaxNumber(int clientId);  // 1 may be invoiced, 0 not
  bool LoadBillingOmitLocations(TRowList* list);       // pre_run_col
  bool LoadCompaniesWithoutTaxNumber(TRowList* list);  // the same columns
  bool LoadPreRunList(TRowList* list, const QString& condition);
  bool SavePreparedList(const QList<int>& cacheIds);
  bool ClearPreparedList();
  bool LoadPreparedInvoices(QList<int>& ids, int userId);  // 0 = all users
  void CollectPreparedIds(TRowList& rows, QList<int>& ids);
  bool SetFinalizeFlag();
  bool IsFinalizeIdle();
  bool ClearFinalizeFlag();
  bool SetFinalizeFlagTo(const char* value);
  int NextInvoiceNumber(int companyId);  // 0 = the own company's counter
  // Rows: id, copies left, print_max, client name, year, serial, city, address line 2.
  bool LoadPrintQueue(TRowList* list, bool reprint, int sortKind, int userId, int limit);
  bool DeleteAutoprint(int documentId);
  bool DownloadTextExport(const QString& kind, const QString& localFile);  // "normal" or "csekk"
  int FTextExportWaitMs = 60000;

 private:
  TBillingContext& FBilling;
  TBillableLocations& FLocations;
  TClientData& FClientData;
};

}  // namespace ledvik
