/*
 * Checks how a panel's size, orientation and DPI value become the layout numbers, and how pointer
 * positions and arrow keys are turned to match the drawing. The metrics are computed in two
 * passes, part 1 from the display mode and part 2 from the album flag and DPI, and
 * arrangeForOrientation then works on their result. Everything goes through the global playerState
 * and screenMetrics(), so the tests reset the state first and again wherever a case must not
 * inherit from the one before. Most tests are tables whose rows sit on both sides of a limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "core/player_state.h"

namespace lumo {
namespace {

class PlayerStateTest : public ::testing::Test {
 protected:
  void SetUp() override { resetPlayerState(); }
};

// The first four fields after the size's two are split: the flag and dpi are inputs, and from
// scale on the fields are expected results.
struct MetricsCase {
  int width, height;
  uint8_t fullScreenAlbum;
  int dpi;
  int scale, logicalW, logicalH, albumArt, maxRows;
  uint8_t fullScreenAfter;
  int rows;  // list and folder rows, px: 28·scale, or a tenth of the shorter side
};

TEST_F(PlayerStateTest, ScreenMetricsWorkedValues) {
  // In the row 719×1280 the scale is 2, the logical width 719 / 2 rounds down to 359, and a row is
  // 72 px because a tenth of 719, rounded up, exceeds 28·2 = 56. At 720 the scale becomes 3 and
  // 28·3 = 84 is the larger one.
  const MetricsCase cases[] = {
      {240, 320, 1, 0, 1, 240, 320, 240, 9, 1, 28},
      {240, 320, 0, 0, 1, 240, 320, 210, 9, 0, 28},
      {480, 640, 1, 0, 2, 240, 320, 480, 9, 1, 56},
      {480, 640, 0, 0, 2, 240, 320, 420, 9, 0, 56},
      {320, 320, 1, 0, 1, 320, 320, 290, 8, 0, 32},   // forced off on a square screen
      {240, 400, 1, 0, 1, 240, 400, 240, 12, 1, 28},
      {240, 400, 0, 0, 1, 240, 400, 240, 12, 0, 28},
      {320, 480, 0, 0, 1, 320, 480, 320, 13, 0, 32},  // width exactly 320: scale 1
      {321, 480, 0, 0, 2, 160, 240, 260, 6, 0, 56},   // 321: scale 2
      {321, 480, 0, 96, 1, 321, 480, 321, 12, 0, 33}, // DPI override keeps scale 1
      {480, 640, 0, 0x100, 2, 240, 320, 420, 9, 0, 56},  // low byte 0 counts as absent
      {320, 320, 1, 96, 1, 320, 320, 290, 8, 0, 32},  // DPI override
      {480, 800, 1, 0, 2, 240, 400, 480, 12, 1, 56},
      {719, 1280, 0, 0, 2, 359, 640, 719, 15, 0, 72},  // a tenth of the width: 72
      // The scale follows the shorter side: 3 from 720, 4 from 960.
      {720, 1440, 1, 0, 3, 240, 480, 720, 15, 1, 84},
      {722, 1440, 0, 0, 3, 240, 480, 722, 15, 0, 84},
      {1440, 720, 0, 0, 3, 480, 240, 720, 15, 0, 84},   // landscape: the same scale
      {720, 720, 1, 0, 3, 240, 240, 390, 6, 0, 84},     // square: forced off
      {959, 1280, 0, 0, 3, 319, 426, 950, 11, 0, 96},   // rows a tenth of the width
      {960, 1280, 0, 0, 4, 240, 320, 840, 9, 0, 112},
      {1080, 2340, 0, 0, 4, 270, 585, 1080, 18, 0, 112},
      {2340, 1080, 1, 0, 4, 585, 270, 1080, 18, 1, 112},
      {1080, 2340, 0, 96, 1, 1080, 2340, 1080, 19, 0, 108},  // DPI override keeps scale 1
      {400, 240, 0, 0, 1, 400, 240, 240, 12, 0, 28},    // a short side of 240: scale 1
  };
  for (const auto& c : cases) {
    resetPlayerState();
    computeScreenMetricsPart1(DisplayMode{c.width, c.height, 0});
    // A copy, since part 2 writes to the flag: on a square panel it comes back as 0, which
    // fullScreenAfter checks.
    uint8_t fsa = c.fullScreenAlbum;
    // Only the low byte is passed on, so 0x100 arrives as 0 and the scale follows the panel, while
    // 96 arrives whole and holds the scale at 1.
    computeScreenMetricsPart2(fsa, static_cast<uint8_t>(c.dpi & 0xFF));
    const PlayerState& s = playerState;
    const ScreenMetrics& m = screenMetrics();
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " fsa=" << int(c.fullScreenAlbum)
                                    << " dpi=" << c.dpi);
    EXPECT_EQ(m.scale, c.scale);
    EXPECT_EQ(m.hiResSkin, c.scale >= 2);
    // Pictures aren't enlarged at scale 2, where the high-resolution skin already applies; the
    // zoom starts at scale 3 and then equals the scale.
    EXPECT_EQ(m.pictureZoom, c.scale >= 3 ? c.scale : 1);
    EXPECT_EQ(s.logicalWidth, c.logicalW);
    EXPECT_EQ(s.logicalHeight, c.logicalH);
    EXPECT_EQ(m.albumArtSize, c.albumArt);
    EXPECT_EQ(m.albumListMaxRows, c.maxRows);
    EXPECT_EQ(fsa, c.fullScreenAfter);
    EXPECT_EQ(m.listRowHeight, c.rows);
    EXPECT_EQ(m.folderRowHeight, c.rows);
    // Holds only if the tenth is rounded up: 321 px needs a row of 33, as 32 would give 320.
    EXPECT_GE(m.listRowHeight * 10, std::min(c.width, c.height));
    EXPECT_EQ(m.thumbSize, 33 * c.scale);
    EXPECT_EQ(m.textHeight, 13 * c.scale);
    EXPECT_EQ(m.titleTextHeight, 15 * c.scale);
    const bool square = c.width == c.height;
    EXPECT_EQ(m.artInset, square ? c.albumArt + 10 : c.albumArt - 10);
    EXPECT_EQ(m.artTextWidth, c.albumArt - 55 * c.scale);
    // For 240×320 with the full-screen album: 240 - 55 = 185, half of it rounded down is 92, less
    // 12 is 80.
    EXPECT_EQ(m.artCaptionOffset, ((c.albumArt - 55 * c.scale) >> 1) - 12);
    EXPECT_EQ(m.leftThirdEnd, c.logicalW / 3);
    // Counted from the right edge, so what the division leaves over goes to the middle: a width of
    // 320 gives 106 and 214, with 108 between them.
    EXPECT_EQ(m.rightThirdStart, c.logicalW - c.logicalW / 3);
    EXPECT_EQ(m.topThirdEnd, c.logicalH / 3);
    EXPECT_EQ(m.bottomThirdStart, c.logicalH - c.logicalH / 3);
  }
}

TEST_F(PlayerStateTest, ScaleStepsAtTheShorterSidesBounds) {
  // The pairs 320/321, 719/720 and 959/960 pin down each step; a bound that slips by one pixel
  // fails here.
  const std::pair<int32_t, int> cases[] = {{1, 1},   {320, 1}, {321, 2}, {719, 2},
                                           {720, 3}, {959, 3}, {960, 4}, {2160, 4}};
  for (const auto& [side, scale] : cases) EXPECT_EQ(scaleForShorterSide(side), scale) << side;
}

TEST_F(PlayerStateTest, TurnedPanelIsLaidOutInItsMemoryFrame) {
  // The display reports its view; a quarter turn's memory is that view
  // turned back, and the layout must fill the memory, which is what the
  // back buffer holds, through the first arrangement and the flow's turns.
  struct Case {
    int viewW, viewH;
    uint8_t orientation;
    int memW, memH, logicalW, logicalH;
  } cases[] = {
      {640, 480, 1, 480, 640, 240, 320}, {240, 320, 1, 320, 240, 320, 240},
      {320, 240, 4, 240, 320, 240, 320}, {240, 320, 2, 240, 320, 240, 320},
      {240, 320, 0, 240, 320, 240, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewW << "x" << c.viewH << " o=" << int(c.orientation));
    resetPlayerState();
    computeScreenMetricsPart1(DisplayMode{c.viewW, c.viewH, c.orientation});
    EXPECT_EQ(playerState.deviceOrientation, c.orientation);
    uint8_t fsa = 1;
    computeScreenMetricsPart2(fsa, 0);
    // The first arrangement must leave the memory frame as the metrics set it; an exchange here
    // would turn the layout a second time.
    arrangeForOrientation();
    EXPECT_EQ(playerState.screenWidth, c.memW);
    EXPECT_EQ(playerState.screenHeight, c.memH);
    EXPECT_EQ(playerState.logicalWidth, c.logicalW);
    EXPECT_EQ(playerState.logicalHeight, c.logicalH);
    // The flow turns the memory frame a quarter and back.
    playerState.drawOrientation = 1;
    arrangeForOrientation();
    EXPECT_EQ(playerState.screenWidth, c.memH);
    EXPECT_EQ(playerState.screenHeight, c.memW);
    // Orientation 2 keeps the upright shape like 0, so either value ends the quarter turn and
    // restores the sides.
    playerState.drawOrientation = c.orientation == 2 ? 2 : 0;
    arrangeForOrientation();
    EXPECT_EQ(playerState.screenWidth, c.memW);
    EXPECT_EQ(playerState.screenHeight, c.memH);
  }
}

TEST_F(PlayerStateTest, ArrangeForOrientationSwapsOnlyBetweenPortraitAndLandscape) {
  computeScreenMetricsPart1(DisplayMode{240, 320, 0});
  uint8_t fsa = 1;
  computeScreenMetricsPart2(fsa, 0);
  struct Step {
    uint8_t draw;
    int width, height;
  };
  // Enter the flow (1), turn to 4 (no exchange), leave (0), stay (0).
  const Step steps[] = {{1, 320, 240}, {4, 320, 240}, {0, 240, 320}, {0, 240, 320}};
  // The state is deliberately carried from step to step, because whether the sides are exchanged
  // depends on the arrangement before. From 1 to 4 the frame is already landscape, and a second
  // exchange would make it portrait again.
  for (const auto& st : steps) {
    playerState.drawOrientation = st.draw;
    arrangeForOrientation();
    EXPECT_EQ(playerState.screenWidth, st.width) << int(st.draw);
    EXPECT_EQ(playerState.screenHeight, st.height) << int(st.draw);
    EXPECT_EQ(playerState.logicalWidth, st.width);
    EXPECT_EQ(playerState.logicalHeight, st.height);
    // The new orientation is recorded even when no sides were exchanged, as in the step from 1 to
    // 4.
    EXPECT_EQ(playerState.layoutOrientation, st.draw);
  }
}

TEST_F(PlayerStateTest, MapPointerTable) {
  const int lw = 320, lh = 240, x = 10, y = 20;
  struct Case {
    uint8_t device, draw;
    int ex, ey;
  };
  // With these numbers a quarter turn maps (10, 20) to (300, 10) for 0 to 1 and to (20, 230) for 0
  // to 4; the half turn between 1 and 4 gives (310, 220). Equal orientations and the listed pairs
  // with 2 leave the point alone.
  const Case cases[] = {
      {0, 1, lw - y, x}, {0, 4, y, lh - x},      {1, 0, y, lh - x},
      {1, 4, lw - x, lh - y}, {4, 0, lw - y, x}, {4, 1, lw - x, lh - y},
      {0, 0, x, y},      {1, 1, x, y},           {2, 0, x, y},
      {0, 2, x, y},      {4, 4, x, y},           {2, 1, x, y},
  };
  for (const auto& c : cases) {
    playerState.logicalWidth = lw;
    playerState.logicalHeight = lh;
    playerState.deviceOrientation = c.device;
    playerState.drawOrientation = c.draw;
    // mapPointer changes its arguments in place, so each case needs its own copies.
    int32_t px = x, py = y;
    mapPointer(px, py);
    EXPECT_EQ(px, c.ex) << int(c.device) << "," << int(c.draw);
    EXPECT_EQ(py, c.ey) << int(c.device) << "," << int(c.draw);
  }
}

TEST_F(PlayerStateTest, MapArrowKeyTable) {
  constexpr int L = VK_LEFT, U = VK_UP, R = VK_RIGHT, D = VK_DOWN;
  struct Case {
    uint8_t device, draw;
    int left, up, right, down;
  };
  // The keys turn with the same pairs as the pointer: 0 to 1 and 4 to 0 move each arrow one step
  // clockwise, left to up, 0 to 4 and 1 to 0 one step back, and 1 with 4 reverses them.
  const Case cases[] = {
      {1, 4, R, D, L, U}, {4, 1, R, D, L, U}, {0, 1, U, R, D, L}, {4, 0, U, R, D, L},
      {0, 4, D, L, U, R}, {1, 0, D, L, U, R}, {0, 0, L, U, R, D}, {2, 0, L, U, R, D},
      {1, 1, L, U, R, D},
  };
  for (const auto& c : cases) {
    playerState.deviceOrientation = c.device;
    playerState.drawOrientation = c.draw;
    SCOPED_TRACE(testing::Message() << int(c.device) << "," << int(c.draw));
    EXPECT_EQ(mapArrowKey(L), c.left);
    EXPECT_EQ(mapArrowKey(U), c.up);
    EXPECT_EQ(mapArrowKey(R), c.right);
    EXPECT_EQ(mapArrowKey(D), c.down);
    EXPECT_EQ(mapArrowKey(13), 13);  // other keys never change
    EXPECT_EQ(mapArrowKey(41), 41);
  }
}

}  // namespace
}  // namespace lumo
