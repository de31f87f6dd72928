#include "core/player_state.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/log.h"

namespace lumo {

PlayerState playerState;

namespace {
ScreenMetrics gMetrics;
}  // namespace

const ScreenMetrics& screenMetrics() { return gMetrics; }

void resetPlayerState() {
  // The record holds std::atomic members and so cannot be assigned from a fresh one; it is
  // destroyed and built again in place, which keeps its address valid for all modules.
  std::destroy_at(&playerState);
  std::construct_at(&playerState);
  gMetrics = ScreenMetrics{};
  debugLog = false;
}

uint8_t scaleForShorterSide(int32_t shorterSide) {
  if (shorterSide <= 320) return 1;
  if (shorterSide < 720) return 2;
  if (shorterSide < 960) return 3;
  return 4;
}

void computeScreenMetricsPart1(const DisplayMode& mode) {
  PlayerState& s = playerState;
  s.screenWidth = mode.width;
  s.screenHeight = mode.height;
  s.deviceOrientation = s.drawOrientation = s.layoutOrientation = mode.orientation;
  // A panel turned by a quarter reports its view; its memory, which the back
  // buffer copies, is the view turned back. The interface is laid out in the
  // memory's own frame, so the sizes are exchanged and stand arranged for
  // drawing orientation 0 from here on: the first arrangement keeps them.
  if (mode.orientation == 1 || mode.orientation == 4) {
    std::swap(s.screenWidth, s.screenHeight);
    s.drawOrientation = 0;
    s.layoutOrientation = 0;
  }
}

void computeScreenMetricsPart2(uint8_t& fullScreenAlbum, uint8_t dpiOverride) {
  PlayerState& s = playerState;
  ScreenMetrics m;
  const int32_t width = s.screenWidth;
  const int32_t height = s.screenHeight;
  const int32_t minSide = std::min(width, height);
  const int32_t maxSide = std::max(width, height);
  const bool square = width == height;
  if (square) fullScreenAlbum = 0;

  // The scale follows the shorter side, so that a panel gets the same scale
  // upright and turned: 1 up to 320 pixels, 2 up to 719, 3 up to 959, 4
  // from 960. The DPI override keeps scale 1.
  const bool dpiPresent = dpiOverride != 0;
  m.scale = dpiPresent ? 1 : scaleForShorterSide(minSide);
  // From scale 2 on the buttons come from their double-size (or, at 3 and
  // 4, their S-size) pictures; the single-size pictures are the scale-1
  // files drawn doubled at scale 2 and rendered at the scale from 3 on.
  m.hiResSkin = m.scale >= 2;
  m.pictureZoom = m.scale >= 3 ? m.scale : 1;
  s.logicalWidth = width / m.scale;
  s.logicalHeight = height / m.scale;
  m.listRowHeight = static_cast<uint8_t>(28 * m.scale);
  // A finger apart: rows are at least a tenth of the panel's width (its
  // shorter side) apart, in whole logical pixels. 28·S is that much up to
  // 280 pixels a scale step (240x320, 480x640); wider panels get taller rows.
  const int32_t fingerRow = ((minSide + 9) / 10 + m.scale - 1) / m.scale * m.scale;
  if (fingerRow > m.listRowHeight) {
    m.listRowHeight = static_cast<uint8_t>(std::min<int32_t>(fingerRow, 255 / m.scale * m.scale));
  }
  m.folderRowHeight = m.listRowHeight;
  m.thumbSize = static_cast<uint8_t>(33 * m.scale);
  m.textHeight = static_cast<uint8_t>(13 * m.scale);
  m.titleTextHeight = static_cast<uint8_t>(15 * m.scale);

  m.albumArtSize = std::min(maxSide - 110 * m.scale, minSide);
  if (m.scale == 1 && square) m.albumArtSize += 80;
  if (fullScreenAlbum) m.albumArtSize = minSide;
  m.artInset = square ? m.albumArtSize + 10 : m.albumArtSize - 10;
  m.artTextWidth = m.albumArtSize - 55 * m.scale;
  m.artCaptionOffset = ((m.albumArtSize - 55 * m.scale) >> 1) - 12;

  if (width == 320 && height == 320) s.logicalWidth = s.logicalHeight = 320;

  m.leftThirdEnd = s.logicalWidth / 3;
  m.rightThirdStart = s.logicalWidth - s.logicalWidth / 3;
  m.topThirdEnd = s.logicalHeight / 3;
  m.bottomThirdStart = s.logicalHeight - s.logicalHeight / 3;
  m.albumListMaxRows = maxSide / m.listRowHeight - 2;
  gMetrics = m;
  if (debugLog) logLine(u"ALmaximum %d", m.albumListMaxRows);
}

void arrangeForOrientation() {
  PlayerState& s = playerState;
  if (s.layoutOrientation == s.drawOrientation) return;
  const auto quarter = [](uint8_t o) { return o == 1 || o == 4; };
  // Orientations 1 and 4 are both quarter turns, so a change between them keeps width and height
  // as they are.
  if (!(quarter(s.layoutOrientation) && quarter(s.drawOrientation))) {
    std::swap(s.screenWidth, s.screenHeight);
    std::swap(s.logicalWidth, s.logicalHeight);
  }
  s.layoutOrientation = s.drawOrientation;
}

void mapPointer(int32_t& x, int32_t& y) {
  const PlayerState& s = playerState;
  const int32_t lw = s.logicalWidth;
  const int32_t lh = s.logicalHeight;
  // Both inputs are copied first because x is overwritten before y is computed from it.
  const int32_t px = x, py = y;
  // Orientations stay below 8, so device * 8 + draw is distinct for each pair. With pair 1, 0 and
  // a logical height of 320, the point (10, 20) becomes (20, 310).
  switch (s.deviceOrientation * 8 + s.drawOrientation) {
    case 0 * 8 + 1: x = lw - py; y = px; break;
    case 0 * 8 + 4: x = py; y = lh - px; break;
    case 1 * 8 + 0: x = py; y = lh - px; break;
    case 1 * 8 + 4: x = lw - px; y = lh - py; break;
    case 4 * 8 + 0: x = lw - py; y = px; break;
    case 4 * 8 + 1: x = lw - px; y = lh - py; break;
    default: break;
  }
}

int mapArrowKey(int key) {
  if (key < VK_LEFT || key > VK_DOWN) return key;
  const PlayerState& s = playerState;
  const int pair = s.deviceOrientation * 8 + s.drawOrientation;
  // Each row gives the results for left, up, right, down.
  static constexpr int kReverse[4] = {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP};
  static constexpr int kTurnA[4] = {VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT};
  static constexpr int kTurnB[4] = {VK_DOWN, VK_LEFT, VK_UP, VK_RIGHT};
  // The arrow codes run from 37 to 40 without gaps, so the difference is the column: VK_UP gives
  // 1, which kTurnA maps to VK_RIGHT.
  const int i = key - VK_LEFT;
  switch (pair) {
    case 1 * 8 + 4:
    case 4 * 8 + 1: return kReverse[i];
    case 0 * 8 + 1:
    case 4 * 8 + 0: return kTurnA[i];
    case 0 * 8 + 4:
    case 1 * 8 + 0: return kTurnB[i];
    default: return key;
  }
}

}  // namespace lumo
