// A bus connection of its own for a back end that follows one service
// (BlueZ, feedbackd): opened on the system or the session bus, its signal
// matches held, processed on the UI thread by the message loop (its
// descriptor watched, the loop's sleep limited by sd-bus's time-outs).
// When the bus goes away, `lost` runs once and the connection is closed.
// Only back ends include this; it needs libsystemd.
//
// UI thread only.
#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dbus/bus_helpers.h"
#include "platform/dbus/bus_loop.h"
#include "platform/event_waiter.h"
#include "platform/window_system.h"

namespace lumo::platform {

class BusConnection final : public PollSource {
 public:
  enum class Bus { System, Session };
  ~BusConnection() override { close(); }

  // 0, or a negative errno (no such bus).
  int open(Bus which) {
    close();
    const int r = which == Bus::System ? openSystemBus(&bus_) : sd_bus_open_user(&bus_);
    if (r < 0) {
      bus_ = nullptr;
      return r;
    }
    if (which == Bus::Session) sd_bus_set_method_call_timeout(bus_, kSystemCallTimeoutUs);
    return 0;
  }
  sd_bus* bus() const { return bus_; }

  // A signal match kept until close(); false when it could not be made.
  bool match(const char* path, const char* interface, const char* member, sd_bus_message_handler_t handler,
             void* userdata) {
    sd_bus_slot* slot = nullptr;
    if (!bus_ || sd_bus_match_signal(bus_, &slot, nullptr, path, interface, member, handler, userdata) < 0) {
      return false;
    }
    slots_.push_back(slot);
    return true;
  }

  // Follows a well-known name: `changed` hears true when a service takes
  // it and false when it leaves. False when the match could not be made.
  bool watchOwner(const char* name, std::function<void(bool present)> changed) {
    ownerName_ = name;
    ownerChanged_ = std::move(changed);
    return match("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged", onOwner, this);
  }

  bool nameHasOwner(const char* name) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int has = 0;
    if (bus_ && sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", &error, &reply, "s", name) >= 0) {
      sd_bus_message_read(reply, "b", &has);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return has != 0;
  }

  // Starts serving the connection from the loop; `lost` hears why the bus
  // went away.
  void serve(std::function<void(const std::string& why)> lost) {
    lost_ = std::move(lost);
    rearm();
    windows().waiter().addPollSource(this);
    serving_ = true;
  }

  void close() {
    if (!bus_) return;
    if (serving_) windows().waiter().removePollSource(this);
    serving_ = false;
    watch_.stop();
    for (sd_bus_slot* s : slots_) sd_bus_slot_unref(s);
    slots_.clear();
    bus_ = sd_bus_flush_close_unref(bus_);
  }

  int pollEvents() override {
    process();
    rearm();
    return busSleepLimitMs(bus_);
  }

 private:
  static int onOwner(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<BusConnection*>(userdata);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0 || !name) return 0;
    if (self->ownerName_ == name && self->ownerChanged_) self->ownerChanged_(newOwner && *newOwner);
    return 0;
  }

  void process() {
    if (!bus_) return;
    int r;
    while ((r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (r < 0) {
      const auto lost = lost_;
      close();
      if (lost) lost(busErrorText(r));
    }
  }
  void rearm() {
    watch_.rearm(bus_, [this] {
      process();
      rearm();
    });
  }

  sd_bus* bus_ = nullptr;
  std::vector<sd_bus_slot*> slots_;
  BusFdWatch watch_;
  bool serving_ = false;
  std::function<void(const std::string&)> lost_;
  std::string ownerName_;
  std::function<void(bool)> ownerChanged_;
};

}  // namespace lumo::platform
