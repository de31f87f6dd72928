// Time for the message loop and the program: the tick count in ms and Sleep.
//
// MonotonicClock counts on CLOCK_MONOTONIC from an arbitrary origin and
// wraps at 2^32 ms like the platform's tick count. ManualClock is the test
// double: time stands still until advance() is called, and sleep() simply
// advances it, so timers fire deterministically.
//
// Thread safety: tickCount() may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/service.h"

namespace lumo::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t tickCount() = 0;  // ms
  virtual void sleep(uint32_t ms) = 0;
  // True for a clock that only moves when told to (tests): the message loop
  // then never blocks waiting for a timer.
  virtual bool manual() const { return false; }
};

class MonotonicClock : public Clock {
 public:
  uint32_t tickCount() override;
  void sleep(uint32_t ms) override;
};

class ManualClock : public Clock {
 public:
  explicit ManualClock(uint32_t start = 1000) : now_(start) {}
  uint32_t tickCount() override { return now_.load(); }
  void sleep(uint32_t ms) override { advance(ms); }
  bool manual() const override { return true; }
  void advance(uint32_t ms) { now_ += ms; }

 private:
  std::atomic<uint32_t> now_;
};

// The process-wide clock (a MonotonicClock unless another is installed).
template <>
Clock& fallbackService<Clock>();
inline Clock& clock() { return Service<Clock>::get(); }

// Shorthands for the platform calls.
inline uint32_t GetTickCount() { return clock().tickCount(); }
inline void Sleep(uint32_t ms) { clock().sleep(ms); }

}  // namespace lumo::platform
