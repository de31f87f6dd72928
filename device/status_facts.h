// The facts the status strip shows: the operator text, the clock and the
// battery. The phone-status and power code fill them; the strip only
// draws them.
//
// UI thread only, except the battery fields, which the power watcher
// thread also writes (setBatteryState); they are atomic and read by the
// UI thread's status strip.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "graphics/surface.h"

namespace lumo {

inline constexpr uint8_t kBatteryUnknown = 255;

struct StatusFacts {
  // Operator name, "No Service" / "Flight Mode", or a single space; its x
  // is 1 without an operator name and 21 with one (signal bars drawn).
  Surface operatorText;
  int32_t operatorX = 0;
  // The clock text last rendered and its picture.
  std::u16string clockString;
  Surface clockText;
  // Last reported charge; above 100 means unknown (no fill is drawn).
  // Written by setBatteryState (UI thread at start-up, then the power
  // watcher); read by the status strip.
  std::atomic<uint8_t> batteryPercent{kBatteryUnknown};
  // Blend level of the battery fill: 28 on battery, 32 when external power
  // is reported; the status strip then steps it once per frame while
  // charging (UI thread), so both threads write it.
  std::atomic<uint8_t> batteryPulse{0};
  // RGB565 colour of the battery fill; written with batteryPercent.
  std::atomic<uint16_t> batteryColour{0};
};

extern StatusFacts statusFacts;

// The battery's charge (0..100) and the charger state (0 battery, 1
// external power). The fill is grey above 20 %, red at or below, green on
// external power, which also starts the pulse at full level; external
// power with a full battery makes onAcPower 2 (no pulse). Any thread.
void setBatteryState(uint8_t percent, uint8_t acState);

// The clock text now ("H:mm", local time). When it differs from
// clockString it is rendered into clockText and the strip is marked for
// redraw. Needs the open display. UI thread.
void refreshClock();

// Start-up: the platform's power status, when known, into setBatteryState
// (percentage clamped to 100, external power when the line status is not
// 0). An unknown status leaves the battery unknown.
void readStartupBattery();

void freeStatusFacts();

}  // namespace lumo
