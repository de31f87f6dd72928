#include "app/tick_rest.h"

#include <cstdint>
#include <tuple>

#include "app/screen_links.h"
#include "core/gestures.h"
#include "core/player_state.h"
#include "core/window_ids.h"
#include "device/power.h"
#include "platform/window_system.h"
#include "screens/list_frame.h"
#include "screens/now_playing.h"
#include "screens/status_strip.h"

namespace lumo {

using namespace lumo::platform;

namespace {

bool ticksRest = true;

// What a tick steps without any message: when one tick leaves all of it as
// it was, so will the next.
auto motionState() {
  const PointerTrack& p = pointerTrack;
  auto scroller = [](const ListScroller& s) { return std::make_tuple(s.offset, s.bouncing); };
  // The charging pulse moves only where a battery is drawn.
  const int pulse = power.batteryPercent <= 100 ? power.batteryPulse : -1;
  return std::make_tuple(statusStrip.statusFade, pulse, listFrame.listBarFade,
                         listFrame.versionLineX, nowPlaying.overlayFade, nowPlaying.controlsFade,
                         scroller(musicScroller), scroller(albumListScroller), scroller(flowListScroller),
                         p.sumDx, p.sumDy, p.sumDxTime, p.sumDyTime);
}

}  // namespace

void animationTimerTick() {
  const auto before = motionState();
  const bool presented = animationTick(ticksRest);
  momentumTick();
  if (ticksRest && !presented && motionState() == before) {
    windows().parkTimer(playerState.mainWindow, kTimerAnimation);
  }
}

void wakeAnimationTick() {
  if (HWND w = playerState.mainWindow) windows().unparkTimer(w, kTimerAnimation);
}

void setAnimationTickRests(bool rests) {
  ticksRest = rests;
  if (!rests) wakeAnimationTick();
}

}  // namespace lumo
