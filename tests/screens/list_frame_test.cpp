// The list screens' frame: the soft keys, the quit question, the bar's
// fade and the drifting version line.
#include <algorithm>
#include <utility>

#include "tests/screens/screen_fixture.h"

namespace lumo::test {
namespace {

bool trackOpened = false;
bool isTrackOpened() { return trackOpened; }

class ListFrameTest : public ScreenTest {
 protected:
  void start(Panel p) {
    loadScreens(p);
    refreshClock();
    setOperator(u"Carrier", 21);
    trackOpened = false;
    setListScreenHooks({nullptr, isTrackOpened});
    listFrame.listBarFade = 32;
  }
  int32_t s() const { return screenMetrics().scale; }
  std::vector<uint16_t> barFrame(int32_t a = 0) {
    fill(0);
    const ListFrame saved = listFrame;
    drawListBar(a);
    listFrame = saved;
    return frame();
  }
  // Columns where two frames differ within the rows [y0, y1).
  std::pair<int32_t, int32_t> differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b,
                                        int32_t y0, int32_t y1) const {
    int32_t left = INT32_MAX, right = INT32_MIN;
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = 0; x < display.memWidth; ++x) {
        const size_t i = static_cast<size_t>(y) * display.memWidth + x;
        if (a[i] != b[i]) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    return {left, right};
  }
  static int darkPixels(const std::vector<uint16_t>& f, int32_t width, int32_t x0, int32_t y0,
                        const Surface& label) {
    int n = 0;
    for (int32_t y = y0; y < y0 + label.height; ++y) {
      for (int32_t x = x0; x < x0 + label.width; ++x) n += f[static_cast<size_t>(y) * width + x] == 0x0841;
    }
    return n;
  }

 public:
  // Light rows under the bar, as the music list gives them.
  static void fill565Rows() {
    const int32_t row = screenMetrics().listRowHeight;
    for (int32_t y = 0; y < display.memHeight; ++y) {
      const uint16_t c = (y / row) % 2 ? rgb565(240, 240, 240) : 0xFFFF;
      std::fill_n(display.backBuffer + static_cast<size_t>(y) * display.memWidth, display.memWidth,
                  y % row == row - 1 ? rgb565(200, 200, 200) : c);
    }
  }
  static void fill565(uint16_t c) {
    for (int32_t i = 0; i < display.memWidth * display.memHeight; ++i) display.backBuffer[i] = c;
  }
};

TEST_F(ListFrameTest, NowPlayingKeyOnlyOnceATrackWasOpened) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    start(p);
    const std::vector<uint16_t> without = barFrame();
    trackOpened = true;
    const std::vector<uint16_t> with = barFrame();
    const auto [left, right] = differing(without, with, 0, display.memHeight);
    EXPECT_GE(left, s() * layout.softKeyX3);
    EXPECT_LT(right, s() * (layout.softKeyX3 + skin.softKeyWidth));
    EXPECT_GT(darkPixels(with, display.memWidth, layout.nowPlayingLabelX, layout.nowPlayingLabelY,
                         labels.nowPlayingLabel), 0);
    TearDown();
    SetUp();
  }
}

// A held key shows its pressed frame and hides its text.
TEST_F(ListFrameTest, HeldQuitKeyIsPressedWithoutItsText) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    start(p);
    const std::vector<uint16_t> normal = barFrame();
    listFrame.quitKeyPressed = true;
    const std::vector<uint16_t> held = barFrame();
    EXPECT_GT(darkPixels(normal, display.memWidth, layout.quitLabelX, layout.quitLabelY, labels.quitLabel), 0);
    EXPECT_EQ(0, darkPixels(held, display.memWidth, layout.quitLabelX, layout.quitLabelY, labels.quitLabel));
    const auto [left, right] = differing(normal, held, 0, display.memHeight);
    EXPECT_GE(left, s() * layout.softKeyX5);
    EXPECT_LT(right, s() * (layout.softKeyX5 + skin.softKeyWidth));
    // The browse key shows its own face, and pressed the pressed frame.
    listFrame.quitKeyPressed = false;
    listFrame.switchKeyPressed = true;
    const auto [l2, r2] = differing(normal, barFrame(), 0, display.memHeight);
    EXPECT_GE(l2, s() * layout.softKeyX1);
    EXPECT_LT(r2, s() * (layout.softKeyX1 + skin.softKeyWidth));
    TearDown();
    SetUp();
  }
}

TEST_F(ListFrameTest, QuitQuestion) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    start(p);
    listFrame.quitDialogOpen = true;
    const std::vector<uint16_t> q = barFrame();
    const int32_t W = display.memWidth;
    const int32_t lh = playerState.logicalHeight;
    // "Quit ?" in white, centred, at s × (LH − 65).
    const int32_t width = labels.quitCaption.width + labels.questionMark.width;
    const int32_t x0 = (W - width) / 2, y0 = s() * (lh - 65);
    int32_t left = W, right = -1;
    for (int32_t y = y0; y < y0 + labels.quitCaption.height; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        if ((q[static_cast<size_t>(y) * W + x] >> 11) == 31 && (q[static_cast<size_t>(y) * W + x] & 0x1F) == 31) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    EXPECT_GE(left, x0);
    EXPECT_LT(right, x0 + width);
    EXPECT_GT(right - left, width / 2);
    EXPECT_GT(darkPixels(q, W, layout.okLabelX, layout.okLabelY, labels.okLabel), 0);
    EXPECT_GT(darkPixels(q, W, layout.cancelLabelX, layout.cancelLabelY, labels.cancelLabel), 0);
    // The band starts 20 units higher; nothing above it is touched.
    for (int32_t y = 0; y < s() * (lh - 70); ++y) ASSERT_EQ(0, q[static_cast<size_t>(y) * W + W / 2]) << y;
    EXPECT_NE(0, q[static_cast<size_t>(s() * (lh - 70)) * W + W / 2]);
    listFrame.okPressed = true;
    EXPECT_EQ(0, darkPixels(barFrame(), W, layout.okLabelX, layout.okLabelY, labels.okLabel));
    savePng("quit-question-" + std::to_string(p.width));
    TearDown();
    SetUp();
  }
}

