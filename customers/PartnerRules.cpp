/*
 * Checks and converts field values with free functions. The two list checks cut their text with
 * ContactItems and stop at the first bad item, while the state functions tie a shown text to a
 * stored word through one shared index. FreeAddresses turns candidate and used addresses into a
 * sorted offer.
 */
#include "customers/PartnerRules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "core/Ipv4.h"

namespace ledvik {

// Empty items are kept and spaces are not trimmed. So "" gives one empty item, and "123;" gives
// "123" and "", which both list checks reject.
QStringList ContactItems(const QString& text) {
  return text.split(text.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char(';'));
}

bool IsValidPhoneList(const QString& text) {
  static const QRegularExpression phone(QStringLiteral("^[0-9\\+]{1,130}$"));
  for (const QString& item : ContactItems(text))
    if (!phone.match(item).hasMatch()) return false;
  return true;
}

bool IsValidEmail(const QString& address) {
  static const QRegularExpression email(QStringLiteral("^[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}$"),
                                        QRegularExpression::CaseInsensitiveOption);
  return email.match(address).hasMatch();
}

bool IsValidEmailList(const QString& text) {
  for (const QString& item : ContactItems(text))
    if (!IsValidEmail(item)) return false;
  return true;
}

QString ContractDurationText(int months) {
  // Caught before the division tests, or 1 would read "1 hónap"; 24 gives "2 év" and 18 gives "18
  // hónap".
  if (months == 1) return QStringLiteral("Határozatlan");
  if (months % 12 != 0) return QString::number(months) + QStringLiteral(" hónap");
  return QString::number(months / 12) + QStringLiteral(" év");
}

QList<int> ContractDurations(const QStringList& values) {
  QList<int> out;
  for (const QString& v : values) {
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    out << (ok ? n : 1);
  }
  return out;
}

const QStringList& ContractStateItems() {
  static const QStringList items{
      QStringLiteral("Bekapcsolva"), QStringLiteral("Kikapcsolva"), QStringLiteral("Szüneteltetés"),
      QStringLiteral("Fizetési felszólítás azonnal"), QStringLiteral("Korlátozás SPAM miatt"),
      QStringLiteral("Fizetési felszólítás (türelmi idő)"), QStringLiteral("Szerződéskötés alatt"),
      QStringLiteral("Bekötésre vár"), QStringLiteral("Élesítésre vár"), QStringLiteral("Szerződés felmondva")};
  return items;
}

// The words stand in the order of ContractStateItems, so a change to one list needs the same
// change in the other and in the bound of 10.
QString ContractStateWord(int index) {
  static const char* const words[] = {"installed", "disabled", "suspend",    "notice",       "notice1",
                                      "notice2",   "wired",    "contracted", "preinstalled", "resigned"};
  return index >= 0 && index < 10 ? QString::fromLatin1(words[index]) : QStringLiteral("installed");
}

bool IsValidContractPassword(const QString& password) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9._%+-]{1,50}$"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(password).hasMatch();
}

QStringList FreeAddresses(const QStringList& candidates, const QList<QPair<QString, QString>>& used,
                          const QString& ownIp, const QString& ownMgmtIp) {
  QSet<QString> taken;
  for (const auto& [ip, mgmt] : used) {
    taken.insert(ip);
    if (!mgmt.isEmpty() && mgmt != u"0.0.0.0") taken.insert(mgmt);
  }
  // Taken out after the loop, so the contract's own pair stays on offer although it is among the
  // used ones.
  taken.remove(ownIp);
  taken.remove(ownMgmtIp);
  QStringList free;
  for (const QString& address : candidates)
    if (!taken.contains(address)) free << address;
  // The sort also serves std::unique below, which drops equal addresses only when they are
  // neighbours.
  std::sort(free.begin(), free.end(),
            [](const QString& a, const QString& b) { return SwapBytes(IpToInt(a)) < SwapBytes(IpToInt(b)); });
  free.erase(std::unique(free.begin(), free.end()), free.end());
  return free;
}

}  // namespace ledvik
