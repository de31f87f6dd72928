#include "screens/layout.h"

#include <algorithm>
#include <limits>

#include "core/gestures.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "screens/labels.h"
#include "screens/progress.h"
#include "screens/skin.h"

namespace lumo {

Layout layout;

namespace {

// The picture placed last; the default picture until then.
const Surface* placedArt = nullptr;

// Where a label of width × height stands on the key whose left edge is
// keyX (units): centred horizontally and vertically on the key's face.
int32_t labelX(int32_t keyX, const Surface& label) {
  const int32_t s = screenMetrics().scale;
  // At scale 2, a key at 10 that is 60 wide and a label of 80 px give 20 + 20 = 40.
  return s * keyX + ((s * skin.softKeyWidth - label.width) >> 1);
}
int32_t labelY(const Surface& label) {
  const int32_t s = screenMetrics().scale;
  return s * (playerState.logicalHeight - 44) + ((s * skin.softKeyHeight - label.height) >> 1);
}

// The touch rectangles' scale, never 0, and the top band's height (43 px
// at scale 1 before a skin is loaded).
int32_t touchScale() { return std::max<int32_t>(1, screenMetrics().scale); }
int32_t topBandHeight() { return skin.topBand.height > 0 ? skin.topBand.height : 43 * touchScale(); }

Rect softKeyRect(int32_t keyX) {
  return {keyX, layout.softKeyY, keyX + skin.softKeyWidth, layout.softKeyY + skin.softKeyHeight};
}

// A bottom button's picture placed at px from the bar's top, in logical
// pixels.
Rect bottomButtonRect(int32_t px, const Surface& picture) {
  const int32_t s = touchScale();
  const int32_t top = layout.softKeyBarTopPx;
  return {px / s, top / s, (px + picture.width) / s, (top + picture.height) / s};
}

void computeTouchRects() {
  Layout& l = layout;
  TouchRects& t = l.touch;
  const int32_t s = touchScale();
  const int32_t w = playerState.logicalWidth;
  const int32_t h = playerState.logicalHeight;
  const int32_t e = topBandHeight() / s;
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

  t.browseKey = softKeyRect(l.softKeyX1);
  t.okKey = softKeyRect(l.softKeyX2);
  t.nowPlayingKey = softKeyRect(l.softKeyX3);
  t.cancelKey = softKeyRect(l.softKeyX4);
  t.quitKey = softKeyRect(l.softKeyX5);

  t.folderListArea = {0, 16, w, h - 50};
  t.musicListArea = {0, 56, w, h - 50};
  t.nowPlayingArea = {0, 50, w, h - 50};
  t.leftCorner = {0, 0, 40, 50};
  t.rightCorner = {w - 40, 0, w, 50};
  t.minimiseCorner = {w - 19, kMin, kMax, 20};

  t.repeatToggle = {0, e + 16, skin.repeatFrameWidth / s, 2 * e + 16};
  t.shuffleToggle = {w - skin.shuffleFrameWidth / s, e + 16, w, 2 * e + 16};

  t.playButton = bottomButtonRect(l.playButtonX, skin.playButton);
  t.nextButton = bottomButtonRect(l.nextButtonX, skin.nextButton);
  t.previousButton = bottomButtonRect(l.previousButtonX, skin.previousButton);

  const int32_t seekHalf = skin.seekKnob.width / s / 2 + 1;
  const int32_t row = screenMetrics().listRowHeight / s;
  const int32_t centre = (l.seekKnobY + skin.seekKnob.height / 2) / s;
  t.seekBarZone = {l.seekBarX - seekHalf, centre - row / 2, l.seekBarX + unitWidth(skin.seekBarOn) + seekHalf,
                   centre - row / 2 + row};
  const int32_t volumeHalf = skin.volumeKnob.width / s / 2 + 1;
  t.volumeBarZone = {l.volumeBarX - volumeHalf, volumeZoneTop(), l.volumeBarX + unitWidth(skin.volumeBarOn) + volumeHalf,
                     h};
  t.flowBottomStrip = {kMin, h - 49, kMax, kMax};
}

}  // namespace

Rect seekKnobZone(int32_t knobX) {
  const int32_t s = touchScale();
  const int32_t kw = skin.seekKnob.width, K = skin.seekKnob.height;
  return {knobX - kw / s, (layout.seekKnobY - K) / s, knobX + 2 * kw / s, (layout.seekKnobY + 2 * K) / s};
}

Rect volumeKnobZone(int32_t knobXPx) {
  const int32_t s = touchScale();
  const int32_t vw = skin.volumeKnob.width;
  return {(knobXPx - vw) / s, volumeZoneTop(), (knobXPx + 2 * vw) / s, playerState.logicalHeight};
}

Rect flowListColumn(int32_t listWidthPx) {
  const int32_t w = playerState.logicalWidth;
  const int32_t m = (w - listWidthPx / touchScale()) / 2;
  return {m, 0, w - m, playerState.logicalHeight};
}

Rect flowListRows(int32_t listWidthPx, int32_t listHeightPx, int32_t offset) {
  const int32_t s = touchScale();
  const int32_t w = playerState.logicalWidth;
  const int32_t m = (w - listWidthPx / s) / 2;
  const int32_t R = screenMetrics().listRowHeight;
  return {m, offset + 2 * R / s + 16, w - m, listHeightPx / s + offset + 16};
}

FlowZones flowZones(int32_t coverXPx, int32_t coverYPx) {
  const int32_t s = touchScale();
  const int32_t w = playerState.logicalWidth, h = playerState.logicalHeight;
  const int32_t e = coverXPx / s;
  return {{e, coverYPx / s, w - e, h}, {0, 0, e, h}, {w - e, 0, w, h}};
}

void placeAlbumArt(const Surface& art) {
  placedArt = &art;
  const int32_t s = screenMetrics().scale;
  layout.albumArtX = (playerState.screenWidth - art.width) >> 1;
  const int32_t T = skin.topBand.height;
  int32_t y = settings.noSoftKey ? T + 16 * s : playerState.screenHeight - art.height - skin.bottomBand.height;
  // On a panel taller than the picture and its bars need, the picture rises
  // to 16 units under the place of the repeat, shuffle and seek controls
  // (which end at 2·(T + 8·S)), so that no wide black band opens above it;
  // its reflection fills the room below.
  y = std::min(y, 2 * (T + 8 * s) + 16 * s);
  if (y < 0) y = 0;
  layout.albumArtY = y;
  layout.albumArtBottom = art.height + y;
}

void resetLayout() {
  layout = Layout{};
  placedArt = nullptr;
}

int32_t centredTextX(const Surface& text) { return (playerState.screenWidth - text.width) >> 1; }

int32_t flowCaptionWidth() {
  return std::max(playerState.screenWidth, playerState.screenHeight) - 16 * screenMetrics().scale;
}

void computeLayout() {
  arrangeForOrientation();
  const int32_t s = screenMetrics().scale;
  const int32_t W = playerState.screenWidth;
  const int32_t w = playerState.logicalWidth;
  const int32_t h = playerState.logicalHeight;
  const int32_t kw = skin.softKeyWidth;
  const int32_t T = skin.topBand.height;
  Layout& l = layout;

  l.softKeyBarTop = h - 50;
  l.softKeyBarTopPx = (h - 50) * s;
  l.softKeyY = h - 44;
  l.softKeyX1 = 10;
  l.softKeyX2 = 30;
  l.softKeyX3 = (w - kw) >> 1;
  l.softKeyX4 = w - kw - 30;
  l.softKeyX5 = w - kw - 10;
  l.okLabelX = labelX(l.softKeyX2, labels.okLabel);
  l.cancelLabelX = labelX(l.softKeyX4, labels.cancelLabel);
  l.quitLabelX = labelX(l.softKeyX5, labels.quitLabel);
  l.nowPlayingLabelX = labelX(l.softKeyX3, labels.nowPlayingLabel);
  l.okLabelY = labelY(labels.okLabel);
  l.cancelLabelY = labelY(labels.cancelLabel);
  l.quitLabelY = labelY(labels.quitLabel);
  l.nowPlayingLabelY = labelY(labels.nowPlayingLabel);

  l.statusRight1 = w - 19;
  l.statusRight2 = w - 22;
  l.statusCentre[0] = w >> 1;
  l.statusCentre[1] = (w >> 1) - 4;
  l.bottomLineY = h - 13;

  l.playButtonX = (W - skin.playButton.width) / 2;
  l.nextButtonX = static_cast<int32_t>(W - 2.5 * skin.nextButton.width);
  l.previousButtonX = static_cast<int32_t>(1.5 * skin.previousButton.width);
  l.volumeBarX = (w - unitWidth(skin.volumeBarOn)) >> 1;
  l.volumeBarY = h - 14;
  l.volumeKnobY = ((s * unitHeight(skin.volumeBarOn) - skin.volumeKnob.height) >> 1) + s * (h - 14);

  const int32_t y0 = T / s;
  l.seekBarX = (w - unitWidth(skin.seekBarOn)) >> 1;
  l.seekBarY = y0 + ((y0 - unitHeight(skin.seekBarOn)) >> 1) + 16;
  l.seekKnobY = ((s * unitHeight(skin.seekBarOn) - skin.seekKnob.height) >> 1) + s * l.seekBarY;
  // The time texts stand where a track start puts them, so that they
  // never move by a pixel or two between a layout pass and a track.
  placeTimeTexts();

  l.repeatShuffleY = ((T - skin.repeatToggle.height) >> 1) + 16 * s + T;
  l.shuffleX = W - skin.shuffleFrameWidth;

  placeAlbumArt(placedArt != nullptr ? *placedArt : skin.defaultAlbumArt);
  computeTouchRects();
}

}  // namespace lumo
