#pragma once
// The builders that add fee, discount and extra lines to an invoice after its
// package and period lines.
#include <QString>

#include <memory>

#include "data/BillingSource.h"
#include "data/DataContext.h"

namespace ledvik {

class TBillableLocations;
class TBillingContext;
class TCachedInvoice;
class TInvItem;

// Builds in the billing context's run; reads a contract's start through the
// billable locations.
class TItemBuilders : public TDataUnit {
 public:
  TItemBuilders(TDataContext& context, TBillingContext& billing, TBillableLocations& locations)
      : TDataUnit(context), FBilling(billing), FLocations(locations) {}

  void AddReconnectFeeItems(TCachedInvoice& invoice, int count);
  void AddReminderFeeItems(TCachedInvoice& invoice, int count);
  void AddReminderFeeItem(TCachedInvoice& invoice);
  void AddStaticIPItem(TCachedInvoice& invoice);
  bool LocationHasPaidStaticIP(int locationId);
  bool IsPaidStaticIP(const QString& ipAddress);
  void AddExtraServiceItems(TCachedInvoice& invoice);
  void AddOneOffItems(TCachedInvoice& invoice);
  void AddLateFeeItems(TCachedInvoice& invoice);
  void ApplyDiscounts(TCachedInvoice& invoice, bool multiMonth);
  void AddPaymentModeItems(TCachedInvoice& invoice, int payMode, bool standardVat, bool fractionalMonths, int monthsPerInvoice, int einvoiceMode);
  void AddModeItem(TCachedInvoice& invoice, int flag, bool percent, int vatRate, double packagePrice, double months, double amount);
  void LimitModeDiscountItems(TCachedInvoice& invoice);
  void AddInstallFeeItem(TCachedInvoice& invoice);
  std::unique_ptr<TInvItem> GetInstallFeeItem(int packageId);
  bool IsFirstInvoice(int locationId);
  int GetInvoicePackageId(int invoiceId, int defaultPackage, int locationId);
  // A package's row of the billing reads (package_col), null when there is
  // none; valid until the next one. A failed read is recorded in the run.
  const TMySQLRow* PackageRow(int packageId);

 private:
  TBillingContext& FBilling;
  TBillableLocations& FLocations;
  TRowRefs FPackageRows;
};

}  // namespace ledvik
