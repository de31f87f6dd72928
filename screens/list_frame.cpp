/*
 * Draws one frame of a list screen by layering: the list through an installed hook, then the
 * status strip, the bottom bar and the version line. Positions come from layout and held keys from
 * listFrame, so computeLayout must have run before the first frame. Fading and drifting advance
 * once per drawn frame, not by elapsed time.
 */
#include "screens/list_frame.h"

#include <algorithm>

#include "core/player_state.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "screens/labels.h"
#include "screens/layout.h"
#include "screens/skin.h"
#include "screens/status_strip.h"

namespace lumo {

ListFrame listFrame;

namespace {

ListScreenHooks hooks;

// Column numbers in the skin.softKey picture: drawKey multiplies them by softKeyWidth, so
// FrameBrowse starts two key widths in. They must match the order of the frames in that picture.
enum SoftKeyFrame : int32_t { FrameNormal = 0, FramePressed = 1, FrameBrowse = 2 };

// A soft key drawn where its touch target lies (units), offsetPx further
// right.
int drawKey(int32_t offsetPx, const Rect& key, int32_t frame, uint32_t level) {
  return drawUnitPicture(skin.softKey, offsetPx,
                         {.x = key.l,
                          .y = key.t,
                          .w = skin.softKeyWidth,
                          .srcX = frame * skin.softKeyWidth,
                          .mode = DrawKeyed,
                          .level = level,
                          .orientation = playerState.drawOrientation});
}

int drawText(const Surface& text, int32_t x, int32_t y, uint32_t level) {
  return drawSurface(text, &display,
                     {.x = x, .y = y, .mode = DrawKeyed, .level = level, .orientation = playerState.drawOrientation});
}

int drawBand(int32_t x, int32_t yUnits, int32_t width, uint32_t level) {
  return drawSurface(skin.softKeyBar, &display,
                     {.x = x,
                      .y = screenMetrics().scale * yUnits,
                      .w = width,
                      .mode = DrawBlend,
                      .level = level,
                      .orientation = playerState.drawOrientation});
}

// Only the band follows the fade level f; keys and texts keep fixed levels, so while fading out
// the question stays until f reaches 0 and then vanishes at once.
int drawQuestion(uint32_t f) {
  const ListFrame& lf = listFrame;
  const int32_t lh = playerState.logicalHeight;
  drawBand(0, lh - 70, 0, f);
  drawKey(0, layout.touch.okKey, lf.okPressed ? FramePressed : FrameNormal, 25);
  if (!lf.okPressed) drawText(labels.okLabel, layout.okLabelX, layout.okLabelY, 32);
  drawKey(0, layout.touch.cancelKey, lf.cancelPressed ? FramePressed : FrameNormal, 25);
  if (!lf.cancelPressed) drawText(labels.cancelLabel, layout.cancelLabelX, layout.cancelLabelY, 32);
  // Caption and mark are centred as one text: widths 60 and 20 on a 480 px screen put them at 200
  // and 260.
  const int32_t x =
      (playerState.screenWidth - labels.quitCaption.width - labels.questionMark.width) / 2;
  const int32_t y = screenMetrics().scale * (lh - 65);
  drawText(labels.quitCaption, x, y, 32);
  return drawText(labels.questionMark, x + labels.quitCaption.width, y, 32);
}

int drawButtons(int32_t a, uint32_t f) {
  const ListFrame& lf = listFrame;
  drawBand(a, layout.softKeyBarTop, playerState.screenWidth, f);
  int result = drawKey(a, layout.touch.browseKey, lf.switchKeyPressed ? FramePressed : FrameBrowse, f);
  if (hooks.trackLoaded != nullptr && hooks.trackLoaded()) {
    drawKey(a, layout.touch.nowPlayingKey, lf.nowPlayingKeyPressed ? FramePressed : FrameNormal, f);
    result = drawText(labels.nowPlayingLabel, a + layout.nowPlayingLabelX, layout.nowPlayingLabelY,
                      lf.nowPlayingKeyPressed ? 0 : f);
  }
  drawKey(a, layout.touch.quitKey, lf.quitKeyPressed ? FramePressed : FrameNormal, f);
  result = drawText(labels.quitLabel, a + layout.quitLabelX, layout.quitLabelY,
                    lf.quitKeyPressed ? 0 : f);
  return result;
}

// Rises 0, 10, 20, 30, 32 and falls 32, 22, 12, 2, 0. The subtraction is unsigned, so 2 − 10 wraps
// to a huge value; the test on old turns that into 0.
void stepBarFade() {
  uint32_t& f = listFrame.listBarFade;
  if (listFrame.listBarShown) {
    f = std::min<uint32_t>(f + 10, 32);
  } else {
    const uint32_t old = f;
    f = old - 10;
    if (old < 10 || old > 42) f = 0;
  }
}

}  // namespace

int drawListBar(int32_t a) {
  if (a <= -playerState.screenWidth) return 1;
  // A wanted bar at level 0 must still pass, because only the step after drawing lifts the level.
  if (!listFrame.listBarShown && listFrame.listBarFade == 0) return 1;
  const uint32_t f = listFrame.listBarFade;
  const int result = listFrame.quitDialogOpen ? drawQuestion(f) : drawButtons(a, f);
  stepBarFade();
  return result;
}

void setListScreenHooks(ListScreenHooks h) { hooks = h; }

void drawListScreen() {
  const int32_t s = screenMetrics().scale;
  if (hooks.drawList != nullptr) hooks.drawList();
  drawStatusStrip(0);
  drawListBar(0);
  double& vx = listFrame.versionLineX;
  // The cast drops the fraction: at scale 2, −10.5 units give −21 px.
  const int32_t x = vx > 0 ? 0 : static_cast<int32_t>(s * vx);
  drawSurface(skin.versionText, &display,
              {.x = x,
               .y = s * layout.bottomLineY,
               .mode = DrawKeyed,
               .level = listFrame.listBarFade,
               .orientation = playerState.drawOrientation});
  // From 30.0 the line waits 60 frames; with a logicalWidth of 240 it stops at −120.
  if (vx > -(playerState.logicalWidth / 2)) vx -= 0.5;
}

}  // namespace lumo
