#include "screens/layout.h"

#include <algorithm>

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
  return s * keyX + ((s * skin.softKeyWidth - label.width) >> 1);
}
int32_t labelY(const Surface& label) {
  const int32_t s = screenMetrics().scale;
  return s * (playerState.logicalHeight - 44) + ((s * skin.softKeyHeight - label.height) >> 1);
}

}  // namespace

void placeAlbumArt(const Surface& art) {
  placedArt = &art;
  const int32_t s = screenMetrics().scale;
  layout.albumArtX = (playerState.screenWidth - art.width) >> 1;
  int32_t y = settings.noSoftKey ? skin.topBand.height + 16 * s
                                 : playerState.screenHeight - art.height - skin.bottomBand.height;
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
  l.volumeBarX = (w - skin.volumeBarOn.width) >> 1;
  l.volumeBarY = h - 14;
  l.volumeKnobY = ((s * skin.volumeBarOn.height - skin.volumeKnob.height) >> 1) + s * (h - 14);

  const int32_t y0 = T / s;
  l.seekBarX = (w - skin.seekBarOn.width) >> 1;
  l.seekBarY = y0 + ((y0 - skin.seekBarOn.height) >> 1) + 16;
  l.seekKnobY = ((s * skin.seekBarOn.height - skin.seekKnob.height) >> 1) + s * l.seekBarY;
  // The time texts stand where a track start puts them, so that they
  // never move by a pixel or two between a layout pass and a track.
  placeTimeTexts();

  l.repeatShuffleY = ((T - skin.repeatToggle.height) >> 1) + 16 * s + T;
  l.shuffleX = W - skin.shuffleFrameWidth;

  placeAlbumArt(placedArt != nullptr ? *placedArt : skin.defaultAlbumArt);
}

}  // namespace lumo
