/*
 * Holds off sleep through logind inhibitor descriptors and reads battery and charger state from
 * UPower, with the power_supply folder as fallback. LinuxPowerService opens a short-lived bus
 * connection for a request, while LinuxPowerQueue keeps one of its own and turns bus signals or
 * periodic folder reads into notifications. They share one Injected object, owned by the service
 * and referenced by the queue, so the service must outlive the queues it opens. Signal handlers
 * run inside wait() and leave their results in the queue's members; the loop then reads the status
 * and hands out one notification per call.
 */
#include "platform/power/linux_power_service.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/dbus/bus_helpers.h"
#include "platform/power/power_supply_folder.h"
#include "platform/power_service.h"
#include "platform/report.h"
#include "platform/text_codec.h"

namespace lumo::platform {

namespace {

constexpr char kUPower[] = "org.freedesktop.UPower";
constexpr char kUPowerPath[] = "/org/freedesktop/UPower";
constexpr char kDisplayDevice[] = "/org/freedesktop/UPower/devices/DisplayDevice";
constexpr char kUPowerDevice[] = "org.freedesktop.UPower.Device";
constexpr char kLogind[] = "org.freedesktop.login1";
constexpr char kLogindPath[] = "/org/freedesktop/login1";
constexpr char kLogindManager[] = "org.freedesktop.login1.Manager";
constexpr uint32_t kUPowerCharging = 1;

// Each fault is written once for the whole run, from either thread.
class ReportOnce {
 public:
  // The full text is the key, so the same fault with another error text is written again. The lock
  // ends before report(), so a slow write does not hold up the other thread.
  void say(const std::string& text) {
    {
      std::lock_guard lock(mutex_);
      if (!said_.insert(text).second) return;
    }
    report(utf8ToUtf16(text));
  }

 private:
  std::mutex mutex_;
  std::set<std::string> said_;
};

ReportOnce& once() {
  static ReportOnce r;
  return r;
}

// Asks the bus daemon, not the service itself. A failed call leaves `has` at 0 and so counts as
// "not there".
bool nameHasOwner(sd_bus* bus, const char* name) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int has = 0;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", &error, &reply, "s", name) >= 0) {
    sd_bus_message_read(reply, "b", &has);
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return has != 0;
}

// UPower's DisplayDevice and OnBattery. False (with *why) when UPower does
// not answer.
bool readUPower(sd_bus* bus, PowerStatus* status, std::string* why) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // sd-bus stores a 'b' as an int; a C++ bool here would be too small for the write.
  int onBattery = 0;
  int r = sd_bus_get_property_trivial(bus, kUPower, kUPowerPath, kUPower, "OnBattery", &error, 'b', &onBattery);
  if (r >= 0) {
    r = sd_bus_call_method(bus, kUPower, kDisplayDevice, "org.freedesktop.DBus.Properties", "GetAll", &error,
                           &reply, "s", kUPowerDevice);
  }
  if (r < 0) {
    *why = busErrorText(r, &error);
    sd_bus_error_free(&error);
    return false;
  }
  // These values stand for properties that do not arrive: -1 falls outside the range below and
  // becomes "unknown", and a missing IsPresent counts as present.
  double percentage = -1;
  uint32_t state = 0;
  int present = 1;
  readPropertyDict(reply, [&](const std::string& name, const std::string& sig, sd_bus_message* v) {
    if (name == "Percentage") return readVariantValue(v, sig, "d", &percentage);
    if (name == "State") return readVariantValue(v, sig, "u", &state);
    if (name == "IsPresent") return readVariantValue(v, sig, "b", &present);
    return false;
  });
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  // The range test runs before rounding, so the cast to uint8_t always fits: 56.5 becomes 57,
  // while 100.4 or NaN becomes 255.
  const bool known = present && std::isfinite(percentage) && percentage >= 0 && percentage <= 100;
  status->batteryLifePercent = known ? static_cast<uint8_t>(std::lround(percentage)) : BATTERY_PERCENTAGE_UNKNOWN;
  // A charging battery counts as external power even while OnBattery is still true.
  status->acLineStatus = (!onBattery || state == kUPowerCharging) ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
  return true;
}

