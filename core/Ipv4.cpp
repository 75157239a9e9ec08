/*
 * Turns dotted addresses into four numbers or one 32-bit value and lists the hosts of a range.
 * Range tests and walks work on the four parts, while the CIDR form goes through the 32-bit value
 * to find its last address and then uses the same walk.
 */
#include "core/Ipv4.h"

#include "core/Basics.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <array>

namespace ledvik {

namespace {

using Parts = std::array<qint64, 4>;

// Missing parts stay 0 and parts after the fourth are ignored; values above 255 are kept as they
// are.
Parts PartsOf(const QString& address) {
  Parts p{0, 0, 0, 0};
  const QStringList items = address.split(u'.');
  for (int i = 0; i < 4 && i < items.size(); ++i) p[i] = StrToIntDef(items[i], 0);
  return p;
}

QString TextOf(const Parts& p) {
  return QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

}  // namespace

quint32 IpToInt(const QString& address) {
  const Parts p = PartsOf(address);
  quint32 v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | quint32(p[i] & 0xFF);
  return v;
}

quint32 SwapBytes(quint32 v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

QString IntToIp(quint32 v) {
  return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

bool IpInRange(const QString& address, const QString& from, const QString& to) {
  const Parts a = PartsOf(address), f = PartsOf(from), t = PartsOf(to);
  for (int i = 0; i < 4; ++i)
    if (!InRange(a[i], f[i], t[i])) return false;
  return true;
}

QStringList IpRangeList(const QString& from, const QString& to) {
  Parts cur = PartsOf(from), end = PartsOf(to);
  if (end < cur) std::swap(cur, end);
  // The end is held to a usable host; the parts before it to at most 254.
  for (int i = 0; i < 3; ++i) end[i] = qMin(end[i], qint64(254));
  end[3] = qBound(qint64(1), end[3], qint64(254));
  QStringList out;
  while (cur <= end) {
    if (InRange(cur[3], 1, 254)) out << TextOf(cur);
    if (cur == end) break;
    // Step the last part over 1-254, carrying into the parts before it.
    int i = 3;
    ++cur[i];
    while (i > 0 && cur[i] > 254) {
      cur[i] = 1;
      ++cur[--i];
    }
  }
  return out;
}

std::optional<QStringList> CidrToIpList(const QString& cidr) {
  const int slash = cidr.indexOf(u'/');
  const QString address = slash < 0 ? cidr : cidr.left(slash);
  int length = 0;
  if (slash < 0 || !TryStrToInt(cidr.mid(slash + 1), length)) return std::nullopt;
  length = qBound(0, length, 32);
  const quint32 hostBits = length == 0 ? 0xFFFFFFFFu : (length == 32 ? 0u : (1u << (32 - length)) - 1);
  const quint32 last = SwapBytes(IpToInt(address)) | hostBits;
  return IpRangeList(address, IntToIp(last));
}

QString LocalIpList() {
  QStringList out;
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) out << a.toString();
  return out.join(u',');
}

}  // namespace ledvik
