// Power facts the status strip shows: the battery's charge, its fill
// colour and the charging pulse, set from the platform's power status at
// start-up and by the power notifications.
//
// Threads: the battery fields are written by setBatteryState (the UI
// thread at start-up, then the power watcher thread) and read by the UI
// thread's status strip, which also steps batteryPulse; they are atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "graphics/surface.h"

namespace lumo {

inline constexpr uint16_t kBatteryGrey = rgb565(230, 230, 230);
inline constexpr uint16_t kBatteryRed = rgb565(230, 0, 0);
inline constexpr uint16_t kBatteryGreen = rgb565(0, 230, 20);

struct Power {
  // Last reported charge, above 100 = unknown. Written by setBatteryState
  // (the UI thread at start-up, then the power watcher); read by the
  // status strip.
  std::atomic<uint8_t> batteryPercent{255};
  // Blend level of the battery bar: 28 on battery, 32 on external power,
  // then stepped by the status strip (UI thread) while charging. Written by
  // setBatteryState and the status strip.
  std::atomic<uint8_t> batteryPulse{28};
  // The battery bar's colour (RGB565); written like batteryPercent. Read it
  // through batteryBrush().
  std::atomic<uint16_t> batteryColour{kBatteryGrey};
};

extern Power power;
void resetPower();  // back to the initial values (tests)

// The battery bar's brush, as the status strip selects it.
Brush batteryBrush();

// Start-up step 13: the platform's power status, when known, into
// setBatteryState (percentage clamped to 100, external power when the line
// status is not 0). An unknown status leaves the battery unknown.
void readBatteryAtStartup();

// The charge (0..100) and the charger (0 battery, 1 external power): the
// bar is grey above 20 %, red at or below, green on external power, which
// also starts the pulse at full level; external power with a full battery
// makes onAcPower 2 (no pulse). Any thread.
void setBatteryState(uint8_t percent, uint8_t acState);

}  // namespace lumo
