#pragma once
// The maintenance window Nodrel's settings announce (maintenance_time, its
// start, and maintenance_duration in minutes), measured by the server's clock.
#include <optional>

namespace ledvik {

class TMySQLConnection;

// Seconds since the window ended (negative while it lasts); none when the
// read fails or the settings give no number.
std::optional<long long> SecondsSinceMaintenanceEnd(TMySQLConnection& connection);

}  // namespace ledvik
