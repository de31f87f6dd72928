// The per-frame drawing of the current screen, the first full redraw, and
// the animations that take over the screen for a few frames: the slide
// between screens, the flip between the album picture and the album list,
// and the turn used when the album-art flow opens and closes.
//
// The animations stop the animation tick (timer 1029) while they run and
// start it again at 45 ms when they end.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "core/window_ids.h"
#include "graphics/surface.h"

namespace lumo {

// What the redraw needs from screens built elsewhere; installed at
// start-up. A null entry draws nothing.
struct RedrawHooks {
  void (*drawAlbumFlow)() = nullptr;       // the album-art flow screen
  void (*drawAlbumFlowSides)() = nullptr;  // its side tiles only (behind a flip)
};
void setRedrawHooks(RedrawHooks hooks);

// A pressed row of the music list or the folder browser, darkened while
// held: its rectangle in the drawing frame (px).
struct PressedRow {
  bool pressed = false;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
extern PressedRow pressedListRow;

// The current screen's drawing into the back buffer (no frame calls).
void drawCurrentScreen();

// beginFrame, the current screen, endFrame, presentFrame.
void redrawScreen();

// The animation tick's redraw: the current screen is drawn, and presented
// only when it differs from the frame the panel shows (the one this call
// presented last, unless another frame was presented since). True when it
// presented.
bool redrawScreenIfChanged();

// The first-show and focus redraw: the screen drawn without presenting it,
// then faded in (step 3 × scale); from then on every tick redraws, and the
// animation tick runs.
void fullRedraw();

// How slideScreens moves its two screen pictures.
struct SlideOptions {
  // 1 moves both left (the incoming `to` ends centred), 2 moves them right
  // (the incoming `from` ends centred).
  int direction = 1;
  // Where the pictures start, px; an x of 0 is placed beside the screen.
  int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
  // The pressed list row is drawn over the pictures, moving with them.
  bool withHighlight = false;
  uint32_t delayMs = 0;    // before each frame
  bool fourSteps = false;  // 4 steps instead of 8
  // Whose x the list bar and the now-playing panel take (1 = from, 2 =
  // to; for the panel 3 = in place, anything else = not drawn).
  int barsFollow = 0;
  int panelFollows = 0;
};

// The slide between two screen pictures. Returns the number of frames
// drawn.
int slideScreens(const Surface& from, const Surface& to, const SlideOptions& options = {});

// The card flip of the now-playing screen between front and back: 2 shrink
// frames, 7 turning away, 7 turning in, 2 growing; the 14 turn frames at
// least 25 ms apart. Toggles albumListOpen unless inFlow; in the flow the
// card turns over the flow's side tiles only, never over what it turns
// away from. Returns the number of frames drawn.
int flipNowPlaying(const Surface& front, int32_t frontY, const Surface& back, int32_t backY,
                   int direction, bool frontReflect, bool backReflect, bool inFlow);

// The turn of `picture`: forward by 15 … 90 degrees, backward by 345 … 270,
// one frame each, 10 ms apart. Returns the number of frames drawn.
int turnAnimation(const Surface& picture, bool forward);

// Back from the album-art flow to this screen: the strip hides, the
// middle cover turns back (forward in orientation 1, backward in 4), the
// drawing frame and the layout return to portrait, the strip and the bars
// are wanted again and the screen is now playing; when the flow showed
// another album than the one playing, the screen fades out first. The
// tick is stopped meanwhile. The flow empties its own covers.
void closeAlbumFlowTurn(const Surface& middleCover, bool otherAlbum);

// Counts the frames the animations presented (checks and benchmarks).
int animationFramesPresented();

}  // namespace lumo
