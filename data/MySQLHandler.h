#pragma once
// The data handler: the one object through which the windows ask the database
// for domain data. Its core (queries, login, connect, application log) is
// TMySQLHandlerCore; each group of domain methods is a unit of data/, built
// from one data context and the neighbours it calls, owned behind a private
// implementation (data/HandlerUnits.h) and reached by its accessor
// (h.Payments()) or by the handler's one-line forwards that keep the names
// the windows call. No method raises: each answers a boolean, or an id or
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
class TAccountingExport;
class TAdminData;
class TAccountPage;
class TAccountRepairs;
class TBankImport;
class TCashReceipts;
class TBillableLocations;
class TBillingContext;
class TCachedInvoice;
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
class TFinalize;
class TFinalizeRun;
struct TFinalizeRunResult;
struct TGeneratedInvoice;
class TIncomingDocument;
class TIncomingInvoice;
class TInvoicePayIn;
class TInvItem;
class TInvoiceCache;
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
class TPayments;
class TPicObj;
class TReceivables;
class TRestrictionData;
class TStorno;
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
  TBillingContext& BillingContext() const;
  TBillableLocations& BillableLocations() const;
  TItemBuilders& ItemBuilders() const;
  TItemPipeline& ItemPipeline() const;
  TFinalisation& Finalisation() const;
  TClientData& ClientData() const;
  TAdminData& AdminData() const;

  // TAccountRepairs
  bool SaveInvoiceRawFields(int invoiceId, int paidIn, int toSettle, int printCount, int payMode);
  bool FindCorrectedInvoiceId(int serial, int year, int companyId, int& invoiceId);
  bool LoadCrossCheckPaymentSums(int payerId, QHash<int, int>& sums);
  // TChequeCodes
  bool MakeInvoiceQrCode(TInvoice& invoice);
  int NextTC51Counter(int recordedId);
  int MakeCombinedChequeQr(TInvoice* first, TInvoice* second, int groupReference, int amount);
  int MakeCombinedCheque(const TInvoice* first, const TInvoice* second, int groupReference, int amount);
  bool WriteTc51Files();
  // TNetworkData
  bool LoadNASList(TRowList* list, bool all);
  bool GetNASNetwork(TRowList* list, int nasId);
  bool LoadUsers(TRowList* list, bool all, bool invoicingOnly);
  bool LoadMailboxes(TRowList* list, int locationId);
  std::optional<bool> IsMailAddressTaken(const QString& address, int ownId);
  bool AddMailbox(int locationId, TEmailObj& mailbox);
  bool UpdateMailbox(int locationId, TEmailObj& mailbox);
  bool GetMailboxDir(const TEmailObj& mailbox, QString& dir);
  bool DeleteMailbox(int locationId, int mailboxId);
  bool LoadLocationDiscounts(TRowList* list, int locationId);
  bool AddLocationDiscount(int locationId, const TDiscountItem& item);
  bool ClearLocationDiscounts(int locationId);
  bool DeleteLocationDiscount(int discountId);
  // TAccountingExport
  bool LoadActiveClientPids(TRowList* list);
  bool LoadInvoicesForExport(TRowList* list, const QDate& start, const QDate& end);
  bool LoadVatSummary(TRowList* list, const QDate& start, const QDate& end);
  bool LoadPaymentsForLedgerExport(std::vector<std::unique_ptr<TRegramBefiz>>& list, const QDate& start,
                                   const QDate& end);
  bool MarkPaymentsExported(const std::vector<std::unique_ptr<TRegramBefiz>>& rows);
  bool MarkInvoicesExported(const TRowList& rows);
  // TVoipItemisation
  bool LoadVoipClients(QList<int>& clients, int monthCode);
  std::unique_ptr<TVOIPReszletezo> BuildVoipItemisation(int monthCode, int clientId);
  // TReceivables
  bool LoadReceivables(TRowList* list, bool overdueOnly, const QDate& from, const QDate& to,
                       const QString& payModes, int dateKind, int einvoice, const QString& clientGroup);
  bool LoadReceivablesFiltered(TRowList* list, bool storno, const QDate& from, const QDate& to, bool receipts,
                               const QString& payModes, bool normal, bool correction, int dateKind,
                               bool omittedOnly, int einvoice, const QString& clientGroup);
  bool SumReceivables(int& gross, double& net, double& vat, const QDate& from, const QDate& to, int dateKind);
  bool LoadItemSummary(TRowList& list, int dateKind, const QDate& from, const QDate& to);
  bool LoadClientsWithOpenBalance(TRowList* list, const TRowList* clients = nullptr);
  bool LoadPayerIds(TRowList* list);
  bool LoadClientPaymodes(TRowList* list, const TRowList* clients = nullptr);
  bool LoadClientStatusFlags(TRowList* list);
  bool LoadClientsWithOverdueDebt(TRowList* list);
  QDate GetOldestUnpaidInvoiceDate();
  QDate GetNewestUnpaidInvoiceDate();
  bool GetInvoiceOpenAmountOf(int invoiceId, int& open);
  int FindPayerByInvoice(int year, int serial, int invoiceType);
  bool SetInvoiceComment(int invoiceId, const QString& comment);
  bool LoadCashPaymentsByUser(TRowList* list, const QDate& from, const QDate& to);
  bool LoadCashPaymentDetails(TRowList* list, const QDate& from, const QDate& to);
  // TGroupSettlement
  TGroupPayInResult RecordGroupPayIn(const std::vector<std::unique_ptr<TCSVRecord>>& rows,
                                     const TGroupPayInOptions& options);
  // TBankImport
  bool ImportCibStatement(const QString& fileName, std::vector<std::unique_ptr<TCSVRecord>>& result,
                          int& identifiedCount, int& recordCount, int& identifiedAmount, int& totalAmount);
  bool ImportElectraStatement(const QString& fileName, std::vector<std::unique_ptr<TCSVRecord>>& result,
                              int& identifiedCount, int& recordCount, int& identifiedAmount, int& totalAmount);
  bool ImportErsteHisStatement(const QString& fileName, std::vector<std::unique_ptr<TCSVRecord>>& result,
                               int& identifiedCount, int& recordCount, int& identifiedAmount, int& totalAmount);
  bool ImportStatementBytes(TStatementKind kind, const QByteArray& bytes,
                            std::vector<std::unique_ptr<TCSVRecord>>& result, int& identifiedCount,
                            int& recordCount, int& identifiedAmount, int& totalAmount);
  bool LoadOpenTransferInvoices(std::vector<TOpenTransferInvoice>& list);
  void ResolvePaymentReference(TCSVRecord& row);
  bool IgnoreBankRecord(const QString& uniqueId);
  bool AddClientBankAccount(int clientId, const QString& account);
  QStringList FindClientsByBankAccount(const QString& account, bool* ok = nullptr);
  // TStorno
  bool CanStorno(int invoiceId);
  bool StornoInvoice(int serial, int year, int& newId, bool credit, const QString& comment);
  bool StornoInvoiceOf(int invoiceId, int& newId, bool credit, const QString& comment);
  bool LoadPendingStornoInvoices(std::vector<std::unique_ptr<TInvoice>>& list, int webCacheId);
  int FinalizeStornoFromCache(TInvoice& pending);
  // TIncomingInvoice
  int NewIncomingInvoiceId();
  int NewIncomingInvoiceItemId();
  bool SaveIncomingInvoice(const TCachedInvoice& invoice, int& invoiceId, int& voucherId);
  bool LoadIncomingInvoices(TRowList* list, int dateField, const QDate& start, const QDate& end, bool all,
                            int approval);
  bool LoadIncomingInvoiceItems(TCachedInvoice& invoice, int invoiceId);
  bool IncreaseIncomingInvoicePaid(int invoiceId, int amount);
  bool LoadIncomingInvoicePayments(TRowList* list, int invoiceId);
  bool AddIncomingInvoicePayment(int invoiceId, int amount, const QDate& date, const QString& comment);
  bool DeleteIncomingInvoicePayment(int invoiceId, int paymentId);
  bool IncomingInvoiceExists(const QString& number, int supplierId);
  QDate GetOldestUnpaidIncomingInvoiceDate();
  bool ApproveIncomingInvoice(int invoiceId, int mark);
  bool DeleteIncomingInvoice(int invoiceId);
  bool LoadSuppliers(TRowList* list);
  bool LoadSupplierByName(TRowList* list, const QString& name);
  bool AddSupplier(const QString& name, const QString& account, const QString& iban, const QString& swift,
                   const QString& address);
  bool DeleteSupplier(const QString& name);
  bool SetExtraItemPurchasePrice(int itemId, int price);
  bool LoadIncomingInvoiceFiles(TRowList* list, int invoiceId);
  bool GetStoredFilePath(int fileId, QString& path);
  bool UploadIncomingInvoiceFile(TFileObj& file, const QString& localFileName,
                                 const std::function<void(qint64, qint64)>& progress, QObject* owner);
  bool UploadIncomingInvoiceScan(TPicObj& picture, const QImage& image,
                                 const std::function<void(qint64, qint64)>& progress, QObject* owner);
  bool DownloadStoredFile(int fileId, QObject* owner, const std::function<void(qint64, qint64)>& progress,
                          QByteArray& content);
  bool DownloadStoredScanToPicture(int fileId, QObject* owner, const std::function<void(qint64, qint64)>& progress,
                                   QImage& target);
  QImage DownloadStoredScanAsJpeg(int fileId, QObject* owner, const std::function<void(qint64, qint64)>& progress);
  bool LinkFileToIncomingInvoice(const TIncomingDocument& document);
  bool DeleteIncomingInvoiceFile(const TIncomingDocument& document);
  // TCollectionBatches
  int CreateCollectionBatch(const QList<int>& invoiceIds);
  std::unique_ptr<TCsoportosBefizGRP> LoadCollectionBatch(int batchId);
  std::unique_ptr<TCsoportosBefizGRP> LoadCollectionBatchByNumber(int batchNumber, const QDate& answerDate);
  bool LoadAllCollectionBatches(std::vector<std::unique_ptr<TCsoportosBefizGRP>>& list);
  bool MarkCollectionBatchDuplicate(int batchId);
  bool SetCollectionItemFailed(int batchId, int itemNumber, const QString& answerFileId);
  bool ImportDetstaFile(const QString& fileName, std::vector<std::unique_ptr<TCSVRecord>>& result,
                        QString& answerFileId, int& batchNumber, int& identifiedCount, int& recordCount,
                        int& identifiedAmount, int& totalAmount);
  bool ImportDetstaBytes(const QByteArray& bytes, std::vector<std::unique_ptr<TCSVRecord>>& result,
                         QString& answerFileId, int& batchNumber, int& identifiedCount, int& recordCount,
                         int& identifiedAmount, int& totalAmount);
  // TInvoiceCache
  bool SaveCachedInvoice(const TCachedInvoice& invoice, int& newId, int einvoiceMode = -1);
  bool StoreGeneratedInvoices(std::vector<TGeneratedInvoice>& batch);
  bool LoadCachedInvoices(std::vector<std::unique_ptr<TCachedInvoice>>& list, int userId);
  std::unique_ptr<TCachedInvoice> FindCachedInvoice(int cacheId);
  bool LoadCachedInvoiceItems(TCachedInvoice& invoice);
  bool DeleteCachedInvoice(int cacheId);
  bool DeleteCachedInvoiceFull(int cacheId);
  bool ClearInvoiceCache(int userId);
  bool CopyInvoiceToCache(int invoiceId, int& newCacheId);
  int NewCachedInvoice();
  int NewCachedInvoiceItem();
  bool SaveCachedInvoiceItem(int cacheId, const TInvItem& item, int* newItemId = nullptr);
  bool SaveEditedCachedInvoiceItem(int cacheId, const TInvItem& item, int* newItemId = nullptr);
  bool SaveCachedInvoiceExtraItem(int cacheId, const TInvItem& item, int* newItemId = nullptr);
  bool SaveCachedInvoiceComments(const TCachedInvoice& invoice, int cacheId);
  bool UpdateCachedInvoiceHeader(int cacheId, int payMode, const TCachedInvoiceDates& dates);
  bool UpdateCachedInvoicePeriod(int cacheId);
  bool UpdateCachedInvoiceItemDiscount(int itemId, int discountValue, int discountKind);
  bool SetCachedInvoiceAdditionalComment(int cacheId, const QString& text);
  bool SetCachedInvoiceStornoComment(int cacheId, const QString& text);
  bool SetCachedInvoiceHideBalance(int cacheId, int value);
  std::unique_ptr<TCachedInvoice> LoadCachedInvoiceHeader(int cacheId);
  bool DeleteCachedInvoiceExtraItems(int cacheId);
  bool DeleteNegativeCachedInvoiceItems(int cacheId);
  bool DeleteCachedInvoicePackageItems(int cacheId);
  bool HasFixDiscount(int locationId);
  bool LoadOverdueDebts(TRowList* rows);
  // TFinalize
  bool FinalizeInvoice(int cacheId, QList<int>& ids, bool& einvoiceOption1, bool& einvoiceOption2, bool collectAll);
  TIssueOutcome LastIssueOutcome() const;
  const QString& LastSkipReason() const;
  // TFinalizeRun
  TFinalizeSemaphore TakeFinalizeSemaphore();
  bool ReleaseFinalizeSemaphore();
  bool FinalizePreparedInvoices(const QList<int>& cacheIds, TFinalizeRunResult& result,
                                const std::function<bool(int index, int count)>& next = {});
  bool MakeRestorePoint(const QString& comment, int scheme);
  // TPaymentTransfers
  bool IsPaymentTransferable(int paymentId);
  int TransferPayment(int paymentId, int amount, const QString& comment);
  bool BookWaitingTransfer(int transferId, int invoiceId, int& paymentId);
  bool BookCorrectionPayment(int correctedInvoiceId, int correctionInvoiceId);
  // TOverpayments
  bool LoadOverpayments(TRowList* list, int clientId);
  bool SetOverpaymentUsed(int overpaymentId, int used);
  bool DistributeOverpayment(int overpaymentId, int amount, QStringList& lines, int payMode, const QDate& date);
  bool DistributeClientOverpayments(int clientId, QStringList& lines);
  bool CreditPaymentToInvoices(int paymentId, int amount);
  bool PayOutOverpaymentCash(int overpaymentId, int& receiptId, int amount);
  bool RecordOverpaymentPayout(int overpaymentId, int amount, const QString& kind, const QString& documentNumber,
                               const QDate& bookingDate, const QString& comment);
  bool CloneOverpayment(int overpaymentId);
  bool UpdateOverpayment(int overpaymentId, int value, int creditable, int paymentId);
  bool DeleteOverpayment(int overpaymentId);
  bool GetClientBrought(int& amount, int clientId);
  bool SetClientBrought(int amount, int clientId);
  bool LoadUnpaidForMultiCheque(TRowList* list);
  // TPayments
  bool RecordPayment(int serial, int year, int& paymentId, int amount, bool cash, bool automatic,
                     const QString& comment, const QString& uniqueId, const QDate& paymentDate,
                     const QDate& arrivalDate, const QString& documentNumber, int overpaymentId, int payMode,
                     bool returnId);
  bool RecordPaymentOf(int invoiceId, int& paymentId, int amount, bool cash, bool automatic, const QString& comment,
                       const QString& uniqueId, const QDate& paymentDate, const QDate& arrivalDate,
                       const QString& documentNumber, int overpaymentId, int payMode, bool returnId);
  bool LoadInvoicePayIn(int serial, int year, std::unique_ptr<TInvoicePayIn>& invoice);
  void SendPaymentNotice(int payerId, int serial, int year, int amount, int overpayment, int remainingDebt,
                         const QString& clientName, const QDate& date);
  bool IsInvoiceStornoed(int invoiceId);
  bool RecalcInvoicePaidAmount(int invoiceId);
  bool CanRollBackPayment(int paymentId);
  bool RollBackPayment(int paymentId);
  bool ForceRollBackPayment(int paymentId);
  bool RepairPaymentLinks();
  // TCashReceipts
  int NextCashOutReceiptNumber();
  // TIssuedInvoices
  bool LoadInvoice(TInvoice& invoice, int invoiceId);
  bool LoadInvoiceItems(TInvoice& invoice);
  bool LoadClientInvoices(std::vector<std::unique_ptr<TInvoice>>& list, int payerId, int kind);
  bool IncrementInvoicePrintCount(TInvoice& invoice);
  bool CheckPrintCount(const TInvoice& invoice, int expected);
  bool IsInvoiceCorrected(int invoiceId);
  bool SetCoverSheetPrinted(const TInvoice& invoice);
  bool GetReceiptContractNumber(int documentId, QString& text);
  std::optional<int> GetDaysSinceServiceDate(int invoiceId);
  // TMailQueue
  bool QueueMail(const TErrorReport& report);
  bool GetDefaultSender(QString& address);
  bool GetUserEmail(QString& address);
  bool LoadInvoiceEmails(int payerId, int serial, int year, QStringList& list);
  bool LoadInvoiceEmailsOf(int payerId, int locationId, QStringList& list);
  bool LoadLocationEmails(int clientId, int locationId, QStringList& list);
  bool LoadClientEmails(int clientId, QStringList& list);
  bool LoadAdminEmails(QStringList& list);
  bool SetClientEmail(int clientId, const QString& address);
  bool GetPortalLogin(int year, int serial, int payerId, QString& login, QString& password);
  bool SendEInvoiceNotice(int payerId, int serial, int year, int sum, int amountToSettle, const QDate& issueDate,
                          const QDate& dueDate);
  bool SendEInvoiceTestMail();
  // TRestrictionData
  bool SetLocationOption(int locationId, const QString& column, const QString& logText, const QString& value);
  bool ExtendGracePeriod(int locationId, double date);
  bool LoadOverdueLocations(TRowList* list);
  bool RestrictLocation(int locationId);
  bool LoadRestrictedLocationsWithoutDebt(TRowList* list);
  bool ReactivateLocations(const QStringList& contractNumbers, QStringList* failed = nullptr);
  // TBillableLocations
  bool LoadBillableLocations(QList<int>& locations, QList<int>& pastLoyalty, int clientGroupId);
  int GetPayRateMonths(int locationId);
  bool GetLocationBillingMode(int locationId, int& payMode, int& monthsPerInvoice, int& einvoiceMode);
  bool LoadContractDurations(QStringList& list);
  bool LoadInvoicedPeriods(TRowList* rows);
  bool LoadAllLocationsBrief(TRowList* rows);
  bool IsTodayWithin(double from, double to) const;
  double GetInvoiceIssueDate(int invoiceId);
  // TItemBuilders
  bool IsPaidStaticIP(const QString& ipAddress);
  void AddExtraServiceItems(TCachedInvoice& invoice);
  void AddOneOffItems(TCachedInvoice& invoice);
  void AddLateFeeItems(TCachedInvoice& invoice);
  void ApplyDiscounts(TCachedInvoice& invoice, bool multiMonth);
  void AddPaymentModeItems(TCachedInvoice& invoice, int payMode, bool standardVat, bool fractionalMonths,
                           int monthsPerInvoice, int einvoiceMode);
  void LimitModeDiscountItems(TCachedInvoice& invoice);
  int GetInvoicePackageId(int invoiceId, int defaultPackage, int locationId);
  // TItemPipeline
  bool BuildCachedInvoice(std::unique_ptr<TCachedInvoice>& invoice, int locationId, bool installation);
  bool AdjustOverlappingPeriods(TCachedInvoice& invoice);
  bool MergeInvoicesOfPayers(std::vector<std::unique_ptr<TCachedInvoice>>& invoices);
  bool ClearEuPartnerVat(int cacheId);
  // TFinalisation
  int CheckTaxNumber(int clientId);
  bool LoadPreparedInvoices(QList<int>& ids, int userId);
  bool IsFinalizeIdle();
  bool LoadPrintQueue(TRowList* list, bool reprint, int sortKind, int userId, int limit);

  // TClientData
  bool LoadClients(TRowList* list, bool all, bool withContracts, bool supplier, const QString& searchText,
                   bool search, int clientId = 0);
  int NewClient();
  int NextClientPid(int clientId = 0);
  bool UpdateClient(int clientId, const TClientFields& fields);
  bool DeleteClient(int clientId);
  bool CanDeleteClient(int clientId);
  int NewSupplierClient();
  bool SaveSupplierClient(int clientId, const TClientFields& fields);
  bool SaveClientBilling(int clientId, const TClientBilling& billing);
  bool LoadLocations(TRowList* list, int billingFilter, const QString& searchText, bool search);
  int NewLocation(int clientId);
  bool UpdateLocation(int locationId, const TLocationFields& fields);
  bool IsLocationChangedSince(int locationId, double moment);
  bool SaveLocationBilling(int locationId, const TLocationBilling& billing);
  bool LoadClientLocationsForInvoice(TRowList* list, int clientId);
  bool DownloadContractPdf(int locationId, const QString& fileName);
  bool NotifyChange(const QString& notice);
  bool LoadCities(TRowList* list);
  int NewCity();
  bool UpdateCity(const QString& zip, const QString& name, int cityId);
  bool DeleteCity(int cityId);
  bool CanDeleteCity(int cityId);
  bool CityExists(const QString& name, const QString& zip);
  // TAdminData
  bool AddRestorePoint(const QString& comment);
  bool AddRestorePointLegacy(const QString& comment);
  bool RestoreToPoint(int restorePointId);
  bool LoadRestorePoints(TRowList* list);
  // The core's connect step: the administration data's release news.
  void InitReleaseNews() override;
  void InsertNews(const QString& resourceName, const QString& header, const QString& version);
  TRowList LoadNews(int userId, bool& somethingNew);
  void FormatNewsList(const TRowList& list, QString& html) const;
  bool SetNewsState(bool closed, const TRowList& list);
  bool LoadBugs(TRowList* list, bool all);
  int NewBug();
  bool UpdateBug(int statusCode, const QString& message, int bugId);
  bool LoadCoreFileNames(QStringList& list);
  bool DeleteAllInvoices();

 private:
  struct TUnits;
  std::unique_ptr<TUnits> FUnits;
};

// The main window's handler, registered at start-up; null before that.
TMySQLHandler* SharedHandler();
void SetSharedHandler(TMySQLHandler* handler);

}  // namespace ledvik
