/*
 * Lookups from stored codes to display words, built from switches, string comparisons and one
 * ordered table, with no state kept between calls. A code without an entry falls through to its
 * function's last return, so callers need no check beforehand. The contract states go through a
 * single table that gives both the number and the name, which keeps the two in step.
 */
#include "core/Vocabulary.h"

#include <iterator>

namespace ledvik {

QString PaymentModeName(int payMode, const QString& otherwise) {
  switch (payMode) {
    case -1: return QStringLiteral("Rendszer alapértelmezett");
    case 0: return QStringLiteral("Átutalás");
    case 1: return QStringLiteral("Csekk");
    case 2: return QStringLiteral("Készpénz");
    case 3: return QStringLiteral("Csop. besz.");
    case 4: return QStringLiteral("E-számla, átutalás");
    case 5: return QStringLiteral("E-számla, csop. besz.");
    case 6: return QStringLiteral("Kompenzáció");
    case 7: return QStringLiteral("Összevezetés");
    // 8 and 9 share one word, so a shown name cannot be turned back into its code.
    case 8:
    case 9: return QStringLiteral("LedVIK átvezetés");
    case 10: return QStringLiteral("Korrekciós");
    case 11: return QStringLiteral("Leírt");
    case 12: return QStringLiteral("Bankkártyás fizetés");
    default: return otherwise;
  }
}

// Only 3 and 4 differ from the general list: 4 is "Utánvét" here but "E-számla, átutalás" there.
// The fallback passes no `otherwise`, so a code such as 20 gives an empty text.
QString IncomingPayModeName(int payMode) {
  switch (payMode) {
    case 3: return QStringLiteral("Csop. beszedés");
    case 4: return QStringLiteral("Utánvét");
    default: return PaymentModeName(payMode);
  }
}

namespace {

struct StatusEntry {
  const char16_t* status;
  const char16_t* name;
};

// The order is the code: an entry's position plus one is what LocationStatusCode answers. Add a
// new state at the end, since inserting one in the middle renumbers those after it.
const StatusEntry kStatuses[] = {
    {u"disabled", u"Kikapcsolva"},
    {u"suspend", u"Szüneteltetés"},
    {u"notice", u"Fizetési felszólítás azonnal"},
    {u"notice1", u"Korlátozás SPAM miatt"},
    {u"notice2", u"Fizetési felszólítás (türelmi idő)"},
    {u"wired", u"Szerződéskötés alatt"},
    {u"contracted", u"Bekötésre vár"},
    {u"preinstalled", u"Élesítésre vár"},
    {u"resigned", u"Felmondva"},
};

}  // namespace

int LocationStatusCode(const QString& status) {
  for (int i = 0; i < int(std::size(kStatuses)); ++i)
    if (status == QStringView(kStatuses[i].status)) return i + 1;
  return 0;
}

QString LocationStatusName(const QString& status) {
  // The code is one above the index: "wired" gives 6 and so reads kStatuses[5], "Szerződéskötés
  // alatt". Code 0 has to be caught first, as it would read index -1.
  const int code = LocationStatusCode(status);
  return code == 0 ? QStringLiteral("Bekapcsolva") : QString::fromUtf16(kStatuses[code - 1].name);
}

QString AgeingCategoryName(int category) {
  switch (category) {
    case 1: return QStringLiteral("Nem lejárt");
    case 2: return QStringLiteral("Lejárt (30 napon belüli)");
    case 3: return QStringLiteral("Lejárt (30-60 nap)");
    case 4: return QStringLiteral("Lejárt (60-90 nap)");
    case 5: return QStringLiteral("Lejárt (90-180 nap)");
    case 6: return QStringLiteral("Lejárt (180-360 nap)");
    case 7: return QStringLiteral("Lejárt (360 napon túl)");
    default: return QStringLiteral("n/a");
  }
}

QString DirectDebitReturnText(const QString& code) {
  bool ok = false;
  // The text is compared as a number, so leading zeros do not matter: "02" and "2" both give 2.
  // Text that is no number and numbers without a case end in the same last return.
  const int n = code.toInt(&ok);
  if (ok) {
    switch (n) {
      case 2: return QStringLiteral("nem létező címzett számlaszám");
      case 3: return QStringLiteral("megszűnt címzett számlaszám");
      case 6: return QStringLiteral("a címzett számlaszáma nem értelmezhető");
      case 10: return QStringLiteral("számlatulajdonos neve és a számlaszám nem tartozik össze");
      case 50: return QStringLiteral("fedezethiány");
      case 51: return QStringLiteral("felhatalmazás hiánya");
      case 54: return QStringLiteral("ügyfél megbízás alapján visszaküldés");
      case 65: return QStringLiteral("összeghatár feletti megbízás");
      case 99: return QStringLiteral("egyéb hiba");
      default: break;
    }
  }
  return QStringLiteral("ismeretlen hiba");
}

QString LoginFailureText(int code, bool detailed) {
  // Tested before `detailed` is looked at, so -6 reads the same in the login records and on the
  // screen.
  if (code == -6) return QStringLiteral("Nincs jogosultsága a számlázó használatához.");
  if (detailed) {
    switch (code) {
      case -5: return QStringLiteral("Túl régi a jelszó.");
      case -4: return QStringLiteral("Jogi nyilatkozat nem lett elfogadva.");
      case -3: return QStringLiteral("Fiók zárolva sikertelen próbálkozások miatt.");
      case -2: return QStringLiteral("Inaktív felhasználói fiók.");
      // Other codes leave the switch and take the general text at the end. Without `detailed`, -5,
      // -3 and -2 end there too, so the operator is not told which of them it was.
      default: break;
    }
  } else if (code == -4) {
    return QStringLiteral("Jogi nyilatkozat nem lett elfogadva a NodREL felületén.");
  }
  // The text operators have always seen, typo included.
  return QStringLiteral("Hibás felhasznlónév vagy jelszó.");
}

// Case does not matter here, unlike in AccessTypeCode; whatever is not "COMPANY", an empty text
// included, counts as an individual.
QString ClientKindName(const QString& kind) {
  return kind.compare(QLatin1String("COMPANY"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Üzleti")
                                                                          : QStringLiteral("Egyéni");
}

int AccessTypeCode(const QString& accessType) {
  if (accessType == QLatin1String("ethernet")) return 1;
  if (accessType == QLatin1String("ethernet2")) return 2;
  if (accessType == QLatin1String("adsl")) return 3;
  return 0;
}

QString DiscountUnitName(int discountKind) {
  if (discountKind == 1) return QStringLiteral("precent");
  if (discountKind == 2) return QStringLiteral("day");
  return QStringLiteral("ft");
}

// So 1, -3 and -5 are accepted, while 0, -1, -2 and -6 are not.
bool IsPackageId(int packageId) { return packageId >= 1 || (packageId <= -3 && packageId >= -5); }

}  // namespace ledvik