bool readFolder(const std::string& root, PowerStatus* status) {
  std::vector<std::string> faults;
  const bool ok = readPowerSupplyFolder(root, status, &faults);
  // The folder may be read every few seconds; going through once() keeps a lasting fault from
  // filling the log.
  for (const auto& f : faults) once().say(f);
  if (!ok) once().say("power_supply: " + root + " cannot be read; battery unknown");
  return ok;
}

// Hands the notifications that the UI thread raises (the display woke) to
// the watcher's queue.
class Injected {
 public:
  Injected() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Injected() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The item is queued before the descriptor is signalled, so a watcher that wakes finds it.
  void push(const PowerNotification& n) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(n);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(fd_, &one, sizeof one);
  }
  bool take(PowerNotification* out) {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return false;
    *out = pending_.front();
    pending_.pop_front();
    return true;
  }
  // One read resets the whole counter: two pushes may give a single wake-up. Readers must
  // therefore rely on take() and not count wake-ups.
  void drainFd() {
    uint64_t v;
    [[maybe_unused]] const ssize_t r = ::read(fd_, &v, sizeof v);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::mutex mutex_;
  std::deque<PowerNotification> pending_;
};

// The watcher's queue: its own system bus connection for UPower's and
// logind's signals, or the power_supply folder read on a period.
class LinuxPowerQueue final : public PowerNotificationQueue {
 public:
  LinuxPowerQueue(const LinuxPowerOptions& options, Injected& injected)
      : options_(options), injected_(injected) {
    const int r = openSystemBus(&bus_);
    if (r < 0) {
      bus_ = nullptr;
      once().say("UPower: no system bus (" + busErrorText(r) + "); reading " + options_.powerSupplyRoot);
    } else {
      // The matches are in place before the owner is asked for, so UPower starting or stopping in
      // between still reaches onOwner().
      match(kUPowerPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", &LinuxPowerQueue::onChanged);
      match(kDisplayDevice, "org.freedesktop.DBus.Properties", "PropertiesChanged", &LinuxPowerQueue::onChanged);
      match(kLogindPath, kLogindManager, "PrepareForSleep", &LinuxPowerQueue::onSleep);
      match("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged", &LinuxPowerQueue::onOwner);
      upower_ = nameHasOwner(bus_, kUPower);
      if (!upower_) once().say("UPower: not running on the system bus; reading " + options_.powerSupplyRoot);
    }
    // The first reading is handed on too: it may be newer than the one the
    // program took at start-up.
    readStatus(&last_);
    pending_.push_back(PowerNotification{PBT_POWERINFOCHANGE, 0, 0, last_});
  }
  ~LinuxPowerQueue() override {
    // Releasing the slots first detaches the handlers, which hold `this`, before the connection is
    // flushed and closed.
    for (sd_bus_slot* s : slots_) sd_bus_slot_unref(s);
    if (bus_) sd_bus_flush_close_unref(bus_);
  }

  // Queued items go out first, injected ones ahead of the queue's own. The loop polls only when
  // both are empty, so a stop signal is seen after everything already queued has been delivered.
  Wait wait(PowerStopEvent& stop, PowerNotification* out) override {
    while (true) {
      if (injected_.take(out)) return Wait::Notification;
      if (!pending_.empty()) {
        *out = pending_.front();
        pending_.pop_front();
        return Wait::Notification;
      }
      pollfd fds[3] = {{stop.pollFd(), POLLIN, 0}, {injected_.fd(), POLLIN, 0}, {-1, 0, 0}};
      int n = 2;
      // With UPower, signals announce each change and the wait needs no limit (-1). Without it,
      // the time-out is what paces the folder reads.
      int timeout = upower_ ? -1 : options_.powerSupplyRereadMs;
      if (bus_) {
        fds[2].fd = sd_bus_get_fd(bus_);
        fds[2].events = static_cast<short>(sd_bus_get_events(bus_));
        n = 3;
        uint64_t usec = 0;
        // sd-bus gives an absolute CLOCK_MONOTONIC time in microseconds, with UINT64_MAX for no
        // deadline, whereas poll() wants milliseconds from now.
        if (sd_bus_get_timeout(bus_, &usec) >= 0 && usec != UINT64_MAX) {
          timespec now{};
          clock_gettime(CLOCK_MONOTONIC, &now);
          const uint64_t nowUs = static_cast<uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
          // Rounds up so that poll() does not wake just short of the deadline and spin: 1200 µs
          // left gives 2 ms. The cap of 60000 keeps the value within int; waking early only costs
          // another pass.
          const int busMs = usec <= nowUs ? 0 : static_cast<int>(std::min<uint64_t>((usec - nowUs + 999) / 1000, 60000));
          // -1 means "forever", so a plain minimum would pick it over a real deadline.
          timeout = timeout < 0 ? busMs : std::min(timeout, busMs);
        }
      }
      const int r = ::poll(fds, static_cast<nfds_t>(n), timeout);
      // After an interrupted poll() the revents are still the zeros set above, and the pass
      // carries on as if nothing was ready.
      if (r < 0 && errno != EINTR) return Wait::Failed;
      if (fds[0].revents & POLLIN) {
        stop.take();
        return Wait::Stopped;
      }
      // Draining comes before the next take(). An item pushed in between is found by that take(),
      // and its signal causes at worst one empty wake-up.
      if (fds[1].revents & POLLIN) injected_.drainFd();
      // Called even when the bus descriptor is not ready, because sd-bus deadlines are handled
      // here too.
      if (bus_) process();
      // However many signals arrived, they cost one reading. Without UPower, every wake-up reads
      // the folder.
      if (dirty_ || !upower_) {
        dirty_ = false;
        // Starts as unknown, so a folder that can no longer be read shows up as a change to
        // 255/255.
        PowerStatus now;
        readStatus(&now);
        // Drops readings that look the same after rounding: 56.6 and 57.4 are both 57 and give no
        // notification.
        if (!(now == last_)) {
          last_ = now;
          pending_.push_back(PowerNotification{PBT_POWERINFOCHANGE, 0, 0, now});
        }
      }
    }
  }

 private:
  // `this` goes to sd-bus as the handlers' userdata, so the queue must not move while slots_ holds
  // the slot.
  void match(const char* path, const char* interface, const char* member, sd_bus_message_handler_t handler) {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal(bus_, &slot, nullptr, path, interface, member, handler, this) >= 0) {
      slots_.push_back(slot);
    }
  }

