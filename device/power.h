// Power and backlight: the display switches itself off after "OffLCD"
// seconds on battery ("ACOffLCD" on external power) while music plays,
// the device is kept awake and the audio device powered while music plays
// ("SafeMode" leaves that out), and the power watcher thread follows the
// power manager's notifications (display on, idle, unattended, battery
// and charger).
//
// The power manager is platform/power_service.h; the display is switched
// through the panel's blanking (graphics/display_output.h).
//
// Threads: everything runs on the UI thread except the power watcher
// thread, which writes the fields marked below and starts and stops timers
// of the main window directly (the window system allows that from any
// thread). The stop event is the only synchronisation: shutdown signals it
// and waits for the thread before anything goes away.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "core/window_ids.h"
#include "graphics/surface.h"
#include "platform/power_service.h"

namespace lumo {

inline constexpr uint32_t kWakeGuardMs = 500;

inline constexpr uint16_t kBatteryGrey = rgb565(230, 230, 230);
inline constexpr uint16_t kBatteryRed = rgb565(230, 0, 0);
inline constexpr uint16_t kBatteryGreen = rgb565(0, 230, 20);

struct Power {
  // The display is off (switched by this module or reported idle or
  // unattended). Written by the UI thread and the power watcher; read by
  // the UI thread.
  std::atomic<bool> displayOff{false};
  // Tick count when the display was last switched or reported on; 0 =
  // never. Written by the UI thread and the power watcher.
  std::atomic<uint32_t> displayOnTick{0};
  // Last reported charge, above 100 = unknown. Written by setBatteryState
  // (the UI thread at start-up, then the power watcher); read by the
  // status strip.
  std::atomic<uint8_t> batteryPercent{255};
  // Blend level of the battery bar: 28 on battery, 32 on external power,
  // then stepped by the status strip (UI thread) while charging. Written by
  // setBatteryState and the status strip.
  std::atomic<uint8_t> batteryPulse{28};
  // The battery bar's colour (RGB565); written like batteryPercent. Read it
  // through batteryBrush().
  std::atomic<uint16_t> batteryColour{kBatteryGrey};

  // UI thread only.
  uint32_t savedPowerFlags = 0;  // system power-state flags read at start-up
  bool powerRequested = false;   // the "SafeMode"-dependent start-up step ran
  bool musicPlaying = false;     // as playback last told holdPowerWhilePlaying
  bool heldForPlayback = false;  // unattended mode and the audio requirement are held
  std::unique_ptr<platform::PowerStopEvent> powerStopEvent;
  std::thread powerWatcher;
};

extern Power power;
void resetPower();  // back to the initial values (tests); no thread may run

// The battery bar's brush, as the status strip selects it.
Brush batteryBrush();

// Start-up steps: the battery state from the power status (step 13), the
// display power support (step 18) and, unless "SafeMode" is on, the system
// power state (step 19).
void readBatteryAtStartup();
void queryDisplayPowerSupport();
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

// One notification as the power watcher handles it (tests call it too).
void handlePowerNotification(const platform::PowerNotification& n);
// The thread's body: waits on the queue until the stop event.
void powerWatcherMain();

}  // namespace lumo
