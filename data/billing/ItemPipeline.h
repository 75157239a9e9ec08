#pragma once
// The invoice item pipeline: a contract's invoice built from its state
// history, its lines merged, invoices of one payer merged.
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "data/DataContext.h"

namespace ledvik {

class TBillableLocations;
class TBillingContext;
class TCachedInvoice;
class TInvItem;
class TInvoice;
class TItemBuilders;

// Builds in the billing context's run, with the contracts' billing facts of
// the billable locations and the lines of the item builders.
class TItemPipeline : public TDataUnit {
 public:
  TItemPipeline(TDataContext& context, TBillingContext& billing, TBillableLocations& locations,
                TItemBuilders& builders)
      : TDataUnit(context), FBilling(billing), FLocations(locations), FBuilders(builders) {}

  bool BuildCachedInvoice(std::unique_ptr<TCachedInvoice>& invoice, int locationId, bool installation);
  bool BuildPeriodItems(TCachedInvoice& invoice, int& reconnections, bool installation, int& reminders);
  void AddStartPeriodItem(TCachedInvoice& invoice);
  void ApplyPackageDiscount(TInvItem& item, int locationId);
  bool GetPackageDiscount(int packageId, int& months, int& rate);
  bool IsFirstPackageInvoice(int locationId);
  bool GetLastInvoicedPrice(int locationId, double& price, double month, int& packageId, QString& status);
  bool AdjustOverlappingPeriods(TCachedInvoice& invoice);
  void AddUnbilledPeriodItem(TCachedInvoice& invoice);
  bool MergeItems(TCachedInvoice* invoice);
  bool MergeInvoicesOfPayers(std::vector<std::unique_ptr<TCachedInvoice>>& invoices);
  bool MergeCachedInvoices(std::vector<std::unique_ptr<TCachedInvoice>>& invoices, const QList<int>& locations);
  bool RecalcCachedInvoiceServiceDate(int cacheId);
  bool ClearEuPartnerVat(int cacheId);
  bool LoadIssuerCompany(TInvoice& invoice);
  bool ChangeVatRate(int oldRate, int newRate);

 private:
  TBillingContext& FBilling;
  TBillableLocations& FLocations;
  TItemBuilders& FBuilders;
};

}  // namespace ledvik
