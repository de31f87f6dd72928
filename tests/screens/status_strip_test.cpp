// The status strip: its fade and charging pulse, the battery fill, the
// signal bars, the icons, and keyed text over the strip's background.
#include <algorithm>

#include "platform/clock.h"
#include "platform/event_waiter.h"
#include "platform/scripted_power.h"
#include "platform/window_system.h"
#include "tests/screens/screen_fixture.h"

namespace lumo::test {
namespace {

class StatusStripTest : public ScreenTest {
 protected:
  void start(Panel p) {
    loadScreens(p);
    refreshClock();
    setOperator(u"Carrier", 21);
    fill(kWhite565);
  }
  int32_t s() const { return screenMetrics().scale; }
  // The strip's background over white at fade level f: at most 28, dark
  // enough under white text.
  static uint16_t background(uint32_t f) { return blend565(kWhite565, 0, std::min<uint32_t>(f, 28)); }
  // Draws one strip over a white frame.
  void drawOnWhite() {
    fill(kWhite565);
    drawStatusStrip(7);
  }
};

// The fade rises by 5 per frame to 32 and falls by 5 to 0; the background
// is drawn at the level before each step, at most 28.
TEST_F(StatusStripTest, FadeStepsOncePerFrame) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    start(p);
    const int32_t x = 85 * s(), y = 16 * s() - 1;  // clear of text, bars and battery
    const uint32_t rising[] = {0, 5, 10, 15, 20, 25, 30, 32, 32};
    for (uint32_t level : rising) {
      ASSERT_EQ(level, statusStrip.statusFade);
      EXPECT_EQ(7, drawStatusStrip(7));
      EXPECT_EQ(background(level), pixel(x, y)) << level;
      fill(kWhite565);
    }
    statusStrip.statusShown = false;
    const uint32_t falling[] = {32, 27, 22, 17, 12, 7, 2};
    for (uint32_t level : falling) {
      ASSERT_EQ(level, statusStrip.statusFade);
      drawOnWhite();
      EXPECT_EQ(background(level), pixel(x, y)) << level;
    }
    EXPECT_EQ(0u, statusStrip.statusFade);
    drawOnWhite();  // hidden and faded out: nothing at all
    EXPECT_EQ(std::vector<uint16_t>(frame().size(), kWhite565), frame());
    TearDown();
    SetUp();
  }
}

TEST_F(StatusStripTest, FadeAndPulseRules) {
  start({240, 320});
  const struct {
    bool shown;
    uint32_t before, after;
  } fades[] = {{true, 30, 32}, {true, 31, 32}, {false, 5, 0}, {false, 4, 0}, {false, 40, 0},
               {false, 37, 32}, {false, 6, 1}};
  for (const auto& c : fades) {
    statusStrip.statusShown = c.shown;
    statusStrip.statusFade = c.before;
    drawOnWhite();
    EXPECT_EQ(c.after, statusStrip.statusFade) << c.before;
  }
  const struct {
    uint8_t ac, before, after;
  } pulses[] = {{1, 3, 4}, {1, 44, 45}, {1, 45, 3}, {1, 254, 3}, {1, 255, 0}, {0, 10, 10}, {2, 32, 32}};
  statusStrip.statusShown = true;
  for (const auto& c : pulses) {
    playerState.onAcPower = c.ac;
    power.batteryPulse = c.before;
    drawOnWhite();
    EXPECT_EQ(c.after, power.batteryPulse) << int(c.ac) << " " << int(c.before);
  }
}

TEST(BatteryState, ColourPulseAndPowerState) {
  const uint16_t grey = rgb565(230, 230, 230), red = rgb565(230, 0, 0), green = rgb565(0, 230, 20);
  const struct {
    uint8_t percent, ac;
    uint16_t colour;
    uint8_t pulse, onAcPower;
  } cases[] = {{21, 0, grey, 28, 0}, {20, 0, red, 28, 0}, {0, 0, red, 28, 0},
               {50, 1, green, 32, 1}, {100, 1, green, 32, 2}, {100, 0, grey, 28, 0}};
  for (const auto& c : cases) {
    setBatteryState(c.percent, c.ac);
    EXPECT_EQ(c.percent, power.batteryPercent);
    EXPECT_EQ(c.colour, batteryBrush().color) << int(c.percent);
    EXPECT_EQ(c.pulse, power.batteryPulse);
    EXPECT_EQ(c.onAcPower, playerState.onAcPower);
  }
  resetPower();
  playerState.onAcPower = 0;
}

