#include "device/power.h"

#include <algorithm>

#include "core/log.h"
#include "core/player_state.h"
#include "platform/power_status.h"

namespace lumo {

using namespace lumo::platform;

Power power;

void resetPower() {
  power.batteryPercent = 255;
  power.batteryColour = kBatteryGrey;
  power.batteryPulse = 28;
}

Brush batteryBrush() { return Brush{kBrushKind, power.batteryColour}; }

void readBatteryAtStartup() {
  const BatteryReading r = readBatteryStatus();
  if (r.percent == kPowerStatusUnknown) return;
  setBatteryState(std::min<uint8_t>(r.percent, 100), r.acLine != 0 ? 1 : 0);
}

void setBatteryState(uint8_t percent, uint8_t acState) {
  if (debugLog) logLine(u"Battery:%d %d", percent, acState);
  power.batteryPercent = percent;
  playerState.onAcPower = acState;
  uint16_t colour = percent > 20 ? kBatteryGrey : kBatteryRed;
  if (acState == 1) {
    colour = kBatteryGreen;
    power.batteryPulse = 32;
    if (percent == 100) playerState.onAcPower = 2;
  } else {
    power.batteryPulse = 28;
  }
  power.batteryColour = colour;
}

}  // namespace lumo
