#pragma once
// Row layouts (read by index) of the billable-contract selection, and the
// small readers the billing code shares. A NULL or zero date reads as an
// invalid QDateTime ("not set"), without a log line.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/db/MySQLConnection.h"
#include "data/DataContext.h"

namespace ledvik {

class TBillingContext;

// Candidate rows of LoadBillableLocations.
namespace candidate_col {
enum : int { kLocationId = 0, kLastInvoice = 1, kLastCache = 2, kStart = 3, kDuration = 4, kContract = 5,
             kArrears = 6, kCount };
}
// Period rows of the range check.
namespace period_col {
enum : int { kEnd = 0, kStatus = 1, kStart = 2, kContractStart = 3, kLocationId = 4, kCount };
}
// Invoiced-period rows (LoadInvoicedContractPeriods).
namespace invoiced_col {
enum : int { kLocationId = 0, kCacheStart = 1, kCacheEnd = 2, kFinalStart = 3, kFinalEnd = 4, kContract = 5, kCount };
}
// The contracts' start dates (LoadLocationStartDates).
namespace start_date_col {
enum : int { kLocationId = 0, kStartDate, kCount };
}
// The live normal invoices' periods, one row per contract an invoice covers
// (LoadInvoicedPeriods), in the invoices' order.
namespace invoice_period_col {
enum : int { kLocationId = 0, kServiceStart, kServiceEnd, kInvoiceId, kCount };
}
// Every contract in brief (LoadAllLocationsBrief).
namespace location_brief_col {
enum : int { kLocationId = 0, kContract, kClientName, kZip, kCity, kAddress, kClientId, kCount };
}

// The range check of one state period against month, with the contract's
// first_inv given by firstInv (nullopt: no options row), logged as the handler logs it.
bool RangeCheckWith(const TBillingContext& h, const QString& status, int locationId, const QDateTime& start,
                    const QDateTime& end, const QDateTime& contractStart, const QDate& month,
                    const std::function<std::optional<QDateTime>()>& firstInv);

// first_inv of the contract's options row; nullopt without a row. A failed
// read is recorded in the billing run and holds the contract back.
std::optional<QDateTime> FirstInvoiceDate(TBillingContext& billing, int locationId);

QDateTime RowDateTime(const TMySQLRow* row, int column);
// Day numbers of the handler's interface: 0 stands for "not set".
double ToDayNumber(const QDateTime& moment);
QDateTime FromDayNumber(double dayNumber);


// Reads the month and the run from the billing context it is built with.
class TBillableLocations : public TDataUnit {
 public:
  TBillableLocations(TDataContext& context, TBillingContext& billing) : TDataUnit(context), FBilling(billing) {}

  // Billable contracts and billing periods; dates
  // are day numbers like FBillingMonth (0 = not set), row layouts by the column enums above.
  bool LoadBillableLocations(QList<int>& locations, QList<int>& pastLoyalty, int clientGroupId);
  bool IsContractBillable(int durationMonths, int locationId, double contractStart, bool& pastLoyalty);
  bool CheckBillingRange(const QString& status, int locationId, double start, double end, double contractStart);
  bool CheckBillingRangeForItem(const QString& status, int locationId, double start, double end, double contractStart, double month);
  bool CreateGenTables(int code);
  bool DropGenTables(int code);
  bool LoadInvoicedContractPeriods(TRowList& rows, bool previousMonth);
  bool IsContractInvoiced(const TRowList& rows, int locationId, const QString& contractNumber) const;
  // Whether the contract's billing month is billed already, as the selection
  // judges it (LoadInvoicedContractPeriods, IsContractInvoiced; the month
  // before for a contract billed in arrears). false when a read failed.
  bool IsLocationInvoiced(int locationId, bool& invoiced);
  bool LoadLocationStartDates(TRowList& rows);
  bool IsStartBeforeThisMonth(const TRowList& rows, int locationId) const;
  int GetPayRateMonths(int locationId);
  bool GetLocationBillingMode(int locationId, int& payMode, int& monthsPerInvoice, int& einvoiceMode);
  bool LoadContractDurations(QStringList& list);
  double GetLocationDate(int locationId);
  double GetLocationStartDate(int locationId);
  bool LoadInvoicedPeriods(TRowList* rows);    // invoice_period_col
  bool LoadAllLocationsBrief(TRowList* rows);  // location_brief_col
  bool IsPeriodInvoiced(int locationId, double start, double end) const;
  double GetLatestInvoiceDate();
  bool IsTodayWithin(double from, double to) const;
  double GetInvoiceIssueDate(int invoiceId);

 private:
  TBillingContext& FBilling;
};

}  // namespace ledvik
