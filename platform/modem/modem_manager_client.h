// ModemManager on the system bus, as this program follows it: the modems
// (through the ObjectManager at /org/freedesktop/ModemManager1), their
// operator, signal and radio power, and their voice calls.
//
// One connection serves both users, the phone lines (modem_lines.cpp) and
// the phone state provider (phone_state_provider.cpp). It is processed on
// the UI thread by the message loop's waiter, so every listener runs on the
// UI thread. A missing system bus, ModemManager not running, and
// ModemManager leaving the bus are each reported once.
//
// UI thread only.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dbus/bus_loop.h"
#include "platform/event_waiter.h"

namespace lumo::platform {

// ModemManager's call states and directions.
enum MmCallState : int32_t {
  kMmCallUnknown = 0,
  kMmCallDialing = 1,
  kMmCallRingingOut = 2,
  kMmCallRingingIn = 3,
  kMmCallActive = 4,
  kMmCallHeld = 5,
  kMmCallWaiting = 6,
  kMmCallTerminated = 7,
};
inline constexpr uint32_t kMmPowerStateOn = 3;

struct MmModem {
  bool voice = false;            // has the Modem.Voice interface
  std::string operatorName;      // Modem3gpp OperatorName
  uint32_t signalQuality = 0;    // Modem SignalQuality, percent
  uint32_t powerState = 0;       // Modem PowerState (0 unknown, 1 off, 2 low, 3 on)
};

// What happened to a call: its object path, its modem and the new state
// (kMmCallTerminated also when the call or its modem went away).
struct MmCallEvent {
  std::string modem;
  std::string call;
  int32_t state = kMmCallUnknown;
  int32_t direction = 0;  // 1 incoming, 2 outgoing, 0 unknown
};

class ModemManagerClient final : public PollSource {
 public:
  static ModemManagerClient& instance();

  // Connects (once per user; the connection lasts until the last user
  // leaves). False without a system bus. Reading the modems happens here,
  // synchronously.
  bool acquire();
  void release();

  bool connected() const { return bus_ != nullptr; }
  bool running() const { return running_; }  // ModemManager owns its name
  const std::map<std::string, MmModem>& modems() const { return modems_; }
  // The modems with voice calls, in path order.
  std::vector<std::string> voiceModems() const;
  // The calls known, by path, with their last state: also those that were
  // under way when the connection was made (each voice modem's "Calls"),
  // so that a user who starts listening later can catch up.
  const std::map<std::string, MmCallEvent>& calls() const { return calls_; }

  // Called whenever the modems or their facts change. Each user keeps its
  // own listener under a key of its choice; an empty listener removes it.
  void setModemsListener(const void* key, std::function<void()> listener) {
    if (listener) modemsListeners_[key] = std::move(listener);
    else modemsListeners_.erase(key);
  }
  void setCallListener(std::function<void(const MmCallEvent&)> listener) {
    callListener_ = std::move(listener);
  }

  int pollEvents() override;

 private:
  ModemManagerClient() = default;
  bool connect();
  void disconnect();
  void readManagedObjects();
  void readInterfaces(const std::string& path, sd_bus_message* m);  // a{sa{sv}}
  void readModemProperties(MmModem& modem, const std::string& path, const std::string& interface,
                           sd_bus_message* m);
  void addListedCalls();
  void callAdded(const std::string& modem, const std::string& call);
  void callStateChanged(const std::string& call, int32_t state);
  void modemGone(const std::string& path);
  void nameOwnerChanged(bool running);
  void modemsChanged();
  void process();
  void rearm();

  static int onInterfacesAdded(sd_bus_message* m, void* userdata, sd_bus_error*);
  static int onInterfacesRemoved(sd_bus_message* m, void* userdata, sd_bus_error*);
  static int onPropertiesChanged(sd_bus_message* m, void* userdata, sd_bus_error*);
  static int onCallAdded(sd_bus_message* m, void* userdata, sd_bus_error*);
  static int onCallDeleted(sd_bus_message* m, void* userdata, sd_bus_error*);
  static int onCallStateChanged(sd_bus_message* m, void* userdata, sd_bus_error*);
  static int onNameOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*);

  int users_ = 0;
  sd_bus* bus_ = nullptr;
  std::vector<sd_bus_slot*> slots_;
  BusFdWatch watch_;
  bool running_ = false;
  bool reportedNoBus_ = false;
  bool reportedNotRunning_ = false;
  std::map<std::string, MmModem> modems_;
  // Calls seen, by path: their modem and last state.
  std::map<std::string, MmCallEvent> calls_;
  // Calls a modem listed (modem, call) that are still to be read.
  std::vector<std::pair<std::string, std::string>> listedCalls_;
  std::map<const void*, std::function<void()>> modemsListeners_;
  std::function<void(const MmCallEvent&)> callListener_;
};

}  // namespace lumo::platform
