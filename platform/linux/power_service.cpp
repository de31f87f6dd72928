#include "platform/power_service.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace lumo::platform {

PowerStopEvent::PowerStopEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PowerStopEvent::~PowerStopEvent() {
  if (fd_ >= 0) ::close(fd_);
}

void PowerStopEvent::set() {
  const uint64_t one = 1;
  if (fd_ >= 0) {
    // A full counter still polls readable, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
  }
}

bool PowerStopEvent::take() {
  uint64_t value = 0;
  return fd_ >= 0 && ::read(fd_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

namespace {

// No power manager: nothing is requested, the status is unknown, and there
// are no notifications to wait for.
class NoPowerService final : public PowerService {
 public:
  bool powerPolicyNotify(DWORD, bool) override { return false; }
  DWORD getSystemPowerState(std::u16string* name, DWORD* flags) override {
    if (name) name->clear();
    *flags = POWER_STATE_ON;
    return 0;
  }
  DWORD setSystemPowerState(const char16_t*, DWORD, DWORD) override { return 0; }
  uintptr_t setPowerRequirement(std::u16string_view, int, DWORD) override { return 0; }
  DWORD releasePowerRequirement(uintptr_t) override { return 0; }
  void systemIdleTimerReset() override {}
  bool getSystemPowerStatus(PowerStatus*) override { return false; }
  std::unique_ptr<PowerNotificationQueue> openNotifications(DWORD) override { return nullptr; }
};

}  // namespace

template <>
PowerService& fallbackService<PowerService>() {
  static PowerService* const none = new NoPowerService;
  return *none;
}

}  // namespace lumo::platform
