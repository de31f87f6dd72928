// The main window's dispatch and the touch targets, in process: pointer
// and key messages sent to a window whose procedure is the program's
// (start-up and shutdown left out), on the manual clock, over the real
// screens on a 240x320 headless panel.
#include "app/touch_targets.h"

#include "app/main_window.h"
#include "app/tick_rest.h"
#include "core/gestures.h"
#include "device/power.h"
#include "platform/clock.h"
#include "platform/event_waiter.h"
#include "platform/headless/headless_backend.h"
#include "platform/system_info.h"
#include "platform/service.h"
#include "platform/window_system.h"
#include "playback/playback.h"
#include "screens/album_flow.h"
#include "screens/list_frame.h"
#include "screens/progress.h"
#include "tests/screens_np/screen_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

// A headless panel standing for a window that something outside the
// program can bring back after a minimise (a desktop's window manager),
// or not.
class RestorablePanel : public HeadlessBackend {
 public:
  RestorablePanel(PanelMode mode, const bool* restorable) : HeadlessBackend(mode, ""), restorable_(restorable) {}
  bool canRestoreMinimised() override { return *restorable_; }

 private:
  const bool* restorable_;
};

class TouchTest : public ScreenTest {
 protected:
  std::unique_ptr<HeadlessBackend> makePanel(PanelMode mode) override {
    return std::make_unique<RestorablePanel>(mode, &restorable);
  }

  // The clock and window system go in before the window exists. The gesture, touch, window and
  // playback state is then reset before the touch targets are installed, so no press or seek
  // carries over from an earlier test.
  void SetUp() override {
    openScreen(240, 320);
    oldClock_ = Service<Clock>::install(&clock);
    oldWindows_ = Service<WindowSystem>::install(&ws);
    ws.bindToCurrentThread();
    ASSERT_TRUE(ws.registerClass(WNDCLASS{u"LumoTest", &TouchTest::proc, 0}));
    window = ws.createWindow(u"LumoTest", u"Lumo", 0, 0, 0, 240, 320, nullptr);
    playerState.mainWindow = window;
    playerState.firstShowPending = false;
    ws.showWindow(window, SW_SHOW);
    resetGestures();
    resetTouchTargets();
    resetMainWindowState();
    resetPlayback();
    installTouchTargets();
    syncScrollBounds();
  }

  // Puts the previous services back before `clock` and `ws` are destroyed with the fixture;
  // otherwise the installed pointers would outlive their objects. The list frame and the window
  // handle are globals too, so they are cleared for the next test.
  void TearDown() override {
    setGestureTargets(nullptr);
    resetAlbumFlow();
    listFrame = ListFrame{};
    playerState.mainWindow = nullptr;
    Service<WindowSystem>::install(oldWindows_);
    Service<Clock>::install(oldClock_);
    ScreenTest::TearDown();
  }

  // The program's procedure, without its start-up and shutdown.
  static LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Returning 0 to WM_CREATE lets the creation go on, and swallowing WM_CLOSE keeps the window
    // alive.
    if (m == WM_CREATE || m == WM_CLOSE || m == WM_DESTROY) return 0;
    return mainWindowProc(h, m, w, l);
  }

  void send(UINT m, WPARAM w, LPARAM l) { ws.sendMessage(window, m, w, l); }
  // Each coordinate is cut to 16 bits to fit its half of the LPARAM. The 1 in WPARAM says the left
  // button is held, as it is for moves but not for the release.
  void down(int x, int y) { send(WM_LBUTTONDOWN, 1, makeLParam(uint16_t(x), uint16_t(y))); }
  void move(int x, int y) { send(WM_MOUSEMOVE, 1, makeLParam(uint16_t(x), uint16_t(y))); }
  void up(int x, int y) { send(WM_LBUTTONUP, 0, makeLParam(uint16_t(x), uint16_t(y))); }
  // The default hold of 60 ms is long enough to toggle the now-playing panel, which ignores 50 ms.
  void tap(int x, int y, uint32_t heldMs = 60) {
    down(x, y);
    clock.advance(heldMs);
    up(x, y);
    clock.advance(300);  // never a double tap with the next one
  }

  // Reads the value back from the registry, so a test sees what was saved and not just the setting
  // in memory. 999 stands for a missing key or value and can't be mistaken for a repeat mode of 0
  // to 2.
  uint32_t savedByte(const char16_t* name) {
    HKEY k;
    if (registry().openKey(HKEY_CURRENT_USER, kProgramKey, &k) != ERROR_SUCCESS) return 999;
    uint32_t v = 999;
    if (registry().queryDword(k, name, &v) != ERROR_SUCCESS) v = 999;
    registry().closeKey(k);
    return v;
  }

  // The centre of a soft key at x.
  int keyX(int32_t softKeyX) const { return softKeyX + skin.softKeyWidth / 2; }
  int keyY() const { return layout.softKeyY + skin.softKeyHeight / 2; }

  bool restorable = true;
  ManualClock clock;
  PollWaiter waiter;
  // Declared after `clock` and `waiter`, which it is built from: members are constructed in this
  // order and destroyed in reverse.
  WindowSystem ws{clock, waiter};
  HWND window = nullptr;
  Clock* oldClock_ = nullptr;
  WindowSystem* oldWindows_ = nullptr;
};

