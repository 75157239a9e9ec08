#pragma once
// The service packages of Nodrel's package_type: the list a contract chooses
// from and the package window's reads and writes. Operations answer a failure
// in their result (false, null, -1) and never show a message: a refused
// statement is logged by the connection. Nothing runs while the connection is
// down. Every write that succeeded is announced as "package_type " + id; a
// failed one is not, so Nodrel never reloads a package that did not change.
// A unit of the data handler (h.ServicePackages()); its notices go through
// the client data's.
#include <QString>
#include <QTime>

#include <array>
#include <memory>

#include "core/db/MySQLConnection.h"
#include "data/DataContext.h"

namespace ledvik {

class TClientData;
class TSql;

// The columns of a package row, in the order the package statement selects them.
namespace pkg_col {
enum : int {
  kId = 0, kName, kRxLimit, kTxLimit, kPrice, kBursting, kLimiting, kBurstMax, kBurstTres, kBurstTime,
  kLimitTr, kLimitDo, kLimitPackage, kStatus, kCode, kMailboxes, kTLimiting, kTLimit, kTLimitDo, kTLimitPackage,
  kZLimiting, kZLimit, kZLimitDo, kZLimitPackage, kFilterId, kInstallPrice, kDuration, kDiscount, kDiscountRate,
  kPLocationId, kRxLimitCir, kTxLimitCir, kLedgerCodeId, kSuspendPrice, kTerm3, kTerm6, kTerm12, kCount
};
}

// The first-months discount "first (fractional) month" as the program holds
// it; the table stores it as -1.
constexpr int kFirstFractionalMonth = 9999;

// A burst pair: upload "/" download; empty when both are.
QString BurstPairText(const QString& upload, const QString& download);
void SplitBurstPair(const QString& text, QString& upload, QString& download);

// A zone rule: from, to and the days of the week it holds on (Monday first).
struct TZoneRule {
  QTime from{0, 0, 0};
  QTime to{0, 0, 0};
  std::array<bool, 7> days{};
  bool operator==(const TZoneRule&) const = default;
};
QString ZoneText(const TZoneRule& zone);
TZoneRule ParseZoneText(const QString& text);

// Action index 1 switches package, any other disables; status 1 deletes.
QString LimitActionWord(int index);
QString PackageStatusWord(int index);

// Every column a package save writes.
struct TPackageValues {
  QString name;
  QString rxLimit, txLimit;
  double price = 0;
  bool bursting = false, limiting = false;
  QString burstMax, burstTres, burstTime;  // pair texts
  int limitTr = 0;
  int limitDo = 0;
  int limitPackage = 0;
  int status = 0;
  QString code;
  bool tlimiting = false;
  int tlimit = 0;
  int tlimitDo = 0;
  int tlimitPackage = 0;
  bool zlimiting = false;
  QString zlimit;
  int zlimitDo = 0;
  int zlimitPackage = 0;
  QString filterId;
  int mailboxes = 0;
  double installPrice = 0;
  int duration = 1;
  int discount = 0;
  int discountRate = 0;
  QString rxLimitCir, txLimitCir;
  int ledgerCodeId = 0;
  double suspendPrice = 0;
  int term3 = 0, term6 = 0, term12 = 0;
};

class SzolgaltatasCsomagok : public TDataUnit {
 public:
  SzolgaltatasCsomagok(TDataContext& context, TClientData& clients) : TDataUnit(context), FClients(clients) {}

  // The WHERE condition of the package statement.
  static TSql Condition(bool allStatuses, bool allLocations, int locationId);
  static TSql BuildSelect(bool allStatuses, bool allLocations, int locationId);

  std::unique_ptr<TMySQLDataSet> Query(bool allStatuses, bool allLocations, int locationId);
  bool LoadList(TRowList* list, bool allStatuses, int locationId, bool allLocations);
  // A package of default values; its id, -1 when none was made.
  int Insert();
  bool Save(const TPackageValues& values, int packageId);
  // Soft: the row stays with status "deleted".
  bool Delete(int packageId);
  // False also when the count could not be read: a package is never
  // reported unused on a failed read.
  bool IsUnusedByLocations(int packageId);
  bool IsUnusedAsLimitTarget(int packageId);

 private:
  bool Connected() const;
  bool Count(int& count, const TSql& sql);
  void Announce(int packageId);

  TClientData& FClients;
};

}  // namespace ledvik
