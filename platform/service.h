// One way to reach a process-wide service (the clock, the registry, the
// window system, the font engine …): Service<T>::get() answers the object
// installed now, or the service's fallback while none is.
//
// Each service header gives a one-line accessor (`registry()`, `clock()`),
// declares its fallback, `template <> T& fallbackService<T>();`, and its
// .cpp defines it. A fallback is created on first use and never destroyed,
// so a thread that outlives main() still finds it.
//
// Contract:
// - Installing happens on the UI thread, before any thread that uses the
//   service starts, and is undone only after those threads have ended.
//   get() may be called from any thread the service itself allows.
// - The installed object outlives every user: whoever installs it keeps it
//   alive until it is uninstalled (the composition root in app/ owns the
//   program's services and removes them in reverse order; a test owns its
//   doubles for the length of the test).
// - Service<T>::Override installs an object for its own scope and restores
//   the previous one (installed or fallback) when it ends. Overrides nest.
#pragma once

#include <atomic>

namespace lumo::platform {

// What Service<T>::get() answers while nothing is installed.
template <typename T>
T& fallbackService();

template <typename T>
class Service {
 public:
  static T& get() {
    if (T* object = installed_.load(std::memory_order_acquire)) return *object;
    return fallbackService<T>();
  }

  // Installs `object` (null: back to the fallback); returns the previous one.
  static T* install(T* object) { return installed_.exchange(object, std::memory_order_acq_rel); }

  // The installed object, or null while the fallback answers.
  static T* installed() { return installed_.load(std::memory_order_acquire); }

  class [[nodiscard]] Override {
   public:
    explicit Override(T& object) : previous_(install(&object)) {}
    ~Override() { install(previous_); }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

   private:
    T* previous_;
  };

 private:
  static inline std::atomic<T*> installed_{nullptr};
};

}  // namespace lumo::platform
