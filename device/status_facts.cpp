/*
 * Fills the battery and clock facts that the status strip draws. Battery values enter through
 * setBatteryState, from readStartupBattery or a later report, and go to statusFacts and
 * playerState.onAcPower. The clock is rendered only when its text changes, and then asks for a
 * redraw.
 */
#include "device/status_facts.h"

#include <algorithm>
#include <cstdio>

#include "core/log.h"
#include "core/player_state.h"
#include "graphics/display.h"
#include "graphics/text.h"
#include "platform/power_status.h"
#include "platform/system_info.h"

namespace lumo {

using namespace lumo::platform;

StatusFacts statusFacts;

void setBatteryState(uint8_t percent, uint8_t acState) {
  if (debugLog) logLine(u"Battery:%d %d", percent, acState);
  statusFacts.batteryPercent = percent;
  playerState.onAcPower = acState;
  uint16_t colour = percent > 20 ? rgb565(230, 230, 230) : rgb565(230, 0, 0);
  if (acState == 1) {
    colour = rgb565(0, 230, 20);
    statusFacts.batteryPulse = 32;
    if (percent == 100) playerState.onAcPower = 2;
  } else {
    statusFacts.batteryPulse = 28;
  }
  // Stored once, after the choice is final, so the other thread cannot see grey before green.
  statusFacts.batteryColour = colour;
}

void refreshClock() {
  const LocalTime now = systemInfo().localTime();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", now.hour, now.minute);
  const std::u16string text(buf, buf + std::char_traits<char>::length(buf));
  if (text == statusFacts.clockString) return;
  // Stored before rendering, so a failed rendering is logged once and not tried again until the
  // text changes, for example from 9:05 to 9:06.
  statusFacts.clockString = text;
  playerState.tickRedraw = true;
  if (renderText(statusFacts.clockText, display, screenMetrics().textHeight, 400, 0xFFFFFF,
                 text.c_str(), kTextSingleLine, false, 0, 0x000000) != 1) {
    logLine(u"Clock text %s could not be rendered", text.c_str());
  }
}

void readStartupBattery() {
  const BatteryReading r = readBatteryStatus();
  if (r.percent == kPowerStatusUnknown) return;
  setBatteryState(std::min<uint8_t>(r.percent, 100), r.acLine != 0 ? 1 : 0);
}

void freeStatusFacts() {
  destroySurface(statusFacts.operatorText);
  destroySurface(statusFacts.clockText);
  statusFacts.operatorX = 0;
  // With its surface gone, the text must go too, or refreshClock would find it unchanged and
  // render nothing.
  statusFacts.clockString.clear();
  statusFacts.batteryPercent = kBatteryUnknown;
  statusFacts.batteryPulse = 0;
  statusFacts.batteryColour = 0;
}

}  // namespace lumo
