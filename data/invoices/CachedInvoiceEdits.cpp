/*
 * Writes the operator's changes to cached invoices into the database, mostly through FCache and
 * partly by direct statements on the same connection. The edits that take several statements open
 * a TTransaction first and return early on a failure, so Commit is reached only when everything
 * before it went through. Log entries are written after the change is stored, so a rolled back
 * edit leaves none. The catalogue line test is shared by the edit that replaces an invoice's lines
 * and the one that adds lines to many invoices.
 */
#include "data/invoices/CachedInvoiceEdits.h"

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/db/DbGuards.h"
#include "core/db/SqlBuilder.h"
#include "data/CachedInvoice.h"
#include "data/billing/ItemPipeline.h"
#include "data/invoices/InvoiceCache.h"

namespace ledvik {

namespace {

const QString kOperation = QStringLiteral("operation");

// A catalogue line the item window left on the invoice: not taken off, not
// set to nothing.
bool IsKeptCatalogueLine(const TInvItem& item) {
  return item.FPackageId == 0 && item.FExtraItemId > 0 && item.FDays != 0 && !item.FRemoved;
}

// The issuing company follows the lines: the catalogue's company of its lines,
// the main company (0) when no line has one.
TSql IssuerFollowsLinesSQL(int cacheId) {
  // MAX takes the highest company among the stored lines, so lines of companies 0 and 3 give 3.
  // The LEFT JOIN keeps lines without a catalogue entry as NULL, which MAX passes over.
  return Sql("UPDATE inv_cache SET company_id = (SELECT IFNULL(MAX(icei.company_id), 0) FROM inv_cache_items ici "
             "LEFT JOIN inv_cache_extra_items icei ON icei.id = ici.extra_item_code WHERE ici.inv_cache_id = %1) "
             "WHERE id = %1",
             {cacheId});
}

}  // namespace

bool TCachedInvoiceEdits::StoreCachedHeaderEdit(const TCachedInvoice& invoice, const TCachedHeaderEdit& edit) {
  TMySQLConnection& c = Connection();
  const int id = invoice.IntAt(cached_col::kCacheId);
  // A hidden period is stored as the zero date at both ends, whatever dates the edit still
  // carries.
  const QDate start = edit.showPeriod ? edit.periodStart : DateZero();
  const QDate end = edit.showPeriod ? edit.periodEnd : DateZero();
  TTransaction transaction(c);
  if (!transaction.Ok() || !FCache.UpdateCachedInvoiceHeader(id, edit.payMode, edit.dates) ||
      !FCache.SetCachedInvoiceHideBalance(id, edit.hideBalance ? 1 : 0) ||
      !c.Execute(Sql("UPDATE inv_cache SET eszamla = %1, inv_szolg_start = %2, inv_szolg_finish = %3 WHERE id = %4",
                     {edit.invoiceMode, SqlDate(start), SqlDate(end), id})))
    return false;
  // Discounts are matched to lines by position alone, so the invoice must still have the line
  // order the edit was made with. The shorter of the two lists ends the loop, and lines beyond it
  // keep their stored discount.
  for (int i = 0; i < invoice.ItemCount() && i < int(edit.discounts.size()); ++i)
    if (!FCache.UpdateCachedInvoiceItemDiscount(
            invoice.GetItem(i)->FItemId, edit.discounts[size_t(i)].first, edit.discounts[size_t(i)].second))
      return false;
  if (!transaction.Commit()) return false;
  WriteAppLog(QStringLiteral("cached invoice changed (paymode, dates)"), kOperation);
  return true;
}

// ------------------------------------------------------------ the lines

bool TCachedInvoiceEdits::StoreCachedItemEdit(const TCachedInvoice& invoice, const std::vector<TInvItem*>& specials) {
  TMySQLConnection& c = Connection();
  const int id = invoice.IntAt(cached_col::kCacheId);
  TTransaction transaction(c);
  // The stored catalogue lines go first and the kept ones are saved again below. A line taken off,
  // or one with 0 days, disappears simply because it is not written back.
  if (!transaction.Ok() || !FCache.DeleteCachedInvoiceExtraItems(id)) return false;
  for (int i = 0; i < invoice.ItemCount(); ++i)
    if (const TInvItem& item = *invoice.GetItem(i);
        IsKeptCatalogueLine(item) && !FCache.SaveCachedInvoiceExtraItem(id, item))
      return false;
  // This must stay ahead of the loop over the specials, so that the delete cannot reach the lines
  // saved there.
  if (!FCache.DeleteNegativeCachedInvoiceItems(id)) return false;
  const int package = invoice.FirstPackageId();
  for (const TInvItem* special : specials) {
    // The changes below are made on a copy, so the caller's item keeps its own package ids and
    // prices even if the edit fails.
    TInvItem line = *special;
    // A discount or fixed fee that names no package is tied to the first package of the invoice;
    // one already tied keeps its package.
    if ((line.FPackageId == kPackageDiscount || line.FPackageId == kPackageFixedFee) && line.FDiscountPackageId == 0)
      line.FDiscountPackageId = package;
    if (line.FPackageId == kPackageCorrection && line.FCorrectionPackageId == 0) line.FCorrectionPackageId = package;
    // A special line with price 0 is not saved.
    if (SameAmount(line.FUnitPrice, 0)) continue;
    line.FExtraPrice = line.FUnitPrice;
    if (!FCache.SaveEditedCachedInvoiceItem(id, line)) return false;
  }
  // The issuer is worked out from the stored lines, so this has to follow the saves and still lie
  // inside the transaction.
  if (!c.Execute(IssuerFollowsLinesSQL(id)) || !FPipeline.ClearEuPartnerVat(id) || !transaction.Commit())
    return false;
  WriteAppLog(QStringLiteral("cached invoice tetel changed"), kOperation);
  return true;
}

// ------------------------------------------------------------ comments, deletes, moves

bool TCachedInvoiceEdits::StoreCachedComment(int cacheId, TCachedComment kind, const QString& text) {
  const bool ok = kind == TCachedComment::Accounting
                      ? FCache.SetCachedInvoiceStornoComment(cacheId, text)
                      : FCache.SetCachedInvoiceAdditionalComment(cacheId, text);
  if (ok) WriteAppLog(QStringLiteral("cached invoice changed (storno comment: ") + text + u')', kOperation);
  return ok;
}

int TCachedInvoiceEdits::DeleteCachedInvoices(const QList<int>& cacheIds, const QString& logLine) {
  int deleted = 0;
  for (int id : cacheIds) {
    // An id that fails is passed over and the rest still run, so an answer below the size of the
    // list tells the caller that some remain.
    if (!FCache.DeleteCachedInvoiceFull(id)) continue;
    ++deleted;
    WriteAppLog(logLine + QStringLiteral(" (") + QString::number(id) + u')', kOperation);
  }
  return deleted;
}

bool TCachedInvoiceEdits::MoveCachedInvoices(const QList<int>& cacheIds, int userId, bool toOwnList) {
  TMySQLConnection& c = Connection();
  TTransaction transaction(c);
  for (int id : cacheIds)
    if (!transaction.Ok() || !c.Execute(Sql("UPDATE inv_cache SET user_id = %1 WHERE id = %2", {userId, id})))
      return false;
  if (!transaction.Commit()) return false;
  // A second loop is needed because no entry may be logged before the commit has made the whole
  // move final.
  for (int id : cacheIds)
    WriteAppLog((toOwnList ? QStringLiteral("cached moved to user (")
                                   : QStringLiteral("cached invoice moved to user ") + QString::number(userId) +
                                         QStringLiteral(" (")) +
                            QString::number(id) + u')',
                        kOperation);
  return true;
}

int TCachedInvoiceEdits::AddItemsToCachedInvoices(const std::vector<TCachedInvoice*>& invoices, const TCachedInvoice& lines) {
  TMySQLConnection& c = Connection();
  int stored = 0;
  for (TCachedInvoice* invoice : invoices) {
    const int id = invoice->IntAt(cached_col::kCacheId);
    QStringList logs;
    // Declared inside the loop, so each invoice has its own transaction and one failure does not
    // undo the invoices stored before it.
    TTransaction transaction(c);
    bool ok = transaction.Ok();
    for (int i = 0; ok && i < lines.ItemCount(); ++i) {
      const TInvItem& item = *lines.GetItem(i);
      // Each invoice gets its own clone. The line joins the invoice in memory whatever its kind,
      // while only kept catalogue lines go on to be stored.
      invoice->AddItem(item.Clone());
      if (!IsKeptCatalogueLine(item)) continue;
      ok = FCache.SaveCachedInvoiceExtraItem(id, item);
      logs << QStringLiteral("added a new item to cached invoice (") + QString::number(id) + QStringLiteral(", ") +
                  QString::number(item.FExtraItemId) + u')';
    }
    // The entries wait in logs until here, so an invoice that was not committed is neither counted
    // nor logged.
    if (!ok || !transaction.Commit()) continue;
    ++stored;
    for (const QString& line : logs) WriteAppLog(line, kOperation);
  }
  return stored;
}

}  // namespace ledvik
