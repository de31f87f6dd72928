#include "screens/status_strip.h"

#include <algorithm>

#include "core/player_state.h"
#include "device/phone_status.h"
#include "device/power.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "screens/layout.h"
#include "screens/skin.h"
#include "screens/status_texts.h"

namespace lumo {

StatusStrip statusStrip;

namespace {

constexpr int32_t kBatteryColumns = 22;
// The black band under the strip's white text: nearly opaque, so that the
// text reads over the white list screens as well as over dark pictures.
constexpr uint32_t kBackgroundLevel = 28;

// The brush of the battery fill, made anew for each frame from what the
// power code last learned.
Brush batteryFill;

void stepFadeAndPulse() {
  uint32_t& f = statusStrip.statusFade;
  if (statusStrip.statusShown) {
    f = std::min<uint32_t>(f + 5, 32);
  } else {
    const uint32_t old = f;
    f = old - 5;
    // Below 5 the unsigned subtraction has wrapped to a huge number, so the level is set to 0: 7
    // gives 2, and 2 gives 0.
    if (old < 5 || old > 37) f = 0;
  }
  if (playerState.onAcPower == 1) {
    const uint8_t old = power.batteryPulse;
    // On mains power the pulse runs from 3 to 45 and starts again at 3. The fill caps it at 32, so
    // the battery stays full for the last steps.
    power.batteryPulse = static_cast<uint8_t>(old > 44 && old < 255 ? 3 : old + 1);
  }
}

}  // namespace

// The strip's own positions are units times the scale k; the sprite's
// pieces are placed in units (drawUnitPicture).
int drawStatusStrip(int value) {
  const uint32_t f = statusStrip.statusFade;
  if (!statusStrip.statusShown && f == 0) return value;
  const uint8_t o = playerState.drawOrientation;
  const int32_t k = std::max<int32_t>(1, screenMetrics().scale);
  const int32_t lw = playerState.logicalWidth;

  selectBrush(&skin.blackBrush);
  fillRectOriented(0, 0, k * lw, 16 * k, std::min<uint32_t>(f, kBackgroundLevel), o);
  drawUnitPicture(skin.statusSprite, 0,
                  {.x = layout.statusRight2,
                   .w = kBatteryColumns,
                   .mode = DrawKeyed,
                   .level = std::min<uint32_t>(f, 28),
                   .orientation = o});
  drawSurface(statusTexts.operatorText, &display,
              {.x = k * phoneStatus.operatorX, .y = k, .mode = DrawKeyed, .level = f, .orientation = o});

  if (phoneStatus.operatorX != 1) {
    // Bars rise by 2 units each; the ones above the strength are stubs.
    selectBrush(&skin.greyBrush);
    const int32_t barWidth = 2 * k + 1;
    for (int32_t i = 0; i < std::max<int32_t>(playerState.signalBars, 5); ++i) {
      const int32_t top = i < playerState.signalBars ? k * (10 - 2 * i) : k * 12 + (k - 1);
      fillRectOriented(4 * k * i, top, 4 * k * i + barWidth, 13 * k, std::min<uint32_t>(f, 28), o);
    }
  }

  const Surface& clock = statusTexts.clockText;
  const int32_t clockX = k == 1 ? layout.statusCentre[0] - clock.width / 2 : (k * lw - clock.width) / 2;
  drawSurface(clock, &display, {.x = clockX, .y = k, .mode = DrawKeyed, .level = f, .orientation = o});

  const uint8_t percent = power.batteryPercent;
  if (percent <= 100) {
    batteryFill = batteryBrush();
    selectBrush(&batteryFill);
    const int32_t fillX = k * (lw - 19);
    const int32_t fillWidth = 14 * (percent + 2) / 100;
    const uint32_t level = std::min<uint32_t>({power.batteryPulse, 32, f});
    fillRectOriented(fillX, 5 * k, fillX + k * fillWidth, 11 * k, level, o);
  }

  int32_t x = layout.statusRight1;
  for (uint8_t icon : playerState.statusIcons) {
    if (icon == 0 || icon >= 8) continue;
    const StatusIconFrame& frame = kStatusIconFrames[icon];
    x -= frame.width + 2;
    drawUnitPicture(skin.statusSprite, 0,
                    {.x = x,
                     .w = frame.width,
                     .srcX = frame.sourceX,
                     .mode = DrawKeyed,
                     .level = std::min<uint32_t>(f, 28),
                     .orientation = o});
  }

  stepFadeAndPulse();
  return value;
}

Brush batteryBrush() {
  Brush b;
  switch (power.batteryBar) {
    case BatteryBar::Normal: b.color = kBatteryGrey; break;
    case BatteryBar::Low: b.color = kBatteryRed; break;
    case BatteryBar::Charging: b.color = kBatteryGreen; break;
  }
  return b;
}

}  // namespace lumo
