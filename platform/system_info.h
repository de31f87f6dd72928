// Facts about the system: local time, free memory, the device's name and
// the operating-system version.
//
// SystemInfo is an interface so that tests can fix the time and the memory
// figure that go into log lines. The Linux back end reads localtime_r(),
// MemAvailable from /proc/meminfo (sysinfo() as a fallback), the device
// model from /proc/device-tree/model or /sys/class/dmi/id/product_name, and
// uname(). Any thread may call it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/service.h"

namespace lumo::platform {

struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int dayOfWeek = 4;  // 0 = Sunday
};

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual LocalTime localTime() = 0;
  virtual uint64_t freePhysicalMemory() = 0;  // bytes
  // The device's own name ("Raspberry Pi 4 Model B Rev 1.4"); empty if unknown.
  virtual std::u16string oemInfo() = 0;
  virtual void osVersion(int* major, int* minor) = 0;
};

class LinuxSystemInfo : public SystemInfo {
 public:
  LocalTime localTime() override;
  uint64_t freePhysicalMemory() override;
  std::u16string oemInfo() override;
  void osVersion(int* major, int* minor) override;
};

// The version of the platform whose player behaviour this system gives
// (the operating-system version the program asks for at start-up). The
// player back end decides it; the default is 5.2.
void platformVersion(int* major, int* minor);
void setPlatformVersion(int major, int minor);

// The process-wide system facts (LinuxSystemInfo unless another is installed).
template <>
SystemInfo& fallbackService<SystemInfo>();
inline SystemInfo& systemInfo() { return Service<SystemInfo>::get(); }

}  // namespace lumo::platform
