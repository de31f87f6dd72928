// The gesture engine on a 480×640 panel (scale 2, 240×320 logical), with
// the manual clock so that every speed and interval is exact.
#include "core/gestures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/player_state.h"
#include "platform/clock.h"

namespace lumo {
namespace {

// Records what the engine reports, as short words.
class RecordingTargets : public GestureTargets {
 public:
  // The vector keeps the order of the calls, so comparing it whole also catches an extra or
  // repeated action. The orientation is appended as a digit: enterAlbumFlow(4) becomes "flow4".
  std::vector<std::string> events;
  // What the engine hears when it asks whether the album list is open. It stays false in these
  // tests, so the flick table describes the now-playing screen with the list closed.
  bool listOpen = false;

  bool albumListOpen() const override { return listOpen; }
  void previousAlbum() override { events.push_back("previousAlbum"); }
  void nextAlbum() override { events.push_back("nextAlbum"); }
  void enterAlbumFlow(uint8_t o) override { events.push_back("flow" + std::to_string(o)); }
  void closeAlbumFlow() override { events.push_back("closeFlow"); }
};

// The engine, the player state and the clock service are global, so this fixture puts its own
// clock and targets in place before a test and takes them out afterwards.
class GestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPlayerState();
    resetGestures();
    computeScreenMetricsPart1(DisplayMode{480, 640, 0});
    // Part 2 takes this flag by reference and may clear it, so it has to be a variable and not a
    // literal.
    uint8_t fullScreenAlbum = 1;
    computeScreenMetricsPart2(fullScreenAlbum, 0);
    // install returns the clock that was there before; it is kept so that TearDown can put it
    // back.
    oldClock_ = platform::Service<platform::Clock>::install(&clock);
    setGestureTargets(&targets);
  }
  void TearDown() override {
    // The targets and the clock are members of the fixture, which is destroyed after each test.
    // Both global pointers must be withdrawn here or they would dangle.
    setGestureTargets(nullptr);
    platform::Service<platform::Clock>::install(oldClock_);
    resetGestures();
  }

  // A press that starts a drag, as the touch targets do.
  void press(int32_t x, int32_t y, bool verticalOnly = false) {
    pointerDown(x, y);
    startDrag(x, y, verticalOnly);
  }
  // `steps` moves of (dx, dy) each, `ms` apart.
  void drag(int steps, int32_t dx, int32_t dy, uint32_t ms) {
    for (int i = 0; i < steps; ++i) {
      // Time passes before the move, so the first move is also exactly ms after the press, and a
      // speed is the move's distance over ms. With ms 0 several moves share one timestamp.
      clock.advance(ms);
      // Each move starts from the position the engine last recorded, so successive calls to drag
      // continue one path and small steps add up.
      pointerMove(pointerTrack.pointerX + dx, pointerTrack.pointerY + dy);
    }
  }
  // Lifts the finger where the last move left it, so the release itself adds no distance.
  void release() { pointerUp(pointerTrack.pointerX, pointerTrack.pointerY); }

  // Momentum ticks until the fling has run out (bounded).
  int runMomentum() {
    int ticks = 0;
    // A sumDy other than zero means that the list is still moving by itself. The bound turns a
    // fling that never settles into a failed expectation instead of a hanging test.
    while ((pointerTrack.sumDy != 0) && ticks < 1000) {
      clock.advance(45);
      momentumTick();
      ++ticks;
    }
    return ticks;
  }

  platform::ManualClock clock;
  RecordingTargets targets;

 private:
  platform::Clock* oldClock_ = nullptr;
};

