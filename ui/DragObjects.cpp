/*
 * Turns three small records into MIME data and back. Each ToMimeData streams its fields through
 * Pack under a format name of its own; the matching FromMimeData looks for that format and reads
 * the fields back. The stream holds no field names, so the two sides must keep the same order and
 * types.
 */
#include "ui/DragObjects.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace ledvik {

namespace {

const QString kInvoiceMime = QStringLiteral("application/x-ledvik-szamla");
const QString kClientMime = QStringLiteral("application/x-ledvik-ugyfel");
const QString kItemMime = QStringLiteral("application/x-ledvik-tetel-id");

template <typename Write>
QMimeData* Pack(const QString& format, Write write) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  write(out);
  // Nobody owns the new object yet; the caller takes it over, as QDrag does in setMimeData.
  auto* data = new QMimeData;
  data->setData(format, bytes);
  return data;
}

}  // namespace

QMimeData* TSzamlaDragObject::ToMimeData() const {
  // The casts fix each number at 32 bits, matching the qint32 variables the reader fills.
  return Pack(kInvoiceMime, [this](QDataStream& out) {
    out << qint32(FInvoiceNumber) << FIssueDate << qint32(FOpenAmount);
  });
}

std::optional<TSzamlaDragObject> TSzamlaDragObject::FromMimeData(const QMimeData* data) {
  if (!data || !data->hasFormat(kInvoiceMime)) return std::nullopt;
  QDataStream in(data->data(kInvoiceMime));
  qint32 number = 0, open = 0;
  QDate issued;
  in >> number >> issued >> open;
  // Bytes that end too early set the stream's status, so a half-read record is never returned.
  if (in.status() != QDataStream::Ok) return std::nullopt;
  return TSzamlaDragObject{number, issued, open};
}

QMimeData* TClientDragObject::ToMimeData() const {
  return Pack(kClientMime, [this](QDataStream& out) { out << qint32(FClientId) << FClientName; });
}

std::optional<TClientDragObject> TClientDragObject::FromMimeData(const QMimeData* data) {
  if (!data || !data->hasFormat(kClientMime)) return std::nullopt;
  QDataStream in(data->data(kClientMime));
  qint32 id = 0;
  QString name;
  in >> id >> name;
  if (in.status() != QDataStream::Ok) return std::nullopt;
  return TClientDragObject{id, name};
}

QMimeData* TMyDragObject::ToMimeData() const {
  return Pack(kItemMime, [this](QDataStream& out) { out << qint32(FItemId); });
}

std::optional<TMyDragObject> TMyDragObject::FromMimeData(const QMimeData* data) {
  if (!data || !data->hasFormat(kItemMime)) return std::nullopt;
  QDataStream in(data->data(kItemMime));
  qint32 id = 0;
  in >> id;
  if (in.status() != QDataStream::Ok) return std::nullopt;
  return TMyDragObject{id};
}

}  // namespace ledvik
