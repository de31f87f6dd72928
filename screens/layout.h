// The fixed positions of the screens, derived from the skin pictures'
// sizes and the screen metrics: the soft-key bar and its labels, the
// status strip anchors, the now-playing buttons and bars, the seek bar and
// its time texts, the toggles and the album picture.
//
// Units: "units" are logical pixels, "px" physical pixels (S = scale).
// W, H are screenWidth and screenHeight, w, h logicalWidth and
// logicalHeight, as arranged for drawOrientation. All values are signed.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

namespace lumo {

// A touch rectangle in logical pixels of the drawing frame, (l, t) − (r, b);
// inside excludes the right and bottom edges, as the system's
// point-in-rectangle test does.
struct Rect {
  int32_t l = 0, t = 0, r = 0, b = 0;
  bool contains(int32_t x, int32_t y) const { return x >= l && x < r && y >= t && y < b; }
};

// Every fixed touch target of every screen, logical pixels. The soft keys
// are also where the list screens draw them (left, top). Targets that move
// with a knob, a list's scroll or the flow's covers come from the
// functions below computeLayout.
struct TouchRects {
  // The soft keys: browse, OK and Cancel of the quit question, Now
  // Playing and Quit (softKeyX1 … softKeyX5, softKeyY, the key's size).
  Rect browseKey, okKey, nowPlayingKey, cancelKey, quitKey;
  // Where a press starts a list drag: the folder browser's rows, the music
  // list's rows, and the now-playing screen between its bars.
  Rect folderListArea;  // (0, 16) − (w, h − 50)
  Rect musicListArea;   // (0, 56) − (w, h − 50)
  Rect nowPlayingArea;  // (0, 50) − (w, h − 50)
  // The now-playing corners: back to the music list, and the card flip.
  Rect leftCorner;   // (0, 0) − (40, 50)
  Rect rightCorner;  // (w − 40, 0) − (w, 50)
  // The top-right corner that minimises on every screen: x > w − 20 and
  // y <= 19, open beyond the right and top edges, where a captured drag
  // may end.
  Rect minimiseCorner;
  // Repeat and shuffle, under the top band, one band high.
  Rect repeatToggle, shuffleToggle;
  // The now-playing bottom buttons: their pictures from the bar's top.
  Rect playButton, nextButton, previousButton;
  // The sliders' zones: the bar's length and half a knob beyond each end;
  // a list row high, centred on the knob for the seek bar, from
  // volumeZoneTop (the last list row) to the bottom for the volume bar.
  Rect seekBarZone, volumeBarZone;
  // The album-art flow's bottom strip, where a double tap closes the
  // flow: y > h − 50, open beyond the sides and the bottom.
  Rect flowBottomStrip;
};

// The album-art flow's zones around its middle cover: the cover itself
// from the cover's left edge to the mirrored edge and from its top to the
// bottom, and the side zones beside it, the whole height.
struct FlowZones {
  Rect cover, left, right;
};

struct Layout {
  // Soft-key bar (units unless px).
  int32_t softKeyBarTop = 0;    // h − 50
  int32_t softKeyBarTopPx = 0;  // (h − 50)·S, px
  int32_t softKeyY = 0;         // h − 44
  int32_t softKeyX1 = 0;        // 10: browse key
  int32_t softKeyX2 = 0;        // 30: OK of the quit question
  int32_t softKeyX3 = 0;        // (w − kw) >> 1: Now Playing key
  int32_t softKeyX4 = 0;        // w − kw − 30: Cancel of the quit question
  int32_t softKeyX5 = 0;        // w − kw − 10: Quit key
  // Label positions, px: centred on their keys.
  int32_t okLabelX = 0;
  int32_t okLabelY = 0;
  int32_t cancelLabelX = 0;
  int32_t cancelLabelY = 0;
  int32_t quitLabelX = 0;
  int32_t quitLabelY = 0;
  int32_t nowPlayingLabelX = 0;
  int32_t nowPlayingLabelY = 0;

  // Status strip and list screens (units).
  int32_t statusRight1 = 0;       // w − 19: battery fill, icons leftwards from here
  int32_t statusRight2 = 0;       // w − 22: battery outline
  int32_t statusCentre[2] = {};   // w >> 1, and (w >> 1) − 4
  int32_t bottomLineY = 0;        // h − 13: the version line

  // Now-playing buttons and volume bar.
  int32_t playButtonX = 0;      // px: (W − play width) / 2
  int32_t nextButtonX = 0;      // px: W − 2.5 × next width
  int32_t previousButtonX = 0;  // px: 1.5 × previous width
  int32_t volumeBarX = 0;       // units: (w − bar width) >> 1
  int32_t volumeBarY = 0;       // units: h − 14
  int32_t volumeKnobY = 0;      // px

  // Seek bar and times.
  int32_t seekBarX = 0;        // units
  int32_t seekBarY = 0;        // units
  int32_t seekKnobY = 0;       // px
  // px, as placeTimeTexts (screens/progress.h) sets them, also at a
  // track start: S·(seekBarX − 5) − elapsed text width, S·(seekBarX + bar width + 4)
  int32_t elapsedTextX = 0;
  int32_t remainingTextX = 0;

  // Repeat and shuffle toggles, px.
  int32_t repeatShuffleY = 0;
  int32_t shuffleX = 0;  // W − shuffle frame width: flush with the right edge

  // The album picture, px.
  int32_t albumArtX = 0;
  int32_t albumArtY = 0;
  int32_t albumArtBottom = 0;

  // The touch targets, from the values above.
  TouchRects touch;
};

extern Layout layout;

// arrangeForOrientation, then every formula above. The labels' widths and
// heights come from the language labels, the elapsed text's width from the
// progress display, the album picture from the last placeAlbumArt (the
// default picture until an album picture was placed). Called at start-up
// after loadSkin and loadLanguage, and whenever drawOrientation changes.
void computeLayout();

// The targets that move, logical pixels, from the current layout: the
// seek knob at knob x `knobX` (logical) with a knob's width of room
// before it and two after, and a knob high above and below; the volume
// knob at `knobXPx` (px) with a knob's width of room at each side, from
// volumeZoneTop to the bottom; the album-art flow's track list column for
// a list `listWidthPx` wide, the whole height.
Rect seekKnobZone(int32_t knobX);
Rect volumeKnobZone(int32_t knobXPx);
Rect flowListColumn(int32_t listWidthPx);
// The rows of that track list, `listHeightPx` high and scrolled by
// `offset` (logical): from under its two heading rows to its end.
Rect flowListRows(int32_t listWidthPx, int32_t listHeightPx, int32_t offset);
// The flow's zones for a middle cover at (coverXPx, coverYPx), px.
FlowZones flowZones(int32_t coverXPx, int32_t coverYPx);

// Places `art` (the loaded album picture, or skin.defaultAlbumArt): sets
// albumArtX, albumArtY and albumArtBottom, and remembers it for later
// layout passes. With "NoSoftKey" on the picture sits under the top band,
// otherwise on the bottom band; never above row 0. `art` must outlive the
// next call.
void placeAlbumArt(const Surface& art);

// Back to the initial values, forgetting the placed picture (tests).
void resetLayout();

// The x that centres a text surface on the screen: (W − width) >> 1, px.
int32_t centredTextX(const Surface& text);

// The widest a caption line of the album-art flow may be, px: the flow's
// landscape width (the longer screen side) less 8·S at each end, whatever
// the orientation the caption is rendered in.
int32_t flowCaptionWidth();

}  // namespace lumo
