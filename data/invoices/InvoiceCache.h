#pragma once
// The statements of the invoice cache: the 64-column header of a cached
// invoice, its stored lines and its remarks, each for a set of cached invoices
// chosen by one condition, and the reading of a stored line into a TInvItem.
// The cache unit (TInvoiceCache below), which the handler owns, is built on these.
#include <QDate>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/Sql.h"
#include "data/CachedInvoice.h"
#include "data/DataContext.h"
#include "data/InvoiceSettings.h"

namespace ledvik {

class TBillingContext;
class TIssuedInvoices;

// The three dates an edit of a cached invoice's header sets, by name: three
// dates in a row of arguments are too easily passed in the wrong order.
struct TCachedInvoiceDates {
  QDate issue;       // inv_keltez
  QDate fulfilment;  // inv_szolg
  QDate due;         // inv_fizhat
};

// The pay mode a cached invoice without one of its own takes: its contract's
// billing row (inv_clients icl) when that holds one, a stored -1 meaning the
// system's (defaultPayMode, setting SzolgFizMod); only without one its
// client's (inv_locations il), else the system's.
TSql ContractPayModeSQL(int defaultPayMode);

// where: a condition on inv_cache ic, built by Sql().
TSql CachedInvoiceHeaderSQL(const TSql& where, int defaultPayMode);
TSql CachedInvoiceItemsSQL(const TSql& where);
TSql CachedInvoiceCommentsSQL(const TSql& where);

// Column indices of the stored-line rows (CachedInvoiceItemsSQL).
namespace cached_item_col {
enum : int {
  kPackageId = 0, kDays = 1, kDiscount = 2, kType = 3, kPackageName = 4, kPackagePrice = 5,
  kItemId = 6, kPackageCode = 7, kDiscountKind = 8, kExtraPrice = 9, kCacheId = 10, kStart = 11,
  kEnd = 12, kCorrectionPackageId = 13, kCorrectionName = 14, kCorrectionCode = 15,
  kExtraItemCode = 16, kCatalogueName = 17, kCataloguePrice = 18, kCatalogueVat = 19,
  kCatalogueCode = 20, kCatalogueUnit = 21, kContractNumber = 22, kLoginName = 23, kComment = 24,
  kLateFeeId = 25, kCatalogueComment = 26, kOnceItemId = 27, kExtraVat = 28, kSpecialText = 29,
  kSuspendPrice = 30, kTermPrice3 = 31, kTermPrice6 = 32, kTermPrice12 = 33, kDayProratable = 34,
  kQuantityText = 35, kUnitPriceText = 36, kUnit = 37, kPackageVat = 38, kDiscountPackageId = 39,
  kExtraVat2 = 40, kCatalogueFlag = 41, kCorrectedVat = 42, kCount
};
}
// Column indices of the stored remarks (CachedInvoiceCommentsSQL).
namespace cached_comment_col {
enum : int { kCacheId = 0, kComment, kCount };
}

// How a stored line is read: for the preview list (every marker, the
// corrected invoice's VAT), or for one invoice reloaded by the single-invoice
// window (catalogue VAT, sign in the unit price, no flag markers).
enum class TCachedLineUse { Preview, SingleInvoice };

std::unique_ptr<TInvItem> CachedLineFromRow(const TMySQLRow& row, const TCachedInvoice& invoice,
                                            const InvoiceSettings& settings, TCachedLineUse use);

// The contract numbers of the invoice and of its lines, as the header shows
// them: distinct, in line order, one a line (CR LF), quoted where needed.
QString JoinedContractNumbers(const TCachedInvoice& invoice);


// One prepared invoice of a generation run's batch: what it is stored with,
// and what became of it.
struct TGeneratedInvoice {
  const TCachedInvoice* invoice = nullptr;
  int einvoiceMode = 0;    // eszamla
  bool euPartner = false;  // its lines carry no VAT
  std::optional<int> payMode;  // inv_paymode; none: no mode chosen
  bool hideBalance = false;    // hide_egyenleg
  int newId = 0;           // out: its id in the cache; 0 when not stored
  QString refusal;         // out: why it was left out of a batch that was stored
};

// The columns of LoadOverdueDebts' rows: the payer, the invoice number and
// the payment still missing (negative).
namespace overdue_debt_col {
enum : int { kClientId = 0, kInvoiceNumber = 1, kBalance = 2 };
}

// The cache reads the invoice it copies through the issued invoices, and
// logs and keeps its id step in the billing run of the billing context.
class TInvoiceCache : public TDataUnit {
 public:
  TInvoiceCache(TDataContext& context, TIssuedInvoices& issued, TBillingContext& billing);

