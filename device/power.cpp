/*
 * Tracks battery, display and playback state in `power` and turns it into power manager requests,
 * panel switches and window timers. Notifications take a path across threads: the watcher waits on
 * the queue, encodes each usable one into two message parameters and posts it, and the UI thread
 * decodes it and acts. Because of that hand-over the state fields need no lock.
 * requestPowerAtStartup has to run before playback can hold any power, and releasePowerAtShutdown
 * ends that period. The stop event has to outlive the watcher thread.
 */
#include "device/power.h"

#include <algorithm>
#include <new>
#include <string>
#include <system_error>

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/window_system.h"

namespace lumo {

using namespace lumo::platform;

Power power;

namespace {

// These two values appear only in the log line of setDisplayPower; the panel call takes the bool.
constexpr int kVideoPowerOff = 4;
constexpr int kVideoPowerOn = 1;

bool mainWindowInFront() {
  // The first test keeps a missing main window from matching a null foreground window.
  return playerState.mainWindow && windows().foregroundWindow() == playerState.mainWindow;
}

}  // namespace

void resetPower() {
  void (*panel)(bool) = power.panel;
  // Destroying a std::thread that is still joinable ends the program, so the watcher has to be
  // stopped before this runs.
  power.~Power();
  new (&power) Power();
  power.panel = panel;
}

void readBatteryAtStartup() {
  PowerStatus status;
  powerService().getSystemPowerStatus(&status);
  // The charge is capped, so a reported 255 is passed on as 100, and any non-zero line status
  // counts as 1.
  setBatteryState(std::min<uint8_t>(status.batteryLifePercent, 100), status.acLineStatus != 0 ? 1 : 0);
}

void requestPowerAtStartup() {
  if (settings.safeMode) return;
  PowerService& ps = powerService();
  std::u16string name;
  DWORD flags = 0;
  if (ps.getSystemPowerState(&name, &flags) == 0) power.savedPowerFlags = flags;
  ps.setSystemPowerState(nullptr, POWER_STATE_ON, 0);
  // Set before the call below, which would otherwise return early. That call catches up with
  // playback that began before this step.
  power.powerRequested = true;
  holdPowerWhilePlaying(power.musicPlaying);
}

void holdPowerWhilePlaying(bool playing) {
  // Recorded ahead of the early return, so that requestPowerAtStartup can still apply it later.
  // The comparison with heldForPlayback keeps requests and releases paired: the calls true, true,
  // false make one request and one release.
  power.musicPlaying = playing;
  if (settings.safeMode || !power.powerRequested || playing == power.heldForPlayback) return;
  PowerService& ps = powerService();
  power.heldForPlayback = playing;
  if (playing) {
    ps.powerPolicyNotify(PPN_UNATTENDEDMODE, true);
    playerState.audioPowerHandle = ps.setPowerRequirement(u"WAV1:", D0, POWER_NAME | POWER_FORCE);
  } else {
    ps.powerPolicyNotify(PPN_UNATTENDEDMODE, false);
    // A zero handle means no requirement is held, so there is nothing to release.
    if (playerState.audioPowerHandle) ps.releasePowerRequirement(playerState.audioPowerHandle);
    playerState.audioPowerHandle = 0;
  }
  if (debugLog) logLine(u"Power held %d", playing ? 1 : 0);
}

void releasePowerAtShutdown() {
  if (settings.safeMode) return;
  // Has to come while powerRequested is still true, or the hold would return early and keep the
  // audio requirement. Once the flag is cleared below, later calls only record whether music
  // plays.
  holdPowerWhilePlaying(false);
  power.musicPlaying = false;
  if (power.powerRequested) powerService().setSystemPowerState(nullptr, power.savedPowerFlags, 0);
  power.powerRequested = false;
  if (debugLog) logLine(u"Closing 5");
}

void startPowerWatcher() {
  // Made before the thread starts, because powerWatcherMain dereferences it without a check. If
  // the event is not valid, no thread is started and stopPowerWatcher finds nothing to stop.
  power.powerStopEvent = std::make_unique<PowerStopEvent>();
  if (!power.powerStopEvent->valid()) {
    power.powerStopEvent.reset();
    return;
  }
  try {
    // The window handle is copied here on the UI thread, so the main window must already exist. If
    // the thread cannot start, powerWatcher stays unjoinable and the program runs on without
    // notifications.
    power.powerWatcher = std::thread(powerWatcherMain, playerState.mainWindow.load());
  } catch (const std::system_error&) {
    logLine(u"power watcher thread could not be started");
  }
}

void stopPowerWatcher() {
  if (power.powerStopEvent) {
    power.powerStopEvent->set();
    // The event may be dropped only after the join, since the thread waits on it until then. A
    // thread that ended early for lack of a queue is still joinable and joins at once.
    if (power.powerWatcher.joinable()) power.powerWatcher.join();
    power.powerStopEvent.reset();
  }
  if (debugLog) logLine(u"Closing 6");
}

void startPowerTimers() {
  logLine(u"SetAllTimer");
  HWND w = playerState.mainWindow;
  SetTimer(w, kTimerAnimation, kAnimationMs);
  SetTimer(w, kTimerClock, kClockMs);
  // The lower bound of 0 keeps a negative timeout from turning into a huge unsigned interval.
  SetTimer(w, kTimerIdleReset, static_cast<UINT>(std::max(playerState.suspendTimeoutMs, 0)));
  restartDisplayTimers();
}

void stopPowerTimers() {
  logLine(u"KillAllTimer");
  HWND w = playerState.mainWindow;
  KillTimer(w, kTimerAnimation);
  KillTimer(w, kTimerClock);
  KillTimer(w, kTimerOffLcd);
  KillTimer(w, kTimerAcOffLcd);
}

void restartDisplayTimers() {
  HWND w = playerState.mainWindow;
  // Setting a timer that already runs starts its count again, which is how a key press postpones
  // switching off. A setting of 0 starts no timer; 25 gives 25000 ms. Both timers run whatever the
  // power source, and onDisplayOffTimer decides which one counts.
  if (settings.offLcd) SetTimer(w, kTimerOffLcd, settings.offLcd * 1000u);
  if (settings.acOffLcd) SetTimer(w, kTimerAcOffLcd, settings.acOffLcd * 1000u);
}

void setDisplayPower(bool off) {
  // Without panel control nothing changes, not even displayOff, so the rest of the module goes on
  // treating the display as lit.
  if (!playerState.displayPowerControl) {
    if (debugLog) logLine(u"h/w not support off LCD");
    return;
  }
  const int state = off ? kVideoPowerOff : kVideoPowerOn;
  HWND w = playerState.mainWindow;
  if (off) {
    power.displayOff = true;
    KillTimer(w, kTimerAnimation);
  } else {
    power.displayOff = false;
    // Starts the period that wakeGuard measures.
    power.displayOnTick = GetTickCount();
    SetTimer(w, kTimerAnimation, kAnimationMs);
  }
  if (power.panel) power.panel(off);
  if (debugLog) logLine(u"Off LCD %d", state);
}

void wakeGuard() {
  const uint32_t on = power.displayOnTick;
  // A command that arrives just after the display came on switches it off again: on at tick 10000,
  // a command at 10300 does so and one at 10500 does not. The unsigned difference stays right when
  // the tick count wraps.
  if (on != 0 && GetTickCount() - on < kWakeGuardMs) setDisplayPower(true);
}

void setBatteryState(uint8_t percent, uint8_t acState) {
  if (debugLog) logLine(u"Battery:%d %d", percent, acState);
  power.batteryPercent = percent;
  playerState.onAcPower = acState;
  power.batteryBar = percent > 20 ? BatteryBar::Normal : BatteryBar::Low;
  // Runs after the charge test so that the charger overrides a low charge. For example, 15 % with
  // status 0 gives Low and pulse 28, while 100 % with status 1 gives Charging, pulse 32 and
  // onAcPower 2.
  if (acState == 1) {
    power.batteryBar = BatteryBar::Charging;
    power.batteryPulse = 32;
    if (percent == 100) playerState.onAcPower = 2;
  } else {
    power.batteryPulse = 28;
  }
}

bool wakeDisplayForSystemOn() {
  if (!power.displayOff) return false;
  // displayOff stays set here; the "on" transition handled in handlePowerNotification clears it
  // and restarts the timers.
  if (power.panel) power.panel(false);
  return true;
}

void switchSystemOn() { powerService().setSystemPowerState(nullptr, POWER_STATE_ON, 0); }

void onDisplayOffTimer(uintptr_t id) {
  // Makes the timer one-shot, even when the display stays on; restartDisplayTimers arms it again.
  KillTimer(playerState.mainWindow, id);
  const uint8_t wanted = id == kTimerOffLcd ? 0 : 1;
  // Both timers may be running, so the one that does not fit the present power source has no
  // effect: kTimerOffLcd does nothing while onAcPower is 1.
  if (playerState.onAcPower == wanted && !playerState.paused && mainWindowInFront() && !power.displayOff) {
    setDisplayPower(true);
  }
}

void onIdleResetTimer() { powerService().systemIdleTimerReset(); }

void handlePowerNotification(const PowerNotification& n) {
  HWND w = playerState.mainWindow;
  if (n.message == PBT_TRANSITION && n.length != 0) {
    if (debugLog) {
      logLine(u"Power State: 0x%0X LCD %d", static_cast<unsigned>(n.flags), power.displayOff ? 1 : 0);
    }
    // Only bits 16 to 19 are compared, so other flags set along with the "on" state do not hide
    // it. The idle and unattended tests below need the exact value.
    if ((n.flags & 0xF0000) == POWER_STATE_ON) {
      power.displayOff = false;
      if (debugLog) logLine(u"LCD ON");
      power.displayOnTick = GetTickCount();
      // The state fields above are updated in any case, but the timers restart only for a window
      // in front, so a covered player does not begin animating.
      if (mainWindowInFront()) {
        restartDisplayTimers();
        SetTimer(w, kTimerAnimation, kAnimationMs);
      }
    } else if (n.flags == POWER_STATE_IDLE) {
      power.displayOff = true;
    } else if (n.flags == POWER_STATE_UNATTENDED) {
      // Resets the system's idle count at once, then restarts the timer whose ticks go on doing so
      // while the display is dark.
      powerService().systemIdleTimerReset();
      SetTimer(w, kTimerIdleReset, static_cast<UINT>(std::max(playerState.suspendTimeoutMs, 0)));
      power.displayOff = true;
      KillTimer(w, kTimerAnimation);
    }
  } else if (n.message == PBT_POWERINFOCHANGE) {
    setBatteryState(n.info.batteryLifePercent, n.info.acLineStatus);
    // The strip shows the battery: a resting animation tick draws it anew.
    if (w) windows().unparkTimer(w, kTimerAnimation);
  }
}

bool encodePowerNotification(const PowerNotification& n, PostedPowerNotification* out) {
  if (n.message == PBT_TRANSITION && n.length != 0) {
    *out = {n.message, static_cast<LPARAM>(n.flags)};
    return true;
  }
  // Packs the charge into the low byte and the line status into the next: 80 % with status 1
  // becomes 80 + 256 = 336, which decodePowerNotification splits back into 80 and 1. The two
  // functions must change together.
  if (n.message == PBT_POWERINFOCHANGE) {
    *out = {n.message, static_cast<LPARAM>(n.info.batteryLifePercent | (n.info.acLineStatus << 8))};
    return true;
  }
  return false;
}

// For any other message the remaining fields keep their defaults, and handlePowerNotification
// takes neither branch.
PowerNotification decodePowerNotification(WPARAM wParam, LPARAM lParam) {
  PowerNotification n;
  n.message = static_cast<DWORD>(wParam);
  if (n.message == PBT_TRANSITION) {
    n.length = 1;  // a named state: only transitions that have one are posted
    n.flags = static_cast<DWORD>(lParam);
  } else if (n.message == PBT_POWERINFOCHANGE) {
    n.info.batteryLifePercent = static_cast<uint8_t>(lParam & 0xFF);
    n.info.acLineStatus = static_cast<uint8_t>((lParam >> 8) & 0xFF);
  }
  return n;
}

void handlePowerMessage(WPARAM wParam, LPARAM lParam) { handlePowerNotification(decodePowerNotification(wParam, lParam)); }

void powerWatcherMain(HWND window) {
  // Opened and owned by the watcher thread, so the queue is closed before the join in
  // stopPowerWatcher returns.
  std::unique_ptr<PowerNotificationQueue> queue = powerService().openNotifications(POWER_NOTIFY_ALL);
  if (!queue) {
    if (debugLog) logLine(u"Error: couldn't create MsgQueue or request PowerNotifications");
    return;
  }
  PowerNotification n;
  PostedPowerNotification posted;
  // Any result other than a notification ends the loop and with it the thread, the stop event
  // included.
  while (queue->wait(*power.powerStopEvent, &n) == PowerNotificationQueue::Wait::Notification) {
    if (encodePowerNotification(n, &posted)) PostMessage(window, kMsgPowerNotification, posted.wParam, posted.lParam);
  }
}

}  // namespace lumo
