#pragma once
// Plain routines of the finalisation control (the handler's part is in
// TFinalisation below).
#include "core/db/MySQLConnection.h"
#include "data/BillableLocations.h"
#include "data/ClientData.h"

namespace ledvik {

// Selection rows (cached invoice id, client name, issue date) by client
// name, in the locale's case-sensitive order: <0, 0 or >0.
int ComparePreparedRows(const TMySQLRow& a, const TMySQLRow& b);


class TFinalisation : public virtual TBillableLocations, public virtual TClientData {
 public:
  // Finalisation control. The semaphore is the settings
  // row semafor_finalyzeIsActive (999 switches it off); serials are drawn
  // under table locks (core/db/LockedCounter.h), -1 when none could be drawn.
  int CheckTaxNumber(int clientId);  // 1 may be invoiced, 0 not
  bool LoadBillingOmitLocations(TRowList* list);       // client name, contract number, user name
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
};

}  // namespace ledvik