// The fill covers 14 × (percent + 2) / 100 units of the battery's inside;
// an unknown charge shows none.
TEST_F(StatusStripTest, BatteryFillWidth) {
  const uint16_t green = rgb565(0, 230, 20);
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    start(p);
    const struct {
      uint8_t percent;
      int32_t units;
    } cases[] = {{255, 0}, {0, 0}, {50, 7}, {97, 13}, {98, 14}, {100, 14}};
    for (const auto& c : cases) {
      setBatteryState(c.percent, 1);
      statusStrip.statusFade = 32;
      drawOnWhite();
      const int32_t x0 = s() * layout.statusRight1;
      int32_t filled = 0;
      while (filled < 16 * s() && pixel(x0 + filled, 8 * s()) == green) ++filled;
      EXPECT_EQ(c.units * s(), filled) << int(c.percent);
      for (int32_t y = 0; y < 16 * s(); ++y) {
        const bool inside = y >= 5 * s() && y < 11 * s();
        if (c.units > 0) {
          EXPECT_EQ(inside, pixel(x0, y) == green) << y;
        }
      }
    }
    TearDown();
    SetUp();
  }
}

// Bars rise two units each; the rest up to five are stubs; without an
// operator name neither is drawn.
TEST_F(StatusStripTest, SignalBarsAndStubs) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    start(p);
    const struct {
      int32_t operatorX;
      uint8_t bars;
    } cases[] = {{21, 0}, {21, 3}, {21, 5}, {1, 4}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.operatorX) + " " + std::to_string(c.bars));
      // The "No Service" text would cover the bars' place; leave it out.
      if (c.operatorX == 1) destroySurface(statusTexts.operatorText);
      phoneStatus.operatorX = c.operatorX;
      playerState.signalBars = c.bars;
      statusStrip.statusFade = 32;
      drawOnWhite();
      const uint16_t bg = background(32);
      const int32_t k = s();
      for (int32_t i = 0; i < 5; ++i) {
        const int32_t x = 4 * k * i + 1;
        int32_t top = 16 * k;  // first touched row from the top
        for (int32_t y = 0; y < 16 * k; ++y) {
          if (pixel(x, y) != bg) {
            top = y;
            break;
          }
        }
        const int32_t expected = c.operatorX == 1 ? 16 * k : i < c.bars ? k * (10 - 2 * i) : k * 13 - 1;
        EXPECT_EQ(expected, top) << "bar " << i;
        if (c.operatorX != 1) {
          EXPECT_NE(bg, pixel(x, 13 * k - 1));
        }
        EXPECT_EQ(bg, pixel(x, 13 * k));
        // Bars are 2·k + 1 pixels wide: 3 at scale 1, 5 at 2, 9 at 4.
        if (c.operatorX != 1) {
          EXPECT_NE(bg, pixel(4 * k * i + 2 * k, 13 * k - 1));
        }
        EXPECT_EQ(bg, pixel(4 * k * i + 2 * k + 1, 13 * k - 1));
      }
    }
    TearDown();
    SetUp();
  }
}

// Icons line up leftwards from the battery in slot order.
TEST_F(StatusStripTest, IconsLineUpLeftwardsFromTheBattery) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    start(p);
    statusStrip.statusFade = 32;
    drawOnWhite();
    const std::vector<uint16_t> none = frame();
    const uint8_t slots[5] = {2, 4, 5, 0, 7};
    std::copy(std::begin(slots), std::end(slots), playerState.statusIcons);
    statusStrip.statusFade = 32;
    drawOnWhite();
    const int32_t finalX = layout.statusRight1 - (20 + 2) - (15 + 2) - (22 + 2) - (18 + 2);
    int32_t left = display.memWidth, right = -1;
    for (int32_t y = 0; y < 16 * s(); ++y) {
      for (int32_t x = 0; x < display.memWidth; ++x) {
        if (pixel(x, y) != none[static_cast<size_t>(y) * display.memWidth + x]) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    EXPECT_GE(left, s() * finalX);
    EXPECT_LT(left, s() * (finalX + 9));
    EXPECT_LT(right, s() * layout.statusRight1);
    EXPECT_GT(right, s() * (layout.statusRight1 - 22));
    savePng("status-icons-" + std::to_string(p.width));
    TearDown();
    SetUp();
  }
}

