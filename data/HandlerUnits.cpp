// The handler's accessors of its composed units and its forwards to them.
#include "data/HandlerUnits.h"

namespace ledvik {

TDataContext& TMySQLHandler::DataContext() const { return FUnits->context; }
TOperatorLog& TMySQLHandler::OperatorLog() const { return FUnits->operatorLog; }
TAccountRepairs& TMySQLHandler::AccountRepairs() const { return FUnits->accountRepairs; }
TChequeCodes& TMySQLHandler::ChequeCodes() const { return FUnits->chequeCodes; }
TNetworkData& TMySQLHandler::NetworkData() const { return FUnits->networkData; }
TAccountPage& TMySQLHandler::AccountPage() const { return FUnits->accountPage; }
TAccountingExport& TMySQLHandler::AccountingExport() const { return FUnits->accountingExport; }
TVoipItemisation& TMySQLHandler::VoipItemisation() const { return FUnits->voipItemisation; }
TReceivables& TMySQLHandler::Receivables() const { return FUnits->receivables; }
TGroupSettlement& TMySQLHandler::GroupSettlement() const { return FUnits->groupSettlement; }
TBankImport& TMySQLHandler::BankImport() const { return FUnits->bankImport; }
TIncomingInvoice& TMySQLHandler::IncomingInvoice() const { return FUnits->incomingInvoice; }
TStorno& TMySQLHandler::Storno() const { return FUnits->storno; }
TCollectionBatches& TMySQLHandler::CollectionBatches() const { return FUnits->collectionBatches; }
TInvoiceCache& TMySQLHandler::InvoiceCache() const { return FUnits->invoiceCache; }
TFinalize& TMySQLHandler::Finalize() const { return FUnits->finalize; }
TFinalizeRun& TMySQLHandler::FinalizeRun() const { return FUnits->finalizeRun; }
TIssuedInvoices& TMySQLHandler::IssuedInvoices() const { return FUnits->issuedInvoices; }
TCashReceipts& TMySQLHandler::CashReceipts() const { return FUnits->cashReceipts; }
TMailQueue& TMySQLHandler::MailQueue() const { return FUnits->mailQueue; }
TRestrictionData& TMySQLHandler::RestrictionData() const { return FUnits->restrictionData; }
TPayments& TMySQLHandler::Payments() const { return FUnits->payments; }
TOverpayments& TMySQLHandler::Overpayments() const { return FUnits->overpayments; }
TPaymentTransfers& TMySQLHandler::PaymentTransfers() const { return FUnits->paymentTransfers; }
TBillingContext& TMySQLHandler::BillingContext() const { return FUnits->billingContext; }
TBillableLocations& TMySQLHandler::BillableLocations() const { return FUnits->billableLocations; }
TItemBuilders& TMySQLHandler::ItemBuilders() const { return FUnits->itemBuilders; }
TItemPipeline& TMySQLHandler::ItemPipeline() const { return FUnits->itemPipeline; }
TFinalisation& TMySQLHandler::Finalisation() const { return FUnits->finalisation; }
TClientData& TMySQLHandler::ClientData() const { return FUnits->clientData; }
TAdminData& TMySQLHandler::AdminData() const { return FUnits->adminData; }

bool TMySQLHandler::SaveInvoiceRawFields(int invoiceId, int paidIn, int toSettle, int printCount, int payMode) {
  return AccountRepairs().SaveInvoiceRawFields(invoiceId, paidIn, toSettle, printCount, payMode);
}
bool TMySQLHandler::FindCorrectedInvoiceId(int serial, int year, int companyId, int& invoiceId) {
  return AccountRepairs().FindCorrectedInvoiceId(serial, year, companyId, invoiceId);
}
bool TMySQLHandler::LoadCrossCheckPaymentSums(int payerId, QHash<int, int>& sums) {
  return AccountRepairs().LoadCrossCheckPaymentSums(payerId, sums);
}

bool TMySQLHandler::MakeInvoiceQrCode(TInvoice& invoice) { return ChequeCodes().MakeInvoiceQrCode(invoice); }
int TMySQLHandler::NextTC51Counter(int recordedId) { return ChequeCodes().NextTC51Counter(recordedId); }
int TMySQLHandler::MakeCombinedChequeQr(TInvoice* first, TInvoice* second, int groupReference, int amount) {
  return ChequeCodes().MakeCombinedChequeQr(first, second, groupReference, amount);
}
int TMySQLHandler::MakeCombinedCheque(const TInvoice* first, const TInvoice* second, int groupReference,
                                      int amount) {
  return ChequeCodes().MakeCombinedCheque(first, second, groupReference, amount);
}
bool TMySQLHandler::WriteTc51Files() { return ChequeCodes().WriteTc51Files(); }

bool TMySQLHandler::LoadNASList(TRowList* list, bool all) { return NetworkData().LoadNASList(list, all); }
bool TMySQLHandler::GetNASNetwork(TRowList* list, int nasId) { return NetworkData().GetNASNetwork(list, nasId); }
bool TMySQLHandler::LoadUsers(TRowList* list, bool all, bool invoicingOnly) {
  return NetworkData().LoadUsers(list, all, invoicingOnly);
}
bool TMySQLHandler::LoadMailboxes(TRowList* list, int locationId) {
  return NetworkData().LoadMailboxes(list, locationId);
}
std::optional<bool> TMySQLHandler::IsMailAddressTaken(const QString& address, int ownId) {
  return NetworkData().IsMailAddressTaken(address, ownId);
}
bool TMySQLHandler::AddMailbox(int locationId, TEmailObj& mailbox) {
  return NetworkData().AddMailbox(locationId, mailbox);
}
bool TMySQLHandler::UpdateMailbox(int locationId, TEmailObj& mailbox) {
  return NetworkData().UpdateMailbox(locationId, mailbox);
}
bool TMySQLHandler::GetMailboxDir(const TEmailObj& mailbox, QString& dir) {
  return NetworkData().GetMailboxDir(mailbox, dir);
}
bool TMySQLHandler::DeleteMailbox(int locationId, int mailboxId) {
  return NetworkData().DeleteMailbox(locationId, mailboxId);
}
bool TMySQLHandler::LoadLocationDiscounts(TRowList* list, int locationId) {
  return NetworkData().LoadLocationDiscounts(list, locationId);
}
bool TMySQLHandler::AddLocationDiscount(int locationId, const TDiscountItem& item) {
  return NetworkData().AddLocationDiscount(locationId, item);
}
bool TMySQLHandler::ClearLocationDiscounts(int locationId) { return NetworkData().ClearLocationDiscounts(locationId); }
bool TMySQLHandler::DeleteLocationDiscount(int discountId) { return NetworkData().DeleteLocationDiscount(discountId); }

bool TMySQLHandler::LoadActiveClientPids(TRowList* list) { return AccountingExport().LoadActiveClientPids(list); }
bool TMySQLHandler::LoadInvoicesForExport(TRowList* list, const QDate& start, const QDate& end) {
  return AccountingExport().LoadInvoicesForExport(list, start, end);
}
bool TMySQLHandler::LoadVatSummary(TRowList* list, const QDate& start, const QDate& end) {
  return AccountingExport().LoadVatSummary(list, start, end);
}
bool TMySQLHandler::LoadPaymentsForLedgerExport(TRegramBefizList& list, const QDate& start, const QDate& end) {
  return AccountingExport().LoadPaymentsForLedgerExport(list, start, end);
}
bool TMySQLHandler::MarkPaymentsExported(const TRegramBefizList& rows) {
  return AccountingExport().MarkPaymentsExported(rows);
}
bool TMySQLHandler::MarkInvoicesExported(const TRowList& rows) { return AccountingExport().MarkInvoicesExported(rows); }

bool TMySQLHandler::LoadVoipClients(QList<int>& clients, int monthCode) {
  return VoipItemisation().LoadVoipClients(clients, monthCode);
}
std::unique_ptr<TVOIPReszletezo> TMySQLHandler::BuildVoipItemisation(int monthCode, int clientId) {
  return VoipItemisation().BuildVoipItemisation(monthCode, clientId);
}

bool TMySQLHandler::LoadReceivables(TRowList* list, bool overdueOnly, const QDate& from, const QDate& to,
                                    const QString& payModes, int dateKind, int einvoice, const QString& clientGroup) {
  return Receivables().LoadReceivables(list, overdueOnly, from, to, payModes, dateKind, einvoice, clientGroup);
}
bool TMySQLHandler::LoadReceivablesFiltered(TRowList* list, bool storno, const QDate& from, const QDate& to,
                                            bool receipts, const QString& payModes, bool normal, bool correction,
                                            int dateKind, bool omittedOnly, int einvoice,
                                            const QString& clientGroup) {
  return Receivables().LoadReceivablesFiltered(list, storno, from, to, receipts, payModes, normal, correction,
                                               dateKind, omittedOnly, einvoice, clientGroup);
}
bool TMySQLHandler::SumReceivables(int& gross, double& net, double& vat, const QDate& from, const QDate& to,
                                   int dateKind) {
  return Receivables().SumReceivables(gross, net, vat, from, to, dateKind);
}
bool TMySQLHandler::LoadItemSummary(TRowList& list, int dateKind, const QDate& from, const QDate& to) {
  return Receivables().LoadItemSummary(list, dateKind, from, to);
}
bool TMySQLHandler::LoadClientsWithOpenBalance(TRowList* list, const TRowList* clients) {
  return Receivables().LoadClientsWithOpenBalance(list, clients);
}
bool TMySQLHandler::LoadPayerIds(TRowList* list) { return Receivables().LoadPayerIds(list); }
bool TMySQLHandler::LoadClientPaymodes(TRowList* list, const TRowList* clients) {
  return Receivables().LoadClientPaymodes(list, clients);
}
bool TMySQLHandler::LoadClientStatusFlags(TRowList* list) { return Receivables().LoadClientStatusFlags(list); }
bool TMySQLHandler::LoadClientsWithOverdueDebt(TRowList* list) {
  return Receivables().LoadClientsWithOverdueDebt(list);
}
QDate TMySQLHandler::GetOldestUnpaidInvoiceDate() { return Receivables().GetOldestUnpaidInvoiceDate(); }
QDate TMySQLHandler::GetNewestUnpaidInvoiceDate() { return Receivables().GetNewestUnpaidInvoiceDate(); }
bool TMySQLHandler::GetInvoiceOpenAmountOf(int invoiceId, int& open) {
  return Receivables().GetInvoiceOpenAmountOf(invoiceId, open);
}
int TMySQLHandler::FindPayerByInvoice(int year, int serial, int invoiceType) {
  return Receivables().FindPayerByInvoice(year, serial, invoiceType);
}
bool TMySQLHandler::SetInvoiceComment(int invoiceId, const QString& comment) {
  return Receivables().SetInvoiceComment(invoiceId, comment);
}
bool TMySQLHandler::LoadCashPaymentsByUser(TRowList* list, const QDate& from, const QDate& to) {
  return Receivables().LoadCashPaymentsByUser(list, from, to);
}
bool TMySQLHandler::LoadCashPaymentDetails(TRowList* list, const QDate& from, const QDate& to) {
  return Receivables().LoadCashPaymentDetails(list, from, to);
}

TGroupPayInResult TMySQLHandler::RecordGroupPayIn(const TCSVRecordList& rows, const TGroupPayInOptions& options) {
  return GroupSettlement().RecordGroupPayIn(rows, options);
}

bool TMySQLHandler::ImportCibStatement(const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                                       int& recordCount, int& identifiedAmount, int& totalAmount) {
  return BankImport().ImportCibStatement(fileName, result, identifiedCount, recordCount, identifiedAmount,
                                         totalAmount);
}
bool TMySQLHandler::ImportElectraStatement(const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                                           int& recordCount, int& identifiedAmount, int& totalAmount) {
  return BankImport().ImportElectraStatement(fileName, result, identifiedCount, recordCount, identifiedAmount,
                                             totalAmount);
}
bool TMySQLHandler::ImportErsteHisStatement(const QString& fileName, TCSVRecordList& result, int& identifiedCount,
                                            int& recordCount, int& identifiedAmount, int& totalAmount) {
  return BankImport().ImportErsteHisStatement(fileName, result, identifiedCount, recordCount, identifiedAmount,
                                              totalAmount);
}
bool TMySQLHandler::ImportStatementBytes(TStatementKind kind, const QByteArray& bytes, TCSVRecordList& result,
                                         int& identifiedCount, int& recordCount, int& identifiedAmount,
                                         int& totalAmount) {
  return BankImport().ImportStatementBytes(kind, bytes, result, identifiedCount, recordCount, identifiedAmount,
                                           totalAmount);
}
bool TMySQLHandler::LoadOpenTransferInvoices(std::vector<TOpenTransferInvoice>& list) {
  return BankImport().LoadOpenTransferInvoices(list);
}
void TMySQLHandler::ResolvePaymentReference(TCSVRecord& row) { BankImport().ResolvePaymentReference(row); }
bool TMySQLHandler::IgnoreBankRecord(const QString& uniqueId) { return BankImport().IgnoreBankRecord(uniqueId); }
bool TMySQLHandler::AddClientBankAccount(int clientId, const QString& account) {
  return BankImport().AddClientBankAccount(clientId, account);
}
QStringList TMySQLHandler::FindClientsByBankAccount(const QString& account, bool* ok) {
  return BankImport().FindClientsByBankAccount(account, ok);
}

bool TMySQLHandler::CanStorno(int invoiceId) { return Storno().CanStorno(invoiceId); }
bool TMySQLHandler::StornoInvoice(int serial, int year, int& newId, bool credit, const QString& comment) {
  return Storno().StornoInvoice(serial, year, newId, credit, comment);
}
bool TMySQLHandler::StornoInvoiceOf(int invoiceId, int& newId, bool credit, const QString& comment) {
  return Storno().StornoInvoiceOf(invoiceId, newId, credit, comment);
}
bool TMySQLHandler::LoadPendingStornoInvoices(std::vector<std::unique_ptr<TInvoice>>& list, int webCacheId) {
  return Storno().LoadPendingStornoInvoices(list, webCacheId);
}
int TMySQLHandler::FinalizeStornoFromCache(TInvoice& pending) { return Storno().FinalizeStornoFromCache(pending); }

int TMySQLHandler::NewIncomingInvoiceId() { return IncomingInvoice().NewIncomingInvoiceId(); }
int TMySQLHandler::NewIncomingInvoiceItemId() { return IncomingInvoice().NewIncomingInvoiceItemId(); }
bool TMySQLHandler::SaveIncomingInvoice(const TCachedInvoice& invoice, int& invoiceId, int& voucherId) {
  return IncomingInvoice().SaveIncomingInvoice(invoice, invoiceId, voucherId);
}
bool TMySQLHandler::LoadIncomingInvoices(TRowList* list, int dateField, const QDate& start, const QDate& end,
                                         bool all, int approval) {
  return IncomingInvoice().LoadIncomingInvoices(list, dateField, start, end, all, approval);
}
bool TMySQLHandler::LoadIncomingInvoiceItems(TCachedInvoice& invoice, int invoiceId) {
  return IncomingInvoice().LoadIncomingInvoiceItems(invoice, invoiceId);
}
bool TMySQLHandler::IncreaseIncomingInvoicePaid(int invoiceId, int amount) {
  return IncomingInvoice().IncreaseIncomingInvoicePaid(invoiceId, amount);
}
bool TMySQLHandler::LoadIncomingInvoicePayments(TRowList* list, int invoiceId) {
  return IncomingInvoice().LoadIncomingInvoicePayments(list, invoiceId);
}
bool TMySQLHandler::AddIncomingInvoicePayment(int invoiceId, int amount, const QDate& date, const QString& comment) {
  return IncomingInvoice().AddIncomingInvoicePayment(invoiceId, amount, date, comment);
}
bool TMySQLHandler::DeleteIncomingInvoicePayment(int invoiceId, int paymentId) {
  return IncomingInvoice().DeleteIncomingInvoicePayment(invoiceId, paymentId);
}
bool TMySQLHandler::IncomingInvoiceExists(const QString& number, int supplierId) {
  return IncomingInvoice().IncomingInvoiceExists(number, supplierId);
}
QDate TMySQLHandler::GetOldestUnpaidIncomingInvoiceDate() {
  return IncomingInvoice().GetOldestUnpaidIncomingInvoiceDate();
}
bool TMySQLHandler::ApproveIncomingInvoice(int invoiceId, int mark) {
  return IncomingInvoice().ApproveIncomingInvoice(invoiceId, mark);
}
bool TMySQLHandler::DeleteIncomingInvoice(int invoiceId) { return IncomingInvoice().DeleteIncomingInvoice(invoiceId); }
bool TMySQLHandler::LoadSuppliers(TRowList* list) { return IncomingInvoice().LoadSuppliers(list); }
bool TMySQLHandler::LoadSupplierByName(TRowList* list, const QString& name) {
  return IncomingInvoice().LoadSupplierByName(list, name);
}
bool TMySQLHandler::AddSupplier(const QString& name, const QString& account, const QString& iban,
                                const QString& swift, const QString& address) {
  return IncomingInvoice().AddSupplier(name, account, iban, swift, address);
}
bool TMySQLHandler::DeleteSupplier(const QString& name) { return IncomingInvoice().DeleteSupplier(name); }
bool TMySQLHandler::SetExtraItemPurchasePrice(int itemId, int price) {
  return IncomingInvoice().SetExtraItemPurchasePrice(itemId, price);
}
bool TMySQLHandler::LoadIncomingInvoiceFiles(TRowList* list, int invoiceId) {
  return IncomingInvoice().LoadIncomingInvoiceFiles(list, invoiceId);
}
bool TMySQLHandler::GetStoredFilePath(int fileId, QString& path) {
  return IncomingInvoice().GetStoredFilePath(fileId, path);
}
bool TMySQLHandler::UploadIncomingInvoiceFile(TFileObj& file, const QString& localFileName,
                                              const TTransferProgress& progress, QObject* owner) {
  return IncomingInvoice().UploadIncomingInvoiceFile(file, localFileName, progress, owner);
}
bool TMySQLHandler::UploadIncomingInvoiceScan(TPicObj& picture, const QImage& image,
                                              const TTransferProgress& progress, QObject* owner) {
  return IncomingInvoice().UploadIncomingInvoiceScan(picture, image, progress, owner);
}
bool TMySQLHandler::DownloadStoredFile(int fileId, QObject* owner, const TTransferProgress& progress,
                                       QByteArray& content) {
  return IncomingInvoice().DownloadStoredFile(fileId, owner, progress, content);
}
bool TMySQLHandler::DownloadStoredScanToPicture(int fileId, QObject* owner, const TTransferProgress& progress,
                                                QImage& target) {
  return IncomingInvoice().DownloadStoredScanToPicture(fileId, owner, progress, target);
}
QImage TMySQLHandler::DownloadStoredScanAsJpeg(int fileId, QObject* owner, const TTransferProgress& progress) {
  return IncomingInvoice().DownloadStoredScanAsJpeg(fileId, owner, progress);
}
bool TMySQLHandler::LinkFileToIncomingInvoice(const TIncomingDocument& document) {
  return IncomingInvoice().LinkFileToIncomingInvoice(document);
}
bool TMySQLHandler::DeleteIncomingInvoiceFile(const TIncomingDocument& document) {
  return IncomingInvoice().DeleteIncomingInvoiceFile(document);
}

int TMySQLHandler::CreateCollectionBatch(const QList<int>& invoiceIds) {
  return CollectionBatches().CreateCollectionBatch(invoiceIds);
}
std::unique_ptr<TCsoportosBefizGRP> TMySQLHandler::LoadCollectionBatch(int batchId) {
  return CollectionBatches().LoadCollectionBatch(batchId);
}
std::unique_ptr<TCsoportosBefizGRP> TMySQLHandler::LoadCollectionBatchByNumber(int batchNumber,
                                                                               const QDate& answerDate) {
  return CollectionBatches().LoadCollectionBatchByNumber(batchNumber, answerDate);
}
bool TMySQLHandler::LoadAllCollectionBatches(TCollectionBatchList& list) {
  return CollectionBatches().LoadAllCollectionBatches(list);
}
bool TMySQLHandler::MarkCollectionBatchDuplicate(int batchId) {
  return CollectionBatches().MarkCollectionBatchDuplicate(batchId);
}
bool TMySQLHandler::SetCollectionItemFailed(int batchId, int itemNumber, const QString& answerFileId) {
  return CollectionBatches().SetCollectionItemFailed(batchId, itemNumber, answerFileId);
}
bool TMySQLHandler::ImportDetstaFile(const QString& fileName, TCSVRecordList& result, QString& answerFileId,
                                     int& batchNumber, int& identifiedCount, int& recordCount, int& identifiedAmount,
                                     int& totalAmount) {
  return CollectionBatches().ImportDetstaFile(fileName, result, answerFileId, batchNumber, identifiedCount,
                                              recordCount, identifiedAmount, totalAmount);
}
bool TMySQLHandler::ImportDetstaBytes(const QByteArray& bytes, TCSVRecordList& result, QString& answerFileId,
                                      int& batchNumber, int& identifiedCount, int& recordCount,
                                      int& identifiedAmount, int& totalAmount) {
  return CollectionBatches().ImportDetstaBytes(bytes, result, answerFileId, batchNumber, identifiedCount,
                                               recordCount, identifiedAmount, totalAmount);
}
bool TMySQLHandler::SaveCachedInvoice(const TCachedInvoice& invoice, int& newId, int einvoiceMode) {
  return InvoiceCache().SaveCachedInvoice(invoice, newId, einvoiceMode);
}
bool TMySQLHandler::StoreGeneratedInvoices(std::vector<TGeneratedInvoice>& batch) {
  return InvoiceCache().StoreGeneratedInvoices(batch);
}
bool TMySQLHandler::LoadCachedInvoices(std::vector<std::unique_ptr<TCachedInvoice>>& list, int userId) {
  return InvoiceCache().LoadCachedInvoices(list, userId);
}
std::unique_ptr<TCachedInvoice> TMySQLHandler::FindCachedInvoice(int cacheId) {
  return InvoiceCache().FindCachedInvoice(cacheId);
}
bool TMySQLHandler::LoadCachedInvoiceItems(TCachedInvoice& invoice) {
  return InvoiceCache().LoadCachedInvoiceItems(invoice);
}
bool TMySQLHandler::DeleteCachedInvoice(int cacheId) { return InvoiceCache().DeleteCachedInvoice(cacheId); }
bool TMySQLHandler::DeleteCachedInvoiceFull(int cacheId) { return InvoiceCache().DeleteCachedInvoiceFull(cacheId); }
bool TMySQLHandler::ClearInvoiceCache(int userId) { return InvoiceCache().ClearInvoiceCache(userId); }
bool TMySQLHandler::CopyInvoiceToCache(int invoiceId, int& newCacheId) {
  return InvoiceCache().CopyInvoiceToCache(invoiceId, newCacheId);
}
int TMySQLHandler::NewCachedInvoice() { return InvoiceCache().NewCachedInvoice(); }
int TMySQLHandler::NewCachedInvoiceItem() { return InvoiceCache().NewCachedInvoiceItem(); }
bool TMySQLHandler::SaveCachedInvoiceItem(int cacheId, const TInvItem& item, int* newItemId) {
  return InvoiceCache().SaveCachedInvoiceItem(cacheId, item, newItemId);
}
bool TMySQLHandler::SaveEditedCachedInvoiceItem(int cacheId, const TInvItem& item, int* newItemId) {
  return InvoiceCache().SaveEditedCachedInvoiceItem(cacheId, item, newItemId);
}
bool TMySQLHandler::SaveCachedInvoiceExtraItem(int cacheId, const TInvItem& item, int* newItemId) {
  return InvoiceCache().SaveCachedInvoiceExtraItem(cacheId, item, newItemId);
}
bool TMySQLHandler::SaveCachedInvoiceComments(const TCachedInvoice& invoice, int cacheId) {
  return InvoiceCache().SaveCachedInvoiceComments(invoice, cacheId);
}
bool TMySQLHandler::UpdateCachedInvoiceHeader(int cacheId, int payMode, const TCachedInvoiceDates& dates) {
  return InvoiceCache().UpdateCachedInvoiceHeader(cacheId, payMode, dates);
}
bool TMySQLHandler::UpdateCachedInvoicePeriod(int cacheId) { return InvoiceCache().UpdateCachedInvoicePeriod(cacheId); }
bool TMySQLHandler::UpdateCachedInvoiceItemDiscount(int itemId, int discountValue, int discountKind) {
  return InvoiceCache().UpdateCachedInvoiceItemDiscount(itemId, discountValue, discountKind);
}
bool TMySQLHandler::SetCachedInvoiceAdditionalComment(int cacheId, const QString& text) {
  return InvoiceCache().SetCachedInvoiceAdditionalComment(cacheId, text);
}
bool TMySQLHandler::SetCachedInvoiceStornoComment(int cacheId, const QString& text) {
  return InvoiceCache().SetCachedInvoiceStornoComment(cacheId, text);
}
bool TMySQLHandler::SetCachedInvoiceHideBalance(int cacheId, int value) {
  return InvoiceCache().SetCachedInvoiceHideBalance(cacheId, value);
}
std::unique_ptr<TCachedInvoice> TMySQLHandler::LoadCachedInvoiceHeader(int cacheId) {
  return InvoiceCache().LoadCachedInvoiceHeader(cacheId);
}
bool TMySQLHandler::DeleteCachedInvoiceExtraItems(int cacheId) {
  return InvoiceCache().DeleteCachedInvoiceExtraItems(cacheId);
}
bool TMySQLHandler::DeleteNegativeCachedInvoiceItems(int cacheId) {
  return InvoiceCache().DeleteNegativeCachedInvoiceItems(cacheId);
}
bool TMySQLHandler::DeleteCachedInvoicePackageItems(int cacheId) {
  return InvoiceCache().DeleteCachedInvoicePackageItems(cacheId);
}
bool TMySQLHandler::HasFixDiscount(int locationId) { return InvoiceCache().HasFixDiscount(locationId); }
bool TMySQLHandler::LoadOverdueDebts(TRowList* rows) { return InvoiceCache().LoadOverdueDebts(rows); }

bool TMySQLHandler::FinalizeInvoice(int cacheId, QList<int>& ids, bool& einvoiceOption1, bool& einvoiceOption2,
                                    bool collectAll) {
  return Finalize().FinalizeInvoice(cacheId, ids, einvoiceOption1, einvoiceOption2, collectAll);
}
TIssueOutcome TMySQLHandler::LastIssueOutcome() const { return Finalize().LastIssueOutcome(); }
const QString& TMySQLHandler::LastSkipReason() const { return Finalize().LastSkipReason(); }

TFinalizeSemaphore TMySQLHandler::TakeFinalizeSemaphore() { return FinalizeRun().TakeFinalizeSemaphore(); }
bool TMySQLHandler::ReleaseFinalizeSemaphore() { return FinalizeRun().ReleaseFinalizeSemaphore(); }
bool TMySQLHandler::FinalizePreparedInvoices(const QList<int>& cacheIds, TFinalizeRunResult& result,
                                             const std::function<bool(int, int)>& next) {
  return FinalizeRun().FinalizePreparedInvoices(cacheIds, result, next);
}
bool TMySQLHandler::MakeRestorePoint(const QString& comment, int scheme) {
  return FinalizeRun().MakeRestorePoint(comment, scheme);
}

bool TMySQLHandler::IsPaymentTransferable(int paymentId) { return PaymentTransfers().IsPaymentTransferable(paymentId); }
int TMySQLHandler::TransferPayment(int paymentId, int amount, const QString& comment) {
  return PaymentTransfers().TransferPayment(paymentId, amount, comment);
}
bool TMySQLHandler::BookWaitingTransfer(int transferId, int invoiceId, int& paymentId) {
  return PaymentTransfers().BookWaitingTransfer(transferId, invoiceId, paymentId);
}
bool TMySQLHandler::BookCorrectionPayment(int correctedInvoiceId, int correctionInvoiceId) {
  return PaymentTransfers().BookCorrectionPayment(correctedInvoiceId, correctionInvoiceId);
}

bool TMySQLHandler::LoadOverpayments(TRowList* list, int clientId) {
  return Overpayments().LoadOverpayments(list, clientId);
}
bool TMySQLHandler::SetOverpaymentUsed(int overpaymentId, int used) {
  return Overpayments().SetOverpaymentUsed(overpaymentId, used);
}
bool TMySQLHandler::DistributeOverpayment(int overpaymentId, int amount, QStringList& lines, int payMode,
                                          const QDate& date) {
  return Overpayments().DistributeOverpayment(overpaymentId, amount, lines, payMode, date);
}
bool TMySQLHandler::DistributeClientOverpayments(int clientId, QStringList& lines) {
  return Overpayments().DistributeClientOverpayments(clientId, lines);
}
bool TMySQLHandler::CreditPaymentToInvoices(int paymentId, int amount) {
  return Overpayments().CreditPaymentToInvoices(paymentId, amount);
}
bool TMySQLHandler::PayOutOverpaymentCash(int overpaymentId, int& receiptId, int amount) {
  return Overpayments().PayOutOverpaymentCash(overpaymentId, receiptId, amount);
}
bool TMySQLHandler::RecordOverpaymentPayout(int overpaymentId, int amount, const QString& kind,
                                            const QString& documentNumber, const QDate& bookingDate,
                                            const QString& comment) {
  return Overpayments().RecordOverpaymentPayout(overpaymentId, amount, kind, documentNumber, bookingDate, comment);
}
bool TMySQLHandler::CloneOverpayment(int overpaymentId) { return Overpayments().CloneOverpayment(overpaymentId); }
bool TMySQLHandler::UpdateOverpayment(int overpaymentId, int value, int creditable, int paymentId) {
  return Overpayments().UpdateOverpayment(overpaymentId, value, creditable, paymentId);
}
bool TMySQLHandler::DeleteOverpayment(int overpaymentId) { return Overpayments().DeleteOverpayment(overpaymentId); }
bool TMySQLHandler::GetClientBrought(int& amount, int clientId) {
  return Overpayments().GetClientBrought(amount, clientId);
}
bool TMySQLHandler::SetClientBrought(int amount, int clientId) {
  return Overpayments().SetClientBrought(amount, clientId);
}
bool TMySQLHandler::LoadUnpaidForMultiCheque(TRowList* list) { return Overpayments().LoadUnpaidForMultiCheque(list); }

bool TMySQLHandler::RecordPayment(int serial, int year, int& paymentId, int amount, bool cash, bool automatic,
                                  const QString& comment, const QString& uniqueId, const QDate& paymentDate,
                                  const QDate& arrivalDate, const QString& documentNumber, int overpaymentId,
                                  int payMode, bool returnId) {
  return Payments().RecordPayment(serial, year, paymentId, amount, cash, automatic, comment, uniqueId, paymentDate,
                                  arrivalDate, documentNumber, overpaymentId, payMode, returnId);
}
bool TMySQLHandler::RecordPaymentOf(int invoiceId, int& paymentId, int amount, bool cash, bool automatic,
                                    const QString& comment, const QString& uniqueId, const QDate& paymentDate,
                                    const QDate& arrivalDate, const QString& documentNumber, int overpaymentId,
                                    int payMode, bool returnId) {
  return Payments().RecordPaymentOf(invoiceId, paymentId, amount, cash, automatic, comment, uniqueId, paymentDate,
                                    arrivalDate, documentNumber, overpaymentId, payMode, returnId);
}
bool TMySQLHandler::LoadInvoicePayIn(int serial, int year, std::unique_ptr<TInvoicePayIn>& invoice) {
  return Payments().LoadInvoicePayIn(serial, year, invoice);
}
void TMySQLHandler::SendPaymentNotice(int payerId, int serial, int year, int amount, int overpayment, int remainingDebt,
                                      const QString& clientName, const QDate& date) {
  Payments().SendPaymentNotice(payerId, serial, year, amount, overpayment, remainingDebt, clientName, date);
}
bool TMySQLHandler::IsInvoiceStornoed(int invoiceId) { return Payments().IsInvoiceStornoed(invoiceId); }
bool TMySQLHandler::RecalcInvoicePaidAmount(int invoiceId) { return Payments().RecalcInvoicePaidAmount(invoiceId); }
bool TMySQLHandler::CanRollBackPayment(int paymentId) { return Payments().CanRollBackPayment(paymentId); }
bool TMySQLHandler::RollBackPayment(int paymentId) { return Payments().RollBackPayment(paymentId); }
bool TMySQLHandler::ForceRollBackPayment(int paymentId) { return Payments().ForceRollBackPayment(paymentId); }
bool TMySQLHandler::RepairPaymentLinks() { return Payments().RepairPaymentLinks(); }

int TMySQLHandler::NextCashOutReceiptNumber() { return CashReceipts().NextCashOutReceiptNumber(); }

bool TMySQLHandler::LoadInvoice(TInvoice& invoice, int invoiceId) {
  return IssuedInvoices().LoadInvoice(invoice, invoiceId);
}
bool TMySQLHandler::LoadInvoiceItems(TInvoice& invoice) { return IssuedInvoices().LoadInvoiceItems(invoice); }
bool TMySQLHandler::LoadClientInvoices(std::vector<std::unique_ptr<TInvoice>>& list, int payerId, int kind) {
  return IssuedInvoices().LoadClientInvoices(list, payerId, kind);
}
bool TMySQLHandler::IncrementInvoicePrintCount(TInvoice& invoice) {
  return IssuedInvoices().IncrementInvoicePrintCount(invoice);
}
bool TMySQLHandler::CheckPrintCount(const TInvoice& invoice, int expected) {
  return IssuedInvoices().CheckPrintCount(invoice, expected);
}
bool TMySQLHandler::IsInvoiceCorrected(int invoiceId) { return IssuedInvoices().IsInvoiceCorrected(invoiceId); }
bool TMySQLHandler::SetCoverSheetPrinted(const TInvoice& invoice) {
  return IssuedInvoices().SetCoverSheetPrinted(invoice);
}
bool TMySQLHandler::GetReceiptContractNumber(int documentId, QString& text) {
  return IssuedInvoices().GetReceiptContractNumber(documentId, text);
}
std::optional<int> TMySQLHandler::GetDaysSinceServiceDate(int invoiceId) {
  return IssuedInvoices().GetDaysSinceServiceDate(invoiceId);
}

bool TMySQLHandler::QueueMail(const TErrorReport& report) { return MailQueue().QueueMail(report); }
bool TMySQLHandler::GetDefaultSender(QString& address) { return MailQueue().GetDefaultSender(address); }
bool TMySQLHandler::GetUserEmail(QString& address) { return MailQueue().GetUserEmail(address); }
bool TMySQLHandler::LoadInvoiceEmails(int payerId, int serial, int year, QStringList& list) {
  return MailQueue().LoadInvoiceEmails(payerId, serial, year, list);
}
bool TMySQLHandler::LoadInvoiceEmailsOf(int payerId, int locationId, QStringList& list) {
  return MailQueue().LoadInvoiceEmailsOf(payerId, locationId, list);
}
bool TMySQLHandler::LoadLocationEmails(int clientId, int locationId, QStringList& list) {
  return MailQueue().LoadLocationEmails(clientId, locationId, list);
}
bool TMySQLHandler::LoadClientEmails(int clientId, QStringList& list) {
  return MailQueue().LoadClientEmails(clientId, list);
}
bool TMySQLHandler::LoadAdminEmails(QStringList& list) { return MailQueue().LoadAdminEmails(list); }
bool TMySQLHandler::SetClientEmail(int clientId, const QString& address) {
  return MailQueue().SetClientEmail(clientId, address);
}
bool TMySQLHandler::GetPortalLogin(int year, int serial, int payerId, QString& login, QString& password) {
  return MailQueue().GetPortalLogin(year, serial, payerId, login, password);
}
bool TMySQLHandler::SendEInvoiceNotice(int payerId, int serial, int year, int sum, int amountToSettle,
                                       const QDate& issueDate, const QDate& dueDate) {
  return MailQueue().SendEInvoiceNotice(payerId, serial, year, sum, amountToSettle, issueDate, dueDate);
}
bool TMySQLHandler::SendEInvoiceTestMail() { return MailQueue().SendEInvoiceTestMail(); }

bool TMySQLHandler::SetLocationOption(int locationId, const QString& column, const QString& logText,
                                      const QString& value) {
  return RestrictionData().SetLocationOption(locationId, column, logText, value);
}
bool TMySQLHandler::ExtendGracePeriod(int locationId, double date) {
  return RestrictionData().ExtendGracePeriod(locationId, date);
}
bool TMySQLHandler::LoadOverdueLocations(TRowList* list) { return RestrictionData().LoadOverdueLocations(list); }
bool TMySQLHandler::RestrictLocation(int locationId) { return RestrictionData().RestrictLocation(locationId); }
bool TMySQLHandler::LoadRestrictedLocationsWithoutDebt(TRowList* list) {
  return RestrictionData().LoadRestrictedLocationsWithoutDebt(list);
}
bool TMySQLHandler::ReactivateLocations(const QStringList& contractNumbers, QStringList* failed) {
  return RestrictionData().ReactivateLocations(contractNumbers, failed);
}
bool TMySQLHandler::LoadBillableLocations(QList<int>& locations, QList<int>& pastLoyalty, int clientGroupId) {
  return BillableLocations().LoadBillableLocations(locations, pastLoyalty, clientGroupId);
}
int TMySQLHandler::GetPayRateMonths(int locationId) { return BillableLocations().GetPayRateMonths(locationId); }
bool TMySQLHandler::GetLocationBillingMode(int locationId, int& payMode, int& monthsPerInvoice, int& einvoiceMode) {
  return BillableLocations().GetLocationBillingMode(locationId, payMode, monthsPerInvoice, einvoiceMode);
}
bool TMySQLHandler::LoadContractDurations(QStringList& list) { return BillableLocations().LoadContractDurations(list); }
bool TMySQLHandler::LoadInvoicedPeriods(TRowList* rows) { return BillableLocations().LoadInvoicedPeriods(rows); }
bool TMySQLHandler::LoadAllLocationsBrief(TRowList* rows) { return BillableLocations().LoadAllLocationsBrief(rows); }
bool TMySQLHandler::IsTodayWithin(double from, double to) const { return BillableLocations().IsTodayWithin(from, to); }
double TMySQLHandler::GetInvoiceIssueDate(int invoiceId) { return BillableLocations().GetInvoiceIssueDate(invoiceId); }

bool TMySQLHandler::IsPaidStaticIP(const QString& ipAddress) { return ItemBuilders().IsPaidStaticIP(ipAddress); }
void TMySQLHandler::AddExtraServiceItems(TCachedInvoice& invoice) { ItemBuilders().AddExtraServiceItems(invoice); }
void TMySQLHandler::AddOneOffItems(TCachedInvoice& invoice) { ItemBuilders().AddOneOffItems(invoice); }
void TMySQLHandler::AddLateFeeItems(TCachedInvoice& invoice) { ItemBuilders().AddLateFeeItems(invoice); }
void TMySQLHandler::ApplyDiscounts(TCachedInvoice& invoice, bool multiMonth) {
  ItemBuilders().ApplyDiscounts(invoice, multiMonth);
}
void TMySQLHandler::AddPaymentModeItems(TCachedInvoice& invoice, int payMode, bool standardVat, bool fractionalMonths,
                                        int monthsPerInvoice, int einvoiceMode) {
  ItemBuilders().AddPaymentModeItems(invoice, payMode, standardVat, fractionalMonths, monthsPerInvoice, einvoiceMode);
}
void TMySQLHandler::LimitModeDiscountItems(TCachedInvoice& invoice) { ItemBuilders().LimitModeDiscountItems(invoice); }
int TMySQLHandler::GetInvoicePackageId(int invoiceId, int defaultPackage, int locationId) {
  return ItemBuilders().GetInvoicePackageId(invoiceId, defaultPackage, locationId);
}

bool TMySQLHandler::BuildCachedInvoice(std::unique_ptr<TCachedInvoice>& invoice, int locationId, bool installation) {
  return ItemPipeline().BuildCachedInvoice(invoice, locationId, installation);
}
bool TMySQLHandler::AdjustOverlappingPeriods(TCachedInvoice& invoice) {
  return ItemPipeline().AdjustOverlappingPeriods(invoice);
}
bool TMySQLHandler::MergeInvoicesOfPayers(std::vector<std::unique_ptr<TCachedInvoice>>& invoices) {
  return ItemPipeline().MergeInvoicesOfPayers(invoices);
}
bool TMySQLHandler::ClearEuPartnerVat(int cacheId) { return ItemPipeline().ClearEuPartnerVat(cacheId); }

int TMySQLHandler::CheckTaxNumber(int clientId) { return Finalisation().CheckTaxNumber(clientId); }
bool TMySQLHandler::LoadPreparedInvoices(QList<int>& ids, int userId) {
  return Finalisation().LoadPreparedInvoices(ids, userId);
}
bool TMySQLHandler::IsFinalizeIdle() { return Finalisation().IsFinalizeIdle(); }
bool TMySQLHandler::LoadPrintQueue(TRowList* list, bool reprint, int sortKind, int userId, int limit) {
  return Finalisation().LoadPrintQueue(list, reprint, sortKind, userId, limit);
}

bool TMySQLHandler::LoadClients(TRowList* list, bool all, bool withContracts, bool supplier,
                                const QString& searchText, bool search, int clientId) {
  return ClientData().LoadClients(list, all, withContracts, supplier, searchText, search, clientId);
}
int TMySQLHandler::NewClient() { return ClientData().NewClient(); }
int TMySQLHandler::NextClientPid(int clientId) { return ClientData().NextClientPid(clientId); }
bool TMySQLHandler::UpdateClient(int clientId, const TClientFields& fields) {
  return ClientData().UpdateClient(clientId, fields);
}
bool TMySQLHandler::DeleteClient(int clientId) { return ClientData().DeleteClient(clientId); }
bool TMySQLHandler::CanDeleteClient(int clientId) { return ClientData().CanDeleteClient(clientId); }
int TMySQLHandler::NewSupplierClient() { return ClientData().NewSupplierClient(); }
bool TMySQLHandler::SaveSupplierClient(int clientId, const TClientFields& fields) {
  return ClientData().SaveSupplierClient(clientId, fields);
}
bool TMySQLHandler::SaveClientBilling(int clientId, const TClientBilling& billing) {
  return ClientData().SaveClientBilling(clientId, billing);
}
bool TMySQLHandler::LoadLocations(TRowList* list, int billingFilter, const QString& searchText, bool search) {
  return ClientData().LoadLocations(list, billingFilter, searchText, search);
}
int TMySQLHandler::NewLocation(int clientId) { return ClientData().NewLocation(clientId); }
bool TMySQLHandler::UpdateLocation(int locationId, const TLocationFields& fields) {
  return ClientData().UpdateLocation(locationId, fields);
}
bool TMySQLHandler::IsLocationChangedSince(int locationId, double moment) {
  return ClientData().IsLocationChangedSince(locationId, moment);
}
bool TMySQLHandler::SaveLocationBilling(int locationId, const TLocationBilling& billing) {
  return ClientData().SaveLocationBilling(locationId, billing);
}
bool TMySQLHandler::LoadClientLocationsForInvoice(TRowList* list, int clientId) {
  return ClientData().LoadClientLocationsForInvoice(list, clientId);
}
bool TMySQLHandler::DownloadContractPdf(int locationId, const QString& fileName) {
  return ClientData().DownloadContractPdf(locationId, fileName);
}
bool TMySQLHandler::NotifyChange(const QString& notice) { return ClientData().NotifyChange(notice); }
bool TMySQLHandler::LoadCities(TRowList* list) { return ClientData().LoadCities(list); }
int TMySQLHandler::NewCity() { return ClientData().NewCity(); }
bool TMySQLHandler::UpdateCity(const QString& zip, const QString& name, int cityId) {
  return ClientData().UpdateCity(zip, name, cityId);
}
bool TMySQLHandler::DeleteCity(int cityId) { return ClientData().DeleteCity(cityId); }
bool TMySQLHandler::CanDeleteCity(int cityId) { return ClientData().CanDeleteCity(cityId); }
bool TMySQLHandler::CityExists(const QString& name, const QString& zip) { return ClientData().CityExists(name, zip); }

bool TMySQLHandler::AddRestorePoint(const QString& comment) { return AdminData().AddRestorePoint(comment); }
bool TMySQLHandler::AddRestorePointLegacy(const QString& comment) { return AdminData().AddRestorePointLegacy(comment); }
bool TMySQLHandler::RestoreToPoint(int restorePointId) { return AdminData().RestoreToPoint(restorePointId); }
bool TMySQLHandler::LoadRestorePoints(TRowList* list) { return AdminData().LoadRestorePoints(list); }
void TMySQLHandler::InitReleaseNews() { AdminData().InitReleaseNews(); }
void TMySQLHandler::InsertNews(const QString& resourceName, const QString& header, const QString& version) {
  AdminData().InsertNews(resourceName, header, version);
}
TRowList TMySQLHandler::LoadNews(int userId, bool& somethingNew) { return AdminData().LoadNews(userId, somethingNew); }
void TMySQLHandler::FormatNewsList(const TRowList& list, QString& html) const {
  AdminData().FormatNewsList(list, html);
}
bool TMySQLHandler::SetNewsState(bool closed, const TRowList& list) { return AdminData().SetNewsState(closed, list); }
bool TMySQLHandler::LoadBugs(TRowList* list, bool all) { return AdminData().LoadBugs(list, all); }
int TMySQLHandler::NewBug() { return AdminData().NewBug(); }
bool TMySQLHandler::UpdateBug(int statusCode, const QString& message, int bugId) {
  return AdminData().UpdateBug(statusCode, message, bugId);
}
bool TMySQLHandler::LoadCoreFileNames(QStringList& list) { return AdminData().LoadCoreFileNames(list); }
bool TMySQLHandler::DeleteAllInvoices() { return AdminData().DeleteAllInvoices(); }

}  // namespace ledvik
