#pragma once
// The edits of cached invoices the preview list makes: the header (pay mode,
// invoice mode, dates, period, hidden balance, line discounts), the
// catalogue and special lines, the two comments, deletes, moves between
// administrators and one item on every shown invoice. Each edit of one
// invoice is one unit: a statement that fails rolls the whole edit back,
// answers false and leaves the connection's error for the caller's message.
// A unit of the data handler (h.CachedInvoiceEdits()).
#include <QList>
#include <QString>
#include <QDate>

#include <utility>
#include <vector>

#include "data/DataContext.h"
#include "data/invoices/InvoiceCache.h"

namespace ledvik {

class TCachedInvoice;
class TInvItem;
class TItemPipeline;

// What the header edit stores, as the edit dialog left it.
struct TCachedHeaderEdit {
  int payMode = 0;
  int invoiceMode = 0;  // 0 normal, 1 remote, 2 e-invoice
  TCachedInvoiceDates dates;
  bool showPeriod = true;  // false: "Nincs feltüntetve", both period dates the zero date
  QDate periodStart, periodEnd;
  bool hideBalance = false;
  // value and kind, one per line of the invoice in line order
  std::vector<std::pair<int, int>> discounts;
};

enum class TCachedComment { Accounting, OnInvoice };

class TCachedInvoiceEdits : public TDataUnit {
 public:
  TCachedInvoiceEdits(TDataContext& context, TInvoiceCache& cache, TItemPipeline& pipeline)
      : TDataUnit(context), FCache(cache), FPipeline(pipeline) {}

  bool StoreCachedHeaderEdit(const TCachedInvoice& invoice, const TCachedHeaderEdit& edit);
  // The catalogue lines of the invoice and the special lines given replace the
  // stored ones; the issuer follows the lines; EU partners' lines lose their VAT.
  bool StoreCachedItemEdit(const TCachedInvoice& invoice, const std::vector<TInvItem*>& specials);
  bool StoreCachedComment(int cacheId, TCachedComment kind, const QString& text);
  // Each id one unit, handing back the late fees and one-off items its lines
  // held; answers how many went.
  int DeleteCachedInvoices(const QList<int>& cacheIds, const QString& logLine);
  // All ids or none.
  bool MoveCachedInvoices(const QList<int>& cacheIds, int userId, bool toOwnList);
  // Copies of the lines on every invoice (in memory), the catalogue lines
  // stored; one unit per invoice. Answers the invoices stored whole.
  int AddItemsToCachedInvoices(const std::vector<TCachedInvoice*>& invoices, const TCachedInvoice& lines);

 private:
  TInvoiceCache& FCache;
  TItemPipeline& FPipeline;
};

}  // namespace ledvik
