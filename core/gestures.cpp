#include "core/gestures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/player_state.h"
#include "platform/clock.h"

namespace lumo {

PointerTrack pointerTrack;
ListScroller musicScroller;
ListScroller albumListScroller;
ListScroller flowListScroller;
SliderGeometry sliderGeometry;

namespace {

// Flicks and fling decisions, in logical pixels and pixels per second.
constexpr double kAlbumFlick = 100;      // sideways on the now-playing screen
constexpr double kFlowFlick = 100;       // up or down into or out of the flow
constexpr double kFlowStep = 30;         // sideways in the flow
constexpr int32_t kFlowStepMaxDy = 20;   // ... while the drag stays this flat
constexpr double kFlingSpeed = 60;       // slower than this on release: no fling
constexpr uint32_t kFlingPauseMs = 150;  // a longer pause before release: no fling
constexpr int32_t kNowPlayingMargin = 50;
constexpr int32_t kTopBarHeight = 43;    // the top-bar image, physical at scale 1

GestureTargets gNoTargets;
GestureTargets* gTargets = &gNoTargets;

uint32_t now() { return platform::GetTickCount(); }

int32_t scale() {
  const int32_t s = screenMetrics().scale;
  return s > 0 ? s : 1;
}

bool onListScreen() {
  return playerState.screenMode == ModeMusicList || playerState.screenMode == ModeFolderBrowser;
}

// The list the finger scrolls on the screen shown, or null; `height` is
// the spring length of its bounce-back.
ListScroller* draggedList(int32_t* height = nullptr) {
  const uint8_t mode = playerState.screenMode;
  if (onListScreen()) {
    if (height) *height = playerState.screenHeight;
    return &musicScroller;
  }
  if (mode == ModeNowPlaying && gTargets->albumListOpen()) {
    if (height) *height = playerState.screenHeight;
    return &albumListScroller;
  }
  if (mode == ModeAlbumFlow && gTargets->flowListOpen()) {
    if (height) *height = playerState.logicalHeight;
    return &flowListScroller;
  }
  return nullptr;
}

// The now-playing screen or the flow without their lists: the finger
// slides sideways there instead of scrolling.
bool onSlidingScreen() {
  const uint8_t mode = playerState.screenMode;
  return (mode == ModeNowPlaying && !gTargets->albumListOpen()) ||
         (mode == ModeAlbumFlow && !gTargets->flowListOpen());
}

bool tooSlowToFling(double speed, double prevSpeed) {
  const PointerTrack& p = pointerTrack;
  // The finger also rested when no move came for a while before the release.
  const uint32_t rest = std::max(p.lastMoveInterval, now() - p.lastMoveTick);
  return (speed < kFlingSpeed && prevSpeed < kFlingSpeed) || rest > kFlingPauseMs;
}

void moveVolumeKnob(int32_t x, int32_t y) {
  const SliderGeometry& g = sliderGeometry;
  if (y < volumeZoneTop() || g.volumeBarWidth <= 0) return;
  const int32_t r = std::clamp(x - g.volumeBarX, 0, g.volumeBarWidth);
  playerState.volume = 100 * r / g.volumeBarWidth;
  gTargets->volumeDragged(playerState.volume);
}

void moveSeekKnob(int32_t x, int32_t y) {
  const SliderGeometry& g = sliderGeometry;
  const int32_t k = g.seekKnobHeight;
  if (y <= (g.seekKnobY - k) / scale() || y >= (g.seekKnobY + 2 * k) / scale() || g.seekBarWidth <= 0) {
    return;
  }
  PointerTrack& p = pointerTrack;
  const int32_t r = std::clamp(x - g.seekBarX, 0, g.seekBarWidth);
  if (r == p.lastSeekX) return;
  playerState.resumePosition =
      static_cast<int32_t>(static_cast<int64_t>(r) * playerState.trackLengthSec / g.seekBarWidth);
  p.lastSeekX = r;
  gTargets->seekDragged(playerState.resumePosition, g.seekBarX + r - (g.seekKnobWidth / 2) / scale());
}

void nowPlayingFlicks(int32_t x, int32_t y) {
  PointerTrack& p = pointerTrack;
  const ScreenMetrics& m = screenMetrics();
  if (y <= kNowPlayingMargin || y >= playerState.logicalHeight - kNowPlayingMargin) return;
  // Below the two top bars the finger changes the album.
  if (y > 2 * kTopBarHeight + 16) {
    if (p.sumDx < -kAlbumFlick) {
      gTargets->previousAlbum();
      resetAccumulators();
    } else if (p.sumDx > kAlbumFlick) {
      gTargets->nextAlbum();
      resetAccumulators();
    }
  }
  // Up or down along a side turns the screen into the album-art flow.
  uint8_t turn = 0;
  if (x < m.leftThirdEnd) {
    turn = p.sumDy < -kFlowFlick ? 1 : p.sumDy > kFlowFlick ? 4 : 0;
  } else if (x > m.rightThirdStart) {
    turn = p.sumDy < -kFlowFlick ? 4 : p.sumDy > kFlowFlick ? 1 : 0;
  }
  if (turn) {
    gTargets->enterAlbumFlow(turn);
    resetAccumulators();
  }
}

void flowFlicks(int32_t x) {
  const PointerTrack& p = pointerTrack;
  const ScreenMetrics& m = screenMetrics();
  if (std::abs(std::trunc(p.sumDy)) < kFlowStepMaxDy) {
    if (p.sumDx < -kFlowStep) {
      gTargets->flowStepPrevious(1);
    } else if (p.sumDx > kFlowStep) {
      gTargets->flowStepNext(1);
    }
    return;
  }
  // Along the top or bottom third (the flow is seen in landscape) the
  // finger turns back to the now-playing screen; which way depends on the
  // turn of the drawing.
  bool close = false;
  if (x < m.topThirdEnd) {
    close = playerState.drawOrientation == 4 ? p.sumDy < -kFlowFlick : p.sumDy > kFlowFlick;
  } else if (x > m.bottomThirdStart) {
    close = playerState.drawOrientation == 1 ? p.sumDy < -kFlowFlick : p.sumDy > kFlowFlick;
  }
  if (close) {
    gTargets->closeAlbumFlow();
    resetAccumulators();
  }
}

}  // namespace

int32_t volumeZoneTop() { return playerState.logicalHeight - screenMetrics().listRowHeight / scale(); }

void pressVolumeBar(int32_t x, int32_t y) {
  pointerTrack.volumeDrag = true;
  moveVolumeKnob(x, y);
}

void pressSeekBar(int32_t x, int32_t y) {
  PointerTrack& p = pointerTrack;
  p.seekActive = true;
  p.lastSeekX = -1;  // any place differs: the knob moves there
  moveSeekKnob(x, y);
}

GestureTargets* setGestureTargets(GestureTargets* targets) {
  GestureTargets* old = gTargets == &gNoTargets ? nullptr : gTargets;
  gTargets = targets ? targets : &gNoTargets;
  return old;
}

void pointerDown(int32_t x, int32_t y) {
  pointerTrack.pointerX = x;
  pointerTrack.pointerY = y;
  gTargets->press(x, y);
}

void startDrag(int32_t x, int32_t y, bool verticalOnly) {
  PointerTrack& p = pointerTrack;
  p.dragging = true;
  p.pressX = x;
  p.pressY = y;
  p.lastY = y;
  p.pressTick = p.lastMoveTick = now();
  p.sumDy = 0;
  p.sumDyTime = 0;
  if (!verticalOnly) {
    p.lastX = x;
    p.sumDx = 0;
    p.sumDxTime = 0;
  }
}

void pointerMove(int32_t x, int32_t y) {
  PointerTrack& p = pointerTrack;
  p.pointerX = x;
  p.pointerY = y;
  if (p.volumeDrag) return moveVolumeKnob(x, y);
  if (p.seekActive) return moveSeekKnob(x, y);
  if (!p.dragging) return;

  const uint32_t t = now();
  const uint32_t dt = t - p.lastMoveTick;
  p.lastMoveInterval = dt;
  const int32_t dy = p.lastY - y;
  const int32_t dx = p.lastX - x;
  p.prevSpeedX = p.speedX;
  p.prevSpeedY = p.speedY;
  if (dt != 0) {
    p.speedY = std::fabs(dy * 1000.0 / dt);
    p.speedX = std::fabs(dx * 1000.0 / dt);
  } else {
    p.speedX = p.speedY = 0;
  }
  p.sumDy += dy;
  p.sumDyTime += static_cast<int32_t>(dt);
  p.sumDx += dx;
  p.sumDxTime += static_cast<int32_t>(dt);
  p.lastMoveTick = t;

  if (ListScroller* list = draggedList()) scrollBy(*list, dy);
  p.lastX = x;
  p.lastY = y;

  const uint8_t mode = playerState.screenMode;
  if (mode == ModeNowPlaying && !gTargets->albumListOpen()) {
    nowPlayingFlicks(x, y);
  } else if (mode == ModeAlbumFlow && !gTargets->flowListOpen()) {
    flowFlicks(x);
  } else if (gTargets->rowPressed()) {
    // A held row stays highlighted while the finger stays on it.
    gTargets->highlightPressedRow(isTap(x, y));
  }
}

void pointerUp(int32_t x, int32_t y) {
  PointerTrack& p = pointerTrack;
  int32_t height = 0;
  if (ListScroller* list = draggedList(&height)) {
    if (list->bouncing) {
      const int32_t o = list->offset, l = list->limit;
      if (o >= 1) {
        p.sumDy = o;
        p.sumDyTime = height - o;
      } else if (o < l) {
        p.sumDy = o - l;
        p.sumDyTime = height + (o - l);
      } else {
        list->bouncing = false;
      }
    } else if (tooSlowToFling(p.speedY, p.prevSpeedY)) {
      p.sumDy = 0;
      p.sumDyTime = 0;
    }
  } else if (onSlidingScreen() && tooSlowToFling(p.speedX, p.prevSpeedX)) {
    p.sumDx = 0;
    p.sumDxTime = 0;
  }
  gTargets->release(x, y);
  p.dragging = false;
  gTargets->clearPressFlags();
}

void momentumTick() {
  PointerTrack& p = pointerTrack;
  if (p.dragging) return;
  if (ListScroller* list = draggedList()) {
    if (p.sumDy == 0) return;
    const int32_t step = p.sumDyTime != 0 ? static_cast<int32_t>(std::trunc(p.sumDy * 150 / p.sumDyTime)) : 0;
    if (step == 0) {
      p.sumDy = 0;
      p.sumDyTime = 0;
      list->bouncing = false;
      return;
    }
    scrollBy(*list, step);
    p.sumDy *= 0.9;
  } else if (onSlidingScreen()) {
    resetAccumulators();
  }
}

void scrollBy(ListScroller& s, int32_t d) {
  PointerTrack& p = pointerTrack;
  if (s.limit == 0) return;
  s.offset = std::clamp(s.offset - d, s.overMin, s.overMax);
  if (!p.dragging && s.bouncing) {
    const bool backAtTop = p.sumDy > 0 && s.offset < 0;
    const bool backAtEnd = p.sumDy < 0 && s.offset > s.limit;
    if (backAtTop || backAtEnd) {
      s.offset = backAtTop ? 0 : s.limit;
      p.sumDy = 0;
      p.sumDyTime = 0;
      s.bouncing = false;
    }
    return;
  }
  if (s.limit <= s.offset && s.offset <= 0) {
    s.bouncing = false;
    return;
  }
  // Past an end: the list springs back, and a fling reverses.
  s.bouncing = true;
  if (!p.dragging) p.sumDy = -p.sumDy;
}

void resetAccumulators() {
  PointerTrack& p = pointerTrack;
  p.sumDx = p.sumDy = 0;
  p.sumDxTime = p.sumDyTime = 0;
}

bool isTap(int32_t x, int32_t y) {
  return std::abs(x - pointerTrack.pressX) < 10 && std::abs(y - pointerTrack.pressY) < 10;
}

bool heldLongEnough() { return now() - pointerTrack.pressTick >= 51; }

bool isDoubleTap(int32_t x, int32_t y) {
  const PointerTrack& p = pointerTrack;
  return now() - p.lastTapTick < 250 && std::abs(p.lastTapX - x) < 40 && std::abs(p.lastTapY - y) < 40;
}

void rememberTap(int32_t x, int32_t y) {
  pointerTrack.lastTapTick = now();
  pointerTrack.lastTapX = x;
  pointerTrack.lastTapY = y;
}

void resetGestures() {
  pointerTrack = PointerTrack{};
  musicScroller = albumListScroller = flowListScroller = ListScroller{};
  sliderGeometry = SliderGeometry{};
  gTargets = &gNoTargets;
}

}  // namespace lumo
