/*
 * Scans PPD text line by line for input slot choices and keeps each one's keyword without its
 * label.
 */
#include "platform/print/PpdSlots.h"

#include <QList>

namespace ledvik::print {

QStringList PpdInputSlots(const QByteArray& ppd) {
  static const QByteArray kKey("*InputSlot");
  QStringList choices;
  for (QByteArray line : ppd.split('\n')) {
    line = line.trimmed();
    // "*InputSlot Tray2/Tray 2: ..." ; not "*InputSlot:" or "*InputSlotFoo".
    if (!line.startsWith(kKey) || line.size() <= kKey.size() || (line[kKey.size()] != ' ' && line[kKey.size()] != '\t'))
      continue;
    QByteArray choice = line.mid(kKey.size()).trimmed();
    // Cut at the colon first, as the value behind it may hold a slash: "Tray2/Tray 2: ..." becomes
    // "Tray2".
    const qsizetype end = choice.indexOf(':');
    if (end < 0) continue;
    choice = choice.left(end);
    if (const qsizetype slash = choice.indexOf('/'); slash >= 0) choice = choice.left(slash);
    choice = choice.trimmed();
    if (choice.isEmpty()) continue;
    const QString slot = QStringLiteral("InputSlot=") + QString::fromLatin1(choice);
    // Positions here serve as tray numbers, so a repeated choice must not shift the later ones.
    if (!choices.contains(slot)) choices.append(slot);
  }
  return choices;
}

}  // namespace ledvik::print
