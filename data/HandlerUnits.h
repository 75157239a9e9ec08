#pragma once
// The data handler's private implementation: its data context and the units
// composed over it, each built from the context and the neighbours it calls.
// Members are declared in the order they are built; a unit follows the units
// it takes.
#include "data/AccountRepairs.h"
#include "data/ChequeCodes.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/NetworkData.h"
#include "data/OperatorLog.h"
#include "data/accounts/AccountPage.h"
#include "data/accounts/AccountingExport.h"
#include "data/accounts/Receivables.h"
#include "data/billing/BillableLocations.h"
#include "data/billing/BillingRun.h"
#include "data/billing/ItemBuilders.h"
#include "data/billing/ItemPipeline.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/Finalize.h"
#include "data/invoices/FinalizeRun.h"
#include "data/invoices/IncomingInvoice.h"
#include "data/invoices/InvoiceCache.h"
#include "data/invoices/Storno.h"
#include "data/invoices/VoipItemisation.h"
#include "data/payments/BankImport.h"
#include "data/payments/CollectionBatches.h"
#include "data/payments/GroupSettlement.h"

namespace ledvik {

struct TMySQLHandler::TUnits {
  TUnits(TMySQLHandler& handler, TMySQLConnection* connection, TSystemSettings* settings)
      : context(connection, settings),
        operatorLog(context),
        accountRepairs(context),
        chequeCodes(context),
        networkData(context, operatorLog),
        accountPage(context),
        accountingExport(context),
        voipItemisation(context),
        receivables(context),
        bankImport(context),
        billingContext(context),
        billableLocations(context, billingContext),
        itemBuilders(context, billingContext, billableLocations),
        itemPipeline(context, billingContext, billableLocations, itemBuilders),
        finalisation(context, billingContext, billableLocations, static_cast<TClientData&>(handler)),
        incomingInvoice(context, static_cast<TClientData&>(handler), static_cast<TCashReceipts&>(handler)),
        storno(context, static_cast<TIssuedInvoices&>(handler), finalisation,
               static_cast<TPayments&>(handler), static_cast<TPaymentTransfers&>(handler)),
        collectionBatches(context, bankImport),
        groupSettlement(context, static_cast<TPayments&>(handler), static_cast<TOverpayments&>(handler),
                        collectionBatches),
        invoiceCache(context, static_cast<TIssuedInvoices&>(handler), billingContext),
        finalize(context, finalisation, invoiceCache,
                 itemPipeline, static_cast<TPayments&>(handler),
                 static_cast<TCashReceipts&>(handler), static_cast<TOverpayments&>(handler),
                 static_cast<TPaymentTransfers&>(handler), static_cast<TMailQueue&>(handler)),
        finalizeRun(context, finalize, finalisation, static_cast<TAdminData&>(handler)) {}

  TDataContext context;
  TOperatorLog operatorLog;
  TAccountRepairs accountRepairs;
  TChequeCodes chequeCodes;
  TNetworkData networkData;
  TAccountPage accountPage;
  TAccountingExport accountingExport;
  TVoipItemisation voipItemisation;
  TReceivables receivables;
  TBankImport bankImport;
  TBillingContext billingContext;
  TBillableLocations billableLocations;
  TItemBuilders itemBuilders;
  TItemPipeline itemPipeline;
  TFinalisation finalisation;
  TIncomingInvoice incomingInvoice;
  TStorno storno;
  TCollectionBatches collectionBatches;
  TGroupSettlement groupSettlement;
  TInvoiceCache invoiceCache;
  TFinalize finalize;
  TFinalizeRun finalizeRun;
};

}  // namespace ledvik
