#pragma once
// Helpers the billing builders share.
#include "core/SystemSettings.h"

namespace ledvik {

// A setting that holds an amount text; 0 when it holds none.
double SettingAmount(TSystemSettings& settings, const char* key);

}  // namespace ledvik
