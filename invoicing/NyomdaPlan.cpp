/*
 * Sorts waiting items into lists by page count, and works out which pages of an invoice go to
 * which tray, without a printer or a database. TPrintLists owns its lists and hands out plain
 * pointers to them, which Clear() invalidates.
 */
#include "invoicing/NyomdaPlan.h"

#include <algorithm>

#include "core/CheckDigits.h"

namespace ledvik {

TPrintList* TPrintLists::Find(int pageCount) const {
  for (const auto& l : FLists)
    if (l->PageCount == pageCount) return l.get();
  return nullptr;
}

void TPrintLists::Add(int id, int pageCount) {
  // A later push_back moves only the unique_ptrs, so list pointers handed out earlier stay valid.
  TPrintList* list = Find(pageCount);
  if (!list) {
    FLists.push_back(std::make_unique<TPrintList>(pageCount));
    list = FLists.back().get();
  }
  list->AddId(id);
}

QList<TPrintList*> TPrintLists::NonEmpty() const {
  QList<TPrintList*> lists;
  for (const auto& l : FLists)
    if (l->Count() > 0) lists.append(l.get());
  // FLists stands in the order of first adding, so the sort is made here, on the copied pointers.
  std::sort(lists.begin(), lists.end(), [](const TPrintList* a, const TPrintList* b) { return a->PageCount < b->PageCount; });
  return lists;
}

QString TPrintLists::Caption(const TPrintList& list) {
  return QString::number(list.PageCount) + QStringLiteral(" oldalas számlák (") + QString::number(list.Count()) +
         QStringLiteral(" db)");
}

bool PrintsAsCheque(int payMode, int toSettle) { return payMode == 1 && toSettle >= 1; }

QList<TNyomdaJob> InvoicePrintPlan(int payMode, int toSettle, int pageCount, bool duplex) {
  if (!PrintsAsCheque(payMode, toSettle)) return {{false, QString()}};
  const int chequePages = duplex ? 2 : 1;
  QList<TNyomdaJob> jobs{{true, duplex ? QStringLiteral("1-2") : QStringLiteral("1")}};
  // With duplex, 5 pages give "1-2" and "3-5", and 2 pages only "1-2"; without it, 3 pages give
  // "1" and "2-3".
  if (pageCount > chequePages)
    jobs.append({false, QString::number(chequePages + 1) + u'-' + QString::number(pageCount)});
  return jobs;
}

QString CombinedChequeReference(int combinedId) {
  const QString digits = QString::number(kNyomdaIdOffset + combinedId);
  return digits + QString::number(LuhnCheckDigit(digits));
}

}  // namespace ledvik
