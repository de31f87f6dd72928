// The battery and charger as the system reports them right now: the
// platform's power status, read once at start-up.
//
// Until a power back end installs a reader, the status is unknown (both
// fields 255). A reader may be called from the UI thread only.
#pragma once

#include <cstdint>

namespace lumo::platform {

inline constexpr uint8_t kPowerStatusUnknown = 255;

struct BatteryReading {
  uint8_t percent = kPowerStatusUnknown;  // 0..100, 255 unknown
  uint8_t acLine = kPowerStatusUnknown;   // 0 battery, 1 external power, 255 unknown
};

using BatteryReader = BatteryReading (*)();

// The reading of the installed reader, or an unknown one.
BatteryReading readBatteryStatus();
// Installs a reader (null: none); returns the previous one.
BatteryReader setBatteryReader(BatteryReader reader);

}  // namespace lumo::platform
