#pragma once
// The maintenance window Nodrel's settings announce (maintenance_time, its
// start, and maintenance_duration in minutes), measured by the server's clock.
// A unit of the data handler (h.ServerMaintenance()).
#include <optional>

#include "data/DataContext.h"

namespace ledvik {

class TServerMaintenance : public TDataUnit {
 public:
  explicit TServerMaintenance(TDataContext& context) : TDataUnit(context) {}

  // Seconds since the window ended (negative while it lasts); none when the
  // read fails or the settings give no number.
  std::optional<long long> SecondsSinceMaintenanceEnd();
};

}  // namespace ledvik