  // Invoice cache. A stored invoice is written in one
  // transaction, which also takes the marks of the late fees and one-off
  // items its lines bill; a failed store leaves nothing and answers newId 0.
  // Loading costs three statements for any number of invoices and answers
  // false when one of them fails; userId below 1 = all.
  bool SaveCachedInvoice(const TCachedInvoice& invoice, int& newId, int einvoiceMode = -1);
  // A batch of a generation run's prepared invoices stored as SaveCachedInvoice
  // stores one, with its service date and its EU partner's VAT as
  // RecalcCachedInvoiceServiceDate and ClearEuPartnerVat set them afterwards,
  // in one transaction of a few multi-row statements, nothing read back. The
  // marks are taken by one guarded update per table of the rows still free;
  // a mark another invoice took meanwhile drops its line. An invoice with a
  // text the database cannot hold, or whose every line dropped out, is left
  // out with its refusal. false: nothing of the batch is stored (LastError).
  bool StoreGeneratedInvoices(std::vector<TGeneratedInvoice>& batch);
  bool LoadCachedInvoices(std::vector<std::unique_ptr<TCachedInvoice>>& list, int userId);
  std::unique_ptr<TCachedInvoice> FindCachedInvoice(int cacheId);
  bool LoadCachedInvoiceItems(TCachedInvoice& invoice);
  bool DeleteCachedInvoice(int cacheId);      // after finalisation: header and lines
  // Inside an issue's transaction: the cached header row locked until its
  // end (Held), or the reason it cannot be issued here: another copy is
  // issuing it (Locked: it held the row for longer than the server's lock
  // wait) or it is no longer cached (Gone, also once the other copy has
  // committed it); Failed when the statements failed.
  enum class TCacheLock { Held, Locked, Gone, Failed };
  TCacheLock LockCachedInvoice(int cacheId);
  // Inside an issue's transaction: the issued invoice's cached header and
  // lines go with it; false unless exactly its one header row went.
  bool RemoveIssuedFromCache(int cacheId);
  // The same for the invoices of a batch issued in one transaction, which
  // holds their header rows locked: each invoice's rows by their keys alone.
  bool RemoveIssuedFromCache(const QList<int>& cacheIds);
  bool DeleteCachedInvoiceFull(int cacheId);  // from the preview: releases what its lines took; all or nothing
  bool ClearInvoiceCache(int userId);         // 0 = every user's
  bool CopyInvoiceToCache(int invoiceId, int& newCacheId);  // a cached copy dated today
  bool LoadCachedInvoicesWhere(std::vector<std::unique_ptr<TCachedInvoice>>& list, const TSql& where);
  // Single edits, each one unit. A new header is the logged-in user's, made
  // now, with no pay mode chosen (-1); ids are -1 when nothing was made.
  int NewCachedInvoice();
  int NewCachedInvoiceItem();  // a blank line (package 0) of no invoice
  // One line added to a stored invoice. A line that bills a late fee or a
  // one-off item takes its mark with it; one another invoice holds is
  // refused (false, LastError says so), and so is a line of no stored
  // invoice. newItemId, when given, receives the line's id.
  bool SaveCachedInvoiceItem(int cacheId, const TInvItem& item, int* newItemId = nullptr);        // then the period
  bool SaveEditedCachedInvoiceItem(int cacheId, const TInvItem& item, int* newItemId = nullptr);  // no VAT column
  bool SaveCachedInvoiceExtraItem(int cacheId, const TInvItem& item, int* newItemId = nullptr);   // as package 0
  bool SaveCachedInvoiceComments(const TCachedInvoice& invoice, int cacheId);  // replaces the remarks
  bool UpdateCachedInvoiceHeader(int cacheId, int payMode, const TCachedInvoiceDates& dates);
  bool UpdateCachedInvoicePeriod(int cacheId);  // earliest line start to latest line end
  // The period set to the given dates (an invalid one is left as it is), by
  // the key alone: an issue sets it from the lines it has read, so that no
  // statement of its transaction reads other invoices' lines under a lock.
  bool SetCachedInvoicePeriod(int cacheId, const QDate& start, const QDate& end);
  bool UpdateCachedInvoiceItemDiscount(int itemId, int discountValue, int discountKind);
  bool SetCachedInvoiceAdditionalComment(int cacheId, const QString& text);
  bool SetCachedInvoiceStornoComment(int cacheId, const QString& text);  // the accounting comment
  bool SetCachedInvoiceHideBalance(int cacheId, int value);  // 1: no balance on the invoice
  // The 9-column header (the short layout and its contract number and id)
  // with its remarks, its period refreshed first; null when missing or unread.
  std::unique_ptr<TCachedInvoice> LoadCachedInvoiceHeader(int cacheId);
  // Deletes of lines hand back the late fees and one-off items they held.
  bool DeleteCachedInvoiceExtraItems(int cacheId);     // catalogue lines (package 0)
  bool DeleteNegativeCachedInvoiceItems(int cacheId);  // special lines (package below 0)
  bool DeleteCachedInvoicePackageItems(int cacheId);   // package lines
  // A fixed-fee discount as the discount builder sees one; false too when
  // unread, which the billing run records.
  bool HasFixDiscount(int locationId);
  // Overdue live invoices: client id, serial, paid minus total. With setting
  // cache_noload_debits on: true and none.
  bool LoadOverdueDebts(TRowList* rows);  // overdue_debt_col

 private:
  TIssuedInvoices& FIssued;
  TBillingContext& FBilling;
};

}  // namespace ledvik
