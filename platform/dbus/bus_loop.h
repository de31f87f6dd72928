// Serving an sd-bus connection from the UI thread's message loop: the
// connection's descriptor is watched for exactly the events sd-bus waits
// for now, and the loop's sleep is limited by sd-bus's next time-out. Only
// back ends include this; it needs libsystemd.
//
// UI thread only: the watch lives in the loop's EventWaiter.
#pragma once

#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdint>
#include <functional>

#include "platform/window_system.h"

namespace lumo::platform {

class BusFdWatch {
 public:
  // Watches the bus's descriptor for what sd-bus waits for now; when it is
  // already watched for that, nothing changes. `ready` runs on the UI
  // thread when the descriptor is ready; it processes the bus and calls
  // rearm() again, since the events sd-bus waits for may have changed.
  void rearm(sd_bus* bus, std::function<void()> ready) {
    if (!bus) return;
    const int events = sd_bus_get_events(bus);
    const int fd = sd_bus_get_fd(bus);
    if (events < 0 || fd < 0) return;
    if (id_ && static_cast<short>(events) == events_) return;
    EventWaiter& waiter = windows().waiter();
    if (id_) waiter.unwatch(id_);
    events_ = static_cast<short>(events);
    id_ = waiter.watchFd(fd, events_, [ready = std::move(ready)](short) { ready(); });
  }

  // Ends the watch (before the connection is closed).
  void stop() {
    if (id_) windows().waiter().unwatch(id_);
    id_ = 0;
    events_ = 0;
  }

 private:
  int id_ = 0;
  short events_ = 0;
};

// How long in ms the loop may sleep before sd-bus's next time-out is due:
// -1 without a connection or a time-out, 0 when one is due, at most 60 s.
inline int busSleepLimitMs(sd_bus* bus) {
  if (!bus) return -1;
  uint64_t usec = 0;
  if (sd_bus_get_timeout(bus, &usec) < 0 || usec == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t nowUs = static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
  if (usec <= nowUs) return 0;
  const uint64_t ms = (usec - nowUs + 999) / 1000;
  return ms > 60000 ? 60000 : static_cast<int>(ms);
}

}  // namespace lumo::platform
