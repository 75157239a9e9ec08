#pragma once
// A client's VoIP calls of one month as the itemisation reports print them:
// the header (client, postal address, period), one item per call or one per
// tariff and calling number, the costs, and the report's variables and page
// build. A month's calls are in the table "voip_cdr_" + YYMM (2403 for March
// 2024), whose name is made from the month's two numbers only. Reads answer
// false (or null) when a statement fails, so a failed read never prints as a
// month without calls; a client that is not found gives empty header fields.
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "data/DataContext.h"

namespace ledvik {

namespace report {
class ReportRun;
}
class TSystemSettings;

class TVOIPTetel {
 public:
  // The price when the tariff is a directory enquiry ("Tudakoz" in its name),
  // once per call of the item; else price x seconds / 60.
  double GetCost() const;

  QString FCallFrom;
  QString FCallTo;
  QDateTime FStart;
  QDateTime FEnd;
  QString FPriceName;
  double FPrice = 0;   // per minute, or per call for directory enquiries
  int FSeconds = 0;
  QString FContractNumber;
  int FCount = 0;      // calls in a grouped item; 0 for a single call
};

class TVOIPReszletezo {
 public:
  void AddItem(const QString& callFrom, const QString& callTo, const QDateTime& start, const QDateTime& end,
               double price, const QString& priceName, int seconds, const QString& contractNumber, int count);
  int Count() const { return static_cast<int>(FItems.size()); }
  const TVOIPTetel* GetItem(int index) const;
  QString TotalCostText() const;      // "%.2f"
  QString TotalDurationText() const;  // SecondsToHMS of the seconds

  std::vector<std::unique_ptr<TVOIPTetel>> FItems;
  int FClientId = 0;
  QString FClientName;
  QString FClientAddress1;  // zip code, " ", city
  QString FClientAddress2;  // street address
  QString FPostName, FPostAddress1, FPostAddress2, FPostZip;
  QString FPeriodText;      // "2024 Március"
  bool FItemised = false;   // one item per call
};

// "voip_cdr_2403" for month code 2403; empty when the code is no month
// (year 00-99, month 1-12).
QString VoipCallTableName(int monthCode);

// A variable of the itemisation reports for the item at row; "n/a" for
// names it does not know.
QString VoipReportValue(const QString& name, const TVOIPReszletezo& itemisation, int row, int totalPages,
                        TSystemSettings* settings);
// The itemisation report's build: the title, then per item the master header
// where the contract number changes, the detail header where the calling
// number changes and "DetailData1", then the summary.
void BuildVoipPages(report::ReportRun& run, const TVOIPReszletezo& itemisation);

// The columns of the month's client list (VoipClientsSql).
namespace voip_client_col {
enum : int { kClientId = 0, kCount };
}
// The columns of the itemisation's header row (VoipHeaderSql).
namespace voip_header_col {
enum : int {
  kClientName = 0, kClientAddress, kCityName, kCityZip, kPostAddress, kPostName, kPostAddr1, kPostAddr2, kPostZip,
  kDetailsLevel, kCount
};
}
// The columns of an item row, in the order both item statements give them
// (VoipItemsSql); the call count is 0 for a single call.
namespace voip_item_col {
enum : int { kFrom = 0, kTo, kStart, kEnd, kPrice, kPriceName, kSeconds, kContract, kCallCount, kCount };
}

// The statements of the itemisation over a month's call table (named by
// VoipCallTableName): the clients with calls, a client's header row, and its
// items, one per call when itemised, else one per tariff and calling number.
TSql VoipClientsSql(const QString& table);
TSql VoipHeaderSql(int clientId);
TSql VoipItemsSql(const QString& table, int clientId, bool itemised);

class TVoipItemisation : public TDataUnit {
 public:
  explicit TVoipItemisation(TDataContext& context) : TDataUnit(context) {}

  // The clients (ids above 0) with calls in the month, ascending.
  bool LoadVoipClients(QList<int>& clients, int monthCode);
  // The month's itemisation of the client; null when the month code is no
  // month or a statement failed.
  std::unique_ptr<TVOIPReszletezo> BuildVoipItemisation(int monthCode, int clientId);
};

}  // namespace ledvik
