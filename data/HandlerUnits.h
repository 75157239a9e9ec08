/*
 * Builds every part of the MySQL handler in one place: from a connection and a settings object it
 * makes the context, then passes that context and earlier units into later ones. The units are
 * plain values inside one struct, so creating it creates them together, and destroying it tears
 * them down in reverse order. What a unit is given to work with can be read from its constructor
 * arguments. A new unit therefore has to be declared after those it takes and added to the
 * constructor's list.
 */
#pragma once
// The data handler's private implementation: its data context and the units
// composed over it, each built from the context and the neighbours it calls.
// Members are declared in the order they are built; a unit follows the units
// it takes.
#include "data/AccountRepairs.h"
#include "data/BalanceCrossCheck.h"
#include "data/LocalRestorePoints.h"
#include "data/NyomdaData.h"
#include "data/Tetelek.h"
#include "data/TypedIdQuery.h"
#include "data/admin/AdminData.h"
#include "data/admin/CashDesks.h"
#include "data/admin/NoticeText.h"
#include "data/admin/ServerMaintenance.h"
#include "data/ChequeCodes.h"
#include "data/clients/ClientData.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/NetworkData.h"
#include "data/OperatorLog.h"
#include "data/accounts/AccountPage.h"
#include "data/accounts/AccountingExport.h"
#include "data/accounts/Folyoszamlak.h"
#include "data/accounts/Receivables.h"
#include "data/admin/MailQueue.h"
#include "data/billing/BillableLocations.h"
#include "data/billing/BillingRun.h"
#include "data/billing/ItemBuilders.h"
#include "data/billing/ItemPipeline.h"
#include "data/clients/Cities.h"
#include "data/clients/Discounts.h"
#include "data/clients/PartnerStore.h"
#include "data/clients/RestrictionData.h"
#include "data/clients/ServicePackages.h"
#include "data/invoices/CachedInvoiceEdits.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/Finalize.h"
#include "data/invoices/FinalizeRun.h"
#include "data/invoices/IncomingInvoice.h"
#include "data/invoices/InvoiceCache.h"
#include "data/invoices/InvoiceSearch.h"
#include "data/invoices/IssuedInvoices.h"
#include "data/invoices/LedgerCodes.h"
#include "data/invoices/Storno.h"
#include "data/invoices/VoipItemisation.h"
#include "data/payments/BankImport.h"
#include "data/payments/CashReceipts.h"
#include "data/payments/CollectionBatches.h"
#include "data/payments/GroupSettlement.h"
#include "data/payments/Overpayments.h"
#include "data/payments/PayerLocks.h"
#include "data/payments/PaymentTransfers.h"
#include "data/payments/Payments.h"
#include "data/payments/TransferList.h"

namespace ledvik {

// The members are held by value, so the full definition of each unit's type must be included
// above; a forward declaration would not be enough.
struct TMySQLHandler::TUnits {
  // C++ initialises members in the order they are declared further down, not in the order of this
  // list. The two orders agree; move a unit in both places, or it could be handed a neighbour
  // whose constructor has not yet run.
  TUnits(TMySQLConnection* connection, TSystemSettings* settings)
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
        clientData(context),
        localRestorePoints(context),
        adminData(context, localRestorePoints),
        itemCatalogue(context),
        billingContext(context, itemCatalogue),
        billableLocations(context, billingContext),
        itemBuilders(context, billingContext, billableLocations),
        itemPipeline(context, billingContext, billableLocations, itemBuilders),
        finalisation(context, billingContext, billableLocations, clientData),
        issuedInvoices(context),
        cashReceipts(context, issuedInvoices),
        mailQueue(context),
        restrictionData(context, clientData, adminData),
        payerLocks(context),
        payments(context, cashReceipts, restrictionData, mailQueue),
        overpayments(context, payments, cashReceipts),
        paymentTransfers(context, payments, overpayments),
        incomingInvoice(context, clientData, cashReceipts),
        storno(context, issuedInvoices, finalisation, payments, paymentTransfers, payerLocks),
        collectionBatches(context, bankImport),
        groupSettlement(context, payments, overpayments, collectionBatches, bankImport),
        invoiceCache(context, issuedInvoices, billingContext),
        finalize(context, finalisation, invoiceCache, itemPipeline, payments, cashReceipts, overpayments,
                 paymentTransfers, mailQueue),
        finalizeRun(context, finalize, finalisation, adminData),
        ledgerCodes(context),
        nyomdaData(context),
        cashDesks(context),
        serverMaintenance(context),
        noticeText(context),
        cities(context),
        servicePackages(context, clientData),
        partnerStore(context, clientData, restrictionData),
        discountStore(context, networkData),
        cachedInvoiceEdits(context, invoiceCache, itemPipeline),
        invoiceSearch(context),
        typedIdQuery(context),
        transferList(context),
        balanceCrossCheck(context),
        folyoszamlak(context) {}

  // Stays first: every other member takes it in its constructor, and as the first declared it is
  // also the last destroyed, after all units that were given it.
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
  TClientData clientData;
  TLocalRestorePoints localRestorePoints;
  TAdminData adminData;
  // Start of the billing chain: the catalogue goes into billingContext, that into
  // billableLocations, both into itemBuilders, and those three into itemPipeline. None of these
  // can move ahead of the one before it.
  Tetelek itemCatalogue;
  TBillingContext billingContext;
  TBillableLocations billableLocations;
  TItemBuilders itemBuilders;
  TItemPipeline itemPipeline;
  TFinalisation finalisation;
  TIssuedInvoices issuedInvoices;
  TCashReceipts cashReceipts;
  TMailQueue mailQueue;
  // Needs clientData and adminData, and must itself stand before payments and partnerStore, which
  // take it.
  TRestrictionData restrictionData;
  TPayerLocks payerLocks;
  // Taken by overpayments, paymentTransfers, storno, groupSettlement and finalize, so all five
  // stay below it.
  TPayments payments;
  TOverpayments overpayments;
  TPaymentTransfers paymentTransfers;
  TIncomingInvoice incomingInvoice;
  TStorno storno;
  TCollectionBatches collectionBatches;
  TGroupSettlement groupSettlement;
  TInvoiceCache invoiceCache;
  // Takes eight units besides the context, so a change to its place has to be checked against all
  // of them; finalizeRun in turn needs it built.
  TFinalize finalize;
  TFinalizeRun finalizeRun;
  // From here to cities the units take only the context, so their order among themselves is free.
  TLedgerCodes ledgerCodes;
  TNyomdaData nyomdaData;
  TCashDesks cashDesks;
  TServerMaintenance serverMaintenance;
  TNoticeText noticeText;
  TCities cities;
  SzolgaltatasCsomagok servicePackages;
  TPartnerStore partnerStore;
  TDiscountStore discountStore;
  TCachedInvoiceEdits cachedInvoiceEdits;
  TInvoiceSearch invoiceSearch;
  TTypedIdQuery typedIdQuery;
  TTransferList transferList;
  TBalanceCrossCheck balanceCrossCheck;
  TFolyoszamlak folyoszamlak;
};

}  // namespace ledvik
