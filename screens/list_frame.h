// The frame of the two list screens (music list and folder browser): the
// list, the status strip, the soft-key bar at the bottom (browse, Now
// Playing, Quit), which turns into the quit question ("Quit ?", OK and
// Cancel), and the version line that drifts once to the left after
// start-up.
//
// UI thread only.
#pragma once

#include <cstdint>

namespace lumo {

struct ListFrame {
  bool listBarShown = true;   // the bar is wanted
  uint32_t listBarFade = 0;   // blend level 0..32, stepped per drawn bar
  bool quitDialogOpen = false;  // the quit question replaces the buttons
  // Held buttons (set and cleared by the touch targets): a held button
  // shows its pressed frame and hides its text.
  bool switchKeyPressed = false;
  bool nowPlayingKeyPressed = false;
  bool quitKeyPressed = false;
  bool okPressed = false;
  bool cancelPressed = false;
  // Logical x of the version line: it waits at the left edge while above 0,
  // then moves left by half a unit per list frame to −logicalWidth / 2.
  double versionLineX = 30.0;
};

extern ListFrame listFrame;

// What the list frame needs from the lists and playback, installed by the
// start-up code: the drawing of the list itself (step 1 of a list frame:
// the music list or the folder browser, by screenMode) and whether a track
// has been opened since start-up (the Now Playing key exists only then).
struct ListScreenHooks {
  void (*drawList)() = nullptr;
  bool (*trackLoaded)() = nullptr;
};
void setListScreenHooks(ListScreenHooks hooks);

// One frame of a list screen: the list, the status strip, the bar at
// offset 0, the version line; then the version line drifts.
void drawListScreen();

// The bar at horizontal offset a (px; the quit question is always drawn at
// 0). Nothing when a ≤ −screenWidth, or when the bar is neither wanted nor
// fading. Steps listBarFade. Returns the result of its last draw call (1
// when nothing was drawn).
int drawListBar(int32_t a);

}  // namespace lumo
