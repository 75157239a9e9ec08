#pragma once
// The partner list as the partners window shows it: partner rows ascending by
// client id, each owning its contract rows, and each with one upper-case
// search text made once per load from its columns and its contracts' tags,
// so that typing filters without a query. Contracts come descending by client
// id and are attached in one pass from the end of their list.
#include <QStringList>

#include "core/db/MySQLConnection.h"

namespace ledvik {

class TPartnerDataObject;

// Columns of a partner row (the partner statement's order).
namespace partner_col {
enum : int {
  kId = 0, kName, kAddress, kCity, kClientType, kMName, kBirthplace, kBirthdate, kPhone, kComPhone, kComEmail,
  kComContact, kComment, kStatus, kFlag, kCityId, kTaxNr, kPostAddr, kPostName, kPostAddr1, kPostAddr2, kPayMode,
  kMergeInv, kIcNo, kPayTerm, kPayRateMonth, kMaidenName, kBankAccount, kPostZip, kPid, kSzolgIdo, kBankAccountExt,
  kVoipDetailsLevel, kFedlap, kExtraComment, kCount
};
}

// Columns of a contract row (the contract statement's order).
namespace contract_col {
enum : int {
  kLocationId = 0, kCtrNr, kAddress, kLocationDate, kDuration, kPackageId, kComment, kStatus, kIpAddress, kIpPoolId,
  kPppNasId, kUserName, kPassword, kConnectionType, kDeviceId, kMac, kNasId, kForward, kMgmtIp, kAntennaId,
  kDefrayerId, kClientId, kNick, kAccessType, kBillingOmit, kCommentOnInvoice, kPostInv, kEInvoice, kPayMode,
  kLastDate, kEuPartner, kExtraComment, kHideLocationInfo, kCsopBeszKod, kNoPaymodeDisc, kNoInvmodeDisc,
  kNoInvtermDisc, kFirstInv, kCsopBeszNev, kCsopBeszComment, kCount
};
}

// The six display tags of a contract in the list: number, date, invoice
// kind, state, billing suspended, installation address.
QStringList ContractTags(const TMySQLRow& contract);

// Fills each partner's search text and attaches its contracts (removed from
// contracts as they are taken). A contract whose partner is not listed is
// dropped and never holds up the partners after it. Partners must be
// TPartnerDataObject rows.
void MergePartnerList(TRowList& partners, TRowList& contracts);

}  // namespace ledvik