TEST_F(GestureTest, NowPlayingFlicksActOnceBeyondTheirThreshold) {
  struct Case {
    const char* what;
    int32_t x, y;
    int32_t dx, dy;  // whole finger movement, in 1-pixel moves
    std::vector<std::string> events;
  };
  // The logical width of 240 puts the borders of the thirds at 80 and 160, so x = 40, 120 and 200
  // lie in the left, middle and right third. With 200 px the action comes at move 101 and the 99
  // moves left over stay below the threshold; 202 is twice 101.
  const Case cases[] = {
      {"100 px to the left", 120, 200, -100, 0, {}},
      {"101 px to the left", 120, 200, -101, 0, {"nextAlbum"}},
      {"101 px to the right", 120, 200, 101, 0, {"previousAlbum"}},
      {"200 px: once, the change resets the sum", 120, 200, -200, 0, {"nextAlbum"}},
      {"202 px: twice", 120, 200, -202, 0, {"nextAlbum", "nextAlbum"}},
      {"under the top bars no album change", 120, 102, -101, 0, {}},
      {"just below them", 120, 103, -101, 0, {"nextAlbum"}},
      {"in the bottom margin", 120, 270, -101, 0, {}},
      {"left third, 101 down", 40, 60, 0, 101, {"flow1"}},
      {"left third, 101 up", 40, 260, 0, -101, {"flow4"}},
      {"right third, 101 down", 200, 60, 0, 101, {"flow4"}},
      {"middle third, 101 down", 120, 60, 0, 101, {}},
      {"left third, 100 down", 40, 60, 0, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetGestures();
    // The targets are set again after the reset, so a case doesn't depend on whether resetGestures
    // keeps them.
    setGestureTargets(&targets);
    targets.events.clear();
    playerState.screenMode = ModeNowPlaying;
    press(c.x, c.y);
    // Each row moves along one axis, so the longer distance is the number of 1-pixel moves. Single
    // pixels make the threshold exact: a larger step could jump over it.
    const int steps = std::max(std::abs(c.dx), std::abs(c.dy));
    // Dividing a distance by its own size leaves its sign, -101 / 101 = -1; the test for zero
    // avoids dividing by zero on the unused axis.
    drag(steps, c.dx ? c.dx / std::abs(c.dx) : 0, c.dy ? c.dy / std::abs(c.dy) : 0, 5);
    release();
    EXPECT_EQ(targets.events, c.events);
  }
}

TEST_F(GestureTest, OnlyAFastReleaseFlings) {
  struct Move {
    int32_t dy;
    uint32_t ms;
  };
  struct Case {
    const char* what;
    std::vector<Move> moves;
    uint32_t restBeforeRelease;
    bool flings;
  };
  const std::vector<Move> fast(10, Move{-10, 10});  // 1000 px/s up the screen
  auto with = [&](std::vector<Move> tail) {
    std::vector<Move> m = fast;
    m.insert(m.end(), tail.begin(), tail.end());
    return m;
  };
  // The rows bracket the limits: 5 px in 100 ms is 50 px/s and too slow, 6 px is 60 px/s and
  // enough, and one of the last two moves being fast suffices. 20 px in 151 ms is about 132 px/s,
  // yet the gap alone rules the fling out.
  const Case cases[] = {
      {"fast to the end", fast, 0, true},
      {"slow all along (20 px/s)", std::vector<Move>(10, Move{-1, 50}), 0, false},
      {"two slow moves at the end", with({{-1, 50}, {-1, 50}}), 0, false},
      {"one slow move at the end: the one before was fast", with({{-1, 50}}), 0, true},
      {"50 px/s twice", with({{-5, 100}, {-5, 100}}), 0, false},
      {"60 px/s at the end", with({{-5, 100}, {-6, 100}}), 0, true},
      {"151 ms between the last two moves", with({{-20, 151}}), 0, false},
      {"150 ms between the last two moves", with({{-20, 150}}), 0, true},
      {"two moves in the same millisecond: speed 0", with({{-5, 0}, {-5, 0}}), 0, false},
      {"the finger rests 200 ms before lifting", fast, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetGestures();
    playerState.screenMode = ModeMusicList;
    musicScroller = ListScroller{-100000, -100000, -100000 - 80, 80, false};
    // Halfway between the ends 0 and -100000, so any movement after the release comes from the
    // fling and not from a pull back to an end.
    musicScroller.offset = -50000;
    press(100, 200, true);
    for (const Move& m : c.moves) drag(1, 0, m.dy, m.ms);
    clock.advance(c.restBeforeRelease);
    release();
    EXPECT_EQ(pointerTrack.sumDy != 0, c.flings) << pointerTrack.sumDy;
    // Taken after the release, so the distance of the drag itself doesn't count as momentum.
    const int32_t released = musicScroller.offset;
    runMomentum();
    EXPECT_EQ(musicScroller.offset != released, c.flings);
  }
}

TEST_F(GestureTest, AFlingReversesAtTheEndAndStopsExactlyThere) {
  struct Case {
    const char* what;
    int32_t start;
    int32_t dy;  // per move, 10 ms apart
    int32_t end;
  };
  const int32_t limit = -200;
  // The drags end inside the list: -150 - 3·12 = -186 and -50 + 3·12 = -14. Only the momentum can
  // then carry the offset past -200 or 0.
  const Case cases[] = {
      {"up past the bottom end", -150, -12, limit},
      {"down past the top", -50, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetGestures();
    playerState.screenMode = ModeMusicList;
    musicScroller = ListScroller{c.start, limit, limit - 80, 80, false};
    press(100, 160, true);
    drag(3, 0, c.dy, 10);
    release();
    ASSERT_NE(pointerTrack.sumDy, 0);
    bool passedTheEnd = false;
    int ticks = 0;
    // The loop is written out instead of calling runMomentum because the offset has to be looked
    // at after each tick; the overshoot is gone again by the end.
    while (pointerTrack.sumDy != 0 && ticks++ < 1000) {
      clock.advance(45);
      momentumTick();
      passedTheEnd |= musicScroller.offset < limit || musicScroller.offset > 0;
    }
    EXPECT_TRUE(passedTheEnd);
    EXPECT_EQ(musicScroller.offset, c.end);
    EXPECT_FALSE(musicScroller.bouncing);
  }
}

TEST_F(GestureTest, AListPulledPastItsTopSpringsBack) {
  playerState.screenMode = ModeMusicList;
  musicScroller = ListScroller{0, -200, -280, 80, false};
  press(100, 100, true);
  drag(30, 0, 1, 40);  // slowly 30 px down: no fling, only the pull
  EXPECT_EQ(musicScroller.offset, 30);
  EXPECT_TRUE(musicScroller.bouncing);
  release();
  // The release turns the pull of 30 px into the way back although the drag, at 25 px/s, was too
  // slow to fling. sumDyTime is then 640 - 30 = 610, counted from the panel's height and not the
  // logical one.
  EXPECT_EQ(pointerTrack.sumDy, 30);
  EXPECT_EQ(pointerTrack.sumDyTime, playerState.screenHeight - 30);
  runMomentum();
  EXPECT_EQ(musicScroller.offset, 0);
  EXPECT_FALSE(musicScroller.bouncing);
}

TEST_F(GestureTest, AListThatFitsNeverScrolls) {
  playerState.screenMode = ModeMusicList;
  musicScroller = ListScroller{};  // limit 0
  press(100, 100, true);
  // At 1000 px/s this would be a fling in a longer list, so both the drag and the momentum are
  // shown to leave the offset alone.
  drag(10, 0, -10, 10);
  EXPECT_EQ(musicScroller.offset, 0);
  release();
  runMomentum();
  EXPECT_EQ(musicScroller.offset, 0);
}

TEST_F(GestureTest, TapsLieWithinNinePixelsOfThePress) {
  struct Case {
    int32_t dx, dy;
    bool tap;
  };
  // Each axis is compared by itself: (9, 9) is a tap though it lies nearly 13 pixels away, while
  // (9, 10) fails on the vertical alone.
  const Case cases[] = {
      {0, 0, true},  {9, 0, true},   {-9, 0, true}, {0, 9, true},   {0, -9, true}, {9, 9, true},
      {10, 0, false}, {-10, 0, false}, {0, 10, false}, {0, -10, false}, {9, 10, false},
  };
  press(100, 100);
  for (const Case& c : cases) {
    EXPECT_EQ(isTap(100 + c.dx, 100 + c.dy), c.tap) << c.dx << "," << c.dy;
  }
}

// The thresholds are logical pixels, so that a finger covers the same share
// of the panel at every scale: on the panel they are S times as many
// pixels. Positions here are panel pixels, divided by the scale as the
// display's input does; the engine's zones come from the metrics of each
// panel.
TEST_F(GestureTest, ThresholdsGrowWithTheScale) {
  struct Panel {
    int32_t width, height, scale;
  };
  for (const Panel p : {Panel{240, 320, 1}, Panel{480, 640, 2}, Panel{720, 1440, 3}, Panel{1080, 2340, 4}}) {
    SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height));
    resetPlayerState();
    computeScreenMetricsPart1(DisplayMode{p.width, p.height, 0});
    uint8_t fullScreenAlbum = 1;
    computeScreenMetricsPart2(fullScreenAlbum, 0);
    const int32_t S = screenMetrics().scale;
    ASSERT_EQ(p.scale, S);
    // The division rounds down. 300 divides by each scale here, so at scale 3 the pixel 329
    // becomes 109, still 9 from the press at 100, and 330 becomes 110, which is too far.
    const auto logical = [S](int32_t px) { return px / S; };
    // A tap: up to 9 logical pixels, 9·S + S − 1 on the panel.
    resetGestures();
    setGestureTargets(&targets);
    press(logical(300), logical(300));
    EXPECT_TRUE(isTap(logical(300 + 10 * S - 1), logical(300)));
    EXPECT_FALSE(isTap(logical(300 + 10 * S), logical(300)));
    // A double tap: within 39 logical pixels.
    rememberTap(logical(300), logical(300));
    EXPECT_TRUE(isDoubleTap(logical(300), logical(300 + 40 * S - 1)));
    EXPECT_FALSE(isDoubleTap(logical(300), logical(300 + 40 * S)));
    // An album flick on the now-playing screen: beyond 100 logical pixels.
    for (const auto& [distance, events] :
         {std::pair{100 * S, std::vector<std::string>{}}, std::pair{101 * S, std::vector<std::string>{"nextAlbum"}}}) {
      resetGestures();
      setGestureTargets(&targets);
      targets.events.clear();
      playerState.screenMode = ModeNowPlaying;
      const int32_t y = playerState.screenHeight / 2;
      // Starting at the right edge leaves room for 101 logical pixels to the left even on the
      // narrowest panels, 240 wide; half the height keeps clear of the top bars and the bottom
      // margin.
      press(logical(p.width - 1), logical(y));
      drag(distance / S, -1, 0, 5);
      release();
      EXPECT_EQ(targets.events, events) << distance;
    }
    // The volume slider's grab zone is the last list row, a finger high.
    EXPECT_EQ(playerState.logicalHeight - screenMetrics().listRowHeight / S, volumeZoneTop());
    EXPECT_GE(screenMetrics().listRowHeight * 10, p.width);
  }
}

TEST_F(GestureTest, APressCountsFromFiftyOneMilliseconds) {
  struct Case {
    uint32_t heldMs;
    bool enough;
  };
  for (const Case c : {Case{0, false}, Case{50, false}, Case{51, true}, Case{400, true}}) {
    // A new press in each round restarts the measurement; otherwise the held times would add up
    // and the 50 ms case would no longer test the limit.
    press(100, 100);
    clock.advance(c.heldMs);
    EXPECT_EQ(heldLongEnough(), c.enough) << c.heldMs;
  }
}

TEST_F(GestureTest, ADoubleTapComesWithin250MsAnd39Pixels) {
  struct Case {
    uint32_t afterMs;
    int32_t dx, dy;
    bool doubleTap;
  };
  // The time limit is exclusive and the distance inclusive: 249 ms and 39 pixels still pass, 250
  // ms or 40 pixels don't. As with taps, the axes are judged separately, so (39, 39) passes.
  const Case cases[] = {
      {100, 0, 0, true},  {249, 0, 0, true},  {250, 0, 0, false}, {0, 39, 0, true},
      {0, -40, 0, false}, {0, 0, -39, true}, {0, 0, 40, false}, {249, 39, 39, true},
  };
  for (const Case& c : cases) {
    // Storing the tap again restarts both the interval and the position for this case.
    rememberTap(100, 100);
    clock.advance(c.afterMs);
    EXPECT_EQ(isDoubleTap(100 + c.dx, 100 + c.dy), c.doubleTap)
        << c.afterMs << " ms, " << c.dx << "," << c.dy;
  }
}

}  // namespace
}  // namespace lumo