TEST_F(ListFrameTest, BarFadeAndWhenNothingIsDrawn) {
  start({240, 320});
  listFrame.listBarFade = 0;
  for (uint32_t level : {0u, 10u, 20u, 30u, 32u, 32u}) {
    EXPECT_EQ(level, listFrame.listBarFade);
    drawListBar(0);
  }
  listFrame.listBarShown = false;
  for (uint32_t level : {32u, 22u, 12u, 2u, 0u}) {
    EXPECT_EQ(level, listFrame.listBarFade);
    drawListBar(0);
  }
  // Hidden and faded out, or slid a whole screen to the left: nothing.
  fill(0);
  EXPECT_EQ(1, drawListBar(0));
  listFrame.listBarShown = true;
  listFrame.listBarFade = 32;
  EXPECT_EQ(1, drawListBar(-playerState.screenWidth));
  EXPECT_EQ(std::vector<uint16_t>(frame().size(), 0), frame());
  EXPECT_EQ(32u, listFrame.listBarFade);
  listFrame.listBarFade = 43;
  listFrame.listBarShown = false;
  drawListBar(0);
  EXPECT_EQ(0u, listFrame.listBarFade);
}

void swapSurfaces(Surface& a, Surface& b) {
  std::swap(a.width, b.width);
  std::swap(a.height, b.height);
  std::swap(a.pixels, b.pixels);
  std::swap(a.pixelCapacity, b.pixelCapacity);
  std::swap(a.hasAlpha, b.hasAlpha);
  std::swap(a.alpha, b.alpha);
  std::swap(a.alphaCapacity, b.alphaCapacity);
}

// The version line waits 60 frames at the left edge, then drifts half a
// unit per frame to −LW / 2 and stays.
TEST_F(ListFrameTest, VersionLineDriftsOnce) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    start(p);
    const int32_t lw = playerState.logicalWidth;
    const int32_t y0 = s() * layout.bottomLineY, y1 = y0 + skin.versionText.height;
    // The right edge of the line's ink in a frame, found against the same
    // frame drawn without it.
    const auto inkRight = [&]() {
      const ListFrame lf = listFrame;
      const StatusStrip st = statusStrip;
      const uint8_t pulse = power.batteryPulse;
      fill(0);
      drawListScreen();
      const std::vector<uint16_t> with = frame();
      listFrame = lf;
      statusStrip = st;
      power.batteryPulse = pulse;
      Surface none;
      swapSurfaces(none, skin.versionText);
      fill(0);
      drawListScreen();
      swapSurfaces(none, skin.versionText);
      return differing(with, frame(), y0, y1).second;
    };
    int32_t textRight = -1;  // of the version text itself
    for (int32_t y = 0; y < skin.versionText.height; ++y) {
      for (int32_t x = 0; x < skin.versionText.width; ++x) {
        if (skin.versionText.pixels[y * skin.versionText.width + x] != skin.versionText.pixels[0]) {
          textRight = std::max(textRight, x);
        }
      }
    }
    for (int frameNo = 1; frameNo < 60; ++frameNo) drawListScreen();
    EXPECT_EQ(textRight, inkRight());  // frame 60: still at x 0
    EXPECT_EQ(textRight, inkRight());  // frame 61: x 0
    for (int frameNo = 62; frameNo < 81; ++frameNo) drawListScreen();
    EXPECT_EQ(textRight - s() * 10, inkRight());  // frame 81: x −10 units
    for (int frameNo = 82; frameNo < 60 + lw + 1; ++frameNo) drawListScreen();
    EXPECT_EQ(-(lw / 2), listFrame.versionLineX);
    // The line is shorter than half the screen: it has left it for good.
    ASSERT_LT(textRight, s() * (lw / 2));
    EXPECT_EQ(INT32_MIN, inkRight());
    drawListScreen();
    EXPECT_EQ(-(lw / 2), listFrame.versionLineX);
    TearDown();
    SetUp();
  }
}

// The screens to look at: a list screen with light rows and every key.
TEST_F(ListFrameTest, ListScreenPictures) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    start(p);
    setListScreenHooks({&ListFrameTest::fill565Rows, isTrackOpened});
    trackOpened = true;
    setBatteryState(64, 0);
    playerState.signalBars = 3;
    playerState.statusIcons[1] = 4;
    playerState.statusIcons[2] = 5;
    listFrame.listBarFade = 0;
    for (int i = 0; i < 8; ++i) drawListScreen();
    savePng("list-" + std::to_string(p.width));
    EXPECT_EQ(32u, listFrame.listBarFade);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace lumo::test
