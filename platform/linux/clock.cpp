#include "platform/clock.h"

#include <sched.h>
#include <time.h>

namespace lumo::platform {

uint32_t MonotonicClock::tickCount() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void MonotonicClock::sleep(uint32_t ms) {
  // Sleep(0) gives up the rest of the time slice and returns at once when
  // nothing else is waiting; a nanosleep of zero would wait out the timer
  // slack (50 us) instead, on every frame of a slide drawn without delay.
  if (ms == 0) {
    ::sched_yield();
    return;
  }
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

template <>
Clock& fallbackService<Clock>() {
  static Clock* const fallback = new MonotonicClock;
  return *fallback;
}

}  // namespace lumo::platform