// The corner minimises before anything else is looked at, and F4 does the
// same; where nothing could bring the window back, both leave it in front
// and drawing, and the corner still takes the tap.
TEST_F(TouchTest, TheMinimiseCornerComesFirstOnEveryScreen) {
  for (const bool canRestore : {true, false}) {
    restorable = canRestore;
    for (uint8_t mode : {ModeFolderBrowser, ModeMusicList, ModeNowPlaying, ModeAlbumFlow}) {
      for (const bool byKey : {false, true}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode) << (byKey ? " F4" : " corner")
                                        << (canRestore ? " desktop" : " nothing restores"));
        playerState.screenMode = mode;
        ws.showWindow(window, SW_SHOW);
        resumeDisplay(display);
        if (byKey) {
          send(WM_KEYDOWN, 0x73, 1);
          send(WM_KEYUP, 0x73, static_cast<LPARAM>(0xC0000001u));
        } else {
          // Pressed on the right corner of the now-playing screen too: the
          // corner comes before the corner button is looked at.
          tap(playerState.logicalWidth - 5, 5);
        }
        EXPECT_EQ(ws.isMinimized(window), canRestore);
        EXPECT_EQ(display.suspended, canRestore);
        EXPECT_EQ(playerState.screenMode, mode);
        EXPECT_FALSE(listFrame.quitDialogOpen);
      }
    }
  }
}

// The release decides: 60 pixels to the left it clears the pressed state without opening the
// question. The full tap on the same key afterwards shows that the key itself works.
TEST_F(TouchTest, SlidingOffASoftKeyDoesNothing) {
  playerState.screenMode = ModeMusicList;
  const int quit = keyX(layout.softKeyX5);
  down(quit, keyY());
  EXPECT_TRUE(listFrame.quitKeyPressed);
  move(quit - 60, keyY());
  up(quit - 60, keyY());
  EXPECT_FALSE(listFrame.quitDialogOpen);
  EXPECT_FALSE(listFrame.quitKeyPressed);
  tap(quit, keyY());
  EXPECT_TRUE(listFrame.quitDialogOpen);
  // While the question is up only its keys count; Cancel closes it.
  tap(keyX(layout.softKeyX4), keyY());
  EXPECT_FALSE(listFrame.quitDialogOpen);
}

// Without a loaded track the press itself is refused, so the key does not even show as pressed.
TEST_F(TouchTest, TheNowPlayingKeyWaitsForTheFirstTrack) {
  playerState.screenMode = ModeMusicList;
  down(keyX(layout.softKeyX3), keyY());
  EXPECT_FALSE(listFrame.nowPlayingKeyPressed);
  up(keyX(layout.softKeyX3), keyY());
  EXPECT_EQ(playerState.screenMode, ModeMusicList);
  playback.trackLoaded = true;
  tap(keyX(layout.softKeyX3), keyY());
  EXPECT_EQ(playerState.screenMode, ModeNowPlaying);
}

