// Power and backlight: the display switches itself off after "OffLCD"
// seconds on battery ("ACOffLCD" on external power) while music plays,
// the device is kept awake and the audio device powered while music plays
// ("SafeMode" leaves that out), and the power watcher thread follows the
// power manager's notifications (display on, idle, unattended, battery
// and charger).
//
// The power manager is platform/power_service.h. The panel itself is
// switched through Power::panel, which start-up installs (app/panel_power.h
// blanks the display); this module keeps the facts: whether the display is
// off, the battery's charge and what its bar shows.
//
// Threads: everything runs on the UI thread except the power watcher
// thread, which only waits on the power manager's queue and posts each
// notification to the main window as kMsgPowerNotification; the window's
// handler (handlePowerMessage) acts on it on the UI thread. The watcher
// touches no field but the stop event, which is made before the thread
// starts and dropped after it ends: shutdown signals it and waits for the
// thread before anything goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "core/window_ids.h"
#include "platform/power_service.h"

namespace lumo {

inline constexpr uint32_t kWakeGuardMs = 500;

// What the battery bar shows: the charge on battery (above 20 %), a low
// charge on battery (20 % or less), or the charger on (line status 1).
enum class BatteryBar : uint8_t { Normal, Low, Charging };

// UI thread only, but for the stop event (see the threads above).
struct Power {
  // The display is off (switched by this module or reported idle or
  // unattended).
  bool displayOff = false;
  // Tick count when the display was last switched or reported on; 0 =
  // never.
  uint32_t displayOnTick = 0;
  // Last reported charge, above 100 = unknown. Written by setBatteryState;
  // read by the status strip.
  uint8_t batteryPercent = 255;
  // Blend level of the battery bar: 28 on battery, 32 on external power,
  // then stepped by the status strip while charging. Written by
  // setBatteryState and the status strip.
  uint8_t batteryPulse = 28;
  // What the battery bar shows; written like batteryPercent.
  BatteryBar batteryBar = BatteryBar::Normal;

  // Switches the panel off (true) or back on; installed at start-up. Null:
  // the panel stays as it is.
  void (*panel)(bool off) = nullptr;

  uint32_t savedPowerFlags = 0;  // system power-state flags read at start-up
  bool powerRequested = false;   // the "SafeMode"-dependent start-up step ran
  bool musicPlaying = false;     // as playback last told holdPowerWhilePlaying
  bool heldForPlayback = false;  // unattended mode and the audio requirement are held
  std::unique_ptr<platform::PowerStopEvent> powerStopEvent;
  std::thread powerWatcher;
};

extern Power power;
// Back to the initial values (tests); no thread may run. The panel call is
// kept.
void resetPower();

// Start-up steps: the battery state from the power status (step 13) and,
// unless "SafeMode" is on, the system power state (step 19). Whether the
// panel can be switched off at all (step 18, playerState.
// displayPowerControl) is the panel's to say: app/panel_power.h.
void readBatteryAtStartup();
void requestPowerAtStartup();
// Playback started or stopped playing (pauses included). Unless "SafeMode"
// is on, the unattended mode and the power requirement on the audio device
// are held exactly while music plays, so that a paused or idle player lets
// the device sleep. Takes effect only after requestPowerAtStartup and
// until releasePowerAtShutdown.
void holdPowerWhilePlaying(bool playing);

// Window creation and shutdown ("Closing 5", "Closing 6").
void startPowerWatcher();
void releasePowerAtShutdown();
void stopPowerWatcher();

void startPowerTimers();      // logs "SetAllTimer"
void stopPowerTimers();       // logs "KillAllTimer"; 1035 keeps running
void restartDisplayTimers();  // every key press and pointer release
void setDisplayPower(bool off);
void wakeGuard();             // before the remote commands 101 to 104
void setBatteryState(uint8_t percent, uint8_t acState);
// The system fully on, so that the display wakes (an incoming call).
void switchSystemOn();
// What the power manager calls to wake the display for the "on" state:
// switches the panel back on when this module had switched it off, and
// answers whether it had.
bool wakeDisplayForSystemOn();

// Timer ticks.
void onDisplayOffTimer(uintptr_t id);  // 1036, 1037
void onIdleResetTimer();               // 1035

// One notification, acted on by the UI thread (tests call it too).
void handlePowerNotification(const platform::PowerNotification& n);

// A notification as the watcher posts it: kMsgPowerNotification with the
// notification's message as wParam and what it carries as lParam (a
// transition's state flags; the charge and the line status of a battery
// change). False for one that carries nothing to act on (a transition
// that names no state, another message), which is not posted.
struct PostedPowerNotification {
  platform::WPARAM wParam = 0;
  platform::LPARAM lParam = 0;
};
bool encodePowerNotification(const platform::PowerNotification& n, PostedPowerNotification* out);
platform::PowerNotification decodePowerNotification(platform::WPARAM wParam, platform::LPARAM lParam);
// The main window's handler of kMsgPowerNotification: decodes it and acts
// on it (handlePowerNotification).
void handlePowerMessage(platform::WPARAM wParam, platform::LPARAM lParam);

// The thread's body: waits on the queue until the stop event, posting
// every notification to `window`.
void powerWatcherMain(platform::HWND window);

}  // namespace lumo