// Keyed text: the text's background colour is transparent, so the strip's
// background shows between the glyphs; the glyphs themselves are drawn.
TEST_F(StatusStripTest, KeyedTextLeavesThePictureVisible) {
  for (Panel p : {Panel{240, 320}, Panel{480, 640}, Panel{720, 1440}, Panel{1080, 2340}}) {
    start(p);
    statusStrip.statusFade = 32;
    drawOnWhite();
    const Surface& t = statusTexts.operatorText;
    const int32_t ox = s() * 21, oy = s();
    int keyed = 0, ink = 0;
    for (int32_t y = 0; y < t.height && oy + y < 16 * s(); ++y) {
      for (int32_t x = 0; x < t.width; ++x) {
        const uint16_t src = t.pixels[y * t.width + x];
        if (src == t.pixels[0]) {
          // Nothing else is drawn under the operator text but the strip.
          EXPECT_EQ(background(32), pixel(ox + x, oy + y)) << x << "," << y;
          ++keyed;
        } else if (src == 0xFFDF || src == 0xFFFF) {
          EXPECT_EQ(src, pixel(ox + x, oy + y));
          ++ink;
        }
      }
    }
    EXPECT_GT(keyed, 0);
    EXPECT_GT(ink, 0);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace lumo::test

namespace lumo::test {
namespace {

// The main window of the test below: it hands the power watcher's
// notifications to the power code, as the program's window does, and
// counts them.
int powerMessages = 0;
platform::LRESULT powerWindowProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM w, platform::LPARAM l) {
  if (msg == kMsgPowerNotification) {
    ++powerMessages;
    handlePowerMessage(w, l);
    return 0;
  }
  return platform::DefWindowProc(hwnd, msg, w, l);
}

// The power watcher learns the battery on its own thread while the UI
// thread draws the strip (which also steps the pulse); what it learns
// reaches the strip through the loop. Run under ThreadSanitizer this shows
// that the strip shares nothing with the watcher.
TEST_F(StatusStripTest, BatteryLearnedByTheWatcherWhileDrawing) {
  start({240, 320});
  platform::ManualClock clock;
  platform::PollWaiter waiter;
  platform::WindowSystem ws{clock, waiter};
  platform::ScriptedPowerService powerManager;
  platform::Service<platform::Clock>::Override useClock(clock);
  platform::Service<platform::WindowSystem>::Override useWindows(ws);
  platform::Service<platform::PowerService>::Override usePower(powerManager);
  ws.bindToCurrentThread();
  ASSERT_TRUE(ws.registerClass(platform::WNDCLASS{u"Lumo", powerWindowProc, 0}));
  playerState.mainWindow = ws.createWindow(u"Lumo", u"Lumo", 0, 0, 0, 240, 320, nullptr);
  startPowerWatcher();
  for (int i = 0; powerManager.queuesOpened() == 0 && i < 1000; ++i) waiter.wait(2);
  ASSERT_EQ(powerManager.queuesOpened(), 1);

  powerMessages = 0;
  constexpr int kFrames = 300;
  for (int frameNo = 0; frameNo < kFrames; ++frameNo) {
    powerManager.pushBattery(static_cast<uint8_t>(frameNo % 101), frameNo & 1);
    ws.runUntilIdle();
    drawOnWhite();
  }
  // Every report arrives, in order.
  for (int i = 0; powerMessages < kFrames && i < 1000; ++i) {
    waiter.wait(2);
    ws.runUntilIdle();
  }
  stopPowerWatcher();
  EXPECT_EQ(powerMessages, kFrames);
  EXPECT_EQ(power.batteryPercent, (kFrames - 1) % 101);
  EXPECT_EQ(batteryBrush().color, kBatteryGreen);  // the last line status was 1
  playerState.mainWindow = nullptr;
}

}  // namespace
}  // namespace lumo::test