// The rows build on each other, as each counted tap flips the panel: 30 and 50 ms leave it hidden,
// 51 shows it, 80 hides it and 60 shows it again.
TEST_F(TouchTest, APressShorterThan51MsDoesNotToggleThePanel) {
  playerState.screenMode = ModeNowPlaying;
  struct Case {
    uint32_t heldMs;
    bool shown;
  } cases[] = {{30, false}, {50, false}, {51, true}, {80, false}, {60, true}};
  for (const Case& c : cases) {
    tap(120, 150, c.heldMs);
    EXPECT_EQ(nowPlaying.controlsShown, c.shown) << c.heldMs;
  }
}

TEST_F(TouchTest, ADoubleTapOnTheTopStripOpensTheFlowUpright) {
  playerState.screenMode = ModeNowPlaying;
  // `tap` would add a 300 ms pause and so rule out a double tap.
  auto quickTap = [&](uint32_t pauseAfter) {
    down(120, 25);
    clock.advance(60);
    up(120, 25);
    clock.advance(pauseAfter);
  };
  quickTap(100);
  quickTap(0);  // released 160 ms after the first release
  EXPECT_EQ(playerState.screenMode, ModeAlbumFlow);
  EXPECT_EQ(playerState.drawOrientation, 0);
  EXPECT_TRUE(ws.timerRunning(window, kTimerFlowPreload));
}

// Here the releases are 310 ms apart: 250 of pause and 60 of the second hold.
TEST_F(TouchTest, TwoTapsOnTheTopStrip250MsApartDoNothing) {
  playerState.screenMode = ModeNowPlaying;
  down(120, 25);
  clock.advance(60);
  up(120, 25);
  clock.advance(250);
  down(120, 25);
  clock.advance(60);
  up(120, 25);
  EXPECT_EQ(playerState.screenMode, ModeNowPlaying);
}

// The flow's zones, upright on three albums: a side zone steps, the
// cover opens the track list, a tap beside the list closes it, and a
// double tap on the bottom strip leaves the flow.
TEST_F(TouchTest, TheFlowsZonesStepOpenAndClose) {
  for (const char* name : {"A0", "A1", "A2"}) {
    file(std::string(name) + "/01 t.mp3");
    albumCatalogue.albumFlowFolders.append(path(name));
  }
  playerState.screenMode = ModeNowPlaying;
  lumo::enterAlbumFlow(0);
  flowPreloadTick();
  flowPreloadTick();
  ASSERT_EQ(playerState.screenMode, ModeAlbumFlow);
  const int32_t w = playerState.logicalWidth, h = playerState.logicalHeight;
  const int32_t middleY = (middleSlot().y + middleSlot().tile.height / 2) / screenMetrics().scale;
  const int32_t first = lists.albumFlowIndex;
  tap(w - 2, middleY);
  EXPECT_EQ(lists.albumFlowIndex, first + 1);
  tap(1, middleY);
  EXPECT_EQ(lists.albumFlowIndex, first);
  tap(w / 2, middleY);
  EXPECT_TRUE(albumFlow.flowListOpen);
  tap(1, h - 60);
  EXPECT_FALSE(albumFlow.flowListOpen);
  down(w / 2, h - 45);
  clock.advance(60);
  up(w / 2, h - 45);
  clock.advance(100);
  down(w / 2, h - 45);
  clock.advance(60);
  up(w / 2, h - 45);
  EXPECT_NE(playerState.screenMode, ModeAlbumFlow);
}

TEST_F(TouchTest, RepeatCyclesAndIsSavedEachTime) {
  playerState.screenMode = ModeNowPlaying;
  nowPlaying.controlsShown = true;
  progress.progressKnobX = layout.seekBarX + 40;  // the knob away from the toggle
  const int32_t e = skin.topBand.height;
  const int x = skin.repeatFrameWidth / 2, y = e + 16 + e / 2;
  // Starting from 0, the fourth tap shows that the cycle wraps round and goes on.
  for (uint32_t expected : {1u, 2u, 0u, 1u}) {
    tap(x, y);
    EXPECT_EQ(settings.repeatMode, expected);
    EXPECT_EQ(savedByte(u"RepeatAlbum"), expected);
  }
  // Released beside the toggle: nothing changes.
  down(x, y);
  clock.advance(60);
  up(x + 100, y);
  EXPECT_EQ(settings.repeatMode, 1);
}

