/*
 * Declares the steps that build contract invoices, adjust their period and discount lines, and
 * merge lines or whole invoices. The steps work on the TCachedInvoice objects handed to them, and
 * the class adds no fields of its own.
 */
#pragma once
// The invoice item pipeline: a contract's invoice built from its state
// history, its lines merged, invoices of one payer merged.
#include <QList>

#include <memory>
#include <vector>

#include "data/ItemBuilders.h"

namespace ledvik {

// Names are enough for the references and pointers below, but code that destroys a
// unique_ptr<TCachedInvoice> needs the full type.
class TCachedInvoice;
class TInvItem;
class TInvoice;

// Virtual inheritance gives a class that combines several such layers one shared TItemBuilders
// part, constructed by the most derived class.
class TItemPipeline : public virtual TItemBuilders {
 public:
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
};

}  // namespace ledvik
