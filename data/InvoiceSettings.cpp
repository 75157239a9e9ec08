/*
 * Copies named values out of the settings store into plain structs. Each call makes a fresh
 * snapshot, so a setting changed later is seen only by calling again.
 */
#include "data/InvoiceSettings.h"

#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "data/Folyoszamla.h"

namespace ledvik {

InvoiceSettings InvoiceSettingsFrom(TSystemSettings& settings) {
  InvoiceSettings s;
  // Replaces the struct's default of 27 with whatever the store yields for the key.
  s.SzolgAFA = settings.GetSetting(QStringLiteral("SzolgAFA")).AsInteger();
  s.SzolgCsekkNoRound = settings.GetSetting(QStringLiteral("SzolgCsekkNoRound")).AsInteger() != 0;
  s.SzolgStaticIPValue = settings.GetSetting(QStringLiteral("SzolgStaticIPValue")).AsAmount();
  s.SzolgSuspendValue = settings.GetSetting(QStringLiteral("SzolgSuspendValue")).AsAmount();
  s.jelszo_a_szamlan = settings.GetSetting(QStringLiteral("jelszo_a_szamlan")).AsInteger() != 0;
  s.SzolgFizMod = settings.GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
  return s;
}

FolyoszamlaSettings FolyoszamlaSettingsFrom(TSystemSettings& settings) {
  // Flags are kept as integers, and any nonzero value counts as on, so 2 or -1 works like 1.
  const auto on = [&](const char* key) {
    return settings.GetSetting(QString::fromLatin1(key)).AsInteger() != 0;
  };
  FolyoszamlaSettings s;
  s.isp_client_filter = on("isp_client_filter");
  s.egyenleg_fizhat = on("egyenleg_fizhat");
  s.HideBefizDatum = on("HideBefizDatum");
  s.SzolgAutoPayIn = on("SzolgAutoPayIn");
  return s;
}

}  // namespace ledvik