  void process() {
    int r;
    // Each call handles at most one step; 0 means nothing is left and polling may start again.
    while ((r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (r < 0) {
      once().say("UPower: the system bus went away (" + busErrorText(r) + "); reading " + options_.powerSupplyRoot);
      for (sd_bus_slot* s : slots_) sd_bus_slot_unref(s);
      slots_.clear();
      // The call returns null, and bus_ stays null for the rest of this queue's life: wait() then
      // polls two descriptors and reads the folder on its period.
      bus_ = sd_bus_flush_close_unref(bus_);
      upower_ = false;
      dirty_ = true;
    }
  }

  void readStatus(PowerStatus* status) {
    if (upower_) {
      std::string why;
      if (readUPower(bus_, status, &why)) return;
      once().say("UPower: does not answer (" + why + "); reading " + options_.powerSupplyRoot);
      // UPower is not asked again until onOwner() sees its name gain an owner.
      upower_ = false;
    }
    readFolder(options_.powerSupplyRoot, status);
  }

  static LinuxPowerQueue* self(void* userdata) { return static_cast<LinuxPowerQueue*>(userdata); }

  static int onChanged(sd_bus_message*, void* userdata, sd_bus_error*) {
    // Only marks the reading as stale; wait() takes the new one after all waiting messages are
    // processed.
    self(userdata)->dirty_ = true;
    return 0;
  }

  // Back from sleep: the system is on again.
  static int onSleep(sd_bus_message* m, void* userdata, sd_bus_error*) {
    int sleeping = 1;
    // The signal carries true before sleep and false after it; only the latter is passed on.
    if (sd_bus_message_read(m, "b", &sleeping) >= 0 && !sleeping) {
      // 4 is the length in bytes of u"on": two characters of two bytes. Being queued here, the
      // transition precedes any battery change found on waking.
      self(userdata)->pending_.push_back(PowerNotification{PBT_TRANSITION, 4, POWER_STATE_ON, {}});
      self(userdata)->dirty_ = true;
    }
    return 0;
  }

  static int onOwner(sd_bus_message* m, void* userdata, sd_bus_error*) {
    LinuxPowerQueue* q = self(userdata);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0 || !name) return 0;
    // An empty new owner means the name has left the bus. A direct hand-over from one owner to
    // another counts as present and only triggers a new reading.
    const bool present = newOwner && *newOwner;
    if (std::strcmp(name, kUPower) == 0) {
      // Compared with upower_ before it is updated, so only real changes are written. This uses
      // report(), not once(), so each departure and return appears.
      if (present && !q->upower_) report(u"UPower: back on the system bus");
      if (!present && q->upower_) {
        report(utf8ToUtf16("UPower: left the system bus; reading " + q->options_.powerSupplyRoot));
      }
      q->upower_ = present;
      q->dirty_ = true;
    } else if (std::strcmp(name, kLogind) == 0 && !present) {
      report(u"logind: left the system bus; its inhibitors are gone");
    }
    return 0;
  }

  LinuxPowerOptions options_;
  Injected& injected_;
  sd_bus* bus_ = nullptr;
  std::vector<sd_bus_slot*> slots_;
  // True only while bus_ is open; readStatus() relies on this when it passes bus_ on.
  bool upower_ = false;
  bool dirty_ = false;
  // The status last queued, against which new readings are compared.
  PowerStatus last_;
  // Needs no lock: the handlers that append to it run within process(), on the watcher thread.
  std::deque<PowerNotification> pending_;
};

class LinuxPowerService final : public PowerService {
 public:
  explicit LinuxPowerService(LinuxPowerOptions options) : options_(std::move(options)) {}
  ~LinuxPowerService() override {
    for (auto& [handle, fd] : inhibitors_) ::close(fd);
  }

