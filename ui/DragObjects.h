#pragma once
// Drag payloads between work windows, carried in a drag's MIME data so that
// any list can start or accept them: an invoice of the receivables list and a
// client of the partners list, both dropped on rows of the group settlement,
// and a catalogue item dragged onto the item list of a contract or invoice.
#include <QDate>
#include <QString>

#include <optional>

class QMimeData;

namespace ledvik {

// A normal, not stornoed invoice with its open amount in forints.
struct TSzamlaDragObject {
  int FInvoiceNumber = 0;
  QDate FIssueDate;
  int FOpenAmount = 0;
  QMimeData* ToMimeData() const;
  static std::optional<TSzamlaDragObject> FromMimeData(const QMimeData* data);
};

struct TClientDragObject {
  int FClientId = 0;
  QString FClientName;
  QMimeData* ToMimeData() const;
  static std::optional<TClientDragObject> FromMimeData(const QMimeData* data);
};

// One catalogue item (inv_cache_extra_items.id).
struct TMyDragObject {
  int FItemId = 0;
  QMimeData* ToMimeData() const;
  static std::optional<TMyDragObject> FromMimeData(const QMimeData* data);
};

}  // namespace ledvik
