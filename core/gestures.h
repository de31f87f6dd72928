// The gesture engine: between the pointer messages of the main window and
// the touch targets of the screens.
//
// It tracks the one finger, measures its speed, scrolls the three lists with
// momentum and a rubber-band edge, recognises taps and double taps, turns
// flicks into album changes and into opening or closing the album-art flow,
// and drives the volume and seek drags. It draws nothing: what a gesture
// means for the screens goes out through GestureTargets, which the touch
// targets implement.
//
// Positions are logical pixels of the drawing frame, speeds logical pixels
// per second, times tick counts (platform clock) in milliseconds.
//
// UI thread only.
#pragma once

#include <cstdint>

namespace lumo {

struct PointerTrack {
  int32_t pointerX = 0, pointerY = 0;  // last press or move
  int32_t pressX = 0, pressY = 0;      // where the current drag started
  uint32_t pressTick = 0;
  int32_t lastX = 0, lastY = 0;        // previous move (or the press)
  uint32_t lastMoveTick = 0;
  uint32_t lastMoveInterval = 0;       // ticks between the last two moves
  bool dragging = false;
  // Displacement since the drag start, previous minus current position
  // (positive when the finger moves left or up), and the time it took.
  double sumDx = 0, sumDy = 0;
  int32_t sumDxTime = 0, sumDyTime = 0;
  double speedX = 0, speedY = 0;          // at the last move
  double prevSpeedX = 0, prevSpeedY = 0;  // at the move before
  uint32_t lastTapTick = 0;               // the last tap that hit no target
  int32_t lastTapX = 0, lastTapY = 0;
  bool volumeDrag = false;  // the volume bar is being dragged
  bool seekActive = false;  // the progress knob is dragged (or a key seek runs)
  int32_t lastSeekX = 0;    // knob offset of the last seek update
};

// The vertical scroll state of one list.
struct ListScroller {
  int32_t offset = 0;   // 0 = top; negative = scrolled down
  int32_t limit = 0;    // lowest normal offset (<= 0); 0 = the list fits
  int32_t overMin = 0;  // hard bounds while dragging or bouncing
  int32_t overMax = 0;
  bool bouncing = false;  // outside [limit, 0] and on its way back
};

extern PointerTrack pointerTrack;
extern ListScroller musicScroller;      // music list and folder browser
extern ListScroller albumListScroller;  // album list over the now-playing picture
extern ListScroller flowListScroller;   // album track list in the album-art flow

// The places of the two sliders, from the skin's layout. Logical pixels
// unless marked physical.
struct SliderGeometry {
  int32_t volumeBarX = 0;
  int32_t volumeBarWidth = 0;
  int32_t seekKnobY = 0;        // physical
  int32_t seekKnobHeight = 0;   // physical
  int32_t seekKnobWidth = 0;    // physical
  int32_t seekBarX = 0;
  int32_t seekBarWidth = 0;
};
extern SliderGeometry sliderGeometry;

// What the gestures mean for the screens. Every member has an empty
// default; the touch targets override what their screens need.
class GestureTargets {
 public:
  virtual ~GestureTargets() = default;

  // The press and release handlers of the screen shown. The press handler
  // may call startDrag and set press flags; pointerUp clears them again
  // through clearPressFlags after the release handler.
  virtual void press(int32_t /*x*/, int32_t /*y*/) {}
  virtual void release(int32_t /*x*/, int32_t /*y*/) {}
  virtual void clearPressFlags() {}

  // State of the screens the engine reads.
  virtual bool albumListOpen() const { return false; }
  virtual bool flowListOpen() const { return false; }
  virtual bool rowPressed() const { return false; }  // a list row is held
  // While a row is held: keep (true) or drop (false) its highlight.
  virtual void highlightPressedRow(bool /*keep*/) {}

  // Flicks. The engine resets the accumulators after the album changes and
  // after entering or closing the flow, so that one drag acts once.
  virtual void previousAlbum() {}
  virtual void nextAlbum() {}
  virtual void enterAlbumFlow(uint8_t /*orientation*/) {}
  virtual void closeAlbumFlow() {}
  virtual void flowStepPrevious(int /*fast*/) {}
  virtual void flowStepNext(int /*fast*/) {}

  // Sliders: the volume drag has set playerState.volume; the seek drag has
  // set playerState.resumePosition and the knob's new x (logical).
  virtual void volumeDragged(int32_t /*volume*/) {}
  virtual void seekDragged(int32_t /*positionSec*/, int32_t /*knobX*/) {}

  // The minimise corner was hit: fade out, suspend the display, minimise.
  virtual void minimise() {}
};

// Installs the targets (null: the empty defaults); returns the previous.
GestureTargets* setGestureTargets(GestureTargets* targets);

// Pointer messages, already mapped into the drawing frame.
void pointerDown(int32_t x, int32_t y);
void pointerMove(int32_t x, int32_t y);
void pointerUp(int32_t x, int32_t y);
// Every tick of the animation timer, after the redraw.
void momentumTick();

void startDrag(int32_t x, int32_t y, bool verticalOnly);
// Moves a list by d (d > 0 moves the content up).
void scrollBy(ListScroller& s, int32_t d);
// Sets sumDx, sumDy and their times to 0: screen changes and every queue
// operation stop a slide or fling that is under way.
void resetAccumulators();

// A press on a slider's bar away from its knob: the knob jumps under the
// finger, as a move there would take it, and follows the finger from
// there (volumeDrag or seekActive is set).
void pressVolumeBar(int32_t x, int32_t y);
void pressSeekBar(int32_t x, int32_t y);
// The top of the volume slider's grab zone (logical): the screen's last
// list row high, which holds the bar and its knob.
int32_t volumeZoneTop();

// Tap tests for the touch targets.
bool isTap(int32_t x, int32_t y);          // within 9 pixels of the press
bool heldLongEnough();                     // pressed at least 51 ms
bool isDoubleTap(int32_t x, int32_t y);    // within 250 ms and 39 pixels
void rememberTap(int32_t x, int32_t y);

// Back to the initial state (tests).
void resetGestures();

}  // namespace lumo