  // Requests are not counted: after two "on" calls a single "off" lets go. "Off" succeeds even
  // when nothing is held, since no inhibitor has handle 0.
  bool powerPolicyNotify(DWORD message, bool on) override {
    if (message != PPN_UNATTENDEDMODE) return false;
    if (!on) {
      release(unattended_);
      unattended_ = 0;
      return true;
    }
    if (unattended_ == 0) unattended_ = inhibit("sleep:idle", "Playing music unattended");
    return unattended_ != 0;
  }

  DWORD getSystemPowerState(std::u16string* name, DWORD* flags) override {
    // While this program runs the system is on.
    if (name) *name = u"on";
    *flags = POWER_STATE_ON;
    return 0;
  }

  DWORD setSystemPowerState(const char16_t*, DWORD state, DWORD) override {
    // The mask keeps bits 16 to 19: 0x00410000 (on plus unattended) passes, 0x00100000 (idle) does
    // not. Other states are accepted without effect, and a display that was already on yields no
    // notification.
    if ((state & 0xF0000) == POWER_STATE_ON && wakeDisplay()) {
      injected_.push(PowerNotification{PBT_TRANSITION, 4, POWER_STATE_ON, {}});
    }
    return 0;
  }

  // The arguments are not used. Each call takes a separate inhibitor, so each handle must be
  // released on its own.
  uintptr_t setPowerRequirement(std::u16string_view, int, DWORD) override {
    return inhibit("sleep", "Keeping the audio device powered while music plays");
  }

