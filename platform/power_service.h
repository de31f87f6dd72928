// The power manager: requests that keep the device awake and the audio
// going, the system power state, the battery and charger status, and the
// power notifications that the power watcher thread reads.
//
// The program speaks the platform's vocabulary (unattended mode, power
// requirement on "WAV1:", system power states, PBT_ notifications); the
// Linux back end (platform/power/) gives each its meaning on this system
// (the program makes both requests only while music plays, so that a
// paused player lets the device sleep):
//   unattended mode        a logind inhibitor "sleep:idle", mode "block"
//   power requirement      a logind inhibitor "sleep", mode "block", held
//                          while the audio device is to stay powered
//   system state "on"      the display wakes (the installed display waker)
//                          and a PBT_TRANSITION "on" follows when it was off
//   idle timer reset       nothing: the inhibitor already holds off idling
//   power status           UPower's DisplayDevice (Percentage, State) and
//                          OnBattery, else /sys/class/power_supply
//   notifications          UPower's property changes (or the power_supply
//                          folder read again every few seconds) as
//                          PBT_POWERINFOCHANGE; logind's wake from sleep
//                          and the display waking as PBT_TRANSITION "on"
// A service that is missing or goes away is reported once, naming it, and
// the program runs on without it. ScriptedPowerService
// (platform/scripted_power.h) is the test double.
//
// Threads: the requests and the status are asked on the UI thread;
// openNotifications() and the queue it returns belong to the power watcher
// thread. PowerStopEvent may be signalled from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/service.h"
#include "platform/win_types.h"

namespace lumo::platform {

inline constexpr DWORD PPN_UNATTENDEDMODE = 3;

// System power-state flags.
inline constexpr DWORD POWER_STATE_ON = 0x00010000;
inline constexpr DWORD POWER_STATE_IDLE = 0x00100000;
inline constexpr DWORD POWER_STATE_UNATTENDED = 0x00400000;

// Power requirement flags and device states.
inline constexpr DWORD POWER_NAME = 0x00000001;
inline constexpr DWORD POWER_FORCE = 0x00001000;
inline constexpr int D0 = 0;  // full power

// Notification types.
inline constexpr DWORD PBT_TRANSITION = 0x1;
inline constexpr DWORD PBT_POWERINFOCHANGE = 0x8;
inline constexpr DWORD POWER_NOTIFY_ALL = PBT_TRANSITION | PBT_POWERINFOCHANGE;

// AC line status and battery percentage as the platform reports them.
inline constexpr uint8_t AC_LINE_OFFLINE = 0;
inline constexpr uint8_t AC_LINE_ONLINE = 1;
inline constexpr uint8_t AC_LINE_UNKNOWN = 255;
inline constexpr uint8_t BATTERY_PERCENTAGE_UNKNOWN = 255;

struct PowerStatus {
  uint8_t acLineStatus = AC_LINE_UNKNOWN;
  uint8_t batteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  friend bool operator==(const PowerStatus&, const PowerStatus&) = default;
};

struct PowerNotification {
  DWORD message = 0;  // PBT_TRANSITION or PBT_POWERINFOCHANGE
  DWORD length = 0;   // bytes of the system state name (transitions); 0 = none
  DWORD flags = 0;    // the new system power-state flags (transitions)
  PowerStatus info;   // PBT_POWERINFOCHANGE
};

// The stop signal of the power watcher: auto-reset, created unsignalled.
// wait() in a PowerNotificationQueue returns Stopped once for each set().
class PowerStopEvent {
 public:
  PowerStopEvent();
  ~PowerStopEvent();
  PowerStopEvent(const PowerStopEvent&) = delete;
  PowerStopEvent& operator=(const PowerStopEvent&) = delete;
  bool valid() const { return fd_ >= 0; }
  void set();  // any thread
  // For the queues: a descriptor that polls readable while signalled, and
  // taking the signal (resets it).
  int pollFd() const { return fd_; }
  bool take();

 private:
  int fd_ = -1;
};

// Read by one thread, the power watcher.
class PowerNotificationQueue {
 public:
  enum class Wait { Notification, Stopped, Failed };
  virtual ~PowerNotificationQueue() = default;
  // Blocks until a notification is ready (filled into *out) or `stop` is
  // signalled (no time-out).
  virtual Wait wait(PowerStopEvent& stop, PowerNotification* out) = 0;
};

class PowerService {
 public:
  virtual ~PowerService() = default;

  // PPN_UNATTENDEDMODE with on/off. False when the request could not be
  // made (the service is missing).
  virtual bool powerPolicyNotify(DWORD message, bool on) = 0;
  // The current state's flags; *name gets its name. 0 on success.
  virtual DWORD getSystemPowerState(std::u16string* name, DWORD* flags) = 0;
  // Requests a state by its flags (name null). 0 on success.
  virtual DWORD setSystemPowerState(const char16_t* name, DWORD state, DWORD options) = 0;
  // A power requirement on a named device; 0 when it could not be set.
  virtual uintptr_t setPowerRequirement(std::u16string_view device, int deviceState, DWORD flags) = 0;
  // 0 on success.
  virtual DWORD releasePowerRequirement(uintptr_t handle) = 0;
  virtual void systemIdleTimerReset() = 0;  // any thread
  // Battery and charger now. False when nothing can be read (the status
  // then stays unknown).
  virtual bool getSystemPowerStatus(PowerStatus* status) = 0;

  // Creates the notification queue for the calling thread and requests the
  // notifications of `types`; null when that fails.
  virtual std::unique_ptr<PowerNotificationQueue> openNotifications(DWORD types) = 0;

  // What wakes the display when the system state "on" is requested; it
  // answers whether the display was off. UI thread.
  void setDisplayWaker(std::function<bool()> waker) { displayWaker_ = std::move(waker); }

 protected:
  bool wakeDisplay() { return displayWaker_ ? displayWaker_() : false; }

 private:
  std::function<bool()> displayWaker_;
};

// The process-wide service (one that can do nothing until the application
// installs a back end: no requests, status unknown, no notifications).
template <>
PowerService& fallbackService<PowerService>();
inline PowerService& powerService() { return Service<PowerService>::get(); }

}  // namespace lumo::platform
