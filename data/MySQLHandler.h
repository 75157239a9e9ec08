#pragma once
// The data handler: the one object through which the windows ask the database
// for domain data. Its core (queries, login, connect, application log) is
// TMySQLHandlerCore; each group of domain methods is a unit of data/, built
// from one data context and the neighbours it calls, owned behind a private
// implementation (data/HandlerUnits.h) and reached by its accessor
// (h.Payments().RecordPayment(…)); a caller includes the headers of the
// units it calls. No method raises: each answers a boolean, or an id or
// count of -1 on failure, with the error text kept by the connection.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/MySQLHandlerCore.h"

namespace ledvik {

class TSystemSettings;
class SzolgaltatasCsomagok;
class TCashDesks;
class TCities;
class TDiscountStore;
class TNoticeText;
class TNyomdaData;
class TPartnerStore;
class TServerMaintenance;
class Tetelek;
class TAccountingExport;
class TAdminData;
class TAccountPage;
class TAccountRepairs;
class TBalanceCrossCheck;
class TBankImport;
class TCashReceipts;
class TBillableLocations;
class TBillingContext;
class TCachedInvoice;
class TCachedInvoiceEdits;
struct TCachedInvoiceDates;
class TChequeCodes;
class TClientData;
struct TClientBilling;
struct TClientFields;
class TCSVRecord;
class TCollectionBatches;
class TCsoportosBefizGRP;
class TDataContext;
class TDiscountItem;
class TErrorReport;
class TEmailObj;
class TFileObj;
class TGroupSettlement;
class TFinalisation;
class TFolyoszamlak;
class TFinalize;
class TFinalizeRun;
struct TFinalizeRunResult;
struct TGeneratedInvoice;
class TIncomingDocument;
class TIncomingInvoice;
class TInvoicePayIn;
class TInvItem;
class TInvoiceCache;
class TInvoiceSearch;
class TLedgerCodes;
class TInvoice;
class TIssuedInvoices;
class TMailQueue;
class TItemBuilders;
class TItemPipeline;
struct TLocationBilling;
struct TLocationFields;
class TNetworkData;
class TOperatorLog;
class TOverpayments;
class TPaymentTransfers;
class TPayerLocks;
class TPayments;
class TPicObj;
class TReceivables;
class TRestrictionData;
class TStorno;
class TTransferList;
class TTypedIdQuery;
class TRegramBefiz;
class TVoipItemisation;
class TVOIPReszletezo;
enum class TStatementKind;
struct TGroupPayInOptions;
struct TGroupPayInResult;
struct TOpenTransferInvoice;
struct TUnpaidCheque;
enum class TFinalizeSemaphore;
enum class TIssueOutcome;

class TMySQLHandler : public TMySQLHandlerCore {
 public:
  explicit TMySQLHandler(TMySQLConnection* connection = nullptr, TSystemSettings* settings = nullptr);
  ~TMySQLHandler() override;

  int FRestorePointScheme = 1;

  // The composed units and what they are built from.
  TDataContext& DataContext() const;
  TOperatorLog& OperatorLog() const;
  TAccountRepairs& AccountRepairs() const;
  TChequeCodes& ChequeCodes() const;
  TNetworkData& NetworkData() const;
  TAccountPage& AccountPage() const;
  TAccountingExport& AccountingExport() const;
  TVoipItemisation& VoipItemisation() const;
  TReceivables& Receivables() const;
  TGroupSettlement& GroupSettlement() const;
  TBankImport& BankImport() const;
  TIncomingInvoice& IncomingInvoice() const;
  TStorno& Storno() const;
  TCollectionBatches& CollectionBatches() const;
  TInvoiceCache& InvoiceCache() const;
  TFinalize& Finalize() const;
  TFinalizeRun& FinalizeRun() const;
  TIssuedInvoices& IssuedInvoices() const;
  TCashReceipts& CashReceipts() const;
  TMailQueue& MailQueue() const;
  TRestrictionData& RestrictionData() const;
  TPayments& Payments() const;
  TOverpayments& Overpayments() const;
  TPaymentTransfers& PaymentTransfers() const;
  // The one lock of a payer that every booking of its money takes first.
  TPayerLocks& PayerLocks() const;
  TBillingContext& BillingContext() const;
  TBillableLocations& BillableLocations() const;
  TItemBuilders& ItemBuilders() const;
  TItemPipeline& ItemPipeline() const;
  TFinalisation& Finalisation() const;
  TClientData& ClientData() const;
  TAdminData& AdminData() const;
  TLedgerCodes& LedgerCodes() const;
  TCachedInvoiceEdits& CachedInvoiceEdits() const;
  TInvoiceSearch& InvoiceSearch() const;
  TTypedIdQuery& TypedIdQuery() const;
  TTransferList& TransferList() const;
  TBalanceCrossCheck& BalanceCrossCheck() const;
  TFolyoszamlak& Folyoszamlak() const;
  // The catalogue, the printing house, the cash desks, the settings-table
  // reads and the client stores the windows save through.
  Tetelek& ItemCatalogue() const;
  TNyomdaData& NyomdaData() const;
  TCashDesks& CashDesks() const;
  TServerMaintenance& ServerMaintenance() const;
  TNoticeText& NoticeText() const;
  TCities& Cities() const;
  SzolgaltatasCsomagok& ServicePackages() const;
  TPartnerStore& PartnerStore() const;
  TDiscountStore& DiscountStore() const;

  // The core's connect step: the administration data's release news.
  void InitReleaseNews() override;

 private:
  struct TUnits;
  std::unique_ptr<TUnits> FUnits;
};

// The main window's handler, registered at start-up; null before that.
TMySQLHandler* SharedHandler();
void SetSharedHandler(TMySQLHandler* handler);

}  // namespace ledvik
