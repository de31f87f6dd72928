// Power and backlight against the scripted power manager and the headless
// panel: the display-off timers, the wake guard, "SafeMode", the battery
// bar, and the power watcher thread with its notifications and its stop.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "graphics/display.h"
#include "graphics/display_output.h"
#include "platform/headless/headless_backend.h"
#include "tests/device/device_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

// Runs the power code against a scripted power manager and a headless panel, then compares power,
// playerState, the timers and the panel's blanked state. Two kinds of time are in play: the manual
// clock drives the window timers, while eventually() and nextPosted() wait in real time for the
// watcher thread. That thread only posts messages; the state changes when the loop dispatches them
// to mainProc on the test's thread. Tests that push notifications first wait until the watcher has
// opened its queue.
class PowerTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    display.backend = &panel;
    playerState.displayPowerControl = true;
    // Becomes the period of the idle reset timer, which the tests below look for as 998000.
    playerState.suspendTimeoutMs = 998000;
    // Lets the scripted manager light the panel when the system state goes to on.
    powerManager.setDisplayWaker(wakeDisplayForSystemOn);
    power.panel = [](bool off) { setPanelBlank(display, off); };
  }
  void TearDown() override {
    // The callback goes first because it reaches the panel through display.backend, and the panel
    // itself dies with the fixture.
    power.panel = nullptr;
    display.backend = nullptr;
    DeviceTest::TearDown();
  }

  // Waits (real time) for the watcher thread to have done something,
  // running the loop, which handles what the watcher posts.
  template <typename Done>
  bool eventually(Done done) {
    // Waits at least a second in all before giving up. The manual clock does not move, so waiting
    // here cannot bring a window timer due.
    for (int i = 0; i < 500; ++i) {
      ws.runUntilIdle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ws.runUntilIdle();
    return done();
  }

  // Waits (real time) for the next message the loop holds, and takes it
  // without handling it.
  bool nextPosted(MSG* m) {
    // The loop is not run between tries, so the test can look at the state between the post and
    // its handling.
    for (int i = 0; i < 1000; ++i) {
      if (ws.peekMessage(m)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  HeadlessBackend panel{PanelMode{480, 640, 0}, ""};
};

struct OffTimerCase {
  const char* name;
  uintptr_t timer;
  // 0 is battery, 1 is external power, 2 is external power with a full battery.
  uint8_t onAcPower;
  bool paused;
  bool inFront;
  bool switchesOff;
};

// Each timer acts in just one power state: the battery timer at 0, the external one at 1. A full
// battery on the charger (2) stops both, as do a pause and a window in the background.
const OffTimerCase kOffTimers[] = {
    {"BatteryTimerOnBattery", kTimerOffLcd, 0, false, true, true},
    {"BatteryTimerOnExternalPower", kTimerOffLcd, 1, false, true, false},
    {"ExternalTimerOnExternalPower", kTimerAcOffLcd, 1, false, true, true},
    {"ExternalTimerOnBattery", kTimerAcOffLcd, 0, false, true, false},
    {"ExternalTimerBatteryFull", kTimerAcOffLcd, 2, false, true, false},
    {"BatteryTimerBatteryFull", kTimerOffLcd, 2, false, true, false},
    {"WhilePaused", kTimerOffLcd, 0, true, true, false},
    {"InTheBackground", kTimerOffLcd, 0, false, false, false},
};

class DisplayOffTimer : public PowerTest, public ::testing::WithParamInterface<OffTimerCase> {};

TEST_P(DisplayOffTimer, SwitchesTheDisplayOffOnlyWhenItsConditionsHold) {
  const OffTimerCase& c = GetParam();
  // Only the timer under test runs.
  settings.offLcd = c.timer == kTimerOffLcd ? 25 : 0;
  settings.acOffLcd = c.timer == kTimerAcOffLcd ? 40 : 0;
  playerState.onAcPower = c.onAcPower;
  playerState.paused = c.paused;
  // Focus moves before the timers start, because mainProc answers WM_KILLFOCUS by stopping them.
  if (!c.inFront) ws.setForegroundWindow(ws.createWindow(u"Lumo", u"Other", 0, 0, 0, 10, 10, nullptr));
  startPowerTimers();
  // The settings are in seconds and the timers in milliseconds, so this reaches the due time
  // exactly: 25 becomes 25000.
  advance(c.timer == kTimerOffLcd ? 25000 : 40000);
  EXPECT_FALSE(timerRunning(c.timer));  // one-shot
  EXPECT_EQ(power.displayOff, c.switchesOff);
  EXPECT_EQ(panel.blanked(), c.switchesOff);
  // The animation timer stops with the display and must survive a timer that was refused.
  EXPECT_EQ(timerRunning(kTimerAnimation), !c.switchesOff);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Timers, DisplayOffTimer, ::testing::ValuesIn(kOffTimers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerTest, AZeroSettingStartsNoDisplayOffTimer) {
  struct Case {
    uint8_t offLcd, acOffLcd;
    int64_t battery, external;  // periods, -1 = not running
  };
  const Case cases[] = {{0, 0, -1, -1}, {25, 0, 25000, -1}, {0, 30, -1, 30000}, {10, 20, 10000, 20000}};
  for (const Case& c : cases) {
    settings.offLcd = c.offLcd;
    settings.acOffLcd = c.acOffLcd;
    // Without this stop, a timer from the case before could live on: after {25, 0} the case {0,
    // 30} expects no battery timer.
    stopPowerTimers();
    startPowerTimers();
    EXPECT_EQ(timerPeriod(kTimerOffLcd), c.battery) << int(c.offLcd);
    EXPECT_EQ(timerPeriod(kTimerAcOffLcd), c.external) << int(c.acOffLcd);
    // These three periods do not depend on the two display-off settings.
    EXPECT_EQ(timerPeriod(kTimerAnimation), 45);
    EXPECT_EQ(timerPeriod(kTimerClock), 1000);
    EXPECT_EQ(timerPeriod(kTimerIdleReset), 998000);
  }
  // Focus loss keeps the idle reset running.
  stopPowerTimers();
  EXPECT_FALSE(timerRunning(kTimerAnimation));
  EXPECT_FALSE(timerRunning(kTimerOffLcd));
  EXPECT_TRUE(timerRunning(kTimerIdleReset));
}

TEST_F(PowerTest, AKeyPressRestartsTheDisplayOffTimersWithTheirFullPeriod) {
  settings.offLcd = 25;
  startPowerTimers();
  advance(20000);
  // Without the restart the display would go off 5 seconds into the next step. With it, 20 of the
  // 25 seconds have passed at the first check, and the last 5000 ms complete them.
  restartDisplayTimers();
  advance(20000);
  EXPECT_FALSE(power.displayOff);
  advance(5000);
  EXPECT_TRUE(power.displayOff);
}

TEST_F(PowerTest, ARemoteCommandWithinHalfASecondOfTheWakeSwitchesTheDisplayOffAgain) {
  struct Case {
    uint32_t after;
    bool offAgain;
  };
  // The limit is exclusive: 499 ms after the wake still counts as within it, 500 does not.
  for (const Case& c : {Case{0, true}, Case{499, true}, Case{500, false}, Case{2000, false}}) {
    // True means off. Going off first makes the next call a real wake, whose time the guard
    // measures from.
    setDisplayPower(true);
    setDisplayPower(false);
    clock.advance(c.after);
    wakeGuard();
    EXPECT_EQ(power.displayOff, c.offAgain) << c.after;
    EXPECT_EQ(panel.blanked(), c.offAgain) << c.after;
  }
}

TEST_F(PowerTest, TheWakeGuardDoesNothingBeforeTheDisplayWasEverSwitchedOn) {
  // No wake has been recorded, so there is nothing to measure from and the display must stay on.
  wakeGuard();
  EXPECT_FALSE(power.displayOff);
  EXPECT_FALSE(panel.blanked());
}

TEST_F(PowerTest, WithoutDisplayPowerControlTheDisplayStaysAsItIs) {
  debugLog = true;
  playerState.displayPowerControl = false;
  setDisplayPower(true);
  EXPECT_FALSE(power.displayOff);
  EXPECT_FALSE(panel.blanked());
  EXPECT_NE(logText().find("h/w not support off LCD"), std::string::npos);
}

// Start-up asks for the system state "on"; the unattended mode and the
// audio requirement are held only while music plays, and shutdown lets go
// of what is held and restores the state.
TEST_F(PowerTest, TheRequestsAreHeldWhileMusicPlaysAndUndoneUnlessSafeMode) {
  debugLog = true;
  // This is 65602 in decimal, the last request expected below. Start-up sets the state to 65536,
  // so the two cannot be confused.
  powerManager.stateFlags = 0x00010042;
  holdPowerWhilePlaying(true);  // before start-up's step: remembered, not yet requested
  EXPECT_TRUE(powerManager.requests().empty());
  requestPowerAtStartup();
  holdPowerWhilePlaying(true);  // no change: nothing more
  holdPowerWhilePlaying(false);
  holdPowerWhilePlaying(true);
  releasePowerAtShutdown();
  holdPowerWhilePlaying(true);  // after shutdown: nothing
  // Start-up reads and sets the state, then makes the two requests remembered from the first hold.
  // Pausing drops them, playing makes them again, and shutdown drops them once more before it
  // restores the state. The repeated hold and the one after shutdown add nothing.
  const std::vector<std::string> expected = {
      "get state",    "set state 65536", "policy 3 on", "require WAV1: D0 4097", "policy 3 off", "release 7",
      "policy 3 on",  "require WAV1: D0 4097", "policy 3 off", "release 7", "set state 65602"};
  EXPECT_EQ(powerManager.requests(), expected);
  // Zero means that no audio requirement is held.
  EXPECT_EQ(playerState.audioPowerHandle, 0u);
  EXPECT_NE(logText().find("Closing 5"), std::string::npos);
}

TEST_F(PowerTest, SafeModeMakesNoRequestAndRestoresNothing) {
  debugLog = true;
  // Must be set before the start-up step, which is where the requests would begin.
  settings.safeMode = 1;
  requestPowerAtStartup();
  holdPowerWhilePlaying(true);
  releasePowerAtShutdown();
  EXPECT_TRUE(powerManager.requests().empty());
  EXPECT_EQ(logText().find("Closing 5"), std::string::npos);
}

TEST_F(PowerTest, TheBatteryBarFollowsChargeAndCharger) {
  struct Case {
    uint8_t percent, acState;
    BatteryBar bar;
    uint8_t pulse, onAcPower;
  };
  // The bar is low up to and including 20 percent, but only without the charger. On the charger,
  // 50 gives state 1 and 100 gives state 2. An unknown charge of 255 is above the limit and so
  // shows as normal.
  const Case cases[] = {
      {20, 0, BatteryBar::Low, 28, 0},       {21, 0, BatteryBar::Normal, 28, 0},
      {0, 0, BatteryBar::Low, 28, 0},        {50, 1, BatteryBar::Charging, 32, 1},
      {100, 1, BatteryBar::Charging, 32, 2}, {100, 0, BatteryBar::Normal, 28, 0},
      {255, 0, BatteryBar::Normal, 28, 0},
  };
  for (const Case& c : cases) {
    setBatteryState(c.percent, c.acState);
    EXPECT_EQ(power.batteryPercent, c.percent);
    EXPECT_EQ(power.batteryBar, c.bar) << int(c.percent) << " " << int(c.acState);
    EXPECT_EQ(power.batteryPulse, c.pulse);
    EXPECT_EQ(playerState.onAcPower, c.onAcPower);
  }
}

TEST_F(PowerTest, StartUpClampsTheChargeAndCountsAnyLineStatusAsExternalPower) {
  struct Case {
    PowerStatus status;
    bool readable;
    uint8_t percent, onAcPower;
  };
  // Any line status but offline counts as external power, and a charge above 100 is cut to 100. An
  // unreadable status is unknown in both, so it comes out as 100 percent on external power, which
  // is state 2.
  const Case cases[] = {
      {{AC_LINE_OFFLINE, 64}, true, 64, 0},
      {{AC_LINE_ONLINE, 100}, true, 100, 2},
      {{AC_LINE_OFFLINE, BATTERY_PERCENTAGE_UNKNOWN}, true, 100, 0},
      {{}, false, 100, 2},  // nothing to read: unknown line status and charge
  };
  for (const Case& c : cases) {
    powerManager.status = c.status;
    powerManager.statusReadable = c.readable;
    readBatteryAtStartup();
    EXPECT_EQ(power.batteryPercent, c.percent);
    EXPECT_EQ(playerState.onAcPower, c.onAcPower);
  }
}

TEST_F(PowerTest, TheWatcherFollowsNotificationsUntilItsStopEvent) {
  settings.offLcd = 25;
  startPowerWatcher();
  // The thread opens its queue in its own time, so the pushes wait for it rather than race its
  // start.
  ASSERT_TRUE(eventually([&] { return powerManager.queuesOpened() == 1; }));

  powerManager.pushBattery(15, AC_LINE_OFFLINE);
  EXPECT_TRUE(eventually([] { return power.batteryPercent == 15; }));
  EXPECT_EQ(power.batteryBar, BatteryBar::Low);

  powerManager.pushTransition(POWER_STATE_UNATTENDED);
  // Unattended mode resets the system's idle timer and switches the display off. The idle reset
  // timer runs on while the animation stops.
  EXPECT_TRUE(eventually([&] { return powerManager.idleResets() == 1; }));
  EXPECT_TRUE(eventually([] { return power.displayOff; }));
  EXPECT_EQ(timerPeriod(kTimerIdleReset), 998000);
  EXPECT_FALSE(timerRunning(kTimerAnimation));

  // Moves the clock away from the earlier wake time, so the tick check below can only pass if this
  // transition stored a new one.
  clock.advance(1234);
  // The extra flag bits must not hide the on state, so it cannot be found by comparing the whole
  // value.
  powerManager.pushTransition(POWER_STATE_ON | 0x42);
  EXPECT_TRUE(eventually([] { return !power.displayOff; }));
  EXPECT_TRUE(eventually([&] { return timerRunning(kTimerAnimation); }));
  // An exact match works because the clock moves only when the test moves it.
  EXPECT_EQ(power.displayOnTick, clock.tickCount());
  EXPECT_EQ(timerPeriod(kTimerOffLcd), 25000);

  powerManager.pushTransition(POWER_STATE_IDLE);
  EXPECT_TRUE(eventually([] { return power.displayOff; }));

  stopPowerWatcher();
  EXPECT_EQ(powerManager.queuesClosed(), 1);
  // The stop has joined the thread by the time it returns, so the fixture's own stop in TearDown
  // finds nothing running.
  EXPECT_FALSE(power.powerWatcher.joinable());
}

// The watcher thread learns and posts; only the loop's handling of the
// message, on the UI thread, changes the state and the timers.
TEST_F(PowerTest, TheWatcherPostsWhatItLearnsAndTheLoopActsOnIt) {
  // The animation timer must be running beforehand, or the unattended step could not show that it
  // was stopped.
  startPowerTimers();
  startPowerWatcher();
  ASSERT_TRUE(eventually([&] { return powerManager.queuesOpened() == 1; }));

  struct Step {
    const char* what;
    PowerNotification n;
    std::function<bool()> acted;
  };
  // The order matters: each step's result must be false until its own message is handled. The on
  // step, for instance, needs the display that the unattended step switched off.
  const Step steps[] = {
      {"battery", {PBT_POWERINFOCHANGE, 0, 0, {AC_LINE_ONLINE, 15}},
       [] { return power.batteryPercent == 15 && power.batteryBar == BatteryBar::Charging; }},
      {"unattended", {PBT_TRANSITION, 4, POWER_STATE_UNATTENDED, {}},
       [&] { return power.displayOff && !timerRunning(kTimerAnimation) && powerManager.idleResets() == 1; }},
      {"on", {PBT_TRANSITION, 4, POWER_STATE_ON, {}},
       [&] { return !power.displayOff && timerRunning(kTimerAnimation); }},
  };
  for (const Step& step : steps) {
    // A transition that names no state goes unposted: the next message is
    // the step's own.
    powerManager.push(PowerNotification{PBT_TRANSITION, 0, POWER_STATE_IDLE, {}});
    powerManager.push(step.n);
    MSG m;
    ASSERT_TRUE(nextPosted(&m)) << step.what;
    EXPECT_EQ(m.hwnd, mainWindow) << step.what;
    EXPECT_EQ(m.message, kMsgPowerNotification) << step.what;
    // The message is posted but not yet dispatched, so a change seen here would have been made on
    // the watcher thread.
    EXPECT_FALSE(step.acted()) << step.what;
    ws.dispatchMessage(m);
    EXPECT_TRUE(step.acted()) << step.what;
  }
  stopPowerWatcher();
}

TEST(PowerNotificationMessage, CarriesWhatTheUiThreadActsOn) {
  struct Case {
    const char* what;
    PowerNotification n;
    bool posted;
  };
  // All 32 flag bits have to survive the trip through the message parameters, as do the unknown
  // line status and charge. A transition of length 0 names no state and is refused, and so is any
  // other message number.
  const Case cases[] = {
      {"a transition", {PBT_TRANSITION, 4, POWER_STATE_ON | 0x42, {}}, true},
      {"every flag", {PBT_TRANSITION, 1, 0xFFFFFFFFu, {}}, true},
      {"on the charger", {PBT_POWERINFOCHANGE, 0, 0, {AC_LINE_ONLINE, 100}}, true},
      {"unknown", {PBT_POWERINFOCHANGE, 0, 0, {AC_LINE_UNKNOWN, BATTERY_PERCENTAGE_UNKNOWN}}, true},
      {"a transition naming no state", {PBT_TRANSITION, 0, POWER_STATE_IDLE, {}}, false},
      {"another message", {0x99, 4, POWER_STATE_IDLE, {}}, false},
  };
  for (const Case& c : cases) {
    PostedPowerNotification posted;
    ASSERT_EQ(encodePowerNotification(c.n, &posted), c.posted) << c.what;
    // A refused notification fills in nothing worth decoding.
    if (!c.posted) continue;
    const PowerNotification back = decodePowerNotification(posted.wParam, posted.lParam);
    EXPECT_EQ(back.message, c.n.message) << c.what;
    if (c.n.message == PBT_TRANSITION) {
      // Only whether there is a state has to survive, not the exact length: 4 may come back as
      // another nonzero value.
      EXPECT_NE(back.length, 0u) << c.what;
      EXPECT_EQ(back.flags, c.n.flags) << c.what;
    } else {
      EXPECT_EQ(back.info, c.n.info) << c.what;
    }
  }
}

TEST_F(PowerTest, AWatcherWithoutNotificationsEndsAndStillStopsCleanly) {
  debugLog = true;
  // The thread then ends by itself, and the stop must still join it.
  powerManager.notificationsAvailable = false;
  startPowerWatcher();
  stopPowerWatcher();
  // No wait is needed before reading the log, because the thread has finished by the time the stop
  // returns.
  EXPECT_NE(logText().find("Error: couldn't create MsgQueue or request PowerNotifications"), std::string::npos);
  EXPECT_NE(logText().find("Closing 6"), std::string::npos);
}

TEST_F(PowerTest, TheSystemOnStateWakesADisplayThisProgramSwitchedOff) {
  startPowerWatcher();
  setDisplayPower(true);
  ASSERT_TRUE(panel.blanked());
  switchSystemOn();
  // The panel is lit inside the call itself. power.displayOff follows only when the loop has run,
  // hence the wait on the next line.
  EXPECT_FALSE(panel.blanked());
  EXPECT_TRUE(eventually([] { return !power.displayOff; }));
  stopPowerWatcher();
  // With the display on already, nothing is queued.
  const auto before = powerManager.requests().size();
  // Only one request is added, so a display that is already lit causes no second one.
  switchSystemOn();
  EXPECT_EQ(powerManager.requests().size(), before + 1);
}

}  // namespace
}  // namespace lumo::test
