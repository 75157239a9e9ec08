#pragma once
// IPv4 addresses as the contract and network windows handle them: four
// decimal parts joined by ".", compared part by part, walked over the usable
// hosts 1-254 of each last part. Bad parts read as 0; nothing throws.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace ledvik {

// The first part in the lowest byte (the order the old socket library used).
quint32 IpToInt(const QString& address);
quint32 SwapBytes(quint32 value);
// The highest byte first.
QString IntToIp(quint32 value);

inline bool InRange(qint64 v, qint64 low, qint64 high) { return low <= v && v <= high; }
// Each part of address between the same parts of from and to.
bool IpInRange(const QString& address, const QString& from, const QString& to);
// Every address from one end to the other (either order) whose last part is
// 1-254; the last part carries into the part before it after 254.
QStringList IpRangeList(const QString& from, const QString& to);
// "a.b.c.d/len": from the address to the last one of its block; none when
// the length is not a number.
std::optional<QStringList> CidrToIpList(const QString& cidr);
// This computer's IPv4 addresses but loopback, comma-separated.
QString LocalIpList();

}  // namespace ledvik