// The shuffle toggle's hit box is a shuffle frame wide at the right edge,
// whatever the width of the repeat toggle's frames.
TEST_F(TouchTest, ShuffleHitBoxIsTheShuffleFrame) {
  playerState.screenMode = ModeNowPlaying;
  nowPlaying.controlsShown = true;
  progress.progressKnobX = layout.seekBarX + 40;
  const int32_t e = skin.topBand.height, sw = skin.shuffleFrameWidth, lw = playerState.logicalWidth;
  const int y = e + 16 + e / 2;
  struct Case {
    int32_t repeatFrameWidth;
    int x;
    bool toggles;
  } cases[] = {{sw / 4, lw - sw / 2, true}, {sw * 2, lw - sw - sw / 2, false}, {sw * 2, lw - 3, true}};
  const int32_t kept = skin.repeatFrameWidth;
  for (const Case& c : cases) {
    skin.repeatFrameWidth = c.repeatFrameWidth;
    nowPlaying.controlsShown = true;  // a tap beside the toggles hides the panel
    const uint8_t before = settings.shuffleOn;
    tap(c.x, y);
    EXPECT_EQ(c.toggles, settings.shuffleOn != before) << c.repeatFrameWidth << " " << c.x;
  }
  skin.repeatFrameWidth = kept;
}

