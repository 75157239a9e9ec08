#pragma once
// The printing-house run's rules that need neither widgets nor a database:
// the waiting items of one page count (TPrintList) and the lists of a
// preparation, the jobs one invoice prints as (which tray, which pages) and
// the payment reference of a group's combined cheque.
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace ledvik {

// Print-group ids in the support test run stand above this offset, and a
// combined cheque's payment reference is the offset plus its id.
inline constexpr int kNyomdaIdOffset = 9000000;

class TPrintList {
 public:
  explicit TPrintList(int pageCount) : PageCount(pageCount) {}
  int First() const { return Ids.isEmpty() ? 0 : Ids.first(); }
  int Second() const { return Ids.size() < 2 ? 0 : Ids[1]; }
  int Count() const { return int(Ids.size()); }
  // In the order of adding; an id already there is not added again.
  void AddId(int id) {
    if (!Ids.contains(id)) Ids.append(id);
  }
  void RemoveFirst() {
    if (!Ids.isEmpty()) Ids.removeFirst();
  }

  int PageCount;
  QList<int> Ids;
};

// At most one list per page count, in page-count order.
class TPrintLists {
 public:
  TPrintList* Find(int pageCount) const;
  void Add(int id, int pageCount);
  void Clear() { FLists.clear(); }
  // The lists that hold items, by page count ascending.
  QList<TPrintList*> NonEmpty() const;
  // "N oldalas számlák (M db)".
  static QString Caption(const TPrintList& list);

 private:
  std::vector<std::unique_ptr<TPrintList>> FLists;
};

// One print of an invoice: on the cheque tray or the plain one, the page range
// (empty: all pages).
struct TNyomdaJob {
  bool chequeTray = false;
  QString pages;
  bool operator==(const TNyomdaJob&) const = default;
};

// A cheque invoice with something to pay prints its cheque page on the
// cheque tray (with duplex the first sheet, pages "1-2") and the rest on the
// plain tray; any other invoice all its pages on the plain tray.
QList<TNyomdaJob> InvoicePrintPlan(int payMode, int toSettle, int pageCount, bool duplex);
// Whether the invoice prints on the cheque template.
bool PrintsAsCheque(int payMode, int toSettle);

// The offset plus the combined cheque's id, followed by its Luhn digit.
QString CombinedChequeReference(int combinedId);

}  // namespace ledvik
