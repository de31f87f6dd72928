// A private window system on the manual clock with a main window "Lumo"
// that routes the device rows the way the program's main window does (line
// notifications, the power watcher's notifications, the power and call
// timers, focus loss), an in-memory registry, the scripted telephony and
// power services, and the log in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "device/phone_status.h"
#include "device/power.h"
#include "device/telephony.h"
#include "platform/clock.h"
#include "platform/event_waiter.h"
#include "platform/registry.h"
#include "platform/report.h"
#include "platform/scripted_power.h"
#include "platform/scripted_telephony.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {

// Puts in-memory and scripted doubles behind the platform services before a test, clears the
// program's global device state, and hands the earlier services back afterwards. Window messages
// reach mainProc, which records them and then calls the device handlers, so tests act by sending
// messages, changing the scripted services or moving the manual clock with advance(). The static
// callbacks find the running test through current_, so only one fixture can be live at a time.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current_ = this;
    // These states are globals that outlive a test, so they are reset before anything below writes
    // to them.
    resetPlayerState();
    resetSettings();
    resetTelephony();
    resetPower();
    resetPhoneStatus();
    oldClock_ = platform::Service<platform::Clock>::install(&clock);
    oldWindows_ = platform::Service<platform::WindowSystem>::install(&ws);
    ws.bindToCurrentThread();
    oldRegistry_ = platform::Service<platform::Registry>::install(&reg);
    oldLines_ = platform::Service<platform::LineService>::install(&lines);
    oldPower_ = platform::Service<platform::PowerService>::install(&powerManager);
    // A fatal failure here leaves SetUp and skips the test body, but TearDown still runs, so it
    // has to cope with a null mainWindow.
    ASSERT_TRUE(diagnosticLog.openLog(platform::fromNativePath(logDir_.file("lumo.log"))));
    // The text goes in as an argument, so a percent sign in it is not read as a format. The copy
    // supplies the terminator that a string_view need not have.
    platform::setReportSink([](std::u16string_view m) { logLine(u"%s", std::u16string(m).c_str()); });
    ASSERT_TRUE(ws.registerClass(platform::WNDCLASS{u"Lumo", &DeviceTest::mainProc, 0}));
    mainWindow = ws.createWindow(u"Lumo", u"Lumo", 0, 0, 0, 480, 640, nullptr);
    playerState.mainWindow = mainWindow;
    ws.showWindow(mainWindow, platform::SW_SHOW);
    ws.setForegroundWindow(mainWindow);
    setPauseToggle(&DeviceTest::toggle);
  }

  void TearDown() override {
    // The watcher thread has to end while the window and the scripted services it works with are
    // still installed.
    stopPowerWatcher();
    closeTelephony();
    setPauseToggle(nullptr);
    platform::setReportSink(nullptr);
    diagnosticLog.closeLog();
    debugLog = false;
    playerState.mainWindow = nullptr;
    // The installed objects are members that die with the fixture, so a pointer left behind would
    // dangle in the next test.
    platform::Service<platform::PowerService>::install(oldPower_);
    platform::Service<platform::LineService>::install(oldLines_);
    platform::Service<platform::Registry>::install(oldRegistry_);
    platform::Service<platform::WindowSystem>::install(oldWindows_);
    platform::Service<platform::Clock>::install(oldClock_);
    current_ = nullptr;
  }

  // Lets time pass on the manual clock in steps, running the loop.
  void advance(uint32_t ms) {
    ws.runUntilIdle();
    while (ms > 0) {
      // Short steps let the loop handle a timer near its due time, before the clock moves on:
      // advance(25) goes 10, 10, 5.
      const uint32_t step = ms < 10 ? ms : 10;
      clock.advance(step);
      ms -= step;
      ws.runUntilIdle();
    }
  }

  bool timerRunning(uintptr_t id) const { return ws.timerRunning(mainWindow, id); }
  int64_t timerPeriod(uintptr_t id) const { return ws.timerPeriod(mainWindow, id); }

  std::string logText() const { return readUtf16File(logDir_.file("lumo.log")); }

  static void toggle() {
    ++current_->toggles;
    playerState.paused = !playerState.paused;
  }

  static platform::LRESULT mainProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM w,
                                    platform::LPARAM l) {
    using namespace lumo::platform;
    // The window system outlives the reset of current_ in TearDown, so a message without a current
    // test is routed but not recorded.
    if (current_) {
      // Recording before handling puts a message that a handler sends directly after the one that
      // caused it. Both vectors grow together, so one index fits both.
      current_->messages.push_back(msg);
      current_->params.push_back(w);
    }
    switch (msg) {
      case kMsgLineNotification: lineService().deliverLineNotification(w, l); return 0;
      case kMsgPowerNotification: handlePowerMessage(w, l); return 0;
      case WM_KILLFOCUS: stopPowerTimers(); return 0;
      case WM_TIMER:
        switch (w) {
          case kTimerOffLcd:
          case kTimerAcOffLcd: onDisplayOffTimer(w); break;
          case kTimerIdleReset: onIdleResetTimer(); break;
          case kTimerLineReopen: onLineReopenTimer(); break;
          case kTimerCallResume: onCallResumeTimer(); break;
          default: break;
        }
        return 0;
      default:
        // False means the message is not a status message, and it falls through to the default
        // handling.
        if (handleStatusMessage(msg, w)) return 0;
        return DefWindowProc(hwnd, msg, w, l);
    }
  }

  // Runs the loop in real time (bus traffic) until done() or the time-out.
  template <typename Done>
  bool pumpUntil(Done done, int timeoutMs = 10000) {
    // This counts rounds of up to 10 ms, not measured time, and the manual clock stands still
    // meanwhile. The check after the loop catches a result that arrives in the last wait.
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      ws.runUntilIdle();
      if (done()) return true;
      waiter.wait(10);
    }
    ws.runUntilIdle();
    return done();
  }

  // Whether msg arrived with wParam w.
  bool received(platform::UINT msg, platform::WPARAM w) const {
    for (size_t i = 0; i < messages.size(); ++i) {
      if (messages[i] == msg && params[i] == w) return true;
    }
    return false;
  }

  int count(platform::UINT msg) const {
    int n = 0;
    for (platform::UINT m : messages) n += m == msg;
    return n;
  }

  platform::ManualClock clock;
  platform::PollWaiter waiter;
  // Holds references to clock and waiter, so it must be declared after both.
  platform::WindowSystem ws{clock, waiter};
  platform::Registry reg;
  platform::ScriptedLineService lines;
  platform::ScriptedPowerService powerManager;
  platform::HWND mainWindow = nullptr;
  std::vector<platform::UINT> messages;
  std::vector<platform::WPARAM> params;  // wParam of each message, in order
  int toggles = 0;

 private:
  static inline DeviceTest* current_ = nullptr;
  TempDir logDir_;
  platform::Clock* oldClock_ = nullptr;
  platform::WindowSystem* oldWindows_ = nullptr;
  platform::Registry* oldRegistry_ = nullptr;
  platform::LineService* oldLines_ = nullptr;
  platform::PowerService* oldPower_ = nullptr;
};

}  // namespace lumo::test
