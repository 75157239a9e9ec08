// The handler's accessors of its composed units and its forwards to them.
#include "data/HandlerUnits.h"

namespace ledvik {

TDataContext& TMySQLHandler::DataContext() const { return FUnits->context; }
TOperatorLog& TMySQLHandler::OperatorLog() const { return FUnits->operatorLog; }
TAccountRepairs& TMySQLHandler::AccountRepairs() const { return FUnits->accountRepairs; }
TChequeCodes& TMySQLHandler::ChequeCodes() const { return FUnits->chequeCodes; }
TNetworkData& TMySQLHandler::NetworkData() const { return FUnits->networkData; }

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

bool TMySQLHandler::LoadAntennas(TRowList* list, bool all) { return NetworkData().LoadAntennas(list, all); }
bool TMySQLHandler::LoadFreeDevices(TRowList* list, int deviceId) {
  return NetworkData().LoadFreeDevices(list, deviceId);
}
bool TMySQLHandler::SetDeviceStatus(int oldDeviceId, int newDeviceId) {
  return NetworkData().SetDeviceStatus(oldDeviceId, newDeviceId);
}
bool TMySQLHandler::LoadIPPools(TRowList* list) { return NetworkData().LoadIPPools(list); }
bool TMySQLHandler::LoadStaticIPRanges(TRowList* list) { return NetworkData().LoadStaticIPRanges(list); }
bool TMySQLHandler::LoadUsedIPs(TRowList* list) { return NetworkData().LoadUsedIPs(list); }
bool TMySQLHandler::LoadNASList(TRowList* list, bool all) { return NetworkData().LoadNASList(list, all); }
bool TMySQLHandler::GetNASNetwork(TRowList* list, int nasId) { return NetworkData().GetNASNetwork(list, nasId); }
bool TMySQLHandler::LoadUsers(TRowList* list, bool all, bool invoicingOnly) {
  return NetworkData().LoadUsers(list, all, invoicingOnly);
}
bool TMySQLHandler::LoadMailDomains(QStringList& list) { return NetworkData().LoadMailDomains(list); }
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
bool TMySQLHandler::SetMailAlias(const QString& address, const QString& forward) {
  return NetworkData().SetMailAlias(address, forward);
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
std::unique_ptr<TMySQLRow> TMySQLHandler::LoadDiscount(int discountId) { return NetworkData().LoadDiscount(discountId); }

}  // namespace ledvik
