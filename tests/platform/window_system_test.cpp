#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/window_system.h"

namespace lumo::platform {
namespace {

struct Seen {
  UINT msg;
  WPARAM w;
  LPARAM l;
};
// A global because the window procedure is a plain function with no access to the fixture. SetUp
// points it at the fixture's list and TearDown clears it, so nothing is recorded outside a test.
std::vector<Seen>* gSeen = nullptr;

// Creation and destruction are left out, so that tests can count just the messages they caused.
LRESULT recordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (gSeen && m != WM_CREATE && m != WM_DESTROY) gSeen->push_back({m, w, l});
  if (m == WM_FORWARDMSG) return 0;
  return DefWindowProc(h, m, w, l);
}

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen = &seen;
    ASSERT_TRUE(ws.registerClass(WNDCLASS{u"Lumo", recordingProc, 0}));
    win = ws.createWindow(u"Lumo", u"Lumo", WS_DISABLED, 0, 0, 240, 320, nullptr);
    ASSERT_NE(win, nullptr);
  }
  void TearDown() override { gSeen = nullptr; }
  std::vector<UINT> timerIds() {
    std::vector<UINT> ids;
    for (const auto& s : seen) {
      if (s.msg == WM_TIMER) ids.push_back(static_cast<UINT>(s.w));
    }
    return ids;
  }

  // The clock and the waiter stand before the window system because members are built in this
  // order, and it is constructed from both.
  ManualClock clock{5000};
  PollWaiter waiter;
  WindowSystem ws{clock, waiter};
  std::vector<Seen> seen;
  HWND win = nullptr;
};

TEST_F(WindowSystemTest, ClassesWindowsAndFindWindow) {
  EXPECT_FALSE(ws.registerClass(WNDCLASS{u"lumo", recordingProc, 0}));  // taken, any case
  EXPECT_EQ(ws.findWindow(u"Lumo", nullptr), win);
  EXPECT_EQ(ws.findWindow(nullptr, u"Lumo"), win);
  EXPECT_EQ(ws.findWindow(u"LUMO", u"Lumo"), win);
  EXPECT_EQ(ws.findWindow(u"Lumo", u"Other"), nullptr);
  EXPECT_EQ(ws.createWindow(u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr), nullptr);
  EXPECT_TRUE(ws.style(win) & WS_DISABLED);
  ws.enableWindow(win, true);
  EXPECT_FALSE(ws.style(win) & WS_DISABLED);
  // The default procedure destroys a window on close.
  ws.postMessage(win, WM_CLOSE, 0, 0);
  ws.runUntilIdle();
  EXPECT_FALSE(ws.isWindow(win));
  EXPECT_EQ(ws.findWindow(u"Lumo", nullptr), nullptr);
  // Messages to a destroyed window are dropped.
  ws.postMessage(win, WM_COMMAND, 1, 0);
  EXPECT_EQ(ws.runUntilIdle(), 0);
}

TEST_F(WindowSystemTest, PostedMessagesKeepTheirOrderAndQuitEndsTheLoop) {
  for (WPARAM i = 1; i <= 3; ++i) ws.postMessage(win, WM_COMMAND, i, 0);
  // Quit takes effect after the three messages already posted, and the one posted after it is not
  // delivered: the loop sees 1, 2 and 3 and then ends with code 7.
  ws.postQuitMessage(7);
  ws.postMessage(win, WM_COMMAND, 99, 0);
  MSG m;
  int got = 0;
  while (ws.getMessage(&m)) {
    ws.dispatchMessage(m);
    ++got;
  }
  EXPECT_EQ(got, 3);
  EXPECT_EQ(ws.quitCode(), 7);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].w, 3u);
}

TEST_F(WindowSystemTest, PostMessageFromOtherThreadsWakesTheLoop) {
  MonotonicClock real;
  PollWaiter w;
  WindowSystem live(real, w);
  ASSERT_TRUE(live.registerClass(WNDCLASS{u"Lumo", recordingProc, 0}));
  HWND h = live.createWindow(u"Lumo", u"Lumo", 0, 0, 0, 1, 1, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&live, h, t] {
      for (int i = 0; i < 250; ++i) live.postMessage(h, WM_COMMAND, static_cast<WPARAM>(t), i);
    });
  }
  // Quit is posted only after all four posters have been joined, so it cannot overtake their
  // messages, and all 4 x 250 must arrive. The joining needs a thread of its own because this one
  // has to run the loop.
  std::thread quitter([&] {
    for (auto& th : threads) th.join();
    live.postQuitMessage(0);
  });
  MSG m;
  while (live.getMessage(&m)) live.dispatchMessage(m);
  quitter.join();
  EXPECT_EQ(seen.size(), 1000u);
  // Each thread's messages arrive in the order that thread posted them.
  LPARAM last[4] = {-1, -1, -1, -1};
  // Starting from -1 lets each thread's first message, number 0, pass the strict comparison.
  for (const auto& s : seen) {
    EXPECT_GT(s.l, last[s.w]);
    last[s.w] = s.l;
  }
}

