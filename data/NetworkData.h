#pragma once
// The e-mail account of a contract as the partners window edits it, the
// folder its mail lives in, and the handler's network lookups, mailboxes and
// discounts of the contract page.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "data/DataContext.h"

namespace ledvik {

class TDiscountItem;
class TOperatorLog;
class TSystemSettings;

class TEmailObj {
 public:
  int FId = 0;  // email.email_id; set by AddMailbox
  QString FAddress;
  QString FPassword;
  QString FComment;
  QString FForward;  // aliases.rcpt of the address; empty: no forwarding
  bool FActive = true;
};

// domain + "/" + local part + "/Maildir". Only an address with exactly one
// "@", both parts filled and no "/", "\" or ".." gives a folder; false else.
bool MailboxDir(const QString& address, QString& dir);

// Columns of the rows the lookups below hand out, in their statements' order.
namespace antenna_col {
enum : int { kId = 0, kName = 1, kBand = 2, kUsable = 3, kPower = 4, kStatus = 5 };
}
namespace free_device_col {
enum : int { kId = 0, kMacAddress = 1, kRadioName = 2, kCloning = 3, kWisp = 4, kKombi = 5 };
}
namespace ip_pool_col {
enum : int { kId = 0, kName = 1 };
}
namespace ip_range_col {
enum : int { kBegin = 0, kEnd = 1 };
}
namespace used_ip_col {
enum : int { kIpAddress = 0, kMgmtIpAddress = 1 };
}
namespace nas_col {
enum : int { kId = 0, kName = 1, kSecret = 2, kCommunity = 3, kDescription = 4, kStatus = 5, kComment = 6,
             kDate = 7, kRuser = 8, kPassword = 9, kNetwork = 10 };
}
namespace user_col {
enum : int { kId = 0, kUsername = 1, kPassword = 2, kEmail = 3, kFullname = 4, kRights = 5, kComment = 6,
             kVpass = 7, kStatus = 8, kRos = 9 };
}
namespace mailbox_col {
enum : int { kId = 0, kAddress = 1, kPassword = 2, kComment = 3, kActive = 4, kForward = 5 };
}
namespace location_discount_col {
enum : int { kFlag = 0, kStartDate = 1, kRecordDate = 2, kUserId = 3, kComment = 4, kValue = 5, kType = 6,
             kEndDate = 7, kId = 8 };
}

// The network lookups, mailboxes and discounts of the contract page; a
// change of discounts is written into the operator log it is handed.
class TNetworkData : public TDataUnit {
 public:
  TNetworkData(TDataContext& context, TOperatorLog& operatorLog) : TDataUnit(context), FOperatorLog(operatorLog) {}

  // Network lookups of the contract page; passwords, secrets and community
  // strings come as empty texts in their columns.
  bool LoadAntennas(TRowList* list, bool all);
  bool LoadFreeDevices(TRowList* list, int deviceId);
  bool SetDeviceStatus(int oldDeviceId, int newDeviceId);
  bool LoadIPPools(TRowList* list);         // ipp_id, ipp_name
  bool LoadStaticIPRanges(TRowList* list);  // ipp_begin, ipp_end
  bool LoadUsedIPs(TRowList* list);         // ip_address, mgmt_ip_address
  bool LoadNASList(TRowList* list, bool all);
  bool GetNASNetwork(TRowList* list, int nasId);
  bool LoadUsers(TRowList* list, bool all, bool invoicingOnly);
  // Mailboxes of a contract and their forwarding; the password stays out of the logs.
  bool LoadMailDomains(QStringList& list);
  bool LoadMailboxes(TRowList* list, int locationId);
  // Another account (not ownId) has exactly this address; nullopt when that could not be read.
  std::optional<bool> IsMailAddressTaken(const QString& address, int ownId);
  bool AddMailbox(int locationId, TEmailObj& mailbox);
  bool UpdateMailbox(int locationId, TEmailObj& mailbox);
  bool SetMailAlias(const QString& address, const QString& forward);
  bool GetMailboxDir(const TEmailObj& mailbox, QString& dir);
  bool DeleteMailbox(int locationId, int mailboxId);
  // Discounts of a contract; each change goes into the operator log.
  bool LoadLocationDiscounts(TRowList* list, int locationId);
  bool AddLocationDiscount(int locationId, const TDiscountItem& item);
  bool ClearLocationDiscounts(int locationId);
  bool DeleteLocationDiscount(int discountId);
  // value, type, comment, date, start, flag, end, location_id; null when none.
  std::unique_ptr<TMySQLRow> LoadDiscount(int discountId);

 private:
  TOperatorLog& FOperatorLog;
};

}  // namespace ledvik
