/*
 * Reads and writes a cheque print profile as one comma text, the name first and then six offsets
 * in an order both directions must share.
 */
#include "core/CsekkPrintProfile.h"

#include <QStringList>

#include "core/Basics.h"

namespace ledvik {

TCsekkPrintProfile::TCsekkPrintProfile() : Name(QStringLiteral("<új pozíció profil>")) {}

TCsekkPrintProfile TCsekkPrintProfile::CreateFromText(const QString& text) {
  const QStringList items = SplitCommaText(text);
  TCsekkPrintProfile p;
  p.Name = items.value(0);
  int* offsets[] = {&p.CsekkShiftX, &p.CsekkShiftY, &p.CsekkShiftMB,
                    &p.CsekkShiftMegbizoNevX, &p.CsekkShiftMegbizoNevY, &p.CsekkShiftMBY};
  // Item 0 is the name, so offset i comes from item i + 1; short texts yield empty items, hence 0.
  for (int i = 0; i < 6; ++i) *offsets[i] = StrToIntDef(items.value(i + 1), 0);
  return p;
}

QString TCsekkPrintProfile::ToText() const {
  QStringList items{Name};
  for (int v : {CsekkShiftX, CsekkShiftY, CsekkShiftMB, CsekkShiftMegbizoNevX, CsekkShiftMegbizoNevY, CsekkShiftMBY})
    items << QString::number(v);
  return JoinCommaText(items);
}

}  // namespace ledvik
