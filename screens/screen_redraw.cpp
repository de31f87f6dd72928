#include "screens/screen_redraw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/player_state.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "graphics/draw.h"
#include "graphics/transforms.h"
#include "platform/clock.h"
#include "platform/window_system.h"
#include "screens/layout.h"
#include "screens/list_frame.h"
#include "screens/now_playing.h"
#include "screens/skin.h"
#include "screens/status_strip.h"

namespace lumo {

using namespace lumo::platform;

PressedRow pressedListRow;

namespace {

RedrawHooks hooks;
int framesPresented = 0;

uint8_t orientation() { return playerState.drawOrientation; }

void stopTick() {
  if (HWND w = playerState.mainWindow) KillTimer(w, kTimerAnimation);
}

void startTick() {
  if (HWND w = playerState.mainWindow) SetTimer(w, kTimerAnimation, kAnimationMs);
}

void present() {
  endFrame(display);
  presentFrame(display);
  ++framesPresented;
}

// A frame of the flip: the work picture centred at y (with its reflection
// below it when asked), the status strip and, outside the flow, the bars.
void flipFrame(const Surface& picture, int32_t y, bool reflect, bool inFlow) {
  static Surface reflection;
  beginFrame(display);
  clearBackBuffer(0);
  if (inFlow && hooks.drawAlbumFlowSides) hooks.drawAlbumFlowSides();
  const int32_t x = (playerState.screenWidth - picture.width) / 2;
  drawSurface(picture, &display, {.x = x, .y = y, .orientation = orientation()});
  if (reflect && makeReflection(reflection, picture, 0) == 1) {
    drawSurface(reflection, &display, {.x = x, .y = y + picture.height, .orientation = orientation()});
  }
  drawStatusStrip(1);
  if (!inFlow) drawNowPlayingBars(0);
  present();
}

// The part of a picture the flip turns: a picture taller than the screen
// gives a strip of the screen's width a little taller than the screen.
void flipCopy(Surface& work, const Surface& picture, int32_t& y) {
  const int32_t H = playerState.screenHeight;
  if (picture.height <= H) {
    copySurface(work, picture, 0, 0, 0, 0, 0);
    return;
  }
  if (y < 0) {
    // The rows above the screen are skipped: with H = 800, a 1200-row picture and y = -100, the
    // copy takes rows 100 to 999 and y becomes 0. At y = -400 just 800 rows are left, so the
    // height is 800 instead of 900.
    copySurface(work, picture, playerState.screenWidth, std::min(H + H / 8, picture.height + y), 0, -y, 0);
    y = 0;
  } else {
    copySurface(work, picture, playerState.screenWidth, H + H / 8, 0, 0, 0);
  }
}

// Waits until at least 25 ms have passed since the previous turn frame.
void paceTurnFrame(uint32_t& last) {
  const uint32_t now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps to 0; 10 ms spent leaves a sleep
  // of 15.
  const uint32_t spent = now - last;
  if (spent < 25) Sleep(25 - spent);
  last = GetTickCount();
}

// One frame of a card edge: the picture w × h mapped onto a trapezoid
// whose far edge has moved in by `inset` and shrunk by `squeeze` at both
// ends; direction 1 collapses to the left, any other to the right.
void turnFrame(Surface& out, const Surface& src, int32_t w, int32_t h, int32_t inset, int32_t squeeze,
               int direction, bool reflect) {
  const int32_t right = std::max(1, w - inset);
  if (direction == 1) {
    warpSurface(out, src, {.y1 = squeeze, .x2 = right, .y3 = h - squeeze, .x4 = right, .y4 = h, .reflect = reflect});
  } else {
    warpSurface(out, src, {.x2 = right, .y2 = squeeze, .y3 = h, .x4 = right, .y4 = h - squeeze, .reflect = reflect});
  }
}

}  // namespace

void setRedrawHooks(RedrawHooks h) { hooks = h; }

int animationFramesPresented() { return framesPresented; }

void drawCurrentScreen() {
  switch (playerState.screenMode) {
    case ModeNowPlaying:
      clearBackBuffer(0);
      drawNowPlayingContent(0);
      drawStatusStrip(1);
      break;
    case ModeAlbumFlow:
      clearBackBuffer(0);
      if (hooks.drawAlbumFlow) hooks.drawAlbumFlow();
      drawStatusStrip(1);
      break;
    default:
      clearBackBuffer(255);
      drawListScreen();
      if (pressedListRow.pressed) {
        selectBrush(&skin.blackBrush);
        fillRectOriented(pressedListRow.x1, pressedListRow.y1, pressedListRow.x2, pressedListRow.y2, 15,
                         orientation());
      }
      break;
  }
}

void redrawScreen() {
  beginFrame(display);
  drawCurrentScreen();
  present();
}

bool redrawScreenIfChanged() {
  // The frame this function presented last, and the display's count of
  // frames presented just after it: any other frame since makes it stale.
  static std::vector<uint16_t> shown;
  static uint32_t shownAt = 0;
  static bool shownValid = false;
  beginFrame(display);
  drawCurrentScreen();
  const size_t pixels = static_cast<size_t>(display.memWidth) * static_cast<size_t>(display.memHeight);
  const bool same = shownValid && shownAt == display.framesPresented && display.backBuffer &&
                    shown.size() == pixels &&
                    std::memcmp(shown.data(), display.backBuffer, pixels * sizeof(uint16_t)) == 0;
  if (same) return false;
  present();
  shownValid = display.backBuffer != nullptr && !display.suspended;
  if (shownValid) {
    shown.assign(display.backBuffer, display.backBuffer + pixels);
    shownAt = display.framesPresented;
  }
  return true;
}

void fullRedraw() {
  beginFrame(display);
  drawCurrentScreen();
  // The frame is ended but not presented, since presenting would show it at full strength before
  // the fade.
  endFrame(display);
  fadeInScreen(display, 3 * screenMetrics().scale);
  ++framesPresented;
  playerState.tickRedraw = true;
  startTick();
}

int slideScreens(const Surface& from, const Surface& to, const SlideOptions& options) {
  const auto [direction, fromX0, fromY, toX0, toY, withHighlight, delayMs, fourSteps, barsFollow, panelFollows] =
      options;
  int32_t fromX = fromX0, toX = toX0;
  stopTick();
  const int32_t W = playerState.screenWidth;
  constexpr int32_t gap = 2;
  if (fromX == 0) fromX = (W - from.width) / 2 - (direction == 2 ? W + gap : 0);
  if (toX == 0) toX = (W - to.width) / 2 + (direction == 1 ? W + gap : 0);
  const int32_t steps = fourSteps ? 4 : 8;
  const int32_t r = W / steps;
  const int32_t toCentre = (W - to.width) / 2;
  const int32_t fromCentre = (W - from.width) / 2;
  PressedRow highlight = pressedListRow;
  int frames = 0;
  for (int32_t i = 0; i < steps; ++i) {
    if (direction == 1 ? toX <= toCentre : fromX >= fromCentre) break;
    Sleep(delayMs);
    beginFrame(display);
    clearBackBuffer(0);
    // The last step lands exactly in the centre, whatever W / steps and the
    // gap left over.
    const int32_t left = direction == 1 ? toX - toCentre : fromCentre - fromX;
    const int32_t step = i == steps - 1 ? left : std::min(r, left);
    const int32_t move = direction == 1 ? -step : step;
    fromX += move;
    toX += move;
    drawSurface(from, &display, {.x = fromX, .y = fromY, .orientation = orientation()});
    drawSurface(to, &display, {.x = toX, .y = toY, .orientation = orientation()});
    if (withHighlight) {
      highlight.x1 += move;
      highlight.x2 += move;
      selectBrush(&skin.blackBrush);
      fillRectOriented(highlight.x1, highlight.y1, highlight.x2, highlight.y2, 15, orientation());
    }
    drawListBar(barsFollow == 1 ? fromX : barsFollow == 2 ? toX : 0);
    drawNowPlayingContent(panelFollows == 1 ? fromX : panelFollows == 2 ? toX : panelFollows == 3 ? 0 : -W);
    drawStatusStrip(1);
    present();
    ++frames;
  }
  startTick();
  return frames;
}

int flipNowPlaying(const Surface& front, int32_t frontY, const Surface& back, int32_t backY,
                   int direction, bool frontReflect, bool backReflect, bool inFlow) {
  stopTick();
  static Surface frontCopy, backCopy, work;
  flipCopy(frontCopy, front, frontY);
  flipCopy(backCopy, back, backY);
  int frames = 0;

  // Shrink the front: two frames, each 1/32 smaller, 1/64 lower.
  const int32_t fw = frontCopy.width, fh = frontCopy.height;
  int32_t w = fw, h = fh, y = frontY;
  for (int k = 0; k < 2; ++k) {
    // The steps come from the full size, so both are equal: 320 x 320 at y = 100 becomes 310 at
    // 105, then 300 at 110, and the middle stays at 260.
    w -= fw / 32;
    h -= fh / 32;
    y += fh / 64;
    scaleSurface(work, frontCopy, w, h, false);
    flipFrame(work, y, frontReflect, inFlow);
    ++frames;
  }
  // Turn away: the far edge moves in by w/8 a frame, the near edge shrinks.
  static Surface shrunk;
  // turnFrame overwrites work, so each turn frame is warped from this flat copy and not from the
  // frame before.
  copySurface(shrunk, work, 0, 0, 0, 0, 0);
  uint32_t last = GetTickCount();
  for (int k = 1; k <= 7; ++k) {
    turnFrame(work, shrunk, w, h, k * w / 8, k * h / 32, direction, frontReflect);
    paceTurnFrame(last);
    // The reflection flag already went into the warp, so flipFrame must not add a second
    // reflection.
    flipFrame(work, y, false, inFlow);
    ++frames;
  }
  // Switched between the two halves, when the card is narrowest, so the frames that turn the back
  // in are drawn with the new state.
  if (!inFlow) nowPlaying.albumListOpen = !nowPlaying.albumListOpen;

  // Turn in: the back, 1/16 smaller, grows from the collapsed edge.
  const int32_t bw = backCopy.width, bh = backCopy.height;
  w = bw - bw / 16;
  h = bh - bh / 16;
  y = backY + bh / 32;
  scaleSurface(shrunk, backCopy, w, h, false);
  for (int k = 7; k >= 1; --k) {
    // k runs down, so the card opens; the swapped direction puts the shortened edge on the other
    // side.
    turnFrame(work, shrunk, w, h, k * w / 8, k * h / 32, direction == 1 ? 2 : 1, backReflect);
    paceTurnFrame(last);
    flipFrame(work, y, false, inFlow);
    ++frames;
  }
  // Grow the back: two frames, each 1/32 larger, 1/64 higher.
  for (int k = 0; k < 2; ++k) {
    w += bw / 32;
    h += bh / 32;
    y -= bh / 64;
    // Scaled from the full copy each time, so scaling losses do not add up; a 320-pixel back goes
    // from 300 through 310 to 320.
    scaleSurface(work, backCopy, w, h, false);
    flipFrame(work, y, backReflect, inFlow);
    ++frames;
  }
  startTick();
  return frames;
}

int turnAnimation(const Surface& picture, bool forward) {
  static Surface turned;
  const int32_t s = screenMetrics().scale;
  int frames = 0;
  for (int k = 1; k <= 6; ++k) {
    const int32_t degrees = forward ? 15 * k : 360 - 15 * k;
    rotateSurface(turned, picture, degrees, 0);
    beginFrame(display);
    clearBackBuffer(0);
    drawSurface(turned, &display,
                {.x = (playerState.screenWidth - turned.width) / 2,
                 .y = (s * playerState.logicalHeight - turned.height) / 2,
                 .orientation = orientation()});
    drawStatusStrip(1);
    drawNowPlayingBars(0);
    present();
    Sleep(10);
    ++frames;
  }
  return frames;
}

void closeAlbumFlowTurn(const Surface& middleCover, bool otherAlbum) {
  stopTick();
  statusStrip.statusShown = false;
  if (playerState.drawOrientation == 1) turnAnimation(middleCover, true);
  else if (playerState.drawOrientation == 4) turnAnimation(middleCover, false);
  playerState.drawOrientation = 0;
  computeLayout();
  statusStrip.statusShown = true;
  nowPlaying.overlayShown = true;
  playerState.screenMode = ModeNowPlaying;
  if (otherAlbum) fadeOutScreen(display, screenMetrics().hiResSkin ? 3 : 1);
  startTick();
}

}  // namespace lumo
