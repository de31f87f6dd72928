// The status strip across the top of every screen: operator name and
// signal bars at the left, the clock in the middle, the status icons and
// the battery at the right. It is the last layer of a frame and fades out
// while the album-art flow is open.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

namespace lumo {

struct StatusStrip {
  // The strip is wanted; cleared while the album-art flow is open.
  bool statusShown = true;
  // Blend level 0..32, stepped once per drawn frame toward statusShown.
  uint32_t statusFade = 0;
};

extern StatusStrip statusStrip;

// Icon frames of the status sprite, by icon number 1..7 (0 = none).
struct StatusIconFrame {
  int32_t width;
  int32_t sourceX;
};
inline constexpr StatusIconFrame kStatusIconFrames[8] = {
    {0, 0}, {20, 23}, {20, 45}, {20, 67}, {15, 88}, {22, 110}, {17, 152}, {18, 170}};

// The battery bar's colours (RGB565) by what it shows (power.batteryBar):
// grey on battery, red at a low charge, green on the charger.
inline constexpr uint16_t kBatteryGrey = rgb565(230, 230, 230);
inline constexpr uint16_t kBatteryRed = rgb565(230, 0, 0);
inline constexpr uint16_t kBatteryGreen = rgb565(0, 230, 20);

// The battery bar's brush, as the strip selects it.
Brush batteryBrush();

// Draws one frame of the strip at the current scale and steps the fade and
// the charging pulse. Returns `value` unchanged, so that it can be chained
// after another drawer.
int drawStatusStrip(int value);

}  // namespace lumo
