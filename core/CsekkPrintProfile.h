#pragma once
// A named set of cheque print offsets and its comma-text form, as the setting
// SzolgCsekkPrintProfiles stores a list of them. Reading never fails: a
// missing or non-integer offset reads as 0.
#include <QString>

namespace ledvik {

class TCsekkPrintProfile {
 public:
  TCsekkPrintProfile();  // "<új pozíció profil>", every offset 0
  static TCsekkPrintProfile CreateFromText(const QString& text);
  QString ToText() const;

  QString Name;
  int CsekkShiftX = 0;
  int CsekkShiftY = 0;
  int CsekkShiftMB = 0;
  int CsekkShiftMegbizoNevX = 0;
  int CsekkShiftMegbizoNevY = 0;
  int CsekkShiftMBY = 0;
};

}  // namespace ledvik
