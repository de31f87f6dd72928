// The test double of the power manager: records every request, answers the
// status it is given, and hands the notifications a test pushes to the
// power watcher thread through a real queue (so the watcher really blocks
// and really stops on its event).
//
// push() and the record may be used from any thread; the requests come
// from the UI thread and the queue is read by the watcher.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/power_service.h"

namespace lumo::platform {

class ScriptedPowerService final : public PowerService {
 public:
  ScriptedPowerService() : queueFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~ScriptedPowerService() override {
    if (queueFd_ >= 0) ::close(queueFd_);
  }

  // Script.
  PowerStatus status{AC_LINE_OFFLINE, 80};
  bool statusReadable = true;
  bool notificationsAvailable = true;
  DWORD stateFlags = POWER_STATE_ON;

  // Record (the strings name each request in order).
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int idleResets() const { return idleResets_.load(); }
  int queuesOpened() const { return queuesOpened_.load(); }
  int queuesClosed() const { return queuesClosed_.load(); }

  void push(const PowerNotification& n) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(n);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(queueFd_, &one, sizeof one);
  }
  void pushTransition(DWORD flags) { push(PowerNotification{PBT_TRANSITION, 4, flags, {}}); }
  void pushBattery(uint8_t percent, uint8_t acLine) {
    push(PowerNotification{PBT_POWERINFOCHANGE, 0, 0, PowerStatus{acLine, percent}});
  }

  bool powerPolicyNotify(DWORD message, bool on) override {
    note("policy " + std::to_string(message) + (on ? " on" : " off"));
    return true;
  }
  DWORD getSystemPowerState(std::u16string* name, DWORD* flags) override {
    note("get state");
    if (name) *name = u"on";
    *flags = stateFlags;
    return 0;
  }
  DWORD setSystemPowerState(const char16_t*, DWORD state, DWORD) override {
    note("set state " + std::to_string(state));
    if (state == POWER_STATE_ON && wakeDisplay()) pushTransition(POWER_STATE_ON);
    return 0;
  }
  uintptr_t setPowerRequirement(std::u16string_view device, int deviceState, DWORD flags) override {
    std::string d;
    for (char16_t c : device) d.push_back(static_cast<char>(c));
    note("require " + d + " D" + std::to_string(deviceState) + " " + std::to_string(flags));
    return 7;
  }
  DWORD releasePowerRequirement(uintptr_t handle) override {
    note("release " + std::to_string(handle));
    return 0;
  }
  void systemIdleTimerReset() override { ++idleResets_; }
  bool getSystemPowerStatus(PowerStatus* s) override {
    if (!statusReadable) return false;
    *s = status;
    return true;
  }

  std::unique_ptr<PowerNotificationQueue> openNotifications(DWORD) override {
    if (!notificationsAvailable) return nullptr;
    ++queuesOpened_;
    return std::make_unique<Queue>(*this);
  }

 private:
  class Queue final : public PowerNotificationQueue {
   public:
    explicit Queue(ScriptedPowerService& s) : s_(s) {}
    ~Queue() override { ++s_.queuesClosed_; }
    Wait wait(PowerStopEvent& stop, PowerNotification* out) override {
      while (true) {
        {
          std::lock_guard lock(s_.mutex_);
          if (!s_.pending_.empty()) {
            *out = s_.pending_.front();
            s_.pending_.pop_front();
            return Wait::Notification;
          }
        }
        pollfd fds[2] = {{stop.pollFd(), POLLIN, 0}, {s_.queueFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) return Wait::Failed;
        if (fds[0].revents & POLLIN) {
          stop.take();
          return Wait::Stopped;
        }
        uint64_t count;
        [[maybe_unused]] const ssize_t r = ::read(s_.queueFd_, &count, sizeof count);
      }
    }

   private:
    ScriptedPowerService& s_;
  };

  void note(std::string s) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(s));
  }

  int queueFd_;
  mutable std::mutex mutex_;
  std::deque<PowerNotification> pending_;
  std::vector<std::string> requests_;
  std::atomic<int> idleResets_{0};
  std::atomic<int> queuesOpened_{0};
  std::atomic<int> queuesClosed_{0};
};

}  // namespace lumo::platform
