#pragma once
// The data handler: the one object through which the windows ask the database
// for domain data. Its core (queries, login, connect, application log) is
// TMySQLHandlerCore; each group of domain methods is a unit of data/ that
// builds on that core, and the handler is all of them at once, so a window
// calls any of them on the one handler. No method raises: each answers a
// boolean, or an id or count of -1 on failure, with the error text kept by
// the connection.
#include "core/MySQLHandlerCore.h"
#include "data/AccountPage.h"
#include "data/AccountRepairs.h"
#include "data/AccountingExport.h"
#include "data/AdminData.h"
#include "data/BankImport.h"
#include "data/ChequeCodes.h"
#include "data/ClientData.h"
#include "data/CollectionBatches.h"
#include "data/Finalisation.h"
#include "data/Finalize.h"
#include "data/FinalizeRun.h"
#include "data/GroupSettlement.h"
#include "data/IncomingInvoice.h"
#include "data/InvoiceCache.h"
#include "data/ItemPipeline.h"
#include "data/MailQueue.h"
#include "data/NetworkData.h"
#include "data/PaymentTransfers.h"
#include "data/Receivables.h"
#include "data/RestrictionData.h"
#include "data/Storno.h"
#include "data/VoipItemisation.h"

namespace ledvik {

class TSystemSettings;

class TMySQLHandler : public virtual TAccountPage,
                      public virtual TAccountRepairs,
                      public virtual TAdminData,
                      public virtual TClientData,
                      public virtual TNetworkData,
                      public virtual TRestrictionData,
                      public virtual TItemPipeline,
                      public virtual TInvoiceCache,
                      public virtual TFinalisation,
                      public virtual TFinalize,
                      public virtual TFinalizeRun,
                      public virtual TMailQueue,
                      public virtual TIncomingInvoice,
                      public virtual TPaymentTransfers,
                      public virtual TBankImport,
                      public virtual TCollectionBatches,
                      public virtual TGroupSettlement,
                      public virtual TChequeCodes,
                      public virtual TStorno,
                      public virtual TVoipItemisation,
                      public virtual TReceivables,
                      public virtual TAccountingExport {
 public:
  explicit TMySQLHandler(TMySQLConnection* connection = nullptr, TSystemSettings* settings = nullptr);
  ~TMySQLHandler() override;

  int FRestorePointScheme = 1;
};

// The main window's handler, registered at start-up; null before that.
TMySQLHandler* SharedHandler();
void SetSharedHandler(TMySQLHandler* handler);

}  // namespace ledvik