TEST_F(WindowSystemTest, SendMessageFromAnotherThreadRunsOnTheUiThread) {
  MonotonicClock real;
  PollWaiter w;
  WindowSystem live(real, w);
  // Static, so that the lambda can reach it without a capture; only a lambda without captures
  // converts to a function pointer.
  static std::thread::id procThread;
  ASSERT_TRUE(live.registerClass(WNDCLASS{u"S", [](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
                                            procThread = std::this_thread::get_id();
                                            return m == WM_USER ? static_cast<LRESULT>(wp * 2) : 0;
                                          }, 0}));
  HWND h = live.createWindow(u"S", u"", 0, 0, 0, 1, 1, nullptr);
  LRESULT result = 0;
  // The send returns only when the loop below has run the procedure, so quit cannot be posted
  // before the answer, 21 * 2, is there.
  std::thread caller([&] {
    result = live.sendMessage(h, WM_USER, 21, 0);
    live.postQuitMessage(0);
  });
  MSG m;
  while (live.getMessage(&m)) live.dispatchMessage(m);
  caller.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(procThread, std::this_thread::get_id());
}

TEST_F(WindowSystemTest, TimersOnTheManualClock) {
  ws.setTimer(win, 1029, 45);
  ws.setTimer(win, 1031, 1000);
  ws.runUntilIdle();
  EXPECT_TRUE(timerIds().empty());
  clock.advance(44);
  ws.runUntilIdle();
  EXPECT_TRUE(timerIds().empty());
  clock.advance(1);
  ws.runUntilIdle();
  EXPECT_EQ(timerIds(), std::vector<UINT>({1029}));
  // A late timer is not caught up: one tick, then one period after it fired.
  seen.clear();
  // The first tick came at 45 and the next was due at 90. At 545 eleven periods have passed, yet
  // there is one tick, and the next is due at 590. That is why 1029 precedes 1031, due at 1000, in
  // the last check.
  clock.advance(500);
  ws.runUntilIdle();
  EXPECT_EQ(timerIds(), std::vector<UINT>({1029}));
  seen.clear();
  clock.advance(455);  // t = 1000 since start: both due, the earlier-due first
  ws.runUntilIdle();
  EXPECT_EQ(timerIds(), std::vector<UINT>({1029, 1031}));
}

TEST_F(WindowSystemTest, SetTimerAgainRestartsWithTheNewPeriod) {
  ws.setTimer(win, 1036, 25000);
  clock.advance(20000);
  // The 20 seconds already waited are lost: the tick comes 10 seconds from here, not 5 seconds
  // from here as under the old period.
  ws.setTimer(win, 1036, 10000);  // restarts from now
  EXPECT_EQ(ws.timerPeriod(win, 1036), 10000);
  clock.advance(9999);
  ws.runUntilIdle();
  EXPECT_TRUE(timerIds().empty());
  clock.advance(1);
  ws.runUntilIdle();
  EXPECT_EQ(timerIds(), std::vector<UINT>({1036}));
  EXPECT_TRUE(ws.killTimer(win, 1036));
  EXPECT_FALSE(ws.killTimer(win, 1036));
  clock.advance(20000);
  seen.clear();
  ws.runUntilIdle();
  EXPECT_TRUE(timerIds().empty());
}

TEST_F(WindowSystemTest, PeriodZeroFiresOnTheNextTurn) {
  ws.setTimer(win, 1030, 0);
  MSG m;
  ASSERT_TRUE(ws.peekMessage(&m));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 1030u);
  // Posted messages come before timers.
  ws.postMessage(win, WM_COMMAND, 5, 0);
  ASSERT_TRUE(ws.peekMessage(&m));
  EXPECT_EQ(m.message, WM_COMMAND);
  ws.killTimer(win, 1030);
  // The previous peek took the command off the queue and the timer is gone, so nothing is left.
  EXPECT_FALSE(ws.peekMessage(&m));
}

TEST_F(WindowSystemTest, DestroyingAWindowKillsItsTimers) {
  ws.setTimer(win, 1029, 10);
  ws.destroyWindow(win);
  EXPECT_FALSE(ws.timerRunning(win, 1029));
}