// Each key-down adds five seconds to the pending position: 10 becomes 15, then 20, and the third
// stops at the track length of 22 instead of 25. The playing position is checked after the key-up,
// which applies the pending one and clears the step count.
TEST_F(TouchTest, HeldRightKeySeeksFiveSecondsMoreEachRepeatAndJumpsOnRelease) {
  playerState.screenMode = ModeNowPlaying;
  nowPlaying.controlsShown = true;
  playerState.positionSec = 10;
  playerState.trackLengthSec = 22;
  for (int32_t expected : {15, 20, 22}) {
    send(WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_EQ(playerState.resumePosition, expected);
  }
  EXPECT_TRUE(pointerTrack.seekActive);
  send(WM_KEYUP, VK_RIGHT, 0);
  EXPECT_EQ(playerState.positionSec, 22);
  EXPECT_FALSE(pointerTrack.seekActive);
  EXPECT_EQ(mainWindowState.keySeekSteps, 0);
}

TEST_F(TouchTest, FocusWithOneBlocksKeyReleasesForASecond) {
  send(WM_SETFOCUS, 1, 0);
  EXPECT_TRUE(ws.timerRunning(window, kTimerFirstShow));
  ws.killTimer(window, kTimerFirstShow);  // the full redraw fades in on the real clock
  EXPECT_TRUE(mainWindowState.keyBlock);
  // The block is still on at 999 ms and gone at 1001. Advancing the clock alone is not enough:
  // `runUntilIdle` lets the window handle the timer that has come due.
  clock.advance(999);
  ws.runUntilIdle();
  EXPECT_TRUE(mainWindowState.keyBlock);
  clock.advance(2);
  ws.runUntilIdle();
  EXPECT_FALSE(mainWindowState.keyBlock);
}

// In the background (the window display's focus lost) nothing is drawn
// and the display timers stop; the focus back resumes the display and
// schedules the full redraw, which starts them again. The window is
// minimised only where something can bring it back.
TEST_F(TouchTest, FocusLostStopsTheDrawingUntilTheFocusReturns) {
  for (const bool canRestore : {true, false}) {
    SCOPED_TRACE(canRestore ? "desktop" : "nothing restores");
    restorable = canRestore;
    startPowerTimers();
    const uintptr_t stopped[] = {kTimerAnimation, kTimerClock, kTimerOffLcd};
    for (uintptr_t id : stopped) ASSERT_TRUE(ws.timerRunning(window, id)) << id;
    send(WM_KILLFOCUS, 0, 0);
    for (uintptr_t id : stopped) EXPECT_FALSE(ws.timerRunning(window, id)) << id;
    EXPECT_TRUE(display.suspended);
    EXPECT_EQ(ws.isMinimized(window), canRestore);
    send(WM_SETFOCUS, 0, 0);
    EXPECT_FALSE(display.suspended);
    EXPECT_FALSE(ws.isMinimized(window));
    EXPECT_TRUE(ws.timerRunning(window, kTimerFirstShow));
    EXPECT_FALSE(mainWindowState.keyBlock);
  }
}

// The animation tick at rest. The panel keeps every frame presented (as a
// hash) with the manual clock's time; the local time stands still.
class TickTest : public TouchTest {
 protected:
  struct Shown {
    uint32_t at;
    uint64_t hash;
  };
  class RecordingPanel : public HeadlessBackend {
   public:
    RecordingPanel(PanelMode mode, ManualClock& clock, std::vector<Shown>& shown)
        : HeadlessBackend(mode, ""), clock_(clock), shown_(shown) {}
    void present(const uint16_t* frame, int32_t w, int32_t h, int32_t rowBytes) override {
      uint64_t hash = 1469598103934665603ull;  // FNV-1a over the pixels
      for (int32_t i = 0; i < w * h; ++i) hash = (hash ^ frame[i]) * 1099511628211ull;
      shown_.push_back({clock_.tickCount(), hash});
      HeadlessBackend::present(frame, w, h, rowBytes);
    }

   private:
    ManualClock& clock_;
    std::vector<Shown>& shown_;
  };
  class FixedTime : public SystemInfo {
   public:
    LocalTime localTime() override { return LocalTime{2026, 12, 22, 12, 34, 0, 2}; }
    uint64_t freePhysicalMemory() override { return 0; }
    std::u16string oemInfo() override { return u""; }
    void osVersion(int* major, int* minor) override { *major = *minor = 0; }
  };

  void SetUp() override {
    TouchTest::SetUp();
    time_.emplace(fixedTime_);
  }
  void TearDown() override {
    setAnimationTickRests(true);
    time_.reset();
    TouchTest::TearDown();
  }
  std::unique_ptr<HeadlessBackend> makePanel(PanelMode mode) override {
    return std::make_unique<RecordingPanel>(mode, clock, shown);
  }
  // The loop for ms of the clock, in steps of 5 ms.
  void run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 5) {
      clock.advance(5);
      ws.runUntilIdle();
    }
  }
  // Back to the state of the test's start, on a new panel.
  void restart() {
    openScreen(240, 320);
    playerState.mainWindow = window;
    playerState.firstShowPending = false;
    resetGestures();
    resetTouchTargets();
    resetMainWindowState();
    resetPlayback();
    resetAlbumFlow();
    listFrame = ListFrame{};
    installTouchTargets();
    syncScrollBounds();
  }
  void startTicking() {
    playerState.suspendTimeoutMs = 998000;  // a period of 0 would fire on every turn
    startPowerTimers();
    playerState.tickRedraw = true;
  }

  std::vector<Shown> shown;
  FixedTime fixedTime_;
  std::optional<Service<SystemInfo>::Override> time_;
};

