/*
 * Turns play times into text surfaces and draws them with the seek bar, all through the shared
 * `progress` state. showTime renders the two texts, placeTimeTexts derives their anchors from the
 * rendered sizes and so has to come after it, and drawProgressBar only draws what those two left
 * behind. The knob position is also shared: drawing updates it from the play position, except
 * during a seek, when it is read as it stands.
 */
#include "screens/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/gestures.h"
#include "core/log.h"
#include "core/player_state.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/text.h"
#include "screens/layout.h"
#include "screens/skin.h"

namespace lumo {

ProgressDisplay progress;

// The sign is printed apart from the minutes because the division drops it below one minute: -5
// gives 0 minutes and 5 seconds, hence "-0:05". Widening to 64 bits first lets even the lowest
// int32_t be negated.
std::u16string formatTime(int32_t seconds) {
  const int64_t v = seconds;
  const int64_t q = std::llabs(v % 60);
  const int64_t m = std::llabs(v / 60);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld:%02lld", v < 0 ? "-" : "", static_cast<long long>(m),
                static_cast<long long>(q));
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

namespace {

void renderTime(Surface& dst, int32_t seconds) {
  const std::u16string text = formatTime(seconds);
  if (renderText(dst, display, text.c_str(),
                 {.fontHeight = screenMetrics().textHeight, .format = kTextLeftTop, .background = 0x000000}) != 1) {
    logLine(u"Time text %s could not be rendered", text.c_str());
  }
}

}  // namespace

void showTime(int32_t seconds) {
  renderTime(progress.elapsedText, seconds);
  // At 65 s of a 270 s track r is -205.9, cut to -205 and shown as "-3:25"; at 272 s it is 1.1,
  // shown as "0:01".
  const double r = (static_cast<double>(seconds) - playerState.trackLengthSec) - 0.9;
  renderTime(progress.remainingText, static_cast<int32_t>(r));
}

void placeTimeTexts() {
  const int32_t s = screenMetrics().scale;
  const int32_t T = skin.topBand.height;
  // Right-aligned: the text ends 5 units left of the bar, whatever its width.
  layout.elapsedTextX = s * (layout.seekBarX - 5) - progress.elapsedText.width;
  layout.remainingTextX = s * (layout.seekBarX + unitWidth(skin.seekBarOn) + 4);
  progress.timeTextY = (T - progress.elapsedText.height) / 2 + 16 * s + T;
}

int drawProgressBar(int32_t a, uint32_t level) {
  const uint8_t o = playerState.drawOrientation;
  const int32_t s = std::max<int32_t>(1, screenMetrics().scale);
  const int32_t bx = layout.seekBarX;
  const int32_t by = layout.seekBarY;
  const int32_t bw = unitWidth(skin.seekBarOn);
  const int32_t kw = skin.seekKnob.width;
  // The bar is placed in logical units, the offset a and the knob in
  // physical pixels; the knob's x is kept in units.
  drawUnitPicture(skin.seekBarOff, a,
                  {.x = bx, .y = by, .mode = DrawKeyed, .level = std::min<uint32_t>(level, 20), .orientation = o});
  int32_t filled = 0;
  if (pointerTrack.seekActive) {
    // The knob's x is its left edge, so during a seek the filled part ends there.
    filled = progress.progressKnobX - bx;
  } else {
    // With a length of 0 nothing is filled and the knob rests at the bar's start.
    if (playerState.trackLengthSec != 0) {
      filled = static_cast<int32_t>(static_cast<uint32_t>(bw) *
                                    static_cast<uint32_t>(playerState.positionSec) /
                                    static_cast<uint32_t>(playerState.trackLengthSec));
    }
    // Half the knob's pixel width, in units, centres it on the end of the fill: kw 20 at scale 2
    // moves it 5 units left.
    progress.progressKnobX = bx + filled - kw / (2 * s);
  }
  // A width of 0 would mean the whole picture to drawUnitPicture, showing a full bar at the start
  // of a track.
  if (filled != 0)
    drawUnitPicture(skin.seekBarOn, a,
                    {.x = bx, .y = by, .w = filled, .mode = DrawKeyed, .level = level, .orientation = o});

  // Unlike the bar's y, seekKnobY goes to drawSurface unscaled, so it has to be in pixels already.
  const int32_t knobX = a + s * progress.progressKnobX;
  drawSurface(skin.seekKnob, &display,
              {.x = knobX, .y = layout.seekKnobY, .mode = DrawKeyed, .level = level, .orientation = o});
  if (progress.albumPositionLabel != nullptr) {
    drawSurface(*progress.albumPositionLabel, &display,
                {.x = a + centredTextX(*progress.albumPositionLabel),
                 .y = progress.albumPositionLabelY,
                 .mode = DrawKeyed,
                 .level = level,
                 .orientation = o});
  }
  drawSurface(
      progress.elapsedText, &display,
      {.x = a + layout.elapsedTextX, .y = progress.timeTextY, .mode = DrawKeyed, .level = level, .orientation = o});
  return drawSurface(
      progress.remainingText, &display,
      {.x = a + layout.remainingTextX, .y = progress.timeTextY, .mode = DrawKeyed, .level = level, .orientation = o});
}

void freeProgressDisplay() {
  destroySurface(progress.elapsedText);
  destroySurface(progress.remainingText);
  progress.progressKnobX = 0;
    progress.timeTextY = 0;
}

}  // namespace lumo