  DWORD releasePowerRequirement(uintptr_t handle) override {
    return release(handle) ? 0 : static_cast<DWORD>(ERROR_INVALID_HANDLE);
  }

  void systemIdleTimerReset() override {}

  bool getSystemPowerStatus(PowerStatus* status) override {
    // The queue's connection belongs to the watcher thread and sd-bus connections are not
    // thread-safe, so this call opens its own.
    sd_bus* bus = nullptr;
    const int r = openSystemBus(&bus);
    if (r < 0) {
      once().say("UPower: no system bus (" + busErrorText(r) + "); reading " + options_.powerSupplyRoot);
      return readFolder(options_.powerSupplyRoot, status);
    }
    std::string why;
    bool ok = nameHasOwner(bus, kUPower) && readUPower(bus, status, &why);
    sd_bus_flush_close_unref(bus);
    if (!ok) {
      // `why` is filled only by readUPower(), so an empty one means the name had no owner.
      once().say(why.empty() ? "UPower: not running on the system bus; reading " + options_.powerSupplyRoot
                             : "UPower: does not answer (" + why + "); reading " + options_.powerSupplyRoot);
      ok = readFolder(options_.powerSupplyRoot, status);
    }
    return ok;
  }

  std::unique_ptr<PowerNotificationQueue> openNotifications(DWORD) override {
    return std::make_unique<LinuxPowerQueue>(options_, injected_);
  }

 private:
  // A logind inhibitor in block mode; its handle, or 0.
  uintptr_t inhibit(const char* what, const char* why) {
    sd_bus* bus = nullptr;
    int r = openSystemBus(&bus);
    if (r < 0) {
      once().say("logind: no system bus (" + busErrorText(r) + "); sleep is not held off");
      return 0;
    }
    if (!nameHasOwner(bus, kLogind)) {
      once().say("logind: not running on the system bus; sleep is not held off");
      sd_bus_flush_close_unref(bus);
      return 0;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    uintptr_t handle = 0;
    r = sd_bus_call_method(bus, kLogind, kLogindPath, kLogindManager, "Inhibit", &error, &reply, "ssss", what,
                           "Lumo", why, "block");
    int fd = -1;
    if (r >= 0) r = sd_bus_message_read(reply, "h", &fd);
    if (r >= 0) {
      // The reply owns `fd` and closes it when released below, so a duplicate is needed to keep
      // the inhibitor. Close-on-exec stops child programs from prolonging it, and the minimum of 3
      // avoids the standard streams.
      const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (own >= 0) {
        // Counting starts at 1, which leaves 0 free to mean failure.
        handle = ++lastHandle_;
        inhibitors_[handle] = own;
      }
    } else {
      once().say("logind: cannot hold off " + std::string(what) + " (" + busErrorText(r, &error) + ")");
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    // The inhibitor lasts as long as its descriptor is open, not the connection.
    sd_bus_flush_close_unref(bus);
    return handle;
  }

  // Closing the descriptor ends the inhibitor. The entry goes with it, so a second release fails
  // instead of closing a number that may since have been reused.
  bool release(uintptr_t handle) {
    const auto it = inhibitors_.find(handle);
    if (it == inhibitors_.end()) return false;
    ::close(it->second);
    inhibitors_.erase(it);
    return true;
  }

  LinuxPowerOptions options_;
  Injected injected_;
  std::map<uintptr_t, int> inhibitors_;  // handle → inhibitor descriptor
  uintptr_t lastHandle_ = 0;
  uintptr_t unattended_ = 0;
};

}  // namespace

std::unique_ptr<PowerService> makeLinuxPowerService(const LinuxPowerOptions& options) {
  return std::make_unique<LinuxPowerService>(options);
}

}  // namespace lumo::platform