// A queue that never runs dry: each message posts the next one, and a
// period-0 timer is always due. A descriptor that becomes ready is read
// after the message being handled, not when the queue runs dry (never).
TEST_F(WindowSystemTest, DescriptorsAreReadOnEveryTurnOfABusyLoop) {
  int pipeFds[2];
  ASSERT_EQ(0, ::pipe(pipeFds));
  int readyAfter = -1;  // messages dispatched before the descriptor's callback ran
  int dispatched = 0;
  const int id = waiter.watchFd(pipeFds[0], POLLIN, [&](short) {
    char c;
    ASSERT_EQ(1, ::read(pipeFds[0], &c, 1));
    readyAfter = dispatched;
  });
  ws.setTimer(win, 1030, 0);
  ws.postMessage(win, WM_COMMAND, 1, 0);
  MSG m;
  for (int turn = 0; turn < 20 && readyAfter < 0; ++turn) {
    ASSERT_TRUE(ws.getMessage(&m));
    ws.dispatchMessage(m);
    if (m.message == WM_COMMAND) ws.postMessage(win, WM_COMMAND, 1, 0);
    if (++dispatched == 3) {
      ASSERT_EQ(1, ::write(pipeFds[1], "x", 1));
    }
  }
  EXPECT_EQ(readyAfter, 3);
  // The same for peekMessage, which the nested dispatch of test input uses.
  readyAfter = -1;
  ASSERT_EQ(1, ::write(pipeFds[1], "x", 1));
  ASSERT_TRUE(ws.peekMessage(&m));
  EXPECT_EQ(readyAfter, dispatched);
  waiter.unwatch(id);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

// runPosted: what was posted before the call is dispatched; with a queue
// that never runs dry, it returns once the grace time has passed.
TEST_F(WindowSystemTest, RunPostedEndsWhenTheQueueNeverRunsDry) {
  static ManualClock* sClock;
  sClock = &clock;
  ASSERT_TRUE(ws.registerClass(WNDCLASS{u"Busy", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                          if (m == WM_COMMAND) {
                                            if (gSeen) gSeen->push_back({m, w, l});
                                            sClock->advance(45);  // every message keeps the loop busy
                                            PostMessage(h, WM_COMMAND, 0, 0);
                                          }
                                          return 0;
                                        }, 0}));
  HWND busy = ws.createWindow(u"Busy", u"", 0, 0, 0, 1, 1, nullptr);
  Service<WindowSystem>::Override installed(ws);
  ws.postMessage(busy, WM_COMMAND, 0, 0);  // the loop's own work
  ws.postMessage(win, WM_USER, 1, 0);      // the caller's input
  ws.postMessage(win, WM_USER, 2, 0);
  ws.runPosted(100);
  std::vector<UINT> users;
  for (const Seen& s : seen) {
    if (s.msg == WM_USER) users.push_back(static_cast<UINT>(s.w));
  }
  EXPECT_EQ(users, std::vector<UINT>({1, 2}));
  // The caller's two messages, then at most 100 ms of the clock.
  EXPECT_LE(seen.size(), 6u);
}

// A parked timer gives no tick, keeps its schedule, and after unparking
// ticks at the first moment of that schedule not yet past.
TEST_F(WindowSystemTest, ParkedTimerKeepsItsSchedule) {
  ws.setTimer(win, 1029, 45);
  clock.advance(45);
  ws.runUntilIdle();
  ASSERT_EQ(timerIds(), std::vector<UINT>({1029}));  // at 45
  seen.clear();
  ws.parkTimer(win, 1029);
  EXPECT_TRUE(ws.timerRunning(win, 1029));
  EXPECT_TRUE(ws.timerParked(win, 1029));
  clock.advance(1000);
  ws.runUntilIdle();
  EXPECT_TRUE(timerIds().empty());
  ws.unparkTimer(win, 1029);  // at 1045: the schedule's next moment is 1080
  EXPECT_FALSE(ws.timerParked(win, 1029));
  clock.advance(34);
  ws.runUntilIdle();
  EXPECT_TRUE(timerIds().empty());
  clock.advance(1);
  ws.runUntilIdle();
  EXPECT_EQ(timerIds(), std::vector<UINT>({1029}));
  // Unparked on a moment of the schedule, it ticks at once; setTimer
  // unparks with a new schedule.
  ws.parkTimer(win, 1029);
  clock.advance(90);
  seen.clear();
  ws.unparkTimer(win, 1029);
  ws.runUntilIdle();
  EXPECT_EQ(timerIds(), std::vector<UINT>({1029}));
  ws.parkTimer(win, 1029);
  ws.setTimer(win, 1029, 45);
  EXPECT_FALSE(ws.timerParked(win, 1029));
  ws.unparkTimer(win, 7);  // not set: nothing
  EXPECT_FALSE(ws.timerRunning(win, 7));
}

TEST_F(WindowSystemTest, RegisteredMessagesAreStablePerName) {
  const UINT a = ws.registerWindowMessage(u"WM_ATLGETCONTROL");
  // 0xC000 is where the range for registered messages begins in Win32, clear of WM_USER and WM_APP
  // numbers.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(ws.registerWindowMessage(u"wm_atlgetcontrol"), a);
  EXPECT_NE(ws.registerWindowMessage(u"Other"), a);
}

}  // namespace
}  // namespace lumo::platform
