// The handler's accessors of its composed units.
#include "data/HandlerUnits.h"

namespace ledvik {

// Hands out references to the units that make up the handler, so that code holding a TMySQLHandler
// can reach any of them through it. Each accessor only follows FUnits and returns the member
// itself: nothing is created, copied, locked or checked on the way. FUnits must therefore be set
// before the first call, and a reference is good only as long as the object behind FUnits lives.
// The accessors are const because they leave the handler's own members alone, yet the unit they
// return can be changed, so a const handler does not mean read-only units.
TDataContext& TMySQLHandler::DataContext() const { return FUnits->context; }
TOperatorLog& TMySQLHandler::OperatorLog() const { return FUnits->operatorLog; }
TAccountRepairs& TMySQLHandler::AccountRepairs() const { return FUnits->accountRepairs; }
TChequeCodes& TMySQLHandler::ChequeCodes() const { return FUnits->chequeCodes; }
TNetworkData& TMySQLHandler::NetworkData() const { return FUnits->networkData; }
TAccountPage& TMySQLHandler::AccountPage() const { return FUnits->accountPage; }
TAccountingExport& TMySQLHandler::AccountingExport() const { return FUnits->accountingExport; }
TVoipItemisation& TMySQLHandler::VoipItemisation() const { return FUnits->voipItemisation; }
TReceivables& TMySQLHandler::Receivables() const { return FUnits->receivables; }
TLedgerCodes& TMySQLHandler::LedgerCodes() const { return FUnits->ledgerCodes; }
TGroupSettlement& TMySQLHandler::GroupSettlement() const { return FUnits->groupSettlement; }
TBankImport& TMySQLHandler::BankImport() const { return FUnits->bankImport; }
TIncomingInvoice& TMySQLHandler::IncomingInvoice() const { return FUnits->incomingInvoice; }
TStorno& TMySQLHandler::Storno() const { return FUnits->storno; }
TCollectionBatches& TMySQLHandler::CollectionBatches() const { return FUnits->collectionBatches; }
TInvoiceCache& TMySQLHandler::InvoiceCache() const { return FUnits->invoiceCache; }
// Finalize, FinalizeRun and the later Finalisation return three separate units of different types.
// The names are close enough to mix up, so go by the return type when choosing one.
TFinalize& TMySQLHandler::Finalize() const { return FUnits->finalize; }
TFinalizeRun& TMySQLHandler::FinalizeRun() const { return FUnits->finalizeRun; }
TIssuedInvoices& TMySQLHandler::IssuedInvoices() const { return FUnits->issuedInvoices; }
TCashReceipts& TMySQLHandler::CashReceipts() const { return FUnits->cashReceipts; }
TMailQueue& TMySQLHandler::MailQueue() const { return FUnits->mailQueue; }
TRestrictionData& TMySQLHandler::RestrictionData() const { return FUnits->restrictionData; }
TPayments& TMySQLHandler::Payments() const { return FUnits->payments; }
TOverpayments& TMySQLHandler::Overpayments() const { return FUnits->overpayments; }
TPaymentTransfers& TMySQLHandler::PaymentTransfers() const { return FUnits->paymentTransfers; }
TPayerLocks& TMySQLHandler::PayerLocks() const { return FUnits->payerLocks; }
TBillingContext& TMySQLHandler::BillingContext() const { return FUnits->billingContext; }
TBillableLocations& TMySQLHandler::BillableLocations() const { return FUnits->billableLocations; }
TItemBuilders& TMySQLHandler::ItemBuilders() const { return FUnits->itemBuilders; }
TItemPipeline& TMySQLHandler::ItemPipeline() const { return FUnits->itemPipeline; }
TFinalisation& TMySQLHandler::Finalisation() const { return FUnits->finalisation; }
TClientData& TMySQLHandler::ClientData() const { return FUnits->clientData; }
TAdminData& TMySQLHandler::AdminData() const { return FUnits->adminData; }
// The accessor's name does not follow from its type here, nor in ServicePackages; a search for one
// will not find uses of the other.
Tetelek& TMySQLHandler::ItemCatalogue() const { return FUnits->itemCatalogue; }
TNyomdaData& TMySQLHandler::NyomdaData() const { return FUnits->nyomdaData; }
TCashDesks& TMySQLHandler::CashDesks() const { return FUnits->cashDesks; }
TServerMaintenance& TMySQLHandler::ServerMaintenance() const { return FUnits->serverMaintenance; }
TNoticeText& TMySQLHandler::NoticeText() const { return FUnits->noticeText; }
TCities& TMySQLHandler::Cities() const { return FUnits->cities; }
SzolgaltatasCsomagok& TMySQLHandler::ServicePackages() const { return FUnits->servicePackages; }
TPartnerStore& TMySQLHandler::PartnerStore() const { return FUnits->partnerStore; }
TDiscountStore& TMySQLHandler::DiscountStore() const { return FUnits->discountStore; }
TCachedInvoiceEdits& TMySQLHandler::CachedInvoiceEdits() const { return FUnits->cachedInvoiceEdits; }
TInvoiceSearch& TMySQLHandler::InvoiceSearch() const { return FUnits->invoiceSearch; }
TTypedIdQuery& TMySQLHandler::TypedIdQuery() const { return FUnits->typedIdQuery; }
TTransferList& TMySQLHandler::TransferList() const { return FUnits->transferList; }
TBalanceCrossCheck& TMySQLHandler::BalanceCrossCheck() const { return FUnits->balanceCrossCheck; }
// Inside the handler's member functions the plain name Folyoszamlak means this accessor and hides
// the class of that name in data/Folyoszamla.h. Calling that class's static methods from there
// takes the qualified form, ledvik::Folyoszamlak.
TFolyoszamlak& TMySQLHandler::Folyoszamlak() const { return FUnits->folyoszamlak; }

// Passes the call on to the AdminData unit, so a caller needs only the handler's own declaration.
// It has the same precondition as the accessors, as it goes through one of them, and it reports no
// result to the caller.
void TMySQLHandler::InitReleaseNews() { AdminData().InitReleaseNews(); }

}  // namespace ledvik
