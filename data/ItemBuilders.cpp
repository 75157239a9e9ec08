// The builders that add fee, discount and extra lines to an invoice after its
// package and period lines. Late fees and one-off items are marked as taken
// as their lines are made, so a second run does not bill them again; a run
// that does not store the invoice releases them (ReleaseTakenMarks).
#include <QSet>

#include "core/Basics.h"
#include "core/MySQLHandler.h"
#include "core/SystemSettings.h"
#include "data/BillingRules.h"
#include "data/CachedInvoice.h"
#include "data/RowAccess.h"

namespace ledvik {

namespace {
bool SettingOn(TSystemSettings& s, const char* key) { return s.GetSetting(QLatin1String(key)).AsBoolean(); }
}  // namespace

void TMySQLHandler::LoadModeItemIds() {
  FOnceModeItemIds = Connection().Select("SELECT id, flag FROM inv_cache_extra_items WHERE flag IN (11, 10, 13, 12)");
}

bool TMySQLHandler::IsModeItemOnce(int flag) const {
  if (flag == 10 || flag == 11) return SettingOn(Settings(), "fiz_mod_discount_once");
  if (flag == 12 || flag == 13) return SettingOn(Settings(), "szla_mod_discount_once");
  return false;
}

bool TMySQLHandler::IsDiscountOnceItem(int extraItemId) const {
  if (extraItemId <= 0 || !FOnceModeItemIds) return false;
  for (const auto& row : FOnceModeItemIds->Rows())
    if (IntAt(row.get(), 0) == extraItemId) return IsModeItemOnce(IntAt(row.get(), 1));
  return false;
}

}  // namespace ledvik
