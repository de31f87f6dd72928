// The touch targets of every screen: what a press and a release mean at
// each spot. The soft keys and the quit question of the two list screens,
// their rows; the buttons, bars, toggles and corners of the now-playing
// screen and its album list; the cover, the side zones, the bottom strip
// and the track list of the album-art flow.
//
// A target fires on release only when the release lies inside the target
// that was pressed. The drags and flicks are the gesture engine's
// (core/gestures.h); this is its GestureTargets, installed at start-up.
// Positions are logical pixels of the drawing frame; "inside" excludes the
// right and bottom edges. The rectangles are the layout's (layout.touch and
// the moving targets beside it in screens/layout.h), the ones the screens
// draw at.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "core/gestures.h"

namespace lumo {

// The press flags that no screen draws (the drawn ones live with their
// screens: listFrame, nowPlaying, pressedListRow, albumFlow).
struct TouchFlags {
  bool repeatPressed = false;
  bool shufflePressed = false;
  bool leftCornerPressed = false;
  bool rightCornerPressed = false;
  bool musicRowPressed = false;
  bool folderRowPressed = false;
};
extern TouchFlags touchFlags;

class TouchTargets final : public GestureTargets {
 public:
  void press(int32_t x, int32_t y) override;
  void release(int32_t x, int32_t y) override;
  void clearPressFlags() override;

  bool albumListOpen() const override;
  bool flowListOpen() const override;
  bool rowPressed() const override;
  void highlightPressedRow(bool keep) override;

  void previousAlbum() override;
  void nextAlbum() override;
  void enterAlbumFlow(uint8_t orientation) override;
  void closeAlbumFlow() override;
  void flowStepPrevious(int fast) override;
  void flowStepNext(int fast) override;

  void volumeDragged(int32_t volume) override;
  void seekDragged(int32_t positionSec, int32_t knobX) override;
  void minimise() override;
};

// The one instance; installTouchTargets() hands it to the gesture engine.
TouchTargets& touchTargets();
void installTouchTargets();

// The quit path shared by the quit key and the OK of the quit question:
// the drag ends and timer 1030 (0 ms) posts the close message.
void requestQuit();

// The six handlers, by screen (called through press and release).
void pressListScreen(int32_t x, int32_t y);
void releaseListScreen(int32_t x, int32_t y);
void pressNowPlaying(int32_t x, int32_t y);
void releaseNowPlaying(int32_t x, int32_t y);
void pressFlow(int32_t x, int32_t y);
void releaseFlow(int32_t x, int32_t y);

// The lists' scroll bounds into the three scrollers (limit and the drag
// bounds), from the list builders' last results, and the sliders' places
// from the layout. Every press runs it first.
void syncScrollBounds();

// Back to the initial flags (tests).
void resetTouchTargets();

}  // namespace lumo