// A scripted session run twice, with the tick always redrawing and with
// the tick resting. At every moment the always-running tick presented a
// frame, the resting one shows the same frame (the last it presented); it
// presents only at moments the other presents too, and far fewer frames.
TEST_F(TickTest, RestingTickShowsTheFramesOfTheAlwaysRunningOne) {
  // Input comes as the loop meets it: posted, then handled on its turn.
  auto post = [&](UINT m, WPARAM w, LPARAM l) { ws.postMessage(window, m, w, l); };
  auto at = [](int x, int y) { return makeLParam(static_cast<uint16_t>(x), static_cast<uint16_t>(y)); };
  auto session = [&] {
    playerState.screenMode = ModeMusicList;
    lists.musicBounds = ScrollBounds{-100, false, -180, 80};
    syncScrollBounds();
    startTicking();
    run(12000);  // the version line drifts, the bar fades in, then nothing moves
    post(WM_LBUTTONDOWN, 1, at(100, 200));  // a fling: the list runs on and bounces at its end
    for (int y = 190; y >= 150; y -= 10) {
      run(10);
      post(WM_MOUSEMOVE, 1, at(100, y));
    }
    post(WM_LBUTTONUP, 0, at(100, 150));
    run(3000);
    post(kMsgWifi, 2, 0);  // a status icon appears
    run(1000);
    post(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(-kWheelDelta))) << 16,
         at(100, 100));
    run(1000);
    playerState.screenMode = ModeNowPlaying;  // another screen, shown on the next wake
    post(WM_LBUTTONUP, 0, at(5, 300));
    run(3000);
    stopPowerTimers();
    ws.killTimer(window, kTimerIdleReset);
  };
  // Each run on a new panel, from the state a first run leaves (what the
  // fixture's start does not set, the clock text for one, is set then).
  auto record = [&](bool rests, uint32_t* start) {
    restart();
    shown.clear();
    setAnimationTickRests(rests);
    *start = clock.tickCount();
    session();
    return shown;
  };
  uint32_t start = 0, restStart = 0;
  record(false, &start);
  const std::vector<Shown> always = record(false, &start);
  std::vector<Shown> resting = record(true, &restStart);
  for (Shown& b : resting) b.at = b.at - restStart + start;

  ASSERT_FALSE(resting.empty());
  EXPECT_LT(resting.size() * 4, always.size()) << resting.size() << " of " << always.size();
  size_t r = 0;
  const Shown* panel = nullptr;  // what the resting run shows
  for (const Shown& a : always) {
    while (r < resting.size() && resting[r].at <= a.at) {
      const Shown& b = resting[r++];
      if (b.at == a.at) {
        EXPECT_EQ(a.hash, b.hash) << "both presented at " << a.at - start;
      }
      panel = &b;
    }
    ASSERT_NE(panel, nullptr) << "nothing shown at " << a.at - start;
    EXPECT_EQ(a.hash, panel->hash) << "at " << a.at - start;
  }
  EXPECT_EQ(r, resting.size());
  for (const Shown& b : resting) {
    EXPECT_TRUE(std::any_of(always.begin(), always.end(), [&](const Shown& a) { return a.at == b.at; }))
        << "presented off the tick's schedule at " << b.at - start;
  }
}

// Paused on the now-playing screen, once everything has come to rest, the
// clock ticking: five seconds present no frame (the always-running tick
// presents one every 45 ms).
TEST_F(TickTest, PausedAtRestPresentsNoFrame) {
  for (bool rests : {false, true}) {
    SCOPED_TRACE(rests ? "resting" : "always");
    setAnimationTickRests(rests);
    playerState.screenMode = ModeNowPlaying;
    playerState.paused = true;
    startTicking();
    run(15000);
    shown.clear();
    run(5000);
    if (rests) {
      EXPECT_TRUE(shown.empty()) << shown.size();
    } else {
      EXPECT_GE(shown.size(), 100u);
    }
    stopPowerTimers();
    restart();
  }
}

TEST_F(TouchTest, TheWheelScrollsTheListByRowsAndStopsAtItsEnds) {
  playerState.screenMode = ModeMusicList;
  // The first bound, -100, is the furthest offset the list may reach; scrolling down makes the
  // offset more negative.
  lists.musicBounds = ScrollBounds{-100, false, -180, 80};
  const int32_t row = screenMetrics().listRowHeight;
  auto wheel = [&](int notches) {
    // The notch count is signed, and the message carries it in the high 16 bits of WPARAM. Going
    // through int16_t and uint16_t first keeps a negative delta from filling the bits above: -120
    // becomes 0xFF88, then 0xFF880000.
    send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(notches * kWheelDelta))) << 16,
         makeLParam(100, 100));
  };
  wheel(-1);
  EXPECT_EQ(musicScroller.offset, -row);
  wheel(1);
  EXPECT_EQ(musicScroller.offset, 0);
  wheel(1);
  EXPECT_EQ(musicScroller.offset, 0);
  // Twenty rows would go well past the end, so the offset is held at -100, with no bounce started.
  wheel(-20);
  EXPECT_EQ(musicScroller.offset, -100);
  EXPECT_FALSE(musicScroller.bouncing);
}

}  // namespace
}  // namespace lumo::test
